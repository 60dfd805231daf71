// Timing of the project filing rules on an office's register: 25,000
// projects that each have an id and 100,000 records in the filed
// collections, most filed under a project, some of no project and some
// under an id no project holds. Deleting every 25th project names 1,000 ids.
#include "core/json.h"
#include "core/projects.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr std::size_t project_count = 25000;
constexpr std::size_t record_count = 100000;

std::string id_of(std::size_t project) { return "p" + std::to_string(project); }

Json office_document()
{
    Json document = Json::object();
    Json projects = Json::array();
    for (std::size_t i = 0; i < project_count; ++i) {
        Json project = Json::object();
        project.set("Proje Adı", Json("Proje " + std::to_string(i)));
        projects.push_back(filed_under(std::move(project), id_of(i)));
    }
    document.set("projects", std::move(projects));
    const std::vector<std::string_view> keys = {"daily", "metraj", "hakedis", "personnel"};
    for (std::size_t k = 0; k < keys.size(); ++k) {
        Json records = Json::array();
        for (std::size_t i = k; i < record_count; i += keys.size()) {
            Json record = Json::object();
            record.set("Açıklama", Json("Kayıt " + std::to_string(i)));
            if (i % 10 == 1)
                records.push_back(std::move(record)); // of no project
            else if (i % 10 == 2)
                records.push_back(filed_under(std::move(record), "silinmis" + std::to_string(i)));
            else
                records.push_back(filed_under(std::move(record), id_of((i * 7919) % project_count)));
        }
        document.set(keys[k], std::move(records));
    }
    return document;
}

const Json &document()
{
    static const Json office = office_document();
    return office;
}

const std::vector<std::string> &deleted_ids()
{
    static const std::vector<std::string> ids = [] {
        std::vector<std::size_t> positions;
        for (std::size_t position = 0; position < project_count; position += 25)
            positions.push_back(position);
        return ids_left_by_deleting(document(), positions);
    }();
    return ids;
}

// The question's count before the deletion.
void BM_records_filed_under_1000_projects(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(records_filed_under(document(), deleted_ids()));
}

// What the deletion does to the records, kept whole for undo.
void BM_record_changes_of_deleting_1000_projects(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(record_changes_of_deleting(document(), deleted_ids(), true).size());
}

// "Yalnızca Projeyi Sil" of one project, on a copy of the document.
void BM_unfile_records_of_one_project(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        Json copy = document();
        state.ResumeTiming();
        benchmark::DoNotOptimize(unfile_records_of(copy, deleted_ids().front()));
    }
}

// The records of no project among 25,000 known ids: what a page and the
// home page's cards show under "Projesiz".
void BM_records_of_no_project(benchmark::State &state)
{
    const std::vector<std::string> known = project_ids(document());
    for (auto _ : state)
        benchmark::DoNotOptimize(
            positions_shown_under(document().find("daily"), ProjectFilter::projectless(), known).size());
}

} // namespace

BENCHMARK(BM_records_filed_under_1000_projects)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_record_changes_of_deleting_1000_projects)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_unfile_records_of_one_project)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_records_of_no_project)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
