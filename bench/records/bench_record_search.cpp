// The search box of a register page over the generated document of 100,000
// records (25,000 in each of four registers), in the shown window: one
// keystroke is the text change, the hiding and showing of rows, the bill's
// grand total and the repaint that follows. The goal is under 50 ms a
// keystroke.
//
//   bench_record_search [--benchmark_repetitions=N ...]
#include "bench/core/data_document_generator.h"

#include "core/identity.h"
#include "core/line_end.h"
#include "window/main_window.h"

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
#include <memory>

namespace {

// The window over the data file, shown, built once for every benchmark.
struct Scene {
    QTemporaryDir scratch;
    std::unique_ptr<Main> window;

    Scene()
    {
        qputenv("APPDATA", QDir::toNativeSeparators(scratch.path()).toLocal8Bit());
        init_data_paths();
        QDir().mkpath(DATA_DIR);
        QFile file(DATA_FILE);
        const std::string text = write_json(generate_data_document(), line_end());
        if (!file.open(QIODevice::WriteOnly) || file.write(text.data(), static_cast<qint64>(text.size())) < 0)
            qFatal("cannot write the data file");
        file.close();
        window = std::make_unique<Main>();
        window->show();
        QApplication::processEvents();
    }
};

Scene &scene()
{
    static Scene built;
    return built;
}

QWidget *show_page(const QString &title)
{
    Main &window = *scene().window;
    for (int i = 0; i < window.stack->count(); ++i) {
        QWidget *page = window.stack->widget(i);
        const QList<QLabel *> labels = page->findChildren<QLabel *>();
        if (!labels.isEmpty() && labels.front()->text() == title) {
            window.change(i);
            QApplication::processEvents();
            return page;
        }
    }
    qFatal("no page %s", qPrintable(title));
}

QLineEdit *search_box(QWidget *page)
{
    for (QLineEdit *input : page->findChildren<QLineEdit *>())
        if (input->placeholderText() == QStringLiteral("Ara…"))
            return input;
    qFatal("no search box");
}

// A word typed letter by letter and taken back again: "İzmir" matches about
// a tenth of the projects, its first letter nearly all of them.
const std::array<const char *, 10> keystrokes = {"i", "iz", "izm", "izmi", "izmir",
                                                 "izmi", "izm", "iz", "i", ""};

void type_and_take_back(benchmark::State &state, const QString &title)
{
    QWidget *page = show_page(title);
    QLineEdit *search = search_box(page);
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

void BM_keystroke_projects(benchmark::State &state)
{
    type_and_take_back(state, QStringLiteral("Projeler"));
}

// With the grand total of the rows shown after each keystroke.
void BM_keystroke_bill(benchmark::State &state)
{
    type_and_take_back(state, QStringLiteral("Keşif & Metraj"));
}

// The first keystroke after the table was filled anew reads every cell
// once: here the refill after a record was added (not timed).
void BM_first_keystroke_after_a_refill(benchmark::State &state)
{
    QWidget *page = show_page(QStringLiteral("Projeler"));
    QLineEdit *search = search_box(page);
    QPushButton *save = nullptr;
    for (QPushButton *button : page->findChildren<QPushButton *>())
        if (button->text() == QStringLiteral("Kaydet"))
            save = button;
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

BENCHMARK(BM_keystroke_projects)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_keystroke_bill)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_first_keystroke_after_a_refill)->Unit(benchmark::kMillisecond)->Iterations(10);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    scene();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
