#pragma once

#include "dxf/drawing_notes.h"
#include "dxf/name_index.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The quantities taken off one layer of a drawing.
struct LayerEntry {
    std::string name;      // UTF-8, exactly as the drawing names the layer
    double uzunluk = 0.0;  // lengths of lines and lightweight polylines
    double alan = 0.0;     // areas enclosed by closed lightweight polylines
    std::int64_t adet = 0; // block insertions
};

namespace dxf {
class LongNames;
}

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
    // The entries, taken out: the totals are left without any.
    std::vector<LayerEntry> take_entries();

    // What the reader noted beside the totals; no total depends on it.
    const DrawingNotes &notes() const { return notes_; }
    DrawingNotes &notes() { return notes_; }

    // When the take-off kept long names in the file
    // (TakeOffOptions::longest_held_name): what tells the text of a name
    // that is a token (LongNames::is_token), in the entries and the notes.
    // Null otherwise: every name is its text.
    const dxf::LongNames *long_names() const { return long_names_.get(); }
    void set_long_names(std::shared_ptr<const dxf::LongNames> long_names) { long_names_ = std::move(long_names); }

private:
    std::vector<LayerEntry> entries_;
    NameIndex index_;
    DrawingNotes notes_;
    std::shared_ptr<const dxf::LongNames> long_names_;
};
