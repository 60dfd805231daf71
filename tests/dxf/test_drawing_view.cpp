#include "dxf/drawing/drawing_geometry.h"
#include "dxf/drawing/drawing_renderer.h"
#include "dxf/drawing/drawing_view.h"
#include "tests/support/test_support.h"

#include <QHBoxLayout>
#include <QHelpEvent>
#include <QSplitter>
#include <QTableWidget>
#include <QToolTip>
#include <QWheelEvent>
#include <QtTest>

#include <chrono>
#include <cmath>
#include <limits>
#include <memory>

namespace {

const QColor BACKGROUND(0x11, 0x18, 0x27);

// Two walls crossing at the origin and a column in a corner.
std::shared_ptr<const DrawingGeometry> walls()
{
    auto geometry = std::make_shared<DrawingGeometry>();
    geometry->set_layer_colour("Duvar", 1);
    geometry->set_layer_colour("Aks", 3);
    geometry->add_line(geometry->layer_index("Duvar"), -40, 0, 40, 0);
    geometry->add_line(geometry->layer_index("Aks"), 0, -30, 0, 30);
    geometry->add_insert(geometry->layer_index("Kolon"), 40, 30);
    return geometry;
}

// The view, shown at `size` and painted.
void show(DrawingView &view, QSize size = QSize(400, 300))
{
    view.resize(size);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
}

// Long enough that a view told to wait this long after a move stays moving
// for the rest of a test.
constexpr std::chrono::milliseconds HELD_MOVING = std::chrono::hours(1);

QPointF pixel_of(const DrawingView &view, double x, double y) { return view.viewport().to_pixel(x, y, view.size()); }

void wheel(DrawingView &view, QPointF at, int degrees_times_eight)
{
    QWheelEvent event(at, view.mapToGlobal(at), QPoint(), QPoint(0, degrees_times_eight), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&view, &event);
}

// The tooltip the view shows when the pointer rests at `at`; empty for none.
QString tooltip_at(DrawingView &view, QPoint at)
{
    view.repaint();
    QToolTip::hideText();
    if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); }))
        return QStringLiteral("<an earlier tooltip stays>");
    QHelpEvent event(QEvent::ToolTip, at, view.mapToGlobal(at));
    QApplication::sendEvent(&view, &event);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

void compare_viewports(const DrawingViewport &actual, const DrawingViewport &expected)
{
    QCOMPARE(actual.scale, expected.scale);
    QCOMPARE(actual.centre_x, expected.centre_x);
    QCOMPARE(actual.centre_y, expected.centre_y);
}

} // namespace

class TestDrawingView : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void asks_for_a_drawing_before_one();
    void fits_the_drawing_when_placed();
    void wheel_zooms_about_the_pointer();
    void drag_pans();
    void resize_keeps_the_zoom();
    void double_click_fits_again();
    void moving_frames_then_the_exact_picture();
    void selected_layers_in_full();
    void tooltip_names_the_layer();
    void exact_picture_drawn_off_the_gui_thread();
    void undrawable_entities_named_in_the_corner_data();
    void undrawable_entities_named_in_the_corner();
};

void TestDrawingView::asks_for_a_drawing_before_one()
{
    DrawingView view;
    show(view);
    const QImage image = view.grab().toImage();
    const QString hint = QStringLiteral("Bir DXF dosyası yükleyin.");
    QRect text = QFontMetrics(view.font()).boundingRect(view.rect(), Qt::AlignCenter, hint);
    text.adjust(-2, -2, 2, 2);
    int inside = 0, outside = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const bool ink = image.pixelColor(x, y) != BACKGROUND;
            (text.contains(x, y) ? inside : outside) += ink ? 1 : 0;
        }
    }
    // The text is written, and only where the centred text goes.
    QVERIFY2(inside > 50, qPrintable(QString::number(inside)));
    QCOMPARE(outside, 0);
    QVERIFY(text.width() > 100);
    QVERIFY(std::abs(text.center().x() - view.width() / 2) <= 3);
}

void TestDrawingView::fits_the_drawing_when_placed()
{
    // As the page will hold it: beside the results table in a splitter.
    QWidget page;
    auto *layout = new QHBoxLayout(&page);
    auto *splitter = new QSplitter;
    splitter->addWidget(new QTableWidget(3, 4));
    auto *view = new DrawingView;
    splitter->addWidget(view);
    splitter->setSizes({200, 400});
    layout->addWidget(splitter);
    // Given its drawing before the page is shown, so before it has its size.
    view->set_geometry(walls());
    page.resize(700, 400);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QVERIFY(view->width() > 300);

    const QImage image = view->grab().toImage();
    compare_viewports(view->viewport(), fitted_viewport(walls()->bounds(), view->size()));
    // The wall runs across the view through its middle, the axis from top
    // to bottom, with a margin left at each end.
    const int middle_row = image.height() / 2, middle_column = image.width() / 2;
    int wall = 0, axis = 0;
    for (int x = 0; x < image.width(); ++x)
        wall += image.pixelColor(x, middle_row) == QColor(Qt::red) ? 1 : 0;
    for (int y = 0; y < image.height(); ++y)
        axis += image.pixelColor(middle_column, y) == QColor(Qt::green) ? 1 : 0;
    QVERIFY2(wall > image.width() / 2 && wall < image.width(), qPrintable(QString::number(wall)));
    QVERIFY2(axis > image.height() / 2 && axis < image.height(), qPrintable(QString::number(axis)));
    QCOMPARE(image.pixelColor(2, 2), BACKGROUND);
}

void TestDrawingView::wheel_zooms_about_the_pointer()
{
    DrawingView view;
    view.set_geometry(walls());
    show(view);
    const DrawingViewport fitted = view.viewport();
    for (const QPointF at : {QPointF(70.5, 40.25), QPointF(390, 290), QPointF(200, 150)}) {
        const Point before = view.viewport().to_drawing(at, view.size());
        const double scale = view.viewport().scale;
        wheel(view, at, 120);
        QVERIFY(std::abs(view.viewport().scale / scale - 1.2) < 1e-9);
        const QPointF now = pixel_of(view, before.x, before.y);
        QVERIFY2(
            std::abs(now.x() - at.x()) < 1e-6 && std::abs(now.y() - at.y()) < 1e-6,
            qPrintable(QStringLiteral("(%1, %2) moved to (%3, %4)").arg(at.x()).arg(at.y()).arg(now.x()).arg(now.y())));
    }
    // Turning back zooms out about the pointer as well.
    const Point before = view.viewport().to_drawing(QPointF(10, 20), view.size());
    wheel(view, QPointF(10, 20), -360);
    QVERIFY(std::abs(view.viewport().scale / fitted.scale - 1.0) < 1e-9);
    const QPointF now = pixel_of(view, before.x, before.y);
    QVERIFY(std::abs(now.x() - 10) < 1e-6 && std::abs(now.y() - 20) < 1e-6);
}

void TestDrawingView::drag_pans()
{
    DrawingView view;
    view.set_geometry(walls());
    show(view);
    const Point grabbed = view.viewport().to_drawing(QPointF(100, 100), view.size());
    QTest::mousePress(&view, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    QTest::mouseMove(&view, QPoint(150, 120));
    QTest::mouseMove(&view, QPoint(180, 60));
    QTest::mouseRelease(&view, Qt::LeftButton, Qt::NoModifier, QPoint(180, 60));
    const QPointF now = pixel_of(view, grabbed.x, grabbed.y);
    QVERIFY2(std::abs(now.x() - 180) < 1e-6 && std::abs(now.y() - 60) < 1e-6,
             qPrintable(QStringLiteral("(%1, %2)").arg(now.x()).arg(now.y())));
    // Moving without a button held pans nothing.
    const DrawingViewport after = view.viewport();
    QTest::mouseMove(&view, QPoint(20, 20));
    compare_viewports(view.viewport(), after);
}

void TestDrawingView::resize_keeps_the_zoom()
{
    DrawingView view;
    view.set_geometry(walls());
    show(view);
    wheel(view, QPointF(120, 80), 240);
    const DrawingViewport zoomed = view.viewport();
    view.resize(640, 200);
    QTest::qWait(1);
    QCOMPARE(view.size(), QSize(640, 200));
    compare_viewports(view.viewport(), zoomed);
}

void TestDrawingView::double_click_fits_again()
{
    DrawingView view;
    view.set_geometry(walls());
    show(view);
    wheel(view, QPointF(120, 80), 480);
    QTest::mousePress(&view, Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    QTest::mouseMove(&view, QPoint(90, 10));
    QTest::mouseRelease(&view, Qt::LeftButton, Qt::NoModifier, QPoint(90, 10));
    view.resize(500, 260);
    QTest::mouseDClick(&view, Qt::LeftButton, Qt::NoModifier, QPoint(90, 10));
    compare_viewports(view.viewport(), fitted_viewport(walls()->bounds(), QSize(500, 260)));
}

void TestDrawingView::moving_frames_then_the_exact_picture()
{
    const std::shared_ptr<const DrawingGeometry> geometry = walls();
    DrawingView view;
    view.set_geometry(geometry);
    show(view);
    const QPoint on_wall = pixel_of(view, -20, 0).toPoint();
    QCOMPARE(view.layer_near(on_wall), std::optional<QString>(QStringLiteral("Duvar")));
    // Zoomed about a point of the wall: while the view moves, the last
    // picture, scaled about that point, still shows the wall under it.
    // The view is held moving however slowly this runs.
    view.set_rest_interval(HELD_MOVING);
    wheel(view, on_wall, 360);
    const QImage moving = view.grab().toImage();
    QCOMPARE(moving.pixelColor(on_wall), QColor(Qt::red));
    QCOMPARE(view.layer_near(on_wall), std::nullopt);
    const QImage exact = DrawingRenderer().render(*geometry, view.viewport(), view.size());
    QVERIFY(moving != exact);
    // At rest, the exact picture of the zoomed view, and its tooltips.
    view.set_rest_interval(std::chrono::milliseconds(0));
    QTRY_COMPARE_WITH_TIMEOUT(view.grab().toImage().convertToFormat(QImage::Format_RGB32), exact, program_wait_ms);
    QCOMPARE(view.layer_near(on_wall), std::optional<QString>(QStringLiteral("Duvar")));
}

void TestDrawingView::selected_layers_in_full()
{
    DrawingView view;
    view.set_geometry(walls());
    show(view);
    const QPointF wall = pixel_of(view, -20, 0);
    const QPointF axis = pixel_of(view, 0, 15);
    const auto colour_at = [&](QPointF at) {
        return view.grab().toImage().pixelColor(static_cast<int>(at.x()), static_cast<int>(at.y()));
    };
    QCOMPARE(colour_at(wall), QColor(Qt::red));
    QCOMPARE(colour_at(axis), QColor(Qt::green));
    view.set_selected_layers({QStringLiteral("Aks"), QStringLiteral("yok böyle katman")});
    const QColor dimmed = colour_at(wall);
    QVERIFY2(dimmed.red() < 120 && dimmed.red() > BACKGROUND.red(), qPrintable(dimmed.name()));
    QCOMPARE(colour_at(axis), QColor(Qt::green));
    view.set_selected_layers({});
    QCOMPARE(colour_at(wall), QColor(Qt::red));
}

void TestDrawingView::tooltip_names_the_layer()
{
    DrawingView view;
    view.set_geometry(walls());
    show(view);
    const QPoint wall = pixel_of(view, -20, 0).toPoint();
    const QPoint axis = pixel_of(view, 0, -20).toPoint();
    const QPoint column = pixel_of(view, 40, 30).toPoint();
    QCOMPARE(tooltip_at(view, wall), QStringLiteral("Duvar"));
    QCOMPARE(tooltip_at(view, wall + QPoint(0, 3)), QStringLiteral("Duvar"));
    QCOMPARE(tooltip_at(view, axis + QPoint(-2, 0)), QStringLiteral("Aks"));
    QCOMPARE(tooltip_at(view, column + QPoint(3, 0)), QStringLiteral("Kolon"));
    QCOMPARE(tooltip_at(view, wall + QPoint(0, 20)), QString());
}

// A drawing of many primitives: a paint shows the quick frame at once and
// starts the exact picture on a thread of its own, shown once it is ready;
// a move meanwhile cancels it for the picture of the newer view.
void TestDrawingView::exact_picture_drawn_off_the_gui_thread()
{
    const std::shared_ptr<const DrawingGeometry> geometry = walls();
    DrawingView view;
    view.set_background_primitives(1);
    view.set_geometry(geometry);
    view.resize(400, 300);
    // Painted before any picture is ready: the background alone.
    QImage background(view.size(), QImage::Format_RGB32);
    background.fill(BACKGROUND);
    QCOMPARE(view.grab().toImage().convertToFormat(QImage::Format_RGB32), background);
    QVERIFY(view.rendering());
    show(view);
    const QImage exact = DrawingRenderer().render(*geometry, view.viewport(), view.size());
    QTRY_COMPARE_WITH_TIMEOUT(view.grab().toImage().convertToFormat(QImage::Format_RGB32), exact, program_wait_ms);
    QTRY_VERIFY_WITH_TIMEOUT(!view.rendering(), program_wait_ms);
    const QPoint on_wall = pixel_of(view, -20, 0).toPoint();
    QCOMPARE(view.layer_near(on_wall), std::optional<QString>(QStringLiteral("Duvar")));

    // Zoomed while the picture of a change is being drawn: that picture is
    // cancelled, the quick frame of the last one shows until the picture of
    // the zoomed view is ready.
    view.set_selected_layers({});
    view.repaint();
    QVERIFY(view.rendering());
    view.set_rest_interval(HELD_MOVING);
    wheel(view, on_wall, 360);
    QVERIFY(!view.layer_near(on_wall));
    QCOMPARE(view.grab().toImage().pixelColor(on_wall), QColor(Qt::red));
    const QImage zoomed = DrawingRenderer().render(*geometry, view.viewport(), view.size());
    QVERIFY(zoomed != exact);
    view.set_rest_interval(std::chrono::milliseconds(0));
    QTRY_COMPARE_WITH_TIMEOUT(view.grab().toImage().convertToFormat(QImage::Format_RGB32), zoomed, program_wait_ms);
    QTRY_VERIFY_WITH_TIMEOUT(!view.rendering(), program_wait_ms);
    QCOMPARE(view.layer_near(on_wall), std::optional<QString>(QStringLiteral("Duvar")));

    // A new drawing waits for no picture of the old one.
    view.set_geometry(nullptr);
    QVERIFY(!view.rendering());
}

void TestDrawingView::undrawable_entities_named_in_the_corner_data()
{
    QTest::addColumn<int>("undrawable");
    QTest::addColumn<QString>("note");
    QTest::newRow("every entity drawn") << 0 << QString();
    QTest::newRow("one beyond single precision") << 1 << QStringLiteral("1 öğe çizilemedi");
    QTest::newRow("three of infinity and beyond") << 3 << QStringLiteral("3 öğe çizilemedi");
}

// Counted entities that can't be drawn (a coordinate beyond single
// precision, an infinite one) are named in the view's lower left corner,
// in the exact picture and in the quick one while the view moves.
void TestDrawingView::undrawable_entities_named_in_the_corner()
{
    QFETCH(int, undrawable);
    QFETCH(QString, note);
    auto geometry = std::make_shared<DrawingGeometry>();
    const std::size_t wall = geometry->layer_index("Duvar");
    geometry->add_line(wall, 0, 0, 10, 0);
    const double infinity = std::numeric_limits<double>::infinity();
    const Point far[] = {{0, 0}, {1e300, 0}};
    for (int i = 0; i < undrawable; ++i) {
        if (i % 3 == 0)
            geometry->add_line(wall, 0, 0, 1e300, 0);
        else if (i % 3 == 1)
            geometry->add_insert(wall, infinity, 0);
        else
            geometry->add_polyline(wall, far, true);
    }
    QCOMPARE(geometry->unshown(), static_cast<std::size_t>(undrawable));
    DrawingView view;
    view.set_geometry(geometry);
    show(view);
    QCOMPARE(view.unshown_note(), note);

    // Pixels of text in the lower left corner, where the drawing, fitted to
    // its one wall across the middle, leaves the background.
    const auto corner_ink = [&view] {
        const QImage image = view.grab().toImage();
        const QRect corner(0, image.height() - 30, image.width() / 3, 30);
        int ink = 0;
        for (int y = corner.top(); y <= corner.bottom(); ++y)
            for (int x = corner.left(); x <= corner.right(); ++x)
                ink += image.pixelColor(x, y) != BACKGROUND ? 1 : 0;
        return ink;
    };
    const QRect wall_box = QRectF(pixel_of(view, 0, 0), pixel_of(view, 10, 0)).toAlignedRect().adjusted(-1, -1, 1, 1);
    QVERIFY(!wall_box.intersects(QRect(0, view.height() - 30, view.width() / 3, 30)));
    const int exact = corner_ink();
    wheel(view, QPointF(view.width() / 2.0, view.height() / 2.0), -120);
    const int moving = corner_ink();
    if (note.isEmpty()) {
        QCOMPARE(exact, 0);
        QCOMPARE(moving, 0);
    } else {
        QVERIFY2(exact > 30, qPrintable(QString::number(exact)));
        QVERIFY2(moving > 30, qPrintable(QString::number(moving)));
    }
}

QTEST_MAIN(TestDrawingView)
#include "test_drawing_view.moc"
