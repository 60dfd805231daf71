// Timing of a switch of the sidebar's project over a document of 100,000
// filed records: 25,000 each in the daily log, the bill and the Hakediş
// register and about 8,300 each in the offers, personnel and
// subcontractors, filed round-robin under 20 projects, every fifth of no
// project. A switch lists every register page anew (the records of the
// project, the grand total, the Hakediş totals and chart, the "Proje"
// column) and paints the page shown; it also writes the whole document, as
// every choice is kept in the data file, so the save alone is timed too, to
// tell the pages' work from it. Goal: the pages' work at most 100 ms.
#include "bench/core/data_document_generator.h"
#include "bench/records/bench_window.h"

#include "core/projects.h"
#include "window/main_window.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

constexpr int PROJECTS = 20;
constexpr std::size_t RECORDS_PER_REGISTER = 25000;
constexpr std::size_t BUSINESS_RECORDS = 8334;

std::string project_id(std::size_t n) { return "p" + std::to_string(n % PROJECTS); }

// Every fifth record of no project, the others round-robin.
void file_round_robin(Json &collection)
{
    for (std::size_t i = 0; i < collection.items().size(); ++i)
        if (i % 5 != 4)
            collection.items()[i] = filed_under(std::move(collection.items()[i]), project_id(i));
}

Json business_register(const char *first_field, const char *amount_field)
{
    Json records = Json::array();
    for (std::size_t i = 0; i < BUSINESS_RECORDS; ++i) {
        Json::Object record;
        record.emplace_back(first_field, Json("K-" + std::to_string(i)));
        record.emplace_back(amount_field, Json(std::to_string(1000 + i % 977) + ",50"));
        record.emplace_back("Durum", Json("Aktif"));
        records.push_back(Json(std::move(record)));
    }
    return records;
}

const Json &document()
{
    static const Json filed = [] {
        Json document = generate_data_document(default_generator_seed, RECORDS_PER_REGISTER);
        Json &projects = *document.find("projects");
        projects.items().resize(PROJECTS);
        for (std::size_t n = 0; n < PROJECTS; ++n)
            projects.items()[n] = filed_under(std::move(projects.items()[n]), project_id(n));
        document.set("offers", business_register("Teklif No", "Tutar"));
        document.set("personnel", business_register("Ad Soyad", "Görev"));
        document.set("subcontractors", business_register("Firma", "Sözleşme Tutarı"));
        for (const char *key : {"daily", "metraj", "hakedis", "offers", "personnel", "subcontractors"})
            file_round_robin(*document.find(key));
        return document;
    }();
    return filed;
}

// The window over the document in a scratch data folder, shown on the bill.
class ShownWindow {
public:
    ShownWindow() : shown_(document())
    {
        if (shown_.ready())
            shown_.show_page(QStringLiteral("Keşif & Metraj"));
    }
    Main *window() { return shown_.ready() ? &shown_.window() : nullptr; }

private:
    BenchWindow shown_;
};

std::unique_ptr<ShownWindow> shown;

Main *shown_window()
{
    if (!shown)
        shown = std::make_unique<ShownWindow>();
    return shown->window();
}

// From one project to the next, every page listing it and the bill painted.
void BM_switch_project(benchmark::State &state)
{
    Main *window = shown_window();
    if (!window) {
        state.SkipWithError("cannot write the data file");
        return;
    }
    std::size_t next = 0;
    for (auto _ : state) {
        if (!window->choose_project_filter(ProjectFilter::project(project_id(next++))))
            state.SkipWithError("the choice was not saved");
        QApplication::processEvents();
    }
}

// To every record and back to one project: the "Proje" column comes and goes.
void BM_switch_to_every_record(benchmark::State &state)
{
    Main *window = shown_window();
    if (!window) {
        state.SkipWithError("cannot write the data file");
        return;
    }
    std::size_t next = 0;
    for (auto _ : state) {
        const ProjectFilter filter = next++ % 2 ? ProjectFilter::project(project_id(next)) : ProjectFilter::all();
        if (!window->choose_project_filter(filter))
            state.SkipWithError("the choice was not saved");
        QApplication::processEvents();
    }
}

// The save that each switch makes, alone.
void BM_save_document(benchmark::State &state)
{
    Main *window = shown_window();
    if (!window) {
        state.SkipWithError("cannot write the data file");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(window->save_document());
}

} // namespace

BENCHMARK(BM_switch_project)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_switch_to_every_record)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_save_document)->Unit(benchmark::kMillisecond)->Iterations(20);

int main(int argc, char **argv)
{
    return run_registered_benchmarks(
        argc, argv, [] { document(); }, [] { shown.reset(); });
}
