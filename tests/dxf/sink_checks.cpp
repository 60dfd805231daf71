#include "tests/dxf/sink_checks.h"

#include "dxf/drawing/drawing_geometry.h"
#include "dxf/planar_distance.h"

#include <QtTest>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <span>
#include <utility>

// Each entity's geometry gives its contribution again, bit for bit.
bool geometry_gives_contributions(const RecordingSink<true> &sink, QString &problem)
{
    for (std::size_t i = 0; i < sink.entities.size(); ++i) {
        const auto &entity = sink.entities[i];
        ReferenceShape shape;
        std::int64_t count = 0;
        if (entity.type == 'L' && entity.points.size() == 2) {
            shape.length =
                dxf::portable_hypot(entity.points[1].x - entity.points[0].x, entity.points[1].y - entity.points[0].y);
        } else if (entity.type == 'P') {
            std::vector<std::pair<double, double>> vertices;
            for (const Point &p : entity.points)
                vertices.emplace_back(p.x, p.y);
            shape = reference_polyline(vertices, entity.closed);
        } else if (entity.type == 'I') {
            count = 1;
        }
        if (!same_double(shape.length, entity.contribution.length) || !same_double(shape.area, entity.contribution.area)
            || count != entity.contribution.count) {
            problem = QStringLiteral("entity %1 (%2) on %3")
                          .arg(i)
                          .arg(QLatin1Char(entity.type))
                          .arg(QString::fromStdString(entity.layer));
            return false;
        }
    }
    return true;
}

namespace {

// Walks a preview's geometry along the recorded entities in file order:
// each counted entity must be the next primitive of its kind in one of the
// parts of its layer (the part whose next primitive lies nearest to it, if
// several are near), or have added nothing, or be one of the primitives
// that could not be drawn. The contributions of the entities found in the geometry, summed
// per layer, are then compared with the preview's totals.
class GeometryWalk {
public:
    GeometryWalk(const DrawingGeometry &geometry, double tolerance) : geometry_(geometry), tolerance_(tolerance)
    {
        cursors_.resize(geometry.part_count());
    }

    // False with `problem` set when the entity is not where it should be.
    bool take(const RecordingSink<true>::Entity &entity, QString &problem)
    {
        const std::optional<std::size_t> layer = geometry_.find_layer(entity.layer);
        if (!layer) {
            problem = QStringLiteral("layer %1 missing").arg(QString::fromStdString(entity.layer));
            return false;
        }
        if (!drawn(entity)) {
            // Nothing to draw, so nothing may have been added.
            if (entity.contribution.length != 0.0 || entity.contribution.area != 0.0) {
                problem = QStringLiteral("an entity with a contribution but no geometry");
                return false;
            }
            add_contribution(sums_, entity);
            return true;
        }
        if (!found(entity, *layer)) {
            if (!may_be_unshown(entity)) {
                problem = QStringLiteral("an entity not in the geometry");
                return false;
            }
            ++unshown_;
        }
        add_contribution(sums_, entity);
        return true;
    }

    // Whether every primitive of the geometry was an entity.
    bool all_taken() const
    {
        for (std::size_t i = 0; i < cursors_.size(); ++i) {
            const LayerGeometry &layer = geometry_.part(i);
            const Cursor &at = cursors_[i];
            if (at.segment != layer.segments.size() || at.open != layer.open_polylines.size()
                || at.closed != layer.closed_polylines.size() || at.marker != layer.markers.size())
                return false;
        }
        return unshown_ == geometry_.unshown();
    }

    const Entries &sums() const { return sums_; }

private:
    struct Cursor {
        std::size_t segment = 0, open = 0, closed = 0, marker = 0;
    };

    static bool drawn(const RecordingSink<true>::Entity &entity)
    {
        return entity.type == 'I' || (entity.type == 'L' && entity.points.size() == 2)
            || (entity.type == 'P' && entity.points.size() >= 2);
    }

    // Points beyond single precision, or not finite, are left out.
    static bool may_be_unshown(const RecordingSink<true>::Entity &entity)
    {
        return std::any_of(entity.points.begin(), entity.points.end(), [](const Point &p) {
            return !std::isfinite(p.x) || !std::isfinite(p.y) || std::fabs(p.x) > 1e37 || std::fabs(p.y) > 1e37;
        });
    }

    // How far a kept point lies from where it was measured; infinite when
    // either is not a number.
    static double error(const LayerGeometry &layer, DrawingPoint kept, const Point &measured)
    {
        const Point at = layer.absolute(kept);
        const double dx = std::fabs(at.x - measured.x), dy = std::fabs(at.y - measured.y);
        if (std::isnan(dx) || std::isnan(dy))
            return std::numeric_limits<double>::infinity();
        return std::max(dx, dy);
    }

    static double run_error(const LayerGeometry &layer, std::span<const DrawingPoint> run,
                            const std::vector<Point> &points)
    {
        if (run.size() != points.size())
            return std::numeric_limits<double>::infinity();
        double largest = 0.0;
        for (std::size_t i = 0; i < run.size(); ++i)
            largest = std::max(largest, error(layer, run[i], points[i]));
        return largest;
    }

    // How far the next primitive of the entity's kind in the part lies from
    // the entity (infinite without one), and the cursor that passes it.
    std::pair<double, std::size_t *> next_of(const RecordingSink<true>::Entity &entity, std::size_t part)
    {
        const LayerGeometry &layer = geometry_.part(part);
        Cursor &at = cursors_[part];
        const std::vector<Point> &points = entity.points;
        constexpr double none = std::numeric_limits<double>::infinity();
        if (entity.type == 'I') {
            return {at.marker < layer.markers.size() ? error(layer, layer.markers[at.marker], points[0]) : none,
                    &at.marker};
        }
        if (entity.type == 'P' && entity.closed) {
            return {at.closed < layer.closed_polylines.size()
                        ? run_error(layer, layer.closed_polylines.run(at.closed), points)
                        : none,
                    &at.closed};
        }
        if (points.size() == 2) {
            if (at.segment >= layer.segments.size())
                return {none, &at.segment};
            const DrawingSegment &segment = layer.segments[at.segment];
            return {std::max(error(layer, segment.start, points[0]), error(layer, segment.end, points[1])),
                    &at.segment};
        }
        return {at.open < layer.open_polylines.size() ? run_error(layer, layer.open_polylines.run(at.open), points)
                                                      : none,
                &at.open};
    }

    // Moves past the next primitive of the entity's kind in the part of
    // its layer nearest to it, if it is the entity.
    bool found(const RecordingSink<true>::Entity &entity, std::size_t layer)
    {
        double best = std::numeric_limits<double>::infinity();
        std::size_t *cursor = nullptr;
        for (std::size_t part : geometry_.parts_of(layer)) {
            const auto [distance, at] = next_of(entity, part);
            if (distance <= tolerance_ && distance < best) {
                best = distance;
                cursor = at;
            }
        }
        if (!cursor)
            return false;
        ++*cursor;
        return true;
    }

    const DrawingGeometry &geometry_;
    double tolerance_;
    std::vector<Cursor> cursors_;
    std::size_t unshown_ = 0;
    Entries sums_;
};

// How far single precision relative to any point of the entities may put
// a kept point from where it was measured.
double single_precision_reach(const RecordingSink<true> &sink)
{
    double largest = 0.0;
    for (const auto &entity : sink.entities)
        for (const Point &p : entity.points)
            for (double value : {p.x, p.y})
                if (std::isfinite(value) && std::fabs(value) <= 1e37)
                    largest = std::max(largest, std::fabs(value));
    return 8 * std::numeric_limits<float>::epsilon() * largest + 1e-300;
}

} // namespace

// The preview's totals are the take-off's, bit for bit; its geometry holds
// exactly the counted entities, on their layers, in file order, and their
// contributions summed per layer give the totals; the layers are the
// totals' layers in their order, coloured by the LAYER table.
void check_preview(const DrawingTakeOff &preview, const RecordingSink<true> &recording, const Entries &expected)
{
    COMPARE_ENTRIES(entries_of(preview.totals), expected, 0.0);
    const DrawingGeometry &geometry = preview.geometry;
    std::vector<std::string> names;
    for (const LayerEntry &entry : preview.totals.entries())
        names.push_back(entry.name);
    QVERIFY(geometry.layer_names() == names);

    GeometryWalk walk(geometry, single_precision_reach(recording));
    QString problem;
    for (std::size_t i = 0; i < recording.entities.size(); ++i)
        QVERIFY2(walk.take(recording.entities[i], problem), qPrintable(QStringLiteral("entity %1: ").arg(i) + problem));
    QVERIFY2(walk.all_taken(), "the geometry holds primitives of no entity");
    COMPARE_ENTRIES(walk.sums(), expected, 0.0);

    for (const std::string &name : names) {
        std::optional<int> colour;
        for (const auto &[layer, has_colour, number] : recording.layers)
            if (layer == name && has_colour)
                colour = static_cast<int>(number);
        QCOMPARE(geometry.layer_colour(name), colour);
    }
}

// The sinks' contributions summed per layer give the totals, with and
// without geometry, in one pass and in pieces; the geometry gives the
// contributions again.
void check_contributions(const std::string &input, std::mt19937_64 &random)
{
    const Entries expected = entries_of(dxf_measure(input));
    const std::size_t buffer = 1 + random() % 300;
    const std::size_t pieces = 1 + random() % 4;
    const auto plain = recorded<RecordingSink<false>>(input, buffer, pieces);
    COMPARE_ENTRIES(summed(plain), expected, 0.0);
    COMPARE_ENTRIES(summed(dxf::take_off_in_place<RecordingSink<false>>(input)), expected, 0.0);
    const auto with_geometry = recorded<RecordingSink<true>>(input, buffer, pieces);
    COMPARE_ENTRIES(summed(with_geometry), expected, 0.0);
    QString problem;
    QVERIFY2(geometry_gives_contributions(with_geometry, problem), qPrintable(problem));

    TakeOffOptions options;
    options.buffer_bytes = buffer;
    options.pieces = pieces;
    check_preview(dxf_measure_drawing_buffered(input, options), with_geometry, expected);
    check_preview(dxf_measure_drawing(input), with_geometry, expected);
}
