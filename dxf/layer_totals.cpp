#include "dxf/layer_totals.h"

const LayerEntry *LayerTotals::find(std::string_view name) const
{
    const auto found = index_.find(name);
    return found == index_.end() ? nullptr : &entries_[found->second];
}

std::size_t LayerTotals::entry_index(std::string_view name)
{
    const auto found = index_.find(name);
    if (found != index_.end())
        return found->second;
    const std::size_t index = entries_.size();
    entries_.push_back(LayerEntry{std::string(name)});
    index_.emplace(std::string(name), index);
    return index;
}
