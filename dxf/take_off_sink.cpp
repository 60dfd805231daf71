#include "dxf/take_off_sink.h"

TakeOffSink TakeOffSink::for_piece()
{
    TakeOffSink sink;
    sink.keeps_sums_ = true;
    return sink;
}

void TakeOffSink::merge(TakeOffSink &&later)
{
    // The later piece's layers, given their entries in the order it met them.
    std::vector<std::size_t> entry_of;
    entry_of.reserve(later.totals_.size());
    for (const LayerEntry &entry : later.totals_.entries()) {
        const std::size_t index = totals_.entry_index(entry.name);
        totals_.at(index).adet += entry.adet;
        entry_of.push_back(index);
    }
    for (const Kept &kept : later.kept_) {
        LayerEntry &entry = totals_.at(entry_of[kept.layer]);
        if (keeps_sums_) {
            kept_.push_back({static_cast<std::uint32_t>(entry_of[kept.layer]), kept.length, kept.area});
        } else {
            entry.uzunluk += kept.length;
            entry.alan += kept.area;
        }
    }
}
