// Timing of the record pages over the generated document of 100,000 records
// (25,000 in each of four registers): filling one register's table, the
// refill after one more record, and building the whole main window on it.
#include "bench/core/data_document_generator.h"

#include "core/identity.h"
#include "core/line_end.h"
#include "window/main_window.h"
#include "window/record_table.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTableWidget>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

const Json &document()
{
    static const Json generated = generate_data_document();
    return generated;
}

const QStringList project_fields = {"Proje Adı", "İşveren", "Şantiye Şefi", "Konum",
                                    "Başlangıç", "Bitiş",   "İlerleme %"};
const QStringList bill_fields = {"Poz", "Tanım", "Birim", "Miktar", "Birim Fiyat", "Toplam"};

void fill_new_table(benchmark::State &state, const char *key, const QStringList &fields)
{
    for (auto _ : state) {
        auto table = std::make_unique<QTableWidget>(0, static_cast<int>(fields.size()));
        fill_table(table.get(), document().find(key), fields);
        benchmark::DoNotOptimize(table->item(0, 0));
        state.PauseTiming();
        table.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(document().find(key)->size()));
}

// The first fill of a page's table while the window is built.
void BM_fill_projects(benchmark::State &state)
{
    fill_new_table(state, "projects", project_fields);
}

// Texts and a double total per row.
void BM_fill_metraj(benchmark::State &state)
{
    fill_new_table(state, "metraj", bill_fields);
}

// What a press of "Kaydet" costs besides the save: the table of 25,000 rows
// filled anew with one row more.
void BM_refill_after_add(benchmark::State &state)
{
    Json projects = *document().find("projects");
    QTableWidget table(0, static_cast<int>(project_fields.size()));
    fill_table(&table, &projects, project_fields);
    projects.push_back(projects.items().front());
    for (auto _ : state) {
        fill_table(&table, &projects, project_fields);
        benchmark::DoNotOptimize(table.item(0, 0));
    }
}

// The whole window over the data file, as at start-up (without showing it).
void BM_build_main_window(benchmark::State &state)
{
    QTemporaryDir scratch;
    qputenv("APPDATA", QDir::toNativeSeparators(scratch.path()).toLocal8Bit());
    init_data_paths();
    QDir().mkpath(DATA_DIR);
    QFile file(DATA_FILE);
    const std::string text = write_json(document(), line_end());
    if (!file.open(QIODevice::WriteOnly) || file.write(text.data(), static_cast<qint64>(text.size())) < 0) {
        state.SkipWithError("cannot write the data file");
        return;
    }
    file.close();
    for (auto _ : state) {
        auto window = std::make_unique<Main>();
        benchmark::DoNotOptimize(window.get());
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(BM_fill_projects)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_fill_metraj)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_refill_after_add)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_build_main_window)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    document();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
