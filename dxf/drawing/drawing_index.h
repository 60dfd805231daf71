#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class DrawingGeometry;
struct LayerGeometry;

class ThreadTeam;
namespace dxf {
using ::ThreadTeam;
}

// Where a geometry's primitives lie, so that a picture of a part of the
// drawing, or a band of rows of it, visits only the primitives near that
// part. The primitives of one list of one part of a layer (its segments, open runs,
// closed runs or markers) are put in an order that keeps neighbours
// together, cut into groups of GROUP with the box around each, and the
// groups into clusters of CLUSTER groups with their boxes.
//
// Within a layer every primitive is drawn in the same colour, and fills of
// one layer blend alike in any order, so a picture drawn in the index's
// order is the picture of the geometry's own order, bit for bit.
//
// Lists shorter than SMALLEST are left out: they are cheap to walk whole.
// An index costs 4 bytes a primitive of the lists it covers, one byte a
// part and a few bytes a group.

// A box in the coordinates of a part's points (relative to its origin).
struct IndexBox {
    float min_x = 0.0F;
    float min_y = 0.0F;
    float max_x = 0.0F;
    float max_y = 0.0F;
};

// The primitives of one list in the index's order.
struct ListIndex {
    std::vector<std::uint32_t> order; // the primitives' numbers in the list
    std::vector<IndexBox> groups;     // of order[GROUP * i ...], GROUP at a time
    std::vector<IndexBox> clusters;   // of groups[CLUSTER * i ...]
};

// The kinds of list a layer has, in LayerGeometry's order.
enum class PrimitiveList : std::uint8_t { segments, open_polylines, closed_polylines, markers };

class DrawingIndex {
public:
    static constexpr std::size_t GROUP = 32;
    static constexpr std::size_t CLUSTER = 32;
    static constexpr std::size_t SMALLEST = 256;

    // The index of `geometry` as it is now, made on the team's threads.
    static std::shared_ptr<const DrawingIndex> of(const DrawingGeometry &geometry, dxf::ThreadTeam &team);

    // The index of that list of a part (DrawingGeometry::part()), or null
    // when the list is walked whole.
    const ListIndex *find(std::size_t part, PrimitiveList list) const;

    // The bytes the index holds.
    std::size_t bytes() const;

private:
    static std::size_t key(std::size_t part, PrimitiveList list) { return part * 4 + static_cast<std::size_t>(list); }

    std::vector<std::uint8_t> indexed_; // per part: a bit for each list indexed
    std::unordered_map<std::size_t, ListIndex> lists_;
};
