// Timing of the Hakediş calculation over a register of 10,000 records: all
// calculations with their running sums (done when the table is filled), and
// one record's cumulative figures (done when a row is selected).
#include "bench/core/data_document_generator.h"

#include "records/hakedis_calc.h"

#include <benchmark/benchmark.h>

namespace {

constexpr std::size_t records = 10000;

const Json &hakedis()
{
    static const Json document = generate_data_document(default_generator_seed, records);
    return *document.find("hakedis");
}

void BM_hakedis_register(benchmark::State &state)
{
    for (auto _ : state) {
        HakedisRegister calculated(&hakedis());
        benchmark::DoNotOptimize(calculated.size());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(records));
}

void BM_hakedis_cumulative(benchmark::State &state)
{
    const HakedisRegister calculated(&hakedis());
    std::size_t record = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(calculated.cumulative(record).to_date.net);
        record = (record + 7919) % calculated.size();
    }
}

} // namespace

BENCHMARK(BM_hakedis_register)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_hakedis_cumulative)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
