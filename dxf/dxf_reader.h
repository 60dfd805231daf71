#pragma once

#include <QString>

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

// Layer entries in the order in which the layers first received one.
class LayerTotals {
public:
    const std::vector<LayerEntry> &entries() const { return entries_; }
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }

    // Null when the layer has no entry.
    const LayerEntry *find(std::string_view name) const;
    // The layer's entry, appended with zero totals when it has none yet.
    // The reference stays valid until the next entry is appended.
    LayerEntry &entry(std::string_view name);
    // Position of the layer's entry in entries(), appending one as above.
    std::size_t entry_index(std::string_view name);
    LayerEntry &at(std::size_t index) { return entries_[index]; }

private:
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view name) const
        {
            return std::hash<std::string_view>{}(name);
        }
    };

    std::vector<LayerEntry> entries_;
    std::unordered_map<std::string, std::size_t, NameHash, std::equal_to<>> index_;
};

// Reads the DXF file at `path` whole and totals its LINE, LWPOLYLINE and
// INSERT entities per layer. Throws FileError when the file can't be opened
// or read; nothing in the content is an error.
LayerTotals dxf_read(const QString &path);

// The same take-off over the bytes of a drawing held in memory. A large
// drawing is measured in pieces on several threads, with the same result as
// of one pass.
LayerTotals dxf_measure(std::string_view bytes);

// The take-off with the work cut into about `pieces` pieces, whatever the
// drawing's size; for tests of the cutting.
LayerTotals dxf_measure_in_pieces(std::string_view bytes, std::size_t pieces);
