#include "window/main_window.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QScreen>
#include <QStackedWidget>
#include <QtTest>

// The window on the screen this test runs on (the offscreen platform's
// screen, configured per run): a large screen keeps the first size and the
// minimum size; a small one (a 1366 x 768 laptop with its taskbar, a Full HD
// screen at 150 %) gets a window within its work area in which every button
// and input of every page can be reached.
class TestWindowSize : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void the_window_fits_the_work_area();
    void every_control_of_every_page_is_inside_the_window();
};

namespace {

QSize room_on_screen() { return QGuiApplication::primaryScreen()->availableGeometry().size() - QSize(16, 48); }

bool large_screen()
{
    const QSize room = room_on_screen();
    return room.width() >= 1380 && room.height() >= 820;
}

} // namespace

void TestWindowSize::the_window_fits_the_work_area()
{
    Main window;
    if (large_screen()) {
        QCOMPARE(window.size(), QSize(1380, 820));
        QCOMPARE(window.minimumSize(), QSize(1180, 720));
        return;
    }
    const QSize room = room_on_screen();
    QVERIFY2(window.width() <= room.width() && window.height() <= room.height(),
             qPrintable(QStringLiteral("%1x%2 in %3x%4")
                            .arg(window.width())
                            .arg(window.height())
                            .arg(room.width())
                            .arg(room.height())));
    QVERIFY(window.minimumWidth() <= room.width() && window.minimumHeight() <= room.height());
    // As large as the work area lets it be, up to the usual size.
    QCOMPARE(window.size(), QSize(1380, 820).boundedTo(room));
}

void TestWindowSize::every_control_of_every_page_is_inside_the_window()
{
    Main window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QRect inside = window.rect();
    for (int page = 0; page < window.stack->count(); ++page) {
        window.change(page);
        QCoreApplication::processEvents();
        QWidget *shown = window.stack->currentWidget();
        QList<QWidget *> controls;
        for (auto *button : shown->findChildren<QAbstractButton *>())
            controls.append(button);
        for (auto *input : shown->findChildren<QLineEdit *>())
            controls.append(input);
        for (QWidget *control : controls) {
            if (!control->isVisibleTo(shown) || qobject_cast<QAbstractItemView *>(control->parentWidget()))
                continue;
            const QRect at(control->mapTo(&window, QPoint(0, 0)), control->size());
            QVERIFY2(inside.contains(at) && control->visibleRegion().boundingRect().size() == control->size(),
                     qPrintable(QStringLiteral("page %1: \"%2\" (%3) at %4,%5 %6x%7, window %8x%9")
                                    .arg(page)
                                    .arg(control->property("text").toString(), control->metaObject()->className())
                                    .arg(at.x())
                                    .arg(at.y())
                                    .arg(at.width())
                                    .arg(at.height())
                                    .arg(inside.width())
                                    .arg(inside.height())));
        }
    }
}

QTEST_MAIN(TestWindowSize)
#include "test_window_size.moc"
