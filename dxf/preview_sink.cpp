#include "dxf/preview_sink.h"

#include "dxf/parallel_take_off.h"
#include "dxf/thread_team.h"

#include <utility>

namespace {

constexpr std::size_t JOINED_ALONE_BYTES = std::size_t{4} << 20;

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
    earlier_.push_back(std::exchange(geometry_, DrawingGeometry()));
    layers_ = NameCache();
    for (DrawingGeometry &piece : later.earlier_)
        earlier_.push_back(std::move(piece));
    earlier_.push_back(std::move(later.geometry_));
}

DrawingTakeOff PreviewSink::take_result()
{
    earlier_.push_back(std::exchange(geometry_, DrawingGeometry()));
    layers_ = NameCache();
    // Threads pay for themselves from a few megabytes of geometry on.
    std::size_t bytes = 0;
    for (const DrawingGeometry &piece : earlier_)
        bytes += piece.primitive_bytes();
    const bool in_pieces = earlier_.size() > 1;
    dxf::ThreadTeam team(in_pieces && bytes >= JOINED_ALONE_BYTES ? dxf::processors() : 1);
    DrawingGeometry geometry = DrawingGeometry::joined(std::exchange(earlier_, {}), team);
    // The pieces' layers and primitives, freed on the threads that made them.
    if (in_pieces)
        dxf::give_back_free_memory();
    return {totals_.take_totals(), std::move(geometry)};
}
