#include "dxf/drawing/drawing_geometry.h"

#include "dxf/drawing/drawing_index.h"
#include "dxf/thread_team.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <stdexcept>
#include <utility>

namespace {

// Checked before a point fixes the origin, so that only a drawable point
// can fix it.
bool finite(std::initializer_list<double> values)
{
    return std::all_of(values.begin(), values.end(), [](double value) { return std::isfinite(value); });
}

template <class T> std::size_t bytes_of(const std::vector<T> &items) { return items.capacity() * sizeof(T); }

std::uint32_t run_end(std::size_t vertex_count)
{
    if (vertex_count > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("too many polyline vertices on one layer");
    return static_cast<std::uint32_t>(vertex_count);
}

void append_runs(VertexRuns &to, const VertexRuns &from)
{
    if (from.size() == 0)
        return;
    std::vector<DrawingPoint> &vertices = to.vertices_to_fill();
    std::vector<std::uint32_t> &ends = to.ends_to_fill();
    const std::size_t base = vertices.size();
    vertices.insert(vertices.end(), from.vertices().begin(), from.vertices().end());
    for (std::uint32_t end : from.ends())
        ends.push_back(run_end(base + end));
}

// Moves points by a whole-geometry offset; false when the moved point no
// longer fits single precision.
class Shift {
public:
    Shift(double dx, double dy) : dx_(dx), dy_(dy) {}

    bool operator()(DrawingPoint &point) const
    {
        const auto x = static_cast<float>(static_cast<double>(point.x) + dx_);
        const auto y = static_cast<float>(static_cast<double>(point.y) + dy_);
        point = {x, y};
        return std::isfinite(x) && std::isfinite(y);
    }

    // How far points move along either axis.
    double distance() const { return std::max(std::abs(dx_), std::abs(dy_)); }

private:
    double dx_;
    double dy_;
};

// Shifts every point, dropping the items that no longer fit; returns how
// many were dropped.
std::size_t shift_points(std::vector<DrawingPoint> &points, const Shift &shift)
{
    return std::erase_if(points, [&](DrawingPoint &point) { return !shift(point); });
}

std::size_t shift_segments(std::vector<DrawingSegment> &segments, const Shift &shift)
{
    return std::erase_if(segments, [&](DrawingSegment &segment) {
        const bool start = shift(segment.start);
        const bool end = shift(segment.end);
        return !(start && end);
    });
}

std::size_t shift_runs(VertexRuns &runs, const Shift &shift)
{
    if (runs.size() == 0)
        return 0;
    VertexRuns kept;
    std::vector<DrawingPoint> &vertices = kept.vertices_to_fill();
    std::vector<std::uint32_t> &ends = kept.ends_to_fill();
    vertices.reserve(runs.vertices().size());
    ends.reserve(runs.ends().size());
    std::size_t dropped = 0;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const std::size_t first = vertices.size();
        bool fits = true;
        for (DrawingPoint point : runs.run(i)) {
            fits = shift(point) && fits;
            vertices.push_back(point);
        }
        if (fits) {
            ends.push_back(run_end(vertices.size()));
        } else {
            vertices.resize(first);
            ++dropped;
        }
    }
    runs = std::move(kept);
    return dropped;
}

// What the choice of a part looks at: where a part's points are relative
// to, and whether it holds primitives yet.
struct PartPlace {
    double origin_x = 0.0;
    double origin_y = 0.0;
    bool has_origin = false;
    bool holds = false;
};

PartPlace place_of(const LayerGeometry &part)
{
    return {part.origin_x, part.origin_y, part.has_origin, part.holds_primitives()};
}

double distance(double x, double y, double to_x, double to_y)
{
    return std::max(std::abs(x - to_x), std::abs(y - to_y));
}

bool fits_single(double offset) { return std::isfinite(static_cast<float>(offset)); }

// What becomes of a part placed on a layer (see choose_part()), when it is
// not taken by a far part of the layer, given by its number.
constexpr std::size_t TAKEN_AS_OWN = std::numeric_limits<std::size_t>::max(); // replaces the own, empty part
constexpr std::size_t TO_OWN = TAKEN_AS_OWN - 1;                              // appended to the own part
constexpr std::size_t NEW_PART = TAKEN_AS_OWN - 2;                            // a new far part
constexpr std::size_t DROPPED = TAKEN_AS_OWN - 3;                             // nothing to keep

// Where the primitives of a part `from` go on a layer whose own part is
// `own` and whose far parts' origins origin_of(k) gives, k < far; `own_of`
// tells whether `from` is a layer's own part of a later piece. A layer's
// own part of a later piece is taken whole while the layer's own part
// holds nothing, as the first piece with primitives on a layer gives the
// layer its origin. Otherwise a part near the origin of the layer's own
// part, or too far from it for single precision (such a point can't be
// drawn, as it couldn't with one part a layer), goes to the own part; the
// first far part near it takes it next; failing that it becomes a new part
// when `room` allows one, else it goes to the nearest part. A primitive is
// placed as a part of its first point. Reading and joining pieces choose by
// this one rule, so that the pieces joined are the pieces appended.
template <class OriginOf>
std::size_t choose_part(const PartPlace &own, const PartPlace &from, bool own_of, std::size_t far,
                        const OriginOf &origin_of, bool room)
{
    if (own_of && !own.holds)
        return TAKEN_AS_OWN;
    if (!from.holds)
        return own_of ? TO_OWN : DROPPED;
    if (!own.has_origin)
        return TAKEN_AS_OWN;
    const double own_distance = distance(from.origin_x, from.origin_y, own.origin_x, own.origin_y);
    if (own_distance <= DrawingGeometry::NEAR || !fits_single(from.origin_x - own.origin_x)
        || !fits_single(from.origin_y - own.origin_y))
        return TO_OWN;
    std::size_t nearest = TO_OWN;
    double nearest_distance = own_distance;
    for (std::size_t k = 0; k < far; ++k) {
        const auto [x, y] = origin_of(k);
        const double d = distance(from.origin_x, from.origin_y, x, y);
        if (d <= DrawingGeometry::NEAR)
            return k;
        if (d < nearest_distance) {
            nearest = k;
            nearest_distance = d;
        }
    }
    return room ? NEW_PART : nearest;
}

} // namespace

VertexRuns::VertexRuns(const VertexRuns &other)
    : lists_(other.lists_ ? std::make_unique<Lists>(*other.lists_) : nullptr)
{
}

VertexRuns &VertexRuns::operator=(const VertexRuns &other)
{
    if (this != &other)
        lists_ = other.lists_ ? std::make_unique<Lists>(*other.lists_) : nullptr;
    return *this;
}

void VertexRuns::shrink_to_fit()
{
    if (!lists_)
        return;
    if (lists_->vertices.empty() && lists_->ends.empty()) {
        lists_.reset();
        return;
    }
    lists_->vertices.shrink_to_fit();
    lists_->ends.shrink_to_fit();
}

VertexRuns::Lists &VertexRuns::lists()
{
    if (!lists_)
        lists_ = std::make_unique<Lists>();
    return *lists_;
}

const std::vector<DrawingPoint> &VertexRuns::no_vertices()
{
    static const std::vector<DrawingPoint> none;
    return none;
}

const std::vector<std::uint32_t> &VertexRuns::no_ends()
{
    static const std::vector<std::uint32_t> none;
    return none;
}

bool LayerGeometry::holds_primitives() const
{
    return !segments.empty() || open_polylines.size() > 0 || closed_polylines.size() > 0 || !markers.empty();
}

std::size_t LayerGeometry::segment_count() const
{
    // A run of n vertices has n - 1 segments when open and n when closed.
    return segments.size() + open_polylines.vertices().size() - open_polylines.size()
        + closed_polylines.vertices().size();
}

void DrawingBounds::include(double x, double y)
{
    if (empty) {
        min_x = max_x = x;
        min_y = max_y = y;
        empty = false;
        return;
    }
    min_x = std::min(min_x, x);
    max_x = std::max(max_x, x);
    min_y = std::min(min_y, y);
    max_y = std::max(max_y, y);
}

void DrawingBounds::include(const DrawingBounds &other)
{
    if (other.empty)
        return;
    include(other.min_x, other.min_y);
    include(other.max_x, other.max_y);
}

DrawingGeometry::DrawingGeometry(double origin_x, double origin_y)
    : origin_x_(origin_x), origin_y_(origin_y), has_origin_(true)
{
}

std::pair<std::size_t, bool> DrawingGeometry::number_of(std::string_view name)
{
    const auto name_of = [this](std::size_t number) -> std::string_view { return names_[number]; };
    const auto found = index_.find_or_add(name, names_.size(), name_of);
    if (found.second)
        names_.emplace_back(name);
    return found;
}

std::size_t DrawingGeometry::layer_index(std::string_view name)
{
    const auto [number, added] = number_of(name);
    if (added) {
        LayerGeometry &layer = layers_.emplace_back();
        if (has_origin_) {
            layer.origin_x = origin_x_;
            layer.origin_y = origin_y_;
            layer.has_origin = true;
        }
    }
    return number;
}

std::optional<std::size_t> DrawingGeometry::find_layer(std::string_view name) const
{
    const auto name_of = [this](std::size_t number) -> std::string_view { return names_[number]; };
    return index_.find(name, name_of);
}

bool DrawingGeometry::relative(LayerGeometry &layer, double x, double y, DrawingPoint &point)
{
    if (!layer.has_origin) {
        layer.origin_x = x;
        layer.origin_y = y;
        layer.has_origin = true;
    }
    const double dx = x - layer.origin_x;
    const double dy = y - layer.origin_y;
    point = {static_cast<float>(dx), static_cast<float>(dy)};
    if (!std::isfinite(point.x) || !std::isfinite(point.y))
        return false;
    layer.reach = std::max({layer.reach, static_cast<float>(std::abs(dx)), static_cast<float>(std::abs(dy))});
    return true;
}

LayerGeometry &DrawingGeometry::part_for(std::size_t layer, double x, double y)
{
    LayerGeometry &own = layers_.at(layer);
    // The common case, one place a layer, decided without a look-up.
    if (!own.has_origin || distance(x, y, own.origin_x, own.origin_y) <= NEAR)
        return own;
    const auto found = far_of_layer_.find(layer);
    const std::span<const std::uint32_t> far =
        found == far_of_layer_.end() ? std::span<const std::uint32_t>() : std::span<const std::uint32_t>(found->second);
    const auto origin_of = [&](std::size_t k) {
        const LayerGeometry &part = far_parts_[far[k]].geometry;
        return std::pair{part.origin_x, part.origin_y};
    };
    const PartPlace point{x, y, true, true};
    const std::size_t chosen = choose_part(place_of(own), point, false, far.size(), origin_of,
                                           far.size() < PARTS_A_LAYER && far_parts_.size() < MOST_PARTS);
    if (chosen == NEW_PART) {
        far_parts_of(layer).push_back(static_cast<std::uint32_t>(far_parts_.size()));
        return far_parts_.emplace_back(FarPart{layer, LayerGeometry()}).geometry;
    }
    return chosen < far.size() ? far_parts_[far[chosen]].geometry : own;
}

void DrawingGeometry::add_line(std::size_t layer, double x1, double y1, double x2, double y2)
{
    spatial_index_.reset();
    DrawingSegment segment;
    if (!finite({x1, y1, x2, y2})) {
        ++unshown_;
        return;
    }
    LayerGeometry &target = part_for(layer, x1, y1);
    if (!relative(target, x1, y1, segment.start) || !relative(target, x2, y2, segment.end)) {
        ++unshown_;
        return;
    }
    target.segments.push_back(segment);
    bounds_.include(x1, y1);
    bounds_.include(x2, y2);
}

void DrawingGeometry::add_polyline(std::size_t layer, std::span<const Point> vertices, bool closed)
{
    if (vertices.size() >= 2)
        store_polyline(layer, vertices, closed);
}

void DrawingGeometry::store_polyline(std::size_t layer, std::span<const Point> vertices, bool closed)
{
    spatial_index_.reset();
    if (!closed && vertices.size() == 2) {
        add_line(layer, vertices[0].x, vertices[0].y, vertices[1].x, vertices[1].y);
        return;
    }
    const bool drawable = std::all_of(vertices.begin(), vertices.end(), [](const Point &vertex) {
        return finite({vertex.x, vertex.y});
    });
    if (!drawable) {
        ++unshown_;
        return;
    }
    LayerGeometry &geometry = part_for(layer, vertices.front().x, vertices.front().y);
    VertexRuns &runs = closed ? geometry.closed_polylines : geometry.open_polylines;
    std::vector<DrawingPoint> &run_vertices = runs.vertices_to_fill();
    const std::size_t first = run_vertices.size();
    for (const Point &vertex : vertices) {
        DrawingPoint point;
        if (!relative(geometry, vertex.x, vertex.y, point)) {
            run_vertices.resize(first);
            ++unshown_;
            return;
        }
        run_vertices.push_back(point);
    }
    runs.ends_to_fill().push_back(run_end(run_vertices.size()));
    for (const Point &vertex : vertices)
        bounds_.include(vertex.x, vertex.y);
}

void DrawingGeometry::add_insert(std::size_t layer, double x, double y)
{
    spatial_index_.reset();
    DrawingPoint point;
    if (!finite({x, y})) {
        ++unshown_;
        return;
    }
    LayerGeometry &target = part_for(layer, x, y);
    if (!relative(target, x, y, point)) {
        ++unshown_;
        return;
    }
    target.markers.push_back(point);
    bounds_.include(x, y);
}

void DrawingGeometry::set_layer_colour(std::string_view name, int number)
{
    if (const auto found = colours_.find(name); found != colours_.end())
        found->second = number;
    else
        colours_.emplace(std::string(name), number);
}

std::optional<int> DrawingGeometry::layer_colour(std::string_view name) const
{
    if (const auto found = colours_.find(name); found != colours_.end())
        return found->second;
    return std::nullopt;
}

void DrawingGeometry::take_part(std::size_t layer, LayerGeometry &&from, bool own_of)
{
    LayerGeometry &own = layers_[layer];
    const auto found = far_of_layer_.find(layer);
    const std::size_t far = found == far_of_layer_.end() ? 0 : found->second.size();
    const auto origin_of = [&](std::size_t k) {
        const LayerGeometry &part = far_parts_[found->second[k]].geometry;
        return std::pair{part.origin_x, part.origin_y};
    };
    const std::size_t chosen = choose_part(place_of(own), place_of(from), own_of, far, origin_of,
                                           far < PARTS_A_LAYER && far_parts_.size() < MOST_PARTS);
    if (chosen == TAKEN_AS_OWN) {
        if (from.has_origin)
            own = std::move(from);
    } else if (chosen == NEW_PART) {
        far_parts_of(layer).push_back(static_cast<std::uint32_t>(far_parts_.size()));
        far_parts_.push_back({layer, std::move(from)});
    } else if (chosen != DROPPED && from.has_origin) {
        LayerGeometry &to = chosen == TO_OWN ? own : far_parts_[found->second[chosen]].geometry;
        const Shift shift(from.origin_x - to.origin_x, from.origin_y - to.origin_y);
        if (from.origin_x != to.origin_x || from.origin_y != to.origin_y) {
            unshown_ += shift_segments(from.segments, shift) + shift_runs(from.open_polylines, shift)
                + shift_runs(from.closed_polylines, shift) + shift_points(from.markers, shift);
        }
        to.reach = std::max(to.reach, static_cast<float>(from.reach + shift.distance()));
        to.segments.insert(to.segments.end(), from.segments.begin(), from.segments.end());
        append_runs(to.open_polylines, from.open_polylines);
        append_runs(to.closed_polylines, from.closed_polylines);
        to.markers.insert(to.markers.end(), from.markers.begin(), from.markers.end());
    }
    from = LayerGeometry();
}

void DrawingGeometry::append(DrawingGeometry &&later)
{
    spatial_index_.reset();
    if (!has_origin_ && later.has_origin_) {
        origin_x_ = later.origin_x_;
        origin_y_ = later.origin_y_;
        has_origin_ = true;
    }
    // The layers' own parts in the order of the layers, then the far parts
    // in the order they were made, as joined() places them.
    for (std::size_t i = 0; i < later.layers_.size(); ++i)
        take_part(layer_index(later.names_[i]), std::move(later.layers_[i]), true);
    for (FarPart &part : later.far_parts_)
        take_part(layer_index(later.names_[part.layer]), std::move(part.geometry), false);
    for (auto &[name, number] : later.colours_)
        set_layer_colour(name, number);
    bounds_.include(later.bounds_);
    unshown_ += later.unshown_;
    later = DrawingGeometry();
}

namespace {

// Where a piece's primitives of one layer go in the joined layer, and the
// joined layer's sizes: counts of 32 bits, as the runs' ends are, so that
// a drawing of a million layers spends 28 bytes on each piece's layer here.
struct Placement {
    std::uint32_t part = 0; // in the joined geometry: a layer's own, or FAR_PART
    std::uint32_t segments = 0, open_vertices = 0, open_runs = 0, closed_vertices = 0, closed_runs = 0, markers = 0;
};

// Placement::part of a far part of the joined geometry: its number with
// this bit set.
constexpr std::uint32_t FAR_PART = std::uint32_t{1} << 31;

bool holds_any(const Placement &size)
{
    return size.segments > 0 || size.open_runs > 0 || size.closed_runs > 0 || size.markers > 0;
}

// A joined layer's count with `more` added.
void add_count(std::uint32_t &count, std::size_t more)
{
    if (more > std::numeric_limits<std::uint32_t>::max() - count)
        throw std::length_error("too many primitives on one layer");
    count += static_cast<std::uint32_t>(more);
}

// Copies `from` to `to` moved by `shift`; false when a point no longer fits.
bool shifted_copy(const std::vector<DrawingPoint> &from, DrawingPoint *to, const Shift *shift)
{
    bool fits = true;
    for (DrawingPoint point : from) {
        fits = (!shift || (*shift)(point)) && fits;
        *to++ = point;
    }
    return fits;
}

bool shifted_copy(const std::vector<DrawingSegment> &from, DrawingSegment *to, const Shift *shift)
{
    bool fits = true;
    for (DrawingSegment segment : from) {
        if (shift) {
            fits = (*shift)(segment.start) && fits;
            fits = (*shift)(segment.end) && fits;
        }
        *to++ = segment;
    }
    return fits;
}

// The origin and reach of a joined layer once `from`, a piece's layer, is
// joined to it (`holds`: with primitives before it), as append() makes them.
struct LayerFrame {
    double origin_x = 0.0;
    double origin_y = 0.0;
    double reach = 0.0;
    bool has_origin = false;
};

void take_frame(LayerFrame &joined, const LayerGeometry &from, bool holds)
{
    if (!from.has_origin)
        return;
    if (!holds) {
        joined.origin_x = from.origin_x;
        joined.origin_y = from.origin_y;
        joined.has_origin = true;
        joined.reach = from.reach;
        return;
    }
    const Shift shift(from.origin_x - joined.origin_x, from.origin_y - joined.origin_y);
    joined.reach = std::max(joined.reach, from.reach + shift.distance());
}

void copy_ends(const std::vector<std::uint32_t> &from, std::uint32_t *to, std::size_t base)
{
    for (std::uint32_t end : from)
        *to++ = static_cast<std::uint32_t>(base + end);
}

// Sizes a joined layer's runs; a layer without any gets no lists.
void size_runs(VertexRuns &runs, std::size_t vertices, std::size_t ends)
{
    if (vertices == 0 && ends == 0)
        return;
    runs.vertices_to_fill().resize(vertices);
    runs.ends_to_fill().resize(ends);
}

// Copies a piece's runs into the joined layer's, sized already, from its
// `vertices`-th vertex and `ends`-th run on; false when a moved point no
// longer fits.
bool copy_runs(const VertexRuns &from, VertexRuns &to, std::size_t vertices, std::size_t ends, const Shift *shift)
{
    if (from.size() == 0)
        return true;
    copy_ends(from.ends(), to.end_data() + ends, vertices);
    return shifted_copy(from.vertices(), to.vertex_data() + vertices, shift);
}

// A joined part of the given sizes, its memory first touched by the caller.
void make_part(LayerGeometry &to, const Placement &size, const LayerFrame &frame)
{
    to.origin_x = frame.origin_x;
    to.origin_y = frame.origin_y;
    to.has_origin = frame.has_origin;
    to.reach = static_cast<float>(frame.reach);
    to.segments.resize(size.segments);
    size_runs(to.open_polylines, size.open_vertices, size.open_runs);
    size_runs(to.closed_polylines, size.closed_vertices, size.closed_runs);
    to.markers.resize(size.markers);
}

// Copies a piece's part to where `at` places it in `to`; false when a point
// no longer fits.
bool copy_part(const LayerGeometry &from, LayerGeometry &to, const Placement &at)
{
    const bool moved = from.has_origin && (from.origin_x != to.origin_x || from.origin_y != to.origin_y);
    const Shift shift(from.origin_x - to.origin_x, from.origin_y - to.origin_y);
    const Shift *by = moved ? &shift : nullptr;
    bool fits = shifted_copy(from.segments, to.segments.data() + at.segments, by);
    fits = copy_runs(from.open_polylines, to.open_polylines, at.open_vertices, at.open_runs, by) && fits;
    fits = copy_runs(from.closed_polylines, to.closed_polylines, at.closed_vertices, at.closed_runs, by) && fits;
    return shifted_copy(from.markers, to.markers.data() + at.markers, by) && fits;
}

} // namespace

DrawingGeometry DrawingGeometry::joined(std::vector<DrawingGeometry> &&pieces, dxf::ThreadTeam &team)
{
    DrawingGeometry whole;
    if (pieces.size() == 1) {
        whole = std::move(pieces.front());
        whole.shrink_to_fit();
        return whole;
    }
    for (const DrawingGeometry &piece : pieces) {
        if (piece.has_origin_ && !whole.has_origin_) {
            whole.origin_x_ = piece.origin_x_;
            whole.origin_y_ = piece.origin_y_;
            whole.has_origin_ = true;
        }
        for (const auto &[name, number] : piece.colours_)
            whole.set_layer_colour(name, number);
        whole.bounds_.include(piece.bounds_);
        whole.unshown_ += piece.unshown_;
    }
    // Each piece's parts and where their primitives go, in file order. The
    // layers are made once all are named, at their number: a drawing of
    // many layers never holds two copies of its layer table while it grows.
    std::vector<std::vector<Placement>> placements(pieces.size());     // of the layers' own parts
    std::vector<std::vector<Placement>> far_placements(pieces.size()); // of the far parts
    // Each joined part's sizes, origin and reach, taken as append() takes them.
    std::vector<Placement> sizes, far_sizes;
    std::vector<LayerFrame> frames, far_frames;
    std::vector<std::size_t> far_layers;
    // Places a piece's part on a joined layer, choosing the part by the
    // rule take_part() follows.
    const auto place = [&](const LayerGeometry &from, std::size_t layer, bool own_of) {
        const auto found = whole.far_of_layer_.find(layer);
        const std::size_t far_count = found == whole.far_of_layer_.end() ? 0 : found->second.size();
        const auto origin_of = [&](std::size_t k) {
            const LayerFrame &frame = far_frames[found->second[k]];
            return std::pair{frame.origin_x, frame.origin_y};
        };
        const PartPlace own{frames[layer].origin_x, frames[layer].origin_y, frames[layer].has_origin,
                            holds_any(sizes[layer])};
        const std::size_t chosen = choose_part(own, place_of(from), own_of, far_count, origin_of,
                                               far_count < PARTS_A_LAYER && far_frames.size() < MOST_PARTS);
        const bool to_own = chosen == TAKEN_AS_OWN || chosen == TO_OWN || chosen == DROPPED;
        std::uint32_t part = static_cast<std::uint32_t>(layer);
        if (!to_own) {
            std::size_t k = 0;
            if (chosen == NEW_PART) {
                k = far_frames.size();
                far_frames.emplace_back();
                far_sizes.emplace_back();
                far_layers.push_back(layer);
                whole.far_of_layer_[layer].push_back(static_cast<std::uint32_t>(k));
            } else {
                k = found->second[chosen];
            }
            part = static_cast<std::uint32_t>(k) | FAR_PART;
        }
        Placement &size = to_own ? sizes[layer] : far_sizes[part & ~FAR_PART];
        LayerFrame &frame = to_own ? frames[layer] : far_frames[part & ~FAR_PART];
        // A dropped part holds nothing: its copy copies nothing.
        const bool replaces = chosen == TAKEN_AS_OWN || chosen == NEW_PART;
        if (chosen != DROPPED)
            take_frame(frame, from, !replaces);
        Placement at = size;
        at.part = part;
        add_count(size.segments, from.segments.size());
        add_count(size.open_vertices, from.open_polylines.vertices().size());
        add_count(size.open_runs, from.open_polylines.size());
        add_count(size.closed_vertices, from.closed_polylines.vertices().size());
        add_count(size.closed_runs, from.closed_polylines.size());
        add_count(size.markers, from.markers.size());
        return at;
    };
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const DrawingGeometry &piece = pieces[i];
        placements[i].reserve(piece.names_.size());
        for (std::size_t layer = 0; layer < piece.names_.size(); ++layer) {
            const std::size_t to = whole.number_of(piece.names_[layer]).first;
            if (to >= FAR_PART)
                throw std::length_error("too many layers");
            if (to == sizes.size()) {
                sizes.emplace_back();
                frames.emplace_back();
            }
            placements[i].push_back(place(piece.layers_[layer], to, true));
        }
        for (const FarPart &part : piece.far_parts_)
            far_placements[i].push_back(place(part.geometry, whole.number_of(piece.names_[part.layer]).first, false));
    }
    whole.layers_.resize(whole.names_.size());
    // The vectors are made, their memory first touched, on the team too.
    // In a few runs of layers a thread, whatever the number of layers.
    const std::size_t runs = std::min(sizes.size(), 8 * team.size());
    team.run(runs, [&](std::size_t run) {
        for (std::size_t layer = sizes.size() * run / runs; layer < sizes.size() * (run + 1) / runs; ++layer)
            make_part(whole.layers_[layer], sizes[layer], frames[layer]);
    });
    whole.far_parts_.resize(far_sizes.size());
    for (std::size_t k = 0; k < far_sizes.size(); ++k) {
        whole.far_parts_[k].layer = far_layers[k];
        make_part(whole.far_parts_[k].geometry, far_sizes[k], far_frames[k]);
    }
    std::atomic<bool> all_fit{true};
    std::vector<LayerFrame>().swap(frames);
    team.run(pieces.size(), [&](std::size_t i) {
        const DrawingGeometry &piece = pieces[i];
        const auto target = [&](const Placement &at) -> LayerGeometry & {
            return (at.part & FAR_PART) != 0 ? whole.far_parts_[at.part & ~FAR_PART].geometry : whole.layers_[at.part];
        };
        bool fits = true;
        for (std::size_t layer = 0; layer < placements[i].size(); ++layer)
            fits = copy_part(piece.layers_[layer], target(placements[i][layer]), placements[i][layer]) && fits;
        for (std::size_t k = 0; k < far_placements[i].size(); ++k)
            fits = copy_part(piece.far_parts_[k].geometry, target(far_placements[i][k]), far_placements[i][k]) && fits;
        if (!fits)
            all_fit = false;
    });
    if (all_fit) {
        // The pieces' memory given back on the team as well.
        team.run(pieces.size(), [&](std::size_t i) { pieces[i] = DrawingGeometry(); });
        return whole;
    }
    // Points beyond single precision once moved: the primitives that hold
    // them are dropped as append() drops them.
    whole = DrawingGeometry();
    for (DrawingGeometry &piece : pieces)
        whole.append(std::move(piece));
    whole.shrink_to_fit();
    return whole;
}

namespace {

void shrink(LayerGeometry &layer)
{
    layer.segments.shrink_to_fit();
    layer.open_polylines.shrink_to_fit();
    layer.closed_polylines.shrink_to_fit();
    layer.markers.shrink_to_fit();
}

std::size_t bytes_of(const LayerGeometry &layer)
{
    return bytes_of(layer.segments) + bytes_of(layer.open_polylines.vertices()) + bytes_of(layer.open_polylines.ends())
        + bytes_of(layer.closed_polylines.vertices()) + bytes_of(layer.closed_polylines.ends())
        + bytes_of(layer.markers);
}

} // namespace

void DrawingGeometry::shrink_to_fit()
{
    for (LayerGeometry &layer : layers_)
        shrink(layer);
    for (FarPart &part : far_parts_)
        shrink(part.geometry);
    far_parts_.shrink_to_fit();
}

void DrawingGeometry::make_index(dxf::ThreadTeam &team) { spatial_index_ = DrawingIndex::of(*this, team); }

const LayerGeometry &DrawingGeometry::part(std::size_t number) const
{
    return number < layers_.size() ? layers_[number] : far_parts_.at(number - layers_.size()).geometry;
}

std::size_t DrawingGeometry::layer_of_part(std::size_t number) const
{
    return number < layers_.size() ? number : far_parts_.at(number - layers_.size()).layer;
}

std::vector<std::size_t> DrawingGeometry::parts_of(std::size_t layer) const
{
    std::vector<std::size_t> parts = {layer};
    if (const auto found = far_of_layer_.find(layer); found != far_of_layer_.end())
        for (std::uint32_t k : found->second)
            parts.push_back(layers_.size() + k);
    return parts;
}

double DrawingGeometry::reach() const
{
    double reach = 0.0;
    for (std::size_t i = 0; i < part_count(); ++i)
        reach = std::max(reach, static_cast<double>(part(i).reach));
    return reach;
}

std::size_t DrawingGeometry::segment_count() const
{
    std::size_t count = 0;
    for (std::size_t i = 0; i < part_count(); ++i)
        count += part(i).segment_count();
    return count;
}

std::size_t DrawingGeometry::marker_count() const
{
    std::size_t count = 0;
    for (std::size_t i = 0; i < part_count(); ++i)
        count += part(i).marker_count();
    return count;
}

std::size_t DrawingGeometry::closed_polyline_count() const
{
    std::size_t count = 0;
    for (std::size_t i = 0; i < part_count(); ++i)
        count += part(i).closed_polylines.size();
    return count;
}

std::size_t DrawingGeometry::primitive_bytes() const
{
    std::size_t bytes = far_parts_.capacity() * sizeof(FarPart);
    for (std::size_t i = 0; i < part_count(); ++i)
        bytes += bytes_of(part(i));
    return bytes;
}
