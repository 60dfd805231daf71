// Timing of the record pages over the generated document of 100,000 records
// (25,000 in each of four registers): filling one register's table, the
// refill after one more record, building the whole main window on it, and
// the search box in the shown window: one keystroke is the text change, the
// hiding and showing of rows, the bill's grand total and the repaint that
// follows (the goal: under 50 ms a keystroke).
#include "bench/core/data_document_generator.h"

#include "core/identity.h"
#include "core/line_end.h"
#include "window/main_window.h"
#include "window/record_table.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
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

// The generated document as the data file of a scratch data folder, for
// as long as the object lives.
class DataFolder {
public:
    DataFolder()
    {
        qputenv("APPDATA", QDir::toNativeSeparators(scratch_.path()).toLocal8Bit());
        init_data_paths();
        QDir().mkpath(DATA_DIR);
        QFile file(DATA_FILE);
        const std::string text = write_json(document(), line_end());
        written_ = file.open(QIODevice::WriteOnly)
            && file.write(text.data(), static_cast<qint64>(text.size())) == static_cast<qint64>(text.size());
    }
    bool written() const { return written_; }

private:
    QTemporaryDir scratch_;
    bool written_ = false;
};

// The whole window over the data file, as at start-up (without showing it).
void BM_build_main_window(benchmark::State &state)
{
    const DataFolder folder;
    if (!folder.written()) {
        state.SkipWithError("cannot write the data file");
        return;
    }
    for (auto _ : state) {
        auto window = std::make_unique<Main>();
        benchmark::DoNotOptimize(window.get());
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
}

// The window over the data file, shown, built once for the search.
struct ShownWindow {
    DataFolder folder;
    Main window;
    ShownWindow() { window.show(); }
};

// Made on first use, gone before the application object.
std::unique_ptr<ShownWindow> shown;

ShownWindow &shown_window()
{
    if (!shown)
        shown = std::make_unique<ShownWindow>();
    return *shown;
}

QWidget *show_page(const QString &title)
{
    Main &window = shown_window().window;
    for (int i = 0; i < window.stack->count(); ++i) {
        const QList<QLabel *> labels = window.stack->widget(i)->findChildren<QLabel *>();
        if (!labels.isEmpty() && labels.front()->text() == title) {
            window.change(i);
            QApplication::processEvents();
            return window.stack->widget(i);
        }
    }
    qFatal("no page %s", qPrintable(title));
}

template <typename Widget>
Widget *child_with(QWidget *page, const QString &text, QString (Widget::*property)() const)
{
    for (Widget *widget : page->findChildren<Widget *>())
        if ((widget->*property)() == text)
            return widget;
    qFatal("no %s on the page", qPrintable(text));
}

QLineEdit *search_box(QWidget *page)
{
    return child_with<QLineEdit>(page, QStringLiteral("Ara…"), &QLineEdit::placeholderText);
}

// A word typed letter by letter and taken back again: "izmir" matches about
// a tenth of the projects, its first letter most of them.
const std::array<const char *, 10> keystrokes = {"i", "iz", "izm", "izmi", "izmir",
                                                 "izmi", "izm", "iz", "i", ""};

void type_and_take_back(benchmark::State &state, const QString &title)
{
    QLineEdit *search = search_box(show_page(title));
    std::size_t next = 0;
    double slowest_ms = 0.0;
    QElapsedTimer clock;
    for (auto _ : state) {
        clock.start();
        search->setText(QString::fromUtf8(keystrokes[next]));
        QApplication::processEvents();
        slowest_ms = std::max(slowest_ms, static_cast<double>(clock.nsecsElapsed()) / 1e6);
        next = (next + 1) % keystrokes.size();
    }
    // The mean hides the keystroke that hides most rows.
    state.counters["slowest_ms"] = slowest_ms;
    search->clear();
    QApplication::processEvents();
}

void BM_search_keystroke_projects(benchmark::State &state)
{
    type_and_take_back(state, QStringLiteral("Projeler"));
}

// With the grand total of the rows shown after each keystroke.
void BM_search_keystroke_bill(benchmark::State &state)
{
    type_and_take_back(state, QStringLiteral("Keşif & Metraj"));
}

// The first keystroke after the table was filled anew reads every cell
// once: here the refill after a record was added (not timed).
void BM_search_first_keystroke_after_a_refill(benchmark::State &state)
{
    QWidget *page = show_page(QStringLiteral("Projeler"));
    QLineEdit *search = search_box(page);
    QPushButton *save = child_with<QPushButton>(page, QStringLiteral("Kaydet"), &QPushButton::text);
    for (auto _ : state) {
        state.PauseTiming();
        search->clear();
        save->click();
        QApplication::processEvents();
        state.ResumeTiming();
        search->setText(QStringLiteral("i"));
        QApplication::processEvents();
    }
    search->clear();
}

} // namespace

BENCHMARK(BM_fill_projects)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_fill_metraj)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_refill_after_add)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_build_main_window)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_search_keystroke_projects)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_search_keystroke_bill)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_search_first_keystroke_after_a_refill)->Unit(benchmark::kMillisecond)->Iterations(10);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    document();
    benchmark::RunSpecifiedBenchmarks();
    shown.reset();
    benchmark::Shutdown();
    return 0;
}
