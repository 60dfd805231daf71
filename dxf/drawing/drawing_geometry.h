#pragma once

#include "dxf/layer_totals.h"
#include "dxf/point.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The measured drawing kept for its picture: per layer the segments whose
// lengths were added, the closed polylines whose areas were added and the
// counted insertions, in the order they were added.
//
// Points are kept in single precision relative to an origin of their layer:
// the first point added to the layer, unless the geometry was made with an
// origin of its own. That origin is fixed before the second point comes, so
// a streamed read can store each point at once; the bounds stay in double.
// Single precision relative to a point of the layer is finer than a pixel
// as long as the layer's points lie near it. A layer whose primitives lie in
// places far apart, such as a door block defined at (0, 0) on layer "0" and
// a plan at surveyed coordinates, say (500000, 4500000), on the same layer,
// keeps each place as a part of its own (FarPart) with an origin of its
// own: a primitive whose first point lies more than NEAR units from every
// origin of its layer starts a new part at that point, up to a number of
// parts. Each part then keeps its walls to a fraction of a millimetre. How
// far each part reaches from its origin bounds the zoom (finest_scale()). A
// point whose offset from its layer's first origin is not finite in single
// precision (infinite or not-a-number coordinates) can't be drawn: the
// primitive it belongs to is counted in unshown() and not kept.

class ThreadTeam;
namespace dxf {
using ::ThreadTeam;
}
class DrawingIndex;

// A point relative to the origin.
struct DrawingPoint {
    float x = 0.0F;
    float y = 0.0F;
};

struct DrawingSegment {
    DrawingPoint start;
    DrawingPoint end;
};

// Runs of polyline vertices one after another; run i is
// vertices()[i == 0 ? 0 : ends()[i - 1]] up to vertices()[ends()[i]]. Until
// the first run comes the lists are not even made: most layers of a drawing
// of many layers have no polyline of one kind or of either, and a null
// pointer costs them 8 bytes where two empty vectors cost 48.
class VertexRuns {
public:
    VertexRuns() = default;
    VertexRuns(const VertexRuns &other);
    VertexRuns &operator=(const VertexRuns &other);
    VertexRuns(VertexRuns &&) noexcept = default;
    VertexRuns &operator=(VertexRuns &&) noexcept = default;
    ~VertexRuns() = default;

    std::size_t size() const { return lists_ ? lists_->ends.size() : 0; }
    std::span<const DrawingPoint> run(std::size_t i) const
    {
        const std::size_t first = i == 0 ? 0 : lists_->ends[i - 1];
        return {lists_->vertices.data() + first, lists_->ends[i] - first};
    }
    const std::vector<DrawingPoint> &vertices() const { return lists_ ? lists_->vertices : no_vertices(); }
    const std::vector<std::uint32_t> &ends() const { return lists_ ? lists_->ends : no_ends(); }

    // The lists to fill, made when missing.
    std::vector<DrawingPoint> &vertices_to_fill() { return lists().vertices; }
    std::vector<std::uint32_t> &ends_to_fill() { return lists().ends; }
    // Where the lists' items stand, null when there are no lists; never
    // makes them (so threads may ask at once).
    DrawingPoint *vertex_data() { return lists_ ? lists_->vertices.data() : nullptr; }
    std::uint32_t *end_data() { return lists_ ? lists_->ends.data() : nullptr; }

    // Gives back the room beyond the lists' sizes, and the lists when empty.
    void shrink_to_fit();

private:
    struct Lists {
        std::vector<DrawingPoint> vertices;
        std::vector<std::uint32_t> ends;
    };
    Lists &lists();
    static const std::vector<DrawingPoint> &no_vertices();
    static const std::vector<std::uint32_t> &no_ends();

    std::unique_ptr<Lists> lists_;
};

// What one layer adds to the picture. A LINE is a segment, and so is an
// open polyline of two vertices (cheaper than a run of two); longer open
// polylines and every closed one are runs: a run costs 8 bytes a vertex and
// 4 for its end, at most 14 bytes a segment from three vertices on.
struct LayerGeometry {
    std::vector<DrawingSegment> segments;
    VertexRuns open_polylines;
    VertexRuns closed_polylines; // filled; the closing segment is implied
    std::vector<DrawingPoint> markers;
    // What the points are relative to, and the largest offset of a kept
    // point from it along either axis.
    double origin_x = 0.0;
    double origin_y = 0.0;
    float reach = 0.0F; // single precision: a bound, in the room of a padding
    bool has_origin = false;

    std::size_t segment_count() const;
    std::size_t marker_count() const { return markers.size(); }
    bool holds_primitives() const;
    // A point of the layer in the drawing's own coordinates.
    Point absolute(DrawingPoint point) const { return {origin_x + point.x, origin_y + point.y}; }
};

// Primitives of a layer that lie far from the layer's own origin, kept
// relative to an origin of their own; drawn as the layer.
struct FarPart {
    std::size_t layer = 0;
    LayerGeometry geometry;
};

// The drawing's extent in its own units; empty until a point is kept.
struct DrawingBounds {
    double min_x = 0.0, min_y = 0.0, max_x = 0.0, max_y = 0.0;
    bool empty = true;

    void include(double x, double y);
    void include(const DrawingBounds &other);
    double width() const { return max_x - min_x; }
    double height() const { return max_y - min_y; }
};

class DrawingGeometry {
public:
    // Each layer's origin is fixed by the first point added to it.
    DrawingGeometry() = default;
    // One fixed origin for every layer, such as one shared by the pieces of
    // a parallel read, whose merging is then a plain copy.
    DrawingGeometry(double origin_x, double origin_y);

    // Layers are numbered in the order they are first named; the name is
    // UTF-8, exactly as the drawing writes it. Returns the layer's number,
    // adding the layer when it has none yet.
    std::size_t layer_index(std::string_view name);
    std::optional<std::size_t> find_layer(std::string_view name) const;
    const std::vector<std::string> &layer_names() const { return names_; }
    const std::vector<LayerGeometry> &layers() const { return layers_; }

    // The primitives, on a layer returned by layer_index(). Coordinates are
    // the drawing's own, absolute, in double.
    void add_line(std::size_t layer, double x1, double y1, double x2, double y2);
    // Fewer than two vertices add nothing. A closed polyline's closing
    // segment runs from the last vertex back to the first.
    void add_polyline(std::size_t layer, std::span<const Point> vertices, bool closed);
    void add_insert(std::size_t layer, double x, double y);

    // The colour number (group 62) of the layer's entry in the LAYER table;
    // a negative number marks a switched-off layer. A later entry for the
    // same name replaces an earlier one. The layer need not have geometry.
    void set_layer_colour(std::string_view name, int number);
    // Null when the table has no entry for the layer.
    std::optional<int> layer_colour(std::string_view name) const;

    // Appends a piece read after this one: its layers by name (new ones get
    // the next numbers), its primitives after this geometry's own, its
    // colours replacing earlier entries, its bounds and unshown count added.
    // Merging the pieces of a drawing in file order gives the geometry one
    // reading in file order would have made.
    void append(DrawingGeometry &&later);

    // The pieces of a drawing, in file order, as one geometry: the one that
    // appending each to the one before would make, made in one pass whose
    // copying the team shares out, with no memory beyond the primitives'.
    static DrawingGeometry joined(std::vector<DrawingGeometry> &&pieces, dxf::ThreadTeam &team);

    // Gives back the memory vectors hold beyond their size, once complete.
    void shrink_to_fit();

    // Makes the index of where the primitives lie (drawing_index.h), once
    // the geometry is complete: a picture of part of the drawing then visits
    // only the primitives near it. Adding or appending primitives drops it.
    void make_index(dxf::ThreadTeam &team);
    // Null until make_index(), or after a change.
    const DrawingIndex *index() const { return spatial_index_.get(); }

    // How far from a part's origin a primitive's first point may lie to be
    // kept in that part.
    static constexpr double NEAR = 65536.0;
    // At most this many far parts a layer, and in all; beyond them a
    // primitive goes to the nearest part of its layer.
    static constexpr std::size_t PARTS_A_LAYER = 16;
    static constexpr std::size_t MOST_PARTS = 4096;

    // Every part to draw: parts 0 to layers().size() - 1 are the layers'
    // own, in the layers' order, the far parts follow.
    const std::vector<FarPart> &far_parts() const { return far_parts_; }
    std::size_t part_count() const { return layers_.size() + far_parts_.size(); }
    const LayerGeometry &part(std::size_t number) const;
    std::size_t layer_of_part(std::size_t number) const;
    // The parts of a layer, its own first, the far ones in the order made.
    std::vector<std::size_t> parts_of(std::size_t layer) const;

    // The largest offset of a kept point from its part's origin.
    double reach() const;
    const DrawingBounds &bounds() const { return bounds_; }
    bool empty() const { return bounds_.empty; }
    std::size_t segment_count() const;
    std::size_t marker_count() const;
    std::size_t closed_polyline_count() const;
    // Primitives not kept because a point could not be drawn.
    std::size_t unshown() const { return unshown_; }
    // The bytes the primitives' vectors hold, capacity included.
    std::size_t primitive_bytes() const;

private:
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
    };

    // The finite point relative to the part's origin, fixing the origin at
    // the first one; false when the offset doesn't fit single precision.
    static bool relative(LayerGeometry &layer, double x, double y, DrawingPoint &point);
    void store_polyline(std::size_t layer, std::span<const Point> vertices, bool closed);
    // The part of the layer that a primitive starting at (x, y) goes to,
    // made when it is new.
    LayerGeometry &part_for(std::size_t layer, double x, double y);
    // Takes over a part of a later piece whose layer here is `layer` (the
    // piece layer's own part when `own_of`), appending its primitives to
    // the part of this layer chosen for it.
    void take_part(std::size_t layer, LayerGeometry &&from, bool own_of);
    std::vector<std::uint32_t> &far_parts_of(std::size_t layer) { return far_of_layer_[layer]; }

    // The origin of every layer, for a geometry made with one.
    double origin_x_ = 0.0;
    double origin_y_ = 0.0;
    bool has_origin_ = false;
    DrawingBounds bounds_;
    // The number of a name and whether it is new, the name then kept, but
    // no layer made for it.
    std::pair<std::size_t, bool> number_of(std::string_view name);

    std::vector<std::string> names_;
    NameIndex index_; // of names_: a few bytes a layer, for drawings of many
    std::vector<LayerGeometry> layers_;
    std::unordered_map<std::string, int, NameHash, std::equal_to<>> colours_;
    std::vector<FarPart> far_parts_;
    // The far parts of each layer that has any, by their numbers in far_parts_.
    std::unordered_map<std::size_t, std::vector<std::uint32_t>> far_of_layer_;
    std::size_t unshown_ = 0;
    std::shared_ptr<const DrawingIndex> spatial_index_;
};
