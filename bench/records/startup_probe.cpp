// The program's own start-up (run_tarvelo, the same function main() calls),
// ended the moment the main window has been shown and painted for
// the first time: the process's run time is then the time from process
// start to a visible window. Ends through _Exit, so that tearing the window
// down is not counted; the peak memory is that of a shown window.
#include "app/run_tarvelo.h"

#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

const auto probe_start = std::chrono::steady_clock::now();

double ms_since_start()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - probe_start).count();
}

bool is_main_window(const QWindow *window)
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow *>(widget) && widget->windowHandle() == window)
            return true;
    return false;
}

double application_ms = 0;

// Watches for the first expose of the main window's native window; once it
// has been handled (and so painted), reports and ends the process.
class FirstExposeWatch : public QObject {
protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!built_ms_ && event->type() == QEvent::Show && qobject_cast<QMainWindow *>(watched))
            built_ms_ = ms_since_start();
        if (!done_ && event->type() == QEvent::Expose) {
            auto *window = qobject_cast<QWindow *>(watched);
            if (window && window->isExposed() && is_main_window(window)) {
                done_ = true;
                QTimer::singleShot(0, [built = built_ms_] {
                    std::fprintf(stderr, "from main: application %.1f ms, window built %.1f ms, shown %.1f ms\n",
                                 application_ms, built, ms_since_start());
                    std::fflush(stderr);
                    std::_Exit(0);
                });
            }
        }
        return false;
    }

private:
    bool done_ = false;
    double built_ms_ = 0;
};

void watch_for_window()
{
    application_ms = ms_since_start();
    qApp->installEventFilter(new FirstExposeWatch);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(watch_for_window)

int main(int argc, char **argv)
{
    const int status = run_tarvelo(argc, argv);
    std::fprintf(stderr, "the program ended before its window was shown (status %d)\n", status);
    return status == 0 ? 3 : status;
}
