#include "bench/records/bench_window.h"

#include "core/identity.h"
#include "core/line_end.h"
#include "window/main_window.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QStackedWidget>

#include <string>

BenchDataFolder::BenchDataFolder(const Json &document)
{
    qputenv("APPDATA", QDir::toNativeSeparators(scratch_.path()).toLocal8Bit());
    init_data_paths();
    QDir().mkpath(DATA_DIR);
    QFile file(DATA_FILE);
    const std::string text = write_json(document, line_end());
    written_ = file.open(QIODevice::WriteOnly)
        && file.write(text.data(), static_cast<qint64>(text.size())) == static_cast<qint64>(text.size());
}

BenchWindow::BenchWindow(const Json &document) : folder_(document)
{
    if (!folder_.written())
        return;
    window_ = std::make_unique<Main>();
    window_->show();
    // Every page built, as the window's idle building leaves them soon after
    // the first frame: the steps time what the pages do, not their building
    // (bench_page_building times that).
    window_->build_pages();
}

BenchWindow::~BenchWindow() = default;

QWidget *BenchWindow::show_page(const QString &title)
{
    for (int i = 0; i < window_->page_count(); ++i) {
        QWidget *page = window_->page(i);
        // The header's title is the page's first label.
        const QList<QLabel *> labels = page->findChildren<QLabel *>();
        if (!labels.isEmpty() && labels.front()->text() == title) {
            window_->change(i);
            QApplication::processEvents();
            return page;
        }
    }
    return nullptr;
}
