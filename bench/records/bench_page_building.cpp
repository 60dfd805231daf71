// What a page costs when it is built late, on the generated document of
// 100,000 records (25,000 in each of four registers): for each page, a
// window just built over the document is switched to it before the idle
// building got to it, so that the switch builds the page. Reports, for each
// page, the median of RUNS windows: the GUI thread's time for the switch
// (the page built and made current) and the process's CPU time for it. The
// same figure is the handler that builds the page in idle time; their sum is
// all the idle building does after the first frame.
//
//   bench_page_building [RUNS]   (default 5)
#include "bench/core/data_document_generator.h"
#include "bench/records/bench_window.h"

#include "window/main_window.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QStackedWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace {

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

QString title_of(const QWidget *page)
{
    const auto *top = page->findChild<QFrame *>(QStringLiteral("top"));
    const QList<QLabel *> labels = top ? top->findChildren<QLabel *>() : QList<QLabel *>();
    return labels.isEmpty() ? QStringLiteral("?") : labels.front()->text();
}

struct SwitchCost {
    double wall_ms = 0;
    double cpu_ms = 0;
};

// A fresh window switched to page `page` once.
SwitchCost first_switch(int page, QString *title)
{
    Main window;
    if (window.page_built(page)) {
        std::fprintf(stderr, "bench_page_building: page %d is built with the window\n", page);
        std::exit(1);
    }
    const std::clock_t cpu_before = std::clock();
    const auto before = std::chrono::steady_clock::now();
    window.change(page);
    const auto after = std::chrono::steady_clock::now();
    const std::clock_t cpu_after = std::clock();
    *title = title_of(window.stack->currentWidget());
    return {std::chrono::duration<double, std::milli>(after - before).count(),
            1000.0 * static_cast<double>(cpu_after - cpu_before) / CLOCKS_PER_SEC};
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const BenchDataFolder folder(generate_data_document(default_generator_seed, 25000));
    if (!folder.written()) {
        std::fprintf(stderr, "bench_page_building: cannot write the data file\n");
        return 1;
    }
    int pages = 0;
    {
        const Main window;
        pages = window.page_count();
    }
    std::printf("first switch to each page, built by it; medians of %d windows\n", runs);
    std::printf("%-22s %9s %9s\n", "page", "GUI ms", "CPU ms");
    double total_wall = 0;
    double longest = 0;
    for (int page = 1; page < pages; ++page) {
        std::vector<double> wall, cpu;
        QString title;
        for (int run = 0; run < runs; ++run) {
            const SwitchCost cost = first_switch(page, &title);
            wall.push_back(cost.wall_ms);
            cpu.push_back(cost.cpu_ms);
        }
        const double page_wall = median(wall);
        total_wall += page_wall;
        longest = std::max(longest, page_wall);
        std::printf("%-22s %9.1f %9.1f\n", qPrintable(title), page_wall, median(cpu));
    }
    std::printf("all pages after the first: %.1f ms; the longest: %.1f ms\n", total_wall, longest);
    return 0;
}
