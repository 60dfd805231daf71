#include "dxf/layer_totals.h"

const LayerEntry *LayerTotals::find(std::string_view name) const
{
    const auto found = index_.find(name);
    return found == index_.end() ? nullptr : &entries_[found->second];
}

std::size_t LayerTotals::entry_index(std::string_view name)
{
    // One look-up whether the name is new or not.
    const auto [found, added] = index_.try_emplace(std::string(name), entries_.size());
    if (added)
        entries_.push_back(LayerEntry{std::string(name)});
    return found->second;
}
