/*
 * Tests for the parts of the shared store that need no server: the list of fields that differ
 * between two versions of a record, and the connection keywords made from a server address. The
 * first two tests are driven by tables, where each _data method supplies the rows for the method
 * of the same name. The helpers turn results into plain text, so that a failed comparison can be
 * read directly.
 */
#include "core/pg/field_changes.h"
#include "core/pg/server_address.h"
#include "tests/support/test_files.h"

#include <QtTest>

namespace {

// "field:before>after" per change; a missing side is "-".
QStringList described(const std::vector<FieldChange> &changes)
{
    QStringList out;
    for (const FieldChange &change : changes)
        out.append(QString::fromStdString(change.field + ':' + change.before.value_or("-") + '>'
                                          + change.after.value_or("-")));
    return out;
}

QString value_of(const ConnectionKeywords &keywords, const char *key)
{
    for (std::size_t i = 0; i < keywords.keys.size(); ++i)
        if (keywords.keys[i] == key)
            return QString::fromStdString(keywords.values[i]);
    return QStringLiteral("<none>");
}

} // namespace

class TestSharedStoreParts : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void field_changes_name_each_changed_field_data();
    void field_changes_name_each_changed_field();
    void servers_elsewhere_are_verified_in_full_data();
    void servers_elsewhere_are_verified_in_full();
    void password_travels_in_its_own_keyword_only();
};

void TestSharedStoreParts::field_changes_name_each_changed_field_data()
{
    QTest::addColumn<QByteArray>("before"); // empty: no version
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("one field edited") << QByteArray(R"({"Proje Adı":"A","Konum":"Rize"})")
                                      << QByteArray(R"({"Proje Adı":"A","Konum":"Artvin"})")
                                      << QStringList{"Konum:Rize>Artvin"};
    QTest::newRow("nothing changed") << QByteArray(R"({"a":"1"})") << QByteArray(R"({"a":"1"})") << QStringList{};
    // With no earlier version, every field counts as gained, in the order of the record. The
    // double keeps its decimal, so b is shown as 2.0 and not 2.
    QTest::newRow("added") << QByteArray() << QByteArray(R"({"a":"1","b":2.0})") << QStringList{"a:->1", "b:->2.0"};
    QTest::newRow("deleted") << QByteArray(R"({"a":"1"})") << QByteArray() << QStringList{"a:1>-"};
    // Equal as numbers, yet a change: the type of a value is part of the record.
    QTest::newRow("integer to double") << QByteArray(R"({"n":2})") << QByteArray(R"({"n":2.0})")
                                       << QStringList{"n:2>2.0"};
    // Fields of the later version come first, in its order, then those that are gone. Here z is
    // new, x is the same and left out, and y is lost, which gives z before y.
    QTest::newRow("field gained and lost, in the later order")
        << QByteArray(R"({"x":"1","y":"2"})") << QByteArray(R"({"z":"3","x":"1"})") << QStringList{"z:->3", "y:2>-"};
    // Arrays have no fields to go through, so the whole value is one change under an empty field
    // name.
    QTest::newRow("values that are no objects")
        << QByteArray("[1]") << QByteArray("[1,2]") << QStringList{":[1]>[1,2]"};
}

// The optionals hold the parsed values while field_changes reads them through pointers; a null
// pointer stands for a version that does not exist.
void TestSharedStoreParts::field_changes_name_each_changed_field()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QFETCH(QStringList, expected);
    const std::optional<Json> old_version = before.isEmpty() ? std::nullopt : json_of(before);
    const std::optional<Json> new_version = after.isEmpty() ? std::nullopt : json_of(after);
    QCOMPARE(described(field_changes(old_version ? &*old_version : nullptr, new_version ? &*new_version : nullptr)),
             expected);
}

void TestSharedStoreParts::servers_elsewhere_are_verified_in_full_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("sslmode");
    QTest::newRow("no host") << ""
                             << "prefer";
    // Host names ignore case, so this spelling must count as the local computer too.
    QTest::newRow("localhost") << "LocalHost"
                               << "prefer";
    QTest::newRow("loopback") << "127.0.0.1"
                              << "prefer";
    QTest::newRow("IPv6 loopback") << "::1"
                                   << "prefer";
    // libpq takes a host that begins with a slash as the folder of a Unix socket, which never
    // leaves the computer.
    QTest::newRow("socket folder") << "/run/postgresql"
                                   << "prefer";
    QTest::newRow("office server") << "sunucu.ofis.local"
                                   << "verify-full";
    // A private network address is still another computer, so it gets the full check.
    QTest::newRow("address in the office") << "192.168.1.10"
                                           << "verify-full";
    // Only the whole name may match. A test of the beginning alone would take this remote host for
    // loopback and drop to "prefer".
    QTest::newRow("a name that starts like loopback") << "127.0.0.1.example.com"
                                                      << "verify-full";
}

void TestSharedStoreParts::servers_elsewhere_are_verified_in_full()
{
    QFETCH(QString, host);
    QFETCH(QString, sslmode);
    const ConnectionKeywords keywords = connection_keywords(ServerAddress{host, 5432, "ofis", "ayse", {}, {}}, {});
    QCOMPARE(value_of(keywords, "sslmode"), sslmode);
    if (sslmode == "verify-full") {
        // Against the system's certificates, never without a file.
        QCOMPARE(value_of(keywords, "sslrootcert").isEmpty(), false);
        // When the system has no bundle, a fixed file name is given instead. Under verify-full,
        // libpq refuses to connect if the named file does not exist, so the connection fails and
        // does not go ahead unchecked.
        QCOMPARE(value_of(keywords, "sslrootcert"),
                 system_certificate_bundle().isEmpty() ? QStringLiteral("certificates-not-found")
                                                       : system_certificate_bundle());
    } else {
        // For local servers the keyword must be left out altogether, not just be empty.
        QCOMPARE(value_of(keywords, "sslrootcert"), QStringLiteral("<none>"));
    }
}

void TestSharedStoreParts::password_travels_in_its_own_keyword_only()
{
    // Spaces, quotes and an equals sign would need escaping in a single connection string; as a
    // value of its own the password must arrive unchanged.
    const QString password = QStringLiteral("gizli 'parola' =x");
    const ConnectionKeywords keywords =
        connection_keywords(ServerAddress{"sunucu", 5432, "ofis", "ayse", {}, {}}, password);
    QCOMPARE(value_of(keywords, "password"), password);
    int holding = 0;
    // Each value that contains the password's first word adds one, so a total of 1 means that it
    // is in the password keyword and was not copied into another.
    for (const std::string &value : keywords.values)
        holding += QString::fromStdString(value).contains(QStringLiteral("gizli"));
    QCOMPARE(holding, 1);
    QCOMPARE(value_of(keywords, "passfile"), QString());
    // With no password given, the keyword is left out and not sent empty.
    QCOMPARE(value_of(connection_keywords(ServerAddress{"sunucu", 5432, "ofis", "ayse", {}, {}}, {}), "password"),
             QStringLiteral("<none>"));
}

QTEST_GUILESS_MAIN(TestSharedStoreParts)
#include "test_shared_store_parts.moc"
