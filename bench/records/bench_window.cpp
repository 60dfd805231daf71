/*
 * Writes a document into a scratch data folder, opens the main window over it and runs benchmarks
 * under a QApplication. The environment is set up first, since the data paths and the Qt platform
 * are read from it later. Windows must be gone before run_window_bench returns, as its application
 * object dies there.
 */
#include "bench/records/bench_window.h"

#include "core/identity.h"
#include "core/line_end.h"
#include "window/main_window.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QStackedWidget>
#include <QThread>

#include <benchmark/benchmark.h>

#include <string>

BenchDataFolder::BenchDataFolder(const Json &document)
{
    qputenv("APPDATA", QDir::toNativeSeparators(scratch_.path()).toLocal8Bit());
    init_data_paths();
    QDir().mkpath(DATA_DIR);
    QFile file(DATA_FILE);
    const std::string text = write_json(document, line_end());
    // A short write counts as a failure too, not only an error.
    written_ = file.open(QIODevice::WriteOnly)
        && file.write(text.data(), static_cast<qint64>(text.size())) == static_cast<qint64>(text.size());
}

BenchWindow::BenchWindow(const Json &document) : folder_(document)
{
    // On failure window_ stays null, and show_page dereferences it unchecked.
    if (!folder_.written())
        return;
    window_ = std::make_unique<Main>();
    window_->show();
}

BenchWindow::~BenchWindow() = default;

QWidget *BenchWindow::show_page(const QString &title)
{
    for (int i = 0; i < window_->stack->count(); ++i) {
        QWidget *page = window_->stack->widget(i);
        // The header's title is the page's first label.
        const QList<QLabel *> labels = page->findChildren<QLabel *>();
        if (!labels.isEmpty() && labels.front()->text() == title) {
            window_->change(i);
            // Repaints before returning, so a caller's timing includes the paint.
            QApplication::processEvents();
            return page;
        }
    }
    return nullptr;
}

// Returns once quiet_ms pass with no event handled: with 50, work last seen at 200 ms ends the
// wait near 250 ms. longest_ms caps endless work, but is checked only between passes.
void let_window_settle(int quiet_ms, int longest_ms)
{
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    QElapsedTimer since_start;
    QElapsedTimer since_work;
    since_start.start();
    since_work.start();
    while (since_work.elapsed() < quiet_ms && since_start.elapsed() < longest_ms) {
        QCoreApplication::sendPostedEvents();
        if (dispatcher->processEvents(QEventLoop::AllEvents))
            since_work.restart();
        else
            QThread::msleep(5);
    }
}

int run_window_bench(int argc, char **argv, const std::function<int(int &argc, char **argv)> &run,
                     const MakeApplication &make)
{
    if (qgetenv("QT_QPA_PLATFORM").isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication keeps a reference to argc, which therefore has to outlive it.
    const std::unique_ptr<QApplication> app = make ? make(argc, argv) : std::make_unique<QApplication>(argc, argv);
    return run(argc, argv);
}

int run_registered_benchmarks(int argc, char **argv, const std::function<void()> &before,
                              const std::function<void()> &after)
{
    return run_window_bench(argc, argv, [&before, &after](int &count, char **arguments) {
        benchmark::Initialize(&count, arguments);
        // A mistyped flag ends the run with 1 before the costly setup.
        if (benchmark::ReportUnrecognizedArguments(count, arguments))
            return 1;
        if (before)
            before();
        benchmark::RunSpecifiedBenchmarks();
        // Widgets held in globals can be destroyed here, while the application still exists.
        if (after)
            after();
        benchmark::Shutdown();
        return 0;
    });
}
