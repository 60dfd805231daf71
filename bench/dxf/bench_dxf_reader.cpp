// Throughput of the take-off over a drawing held in memory.

#include "drawing_generator.h"
#include "dxf/dxf_reader.h"

#include <benchmark/benchmark.h>

namespace {

const std::string &drawing()
{
    // Static, so the 32 MiB drawing is generated on the first call only and every later call reads
    // the same bytes.
    static const std::string bytes = generate_drawing(std::size_t{32} << 20, DRAWING_SEED);
    return bytes;
}

void BM_dxf_measure(benchmark::State &state)
{
    // Taken before the timed loop, which keeps generating the drawing out of the measured time.
    const std::string &bytes = drawing();
    for (auto _ : state) {
        LayerTotals totals = dxf_measure(bytes);
        benchmark::DoNotOptimize(totals);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_dxf_measure)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
