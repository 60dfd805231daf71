#include "dxf/preview_sink.h"

#include <utility>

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
    geometry_.append(std::move(later.geometry_));
}

DrawingTakeOff PreviewSink::take_result()
{
    geometry_.shrink_to_fit();
    return {totals_.take_totals(), std::move(geometry_)};
}
