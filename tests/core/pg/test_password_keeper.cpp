// The keyring of remembered server passwords: one key per connection, and a
// computer without a keyring service keeps nothing, in no file either.
#include "core/pg/password_keeper.h"

#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// Lets an address travel in a QVariant, which the data column and QFETCH below rely on.
Q_DECLARE_METATYPE(ServerAddress)

class TestPasswordKeeper : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void each_connection_has_a_key_of_its_own_data();
    void each_connection_has_a_key_of_its_own();
#ifdef TARVELO_KEYCHAIN
    void without_a_keyring_nothing_is_kept_anywhere();
#endif

private:
    // Stands in for the user's home; the folder is deleted together with the test object.
    QTemporaryDir home_;
};

void TestPasswordKeeper::initTestCase()
{
    QVERIFY(home_.isValid());
    // A session bus that isn't there: no keyring service answers, and no
    // bus is started for the test.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + QFile::encodeName(home_.filePath("no-bus")));
    // Home, configuration and data folders all lead into the temporary folder, so a password
    // written to one of them as a fallback lands where the last test searches.
    qputenv("HOME", QFile::encodeName(home_.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home_.filePath("config")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home_.filePath("data")));
}

void TestPasswordKeeper::each_connection_has_a_key_of_its_own_data()
{
    QTest::addColumn<ServerAddress>("other");
    const ServerAddress base{QStringLiteral("sunucu"), 5432, QStringLiteral("ofis"), QStringLiteral("ayse"), {}, {}};
    ServerAddress changed = base;
    // Each row starts again from the base and changes one field, so a key that leaves that field
    // out fails under the row's name.
    changed.host = QStringLiteral("yedek");
    QTest::newRow("host") << changed;
    changed = base;
    changed.port = 5433;
    QTest::newRow("port") << changed;
    changed = base;
    changed.database = QStringLiteral("santiye");
    QTest::newRow("database") << changed;
    changed = base;
    changed.user = QStringLiteral("mehmet");
    QTest::newRow("user") << changed;
    changed = base;
    // An empty host must not end up with the key of a named one.
    changed.host.clear();
    QTest::newRow("this computer") << changed;
}

void TestPasswordKeeper::each_connection_has_a_key_of_its_own()
{
    QFETCH(ServerAddress, other);
    // Has to stay equal to the base in the data function, because the rows carry only the changed
    // address.
    const ServerAddress base{QStringLiteral("sunucu"), 5432, QStringLiteral("ofis"), QStringLiteral("ayse"), {}, {}};
    // Pins the exact text of the key; the next check alone would accept any form that tells the
    // two apart.
    QCOMPARE(password_key(base), QStringLiteral("ayse@sunucu:5432/ofis"));
    QVERIFY(password_key(other) != password_key(base));
    QCOMPARE(password_service(), QStringLiteral("Tarvelo"));
}

#ifdef TARVELO_KEYCHAIN
void TestPasswordKeeper::without_a_keyring_nothing_is_kept_anywhere()
{
    const std::unique_ptr<PasswordKeeper> keyring = system_keyring();
    const ServerAddress address{QStringLiteral("sunucu"), 5432, QStringLiteral("ofis"), QStringLiteral("ayse"), {}, {}};
    const QString password = QStringLiteral("gizli-parola-7Qx");
    QString reason;
    QVERIFY(!keyring->keep(address, password, &reason));
    QVERIFY(!reason.isEmpty());
    // Cleared so that the failed read has to give a reason of its own, not leave the one from
    // keep.
    reason.clear();
    QVERIFY(!keyring->read(address, &reason));
    QVERIFY(!reason.isEmpty());
    // No file in clear instead of the keyring.
    QDirIterator files(home_.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    // Hidden files and subfolders are searched too, and a file that can't be opened fails the test
    // instead of being passed over. With no files at all the test passes.
    while (files.hasNext()) {
        QFile file(files.next());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY2(!file.readAll().contains(password.toUtf8()), qPrintable(file.fileName()));
    }
}
#endif

QTEST_GUILESS_MAIN(TestPasswordKeeper)
#include "test_password_keeper.moc"
