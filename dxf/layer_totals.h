#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The quantities taken off one layer of a drawing.
struct LayerEntry {
    std::string name;      // UTF-8, exactly as the drawing names the layer
    double uzunluk = 0.0;  // lengths of lines and lightweight polylines
    double alan = 0.0;     // areas enclosed by closed lightweight polylines
    std::int64_t adet = 0; // block insertions
};

// Hashes a name given as std::string or std::string_view alike.
struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
};

// Layer entries in the order in which the layers first received one.
class LayerTotals {
public:
    const std::vector<LayerEntry> &entries() const { return entries_; }
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }

    // Null when the layer has no entry.
    const LayerEntry *find(std::string_view name) const;
    // Position of the layer's entry in entries(), appended with zero totals
    // when it has none yet.
    std::size_t entry_index(std::string_view name);
    LayerEntry &at(std::size_t index) { return entries_[index]; }

private:
    std::vector<LayerEntry> entries_;
    std::unordered_map<std::string, std::size_t, NameHash, std::equal_to<>> index_;
};
