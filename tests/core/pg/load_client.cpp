// One desk of the load test: makes random changes to a shared store and
// writes each outcome on a line of its standard output:
//   <change> add <collection> <id> <json>
//   <change> edit <id> <json>
//   <change> delete <id>
//   conflict
//   error <reason>
// Arguments: HOST PORT DATABASE USER SEED CHANGES; the password comes in the
// environment variable TARVELO_TEST_PASSWORD. Exits with 1 when a change
// ended in anything but success or a conflict.
#include "core/pg/shared_store.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QTextStream>

#include <cstdio>
#include <string>

namespace {

const char *const collections[] = {"projects", "daily"};

Json random_record(QRandomGenerator &random, const std::string &tag)
{
    return Json(Json::Object{{"Proje Adı", tag},
                             {"İlerleme %", std::to_string(random.bounded(101))},
                             {"Toplam", random.bounded(100000) / 100.0}});
}

const StoredRecord *random_record_of(SharedStore &store, QRandomGenerator &random, const char **collection)
{
    *collection = collections[random.bounded(2)];
    const auto *records = store.collection(*collection);
    if (!records || records->empty())
        return nullptr;
    return &(*records)[static_cast<std::size_t>(random.bounded(static_cast<int>(records->size())))];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 7) {
        std::fprintf(stderr, "usage: load_client HOST PORT DATABASE USER SEED CHANGES\n");
        return 2;
    }
    const ServerAddress address{args[1], args[2].toInt(), args[3], args[4], {}, {}};
    QRandomGenerator random(args[5].toUInt());
    const int changes = args[6].toInt();
    SharedStore store;
    QString reason;
    if (!store.open(address, qEnvironmentVariable("TARVELO_TEST_PASSWORD"), &reason)) {
        std::printf("error %s\n", qPrintable(reason));
        return 1;
    }
    QTextStream out(stdout);
    bool failed = false;
    for (int i = 0; i < changes; ++i) {
        // What the other desks did meanwhile, as the event loop brings it.
        QCoreApplication::processEvents();
        const std::string tag = args[4].toStdString() + "-" + std::to_string(i);
        const char *collection = nullptr;
        const StoredRecord *target = random_record_of(store, random, &collection);
        const int roll = random.bounded(10);
        if (!target || roll < 4) {
            const Json record = random_record(random, tag);
            const ChangeResult r = store.add(collection, record);
            if (r.done())
                out << r.change << " add " << collection << ' ' << r.record << ' '
                    << QString::fromStdString(write_json_compact(record)) << '\n';
            else
                failed = true, out << "error " << r.reason << '\n';
            continue;
        }
        const std::int64_t id = target->id;
        const std::int64_t revision = target->revision;
        ChangeResult r;
        Json record;
        if (roll < 8) {
            record = random_record(random, tag);
            r = store.edit(id, revision, record);
        } else {
            r = store.remove({{id, revision}});
        }
        if (r.done() && roll < 8)
            out << r.change << " edit " << id << ' ' << QString::fromStdString(write_json_compact(record)) << '\n';
        else if (r.done())
            out << r.change << " delete " << id << '\n';
        else if (r.outcome == ChangeResult::Outcome::Conflict)
            out << "conflict\n";
        else
            failed = true, out << "error " << r.reason << '\n';
    }
    out.flush();
    return failed ? 1 : 0;
}
