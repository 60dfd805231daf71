// Two program windows on one shared store, used as two people in an office
// use them: each adds to the same register, sees the other's change live,
// and an edit of a record the other changed meanwhile is refused with a box.
#include "core/identity.h"
#include "core/json.h"
#include "core/line_end.h"
#include "core/store.h"
#include "core/text_convert.h"
#include "core/pg/shared_document_store.h"
#include "core/pg/shared_settings.h"
#include "tests/core/pg/office.h"
#include "tests/support/page_probe.h"
#include "tests/support/test_support.h"
#include "window/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTableView>
#include <QTableWidget>
#include <QtTest>

#include <cmath>
#include <map>
#include <memory>

namespace {

// Interface title of the page on which both desks work; open() finds the page by it. The store
// knows the same records under the collection name "projects", so the two strings are not
// interchangeable.
const QString projects = QStringLiteral("Projeler");

// One user's seat: a window connected to the shared store, with its project page and that page's
// table. The window is owned here, while page and table only point into it and are null until
// open() has filled them, so add() and names() need a successful open() first.
struct Desk {
    std::unique_ptr<Main> window;
    QWidget *page = nullptr;
    QTableView *table = nullptr;

    // Goes through the page's own form and save button, so a save takes the same path as a user's.
    // It does not report whether the record was kept; the test with the stopped server relies on
    // that and looks at the box and the list instead.
    void add(const QString &name)
    {
        type_into(page, {QStringLiteral("Proje Adı=") + name});
        button_labelled(page, QStringLiteral("Kaydet"))->click();
    }
    // Reads column 0, the project name, from the table's model in row order. This is what the
    // window shows at that moment, not what the server holds, so another desk's change has to be
    // waited for.
    QStringList names() const
    {
        QStringList out;
        for (int row = 0; row < table->model()->rowCount(); ++row)
            out.append(cell_text(table, row, 0));
        return out;
    }
};

#ifdef TARVELO_KEYCHAIN
// The system's keyring as a map from key to password, shared with the test.
struct KeyringState {
    std::map<QString, QString> passwords;
    bool refuses = false; // keeping a password fails, as without a keyring
};

// A password keeper that works on a map instead of the system's keyring. The window owns the
// keeper, but the state is shared, so a test can preset or inspect passwords after handing the
// keeper over, and a second window can start with what the first one kept.
class FakeKeyring : public PasswordKeeper {
public:
    explicit FakeKeyring(std::shared_ptr<KeyringState> state) : state_(std::move(state)) {}

    std::optional<QString> read(const ServerAddress &address, QString *reason) override
    {
        const auto found = state_->passwords.find(password_key(address));
        // A missing entry gives no value and a reason, which keeps it apart from a stored password
        // that happens to be empty.
        if (found == state_->passwords.end()) {
            *reason = QStringLiteral("yok");
            return std::nullopt;
        }
        return found->second;
    }
    bool keep(const ServerAddress &address, const QString &password, QString *reason) override
    {
        // The refusal comes before the map is touched, so a refused password leaves no trace and a
        // test can check that the map is still empty.
        if (state_->refuses) {
            *reason = QStringLiteral("anahtarlık yok");
            return false;
        }
        state_->passwords[password_key(address)] = password;
        return true;
    }
    bool forget(const ServerAddress &address, QString *reason) override
    {
        (void)reason;
        // Erasing an absent key does nothing, so forgetting succeeds whether or not a password was
        // kept, and also when refuses is set.
        state_->passwords.erase(password_key(address));
        return true;
    }

private:
    std::shared_ptr<KeyringState> state_;
};
#endif

// Answers the next password question with `password`.
void give_password(const QString &password)
{
    // This only registers the answer, so it must be called before the step that opens the
    // question: a modal dialog holds up the caller until it is closed. The password is captured by
    // value because the lambda runs after this function has returned.
    on_next_modal([password](QWidget *dialog) {
        auto *input = dialog->findChild<QLineEdit *>();
        QVERIFY(input);
        QCOMPARE(input->echoMode(), QLineEdit::Password);
        input->setText(password);
        qobject_cast<QDialog *>(dialog)->accept();
    });
}

// The window's widget of that object name, on whichever page it is.
template <typename Widget> Widget *named(Main &window, const char *name)
{
    // findChild sees only widgets that already exist, so the pages are built before the search.
    // The result is null when no widget has both the name and the type. Tests call this several
    // times on one window.
    window.build_pages();
    return window.findChild<Widget *>(QString::fromLatin1(name));
}

// Types `address` into the settings page's section.
void fill_shared_address(Main &window, const ServerAddress &address)
{
    // Only the fields are filled; connecting waits for a click on sharedConnect. The password has
    // no field here, as it is asked for in a dialog that give_password answers.
    named<QLineEdit>(window, "sharedHost")->setText(address.host);
    named<QLineEdit>(window, "sharedPort")->setText(QString::number(address.port));
    named<QLineEdit>(window, "sharedDatabase")->setText(address.database);
    named<QLineEdit>(window, "sharedUser")->setText(address.user);
}

} // namespace

// The tests share one database server but not their data: init() gives each run a database of its
// own. Desks connect directly through open(), while the start-up and keyring tests go through the
// settings file or the settings page.
class TestSharedWindows : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the tests. If the server cannot be set up, Qt Test runs none of them and
    // reports the reason from error().
    void initTestCase() { QVERIFY2(office_.set_up(), qPrintable(office_.error())); }
    void init()
    {
        // Runs before each test and before each data row. A new database lets tests compare whole
        // lists of names from an empty start, and removing the settings file keeps one test's
        // address and remember flag from steering the next.
        QVERIFY2(office_.new_database(), qPrintable(office_.error()));
        QFile::remove(shared_settings_path(DATA_DIR));
    }

    void additions_from_both_windows_are_kept_and_shown_live();
    void an_edit_over_another_users_change_is_refused_with_a_box();
    void live_change_keeps_selection_and_open_editor();
    void history_tells_who_changed_which_field();
    void changes_are_refused_while_the_server_is_away();
    void start_up_asks_when_the_server_cannot_be_reached();
    void a_lost_connection_shows_at_once_and_the_pages_follow_when_back();
    void the_backup_page_backs_up_the_servers_document();
    void the_backup_page_restores_only_into_an_empty_database();
    void the_backup_page_restores_a_data_file_into_an_empty_database();
    void the_backup_page_refuses_to_restore_what_is_no_data_file();
    void the_backup_page_refuses_to_restore_what_is_no_data_file_data();
#ifdef TARVELO_KEYCHAIN
    void a_remembered_password_connects_at_start_without_asking();
    void ticking_while_connected_keeps_the_password_until_going_local();
    void a_remembered_password_the_server_refuses_is_asked_again();
    void a_keyring_that_refuses_leaves_the_password_unremembered();
#endif

private:
#ifdef TARVELO_KEYCHAIN
    // Gives the window a fake keyring and returns the state behind it. Tests call it before
    // connecting or opening the configured store, so that the window already has this keeper when
    // a password is to be read or kept.
    std::shared_ptr<KeyringState> keyring(Main &window)
    {
        auto state = std::make_shared<KeyringState>();
        window.set_password_keeper(std::make_unique<FakeKeyring>(state));
        return state;
    }
#endif

    // Connects a new window as the given database user, passing address and password straight in,
    // so neither the settings page nor the password question takes part. A false result means that
    // the connection failed, the page or table was not found, or the window did not appear.
    bool open(Desk &desk, const char *user)
    {
        desk.window = std::make_unique<Main>();
        QString reason;
        if (!desk.window->connect_shared_store(office_.server().address(office_.database(), QString::fromLatin1(user)),
                                               office_.password(QString::fromLatin1(user)), &reason)) {
            qWarning("%s", qPrintable(reason));
            return false;
        }
        desk.page = page_titled(*desk.window, projects);
        desk.table = record_table_of(desk.page);
        desk.window->change(desk.window->stack->indexOf(desk.page));
        desk.window->show();
        // The wait for exposure matters to tests that open cell editors, read scroll positions or
        // check visibility, since these depend on a window that is really shown and laid out.
        return desk.page && desk.table && QTest::qWaitForWindowExposed(desk.window.get());
    }

    // Holds the local data file and the backup files that tests write. Members are destroyed in
    // reverse order of declaration, so this folder outlives office_.
    ScratchDataFolder data_;
    Office office_;
};

void TestSharedWindows::additions_from_both_windows_are_kept_and_shown_live()
{
    BoxRecorder boxes;
    Desk ayse, mehmet;
    QVERIFY(open(ayse, "ayse"));
    QVERIFY(open(mehmet, "mehmet"));
    ayse.add(QStringLiteral("Köprü"));
    // Mehmet's window learns of the addition through its event loop, so the comparison is retried
    // until it holds or the time runs out. A plain comparison straight after the click could come
    // too early.
    QTRY_COMPARE_WITH_TIMEOUT(mehmet.names(), QStringList{"Köprü"}, program_wait_ms);
    mehmet.add(QStringLiteral("Tünel"));
    // There is deliberately no wait after Mehmet's addition: Ayşe adds although her window may not
    // show "Tünel" yet. Both records must be kept, in the same order on both desks, and neither
    // save may count as a conflict.
    ayse.add(QStringLiteral("Viyadük"));
    const QStringList both{"Köprü", "Tünel", "Viyadük"};
    QTRY_COMPARE_WITH_TIMEOUT(mehmet.names(), both, program_wait_ms);
    QTRY_COMPARE_WITH_TIMEOUT(ayse.names(), both, program_wait_ms);
    QVERIFY2(boxes.boxes().isEmpty(), qPrintable(boxes.summary()));
    // Nothing went to the data file: the server holds the records.
    QCOMPARE(bytes_of(data_.data_file()), QByteArray("<unreadable>"));
}

void TestSharedWindows::an_edit_over_another_users_change_is_refused_with_a_box()
{
    BoxRecorder boxes;
    Desk ayse, mehmet;
    QVERIFY(open(ayse, "ayse"));
    QVERIFY(open(mehmet, "mehmet"));
    ayse.add(QStringLiteral("Köprü"));
    QTRY_COMPARE_WITH_TIMEOUT(mehmet.names(), QStringList{"Köprü"}, program_wait_ms);

    // Mehmet opens the cell and types; Ayşe's edit of it lands first.
    const QModelIndex cell = mehmet.table->model()->index(0, 0);
    mehmet.table->setCurrentIndex(cell);
    mehmet.table->edit(cell);
    QLineEdit *editor = open_cell_editor(mehmet.table);
    QVERIFY(editor);
    editor->selectAll();
    editor->insert(QStringLiteral("Mehmet'in"));
    QVERIFY(edit_cell(ayse.table, 0, 0, QStringLiteral("Ayşe'nin")));
    // Waits until Ayşe's text has reached Mehmet's table while his editor is open. His edit must
    // therefore be refused even though the table beneath it is already up to date; comparing
    // against the table's current state alone would let it through.
    QTRY_COMPARE_WITH_TIMEOUT(cell_text(mehmet.table, 0, 0), QStringLiteral("Ayşe'nin"), program_wait_ms);

    // His editor is still open with what he typed; keeping it is refused.
    editor = open_cell_editor(mehmet.table);
    QVERIFY(editor);
    QCOMPARE(editor->text(), QStringLiteral("Mehmet'in"));
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_COMPARE(boxes.boxes().size(), 1);
    const BoxRecorder::Box &box = boxes.boxes().front();
    QCOMPARE(box.title, QStringLiteral("Kayıt Değişmiş"));
    QCOMPARE(box.text,
             QStringLiteral("Bu kaydı siz düzenlerken başka bir kullanıcı değiştirdi. Güncel hali gösteriliyor."));
    // The box belongs to the window whose edit was refused, which matters here because both
    // windows live in one process.
    QCOMPARE(box.parent, mehmet.window.get());
    // Nothing lost: both show Ayşe's version.
    QCOMPARE(mehmet.names(), QStringList{"Ayşe'nin"});
    // That something does not happen cannot be polled for. The pause gives a wrongly stored edit
    // time to arrive at Ayşe's window before her list is compared.
    QTest::qWait(200);
    QCOMPARE(ayse.names(), QStringList{"Ayşe'nin"});
}

void TestSharedWindows::live_change_keeps_selection_and_open_editor()
{
    BoxRecorder boxes;
    Desk ayse, mehmet;
    QVERIFY(open(ayse, "ayse"));
    QVERIFY(open(mehmet, "mehmet"));
    // Sixty records, "Proje 0" to "Proje 59", make the list long enough to scroll; the check on
    // the scroll value below confirms that it did. Before any deletion the row number equals the
    // number in the name.
    for (int i = 0; i < 60; ++i)
        ayse.add(QStringLiteral("Proje %1").arg(i));
    QTRY_COMPARE_WITH_TIMEOUT(mehmet.names().size(), 60, program_wait_ms);

    // Mehmet has row 40 selected, scrolled down, and an editor open on it.
    select_rows(mehmet.table, {40});
    mehmet.table->scrollTo(mehmet.table->model()->index(40, 0));
    const int scroll = mehmet.table->verticalScrollBar()->value();
    QVERIFY(scroll > 0);
    const QModelIndex cell = mehmet.table->model()->index(40, 1);
    mehmet.table->setCurrentIndex(cell);
    mehmet.table->edit(cell);
    QVERIFY(open_cell_editor(mehmet.table));
    open_cell_editor(mehmet.table)->insert(QStringLiteral("Ankara"));

    // Another program deletes the first record: every row below moves up
    // by one.
    std::unique_ptr<SharedStore> other = office_.open(QStringLiteral("ayse"));
    QVERIFY2(other, qPrintable(office_.error()));
    const StoredRecord first = other->collection("projects")->front();
    // The removal names the record by id and by the revision that was read, not by its row.
    QVERIFY(other->remove({{first.id, first.revision}}).done());
    QTRY_COMPARE_WITH_TIMEOUT(mehmet.names().size(), 59, program_wait_ms);

    // The same record stays selected and edited, at its new row.
    QCOMPARE(mehmet.table->selectionModel()->selectedRows().size(), 1);
    // Deleting row 0 turns row 40 into row 39, yet the name there is still "Proje 40". The
    // selection has followed the record; had it stayed with the row number, it would now be on
    // "Proje 41".
    QCOMPARE(mehmet.table->selectionModel()->selectedRows().front().row(), 39);
    QCOMPARE(cell_text(mehmet.table, 39, 0), QStringLiteral("Proje 40"));
    QLineEdit *editor = open_cell_editor(mehmet.table);
    QVERIFY(editor);
    QCOMPARE(editor->text(), QStringLiteral("Ankara"));
    // The scroll bar must keep its exact value, so the update may not make the list jump under the
    // user.
    QCOMPARE(mehmet.table->verticalScrollBar()->value(), scroll);
    // Keeping the edit now changes that record.
    QTest::keyClick(editor, Qt::Key_Return);
    // "Ankara" has to land on "Proje 40" at its new row, seen from the other desk. The edit is
    // accepted rather than refused as a conflict, since the deletion touched a different record.
    QTRY_COMPARE_WITH_TIMEOUT(cell_text(ayse.table, 39, 1), QStringLiteral("Ankara"), program_wait_ms);
    QCOMPARE(cell_text(ayse.table, 39, 0), QStringLiteral("Proje 40"));
}

void TestSharedWindows::history_tells_who_changed_which_field()
{
    BoxRecorder boxes;
    Desk ayse, mehmet;
    QVERIFY(open(ayse, "ayse"));
    QVERIFY(open(mehmet, "mehmet"));
    ayse.add(QStringLiteral("Köprü"));
    QTRY_COMPARE_WITH_TIMEOUT(mehmet.names(), QStringList{"Köprü"}, program_wait_ms);
    QVERIFY(edit_cell(mehmet.table, 0, 0, QStringLiteral("Tünel")));

    // Makes the record the current one before its menu entry is fetched, so that the history is
    // asked for row 0.
    ayse.table->setCurrentIndex(ayse.table->model()->index(0, 0));
    QTRY_COMPARE_WITH_TIMEOUT(cell_text(ayse.table, 0, 0), QStringLiteral("Tünel"), program_wait_ms);
    QAction *history = menu_entry(ayse.table, QStringLiteral("Değişiklik Geçmişi"));
    QVERIFY(history);
    QVERIFY(history->isVisible());
    QList<QStringList> lines;
    // The handler is registered before the entry is triggered, because the dialog is read and
    // closed while trigger() is still running. If the table is missing, lines stays empty and the
    // check after the trigger fails.
    on_next_modal([&lines](QWidget *dialog) {
        auto *table = dialog->findChild<QTableWidget *>(QStringLiteral("recordHistory"));
        if (table)
            for (int row = 0; row < table->rowCount(); ++row) {
                QStringList cells;
                // Starts at column 1 because column 0 holds the time, which differs from run to
                // run and could not be compared with fixed text.
                for (int column = 1; column < table->columnCount(); ++column)
                    cells.append(table->item(row, column)->text());
                lines.append(cells);
            }
        dialog->close();
    });
    history->trigger();
    QVERIFY(!lines.isEmpty());
    // Who, what, which field, from what to what (the time stands first).
    QVERIFY2(lines.contains(QStringList{"mehmet", "Değiştirildi", "Proje Adı", "Köprü", "Tünel"}),
             qPrintable(QStringLiteral("%1").arg(lines.size())));
    // The oldest entry comes first: Ayşe's addition stands before Mehmet's change. Only the first
    // two cells are compared, the user and the kind of change.
    QCOMPARE(lines.front().mid(0, 2), (QStringList{"ayse", "Eklendi"}));
}

void TestSharedWindows::changes_are_refused_while_the_server_is_away()
{
    BoxRecorder boxes;
    Desk ayse, mehmet;
    QVERIFY(open(ayse, "ayse"));
    QVERIFY(open(mehmet, "mehmet"));
    ayse.add(QStringLiteral("Köprü"));
    QTRY_COMPARE_WITH_TIMEOUT(mehmet.names(), QStringList{"Köprü"}, program_wait_ms);

    QVERIFY2(office_.server().stop(), qPrintable(office_.error()));
    ayse.add(QStringLiteral("Tünel"));
    QTRY_COMPARE(boxes.boxes().size(), 1);
    QCOMPARE(boxes.boxes().front().title, QStringLiteral("Kaydedilmedi"));
    QVERIFY(boxes.boxes().front().text.contains(QStringLiteral("bağlan")));
    // Nothing kept half-way, nothing queued.
    QCOMPARE(ayse.names(), QStringList{"Köprü"});
    QVERIFY(ayse.window->store_state().contains(QStringLiteral("koptu")));

    // Back by itself once the server is; Mehmet's change made meanwhile on
    // the server shows on Ayşe's page.
    QVERIFY2(office_.server().start(), qPrintable(office_.error()));
    // Both windows must be connected again before Mehmet adds, or his save would be refused just
    // as "Tünel" was. No step asks them to reconnect; the test only waits.
    QTRY_VERIFY_WITH_TIMEOUT(!ayse.window->store_state().contains(QStringLiteral("koptu")), program_wait_ms);
    QTRY_VERIFY_WITH_TIMEOUT(!mehmet.window->store_state().contains(QStringLiteral("koptu")), program_wait_ms);
    mehmet.add(QStringLiteral("Viyadük"));
    // "Tünel" is absent from the final list, which shows that the save refused during the outage
    // was not sent later, after the connection came back.
    QTRY_COMPARE_WITH_TIMEOUT(ayse.names(), (QStringList{"Köprü", "Viyadük"}), program_wait_ms);
    QCOMPARE(mehmet.names(), (QStringList{"Köprü", "Viyadük"}));
}

void TestSharedWindows::start_up_asks_when_the_server_cannot_be_reached()
{
    BoxRecorder boxes;
    const ServerAddress address = office_.server().address(office_.database(), QStringLiteral("ayse"));
    ensure();
    // Writes the settings as an earlier session would leave them, with the server as the store in
    // use, so open_configured_store() tries it without the settings page.
    write_shared_settings(shared_settings_path(DATA_DIR), {address, true});
    QVERIFY2(office_.server().stop(), qPrintable(office_.error()));
    Main window;
    // The password is asked each time, never read from anywhere.
    const auto give_password = [this] { ::give_password(office_.password(QStringLiteral("ayse"))); };

    give_password();
    // The answer is laid down in advance, matched by the box's title. Choosing the local file
    // makes opening succeed without a shared store, while "Çık" further down makes it return
    // false.
    boxes.answer(QStringLiteral("Sunucuya Bağlanılamadı"), QStringLiteral("Yerel Dosyayla Aç"));
    QVERIFY(window.open_configured_store());
    QCOMPARE(boxes.boxes().size(), 1);
    const BoxRecorder::Box &box = boxes.boxes().front();
    QCOMPARE(box.buttons.size(), 3);
    for (const char *button : {"Yeniden Dene", "Yerel Dosyayla Aç", "Çık"})
        QVERIFY2(box.buttons.contains(QString::fromUtf8(button)), button);
    QVERIFY(box.text.contains(QStringLiteral("Sunucu: ") + address.host));
    QVERIFY(box.text.contains(QStringLiteral("Neden: ")));
    QVERIFY(!window.shared_store());

    give_password();
    boxes.answer(QStringLiteral("Sunucuya Bağlanılamadı"), QStringLiteral("Çık"));
    QVERIFY(!window.open_configured_store());
    QCOMPARE(boxes.boxes().size(), 2);

    // With the server back, the window opens on its data.
    QVERIFY2(office_.server().start(), qPrintable(office_.error()));
    give_password();
    QVERIFY(window.open_configured_store());
    // Still two boxes, one from each failed attempt: a start that reaches the server shows none.
    QCOMPARE(boxes.boxes().size(), 2);
    QVERIFY(window.shared_store());
}

void TestSharedWindows::a_lost_connection_shows_at_once_and_the_pages_follow_when_back()
{
    BoxRecorder boxes;
    Desk ayse, mehmet;
    QVERIFY(open(ayse, "ayse"));
    QVERIFY(open(mehmet, "mehmet"));
    ayse.add(QStringLiteral("Köprü"));
    QTRY_COMPARE_WITH_TIMEOUT(mehmet.names(), QStringList{"Köprü"}, program_wait_ms);
    auto *banner = named<QLabel>(*ayse.window, "connectionBanner");
    QVERIFY(banner);
    QVERIFY(!banner->isVisible());

    // Ayşe's connection is cut, and she can't log in again until allowed;
    // Mehmet works on.
    const auto allow = qScopeGuard([this] { office_.server().run(office_.database(), {"ALTER ROLE ayse LOGIN"}); });
    // The order matters. NOLOGIN stops only new logins and leaves the running session alone, so
    // the session is ended as a second step. Ended first, it could be replaced by a new login
    // before the ban took effect.
    QVERIFY2(office_.server().run(office_.database(),
                                  {"ALTER ROLE ayse NOLOGIN",
                                   "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE usename = 'ayse'"}),
             qPrintable(office_.error()));
    // Shown as it happens, with no change tried and no box to close.
    QTRY_VERIFY_WITH_TIMEOUT(banner->isVisible(), program_wait_ms);
    QVERIFY(banner->text().contains(QStringLiteral("bağlantı koptu")));
    QVERIFY(ayse.window->connection_lost());
    QVERIFY(ayse.window->store_state().contains(QStringLiteral("koptu")));
    QVERIFY2(boxes.boxes().isEmpty(), qPrintable(boxes.summary()));
    QVERIFY(!named<QLabel>(*mehmet.window, "connectionBanner")->isVisible());
    mehmet.add(QStringLiteral("Tünel"));
    QCOMPARE(mehmet.names(), (QStringList{"Köprü", "Tünel"}));
    // Mehmet's work has no effect on Ayşe's lost connection, and her page goes on showing the last
    // state it received.
    QVERIFY(ayse.window->connection_lost());
    QCOMPARE(ayse.names(), QStringList{"Köprü"});

    // Back by itself: the banner goes and the page shows what changed meanwhile.
    QVERIFY2(office_.server().run(office_.database(), {"ALTER ROLE ayse LOGIN"}), qPrintable(office_.error()));
    QTRY_VERIFY_WITH_TIMEOUT(!ayse.window->connection_lost(), program_wait_ms);
    // Checked without a retry: once connection_lost() turns false, the banner must already be
    // hidden, so the two have to change together.
    QVERIFY(!banner->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(ayse.names(), (QStringList{"Köprü", "Tünel"}), program_wait_ms);
    ayse.add(QStringLiteral("Viyadük"));
    QTRY_COMPARE_WITH_TIMEOUT(mehmet.names(), (QStringList{"Köprü", "Tünel", "Viyadük"}), program_wait_ms);
    QVERIFY2(boxes.boxes().isEmpty(), qPrintable(boxes.summary()));
}

namespace {

// A data file of the usual layout with what a server must keep as it is: an
// unknown member, a huge integer and a double that is not finite.
QByteArray data_file_with_a_project(const QString &name)
{
    Json document = default_document();
    // The project goes into the first member of the default document, which has to be the project
    // list. The number is 2^53 + 1; read as a double it would become 9007199254740992, so a detour
    // through floating point would show up in the bytes.
    document.members().front().second.items().push_back(Json(Json::Object{
        {"Proje Adı", to_json(name)}, {"Sayı", Json(std::int64_t{9007199254740993})}}));
    document.members().emplace_back("ozel", Json(Json::Object{{"oran", Json(std::nan(""))}}));
    // Uses line_end() for the line breaks because the restore test compares these bytes with a
    // backup written by the store, where a different line ending would already count as a
    // difference.
    return QByteArray::fromStdString(write_json(document, line_end()));
}

QLabel *backup_note(QWidget *page) { return page->findChild<QLabel *>(QStringLiteral("backupNote")); }

} // namespace

void TestSharedWindows::the_backup_page_backs_up_the_servers_document()
{
    BoxRecorder boxes;
    Desk ayse;
    QVERIFY(open(ayse, "ayse"));
    ayse.add(QStringLiteral("Köprü"));
    QWidget *page = show_page_titled(*ayse.window, QStringLiteral("Yedekleme"));
    QVERIFY(page);
    QVERIFY(backup_note(page)->text().contains(QStringLiteral("Veriler sunucuda")));
    QVERIFY(!page->findChild<QLabel *>(QStringLiteral("dailyCopies"))->isVisible());

    const QString target = QDir(data_.root()).filePath(QStringLiteral("yedek.json"));
    // The answer must be ready before the click opens the file dialog. The returned record is
    // filled in during the click, which is why caption and proposed name are checked only
    // afterwards.
    const auto dialog = answer_next_file_dialog(target);
    button_labelled(page, QStringLiteral("Yedek Al"))->click();
    QVERIFY(dialog->seen);
    QCOMPARE(dialog->caption, QStringLiteral("Yedek Dosyası Kaydet"));
    QCOMPARE(dialog->proposed_name, QStringLiteral("tarvelo_yedek.json"));
    QVERIFY2(boxes.boxes().size() == 1, qPrintable(boxes.summary()));
    QCOMPARE(boxes.boxes().front().title, QStringLiteral("Tamamlandı"));
    // The server's document, which a program opens as its data file; the
    // local data file has no part in it.
    const LoadedDocument backup = load_document(target);
    QCOMPARE(backup.state, LoadedDocument::State::Loaded);
    QCOMPARE(backup.document, ayse.window->shared_store()->store().document());
    QCOMPARE(backup.document.find("projects")->items().size(), std::size_t{1});
    QVERIFY(!QFileInfo::exists(data_.data_file()));

    // Back on the data file, the page is the local one again.
    ayse.window->use_data_file();
    // The same page widget is checked again without a new lookup, so switching to the data file
    // has to update the existing page.
    QCOMPARE(backup_note(page)->text(),
             QStringLiteral("Tüm veriler yerel JSON dosyasında saklanır. Düzenli yedek almanız önerilir."));
    QVERIFY(page->findChild<QLabel *>(QStringLiteral("dailyCopies"))->isVisible());
}

void TestSharedWindows::the_backup_page_restores_only_into_an_empty_database()
{
    // In this mode a file dialog is cancelled and counted instead of waiting for an answer. The
    // count of zero below then shows that the refusal came before a file was asked for.
    BoxRecorder boxes(BoxRecorder::FileDialogs::Cancel);
    Desk ayse;
    QVERIFY(open(ayse, "ayse"));
    ayse.add(QStringLiteral("Köprü"));
    const Json before = ayse.window->shared_store()->store().document();
    QWidget *page = show_page_titled(*ayse.window, QStringLiteral("Yedekleme"));
    button_labelled(page, QStringLiteral("Yedekten Geri Yükle"))->click();
    QVERIFY2(boxes.boxes().size() == 1, qPrintable(boxes.summary()));
    QCOMPARE(boxes.boxes().front().title, QStringLiteral("Geri Yükleme"));
    QCOMPARE(boxes.boxes().front().icon, QMessageBox::Warning);
    QVERIFY(boxes.boxes().front().text.contains(QStringLiteral("boş değil")));
    QCOMPARE(boxes.cancelled_file_dialogs(), 0); // refused before a file is asked for
    QString reason;
    // Checks the document in the store and not just the page. The read can fail, so it returns an
    // optional with a reason, and the value is compared only after that has been ruled out.
    const std::optional<Json> held = ayse.window->shared_store()->store().read_document(&reason);
    QVERIFY2(held, qPrintable(reason));
    QCOMPARE(*held, before);
    QCOMPARE(ayse.names(), QStringList{"Köprü"});
}

void TestSharedWindows::the_backup_page_restores_a_data_file_into_an_empty_database()
{
    BoxRecorder boxes;
    Desk ayse, mehmet;
    QVERIFY(open(ayse, "ayse"));
    QVERIFY(open(mehmet, "mehmet"));
    const QByteArray bytes = data_file_with_a_project(QStringLiteral("Baraj"));
    const QString source = write_bytes(QDir(data_.root()).filePath(QStringLiteral("geri.json")), bytes);
    QWidget *page = show_page_titled(*ayse.window, QStringLiteral("Yedekleme"));
    const auto dialog = answer_next_file_dialog(source);
    button_labelled(page, QStringLiteral("Yedekten Geri Yükle"))->click();
    QVERIFY(dialog->seen);
    QCOMPARE(dialog->caption, QStringLiteral("Yedek Dosyası Seç"));
    QVERIFY2(boxes.boxes().size() == 1, qPrintable(boxes.summary()));
    QCOMPARE(boxes.boxes().front().title, QStringLiteral("Tamamlandı"));

    // Both desks show it, and the server holds the file's document byte for byte.
    ayse.window->change(ayse.window->stack->indexOf(ayse.page));
    QTRY_COMPARE_WITH_TIMEOUT(ayse.names(), QStringList{"Baraj"}, program_wait_ms);
    QTRY_COMPARE_WITH_TIMEOUT(mehmet.names(), QStringList{"Baraj"}, program_wait_ms);
    const QString backup = QDir(data_.root()).filePath(QStringLiteral("sunucudan.json"));
    QString reason;
    // Writing the restored document out again and comparing bytes proves that nothing was lost or
    // reformatted on the way through the server, including the unknown member, the huge integer
    // and the value that is not finite.
    QVERIFY2(ayse.window->shared_store()->store().back_up_to(backup, &reason), qPrintable(reason));
    QCOMPARE(bytes_of(backup), bytes);
    // Nothing local changed: no data file, no saves held.
    QVERIFY(!QFileInfo::exists(data_.data_file()));
    QVERIFY(!ayse.window->saves_held());
}

void TestSharedWindows::the_backup_page_refuses_to_restore_what_is_no_data_file()
{
    // Fetches the current row's bytes. The test runs once for each row of the _data slot, each
    // time on a new database, so the final check for an empty store is not affected by the rows
    // before it.
    QFETCH(QByteArray, bytes);
    BoxRecorder boxes;
    Desk ayse;
    QVERIFY(open(ayse, "ayse"));
    const QString source = write_bytes(QDir(data_.root()).filePath(QStringLiteral("bozuk.json")), bytes);
    QWidget *page = show_page_titled(*ayse.window, QStringLiteral("Yedekleme"));
    const auto dialog = answer_next_file_dialog(source);
    button_labelled(page, QStringLiteral("Yedekten Geri Yükle"))->click();
    QVERIFY(dialog->seen);
    QVERIFY2(boxes.boxes().size() == 1, qPrintable(boxes.summary()));
    QCOMPARE(boxes.boxes().front().title, QStringLiteral("Geri Yükleme"));
    QVERIFY(boxes.boxes().front().text.contains(QStringLiteral("veri dosyası değil")));
    QString reason;
    const std::optional<Json> held = ayse.window->shared_store()->store().read_document(&reason);
    QVERIFY2(held, qPrintable(reason));
    QCOMPARE(*held, default_document()); // still empty
    QVERIFY(!ayse.window->shared_store()->store().holds_data());
}

void TestSharedWindows::the_backup_page_refuses_to_restore_what_is_no_data_file_data()
{
    // Qt Test pairs this slot with the test by the _data suffix, and the column name must match
    // the variable in QFETCH. The rows go from text that is not JSON, through valid JSON of the
    // wrong shape, to a known collection of the wrong type; all must meet the same refusal.
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("no JSON") << QByteArray("Bu bir yedek değil.\n");
    QTest::newRow("a list") << QByteArray("[1, 2]\n");
    QTest::newRow("no collection") << QByteArray("{\"ad\": \"Baraj\"}\n");
    QTest::newRow("a collection no list") << QByteArray("{\"projects\": 3}\n");
}

#ifdef TARVELO_KEYCHAIN
void TestSharedWindows::a_remembered_password_connects_at_start_without_asking()
{
    BoxRecorder boxes;
    const ServerAddress address = office_.server().address(office_.database(), QStringLiteral("ayse"));
    const QString password = office_.password(QStringLiteral("ayse"));
    std::shared_ptr<KeyringState> kept;
    {
        Main window;
        kept = keyring(window);
        fill_shared_address(window, address);
        auto *remember = named<QCheckBox>(window, "sharedRemember");
        QVERIFY(remember);
        QCOMPARE(remember->text(), QStringLiteral("Parolayı hatırla"));
        QVERIFY(!remember->isChecked());
        remember->setChecked(true);
        QVERIFY(kept->passwords.empty()); // kept once the connection is made
        give_password(password);
        named<QPushButton>(window, "sharedConnect")->click();
        QTRY_VERIFY_WITH_TIMEOUT(window.shared_store(), program_wait_ms);
        QCOMPARE(kept->passwords.size(), std::size_t{1});
        QCOMPARE(kept->passwords.at(password_key(address)), password);
    }
    // The settings file may record that a password is remembered, but not the password itself, so
    // its raw bytes are searched for it.
    const QByteArray settings = bytes_of(shared_settings_path(DATA_DIR));
    QVERIFY(!settings.contains(password.toUtf8()));
    QVERIFY(read_shared_settings(shared_settings_path(DATA_DIR))->remember_password);

    // The next start connects with the kept password: no question.
    Main window;
    // A new keeper over the old state stands for a program restart: the first window is gone, and
    // what it kept is still there.
    window.set_password_keeper(std::make_unique<FakeKeyring>(kept));
    // The flag is shared with the handler because the handler is expected not to run and may stay
    // registered. If a question does appear, it is rejected so that the test fails instead of
    // hanging.
    auto asked = std::make_shared<bool>(false);
    on_next_modal([asked](QWidget *dialog) {
        *asked = true;
        if (auto *question = qobject_cast<QDialog *>(dialog))
            question->reject();
    });
    boxes.answer(QStringLiteral("Sunucuya Bağlanılamadı"), QStringLiteral("Çık"));
    QVERIFY(window.open_configured_store());
    QVERIFY(window.shared_store());
    QVERIFY(!*asked);
    QVERIFY2(boxes.boxes().size() == 1, qPrintable(boxes.summary())); // "Bağlan"'s own box only

    // Unticked: the keyring forgets it, and the next start asks again.
    auto *remember = named<QCheckBox>(window, "sharedRemember");
    QVERIFY(remember->isChecked());
    remember->setChecked(false);
    // Unticking takes effect at once, without disconnecting or saving. Only the remembering ends:
    // the settings still name the server as the store in use.
    QVERIFY(kept->passwords.empty());
    QVERIFY(!read_shared_settings(shared_settings_path(DATA_DIR))->remember_password);
    QVERIFY(read_shared_settings(shared_settings_path(DATA_DIR))->active);
}

void TestSharedWindows::ticking_while_connected_keeps_the_password_until_going_local()
{
    BoxRecorder boxes;
    const ServerAddress address = office_.server().address(office_.database(), QStringLiteral("mehmet"));
    const QString password = office_.password(QStringLiteral("mehmet"));
    Main window;
    const std::shared_ptr<KeyringState> kept = keyring(window);
    fill_shared_address(window, address);
    give_password(password);
    named<QPushButton>(window, "sharedConnect")->click();
    QTRY_VERIFY_WITH_TIMEOUT(window.shared_store(), program_wait_ms);
    QVERIFY(kept->passwords.empty());
    QVERIFY(!read_shared_settings(shared_settings_path(DATA_DIR))->remember_password);

    auto *remember = named<QCheckBox>(window, "sharedRemember");
    // No question is answered here, so the window must still have the password typed for the
    // connection and pass that to the keyring when the box is ticked.
    remember->setChecked(true);
    QCOMPARE(kept->passwords.size(), std::size_t{1});
    QCOMPARE(kept->passwords.at(password_key(address)), password);
    QVERIFY(read_shared_settings(shared_settings_path(DATA_DIR))->remember_password);

    // Going back to the local file undoes everything at once: the store is released, the password
    // forgotten, both flags cleared and the box unticked.
    named<QPushButton>(window, "sharedLocal")->click();
    QVERIFY(!window.shared_store());
    QVERIFY(kept->passwords.empty());
    const std::optional<SharedSettings> settings = read_shared_settings(shared_settings_path(DATA_DIR));
    QVERIFY(settings && !settings->active && !settings->remember_password);
    QVERIFY(!remember->isChecked());
}

void TestSharedWindows::a_remembered_password_the_server_refuses_is_asked_again()
{
    BoxRecorder boxes;
    const ServerAddress address = office_.server().address(office_.database(), QStringLiteral("ayse"));
    ensure();
    SharedSettings settings{address, true};
    settings.remember_password = true;
    write_shared_settings(shared_settings_path(DATA_DIR), settings);
    Main window;
    const std::shared_ptr<KeyringState> kept = keyring(window);
    kept->passwords[password_key(address)] = QStringLiteral("eski parola");

    // The order of events is: the outdated password is tried without a question, the server
    // refuses it, this box is answered with a retry, and only then does the question appear that
    // give_password answers. So exactly one box is expected.
    boxes.answer(QStringLiteral("Sunucuya Bağlanılamadı"), QStringLiteral("Yeniden Dene"));
    give_password(office_.password(QStringLiteral("ayse")));
    QVERIFY(window.open_configured_store());
    QVERIFY(window.shared_store());
    QCOMPARE(boxes.boxes().size(), 1);
    QCOMPARE(boxes.boxes().front().title, QStringLiteral("Sunucuya Bağlanılamadı"));
    // The password that worked replaces the old one.
    QCOMPARE(kept->passwords.at(password_key(address)), office_.password(QStringLiteral("ayse")));
}

void TestSharedWindows::a_keyring_that_refuses_leaves_the_password_unremembered()
{
    BoxRecorder boxes;
    const ServerAddress address = office_.server().address(office_.database(), QStringLiteral("ayse"));
    Main window;
    const std::shared_ptr<KeyringState> kept = keyring(window);
    kept->refuses = true;
    fill_shared_address(window, address);
    auto *remember = named<QCheckBox>(window, "sharedRemember");
    remember->setChecked(true);
    give_password(office_.password(QStringLiteral("ayse")));
    named<QPushButton>(window, "sharedConnect")->click();
    QTRY_VERIFY_WITH_TIMEOUT(window.shared_store(), program_wait_ms);
    // The connection stands although the keyring refused. The keyring's box comes first, and the
    // second is the one that a successful connection shows by itself.
    QTRY_COMPARE(boxes.boxes().size(), 2);
    QCOMPARE(boxes.boxes().front().title, QStringLiteral("Parola Anahtarlığı"));
    QVERIFY(boxes.boxes().front().text.contains(QStringLiteral("anahtarlık yok")));
    QVERIFY(!read_shared_settings(shared_settings_path(DATA_DIR))->remember_password);

    // Ticked again while connected: refused again, and the box unticks.
    remember->setChecked(false);
    remember->setChecked(true);
    QCOMPARE(boxes.boxes().size(), 3);
    QVERIFY(!remember->isChecked());
    QVERIFY(kept->passwords.empty());
}
#endif

// Creates the application object that widgets need and runs the private slots as tests. The moc
// include after it is needed because the Q_OBJECT class is defined in this source file and not in
// a header.
QTEST_MAIN(TestSharedWindows)
#include "test_shared_windows.moc"
