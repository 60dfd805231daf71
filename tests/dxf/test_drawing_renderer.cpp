#include "core/file_error.h"
#include "dxf/drawing/drawing_geometry.h"
#include "dxf/drawing/drawing_index.h"
#include "dxf/drawing/drawing_picture.h"
#include "dxf/drawing/drawing_renderer.h"
#include "dxf/drawing/preview_sink.h"
#include "dxf/thread_team.h"
#include "tests/dxf/drawing_builders.h"

#include <QTemporaryDir>
#include <QPainter>
#include <QtTest>

#include <atomic>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

const QColor BACKGROUND(0x11, 0x18, 0x27);
const QColor RED(255, 0, 0);
const QColor GREEN(0, 255, 0);
const QColor BLUE(0, 0, 255);

// `colour` over the background with the given weight, as a dimmed line or
// a translucent fill shows it.
QColor over_background(const QColor &colour, double weight)
{
    const auto mix = [weight](int value, int background) {
        return static_cast<int>(std::lround(background + (value - background) * weight));
    };
    return QColor(mix(colour.red(), BACKGROUND.red()), mix(colour.green(), BACKGROUND.green()),
                  mix(colour.blue(), BACKGROUND.blue()));
}

QString text(const QColor &colour) { return colour.name(); }

bool near(const QColor &a, const QColor &b, int tolerance = 1)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

#define COMPARE_PIXEL(image, x, y, expected)                                                                           \
    QVERIFY2(near((image).pixelColor((x), (y)), (expected)),                                                           \
             qPrintable(QStringLiteral("pixel (%1, %2) is %3, not %4")                                                 \
                            .arg(x)                                                                                    \
                            .arg(y)                                                                                    \
                            .arg(text((image).pixelColor((x), (y))), text(expected))))

// A floor plate of 100 by 50 drawing units, its top edge a wall drawn
// again on another layer, a door marker at its centre and a short beam in
// the upper left.
DrawingGeometry plate()
{
    DrawingGeometry geometry;
    const std::size_t floor = geometry.layer_index("Doseme");
    const std::size_t door = geometry.layer_index("Kapi");
    const std::size_t beam = geometry.layer_index("Kiris");
    geometry.set_layer_colour("Doseme", 3);
    geometry.set_layer_colour("Kapi", 5);
    geometry.set_layer_colour("Kiris", 1);
    const std::vector<Point> outline = {{0, 0}, {100, 0}, {100, 50}, {0, 50}};
    geometry.add_polyline(floor, outline, true);
    geometry.add_insert(door, 50, 25);
    geometry.add_line(beam, 0, 45, 30, 45);
    return geometry;
}

// Thousands of lines, polylines, overlapping fills and markers scattered
// over 1000 by 600 units on three layers, the same for the same seed; long
// lines across the drawing among them.
DrawingGeometry scattered(unsigned seed)
{
    DrawingGeometry geometry;
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> x(0, 1000), y(0, 600), step(-15, 15);
    const std::size_t layers[] = {geometry.layer_index("Duvar"), geometry.layer_index("Doseme"),
                                  geometry.layer_index("Kapi")};
    geometry.set_layer_colour("Duvar", 1);
    geometry.set_layer_colour("Doseme", 3);
    geometry.set_layer_colour("Kapi", 5);
    for (int i = 0; i < 6000; ++i) {
        const std::size_t layer = layers[static_cast<std::size_t>(i) % 3];
        const double at_x = x(random), at_y = y(random);
        switch (i % 5) {
        case 0:
            geometry.add_line(layer, at_x, at_y, at_x + step(random), at_y + step(random));
            break;
        case 1:
            if (i % 200 == 1)
                geometry.add_line(layer, at_x, 0, 1000 - at_x, 600);
            else
                geometry.add_insert(layer, at_x, at_y);
            break;
        default: {
            std::vector<Point> vertices;
            for (int k = 0; k < 3 + i % 4; ++k)
                vertices.push_back({at_x + step(random), at_y + step(random)});
            geometry.add_polyline(layer, vertices, i % 5 != 2);
            break;
        }
        }
    }
    return geometry;
}

} // namespace

class TestDrawingRenderer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void fits_the_drawing_y_up();
    void selection_dims_the_other_layers();
    void switched_off_layers_dimmed();
    void stacked_fills_as_painted_one_by_one();
    void line_without_gaps_across_the_picture();
    void layer_at_the_nearest_line();
    void picture_for_a_view_drawn_later_or_cancelled();
    void picture_with_legend_written_as_png();
    void surveyed_plan_zooms_without_jitter_data();
    void surveyed_plan_zooms_without_jitter();
    void index_draws_the_same_picture_data();
    void index_draws_the_same_picture();
    void changed_geometry_drops_its_index();
    void unwritable_png_is_a_file_error();
};

void TestDrawingRenderer::fits_the_drawing_y_up()
{
    const DrawingGeometry geometry = plate();
    const QSize size(210, 110);
    DrawingRenderer renderer;
    const QImage image = renderer.render(geometry, fitted_viewport(geometry.bounds(), size), size);
    QCOMPARE(image.size(), size);
    // A margin of 4% on each side leaves 193.2 by 101.2 pixels: the plate
    // is scaled by 1.932 and centred at (105, 55), so its edges lie at
    // x = 8.4 and 201.6, y = 6.7 and 103.3.
    COMPARE_PIXEL(image, 8, 80, GREEN);
    COMPARE_PIXEL(image, 201, 80, GREEN);
    COMPARE_PIXEL(image, 150, 6, GREEN);
    COMPARE_PIXEL(image, 150, 103, GREEN);
    COMPARE_PIXEL(image, 7, 80, BACKGROUND);
    COMPARE_PIXEL(image, 202, 80, BACKGROUND);
    COMPARE_PIXEL(image, 150, 5, BACKGROUND);
    COMPARE_PIXEL(image, 150, 104, BACKGROUND);
    // Inside, the translucent fill of the floor's colour.
    COMPARE_PIXEL(image, 150, 80, over_background(GREEN, 0.2));
    // The beam at y = 45 is in the upper part of the picture, row 16.4.
    COMPARE_PIXEL(image, 40, 16, RED);
    COMPARE_PIXEL(image, 40, 93, over_background(GREEN, 0.2));
    // The door's ring, three pixels around the centre, the centre itself
    // left to the fill.
    COMPARE_PIXEL(image, 108, 55, BLUE);
    COMPARE_PIXEL(image, 105, 52, BLUE);
    COMPARE_PIXEL(image, 105, 55, over_background(GREEN, 0.2));
}

void TestDrawingRenderer::selection_dims_the_other_layers()
{
    DrawingGeometry geometry;
    geometry.set_layer_colour("A", 1);
    geometry.set_layer_colour("B", 3);
    // A cross: A horizontal, B vertical, B drawn after A.
    geometry.add_line(geometry.layer_index("A"), -10, 0, 10, 0);
    geometry.add_line(geometry.layer_index("B"), 0, -10, 0, 10);
    const QSize size(101, 101);
    const DrawingViewport view{0.0, 0.0, 5.0};
    DrawingRenderer renderer;

    QImage all = renderer.render(geometry, view, size);
    COMPARE_PIXEL(all, 20, 50, RED);
    COMPARE_PIXEL(all, 50, 20, GREEN);
    // An empty selection, or one that selects nothing, draws all in full.
    QImage none = renderer.render(geometry, view, size, LayerSelection{false, false});
    QCOMPARE(none, all);

    QImage only_a = renderer.render(geometry, view, size, LayerSelection{true});
    COMPARE_PIXEL(only_a, 20, 50, RED);
    COMPARE_PIXEL(only_a, 50, 20, over_background(GREEN, 0.3));
    // The selected layer stays on top where the two cross.
    COMPARE_PIXEL(only_a, 50, 50, RED);

    QImage only_b = renderer.render(geometry, view, size, LayerSelection{false, true});
    COMPARE_PIXEL(only_b, 20, 50, over_background(RED, 0.3));
    COMPARE_PIXEL(only_b, 50, 20, GREEN);
    COMPARE_PIXEL(only_b, 50, 50, GREEN);
}

void TestDrawingRenderer::switched_off_layers_dimmed()
{
    DrawingGeometry geometry;
    geometry.set_layer_colour("Kapali", -1);
    geometry.add_line(geometry.layer_index("Kapali"), -10, 0, 10, 0);
    geometry.add_line(geometry.layer_index("Acik"), 0, -10, 0, 10);
    geometry.set_layer_colour("Acik", 3);
    const QSize size(101, 101);
    const DrawingViewport view{0.0, 0.0, 5.0};
    DrawingRenderer renderer;
    QImage image = renderer.render(geometry, view, size);
    COMPARE_PIXEL(image, 20, 50, over_background(RED, 0.3));
    COMPARE_PIXEL(image, 50, 20, GREEN);
    // Selected, a switched-off layer is drawn in full.
    image = renderer.render(geometry, view, size, LayerSelection{true, false});
    COMPARE_PIXEL(image, 20, 50, RED);
    COMPARE_PIXEL(image, 50, 20, over_background(GREEN, 0.3));
}

void TestDrawingRenderer::stacked_fills_as_painted_one_by_one()
{
    // Sixty squares on top of each other, of three colours in turn.
    DrawingGeometry geometry;
    const std::vector<std::string> layers = {"R", "G", "B"};
    const std::vector<QColor> colours = {RED, GREEN, BLUE};
    for (std::size_t i = 0; i < layers.size(); ++i)
        geometry.set_layer_colour(layers[i], static_cast<int>(i) * 2 + 1);
    const std::vector<Point> square = {{-10, -10}, {10, -10}, {10, 10}, {-10, 10}};
    for (int i = 0; i < 60; ++i)
        geometry.add_polyline(geometry.layer_index(layers[i % 3]), square, true);
    const QImage image = DrawingRenderer().render(geometry, DrawingViewport{0.0, 0.0, 4.0}, QSize(100, 100));

    // Painted layer by layer, each layer's squares in order, each at 20%.
    double red = BACKGROUND.red(), green = BACKGROUND.green(), blue = BACKGROUND.blue();
    for (const QColor &colour : colours) {
        for (int i = 0; i < 20; ++i) {
            red += 0.2 * (colour.red() - red);
            green += 0.2 * (colour.green() - green);
            blue += 0.2 * (colour.blue() - blue);
        }
    }
    const QColor expected(static_cast<int>(std::lround(red)), static_cast<int>(std::lround(green)),
                          static_cast<int>(std::lround(blue)));
    COMPARE_PIXEL(image, 50, 50, expected);
    COMPARE_PIXEL(image, 30, 70, expected);
}

void TestDrawingRenderer::line_without_gaps_across_the_picture()
{
    // Shallow and steep lines across every band of the picture.
    for (const auto &[dx, dy] : std::vector<std::pair<double, double>>{{300, 290}, {300, 37}, {11, 290}, {300, -290}}) {
        DrawingGeometry geometry;
        geometry.set_layer_colour("0", 1);
        geometry.add_line(geometry.layer_index("0"), 0, 0, dx, dy);
        const QSize size(320, 320);
        const DrawingViewport view{160.0, 160.0 * (dy < 0 ? -1 : 1), 1.0};
        const QImage image = DrawingRenderer().render(geometry, view, size);
        const bool flat = std::abs(dx) >= std::abs(dy);
        const int steps = static_cast<int>(flat ? std::abs(dx) : std::abs(dy));
        // One pixel of the line in each column (or row) it crosses.
        for (int i = 1; i < steps; ++i) {
            int found = 0;
            for (int k = 0; k < 320; ++k) {
                const QColor pixel = flat ? image.pixelColor(i, k) : image.pixelColor(k, 319 - i);
                found += pixel == RED ? 1 : 0;
            }
            QVERIFY2(found == 1,
                     qPrintable(QStringLiteral("line (%1, %2): %3 pixels at %4").arg(dx).arg(dy).arg(found).arg(i)));
        }
    }
}

void TestDrawingRenderer::layer_at_the_nearest_line()
{
    DrawingGeometry geometry;
    geometry.add_line(geometry.layer_index("Duvar"), 0, 0, 100, 0);
    geometry.add_line(geometry.layer_index("Aks"), 0, 2, 100, 2);
    geometry.add_insert(geometry.layer_index("Kapi"), 50, -20);
    DrawingRenderer renderer;
    // Row 50 shows y = 0, row 48 y = 2; the marker's centre is (50, 70).
    renderer.render(geometry, DrawingViewport{50.0, 0.0, 1.0}, QSize(100, 100));
    QCOMPARE(renderer.layer_at(QPoint(20, 50), 4), std::optional<std::size_t>(0));
    QCOMPARE(renderer.layer_at(QPoint(20, 52), 4), std::optional<std::size_t>(0));
    QCOMPARE(renderer.layer_at(QPoint(20, 47), 4), std::optional<std::size_t>(1));
    QCOMPARE(renderer.layer_at(QPoint(50, 73), 4), std::optional<std::size_t>(2));
    QCOMPARE(renderer.layer_at(QPoint(20, 60), 4), std::nullopt);
    QCOMPARE(renderer.layer_at(QPoint(20, 56), 4), std::nullopt);
    QCOMPARE(renderer.layer_at(QPoint(-30, 50), 4), std::nullopt);
}

// The picture a view renders off the GUI thread and draws later is the one
// paint() draws; a cancelled one is never shown.
void TestDrawingRenderer::picture_for_a_view_drawn_later_or_cancelled()
{
    const DrawingGeometry geometry = plate();
    const QSize size(210, 110);
    const DrawingViewport view = fitted_viewport(geometry.bounds(), size);
    DrawingRenderer painted;
    QImage by_paint(size, QImage::Format_RGB32);
    {
        QPainter painter(&by_paint);
        painted.paint(painter, QRect(QPoint(), size), geometry, view);
    }

    DrawingRenderer later;
    std::atomic<bool> cancel{false};
    QVERIFY(later.render_for(size, 1.0, geometry, view, {}, &cancel));
    QVERIFY(later.shows(view, size));
    QImage by_later(size, QImage::Format_RGB32);
    {
        QPainter painter(&by_later);
        later.paint_last(painter, QRect(QPoint(), size));
    }
    QCOMPARE(by_later, by_paint);

    // Cancelled: no picture counts as shown, and the quick frame of a move
    // shows the background alone.
    cancel = true;
    DrawingViewport zoomed = view;
    zoomed.scale *= 2;
    QVERIFY(!later.render_for(size, 1.0, geometry, zoomed, {}, &cancel));
    QVERIFY(!later.shows(zoomed, size));
    QVERIFY(!later.shows(view, size));
    QImage quick(size, QImage::Format_RGB32);
    {
        QPainter painter(&quick);
        later.paint_moved(painter, QRect(QPoint(), size), view);
    }
    QImage background(size, QImage::Format_RGB32);
    background.fill(drawing_background());
    QCOMPARE(quick, background);

    // Forgotten: nothing shown either.
    painted.forget();
    QVERIFY(!painted.shows(view, size));
}

void TestDrawingRenderer::picture_with_legend_written_as_png()
{
    DrawingGeometry geometry = plate();
    const QSize size(400, 250);
    const QImage picture = drawing_picture(geometry, size).convertToFormat(QImage::Format_RGB32);
    // The drawing at the size asked for, untouched; the legend beside it.
    QCOMPARE(picture.height(), size.height());
    QVERIFY2(picture.width() > size.width() + 40 && picture.width() < size.width() + 300,
             qPrintable(QString::number(picture.width())));
    DrawingRenderer renderer;
    const QImage drawing = renderer.render(geometry, fitted_viewport(geometry.bounds(), size), size);
    QCOMPARE(picture.copy(QRect(QPoint(), size)), drawing);
    // The legend's swatches, in order of name: Doseme, Kapi, Kiris.
    const QRect legend(size.width(), 0, picture.width() - size.width(), 90);
    const auto swatch_row = [&](const QColor &colour) {
        for (int y = legend.top(); y < legend.bottom(); ++y)
            for (int x = legend.left(); x < legend.left() + 35; ++x)
                if (picture.pixelColor(x, y) == colour)
                    return y;
        return -1;
    };
    const int green = swatch_row(GREEN), blue = swatch_row(BLUE), red = swatch_row(RED);
    QVERIFY2(green > 0 && green < blue && blue < red,
             qPrintable(QStringLiteral("%1 %2 %3").arg(green).arg(blue).arg(red)));
    // The names beside them: light text on the legend's box.
    int text_pixels = 0;
    for (int y = legend.top(); y < green + 30; ++y)
        for (int x = legend.left() + 36; x < legend.right(); ++x)
            text_pixels += picture.pixelColor(x, y).lightness() > 160 ? 1 : 0;
    QVERIFY(text_pixels > 20);

    // A drawing without layers has no legend.
    QCOMPARE(drawing_picture(DrawingGeometry(), QSize(50, 40)).size(), QSize(50, 40));
    // More layers than lines of the legend: the rest counted, the height kept.
    DrawingGeometry many = plate();
    for (int i = 0; i < 100; ++i)
        many.add_insert(many.layer_index("Kat " + std::to_string(i)), i, i);
    QCOMPARE(drawing_picture(many, size).height(), size.height());

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("çizim.png"));
    write_drawing_png(path, geometry);
    const QImage written(path);
    QCOMPARE(written.height(), DEFAULT_PICTURE_SIZE.height());
    QVERIFY(written.width() > DEFAULT_PICTURE_SIZE.width());
    QCOMPARE(written.convertToFormat(QImage::Format_RGB32),
             drawing_picture(geometry).convertToFormat(QImage::Format_RGB32));
}

// A building of 30 x 20 m at surveyed coordinates and a door block defined
// at (0, 0), on layers of their own or all on layer "0", the block read
// first or last, made primitive by primitive or read from a drawing in
// pieces: the points far apart on one layer keep origins of their own, so
// that the walls land on their pixel at 2000 pixels a metre, and so does
// the block (relative to one origin, single precision would place the
// walls to within half a metre only).
void TestDrawingRenderer::surveyed_plan_zooms_without_jitter_data()
{
    QTest::addColumn<QString>("block_layer");
    QTest::addColumn<QString>("wall_layer");
    QTest::addColumn<QString>("door_layer");
    QTest::addColumn<bool>("block_first");
    QTest::addColumn<int>("pieces"); // 0: added primitive by primitive
    QTest::addRow("block on a layer of its own") << "0"
                                                 << "Duvar"
                                                 << "Kapi" << true << 0;
    QTest::addRow("layer 0 shared") << "0"
                                    << "0"
                                    << "0" << true << 0;
    QTest::addRow("layer 0 shared, plan first") << "0"
                                                << "0"
                                                << "0" << false << 0;
    QTest::addRow("walls and block on one layer") << "Duvar"
                                                  << "Duvar"
                                                  << "Kapi" << true << 0;
    for (int pieces : {1, 2, 3, 5}) {
        QTest::addRow("layer 0 shared, read in %d pieces", pieces) << "0"
                                                                   << "0"
                                                                   << "0" << true << pieces;
        QTest::addRow("layer 0 shared, plan first, read in %d pieces", pieces) << "0"
                                                                               << "0"
                                                                               << "0" << false << pieces;
    }
}

void TestDrawingRenderer::surveyed_plan_zooms_without_jitter()
{
    QFETCH(QString, block_layer);
    QFETCH(QString, wall_layer);
    QFETCH(QString, door_layer);
    QFETCH(bool, block_first);
    QFETCH(int, pieces);
    const double left = 500000.37, bottom = 4500000.37;
    const std::vector<Point> walls = {
        {left, bottom}, {left + 30, bottom}, {left + 30, bottom + 20}, {left, bottom + 20}};
    const Point door{left + 5.25, bottom};
    DrawingGeometry geometry;
    if (pieces == 0) {
        const auto add_block = [&] {
            const std::size_t block = geometry.layer_index(block_layer.toStdString());
            geometry.add_line(block, 0, 0, 0.9, 0);
            geometry.add_line(block, 0, 0, 0, 2.1);
        };
        const auto add_plan = [&] {
            geometry.add_polyline(geometry.layer_index(wall_layer.toStdString()), walls, true);
            geometry.add_insert(geometry.layer_index(door_layer.toStdString()), door.x, door.y);
        };
        if (block_first)
            add_block();
        add_plan();
        if (!block_first)
            add_block();
    } else {
        const auto number = [](double value) { return QString::number(value, 'f', 2).toStdString(); };
        const std::string b = block_layer.toStdString();
        const std::vector<std::vector<std::string>> block = {
            {"0", "SECTION", "2", "BLOCKS", "0", "BLOCK", "8", b, "2", "KAPI", "10", "0", "20", "0"},
            entity("LINE", {{"8", b}, {"10", "0"}, {"20", "0"}, {"11", "0.9"}, {"21", "0"}}),
            entity("LINE", {{"8", b}, {"10", "0"}, {"20", "0"}, {"11", "0"}, {"21", "2.1"}}),
            {"0", "ENDBLK", "0", "ENDSEC"}};
        const std::vector<std::vector<std::string>> plan = {
            {"0", "SECTION", "2", "ENTITIES"},
            {"0",  "LWPOLYLINE",       "8",  wall_layer.toStdString(), "70", "1",
             "10", number(walls[0].x), "20", number(walls[0].y),       "10", number(walls[1].x),
             "20", number(walls[1].y), "10", number(walls[2].x),       "20", number(walls[2].y),
             "10", number(walls[3].x), "20", number(walls[3].y)},
            entity("INSERT",
                   {{"8", door_layer.toStdString()}, {"2", "KAPI"}, {"10", number(door.x)}, {"20", number(door.y)}}),
            {"0", "ENDSEC"}};
        std::vector<std::vector<std::string>> sections = block_first ? block : plan;
        const std::vector<std::vector<std::string>> &then = block_first ? plan : block;
        sections.insert(sections.end(), then.begin(), then.end());
        sections.push_back({"0", "EOF"});
        TakeOffOptions options;
        options.pieces = static_cast<std::size_t>(pieces);
        options.buffer_bytes = 1 << 16;
        DrawingTakeOff read = dxf_measure_drawing_buffered(join(sections), options);
        geometry = std::move(read.geometry);
        QCOMPARE(geometry.closed_polyline_count(), std::size_t{1});
        QCOMPARE(geometry.segment_count(), std::size_t{6});
        QCOMPARE(geometry.marker_count(), std::size_t{1});
    }
    QVERIFY2(finest_scale(geometry) >= 1000, qPrintable(QString::number(finest_scale(geometry))));

    const QSize size(200, 200);
    DrawingViewport view;
    view.scale = 2000;
    view.centre_x = left + 0.02;   // the left wall 40 pixels left of the centre
    view.centre_y = bottom + 0.02; // the bottom wall 40 pixels below it
    DrawingRenderer renderer;
    const QImage &picture = renderer.render(geometry, view, size);
    // The corner 40 pixels left of and below the centre: the upright line
    // first met in each row, the flat one first met in each column.
    const auto corner_of = [&](const QString &layer_name, const QString &what) {
        const std::optional<std::size_t> layer = geometry.find_layer(layer_name.toStdString());
        const auto on_layer = [&](QPoint pixel) { return renderer.layer_at(pixel, 0) == layer; };
        for (int row : {20, 100, 130}) {
            int found = -1;
            for (int x = 0; x < size.width(); ++x)
                if (on_layer(QPoint(x, row)))
                    found = found < 0 ? x : found;
            QVERIFY2(std::abs(found - 60) <= 1,
                     qPrintable(QStringLiteral("%1, row %2: column %3").arg(what).arg(row).arg(found)));
        }
        for (int column : {80, 150}) {
            int found = -1;
            for (int y = 0; y < size.height(); ++y)
                if (on_layer(QPoint(column, y)))
                    found = found < 0 ? y : found;
            QVERIFY2(std::abs(found - 140) <= 1,
                     qPrintable(QStringLiteral("%1, column %2: row %3").arg(what).arg(column).arg(found)));
        }
    };
    corner_of(wall_layer, QStringLiteral("walls"));
    QCOMPARE(picture.size(), size);
    // The door's marker on its pixel, 5.25 m right of the left wall.
    DrawingViewport at_door = view;
    at_door.centre_x = door.x;
    at_door.centre_y = door.y;
    renderer.render(geometry, at_door, size);
    const std::optional<std::size_t> door_number = geometry.find_layer(door_layer.toStdString());
    // Its ring, three pixels round the centre, below the bottom wall.
    const auto door_pixels = [&](int first_row, int end_row) {
        int pixels = 0;
        for (int y = first_row; y < end_row; ++y)
            for (int x = 90; x <= 110; ++x)
                pixels += renderer.layer_at(QPoint(x, y), 0) == door_number ? 1 : 0;
        return pixels;
    };
    QVERIFY(door_pixels(102, 105) > 0);
    QCOMPARE(door_pixels(106, 130), 0);

    // The block where it is defined, its corner placed as the walls' was.
    DrawingViewport at_block = view;
    at_block.centre_x = 0.02;
    at_block.centre_y = 0.02;
    renderer.render(geometry, at_block, size);
    corner_of(block_layer, QStringLiteral("block"));
}

void TestDrawingRenderer::index_draws_the_same_picture_data()
{
    QTest::addColumn<double>("zoom");
    QTest::addColumn<double>("right");
    QTest::addColumn<double>("up");
    QTest::addColumn<bool>("selection");
    // Zoom over the fitted view and where the centre moves to, in drawing units.
    QTest::newRow("fitted") << 1.0 << 0.0 << 0.0 << false;
    QTest::newRow("fitted, one layer selected") << 1.0 << 0.0 << 0.0 << true;
    QTest::newRow("zoomed 6x into a corner") << 6.0 << -420.0 << 250.0 << false;
    QTest::newRow("zoomed 40x") << 40.0 << 13.0 << -7.0 << false;
    QTest::newRow("zoomed out") << 0.3 << 0.0 << 0.0 << false;
    QTest::newRow("mostly beside the drawing") << 3.0 << 600.0 << 0.0 << true;
}

// The picture through the index is the picture of every primitive in the
// geometry's own order, pixel for pixel, and so is which layer lies where.
void TestDrawingRenderer::index_draws_the_same_picture()
{
    QFETCH(double, zoom);
    QFETCH(double, right);
    QFETCH(double, up);
    QFETCH(bool, selection);
    const DrawingGeometry plain = scattered(7);
    DrawingGeometry indexed = scattered(7);
    dxf::ThreadTeam team(3);
    indexed.make_index(team);
    QVERIFY(indexed.index() != nullptr && plain.index() == nullptr);
    for (std::size_t layer = 0; layer < 3; ++layer) {
        QVERIFY(indexed.index()->find(layer, PrimitiveList::segments) != nullptr);
        QVERIFY(indexed.index()->find(layer, PrimitiveList::closed_polylines) != nullptr);
    }

    const QSize size(320, 200);
    DrawingViewport view = fitted_viewport(plain.bounds(), size);
    view.scale *= zoom;
    view.centre_x += right;
    view.centre_y += up;
    const LayerSelection selected = selection ? LayerSelection{false, true} : LayerSelection{};
    DrawingRenderer by_list, by_index;
    const QImage &expected = by_list.render(plain, view, size, selected);
    const QImage &actual = by_index.render(indexed, view, size, selected);
    QCOMPARE(actual, expected);
    int lines = 0;
    for (int y = 0; y < size.height(); y += 3) {
        for (int x = 0; x < size.width(); x += 3) {
            const std::optional<std::size_t> layer = by_list.layer_at(QPoint(x, y), 1);
            QCOMPARE(by_index.layer_at(QPoint(x, y), 1), layer);
            lines += layer ? 1 : 0;
        }
    }
    QVERIFY(lines > 20);
}

void TestDrawingRenderer::changed_geometry_drops_its_index()
{
    DrawingGeometry geometry = scattered(3);
    dxf::ThreadTeam team(1);
    geometry.make_index(team);
    QVERIFY(geometry.index() != nullptr);
    geometry.add_line(0, 0, 0, 5, 5);
    QVERIFY(geometry.index() == nullptr);
    geometry.make_index(team);
    geometry.append(scattered(4));
    QVERIFY(geometry.index() == nullptr);
}

void TestDrawingRenderer::unwritable_png_is_a_file_error()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("yok/çizim.png"));
    QVERIFY_THROWS_EXCEPTION(FileError, write_drawing_png(path, plate(), QSize(40, 30)));
    QVERIFY(!QFile::exists(path));
}

QTEST_MAIN(TestDrawingRenderer)
#include "test_drawing_renderer.moc"
