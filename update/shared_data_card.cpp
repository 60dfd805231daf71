/*
 * Builds the settings card for working with a PostgreSQL server: testing and opening a connection,
 * going back to the local data file, moving that file's data to the server and saving a backup of
 * the server's data. Main holds the store in use; the card keeps only its widgets and asks Main
 * for the store at each click. Main's store_state_changed signal brings the status text, and the
 * remember box where there is one, up to date. The handlers check what they need first, do the
 * work within the click and report the outcome in a message box.
 */
#include "update/shared_data_card.h"

#include "core/identity.h"
#include "core/pg/pg_connection.h"
#include "core/pg/shared_document_store.h"
#include "core/pg/shared_settings.h"
#include "core/store.h"
#include "window/input_grid.h"
#include "window/main_window.h"
#include "window/messages.h"
#include "window/shared_backup.h"
#include "window/wait_cursor.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString title = QStringLiteral("Paylaşımlı Veri (PostgreSQL)");

// Pointers to the card's inputs, which the card's frame owns once they are in its layouts. Copies
// are cheap and read the same widgets, so a handler sees what is typed at the time of the click.
// shared_data_card() fills the first four by position, so their order matters.
struct AddressInputs {
    QLineEdit *host = nullptr;
    QLineEdit *port = nullptr;
    QLineEdit *database = nullptr;
    QLineEdit *user = nullptr;
    QCheckBox *remember = nullptr; // none without a keyring

    bool remember_password() const { return remember && remember->isChecked(); }

    ServerAddress address() const
    {
        ServerAddress address;
        address.host = host->text().trimmed();
        bool number = false;
        const int typed = port->text().trimmed().toInt(&number);
        // An empty, non-numeric or out-of-range port becomes 5432, PostgreSQL's default: "6543"
        // stays 6543, while "" and "70000" give 5432.
        address.port = number && typed > 0 && typed < 65536 ? typed : 5432;
        address.database = database->text().trimmed();
        address.user = user->text().trimmed();
        return address;
    }
    // The refusal of an address that names no database or user, or empty.
    QString missing() const
    {
        // An empty host is let through, and the port needs no check because address() replaces an
        // unusable one.
        if (database->text().trimmed().isEmpty() || user->text().trimmed().isEmpty())
            return QStringLiteral("Veritabanı ve kullanıcı adı girilmelidir.");
        return {};
    }
};

QPushButton *button(const QString &text, const char *object_name)
{
    auto *made = new QPushButton(text);
    made->setObjectName(QString::fromLatin1(object_name));
    return made;
}

// Opens a connection only to see whether it can be opened: it is closed when the function returns,
// and the store in use is not touched.
void test_connection(Main &main, const AddressInputs &inputs)
{
    if (const QString missing = inputs.missing(); !missing.isEmpty()) {
        QMessageBox::warning(&main, title, missing);
        return;
    }
    const ServerAddress address = inputs.address();
    const std::optional<QString> password = main.ask_password(address);
    // No value ends the test without a message. An empty password is still a value and goes on to
    // the server.
    if (!password)
        return;
    QString reason;
    std::unique_ptr<PgConnection> connection;
    {
        // The inner block ends the wait cursor before a message box opens.
        WaitCursor wait;
        connection = PgConnection::connect(address, *password, &reason);
    }
    if (connection)
        QMessageBox::information(&main, title, QStringLiteral("Sunucuya bağlanılabiliyor."));
    else
        QMessageBox::warning(&main, title, QStringLiteral("Sunucuya bağlanılamadı.\n\nNeden: %1").arg(reason));
}

// Takes the same steps as test_connection(), but hands the address and password to Main, which
// keeps the connection as its shared store.
void connect_to_server(Main &main, const AddressInputs &inputs)
{
    if (const QString missing = inputs.missing(); !missing.isEmpty()) {
        QMessageBox::warning(&main, title, missing);
        return;
    }
    const ServerAddress address = inputs.address();
    const std::optional<QString> password = main.ask_password(address);
    if (!password)
        return;
    QString reason;
    bool connected = false;
    {
        WaitCursor wait;
        // The last argument is false in a build without the remember box, since the pointer is
        // then null.
        connected = main.connect_shared_store(address, *password, &reason, inputs.remember_password());
    }
    if (connected)
        QMessageBox::information(&main, title,
                                 QStringLiteral("Sunucuya bağlanıldı; veriler artık sunucudan okunuyor."));
    else
        QMessageBox::warning(&main, title, QStringLiteral("Sunucuya bağlanılamadı.\n\nNeden: %1").arg(reason));
}

// The shared store in use, or a box saying that there is none.
SharedDocumentStore *connected_store(Main &main)
{
    // The pointer belongs to Main and may be null or another store at the next click, so it is
    // fetched each time and not kept in the card.
    SharedDocumentStore *shared = main.shared_store();
    if (!shared)
        QMessageBox::warning(&main, title, QStringLiteral("Önce \"Bağlan\" ile sunucuya bağlanınız."));
    return shared;
}

// Reads the local file before asking, so an unusable file stops the move before anything is sent.
void move_to_server(Main &main)
{
    SharedDocumentStore *shared = connected_store(main);
    if (!shared)
        return;
    const LoadedDocument local = load_document(DATA_FILE);
    if (local.state == LoadedDocument::State::Unusable) {
        QMessageBox::warning(&main, title,
                             QStringLiteral("Veri dosyası okunamadı: %1\nNeden: %2\n\nHiçbir şey aktarılmadı.")
                                 .arg(QDir::toNativeSeparators(DATA_FILE), local.reason));
        return;
    }
    if (!confirm(&main, title,
                 QStringLiteral("Bu bilgisayardaki veri dosyası sunucudaki boş veritabanına aktarılacak. "
                                "Devam edilsin mi?"),
                 QStringLiteral("Aktar"), QStringLiteral("Vazgeç")))
        return;
    // Whether the server's database is empty is not checked here; when move_in() does not succeed,
    // its reason is shown.
    ChangeResult result;
    {
        WaitCursor wait;
        result = shared->store().move_in(local.document);
    }
    if (result.done())
        QMessageBox::information(&main, title, QStringLiteral("Veriler sunucuya aktarıldı."));
    else
        QMessageBox::warning(&main, title, result.reason);
}

void back_up_from_server(Main &main)
{
    SharedDocumentStore *shared = connected_store(main);
    if (!shared)
        return;
    const QString path =
        QFileDialog::getSaveFileName(&main, QStringLiteral("Sunucudan Yedek Al"),
                                     QStringLiteral("tarvelo_sunucu_yedek.json"), QStringLiteral("JSON (*.json)"));
    // The path is empty when the user cancels the dialog.
    if (path.isEmpty())
        return;
    // Only success is reported here; a false result adds no box.
    if (write_server_backup(&main, shared->store(), path, title))
        QMessageBox::information(
            &main, title, QStringLiteral("Sunucudaki veriler yedeklendi:\n%1").arg(QDir::toNativeSeparators(path)));
}

} // namespace

// Returns the card without a parent, so the caller has to put it into a layout or own it
// otherwise. The handlers keep a reference to main, which is also their receiver or the signal's
// sender, so the connections end with it.
QFrame *shared_data_card(Main &main)
{
    auto *frame = new QFrame;
    frame->setObjectName(QStringLiteral("card"));
    auto *lines = new QVBoxLayout(frame);
    auto *heading = new QLabel(title);
    heading->setStyleSheet(QStringLiteral("font-weight:800"));
    lines->addWidget(heading);

    AddressInputs inputs{make_input(QStringLiteral("Sunucu")), make_input(QStringLiteral("Port")),
                         make_input(QStringLiteral("Veritabanı")), make_input(QStringLiteral("Kullanıcı"))};
    inputs.host->setObjectName(QStringLiteral("sharedHost"));
    inputs.port->setObjectName(QStringLiteral("sharedPort"));
    inputs.database->setObjectName(QStringLiteral("sharedDatabase"));
    inputs.user->setObjectName(QStringLiteral("sharedUser"));
    // The validator is a child of the input and goes with it. It still lets the field be left
    // empty, which address() turns into 5432.
    inputs.port->setValidator(new QIntValidator(1, 65535, inputs.port));
    inputs.port->setText(QStringLiteral("5432"));
    // Saved settings replace the default port set above; without them the other three inputs stay
    // empty.
    if (const std::optional<SharedSettings> settings = read_shared_settings(shared_settings_path(DATA_DIR))) {
        inputs.host->setText(settings->address.host);
        inputs.port->setText(QString::number(settings->address.port));
        inputs.database->setText(settings->address.database);
        inputs.user->setText(settings->address.user);
    }
    auto *grid = new QGridLayout;
    grid->addWidget(inputs.host, 0, 0);
    grid->addWidget(inputs.port, 0, 1);
    grid->addWidget(inputs.database, 0, 2);
    grid->addWidget(inputs.user, 0, 3);
    lines->addLayout(grid);
#ifdef TARVELO_KEYCHAIN
    // Has to be set before the click handlers below copy inputs, or their copies would hold a null
    // box and the tick would be ignored.
    inputs.remember = new QCheckBox(QStringLiteral("Parolayı hatırla"));
    inputs.remember->setObjectName(QStringLiteral("sharedRemember"));
    inputs.remember->setToolTip(
        QStringLiteral("Parola sistemin anahtarlığında saklanır ve program açılırken sorulmadan kullanılır."));
    // Set before toggled is connected, so showing the remembered state does not call
    // remember_password().
    inputs.remember->setChecked(main.password_remembered());
    lines->addWidget(inputs.remember);
    QObject::connect(inputs.remember, &QCheckBox::toggled, &main, [&main, box = inputs.remember](bool on) {
        if (!main.remember_password(on)) {
            // Without the blocker, clearing the box would emit toggled and call
            // remember_password() again from within this handler.
            const QSignalBlocker quiet(box);
            box->setChecked(false);
        }
    });
    // Going back to the data file forgets the password.
    QObject::connect(&main, &Main::store_state_changed, inputs.remember, [&main, box = inputs.remember] {
        // The tick stays while a shared store is in use or a password is still remembered. Signals
        // are blocked so that clearing it only changes the display.
        if (box->isChecked() && !main.shared_store() && !main.password_remembered()) {
            const QSignalBlocker quiet(box);
            box->setChecked(false);
        }
    });
#endif

    auto *state = new QLabel(main.store_state());
    state->setObjectName(QStringLiteral("sharedState"));
    // Keeps QLabel from reading a "<" in the state text as markup.
    state->setTextFormat(Qt::PlainText);
    state->setWordWrap(true);
    state->setStyleSheet(QStringLiteral("color:#cbd5e1"));
    lines->addWidget(state);
    // The label is the connection's context object, so the lambda is no longer called once the
    // label is gone.
    QObject::connect(&main, &Main::store_state_changed, state, [&main, state] { state->setText(main.store_state()); });

    auto *connection = new QHBoxLayout;
    QPushButton *test = button(QStringLiteral("Bağlantıyı Sına"), "sharedTest");
    QPushButton *join = button(QStringLiteral("Bağlan"), "sharedConnect");
    QPushButton *local = button(QStringLiteral("Yerel Dosyaya Dön"), "sharedLocal");
    connection->addWidget(test);
    connection->addWidget(join);
    connection->addWidget(local);
    lines->addLayout(connection);
    auto *data = new QHBoxLayout;
    QPushButton *move = button(QStringLiteral("Verileri Sunucuya Aktar"), "sharedMoveIn");
    QPushButton *backup = button(QStringLiteral("Sunucudan Yedek Al"), "sharedBackup");
    data->addWidget(move);
    data->addWidget(backup);
    lines->addLayout(data);

    // inputs is captured by value because the local struct ends with this function, while the
    // widgets it points to live on.
    QObject::connect(test, &QPushButton::clicked, &main, [&main, inputs] { test_connection(main, inputs); });
    QObject::connect(join, &QPushButton::clicked, &main, [&main, inputs] { connect_to_server(main, inputs); });
    QObject::connect(local, &QPushButton::clicked, &main, [&main] {
        // Already on the data file: the click changes nothing and shows no message.
        if (!main.shared_store())
            return;
        main.use_data_file();
        QMessageBox::information(&main, title,
                                 QStringLiteral("Veriler yeniden bu bilgisayardaki veri dosyasından okunuyor."));
    });
    // These two buttons stay enabled without a connection; connected_store() then tells the user
    // to connect first.
    QObject::connect(move, &QPushButton::clicked, &main, [&main] { move_to_server(main); });
    QObject::connect(backup, &QPushButton::clicked, &main, [&main] { back_up_from_server(main); });
    return frame;
}
