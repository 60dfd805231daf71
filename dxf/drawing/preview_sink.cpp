#include "dxf/drawing/preview_sink.h"

#include "dxf/parallel_take_off.h"
#include "dxf/thread_team.h"

#include <algorithm>
#include <utility>

namespace {

constexpr std::size_t JOINED_ALONE_BYTES = std::size_t{4} << 20;
constexpr std::size_t MANY_LAYERS = 1024;

} // namespace

PreviewSink PreviewSink::for_piece()
{
    PreviewSink sink;
    sink.totals_ = TakeOffSink::for_piece();
    return sink;
}

void PreviewSink::layer_entry(const LayerTableEntry &entry)
{
    // A number saturated far beyond any colour still means "no colour".
    if (entry.has_colour)
        geometry_.set_layer_colour(entry.name, static_cast<int>(entry.colour));
}

void PreviewSink::merge(PreviewSink &&later)
{
    totals_.merge(std::move(later.totals_));
    in_pieces_ = true;
    keep(std::exchange(geometry_, DrawingGeometry()));
    layers_ = NameCache();
    for (DrawingGeometry &piece : later.earlier_)
        keep(std::move(piece));
    keep(std::move(later.geometry_));
}

// A piece of many layers and few primitives on each, such as one of a
// drawing of a million layers: the pieces' tables of layers would cost more
// than their primitives if they waited for the join together.
bool PreviewSink::many_layers(const DrawingGeometry &piece)
{
    const std::size_t layers = piece.layers().size();
    return layers >= MANY_LAYERS && 8 * layers >= piece.segment_count() + piece.marker_count();
}

// From the first piece of many layers on, the geometry is appended as it
// comes, each piece's table of layers freed at once, to the one geometry
// that everything before it was appended to; until then the pieces wait to
// be joined at once on threads. Either way it is the geometry that
// appending every piece in file order gives.
void PreviewSink::keep(DrawingGeometry &&piece)
{
    if (!folding_ && many_layers(piece)) {
        folding_ = true;
        for (std::size_t i = 1; i < earlier_.size(); ++i)
            earlier_.front().append(std::move(earlier_[i]));
        earlier_.resize(std::min<std::size_t>(earlier_.size(), 1));
    }
    if (folding_ && !earlier_.empty())
        earlier_.front().append(std::move(piece));
    else
        earlier_.push_back(std::move(piece));
}

DrawingTakeOff PreviewSink::take_result()
{
    keep(std::exchange(geometry_, DrawingGeometry()));
    layers_ = NameCache();
    // Threads pay for themselves from a few megabytes of geometry on.
    std::size_t bytes = 0;
    for (const DrawingGeometry &piece : earlier_)
        bytes += piece.primitive_bytes();
    dxf::ThreadTeam team(earlier_.size() > 1 && bytes >= JOINED_ALONE_BYTES ? dxf::processors() : 1);
    DrawingGeometry geometry = DrawingGeometry::joined(std::exchange(earlier_, {}), team);
    // Where the primitives lie, so that the view draws only what it shows.
    if (geometry.primitive_bytes() >= JOINED_ALONE_BYTES && team.size() == 1) {
        dxf::ThreadTeam all(dxf::processors());
        geometry.make_index(all);
    } else {
        geometry.make_index(team);
    }
    // The pieces' layers and primitives, freed on the threads that made them.
    if (in_pieces_)
        dxf::give_back_free_memory();
    return {totals_.take_totals(), std::move(geometry)};
}
