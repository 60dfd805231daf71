/*
 * Keeps one entry per layer name, with index_ turning a name into its position in entries_.
 */
#include "dxf/layer_totals.h"

const LayerEntry *LayerTotals::find(std::string_view name) const
{
    const auto name_of = [this](std::size_t number) -> std::string_view { return entries_[number].name; };
    const std::optional<std::size_t> found = index_.find(name, name_of);
    return found ? &entries_[*found] : nullptr;
}

std::size_t LayerTotals::entry_index(std::string_view name)
{
    const auto name_of = [this](std::size_t number) -> std::string_view { return entries_[number].name; };
    // The number offered for a new name is the current size, exactly where push_back then puts its
    // entry.
    const auto [number, added] = index_.find_or_add(name, entries_.size(), name_of);
    if (added)
        entries_.push_back(LayerEntry{std::string(name)});
    return number;
}

std::vector<LayerEntry> LayerTotals::take_entries()
{
    // The index's numbers refer to entries_, so both are emptied together.
    index_ = NameIndex();
    return std::exchange(entries_, {});
}
