/*
 * Runs the main window: a sidebar menu, a stack of pages built on demand, and the document `d`
 * that the pages show. The document comes either from the local data file or from a shared server,
 * and the active store takes the changes to it. Outcomes of saving come back here and become
 * message boxes, while signals tell the pages what to read again. The project list, the ids and
 * the filter are derived from `d`, so follow_projects has to run after the projects change and
 * before the pages are told.
 */
#include "window/main_window.h"

#include "core/daily_copies.h"
#include "core/file_error.h"
#include "core/identity.h"
#include "core/instance_lock.h"
#include "core/projects.h"
#include "core/record_document.h"
#include "window/messages.h"
#include "window/project_chooser.h"
#include "window/style.h"
#include "window/wait_cursor.h"

#ifdef TARVELO_POSTGRESQL
#include "core/pg/shared_document_store.h"
#include "core/pg/shared_settings.h"
#endif

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// One sidebar entry: its UTF-8 text and the member function that builds its page, called through
// the pointer when the page is first needed.
struct MenuEntry {
    const char *text;
    QWidget *(Main::*build)();
};

// The navigation menu in order; the page at stack index i belongs to entry i.
const MenuEntry menu_entries[] = {
    {"🏠 Ana Sayfa", &Main::page_home},
    {"📁 Projeler", &Main::page_projects},
    {"📒 Günlük Şantiye", &Main::page_daily},
    {"📐 Keşif & Metraj", &Main::page_metraj},
    {"📏 AutoCAD DXF", &Main::page_dxf},
    {"💰 Hakediş", &Main::page_hakedis},
    {"📋 Şartname", &Main::page_spec},
    {"📝 Sözleşmeler", &Main::page_contract},
    {"🧾 Teklifler", &Main::page_offers},
    {"👷 Personel", &Main::page_personnel},
    {"🤝 Taşeronlar", &Main::page_subcontractors},
    {"🏢 Firma Bilgileri", &Main::page_company},
    {"💾 Yedekleme", &Main::page_backup},
    {"\u2699 Ayarlar", &Main::page_settings},
};

// Only the scrolling frame around the menu: the buttons keep the
// application's rules.
const char menu_area_style[] =
    "QScrollArea#menuArea,QWidget#menuViewport,QWidget#menuList{background:transparent;border:0}"
    "QScrollBar:vertical{background:transparent;width:8px;margin:0}"
    "QScrollBar::handle:vertical{background:#334155;border-radius:4px;min-height:24px}"
    "QScrollBar::add-line:vertical,QScrollBar::sub-line:vertical{height:0}"
    "QScrollBar::add-page:vertical,QScrollBar::sub-page:vertical{background:transparent}";

// A button shows "&" only when it is doubled; a single one would mark a
// keyboard shortcut and vanish from the text.
QString button_text(const char *text)
{
    return QString::fromUtf8(text).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

QLabel *styled_label(const QString &text, const char *style)
{
    auto *label = new QLabel(text);
    label->setStyleSheet(QString::fromLatin1(style));
    return label;
}

// Compares the kind as well as the id, since filters of different kinds may carry the same id
// text.
bool same_filter(const ProjectFilter &a, const ProjectFilter &b) { return a.kind == b.kind && a.id == b.id; }

// The member under which the program keeps its own state in the document.
constexpr std::string_view PROGRAM_STATE_KEY = "tarvelo";

// What a window frame takes around the client area on the common desktops
// (the borders and the title bar), kept free so that the framed window fits
// the screen's work area.
constexpr QSize frame_room(16, 48);

} // namespace

QSize fitted_to_screen(QSize wanted, const QRect &available)
{
    // A work area of 1366 x 728 leaves 1350 x 680 after the frame, so a wanted 1380 x 820 becomes
    // 1350 x 680 and a wanted 1180 x 720 becomes 1180 x 680. The lower bound of 1 x 1 keeps the
    // size positive when the area is smaller than the frame itself.
    return wanted.boundedTo((available.size() - frame_room).expandedTo(QSize(1, 1)));
}

Main::Main() : data_file(DATA_FILE, daily_copy_folder(DATA_DIR))
{
    setWindowTitle(APP);
    // On a small screen (a 1366 x 768 laptop, a large one at 150 %) the
    // window starts within the work area, and may be made as small as it.
    const QRect available = screen()->availableGeometry();
    resize(fitted_to_screen(QSize(1380, 820), available));
    setMinimumSize(fitted_to_screen(QSize(1180, 720), available));
    setStyleSheet(STYLE);
    // The document comes before the widgets: the pages built further down read it, along with the
    // project list and the filter that are worked out from it here.
    take_loaded_document(data_file.load());
    use_store(std::make_unique<FileDocumentStore>(d, data_file));
    // Called by hand this once, because take_loaded_document sends no signal. The connection below
    // serves later replacements, and as it is made before the pages are built, it runs ahead of
    // their own handlers: Qt calls slots in the order of connection.
    keep_company_member();
    connect(this, &Main::document_replaced, this, &Main::keep_company_member);
#ifdef TARVELO_KEYCHAIN
    keeper_ = system_keyring();
#endif

    // The window's frame first, the pages then built into it: a page joins
    // the window's style sheet once, not again with the whole frame. Only
    // the first page shown is built now; the others when first needed (see
    // page()).
    auto *central = new QWidget;
    setCentralWidget(central);
    auto *root = new QHBoxLayout(central);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    stack = new QStackedWidget(central);
    auto *side = new QFrame(central);
    root->addWidget(side);
    // Beside the sidebar: the pages, under the banner of a shared store
    // whose connection is lost (out of view, taking no room, otherwise).
    auto *pages = new QVBoxLayout;
    pages->setContentsMargins(0, 0, 0, 0);
    pages->setSpacing(0);
    connection_banner = new QLabel(central);
    connection_banner->setObjectName(QStringLiteral("connectionBanner"));
    connection_banner->setTextFormat(Qt::PlainText);
    connection_banner->setWordWrap(true);
    connection_banner->setStyleSheet(
        QStringLiteral("background:#7f1d1d;color:#fee2e2;padding:10px 18px;font-weight:600;"));
    connection_banner->hide();
    pages->addWidget(connection_banner);
    pages->addWidget(stack, 1);
    root->addLayout(pages, 1);
    give_payment_totals();
    build_sidebar(side);

    change(0);
    QTimer::singleShot(1200, this, &Main::auto_update);
}

// The pages keep references to the window's members (the document, its
// store) and follow signals that their own widgets send while they are taken
// apart (a cell editor closing, the selection going): they go first, while
// those members are still whole.
Main::~Main() { delete takeCentralWidget(); }

void Main::build_sidebar(QFrame *side)
{
    side->setObjectName(QStringLiteral("side"));
    side->setFixedWidth(270);
    auto *layout = new QVBoxLayout(side);
    layout->setContentsMargins(18, 18, 18, 18);

    // The logo is optional: without the file the sidebar begins with the program's name.
    if (QFileInfo::exists(LOGO)) {
        auto *logo = new QLabel;
        logo->setPixmap(QPixmap(LOGO).scaled(190, 78, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        layout->addWidget(logo);
    }
    layout->addWidget(styled_label(APP, "font-size:18px;font-weight:800;color:white"));
    QLabel *description = styled_label(DESC, "color:#94a3b8;font-size:12px");
    description->setWordWrap(true);
    layout->addWidget(description);
    layout->addWidget(new ProjectChooser(*this));
    layout->addSpacing(12);

    // The menu scrolls when the window is too short to show every entry.
    auto *menu = new QWidget;
    menu->setObjectName(QStringLiteral("menuList"));
    auto *menu_layout = new QVBoxLayout(menu);
    menu_layout->setContentsMargins(0, 0, 0, 0);
    menu_area = new QScrollArea;
    menu_area->setFrameShape(QFrame::NoFrame);
    menu_area->setWidgetResizable(true);
    menu_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    menu_area->setObjectName(QStringLiteral("menuArea"));
    menu_area->viewport()->setObjectName(QStringLiteral("menuViewport"));
    // These rules select by the object names given above, so a renamed widget would lose its
    // transparent background.
    menu_area->setStyleSheet(QString::fromLatin1(menu_area_style));

    for (const MenuEntry &entry : menu_entries) {
        // Taken before the button is appended, so the first entry gets 0. The lambda copies the
        // number, as the variable is gone by the time of a click.
        const int i = static_cast<int>(btns.size());
        auto *button = new QPushButton(button_text(entry.text));
        button->setObjectName(QStringLiteral("menu"));
        connect(button, &QPushButton::clicked, this, [this, i] { change(i); });
        menu_layout->addWidget(button);
        btns.append(button);
        // An empty stand-in holds the page's place in the stack until the
        // page is built.
        stack->addWidget(new QWidget);
        built_.push_back(false);
    }
    menu_layout->addStretch();
    menu_area->setWidget(menu);

    // The footer stands one pixel closer to the menu than the sidebar's
    // spacing would put it: at the window's initial height that pixel lets
    // every entry show without a scroll bar. In a taller window the gap lies
    // below the menu's trailing stretch, where it shows nothing.
    auto *menu_and_footer = new QVBoxLayout;
    menu_and_footer->setSpacing(layout->spacing() - 1);
    menu_and_footer->addWidget(menu_area, 1);
    menu_and_footer->addWidget(
        styled_label(QStringLiteral("© %1\n%2").arg(COMPANY, VERSION_LABEL), "color:#64748b;font-size:11px"));
    layout->addLayout(menu_and_footer, 1);
}

bool Main::event(QEvent *event)
{
    // The base class goes first, because whether a close was accepted is known only afterwards. A
    // refused close must leave the update checks running.
    const bool handled = QMainWindow::event(event);
    if (event->type() == QEvent::Close && event->isAccepted())
        stop_update_checks();
    // Once the first frame is painted, the pages not built yet are built
    // while the user looks at it.
    if (event->type() == QEvent::Paint && !idle_building_) {
        // Set at the first paint and not cleared here, so later repaints start no second chain of
        // build_next_page calls.
        idle_building_ = true;
        QTimer::singleShot(0, this, &Main::build_next_page);
    }
    return handled;
}

int Main::page_count() const { return static_cast<int>(built_.size()); }

// An index out of range counts as not built, so callers may pass one without checking it first.
bool Main::page_built(int i) const { return i >= 0 && i < page_count() && built_[static_cast<std::size_t>(i)]; }

QWidget *Main::page(int i)
{
    if (i < 0 || i >= page_count())
        return nullptr;
    if (!page_built(i)) {
        // Marked first: a page whose building reaches its own place gets
        // the stand-in, not a second page.
        built_[static_cast<std::size_t>(i)] = true;
        QWidget *built = (this->*menu_entries[i].build)();
        QWidget *stand_in = stack->widget(i);
        // Inserted before its stand-in, which then goes: the page shown
        // stays the current one.
        stack->insertWidget(i, built);
        // removeWidget only takes the widget out of the stack and does not delete it, hence the
        // delete that follows.
        stack->removeWidget(stand_in);
        delete stand_in;
    }
    return stack->widget(i);
}

// Builds whatever pages are still missing, in menu order and without returning to the event loop
// in between. Pages already built are left as they are.
void Main::build_pages()
{
    for (int i = 0; i < page_count(); ++i)
        page(i);
}

// Builds the first missing page and queues itself again, until none is left or the window is
// closing. The search starts from the front each time, so a page the user opened in the meantime
// is found marked and passed over.
void Main::build_next_page()
{
    if (closing)
        return;
    const auto next = std::find(built_.begin(), built_.end(), false);
    if (next == built_.end())
        return;
    page(static_cast<int>(next - built_.begin()));
    // One page for each turn of the event loop: the clicks and repaints
    // that came meanwhile go first.
    QTimer::singleShot(0, this, &Main::build_next_page);
}

void Main::change(int i)
{
    page(i);
    stack->setCurrentIndex(i);
    for (int n = 0; n < btns.size(); ++n) {
        QPushButton *button = btns[n];
        button->setObjectName(n == i ? QStringLiteral("active") : QStringLiteral("menu"));
        // The style sheet picks the button's look by its object name, and Qt does not apply the
        // rules again when only the name changes. Without this pair the old highlight would stay
        // on screen.
        button->style()->unpolish(button);
        button->style()->polish(button);
    }
    if (menu_area && i >= 0 && i < btns.size())
        menu_area->ensureWidgetVisible(btns[i]);
}

// Makes a loaded document the window's own and renews what is derived from its projects, without
// sending a signal: announcing the change is left to the caller. For an unusable file it also
// leaves an explanation in `notice`, but it does not clear an older text there.
void Main::take_loaded_document(LoadedDocument loaded)
{
    d = std::move(loaded.document);
    follow_projects(false);
    if (loaded.state != LoadedDocument::State::Unusable)
        return;
    notice = QStringLiteral("Veri dosyası okunamadı: %1\nNeden: %2\n\nDosyadaki kayıtlar okunmadı; "
                            "program boş verilerle açıldı. Dosyanın kendisi olduğu gibi duruyor; ilk "
                            "kayıtta silinmeden şu yeni adla bir kenara alınacak:\n%3")
                 .arg(data_file.path(), loaded.reason, loaded.aside);
}

// Writes the whole document to the data file and tells the user about anything that went wrong.
// False means that the document was not stored, which choose_project_filter answers by undoing its
// edit.
bool Main::save_document(const QString &failure_note)
{
    // The data file is not this document's while a shared store holds it:
    // what is saved whole (the sidebar's choice) stays in memory then.
    if (store && store->shared())
        return true;
    const SaveOutcome outcome = data_file.save(d);
    tell_save_outcome(outcome, failure_note);
    return outcome.stored();
}

// Hands one change to the active store and turns the outcome into messages. When the outcome
// carries a save result, tell_save_outcome reports it; the last branch therefore asks for a
// missing save result, so the same failure is not told twice. Callers decide by the returned
// outcome whether their change was kept.
ChangeOutcome Main::change_document(DocumentChange change, const QString &failure_note)
{
    ChangeOutcome outcome = store->change(std::move(change));
    if (outcome.save)
        tell_save_outcome(*outcome.save, failure_note);
    if (outcome.result == ChangeOutcome::Result::Conflict)
        QMessageBox::warning(this, QStringLiteral("Kayıt Değişmiş"), outcome.reason);
    else if (!outcome.kept() && !outcome.save && !outcome.reason.isEmpty())
        QMessageBox::warning(this, QStringLiteral("Kaydedilmedi"),
                             failure_note.isEmpty() ? outcome.reason
                                                    : outcome.reason + QStringLiteral("\n\n") + failure_note);
    return outcome;
}

// Makes `next` the active store and follows its signals. The assignment destroys the store before
// it, and its connections end with it, so an old server cannot change the window's state any more.
// A connection problem of the old store is forgotten too.
void Main::use_store(std::unique_ptr<DocumentStore> next)
{
    store = std::move(next);
    connection_problem.clear();
    connect(store.get(), &DocumentStore::changed_outside, this, [this](const QStringList &members) {
        // Sent once with the whole list; then each member is announced by itself, which for
        // "projects" also renews the project list and the filter.
        Q_EMIT document_changed(members);
        for (const QString &member : members)
            tell_records_changed(member.toStdString());
    });
    connect(store.get(), &DocumentStore::connection_lost, this, [this](const QString &reason) {
        connection_problem = reason;
        show_connection_state();
        Q_EMIT store_state_changed();
    });
    connect(store.get(), &DocumentStore::reconnected, this, [this] {
        connection_problem.clear();
        show_connection_state();
        Q_EMIT store_state_changed();
    });
    show_connection_state();
}

void Main::show_connection_state()
{
    // The constructor sets its first store before the banner exists, and that call ends here.
    if (!connection_banner)
        return;
    // The text doubles as the state: an empty one means that no connection is lost, which also
    // holds for the local data file.
    if (connection_problem.isEmpty()) {
        connection_banner->hide();
        return;
    }
    connection_banner->setText(
        QStringLiteral("Sunucuyla bağlantı koptu; bağlantı yeniden kurulana kadar değişiklikler kaydedilmez. "
                       "Program kendiliğinden yeniden bağlanacak. Neden: %1")
            .arg(connection_problem));
    connection_banner->show();
}

// Goes back from the shared store to the local data file, and does nothing when that is already in
// use. The records in memory are replaced by those of the file, so the server's records leave the
// pages.
void Main::use_data_file()
{
    if (!store->shared())
        return;
#ifdef TARVELO_POSTGRESQL
    const QString settings_path = shared_settings_path(DATA_DIR);
    // The settings are written only if they would change: with the connection inactive and no
    // password remembered, the file is left alone. The password is forgotten first, while the
    // settings still say that there is one.
    if (std::optional<SharedSettings> settings = read_shared_settings(settings_path);
        settings && (settings->active || settings->remember_password)) {
        if (settings->remember_password)
            forget_password(settings->address);
        settings->active = false;
        settings->remember_password = false;
        run_reporting_file_errors(this, settings_path, [&] { write_shared_settings(settings_path, *settings); });
    }
#endif
    use_store(std::make_unique<FileDocumentStore>(d, data_file));
    // The local store is already in place here, so the handlers that run during the reload do not
    // reach the server's store.
    reload_document();
    Q_EMIT store_state_changed();
}

// Says in one sentence where the data is held. A server is written as user@host:port/database,
// with an empty host shown as this computer, and a lost connection adds its reason.
QString Main::store_state() const
{
#ifdef TARVELO_POSTGRESQL
    if (const SharedDocumentStore *shared = shared_store()) {
        const ServerAddress &address = shared->store().address();
        const QString where =
            QStringLiteral("%1@%2:%3/%4")
                .arg(address.user, address.host.isEmpty() ? QStringLiteral("bu bilgisayar") : address.host)
                .arg(address.port)
                .arg(address.database);
        if (!connection_problem.isEmpty())
            return QStringLiteral("Sunucuyla bağlantı koptu (%1); yeniden bağlanılıyor. Neden: %2")
                .arg(where, connection_problem);
        return QStringLiteral("Veriler sunucuda: %1").arg(where);
    }
#endif
    return QStringLiteral("Veriler bu bilgisayardaki veri dosyasında.");
}

#ifdef TARVELO_POSTGRESQL
// Null while the data file is in use, since the cast fails for any other kind of store. Callers
// use this as the test for a server connection.
SharedDocumentStore *Main::shared_store() const { return qobject_cast<SharedDocumentStore *>(store.get()); }

bool Main::connect_shared_store(const ServerAddress &address, const QString &password, QString *reason,
                                bool remember_password)
{
    // The connection is opened before anything of the window is touched: when it fails, the
    // document, the store and the settings stay as they were.
    auto shared = std::make_unique<SharedStore>();
    if (!shared->open(address, password, reason))
        return false;
    // The document before lives until every page has turned to the server's.
    const Json document_before = std::move(d);
    use_store(std::make_unique<SharedDocumentStore>(d, std::move(shared)));
    // The project list and the filter are renewed before the signal, because pages read them in
    // their handlers.
    follow_projects(false);
    notice.clear();
    Q_EMIT document_replaced();
    Q_EMIT store_state_changed();
    const QString settings_path = shared_settings_path(DATA_DIR);
    // A password kept for another connection, or no longer wanted, goes.
    if (const std::optional<SharedSettings> before = read_shared_settings(settings_path);
        before && before->remember_password
        && (!remember_password || password_key(before->address) != password_key(address)))
        forget_password(before->address);
    SharedSettings settings{address, true};
    // Set only when the keychain has really taken the password, so that the next start does not
    // look for one that was never stored.
    settings.remember_password = remember_password && keep_password(address, password);
    run_reporting_file_errors(
        this, settings_path,
        [&] {
            ensure();
            write_shared_settings(settings_path, settings);
        },
        QStringLiteral("Bağlantı kuruldu; ancak program bir sonraki açılışta yerel veri "
                       "dosyasıyla açılacak."));
    // The connection stands even if the settings could not be written; the message above then says
    // that the next start uses the local file.
    return true;
}

std::optional<QString> Main::ask_password(const ServerAddress &address)
{
    // Tells a cancelled dialog from an empty password confirmed with OK: the text is empty in both
    // cases, but only the cancelled one gives no value.
    bool given = false;
    const QString password = QInputDialog::getText(
        this, QStringLiteral("Sunucu Parolası"),
        QStringLiteral("%1 kullanıcısının parolası (%2):")
            .arg(address.user, address.host.isEmpty() ? QStringLiteral("bu bilgisayar") : address.host),
        QLineEdit::Password, QString(), &given);
    if (!given)
        return std::nullopt;
    return password;
}

// Answers from the settings file, without asking the keychain. Missing settings count as not
// remembered.
bool Main::password_remembered() const
{
    const std::optional<SharedSettings> settings = read_shared_settings(shared_settings_path(DATA_DIR));
    return settings && settings->remember_password;
}

// Turns the remembering of the password on or off. Turning it on needs an open connection, since
// the password is taken from the active store; without one nothing is written and the result is
// still true. False comes back only when keep_password fails.
bool Main::remember_password(bool remember)
{
    const QString settings_path = shared_settings_path(DATA_DIR);
    std::optional<SharedSettings> settings = read_shared_settings(settings_path);
    if (!remember) {
        if (!settings || !settings->remember_password)
            return true;
        forget_password(settings->address);
        // Cleared even when the keychain could not delete the entry. The user has been told by
        // then, and the next start will ask for the password.
        settings->remember_password = false;
        run_reporting_file_errors(this, settings_path, [&] { write_shared_settings(settings_path, *settings); });
        return true;
    }
    const SharedDocumentStore *shared = shared_store();
    if (!shared)
        return true; // kept when the user connects
    const ServerAddress &address = shared->store().address();
    if (!keep_password(address, shared->store().password()))
        return false;
    SharedSettings kept{address, true};
    kept.remember_password = true;
    run_reporting_file_errors(this, settings_path, [&] {
        ensure();
        write_shared_settings(settings_path, kept);
    });
    return true;
}

// Puts the password into the system's keychain. The result is false both without a keychain and
// when it refuses, but only the refusal is shown to the user.
bool Main::keep_password(const ServerAddress &address, const QString &password)
{
    if (!keeper_)
        return false;
    QString reason;
    bool kept = false;
    {
        // The inner block ends the wait cursor before the message box can open.
        WaitCursor wait;
        kept = keeper_->keep(address, password, &reason);
    }
    if (!kept)
        QMessageBox::warning(this, QStringLiteral("Parola Anahtarlığı"),
                             QStringLiteral("Parola sistemin anahtarlığında saklanamadı; bir sonraki bağlantıda "
                                            "yeniden sorulacak.\n\nNeden: %1")
                                 .arg(reason));
    return kept;
}

// Removes a password from the keychain, if there is one to ask. It returns nothing: a failure is
// told here, with the service and the key by which the user can find the entry and delete it by
// hand.
void Main::forget_password(const ServerAddress &address)
{
    if (!keeper_)
        return;
    QString reason;
    bool forgotten = false;
    {
        WaitCursor wait;
        forgotten = keeper_->forget(address, &reason);
    }
    if (!forgotten)
        QMessageBox::warning(this, QStringLiteral("Parola Anahtarlığı"),
                             QStringLiteral("Kayıtlı parola sistemin anahtarlığından silinemedi; anahtarlık "
                                            "programından silebilirsiniz (%1, %2).\n\nNeden: %3")
                                 .arg(password_service(), password_key(address), reason));
}
#endif

// Connects to the shared server when the settings name an active one. True means that the program
// can go on, with the server's records or with the local file; false means that the user chose to
// leave. Without server support, or without an active connection, it is true at once.
bool Main::open_configured_store()
{
#ifdef TARVELO_POSTGRESQL
    const std::optional<SharedSettings> settings = read_shared_settings(shared_settings_path(DATA_DIR));
    if (!settings || !settings->active)
        return true;
    const ServerAddress &address = settings->address;
    // A remembered password is tried first; after a failure (a password
    // changed on the server, say) the user is asked.
    bool try_kept = settings->remember_password && keeper_;
    // Each round finds a password, tries to connect and, after a failure, asks what to do next.
    // The kept password is read in the first round only, so a wrong one cannot be tried over and
    // over.
    for (;;) {
        // Stays as the shown reason when the password dialog is cancelled, because no connection
        // is tried then.
        QString reason = QStringLiteral("Parola girilmedi.");
        std::optional<QString> password;
        if (try_kept) {
            QString unread;
            WaitCursor wait;
            // When the keychain has no password to give, the dialog below opens in the same round.
            password = keeper_->read(address, &unread);
        }
        try_kept = false;
        if (!password)
            password = ask_password(address);
        if (password && connect_shared_store(address, *password, &reason, settings->remember_password))
            return true;
        Question question;
        question.title = QStringLiteral("Sunucuya Bağlanılamadı");
        question.text = QStringLiteral("Paylaşımlı verilerin sunucusuna bağlanılamadı.\n\nSunucu: %1\nNeden: %2")
                            .arg(address.host.isEmpty() ? QStringLiteral("bu bilgisayar") : address.host, reason);
        question.format = Qt::PlainText;
        question.icon = QMessageBox::Warning;
        question.buttons = {{QStringLiteral("Yeniden Dene"), QMessageBox::AcceptRole},
                            {QStringLiteral("Yerel Dosyayla Aç"), QMessageBox::ActionRole},
                            {QStringLiteral("Çık"), QMessageBox::RejectRole}};
        question.default_button = 0;
        question.escape_button = 2;
        const std::optional<std::size_t> answer = ask(this, question);
        // Goes on with the document that the constructor read from the local file. The settings
        // are not touched, so the server is tried again the next time this runs.
        if (answer == std::size_t{1})
            return true;
        // Button 0 starts another round. The quit button and a question closed without an answer
        // both end in false.
        if (answer != std::size_t{0})
            return false;
    }
#else
    return true;
#endif
}

// Hands the lock on the data folder over to data_file, wrapped in a RunLock. A null lock is
// ignored, and whatever data_file holds then stays.
void Main::keep_lock(std::unique_ptr<QLockFile> lock)
{
    if (lock)
        data_file.keep_lock(std::make_unique<RunLock>(DATA_DIR, std::move(lock)));
}

void Main::reload_document()
{
    // Cleared first, because loading sets this text only for an unusable file: an old explanation
    // would otherwise be shown again at the end.
    notice.clear();
    // The document before lives until every page has turned to the new one:
    // a page may still compare what it shows with what was read.
    const Json document_before = std::move(d);
    const ProjectFilter before = filter_;
    take_loaded_document(data_file.load());
    Q_EMIT document_replaced();
    // Loading renewed the filter silently, so its change is announced here, once the pages have
    // turned to the new document. The message box comes last, as it holds up this method until it
    // is closed.
    if (!same_filter(before, filter_))
        Q_EMIT project_filter_changed();
    if (!notice.isEmpty())
        QMessageBox::warning(this, QStringLiteral("Veri Dosyası"), notice);
}

// Works out again what the window keeps about the projects: their labels, ids and names, and the
// filter. It has to run after each change to the "projects" list, or lookups would answer from the
// old one. With `tell` false a changed filter is not announced, and the caller does so at the
// right moment.
void Main::follow_projects(bool tell)
{
    known_ids_.clear();
    project_names_.clear();
    const Json *projects = d.find("projects");
    // Without a proper list the labels are empty, so the loop below does not run and `projects` is
    // not used while null.
    project_list_ = projects && projects->is_array() ? project_labels(*projects) : decltype(project_list_)();
    // The ids in register order (as project_ids gives them) and the names
    // of their projects, in the same pass.
    for (const auto &[position, label] : project_list_)
        if (std::string id = project_id_of(projects->items()[position]); !id.empty()) {
            // Copied here, because the next line moves the id into the map. When two projects
            // share an id, the name of the first one stays, which is also the project that
            // project_position finds.
            known_ids_.push_back(id);
            project_names_.emplace(std::move(id), label);
        }
    known_id_set_ = ProjectIdSet(known_ids_);
    // A chosen project that is no longer in the register falls back to showing all. Only filter_
    // falls back: the choice stored in the document stays, so it takes effect again if the project
    // returns.
    ProjectFilter filter = chosen_filter(d);
    if (filter.kind == ProjectFilter::Kind::Project
        && std::find(known_ids_.begin(), known_ids_.end(), filter.id) == known_ids_.end())
        filter = ProjectFilter::all();
    const bool changed = !same_filter(filter, filter_);
    filter_ = std::move(filter);
    if (tell && changed)
        Q_EMIT project_filter_changed();
}

QString Main::project_name(const std::string &id) const
{
    const auto found = project_names_.find(id);
    return found == project_names_.end() ? QString() : found->second;
}

std::optional<std::size_t> Main::project_position(std::string_view id) const
{
    // Projects without an id read as having an empty one, so an empty search would match the first
    // of them.
    if (id.empty())
        return std::nullopt;
    const Json *projects = d.find("projects");
    for (std::size_t position : record_positions(projects))
        if (project_id_of(projects->items()[position]) == id)
            return position;
    return std::nullopt;
}

// Writes the choice into the document, saves it, and only then renews filter_ and tells the pages.
// If saving fails, the document gets its former state back and the pages hear nothing.
bool Main::choose_project_filter(const ProjectFilter &filter)
{
    if (!d.is_object())
        return false;
    // Both have to match. When the stored project has vanished, filter_ already shows all while
    // the document still names that project, so choosing all must still be written.
    if (same_filter(filter, filter_) && same_filter(filter, chosen_filter(d)))
        return true;
    // Remains empty when the document had no such member, and undoing then means removing the
    // member instead of setting it.
    std::optional<Json> before;
    if (const Json *state = d.find(PROGRAM_STATE_KEY))
        before = *state;
    choose_filter(d, filter);
    if (!save_document(QStringLiteral("Proje seçimi kaydedilmedi."))) {
        // The document stays as the file has it.
        if (before) {
            d.set(PROGRAM_STATE_KEY, std::move(*before));
        } else {
            Json::Object &members = d.members();
            members.erase(std::remove_if(members.begin(), members.end(),
                                         [](const Json::Member &member) { return member.first == PROGRAM_STATE_KEY; }),
                          members.end());
        }
        return false;
    }
    follow_projects(true);
    return true;
}

// Makes the project at `position` the chosen one, giving it an id first if it has none, since the
// filter refers to projects by id. A position past the end, or an entry that is no object, gives
// false and changes nothing.
bool Main::choose_project(std::size_t position)
{
    Json *projects = d.find("projects");
    if (!projects || !projects->is_array() || position >= projects->items().size()
        || !projects->items()[position].is_object())
        return false;
    const bool had_id = !project_id_of(projects->items()[position]).empty();
    const Json before = projects->items()[position];
    const std::string id = give_project_id(d, position);
    if (id.empty())
        return false;
    if (!had_id && store->shared()) {
        // The id reaches the other users as an edit of the project.
        Json &given = d.find("projects")->items()[position];
        // The exchange hands the project with its new id to the change and puts the one without it
        // back into the document, so the store receives the edit against the state it knows.
        const CollectionChange filed = CollectionChange::replaced(position, before, std::exchange(given, before));
        if (!change_document(DocumentChange::collection_step("projects", filed, true)).kept())
            return false;
    }
    if (!choose_project_filter(ProjectFilter::project(id))) {
        // A choice that could not be stored takes back the id as well, but only one given in this
        // call; an id that the project had before stays.
        if (!had_id) {
            Json &project = d.find("projects")->items()[position];
            project = filed_under(std::move(project), {});
        }
        return false;
    }
    return true;
}

// Announces that the records under `key` changed. For the projects, the list and the filter are
// renewed before the signal so that handlers read the new ones, and a filter that changed on the
// way is announced after it.
void Main::tell_records_changed(std::string_view key)
{
    const ProjectFilter before = filter_;
    if (key == "projects")
        follow_projects(false);
    Q_EMIT records_changed(QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size())));
    if (!same_filter(before, filter_))
        Q_EMIT project_filter_changed();
}

namespace {

// Tells the user that their changes went to a separate file and offers to open the changed data
// file. Any answer but the first button, a closed box included, keeps the document in memory.
void tell_file_beside(Main *window, const QString &beside)
{
    Question question;
    question.title = QStringLiteral("Veri Dosyası Değişti");
    question.text = QStringLiteral("Veri dosyası bu program dışında değiştirildi. Sizin değişiklikleriniz ayrı "
                                   "bir dosyaya kaydedildi: %1. Değiştirilmiş dosya şimdi açılsın mı?")
                        .arg(QDir::toNativeSeparators(beside));
    question.format = Qt::PlainText;
    question.buttons = {{QStringLiteral("Yeniden Yükle"), QMessageBox::AcceptRole},
                        {QStringLiteral("Sonra"), QMessageBox::RejectRole}};
    question.escape_button = 1;
    if (ask(window, question) != std::size_t{0})
        return;
    // The handler that saved still holds its place in the old document:
    // the new one comes once it has returned.
    QTimer::singleShot(0, window, &Main::reload_document);
}

} // namespace

// Turns the outcome of a save into message boxes. The first three results mean that nothing was
// saved, and each ends with its own message. The others go on to the warnings about the folder and
// the daily copies, and the main result is told last, so one save can open several boxes in turn.
void Main::tell_save_outcome(const SaveOutcome &outcome, const QString &failure_note)
{
    const auto noted = [&failure_note](QString text) {
        return failure_note.isEmpty() ? text : text + QStringLiteral("\n\n") + failure_note;
    };
    switch (outcome.result) {
    case SaveOutcome::Result::Held:
        QMessageBox::warning(this, QStringLiteral("Kaydedilmedi"),
                             noted(QStringLiteral("Yedek geri yüklendi. Değişikliklerin kaydedilebilmesi "
                                                  "için programı kapatıp yeniden açınız.")));
        return;
    case SaveOutcome::Result::LockTaken:
        QMessageBox::warning(this, QStringLiteral("Kaydedilmedi"),
                             noted(QStringLiteral("Veri klasörü şimdi başka bir Tarvelo tarafından kullanılıyor "
                                                  "(%1):\n%2\n\nOnun kayıtlarının üzerine yazılmaması için "
                                                  "değişiklik kaydedilmedi.")
                                       .arg(outcome.lock_holder, QDir::toNativeSeparators(DATA_DIR))));
        return;
    // Relies on `error` being set for this result, as the report of a failed save does further
    // down.
    case SaveOutcome::Result::AsideFailed:
        QMessageBox::warning(this, QStringLiteral("Kaydedilmedi"),
                             noted(QStringLiteral("Okunamayan veri dosyası bir kenara alınamadı. Üzerine "
                                                  "yazılmaması için değişiklik kaydedilmedi; sonraki kayıtta "
                                                  "yeniden denenecek.\n\n%1")
                                       .arg(file_error_text(*outcome.error))));
        return;
    // Named one by one without a default label, so a compiler can warn when a new result is not
    // handled here.
    case SaveOutcome::Result::Saved:
    case SaveOutcome::Result::SavedBeside:
    case SaveOutcome::Result::Failed:
        break;
    }
    // The message says that the data was saved in the new folder, so it also requires a stored
    // document. If the save failed after all, only the failure is told.
    if (outcome.folder_recreated && outcome.stored())
        QMessageBox::warning(this, QStringLiteral("Veri Klasörü"),
                             QStringLiteral("Veri klasörü program çalışırken silinmiş; yeniden oluşturuldu ve "
                                            "veriler oraya kaydedildi:\n%1")
                                 .arg(QDir::toNativeSeparators(DATA_DIR)));
    // Trouble with the daily copies is kept apart from the result of the save, so these two
    // warnings can appear whether or not the save succeeded.
    if (outcome.daily_copy_error)
        QMessageBox::warning(
            this, QStringLiteral("Otomatik Yedek"),
            QStringLiteral("Günlük otomatik yedek alınamadı; kayıt yine de yapılıyor.\n\n"
                           "Dosya: %1\n\nNeden: %2\n\nBu uyarı bu oturumda bir daha "
                           "gösterilmeyecek.")
                .arg(QDir::toNativeSeparators(outcome.daily_copy_error->path()), outcome.daily_copy_error->reason()));
    if (outcome.pruning_error)
        QMessageBox::warning(
            this, QStringLiteral("Otomatik Yedek"),
            QStringLiteral("Eski otomatik yedek silinemedi: %1\nNeden: %2\n\nGünün yedeği "
                           "alındı ve kayıt yapıldı. Bu uyarı bu oturumda bir daha "
                           "gösterilmeyecek.")
                .arg(QDir::toNativeSeparators(outcome.pruning_error->path()), outcome.pruning_error->reason()));
    if (outcome.result == SaveOutcome::Result::Failed)
        report_file_error(this, *outcome.error, failure_note);
    else if (outcome.result == SaveOutcome::Result::SavedBeside)
        tell_file_beside(this, outcome.beside);
}
