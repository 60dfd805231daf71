#pragma once

#include "core/json.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>

class Main;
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

// The main window over the document, shown, with every page built (its
// first events are handled by show_page).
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
