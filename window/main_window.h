#pragma once

#include "core/data_file.h"
#include "core/document_store.h"
#include "core/json.h"
#include "core/projects.h"

#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#ifdef TARVELO_POSTGRESQL
#include "core/pg/password_keeper.h"
#include "core/pg/server_address.h"
class SharedDocumentStore;
#endif

class QFrame;
class QLabel;
class QLockFile;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QAbstractItemModel;
class QTableView;
class QTableWidget;
class QVBoxLayout;
class QWidget;
class UpdateCheckTask;
struct UpdateCheck;
struct UpdateInfo;

// `wanted` made small enough that a window of that size, with its frame,
// fits the screen's work area `available`.
QSize fitted_to_screen(QSize wanted, const QRect &available);

// The program's only window: the sidebar with the navigation menu and the
// page stack. It owns the data document from its construction to its end;
// every page reads `d` and changes it through change_document(), which hands
// the change to the store that holds the document (the data file, or a
// shared store on a server).
class Main : public QMainWindow {
    Q_OBJECT

public:
    Main();
    ~Main() override;

    // Shows page i and marks menu entry i as the selected one.
    void change(int i);

    // The pages, one for each menu entry, in the menu's order. Only the
    // first page shown is built with the window; each other one is built
    // when it is first asked for, or, once the window has been painted,
    // one at a time while the event loop has nothing else to do. A page
    // built late shows the document, the store and the choices as they are
    // then.
    int page_count() const;
    // Page i, built now if it was not yet; null when there is no page i.
    QWidget *page(int i);
    bool page_built(int i) const;
    // Builds every page not built yet.
    void build_pages();

    // Writes the whole data document (nothing while a shared store holds it).
    // On failure the user is told, with
    // `failure_note` (what the caller does about it) at the end of the box
    // when given; returns whether the document is now on disk: in the data
    // file, or, when another program changed that file, in a file beside it
    // (the user is asked whether to load the changed file, which then
    // happens after the handler that saved has returned).
    bool save_document(const QString &failure_note = QString());

    // Makes `change` in `d` and stores it in the document's store, telling
    // the user what went wrong if it was not kept (a failure box ends with
    // `failure_note` when given). A change refused because another user
    // changed the record meanwhile leaves `d` holding their version, which
    // the pages were told of.
    ChangeOutcome change_document(DocumentChange change, const QString &failure_note = QString());
    // The store that holds the document now.
    DocumentStore &document_store() { return *store; }

    // Back to the data file (after a shared store): the file is read again
    // and every page shows it; the settings file no longer names the server.
    void use_data_file();
    // At start-up, before the window shows: connects to the shared store
    // that the settings file names, if any, asking for the password; when
    // the server can't be reached, the user retries, opens the data file or
    // quits (false).
    bool open_configured_store();
    // One line on where the document is kept now, for the settings page.
    QString store_state() const;
    // Whether the shared store's connection is lost now (it reconnects by
    // itself); a banner above the pages says so meanwhile.
    bool connection_lost() const { return !connection_problem.isEmpty(); }
#ifdef TARVELO_POSTGRESQL
    // Opens the shared store at `address` and shows its document in every
    // page; the settings file then names the server (no password). With
    // `remember_password` the password is kept in the keyring, to connect
    // at the next start without asking. False, with nothing changed and
    // `reason` set, when it can't be used.
    bool connect_shared_store(const ServerAddress &address, const QString &password, QString *reason,
                              bool remember_password = false);
    // The shared store in use; null while the document is the data file's.
    SharedDocumentStore *shared_store() const;
    // The password for `address`, asked of the user; none when called off.
    std::optional<QString> ask_password(const ServerAddress &address);
    // The keyring of remembered passwords; null where the program has none.
    PasswordKeeper *password_keeper() const { return keeper_.get(); }
    void set_password_keeper(std::unique_ptr<PasswordKeeper> keeper) { keeper_ = std::move(keeper); }
    // Whether the settings file says that a password is kept for its server.
    bool password_remembered() const;
    // Keeps the password of the shared store in use in the keyring (from
    // now on, or, with none in use, from the next connection), or forgets
    // the one kept. False, after telling the user why, when the keyring
    // refused to keep it.
    bool remember_password(bool remember);
#endif
    // Where a record of `member` that stood at `position` before a
    // document_changed stands now (none when it is gone); for the pages
    // while they follow that signal.
    std::optional<std::size_t> position_after_change(const std::string &member, std::size_t position) const
    {
        return store->position_after_outside_change(member, position);
    }

    // The data folder's lock, for the whole run: checked before each save.
    void keep_lock(std::unique_ptr<QLockFile> lock);

    // Reads the data file again into `d` and tells every page.
    void reload_document();

    // After the data file was replaced on disk (a restore), nothing may be
    // written over it before the program is restarted.
    void hold_saves_until_restart() { data_file.hold_until_restart(); }
    bool saves_held() const { return data_file.held(); }

    // Which records the pages show, as chosen in the sidebar's "Proje:"
    // chooser: every record, those of no project, or those of one project
    // of the register (a stored choice that names no project shows every
    // record).
    const ProjectFilter &project_filter() const { return filter_; }
    // The ids of the register's projects that have one, in register order.
    const std::vector<std::string> &known_project_ids() const { return known_ids_; }
    // The same ids as a set, for asking of each record.
    const ProjectIdSet &known_project_id_set() const { return known_id_set_; }
    // Every project record's position and label (core/projects'
    // project_labels), in register order, as of the register's last change.
    const std::vector<std::pair<std::size_t, QString>> &project_list() const { return project_list_; }
    // The name the chooser shows for the project `id`; empty when the
    // register holds no such project (a record of no project).
    QString project_name(const std::string &id) const;
    // The register position of the project `id`, if the register holds it.
    std::optional<std::size_t> project_position(std::string_view id) const;
    // Shows `filter`'s records on every page and keeps the choice in the
    // document; no record changes and nothing is undone by it. False, with
    // the choice as before, when the document could not be saved.
    bool choose_project_filter(const ProjectFilter &filter);
    // The same for the project at `position` of the register, which gets its
    // id first when it has none (a member no page shows: nothing is told).
    bool choose_project(std::size_t position);
    // A project of the register got its id (a member no page shows): the
    // window reads the register's ids and names again.
    void take_project_ids() { follow_projects(true); }
    // Tells every page that the collection `key` changed (and was saved).
    // A page whose own collection another one changed lists it anew and
    // starts its undo history over.
    void tell_records_changed(std::string_view key);

    // A warning for the user at start-up (an unusable data file), or empty.
    QString startup_notice() const { return notice; }

    Json d;
    // The progress-payment totals of the "hakedis" records at `positions`
    // of `document`, as one line ("Toplam İmalat: …"), for the home page's
    // project summary; given by give_payment_totals() before any page is
    // built.
    std::function<QString(const Json &document, const std::vector<std::size_t> &positions)> payment_totals;
    QStackedWidget *stack = nullptr;
    QList<QPushButton *> btns;

    // Page frame (window/page_frame.cpp).
    std::pair<QWidget *, QVBoxLayout *> base(const QString &title, const QString &sub = QString());
    QTableWidget *table(const QStringList &heads);
    // The same record table as a view of `model`, whose header gives the
    // headings.
    QTableView *table(QAbstractItemModel *model);
    QFrame *card(const QString &title, const QString &val, const QString &note);

    // Page builders, each in the folder of its page.
    QWidget *page_home();
    // `amount_fields`: the money columns, printed as amounts in the PDF.
    QWidget *form_page(const QString &title, const QString &sub, const QStringList &fields, const QString &key,
                       const QString &csv_name = QStringLiteral("rapor.csv"), const QStringList &amount_fields = {});
    QWidget *page_projects();
    QWidget *page_daily();
    QWidget *page_metraj();
    QWidget *page_dxf();
    QWidget *page_hakedis();
    QWidget *page_spec();
    QWidget *page_contract();
    QWidget *page_offers();
    QWidget *page_personnel();
    QWidget *page_subcontractors();
    QWidget *page_company();
    QWidget *page_backup();
    QWidget *page_settings();
    // Sets payment_totals (with the Hakediş page's code).
    void give_payment_totals();
    // Gives `d` the "company" member that the "Firma Bilgileri" page fills,
    // empty when the document has none (in memory until the next save);
    // each document has it from the moment it is taken, whether that page
    // is built yet or not.
    void keep_company_member();

    // Update prompts (update/). The checks run asynchronously: each call
    // returns at once, and the answer comes once the feed has answered.
    void auto_update();
    void manual_update();
    void show_update(const UpdateInfo &u);
    bool update_check_running() const { return update_running != UpdateCheckRun::None; }
    // Whether a check that the user asked for is running (between
    // update_check_busy(true) and update_check_busy(false)).
    bool update_check_asked() const
    {
        return update_running == UpdateCheckRun::OnRequest
            || (update_running == UpdateCheckRun::Silent && update_asked_meanwhile);
    }

Q_SIGNALS:
    // `d` is a new document (read again from the file): pages that show it
    // show it anew, and what they remember of the old one (rows, undo) goes.
    // While the signal is delivered, what they hold of the old document is
    // still valid.
    void document_replaced();
    // Members of `d` changed from outside the page that shows them (another
    // user of a shared store): pages that show one of them show it anew,
    // keeping the selection, the scroll position and an open editor.
    void document_changed(const QStringList &members);
    // The records a page shows are chosen anew: project_filter() changed.
    void project_filter_changed();
    // The collection `key` of `d` changed (records added, changed, removed,
    // filed under projects), and the document was saved.
    void records_changed(const QString &key);
    // The document's store changed (another store, the connection lost or
    // back): store_state() tells the new state.
    void store_state_changed();
    // A page changed the collections under `keys`, which other pages show,
    // along with its own (records_changed tells of each too): those pages
    // show them anew, and their undo, whose positions may no longer hold,
    // starts over.
    void collections_changed(const QStringList &keys);
    // A check the user asked for runs (true) or has been answered (false).
    void update_check_busy(bool busy);

protected:
    bool event(QEvent *event) override;

private:
    // The sidebar's contents in `side`, and the pages' stand-ins in the
    // stack.
    void build_sidebar(QFrame *side);
    // Builds the first page not built yet, and comes back in the next turn
    // of the event loop for the one after it.
    void build_next_page();
    std::vector<bool> built_; // by page
    bool idle_building_ = false; // build_next_page() has been started
    void take_loaded_document(LoadedDocument loaded);
    void use_store(std::unique_ptr<DocumentStore> next);
    // The boxes that tell the user what a save did, in their order.
    // The boxes of a save's outcome; a failure box ends with `failure_note`.
    void tell_save_outcome(const SaveOutcome &outcome, const QString &failure_note = QString());

    // Reads the register's ids and the stored choice anew; tells the pages
    // when what they show changes.
    void follow_projects(bool tell);

#ifdef TARVELO_POSTGRESQL
    // The keyring's answers, each told to the user when it fails.
    bool keep_password(const ServerAddress &address, const QString &password);
    void forget_password(const ServerAddress &address);
    std::unique_ptr<PasswordKeeper> keeper_;
#endif
    DataFile data_file;
    std::unique_ptr<DocumentStore> store;
    QString connection_problem; // why the shared store is not connected now
    QPointer<QLabel> connection_banner; // gone with the pages, before the store
    void show_connection_state();
    QString notice;
    ProjectFilter filter_;
    std::vector<std::string> known_ids_;
    ProjectIdSet known_id_set_;
    std::vector<std::pair<std::size_t, QString>> project_list_;
    std::unordered_map<std::string, QString> project_names_; // by id
    QScrollArea *menu_area = nullptr;

    void start_update_check();
    void update_checked(const UpdateCheck &check);
    void stop_update_checks();

    // Update check state (update/): the check that runs, and whether the
    // user asked for a check while the silent one ran.
    enum class UpdateCheckRun { None, Silent, OnRequest };
    UpdateCheckRun update_running = UpdateCheckRun::None;
    bool update_asked_meanwhile = false;
    UpdateCheckTask *update_task = nullptr;
    bool closing = false; // the window was closed: no check starts or answers
};
