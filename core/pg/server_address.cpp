/*
 * Turns a server address into the settings libpq connects with, and libpq's error messages into
 * Turkish sentences. The host decides how strict the encryption is: a name of this computer gets a
 * lenient mode, any other must prove its identity with a certificate. The certificates come from
 * the address or, failing that, from the first known bundle found on the system.
 */
#include "core/pg/server_address.h"

#include <QDir>
#include <QFile>

#include <array>

// Decides from the text alone, without a name lookup, so another name that resolves to this
// computer counts as remote and gets the strict mode.
bool is_this_computer(const QString &host)
{
    // libpq takes a host that starts with a slash as the directory of a Unix socket, which is
    // always local.
    if (host.isEmpty() || host.startsWith(QLatin1Char('/'))
        || host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    if (host == QLatin1String("::1") || host == QLatin1String("[::1]"))
        return true;
    // 127.x.y.z, written as four decimal numbers.
    const QStringList parts = host.split(QLatin1Char('.'));
    if (parts.size() != 4 || parts[0] != QLatin1String("127"))
        return false;
    for (const QString &part : parts) {
        bool number = false;
        const int value = part.toInt(&number);
        if (!number || part.isEmpty() || part.size() > 3 || value < 0 || value > 255 || part.startsWith('+'))
            return false;
    }
    return true;
}

QString system_certificate_bundle()
{
    // The bundles of the common systems; Windows programs ship theirs beside
    // the program as "certificates/ca-bundle.crt".
    static const std::array<const char *, 5> known = {
        "/etc/ssl/certs/ca-certificates.crt", // Debian, Ubuntu
        "/etc/pki/tls/certs/ca-bundle.crt",   // Fedora, RHEL
        "/etc/ssl/ca-bundle.pem",             // openSUSE
        "/etc/ssl/cert.pem",                  // macOS, Alpine
        "certificates/ca-bundle.crt",
    };
    // The first existing file wins; only its existence is tested, not its contents.
    for (const char *path : known) {
        const QString file = QDir::current().absoluteFilePath(QString::fromLatin1(path));
        if (QFile::exists(file))
            return file;
    }
    return {};
}

namespace {

// Key and value are added together, keeping both lists equally long: they are paired by index when
// handed to libpq.
void add(ConnectionKeywords &out, const char *key, const QString &value)
{
    out.keys.emplace_back(key);
    out.values.emplace_back(value.toStdString());
}

} // namespace

ConnectionKeywords connection_keywords(const ServerAddress &address, const QString &password)
{
    ConnectionKeywords out;
    if (!address.host.isEmpty())
        add(out, "host", address.host);
    // hostaddr is the address to connect to without a name lookup; host remains the name that the
    // certificate is checked against.
    if (!address.host_address.isEmpty())
        add(out, "hostaddr", address.host_address);
    add(out, "port", QString::number(address.port));
    add(out, "dbname", address.database);
    add(out, "user", address.user);
    add(out, "client_encoding", QStringLiteral("UTF8"));
    add(out, "application_name", QStringLiteral("Tarvelo"));
    // In seconds, and used by the blocking connect only; libpq ignores it when a connection is
    // polled.
    add(out, "connect_timeout", QStringLiteral("10"));
    // A network that drops without a word is noticed while the program waits
    // for the server's announcements, not only at the next change.
    add(out, "keepalives", QStringLiteral("1"));
    // Where the system honours all three values, a silent connection is given up after about 15 +
    // 3 * 5 = 30 seconds.
    add(out, "keepalives_idle", QStringLiteral("15"));
    add(out, "keepalives_interval", QStringLiteral("5"));
    add(out, "keepalives_count", QStringLiteral("3"));
    // No password file, service file or environment decides for the user.
    add(out, "passfile", QString());
    if (is_this_computer(address.host)) {
        // "prefer" tries TLS first and goes on without it if the server offers none.
        add(out, "sslmode", QStringLiteral("prefer"));
    } else {
        // "verify-full" demands a certificate signed by a known authority and issued for this host
        // name.
        add(out, "sslmode", QStringLiteral("verify-full"));
        // Certificates set for the address replace the system's bundle; they are not added to it.
        const QString trusted =
            address.trusted_certificates.isEmpty() ? system_certificate_bundle() : address.trusted_certificates;
        // A missing file makes libpq refuse the connection, never accept it
        // unverified.
        add(out, "sslrootcert", trusted.isEmpty() ? QStringLiteral("certificates-not-found") : trusted);
        add(out, "sslcrl", QString());
    }
    if (!password.isEmpty())
        add(out, "password", password);
    return out;
}

// The first match wins, so the order of the tests matters. They look for English fragments, in any
// letter case; a message that matches none is shown as libpq gave it.
QString connection_failure_reason(const QString &libpq_message)
{
    const QString m = libpq_message.trimmed();
    const auto has = [&](const char *text) { return m.contains(QLatin1String(text), Qt::CaseInsensitive); };
    if (has("does not match host name") || has("server certificate for"))
        return QStringLiteral("Sunucunun sertifikası bu sunucu adına verilmemiş; bağlantı reddedildi.");
    if (has("certificate verify failed") || has("self-signed certificate") || has("unable to get local issuer"))
        return QStringLiteral("Sunucunun sertifikası güvenilir bir kuruluşça doğrulanamadı; bağlantı reddedildi.");
    // Stands before the "does not exist" tests because libpq's message about a missing file
    // contains those words too.
    if (has("root certificate file"))
        return QStringLiteral(
            "Güvenilir sertifikalar bulunamadı; sunucunun kimliği doğrulanamadığı için bağlantı reddedildi.");
    if (has("server does not support SSL"))
        return QStringLiteral("Sunucu şifreli bağlantıyı (TLS) desteklemiyor; bağlantı reddedildi.");
    if (has("password authentication failed") || has("no password supplied"))
        return QStringLiteral("Kullanıcı adı ya da parola yanlış.");
    // Two fragments are tested because the name stands between them, as in: database "x" does not
    // exist.
    if (has("does not exist") && has("database"))
        return QStringLiteral("Veritabanı sunucuda bulunamadı.");
    if (has("role") && has("does not exist"))
        return QStringLiteral("Kullanıcı sunucuda tanımlı değil.");
    if (has("Connection refused"))
        return QStringLiteral("Sunucu bağlantıyı kabul etmedi (çalışmıyor olabilir).");
    if (has("could not translate host name") || has("Name or service not known"))
        return QStringLiteral("Sunucu adı bulunamadı.");
    if (has("timeout expired") || has("timed out"))
        return QStringLiteral("Sunucu zamanında yanıt vermedi.");
    if (has("server closed the connection") || has("terminating connection") || has("no connection to the server")
        || has("connection to server") || has("SSL SYSCALL") || has("EOF detected"))
        return QStringLiteral("Sunucuyla bağlantı koptu.");
    if (has("the database system is starting up") || has("shutting down") || has("in recovery mode"))
        return QStringLiteral("Sunucu şu an hazır değil (açılıyor ya da kapanıyor).");
    return m.isEmpty() ? QStringLiteral("Sunucuya bağlanılamadı.") : m;
}
