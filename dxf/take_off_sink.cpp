/*
 * Joins sinks filled from successive pieces of a text, renumbering the later piece's layers to
 * this sink's, and finally hands out the totals with the notes beside them.
 */
#include "dxf/take_off_sink.h"

TakeOffSink TakeOffSink::for_piece()
{
    TakeOffSink sink;
    sink.piece_ = std::make_unique<PieceLayers>();
    return sink;
}

void TakeOffSink::merge(TakeOffSink &&later)
{
    if (!later.piece_)
        return; // a sink of the text's start is never merged into another
    curves_.add(later.curves_);
    if (later.insunits_)
        insunits_ = later.insunits_;
    // The later piece's layers, given their entries in the order it met them.
    std::vector<std::size_t> entry_of;
    // Maps the later piece's layer numbers to this sink's: if this piece holds A and the later one
    // met B, then A, it becomes {1, 0}.
    entry_of.reserve(later.piece_->names.size());
    for (std::size_t i = 0; i < later.piece_->names.size(); ++i) {
        if (piece_) {
            entry_of.push_back(piece_->number_of(later.piece_->names[i]));
            piece_->counts[entry_of.back()] += later.piece_->counts[i];
        } else {
            entry_of.push_back(totals_.entry_index(later.piece_->names[i]));
            totals_.at(entry_of.back()).adet += later.piece_->counts[i];
        }
    }
    for (const Kept &kept : later.kept_) {
        const std::size_t index = entry_of[kept.layer];
        if (piece_) {
            // Appended unsummed after this piece's own, so file order survives until the start's
            // sink adds them.
            kept_.push_back({static_cast<std::uint32_t>(index), kept.length, kept.area});
        } else {
            LayerEntry &entry = totals_.at(index);
            entry.uzunluk += kept.length;
            entry.alan += kept.area;
        }
    }
}

// Moves the totals out, so it comes after the last merge.
LayerTotals TakeOffSink::take_totals()
{
    totals_.notes().curves = std::move(curves_);
    totals_.notes().insunits = insunits_;
    return std::move(totals_);
}
