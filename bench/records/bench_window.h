#pragma once

#include "core/json.h"

#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <memory>

class Main;
class QApplication;
class QWidget;

// The window benchmarks' set-up: a document written as the data file of a
// scratch data folder, and the main window over it.

// The document as the data file of a scratch data folder (APPDATA pointed
// at it), for as long as the object lives.
class BenchDataFolder {
public:
    explicit BenchDataFolder(const Json &document);
    BenchDataFolder(const BenchDataFolder &) = delete;
    BenchDataFolder &operator=(const BenchDataFolder &) = delete;

    bool written() const { return written_; }

private:
    QTemporaryDir scratch_;
    bool written_ = false;
};

// The main window over the document, shown (its first events are handled
// by show_page).
class BenchWindow {
public:
    explicit BenchWindow(const Json &document);
    ~BenchWindow();
    BenchWindow(const BenchWindow &) = delete;
    BenchWindow &operator=(const BenchWindow &) = delete;

    // False when the data file could not be written: there is no window.
    bool ready() const { return window_ != nullptr; }
    Main &window() { return *window_; }

    // The page whose header title is `title`, shown and repainted; null
    // when no page has that title.
    QWidget *show_page(const QString &title);

private:
    BenchDataFolder folder_;
    std::unique_ptr<Main> window_;
};

// Handles the window's events until it has had nothing to do for `quiet_ms`
// (the work it does while idle, such as reading the records for the search,
// is over), for at most `longest_ms`.
void let_window_settle(int quiet_ms = 500, int longest_ms = 60000);

// The window benchmarks' main(): Qt's platform "offscreen" unless
// QT_QPA_PLATFORM names another, the application (made by `make`, a
// QApplication when not given), then `run`, whose result is the program's.
using MakeApplication = std::function<std::unique_ptr<QApplication>(int &argc, char **argv)>;
int run_window_bench(int argc, char **argv, const std::function<int(int &argc, char **argv)> &run,
                     const MakeApplication &make = {});

// The same for the benchmarks registered with Google Benchmark: `before`
// runs before them (the document generated), `after` once they are done
// (the window closed while the application still stands).
int run_registered_benchmarks(int argc, char **argv, const std::function<void()> &before,
                              const std::function<void()> &after);
