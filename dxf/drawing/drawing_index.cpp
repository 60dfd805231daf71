/*
 * Sorts a geometry's longer lists of primitives by place and puts boxes around consecutive
 * stretches of them. DrawingIndex::of() first notes a job for each list of at least SMALLEST
 * primitives, then has the team build them, each job writing only its own slot. The finished lists
 * enter the map afterwards, outside the jobs. find() asks a bit per part before it looks in the
 * map. The index keeps the primitives' numbers and boxes, not their points, so it fits only the
 * geometry it was made from.
 */
#include "dxf/drawing/drawing_index.h"

#include "dxf/drawing/drawing_geometry.h"
#include "dxf/thread_team.h"

#include <algorithm>
#include <bit>
#include <span>

namespace {

// A minimum above the maximum marks a box that holds nothing yet; widen() tests for it and lets
// the first point replace it whole.
constexpr IndexBox EMPTY_BOX{1.0F, 1.0F, -1.0F, -1.0F};

void widen(IndexBox &box, DrawingPoint point)
{
    if (box.min_x > box.max_x) {
        box = {point.x, point.y, point.x, point.y};
        return;
    }
    box.min_x = std::min(box.min_x, point.x);
    box.min_y = std::min(box.min_y, point.y);
    box.max_x = std::max(box.max_x, point.x);
    box.max_y = std::max(box.max_y, point.y);
}

// The other box must hold at least one point: the corners of EMPTY_BOX would be taken for real
// points at (1, 1) and (-1, -1).
void widen(IndexBox &box, const IndexBox &other)
{
    widen(box, DrawingPoint{other.min_x, other.min_y});
    widen(box, DrawingPoint{other.max_x, other.max_y});
}

// The cell's number along a curve that visits neighbouring cells one after
// another (Morton order): the bits of x and y interleaved.
std::uint32_t interleaved(std::uint32_t x, std::uint32_t y)
{
    // Bit i of x goes to bit 2i and bit i of y to bit 2i + 1, so x = 3, y = 1 gives binary 111,
    // that is 7. Only the low 16 bits of each take part.
    std::uint32_t key = 0;
    for (int bit = 0; bit < 16; ++bit)
        key |= ((x >> bit) & 1U) << (2 * bit) | ((y >> bit) & 1U) << (2 * bit + 1);
    return key;
}

// The list's primitives sorted by the cell of a grid over the list's extent
// that their box's centre falls in (a counting sort: linear in their
// number), cells in Morton order and the primitives of one cell in the
// list's order, then grouped with their boxes.
template <class BoxOf> ListIndex index_list(std::size_t count, BoxOf box_of)
{
    IndexBox extent = EMPTY_BOX;
    for (std::size_t i = 0; i < count; ++i)
        widen(extent, box_of(i));
    // About eight primitives a cell, at most 256 x 256 cells.
    const auto side_bits = static_cast<int>(std::clamp<std::size_t>((std::bit_width(count / 8) + 1) / 2, 1, 8));
    // With 8000 primitives, 8000 / 8 = 1000 has 10 bits, so side_bits is (10 + 1) / 2 = 5 and the
    // grid has 32 x 32 = 1024 cells.
    const std::uint32_t side = 1U << side_bits;
    // The tiny lower bound keeps cell() from dividing by zero when all points share one x or one
    // y; they then fall in cell 0 of that axis.
    const double width = std::max(static_cast<double>(extent.max_x) - extent.min_x, 1e-30);
    const double height = std::max(static_cast<double>(extent.max_y) - extent.min_y, 1e-30);
    const auto cell = [&](double value, double low, double span) {
        const double at = (value - low) / span * side;
        // A centre on the upper edge of the extent comes out as `side`, one past the last cell,
        // and is brought back to side - 1.
        return static_cast<std::uint32_t>(std::clamp(at, 0.0, side - 1.0));
    };
    std::vector<std::uint32_t> keys(count);
    // Counts go one place above their key, so that after the running sum starts[k] is where cell k
    // begins: counts 2, 0, 3 become 0, 2, 2, 5.
    std::vector<std::uint32_t> starts(static_cast<std::size_t>(side) * side + 1, 0);
    for (std::size_t i = 0; i < count; ++i) {
        const IndexBox box = box_of(i);
        const double x = (static_cast<double>(box.min_x) + box.max_x) / 2;
        const double y = (static_cast<double>(box.min_y) + box.max_y) / 2;
        keys[i] = interleaved(cell(x, extent.min_x, width), cell(y, extent.min_y, height));
        ++starts[keys[i] + 1];
    }
    for (std::size_t k = 1; k < starts.size(); ++k)
        starts[k] += starts[k - 1];

    ListIndex index;
    index.order.resize(count);
    // Taking i in rising order keeps the list's order within a cell. Each placing moves its cell's
    // start on, so `starts` no longer holds the beginnings afterwards.
    for (std::size_t i = 0; i < count; ++i)
        index.order[starts[keys[i]]++] = static_cast<std::uint32_t>(i);
    // Swapping with an empty vector frees the keys before the groups are allocated; clear() would
    // keep their memory.
    std::vector<std::uint32_t>().swap(keys);

    index.groups.reserve((count + DrawingIndex::GROUP - 1) / DrawingIndex::GROUP);
    // The last group may be short: 300 primitives make 10 groups, the last of 12, and those 10
    // groups make one cluster.
    for (std::size_t first = 0; first < count; first += DrawingIndex::GROUP) {
        IndexBox box = EMPTY_BOX;
        for (std::size_t k = first, end = std::min(count, first + DrawingIndex::GROUP); k < end; ++k)
            widen(box, box_of(index.order[k]));
        index.groups.push_back(box);
    }
    for (std::size_t first = 0; first < index.groups.size(); first += DrawingIndex::CLUSTER) {
        IndexBox box = EMPTY_BOX;
        for (std::size_t g = first, end = std::min(index.groups.size(), first + DrawingIndex::CLUSTER); g < end; ++g)
            widen(box, index.groups[g]);
        index.clusters.push_back(box);
    }
    return index;
}

// The vertices are enough for a closed run too: its implied closing segment joins two of them and
// stays inside their box.
IndexBox box_of_run(std::span<const DrawingPoint> run)
{
    IndexBox box = EMPTY_BOX;
    for (DrawingPoint point : run)
        widen(box, point);
    return box;
}

ListIndex index_of(const LayerGeometry &layer, PrimitiveList list)
{
    switch (list) {
    case PrimitiveList::segments:
        return index_list(layer.segments.size(), [&](std::size_t i) {
            IndexBox box = EMPTY_BOX;
            widen(box, layer.segments[i].start);
            widen(box, layer.segments[i].end);
            return box;
        });
    case PrimitiveList::open_polylines:
        return index_list(layer.open_polylines.size(),
                          [&](std::size_t i) { return box_of_run(layer.open_polylines.run(i)); });
    case PrimitiveList::closed_polylines:
        return index_list(layer.closed_polylines.size(),
                          [&](std::size_t i) { return box_of_run(layer.closed_polylines.run(i)); });
    case PrimitiveList::markers:
        break;
    }
    return index_list(layer.markers.size(), [&](std::size_t i) {
        return IndexBox{layer.markers[i].x, layer.markers[i].y, layer.markers[i].x, layer.markers[i].y};
    });
}

// Has to measure the same list that index_of() sorts, because of() decides by this size whether a
// job is made.
std::size_t list_size(const LayerGeometry &layer, PrimitiveList list)
{
    switch (list) {
    case PrimitiveList::segments:
        return layer.segments.size();
    case PrimitiveList::open_polylines:
        return layer.open_polylines.size();
    case PrimitiveList::closed_polylines:
        return layer.closed_polylines.size();
    case PrimitiveList::markers:
        break;
    }
    return layer.markers.size();
}

constexpr PrimitiveList LISTS[] = {PrimitiveList::segments, PrimitiveList::open_polylines,
                                   PrimitiveList::closed_polylines, PrimitiveList::markers};

} // namespace

std::shared_ptr<const DrawingIndex> DrawingIndex::of(const DrawingGeometry &geometry, dxf::ThreadTeam &team)
{
    auto index = std::make_shared<DrawingIndex>();
    struct Job {
        std::size_t part;
        PrimitiveList list;
    };
    std::vector<Job> jobs;
    const std::size_t parts = geometry.part_count();
    for (std::size_t part = 0; part < parts; ++part)
        for (PrimitiveList list : LISTS)
            if (list_size(geometry.part(part), list) >= SMALLEST)
                jobs.push_back({part, list});
    // indexed_ stays empty here, so find() returns null for every part.
    if (jobs.empty())
        return index;
    std::vector<ListIndex> made(jobs.size());
    // `made` has its full size beforehand, so the jobs never move its elements and need no lock.
    // The map is filled only after run(), since inserting may rehash it.
    team.run(jobs.size(),
             [&](std::size_t job) { made[job] = index_of(geometry.part(jobs[job].part), jobs[job].list); });
    index->indexed_.assign(parts, 0);
    for (std::size_t job = 0; job < jobs.size(); ++job) {
        // A part whose segments and markers are both indexed gets 1 | 8 = 9.
        index->indexed_[jobs[job].part] |= static_cast<std::uint8_t>(1U << static_cast<unsigned>(jobs[job].list));
        index->lists_.emplace(key(jobs[job].part, jobs[job].list), std::move(made[job]));
    }
    return index;
}

const ListIndex *DrawingIndex::find(std::size_t part, PrimitiveList list) const
{
    // The range check also covers an index without any lists, whose indexed_ is empty.
    if (part >= indexed_.size() || (indexed_[part] & (1U << static_cast<unsigned>(list))) == 0)
        return nullptr;
    const auto found = lists_.find(key(part, list));
    return found == lists_.end() ? nullptr : &found->second;
}

std::size_t DrawingIndex::bytes() const
{
    // Capacities are counted rather than sizes, as unused room is held too.
    std::size_t bytes = indexed_.capacity();
    for (const auto &[key, list] : lists_) {
        bytes += list.order.capacity() * sizeof(std::uint32_t) + list.groups.capacity() * sizeof(IndexBox)
            + list.clusters.capacity() * sizeof(IndexBox) + sizeof(key) + sizeof(list);
    }
    return bytes;
}
