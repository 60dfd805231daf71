// Timing of the Hakediş calculation over a register of 10,000 records: all
// calculations with their running sums (done whenever the register or the
// rows shown change), one record's cumulative figures, and, in the shown
// window, selecting a row: the card and the cumulative figures updated and
// painted (the goal: at most 10 ms).
#include "bench/core/data_document_generator.h"
#include "bench/records/bench_window.h"

#include "records/hakedis_calc.h"
#include "records/hakedis_card.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QTableView>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr std::size_t records = 10000;

const Json &document()
{
    static const Json generated = generate_data_document(default_generator_seed, records);
    return generated;
}

const Json &hakedis() { return *document().find("hakedis"); }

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

// The window over the generated document, shown on the Hakediş page.
class ShownPage {
public:
    ShownPage() : shown_(document())
    {
        if (!shown_.ready())
            return;
        if (QWidget *page = shown_.show_page(QStringLiteral("Hakediş"))) {
            table_ = page->findChild<QTableView *>();
            card_ = page->findChild<HakedisCard *>();
        }
    }
    QTableView *table() const { return table_; }
    HakedisCard *card() const { return card_; }

private:
    BenchWindow shown_;
    QTableView *table_ = nullptr;
    HakedisCard *card_ = nullptr;
};

std::unique_ptr<ShownPage> shown;

void BM_hakedis_select_row(benchmark::State &state)
{
    if (!shown)
        shown = std::make_unique<ShownPage>();
    QTableView *table = shown->table();
    if (!table || !shown->card()) {
        state.SkipWithError("no Hakediş page");
        return;
    }
    const QAbstractItemModel *model = table->model();
    int row = 0;
    for (auto _ : state) {
        row = (row + 7919) % model->rowCount();
        table->setCurrentIndex(model->index(row, 0));
        QApplication::processEvents();
        benchmark::DoNotOptimize(shown->card()->check_line());
    }
}

} // namespace

BENCHMARK(BM_hakedis_register)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_hakedis_cumulative)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_hakedis_select_row)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    return run_registered_benchmarks(
        argc, argv, [] { document(); }, [] { shown.reset(); });
}
