/*
 * A load test in which ten client processes change one database at the same time and no committed
 * change may be lost. Each process prints a line per attempt; the test gathers the lines, sorts
 * them by the server's change number and replays them into plain lists. A store opened afterwards
 * must hold the same records, in the same order and with the same text. The replay therefore
 * serves as a second account of the document, made without SharedStore.
 */
#include "core/pg/shared_store.h"
#include "tests/core/pg/office.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QtTest>

#include <map>
#include <memory>
#include <vector>

namespace {

constexpr int clients = 10;
constexpr int changes_per_client = 1000;
// Applies to each wait, and the desks are waited for one after another.
constexpr int clients_done_within_ms = 280000;

// A committed change as a client logged it.
struct Logged {
    // The number given by the server, which fixes the place of this change among those of all
    // desks.
    std::int64_t change = 0;
    QByteArray op;
    // Filled for an add only; later changes name just the record's id.
    QByteArray collection;
    std::int64_t id = 0;
    QByteArray json;
};

// The document's lists rebuilt from the committed changes alone, replayed
// one after another in the order the server numbered them.
using Replay = std::map<QByteArray, std::vector<std::pair<std::int64_t, QByteArray>>>;

// Needs the log sorted by change number. An add appends to its collection and notes where the id
// went; an edit replaces the text in place, and any other op removes the row. So add 5, add 6,
// edit 5, delete 6 leaves only 5, with its edited text.
bool replay(const std::vector<Logged> &log, Replay &lists, QString *fault)
{
    std::map<std::int64_t, QByteArray> collection_of;
    for (const Logged &step : log) {
        if (step.op == "add") {
            lists[step.collection].emplace_back(step.id, step.json);
            collection_of[step.id] = step.collection;
            continue;
        }
        // An id that was never added gives an empty collection name and so an empty list; the
        // search below then fails and is reported as a fault.
        auto &list = lists[collection_of[step.id]];
        auto at = std::find_if(list.begin(), list.end(), [&](const auto &row) { return row.first == step.id; });
        if (at == list.end()) {
            *fault = QStringLiteral("change %1: %2 of a record not there").arg(step.change).arg(QString(step.op));
            return false;
        }
        if (step.op == "edit")
            at->second = step.json;
        else
            list.erase(at);
    }
    return true;
}

} // namespace

class TestSharedStoreLoad : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY2(office_.set_up(), qPrintable(office_.error())); }
    void ten_desks_lose_no_change();

private:
    Office office_;
};

void TestSharedStoreLoad::ten_desks_lose_no_change()
{
    QVERIFY2(office_.new_database(), qPrintable(office_.error()));
    std::vector<std::unique_ptr<QProcess>> desks;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The password goes through the environment and not the argument list. All desks get this one,
    // those that log in as mehmet too.
    environment.insert(QStringLiteral("TARVELO_TEST_PASSWORD"), office_.password(QStringLiteral("ayse")));
    for (int i = 0; i < clients; ++i) {
        auto desk = std::make_unique<QProcess>();
        desk->setProcessEnvironment(environment);
        // Odd desks log in as ayse and even ones as mehmet, each with a different number from 1000
        // to 1009. All are started before the first is waited for, so that they get in each
        // other's way.
        desk->start(QStringLiteral(LOAD_CLIENT),
                    {QStringLiteral("127.0.0.1"), QString::number(office_.server().port()), office_.database(),
                     i % 2 ? QStringLiteral("ayse") : QStringLiteral("mehmet"), QString::number(1000 + i),
                     QString::number(changes_per_client)});
        desks.push_back(std::move(desk));
    }
    std::vector<Logged> log;
    int conflicts = 0;
    for (auto &desk : desks) {
        QVERIFY(desk->waitForFinished(clients_done_within_ms));
        const QByteArray output = desk->readAllStandardOutput();
        QVERIFY2(desk->exitStatus() == QProcess::NormalExit && desk->exitCode() == 0, output.right(2000).constData());
        // Without trimming, the newline at the end would give an empty extra line and the count
        // would be 1001 instead of 1000.
        const QList<QByteArray> lines = output.trimmed().split('\n');
        QCOMPARE(lines.size(), changes_per_client);
        for (const QByteArray &line : lines) {
            if (line == "conflict") {
                ++conflicts;
                continue;
            }
            // An add reads "7 add projects 12 {...}", other changes "8 edit 12 {...}" without the
            // collection. The JSON may hold spaces itself, so the remaining parts are joined again
            // with the spaces that split them.
            const QList<QByteArray> parts = line.split(' ');
            Logged step;
            step.change = parts[0].toLongLong();
            step.op = parts[1];
            if (step.op == "add") {
                step.collection = parts[2];
                step.id = parts[3].toLongLong();
                step.json = parts.mid(4).join(' ');
            } else {
                step.id = parts[2].toLongLong();
                step.json = parts.mid(3).join(' ');
            }
            log.push_back(step);
        }
    }
    // The lines were gathered desk by desk; the replay needs them in the order of commit.
    std::sort(log.begin(), log.end(), [](const Logged &a, const Logged &b) { return a.change < b.change; });
    qInfo("%zu changes committed, %d conflicts", log.size(), conflicts);

    // Every committed change is one the desks logged: numbers 1..N, each once.
    auto check = office_.server().superuser(office_.database());
    QVERIFY(check);
    const std::int64_t last = check->exec("SELECT change FROM change_counter").integer(0, 0);
    // Conflicts must use up no number: with 200 conflicts among the 10000 attempts, the counter
    // has to stand at 9800. The loop then finds gaps and numbers given twice.
    QCOMPARE(std::int64_t(log.size()), last);
    for (std::size_t i = 0; i < log.size(); ++i)
        QCOMPARE(log[i].change, std::int64_t(i + 1));

    Replay expected;
    QString fault;
    QVERIFY2(replay(log, expected, &fault), qPrintable(fault));
    // Opened after all desks have finished, so its document comes from the server and not from
    // anything a desk held.
    auto reader = office_.open(QStringLiteral("ayse"));
    QVERIFY(reader);
    for (const char *name : {"projects", "daily"}) {
        const auto *records = reader->collection(name);
        QVERIFY(records);
        const auto &rows = expected[name];
        QCOMPARE(records->size(), rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            // Rows are compared by position, so the order of the records counts as well as their
            // content.
            QCOMPARE((*records)[i].id, rows[i].first);
            QCOMPARE(QByteArray::fromStdString(write_json_compact((*records)[i].value)), rows[i].second);
        }
    }
}

QTEST_GUILESS_MAIN(TestSharedStoreLoad)
#include "test_shared_store_load.moc"
