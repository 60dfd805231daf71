#include "dxf/drawing/drawing_geometry.h"
#include "dxf/thread_team.h"

#include <QtTest>

#include <cmath>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr double not_a_number = std::numeric_limits<double>::quiet_NaN();

// One primitive of a drawing as a reader would hand it over, or a colour
// entry of its LAYER table.
struct Step {
    enum Kind { Line, Polyline, Insert, Colour } kind = Line;
    std::string layer;
    std::vector<Point> points;
    bool closed = false;
    int colour = 0;
};

void apply(DrawingGeometry &geometry, const Step &step)
{
    if (step.kind == Step::Colour) {
        geometry.set_layer_colour(step.layer, step.colour);
        return;
    }
    const std::size_t layer = geometry.layer_index(step.layer);
    const std::vector<Point> &p = step.points;
    if (step.kind == Step::Line)
        geometry.add_line(layer, p[0].x, p[0].y, p[1].x, p[1].y);
    else if (step.kind == Step::Insert)
        geometry.add_insert(layer, p[0].x, p[0].y);
    else
        geometry.add_polyline(layer, p, step.closed);
}

// A drawing far from the coordinate origin, as surveyed site plans are, with
// layers that first appear late and colours set twice; with `many_layers`,
// on that many layers instead of a few; with `blocks`, every other
// primitive at the coordinate origin, as blocks are defined, on the same
// layers.
std::vector<Step> random_drawing(unsigned seed, int count, int many_layers = 0, bool blocks = false)
{
    std::mt19937 random(seed);
    const auto coordinate = [&](double base) {
        return base + std::uniform_real_distribution<double>(-800, 800)(random);
    };
    bool at_origin = false;
    const auto point = [&] {
        return at_origin ? Point{coordinate(0.0), coordinate(0.0)} : Point{coordinate(512000.0), coordinate(4410000.0)};
    };
    std::vector<std::string> layers = {"0", "DUVAR", "Döşeme", "KAPI", "Aks", "Ölçü", ""};
    if (many_layers > 0) {
        layers.clear();
        for (int i = 0; i < many_layers; ++i)
            layers.push_back("Kat " + std::to_string(i * 7919 % many_layers));
    }
    std::vector<Step> steps;
    for (int i = 0; i < count; ++i) {
        at_origin = blocks && random() % 2 == 0;
        Step step;
        // Later steps reach further layers, so pieces meet layers in new orders.
        step.layer = layers[random()
                            % std::min<std::size_t>(
                                layers.size(),
                                2 + static_cast<std::size_t>(i) * layers.size() / static_cast<std::size_t>(count))];
        switch (random() % 7) {
        case 0:
        case 1:
            step.kind = Step::Line;
            step.points = {point(), point()};
            break;
        case 2:
        case 3:
        case 4:
            step.kind = Step::Polyline;
            step.closed = random() % 2 == 0;
            for (unsigned v = 0, n = 1 + random() % 7; v < n; ++v)
                step.points.push_back(point());
            break;
        case 5:
            step.kind = Step::Insert;
            step.points = {point()};
            break;
        default:
            step.kind = Step::Colour;
            step.colour = static_cast<int>(random() % 511) - 255;
            break;
        }
        steps.push_back(step);
    }
    return steps;
}

// The points of both geometries lie within `tolerance` of each other, in
// the same layers, parts and order, and everything else is the same.
void compare(const DrawingGeometry &actual, const DrawingGeometry &expected, double tolerance)
{
    QCOMPARE(actual.layer_names(), expected.layer_names());
    QCOMPARE(actual.layers().size(), expected.layers().size());
    QCOMPARE(actual.far_parts().size(), expected.far_parts().size());
    QCOMPARE(actual.unshown(), expected.unshown());
    QCOMPARE(actual.bounds().empty, expected.bounds().empty);
    QCOMPARE(actual.bounds().min_x, expected.bounds().min_x);
    QCOMPARE(actual.bounds().min_y, expected.bounds().min_y);
    QCOMPARE(actual.bounds().max_x, expected.bounds().max_x);
    QCOMPARE(actual.bounds().max_y, expected.bounds().max_y);
    const LayerGeometry *layer_a = nullptr;
    const LayerGeometry *layer_b = nullptr;
    const auto same_points = [&](const std::vector<DrawingPoint> &a, const std::vector<DrawingPoint> &b) {
        QCOMPARE(a.size(), b.size());
        for (std::size_t i = 0; i < a.size(); ++i) {
            const Point pa = layer_a->absolute(a[i]);
            const Point pb = layer_b->absolute(b[i]);
            if (std::abs(pa.x - pb.x) <= tolerance && std::abs(pa.y - pb.y) <= tolerance)
                continue;
            QFAIL(qPrintable(QStringLiteral("point %1: (%2, %3) against (%4, %5)")
                                 .arg(i)
                                 .arg(pa.x, 0, 'f', 6)
                                 .arg(pa.y, 0, 'f', 6)
                                 .arg(pb.x, 0, 'f', 6)
                                 .arg(pb.y, 0, 'f', 6)));
        }
    };
    for (std::size_t i = 0; i < actual.layers().size(); ++i) {
        const std::vector<std::size_t> parts_a = actual.parts_of(i);
        const std::vector<std::size_t> parts_b = expected.parts_of(i);
        QCOMPARE(parts_a.size(), parts_b.size());
        for (std::size_t k = 0; k < parts_a.size(); ++k) {
            const LayerGeometry &a = actual.part(parts_a[k]);
            const LayerGeometry &b = expected.part(parts_b[k]);
            QCOMPARE(actual.layer_of_part(parts_a[k]), i);
            layer_a = &a;
            layer_b = &b;
            std::vector<DrawingPoint> ends_a, ends_b;
            for (const DrawingSegment &s : a.segments)
                ends_a.insert(ends_a.end(), {s.start, s.end});
            for (const DrawingSegment &s : b.segments)
                ends_b.insert(ends_b.end(), {s.start, s.end});
            same_points(ends_a, ends_b);
            same_points(a.open_polylines.vertices(), b.open_polylines.vertices());
            QCOMPARE(a.open_polylines.ends(), b.open_polylines.ends());
            same_points(a.closed_polylines.vertices(), b.closed_polylines.vertices());
            QCOMPARE(a.closed_polylines.ends(), b.closed_polylines.ends());
            same_points(a.markers, b.markers);
        }
        const std::string &name = actual.layer_names()[i];
        QCOMPARE(actual.layer_colour(name), expected.layer_colour(name));
    }
}

} // namespace

class TestDrawingGeometry : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void keeps_primitives_per_layer();
    void points_relative_to_the_first();
    void undrawable_points_are_counted();
    void places_far_apart_keep_origins_of_their_own();
    void colours_by_layer_name();
    void merged_pieces_as_one_read_data();
    void merged_pieces_as_one_read();
    void joined_pieces_drop_what_no_longer_fits();
    void at_most_sixteen_bytes_a_segment_data();
    void at_most_sixteen_bytes_a_segment();
    void layers_without_polylines_hold_no_runs_data();
    void layers_without_polylines_hold_no_runs();
};

void TestDrawingGeometry::keeps_primitives_per_layer()
{
    DrawingGeometry geometry;
    const std::size_t duvar = geometry.layer_index("Duvar");
    const std::size_t doseme = geometry.layer_index("Döşeme");
    QCOMPARE(geometry.layer_index("Duvar"), duvar);
    geometry.add_line(duvar, 0, 0, 3, 4);
    const std::vector<Point> rectangle = {{0, 0}, {4, 0}, {4, 3}, {0, 3}};
    geometry.add_polyline(doseme, rectangle, true);
    geometry.add_polyline(doseme, rectangle, false);
    geometry.add_polyline(doseme, std::span(rectangle).first(2), false);
    geometry.add_polyline(doseme, std::span(rectangle).first(1), true);
    geometry.add_insert(geometry.layer_index("Kapi"), 10, -2);

    QCOMPARE(geometry.layer_names(), (std::vector<std::string>{"Duvar", "Döşeme", "Kapi"}));
    const LayerGeometry &walls = geometry.layers()[duvar];
    QCOMPARE(walls.segments.size(), std::size_t{1});
    QCOMPARE(walls.segments[0].end.x, 3.0F);
    QCOMPARE(walls.segments[0].end.y, 4.0F);
    const LayerGeometry &floors = geometry.layers()[doseme];
    // The open two-vertex polyline is a segment; the single vertex adds nothing.
    QCOMPARE(floors.segments.size(), std::size_t{1});
    QCOMPARE(floors.closed_polylines.size(), std::size_t{1});
    QCOMPARE(floors.closed_polylines.run(0).size(), std::size_t{4});
    QCOMPARE(floors.open_polylines.size(), std::size_t{1});
    QCOMPARE(floors.segment_count(), std::size_t{1 + 4 + 3});
    QCOMPARE(geometry.segment_count(), std::size_t{9});
    QCOMPARE(geometry.marker_count(), std::size_t{1});
    QCOMPARE(geometry.closed_polyline_count(), std::size_t{1});
    QCOMPARE(geometry.bounds().min_x, 0.0);
    QCOMPARE(geometry.bounds().max_x, 10.0);
    QCOMPARE(geometry.bounds().min_y, -2.0);
    QCOMPARE(geometry.bounds().max_y, 4.0);
    QCOMPARE(geometry.find_layer("Kapi"), std::optional<std::size_t>(2));
    QCOMPARE(geometry.find_layer("kapi"), std::nullopt);
}

void TestDrawingGeometry::points_relative_to_the_first()
{
    DrawingGeometry geometry;
    const std::size_t layer = geometry.layer_index("0");
    QVERIFY(!geometry.layers()[layer].has_origin);
    geometry.add_line(layer, 4410123.25, 512000.5, 4410124.75, 512003.0);
    QVERIFY(geometry.layers()[layer].has_origin);
    QCOMPARE(geometry.layers()[layer].origin_x, 4410123.25);
    QCOMPARE(geometry.layers()[layer].origin_y, 512000.5);
    const DrawingSegment segment = geometry.layers()[0].segments[0];
    // Far from the coordinate origin the offsets keep their fractions.
    QCOMPARE(segment.start.x, 0.0F);
    QCOMPARE(segment.end.x, 1.5F);
    QCOMPARE(segment.end.y, 2.5F);
    QCOMPARE(geometry.bounds().max_x, 4410124.75);

    DrawingGeometry fixed(1000.0, 2000.0);
    fixed.add_insert(fixed.layer_index("0"), 1001.0, 1999.0);
    QCOMPARE(fixed.layers()[0].origin_x, 1000.0);
    QCOMPARE(fixed.layers()[0].markers[0].x, 1.0F);
    QCOMPARE(fixed.layers()[0].markers[0].y, -1.0F);
}

void TestDrawingGeometry::undrawable_points_are_counted()
{
    DrawingGeometry geometry;
    const std::size_t layer = geometry.layer_index("0");
    geometry.add_line(layer, infinity, 0, 1, 1);
    geometry.add_insert(layer, 0, not_a_number);
    const std::vector<Point> vertices = {{0, 0}, {1, 1}, {2, -infinity}};
    geometry.add_polyline(layer, vertices, true);
    QCOMPARE(geometry.unshown(), std::size_t{3});
    QVERIFY(geometry.empty());
    QVERIFY(!geometry.layers()[layer].has_origin);
    QCOMPARE(geometry.segment_count(), std::size_t{0});

    geometry.add_line(layer, 5, 5, 6, 6);
    // Finite, but too far from the origin for single precision.
    geometry.add_insert(layer, 1e300, 5);
    QCOMPARE(geometry.unshown(), std::size_t{4});
    QCOMPARE(geometry.segment_count(), std::size_t{1});
    QCOMPARE(geometry.bounds().max_x, 6.0);
}

// A door block defined at (0, 0) and a plan at surveyed coordinates on one
// layer: each place relative to a point of its own.
void TestDrawingGeometry::places_far_apart_keep_origins_of_their_own()
{
    DrawingGeometry geometry;
    const std::size_t layer = geometry.layer_index("0");
    geometry.add_line(layer, 0.25, 0, 0.9, 0);
    geometry.add_insert(layer, 500000.5, 4500000.25);
    const std::vector<Point> walls = {{500000, 4500000}, {500030, 4500000}, {500030, 4500020}};
    geometry.add_polyline(layer, walls, true);
    // Within NEAR of the block's origin: with the block.
    geometry.add_line(layer, DrawingGeometry::NEAR, 1, DrawingGeometry::NEAR + 1, 1);
    QCOMPARE(geometry.parts_of(layer), (std::vector<std::size_t>{0, 1}));
    QCOMPARE(geometry.part_count(), std::size_t{2});
    QCOMPARE(geometry.layer_of_part(1), layer);
    const LayerGeometry &block = geometry.part(0);
    const LayerGeometry &plan = geometry.part(1);
    QCOMPARE(block.origin_x, 0.25);
    QCOMPARE(block.segments.size(), std::size_t{2});
    QCOMPARE(plan.origin_x, 500000.5);
    QCOMPARE(plan.origin_y, 4500000.25);
    QCOMPARE(plan.markers.size(), std::size_t{1});
    QCOMPARE(plan.closed_polylines.size(), std::size_t{1});
    QCOMPARE(plan.closed_polylines.run(0)[1].x, 29.5F);
    QCOMPARE(plan.closed_polylines.run(0)[2].y, 19.75F);
    QCOMPARE(geometry.reach(), DrawingGeometry::NEAR + 1 - 0.25);
    QCOMPARE(geometry.segment_count(), std::size_t{5});
    QCOMPARE(geometry.marker_count(), std::size_t{1});
    QCOMPARE(geometry.closed_polyline_count(), std::size_t{1});
    QCOMPARE(geometry.bounds().max_x, 500030.0);

    // A place for each further one, up to PARTS_A_LAYER far parts a layer;
    // then the nearest part takes a primitive.
    for (std::size_t i = 1; i < DrawingGeometry::PARTS_A_LAYER + 3; ++i)
        geometry.add_insert(layer, -1e6 * static_cast<double>(i), 0);
    QCOMPARE(geometry.parts_of(layer).size(), 1 + DrawingGeometry::PARTS_A_LAYER);
    const LayerGeometry &last = geometry.part(geometry.parts_of(layer).back());
    QCOMPARE(last.origin_x, -1e6 * static_cast<double>(DrawingGeometry::PARTS_A_LAYER - 1));
    QCOMPARE(last.markers.size(), std::size_t{4});
    QCOMPARE(last.absolute(last.markers[3]).x, -1e6 * static_cast<double>(DrawingGeometry::PARTS_A_LAYER + 2));
    // Other layers keep a part of their own alone.
    geometry.add_line(geometry.layer_index("Duvar"), 500000, 4500000, 0, 0);
    QCOMPARE(geometry.parts_of(1), (std::vector<std::size_t>{1}));
    QCOMPARE(geometry.part(1).segments.size(), std::size_t{1});
    QCOMPARE(geometry.unshown(), std::size_t{0});
    // A point beyond single precision from the layer's first origin still
    // can't be drawn.
    geometry.add_insert(layer, 1e300, 0);
    QCOMPARE(geometry.unshown(), std::size_t{1});
}

void TestDrawingGeometry::colours_by_layer_name()
{
    DrawingGeometry geometry;
    geometry.set_layer_colour("DUVAR", 1);
    geometry.set_layer_colour("Kapı", -7);
    geometry.set_layer_colour("DUVAR", 30);
    QCOMPARE(geometry.layer_colour("DUVAR"), std::optional<int>(30));
    QCOMPARE(geometry.layer_colour("Kapı"), std::optional<int>(-7));
    QCOMPARE(geometry.layer_colour("duvar"), std::nullopt);
    // A table entry alone makes no layer.
    QVERIFY(geometry.layer_names().empty());
}

void TestDrawingGeometry::merged_pieces_as_one_read_data()
{
    QTest::addColumn<int>("pieces");
    QTest::addColumn<bool>("shared_origin");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("many_layers");
    QTest::addColumn<bool>("blocks");
    for (int pieces : {1, 2, 3, 8, 40}) {
        QTest::addRow("%d pieces, shared origin", pieces) << pieces << true << 400 << 0 << false;
        QTest::addRow("%d pieces, own origins", pieces) << pieces << false << 400 << 0 << false;
    }
    // Layers met by several pieces, each in an order of its own, and more
    // than any piece's table of names starts with.
    for (int pieces : {2, 8, 40})
        QTest::addRow("%d pieces, 1500 layers", pieces) << pieces << true << 4000 << 1500 << false;
    // Blocks at the coordinate origin on the layers of the plan: each layer
    // in two parts.
    for (int pieces : {1, 2, 3, 8, 40}) {
        QTest::addRow("%d pieces, blocks apart, shared origin", pieces) << pieces << true << 400 << 0 << true;
        QTest::addRow("%d pieces, blocks apart, own origins", pieces) << pieces << false << 400 << 0 << true;
    }
}

void TestDrawingGeometry::merged_pieces_as_one_read()
{
    QFETCH(int, pieces);
    QFETCH(bool, shared_origin);
    QFETCH(int, count);
    QFETCH(int, many_layers);
    QFETCH(bool, blocks);
    for (unsigned seed = 1; seed <= 20; ++seed) {
        std::vector<Step> steps = random_drawing(seed, count, many_layers, blocks);
        // An undrawable primitive in the middle is counted once either way.
        steps.insert(steps.begin() + count / 2, Step{Step::Line, "DUVAR", {{0, 0}, {not_a_number, 0}}, false, 0});
        const double origin_x = 512000.0, origin_y = 4410000.0;
        DrawingGeometry whole = shared_origin ? DrawingGeometry(origin_x, origin_y) : DrawingGeometry();
        for (const Step &step : steps)
            apply(whole, step);

        DrawingGeometry merged = shared_origin ? DrawingGeometry(origin_x, origin_y) : DrawingGeometry();
        std::mt19937 random(seed);
        std::vector<std::size_t> cuts = {0, steps.size()};
        for (int i = 1; i < pieces; ++i)
            cuts.push_back(random() % (steps.size() + 1));
        std::sort(cuts.begin(), cuts.end());
        std::vector<DrawingGeometry> piece_list;
        for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
            DrawingGeometry piece = shared_origin ? DrawingGeometry(origin_x, origin_y) : DrawingGeometry();
            for (std::size_t k = cuts[i]; k < cuts[i + 1]; ++k)
                apply(piece, steps[k]);
            piece_list.push_back(piece);
            merged.append(std::move(piece));
        }
        // With one origin the pieces are copied bit for bit; with their own
        // origins (the blocks' parts have theirs) each point moves to the
        // first piece's origin of its part, within the
        // spacing of single precision at the drawing's size.
        compare(merged, whole, shared_origin && !blocks ? 0.0 : 2000 * std::numeric_limits<float>::epsilon());
        // Joined at once on threads, the pieces give what appending gave,
        // bit for bit, in vectors of their size.
        dxf::ThreadTeam team(3);
        const DrawingGeometry joined = DrawingGeometry::joined(std::move(piece_list), team);
        compare(joined, merged, 0.0);
        // Each layer found by its name at its number, and no other.
        for (std::size_t layer = 0; layer < whole.layer_names().size(); ++layer)
            QCOMPARE(joined.find_layer(whole.layer_names()[layer]), std::optional<std::size_t>(layer));
        QCOMPARE(joined.find_layer("Kat"), std::optional<std::size_t>());
        merged.shrink_to_fit();
        QCOMPARE(joined.primitive_bytes(), merged.primitive_bytes());
        // Each place of a layer near an origin of its own.
        QVERIFY2(joined.reach() < 4000, qPrintable(QString::number(joined.reach())));
        if (blocks)
            QVERIFY(!joined.far_parts().empty());
        if (QTest::currentTestFailed()) {
            qWarning("seed %u", seed);
            return;
        }
    }
}

// A piece whose points lie beyond single precision from the first piece's
// origin: joined as appended, its primitives counted as unshown.
void TestDrawingGeometry::joined_pieces_drop_what_no_longer_fits()
{
    std::vector<DrawingGeometry> pieces(3);
    pieces[0].add_line(pieces[0].layer_index("A"), -1e38, 0, -0.9e38, 1);
    pieces[1].add_line(pieces[1].layer_index("A"), 3e38, 0, 3.1e38, 0);
    pieces[1].add_insert(pieces[1].layer_index("A"), 1e10, 1e10);
    pieces[2].add_insert(pieces[2].layer_index("C"), 5, 5);
    DrawingGeometry appended;
    for (const DrawingGeometry &piece : pieces)
        appended.append(DrawingGeometry(piece));
    QCOMPARE(appended.unshown(), std::size_t{1});
    dxf::ThreadTeam team(2);
    const DrawingGeometry joined = DrawingGeometry::joined(std::move(pieces), team);
    compare(joined, appended, 0.0);
    QCOMPARE(joined.marker_count(), std::size_t{2});
}

void TestDrawingGeometry::at_most_sixteen_bytes_a_segment_data()
{
    QTest::addColumn<int>("vertices");
    QTest::addColumn<bool>("closed");
    for (int vertices : {2, 3, 4, 10, 1000}) {
        QTest::addRow("open, %d vertices", vertices) << vertices << false;
        QTest::addRow("closed, %d vertices", vertices) << vertices << true;
    }
}

void TestDrawingGeometry::at_most_sixteen_bytes_a_segment()
{
    QFETCH(int, vertices);
    QFETCH(bool, closed);
    DrawingGeometry geometry;
    const std::size_t layer = geometry.layer_index("0");
    std::vector<Point> run;
    for (int i = 0; i < vertices; ++i)
        run.push_back({static_cast<double>(i), static_cast<double>(i % 3)});
    for (int i = 0; i < 1000; ++i)
        geometry.add_polyline(layer, run, closed);
    geometry.shrink_to_fit();
    const std::size_t segments = geometry.segment_count();
    QVERIFY2(geometry.primitive_bytes() <= 16 * segments,
             qPrintable(QStringLiteral("%1 bytes for %2 segments").arg(geometry.primitive_bytes()).arg(segments)));
    // A LINE is one segment and an insertion one point.
    QCOMPARE(sizeof(DrawingSegment), std::size_t{16});
    QCOMPARE(sizeof(DrawingPoint), std::size_t{8});
}

void TestDrawingGeometry::layers_without_polylines_hold_no_runs_data()
{
    QTest::addColumn<bool>("joined"); // made of pieces read side by side
    QTest::newRow("read in one") << false;
    QTest::newRow("joined from pieces") << true;
}

// A drawing of a million layers, each of one insertion or line, holds a
// layer's geometry a layer: the runs of a layer without polylines cost a
// pointer. Runs that come are kept and copied whole, and those dropped
// give their room back.
void TestDrawingGeometry::layers_without_polylines_hold_no_runs()
{
    QFETCH(bool, joined);
    QVERIFY2(sizeof(LayerGeometry) <= 96, qPrintable(QString::number(sizeof(LayerGeometry))));
    QCOMPARE(sizeof(VertexRuns), sizeof(void *));

    const std::vector<Point> square = {{0, 0}, {4, 0}, {4, 3}, {0, 3}};
    const auto add_piece = [&](DrawingGeometry &geometry, int first) {
        for (int i = first; i < first + 3; ++i) {
            geometry.add_insert(geometry.layer_index("blok " + std::to_string(i)), i, 1);
            geometry.add_line(geometry.layer_index("duvar " + std::to_string(i)), 0, 0, i, 1);
        }
        geometry.add_polyline(geometry.layer_index("döşeme"), square, true);
        geometry.add_polyline(geometry.layer_index("aks"), square, false);
    };
    DrawingGeometry geometry;
    if (joined) {
        std::vector<DrawingGeometry> pieces(2);
        add_piece(pieces[0], 0);
        add_piece(pieces[1], 3);
        ThreadTeam team(2);
        geometry = DrawingGeometry::joined(std::move(pieces), team);
    } else {
        add_piece(geometry, 0);
        add_piece(geometry, 3);
    }
    geometry.shrink_to_fit();
    for (std::size_t i = 0; i < geometry.layers().size(); ++i) {
        const LayerGeometry &layer = geometry.layers()[i];
        const std::string &name = geometry.layer_names()[i];
        const std::size_t closed = name == "döşeme" ? 2 : 0;
        const std::size_t open = name == "aks" ? 2 : 0;
        QCOMPARE(layer.closed_polylines.size(), closed);
        QCOMPARE(layer.closed_polylines.vertices().size(), 4 * closed);
        QCOMPARE(layer.open_polylines.size(), open);
        const std::vector<std::uint32_t> ends =
            open == 0 ? std::vector<std::uint32_t>() : std::vector<std::uint32_t>({4, 8});
        QCOMPARE(layer.open_polylines.ends(), ends);
    }
    QCOMPARE(geometry.closed_polyline_count(), std::size_t{2});
    QCOMPARE(geometry.segment_count(), std::size_t{6 + 2 * 4 + 2 * 3});

    // A copy holds runs of its own.
    const LayerGeometry &floors = geometry.layers()[*geometry.find_layer("döşeme")];
    VertexRuns copy = floors.closed_polylines;
    copy.ends_to_fill().push_back(9);
    QCOMPARE(copy.size(), std::size_t{3});
    QCOMPARE(floors.closed_polylines.size(), std::size_t{2});
    QCOMPARE(copy.run(1).data()[2].x, floors.closed_polylines.run(1).data()[2].x);
    // Runs emptied give their lists back.
    VertexRuns emptied = copy;
    emptied.vertices_to_fill().clear();
    emptied.ends_to_fill().clear();
    emptied.shrink_to_fit();
    QVERIFY(emptied.vertex_data() == nullptr && emptied.end_data() == nullptr);
    QVERIFY(copy.vertex_data() != nullptr);
}

QTEST_GUILESS_MAIN(TestDrawingGeometry)
#include "test_drawing_geometry.moc"
