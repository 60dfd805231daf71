// Timing of the shared store against a PostgreSQL server of its own on
// loopback, run with the server's usual durability (fsync and synchronous
// commit on): one edit's round trip, the time until another client shows a
// change, opening a database of 100,000 records, and the load test's
// throughput (10 clients x 1,000 random changes, load_client processes).
#include "bench/core/data_document_generator.h"

#include "core/pg/shared_store.h"
#include "tests/support/pg_server.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// One server and one role serve the whole run, while numbered databases keep the rows of one
// benchmark out of another's.
struct Bench {
    PgServer server;
    QString password = random_password();
    int databases = 0;
    // Stays false when a step of the set-up fails; main() then runs no benchmark.
    bool ready = false;

    Bench()
    {
        // The steps build on each other, and && stops at the first that fails, so the error
        // printed below belongs to that step.
        ready = server.create({"fsync = on", "synchronous_commit = on"}) && server.start()
            && server.create_role("tezgah", password);
        if (!ready)
            std::fprintf(stderr, "%s\n", qPrintable(server.error()));
    }
    // A new database with its tables, and its name.
    QString database()
    {
        const QString name = QStringLiteral("olcum_%1").arg(++databases);
        if (!server.create_database(name, "tezgah"))
            std::fprintf(stderr, "%s\n", qPrintable(server.error()));
        return name;
    }
    // Gives null, with the reason on stderr, when the store can't be opened, so the result needs a
    // check before use.
    std::unique_ptr<SharedStore> open(const QString &database)
    {
        auto store = std::make_unique<SharedStore>();
        QString reason;
        if (!store->open(server.address(database, "tezgah"), password, &reason)) {
            std::fprintf(stderr, "%s\n", qPrintable(reason));
            return nullptr;
        }
        return store;
    }
};

Bench &bench()
{
    // Built at the first call, which main() makes after the application object exists.
    static Bench one;
    return one;
}

// The number goes into the name, so two records with different numbers never have the same
// content.
Json project(int i) { return Json(Json::Object{{"Proje Adı", "Ölçüm " + std::to_string(i)}, {"Konum", "Ankara"}}); }

// Takes the sample at the rank rounded down, without interpolation: of 300 samples, 0.95 gives
// 0.95 * 299 = 284.05, so index 284, and 1.0 gives the largest. The list is taken by value, so
// sorting leaves the caller's order alone. It must not be empty, as size() - 1 would wrap around,
// and p must lie between 0 and 1.
double percentile(std::vector<double> samples, double p)
{
    std::sort(samples.begin(), samples.end());
    return samples[static_cast<std::size_t>(p * static_cast<double>(samples.size() - 1))];
}

void BM_edit_round_trip(benchmark::State &state)
{
    const QString database = bench().database();
    auto store = bench().open(database);
    if (!store) {
        state.SkipWithError("no store");
        return;
    }
    // The record is added outside the timed loop, which then measures edits alone.
    const ChangeResult added = store->add("projects", project(0));
    std::int64_t revision = added.revision;
    int i = 0;
    for (auto _ : state) {
        const ChangeResult edited = store->edit(added.record, revision, project(++i));
        if (!edited.done()) {
            state.SkipWithError(qPrintable(edited.reason));
            return;
        }
        // Each edit is made against the revision the previous one returned, so it has to be
        // carried over to the next pass.
        revision = edited.revision;
    }
}

// A change made by one client until the other's document holds it, read
// through the event loop. Counters in milliseconds; goal p95 <= 200 ms.
void BM_change_visible_on_another_client(benchmark::State &state)
{
    const QString database = bench().database();
    auto writer = bench().open(database);
    auto reader = bench().open(database);
    if (!writer || !reader) {
        state.SkipWithError("no store");
        return;
    }
    std::vector<double> samples;
    for (auto _ : state) {
        QEventLoop loop;
        // Connected before the change is made, so its signal can't be missed. The loop is the
        // receiver and lives for one pass, so connections do not pile up.
        QObject::connect(reader.get(), &SharedStore::document_changed, &loop, &QEventLoop::quit);
        // Ends the wait after 10 seconds if no change is reported. With the loop as context, a
        // timer still pending is dropped at the end of the pass and can't cut a later one short.
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        QElapsedTimer clock;
        // Started before add(), so a sample holds the writer's own round trip as well as the way
        // to the reader.
        clock.start();
        const ChangeResult added = writer->add("projects", project(static_cast<int>(samples.size())));
        loop.exec();
        samples.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
        // The loop also ends on the time limit or on some other change, so only finding the record
        // in the reader proves that it arrived.
        if (!added.done() || !reader->record(added.record)) {
            state.SkipWithError("the change did not arrive");
            return;
        }
    }
    state.counters["p50_ms"] = percentile(samples, 0.50);
    state.counters["p95_ms"] = percentile(samples, 0.95);
    state.counters["max_ms"] = percentile(samples, 1.0);
}

// Connecting, checking the tables and reading 100,000 records; goal <= 1 s.
void BM_open_100000_records(benchmark::State &state)
{
    // Filled once, even if the benchmark function is called several times, and before the timed
    // loop begins. The store that moved the document in is closed when the lambda ends.
    static const QString database = [] {
        const QString name = bench().database();
        auto store = bench().open(name);
        if (store && !store->move_in(generate_data_document()).done())
            std::fprintf(stderr, "moving the document in failed\n");
        return name;
    }();
    std::size_t records = 0;
    for (auto _ : state) {
        // The store goes out of scope at the end of each pass, so closing it is timed too.
        auto store = bench().open(database);
        if (!store) {
            state.SkipWithError("no store");
            return;
        }
        records = store->collection("projects")->size() + store->collection("daily")->size()
            + store->collection("metraj")->size() + store->collection("hakedis")->size();
    }
    state.counters["records"] = static_cast<double>(records);
}

// 10 load_client processes of 1,000 random changes each.
void BM_load_10_clients_1000_changes(benchmark::State &state)
{
    for (auto _ : state) {
        const QString database = bench().database();
        bench().open(database); // prepares the tables
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("TARVELO_TEST_PASSWORD", bench().password);
        std::vector<std::unique_ptr<QProcess>> clients;
        // Started after the tables are prepared, but before the processes, so their start-up
        // counts in the throughput.
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < 10; ++i) {
            auto client = std::make_unique<QProcess>();
            client->setProcessEnvironment(environment);
            // start() does not wait for the process to finish, so the clients run side by side.
            client->start(
                LOAD_CLIENT,
                {"127.0.0.1", QString::number(bench().server.port()), database, "tezgah", QString::number(i), "1000"});
            clients.push_back(std::move(client));
        }
        int committed = 0;
        int conflicts = 0;
        for (auto &client : clients) {
            // Waits without a limit. The clients are waited for in turn, yet the total time is
            // that of the slowest, since all of them are already running.
            client->waitForFinished(-1);
            // Output ending in a newline leaves an empty last piece, which is not counted.
            // "conflict" lines are tallied apart, lines starting with "error" nowhere, and other
            // lines as committed: "7\nconflict\n" adds one to each tally.
            for (const QByteArray &line : client->readAllStandardOutput().split('\n'))
                line == "conflict" ? ++conflicts : committed += !line.isEmpty() && !line.startsWith("error");
        }
        const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
        // Reports the clock's own span, which leaves out creating the database; UseManualTime() in
        // the registration makes the library use it.
        state.SetIterationTime(seconds);
        state.counters["changes_per_s"] = committed / seconds;
        state.counters["committed"] = committed;
        state.counters["conflicts"] = conflicts;
    }
}

} // namespace

BENCHMARK(BM_edit_round_trip)->Unit(benchmark::kMillisecond)->MinTime(2.0);
// The fixed count gives the percentiles 300 samples to draw on.
BENCHMARK(BM_change_visible_on_another_client)->Unit(benchmark::kMillisecond)->Iterations(300);
BENCHMARK(BM_open_100000_records)->Unit(benchmark::kMillisecond)->Iterations(5);
// One pass is already 10 x 1,000 changes.
BENCHMARK(BM_load_10_clients_1000_changes)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (!bench().ready)
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
