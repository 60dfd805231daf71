/*
 * Tests of SharedStore against a PostgreSQL server that is killed, stopped and started again under
 * connected clients. Each test opens stores through the shared Office, takes the server away,
 * checks that changes are refused, then starts it and waits for the reconnected signal before
 * trying a change again. Signal spies are set up before the server goes down, since a signal sent
 * earlier would be missed. Results are read both from the stores and straight from the tables by
 * superuser connections.
 */
#include "core/pg/shared_store.h"
#include "tests/core/pg/office.h"
#include "tests/support/test_files.h"
#include "tests/support/waits.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QtTest>

namespace {

// Bounds for a slow machine; each wait ends as soon as its signal comes.
constexpr int reconnect_within_ms = 60000;

// Gives the same record for the same number, so layer(1) is always "L1" with a Blok Adedi of 1.
// The fields mix text, doubles and an integer.
Json layer(int i)
{
    return Json(Json::Object{{"Layer", "L" + std::to_string(i)},
                             {"Toplam Uzunluk", 2.5},
                             {"Kapalı Alan", 0.0},
                             {"Blok Adedi", std::int64_t{i}}});
}

// Opens a superuser connection of its own on each call, so it sees committed rows only and works
// whatever state the clients' connections are in. Returns -1 when no connection can be made.
std::int64_t count(PgServer &server, const QString &database, const char *sql)
{
    auto connection = server.superuser(database);
    return connection ? connection->exec(sql).integer(0, 0) : -1;
}

} // namespace

class TestSharedStoreFaults : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY2(office_.set_up(), qPrintable(office_.error())); }
    // A test that fails halfway may leave the server down, so it is started again when needed. The
    // new database keeps the records and change numbers of one test out of the next.
    void init()
    {
        if (!office_.server().running())
            QVERIFY2(office_.server().start(), qPrintable(office_.server().error()));
        QVERIFY2(office_.new_database(), qPrintable(office_.error()));
    }

    void server_killed_during_a_transaction_keeps_nothing_of_it();
    void stopped_server_refuses_changes_until_it_is_back();
    void a_stopped_server_keeps_its_port_for_the_clients();

private:
    Office office_;
};

void TestSharedStoreFaults::server_killed_during_a_transaction_keeps_nothing_of_it()
{
    auto ayse = office_.open(QStringLiteral("ayse"));
    QVERIFY2(ayse, qPrintable(office_.error()));
    QVERIFY(ayse->replace_collection("dxf", {layer(1), layer(2), layer(3)}).done());
    // The state to come back to is taken after the three layers are committed: the document as
    // text, and the row counts of the records and of their history.
    const QByteArray before = QByteArray::fromStdString(write_json_compact(ayse->document()));
    const std::int64_t rows = count(office_.server(), office_.database(), "SELECT count(*) FROM document_records");
    const std::int64_t history = count(office_.server(), office_.database(), "SELECT count(*) FROM record_history");

    QSignalSpy lost(ayse.get(), &SharedStore::connection_lost);
    QSignalSpy back(ayse.get(), &SharedStore::reconnected);
    Json::Array import;
    for (int i = 0; i < 700; ++i) // two INSERTs: the first is in when the server dies
        import.push_back(layer(i));
    // A connection of the server's own, whose process must die with it.
    auto watcher = office_.server().superuser(office_.database());
    QVERIFY(watcher);
    // The process id has to be asked for while the server still lives; after the kill it shows
    // whether the server's child processes went down too.
    const qint64 backend = watcher->exec("SELECT pg_backend_pid()").integer(0, 0);
    // The hook takes the server away when the import's rows have been sent but not committed, the
    // point where a half-kept import would show. It is emptied right after the call, or the import
    // repeated at the end would kill the server again.
    ayse->set_before_commit([this] { office_.server().kill(); });
    const ChangeResult killed = ayse->replace_collection("dxf", import);
    ayse->set_before_commit({});
    QCOMPARE(killed.outcome, ChangeResult::Outcome::Failed);
    QVERIFY2(killed.reason.contains(QStringLiteral("bağlantı")), qPrintable(killed.reason));
    QCOMPARE(lost.count(), 1);
    QVERIFY(!ayse->connected());
    QVERIFY(process_ended(backend));

    // Refused at once while the server is away, nothing queued.
    const ChangeResult away = ayse->add("projects", Json(Json::Object{{"Proje Adı", "Bekleyen"}}));
    QCOMPARE(away.outcome, ChangeResult::Outcome::Failed);
    QVERIFY(!away.reason.isEmpty());

    QVERIFY2(office_.server().start(), qPrintable(office_.server().error()));
    // The signal may already have come while start() ran, and wait() returns true only for a new
    // one, so the count is looked at first.
    QVERIFY(back.count() == 1 || back.wait(reconnect_within_ms));
    QVERIFY(ayse->connected());
    // Document, record rows and history rows must all equal what was noted before the import: none
    // of the 700 layers may remain, and the three old ones must not be lost.
    QCOMPARE(QByteArray::fromStdString(write_json_compact(ayse->document())), before);
    QCOMPARE(count(office_.server(), office_.database(), "SELECT count(*) FROM document_records"), rows);
    QCOMPARE(count(office_.server(), office_.database(), "SELECT count(*) FROM record_history"), history);
    // The store's last seen change must agree with the server's counter, so the lost import leaves
    // no gap between the two.
    QCOMPARE(count(office_.server(), office_.database(), "SELECT change FROM change_counter"), ayse->seen_change());
    // And the next change goes through.
    QVERIFY(ayse->replace_collection("dxf", import).done());
    QCOMPARE(ayse->collection("dxf")->size(), import.size());
}

void TestSharedStoreFaults::stopped_server_refuses_changes_until_it_is_back()
{
    auto ayse = office_.open(QStringLiteral("ayse"));
    auto mehmet = office_.open(QStringLiteral("mehmet"));
    QVERIFY2(ayse && mehmet, qPrintable(office_.error()));
    const ChangeResult first = ayse->add("projects", Json(Json::Object{{"Proje Adı", "İlk"}}));
    QVERIFY(first.done());
    // The second store takes in the new record before the stop, so that the add is not still
    // outstanding when the stores reconnect.
    mehmet->catch_up();

    QSignalSpy ayse_lost(ayse.get(), &SharedStore::connection_lost);
    QSignalSpy ayse_back(ayse.get(), &SharedStore::reconnected);
    QSignalSpy mehmet_back(mehmet.get(), &SharedStore::reconnected);
    QVERIFY2(office_.server().stop(), qPrintable(office_.server().error()));

    // An edit made while the server is down: refused with a reason, the
    // record as it was.
    const ChangeResult edit = ayse->edit(first.record, 1, Json(Json::Object{{"Proje Adı", "Değişen"}}));
    QCOMPARE(edit.outcome, ChangeResult::Outcome::Failed);
    QVERIFY(!edit.reason.isEmpty());
    QVERIFY(ayse_lost.count() == 1);
    // The store still answers from its own copy while disconnected, and the refused edit must not
    // have altered that copy.
    QCOMPARE(ayse->record(first.record)->value, Json(Json::Object{{"Proje Adı", "İlk"}}));

    QVERIFY2(office_.server().start(), qPrintable(office_.server().error()));
    QVERIFY(ayse_back.count() == 1 || ayse_back.wait(reconnect_within_ms));
    QVERIFY(mehmet_back.count() == 1 || mehmet_back.wait(reconnect_within_ms));
    // Back: the edit goes through, and the other desk sees it live.
    QSignalSpy mehmet_told(mehmet.get(), &SharedStore::document_changed);
    // The very arguments refused earlier are accepted now, which also shows that the failed try
    // did not move the record on.
    QVERIFY(ayse->edit(first.record, 1, Json(Json::Object{{"Proje Adı", "Değişen"}})).done());
    // There is no catch_up() here: the second store must learn of the edit by itself while wait()
    // runs the event loop.
    QVERIFY(mehmet_told.wait(program_wait_ms));
    QCOMPARE(mehmet->record(first.record)->value, Json(Json::Object{{"Proje Adı", "Değişen"}}));
}

void TestSharedStoreFaults::a_stopped_server_keeps_its_port_for_the_clients()
{
    auto ayse = office_.open(QStringLiteral("ayse"));
    QVERIFY2(ayse, qPrintable(office_.error()));
    QSignalSpy back(ayse.get(), &SharedStore::reconnected);
    const int port = office_.server().port();
    // First an orderly stop, then a kill, both on the same store and the same server.
    for (const bool killed : {false, true}) {
        if (killed)
            office_.server().kill();
        else
            QVERIFY2(office_.server().stop(), qPrintable(office_.server().error()));
        // No other program can take the port the clients know meanwhile.
        QTcpServer intruder;
        // Listening must fail while the server is away. The socket belongs to one round of the
        // loop and is gone before the next.
        QVERIFY2(!intruder.listen(QHostAddress::LocalHost, static_cast<quint16>(port)),
                 killed ? "after a kill" : "after a stop");
        QVERIFY2(office_.server().start(), qPrintable(office_.server().error()));
        QCOMPARE(office_.server().port(), port);
        // The spy lives outside the loop and its count adds up: 1 after the stop, 2 after the
        // kill.
        const int reconnections = killed ? 2 : 1;
        QVERIFY(back.count() == reconnections || back.wait(program_wait_ms));
    }
    QVERIFY(ayse->add("projects", Json(Json::Object{{"Proje Adı", "Sonra"}})).done());
}

QTEST_GUILESS_MAIN(TestSharedStoreFaults)
#include "test_shared_store_faults.moc"
