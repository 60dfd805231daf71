/*
 * Tests that a client using full TLS verification accepts the server only under the right host
 * name and with the right certificate authority. The set-up makes two authorities and a server
 * certificate with the openssl program, then starts a server that uses them. Each row of the table
 * changes the host name or the file of trusted certificates, and tries both a bare PgConnection
 * and a SharedStore. The certificate files must exist before the office is set up, because the
 * server's settings name them.
 */
#include "core/pg/pg_connection.h"
#include "tests/core/pg/office.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest>

namespace {

// Runs openssl in `folder`; the empty text on success, else what it said.
QString openssl(const QString &folder, const QStringList &arguments)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    // openssl writes its complaints to standard error; merged into one channel, they end up in the
    // text returned on failure.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("openssl"), arguments);
    // The wait also fails when openssl cannot be started, so a computer without it gives an error
    // here too.
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QStringLiteral("openssl %1: %2").arg(arguments.join(' '), QString::fromLocal8Bit(process.readAll()));
    return {};
}

// A certificate authority: NAME.key and NAME.crt.
QString make_authority(const QString &folder, const QString &name)
{
    // With -x509 the result is a self-signed certificate and not a request, and -nodes leaves the
    // key without a passphrase that openssl would stop to ask for.
    return openssl(folder,
                   {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
                    name + ".key", "-out", name + ".crt", "-days", "3", "-subj", "/CN=" + name});
}

// server.key and server.crt for `host`, signed by the authority "ca".
QString make_server_certificate(const QString &folder, const QString &host)
{
    // The host name goes into an extension file because signing a request with "openssl x509" does
    // not by itself add a subjectAltName, the entry in which clients look for the host.
    QFile extensions(QDir(folder).filePath("server.ext"));
    if (!extensions.open(QIODevice::WriteOnly)
        || extensions.write(("subjectAltName = DNS:" + host + "\n").toUtf8()) < 0)
        return QStringLiteral("cannot write %1").arg(extensions.fileName());
    extensions.close();
    // Two steps: a key with a signing request, then the signature by "ca". The files ca.crt and
    // ca.key must already be in the folder, and the second step is skipped if the first fails.
    QString error = openssl(folder,
                            {"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
                             "server.key", "-out", "server.csr", "-subj", "/CN=" + host});
    if (error.isEmpty())
        error = openssl(folder,
                        {"x509", "-req", "-in", "server.csr", "-CA", "ca.crt", "-CAkey", "ca.key", "-CAcreateserial",
                         "-out", "server.crt", "-days", "3", "-extfile", "server.ext"});
    return error;
}

// The .test ending is reserved for testing, so public DNS does not resolve it; the test gives the
// numeric address itself.
const QString server_name = QStringLiteral("db.tarvelo.test");

} // namespace

class TestSharedStoreTls : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void verify_full_checks_host_and_authority_data();
    void verify_full_checks_host_and_authority();

private:
    Office office_;
    QString folder_;
};

void TestSharedStoreTls::initTestCase()
{
    folder_ = office_.server().folder();
    // A braced list is evaluated from left to right, so "ca" exists before the server certificate
    // is signed with it. All three have run by the time the first error is looked at.
    for (const QString &error : {make_authority(folder_, "ca"), make_authority(folder_, "other-ca"),
                                 make_server_certificate(folder_, server_name)})
        QVERIFY2(error.isEmpty(), qPrintable(error));
    // PostgreSQL checks the owner and permissions of its key file when it starts, so the key is
    // handed over before the server gets its TLS settings.
    QVERIFY(office_.server().give_to_server(folder_ + "/server.key"));
    // The certificate is public, unlike the key, and is made readable for everyone, whichever
    // account the server runs under.
    QVERIFY(QFile::setPermissions(folder_ + "/server.crt",
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                      | QFileDevice::ReadOther));
    QVERIFY2(office_.set_up({"ssl = on", "ssl_cert_file = '" + folder_ + "/server.crt'",
                             "ssl_key_file = '" + folder_ + "/server.key'"}),
             qPrintable(office_.error()));
    QVERIFY2(office_.new_database(), qPrintable(office_.error()));
}

void TestSharedStoreTls::verify_full_checks_host_and_authority_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("trusted");
    QTest::addColumn<QString>("refusal"); // empty: accepted
    QTest::newRow("right host, trusted authority") << server_name << "ca.crt"
                                                   << "";
    // The authority is the right one here, so only the name can cause the refusal.
    QTest::newRow("wrong host name") << "baska.tarvelo.test"
                                     << "ca.crt"
                                     << "bu sunucu adına verilmemiş";
    // A valid authority made in the same way, but not the one that signed the server's
    // certificate.
    QTest::newRow("untrusted authority") << server_name << "other-ca.crt"
                                         << "doğrulanamadı";
    // No file of this name is made in the folder, so the refusal must speak of the missing
    // certificates and not of the server.
    QTest::newRow("no trusted certificates") << server_name << "missing.crt"
                                             << "Güvenilir sertifikalar bulunamadı";
}

void TestSharedStoreTls::verify_full_checks_host_and_authority()
{
    QFETCH(QString, host);
    QFETCH(QString, trusted);
    QFETCH(QString, refusal);
    // A server that is not this computer, reached by its name; the test's
    // name service is the numeric address beside it.
    ServerAddress address = office_.server().address(office_.database(), QStringLiteral("ayse"));
    // The certificate is checked against host, while the connection goes to host_address. This
    // lets a wrong name still reach the real server, so the refusal comes from the check and not
    // from a failed lookup.
    address.host = host;
    address.host_address = QStringLiteral("127.0.0.1");
    address.trusted_certificates = folder_ + '/' + trusted;
    QString reason;
    std::unique_ptr<PgConnection> connection =
        PgConnection::connect(address, office_.password(QStringLiteral("ayse")), &reason);
    if (refusal.isEmpty()) {
        QVERIFY2(connection, qPrintable(reason));
        // Asks the server about this very connection, as a successful connect alone would not show
        // that it is encrypted.
        QVERIFY(connection->exec("SELECT ssl FROM pg_stat_ssl WHERE pid = pg_backend_pid()").boolean(0, 0));
        SharedStore store;
        QVERIFY2(store.open(address, office_.password(QStringLiteral("ayse")), &reason), qPrintable(reason));
    } else {
        QVERIFY(!connection);
        QVERIFY2(reason.contains(refusal), qPrintable(reason));
        // The store has to refuse the same address as well, so that it offers no way around the
        // check made by the connection.
        SharedStore store;
        QVERIFY(!store.open(address, office_.password(QStringLiteral("ayse")), &reason));
    }
}

QTEST_GUILESS_MAIN(TestSharedStoreTls)
#include "test_shared_store_tls.moc"
