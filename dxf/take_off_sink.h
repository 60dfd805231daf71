#pragma once

#include "core/byte_words.h"
#include "dxf/drawing_notes.h"
#include "dxf/layer_totals.h"
#include "dxf/name_cache.h"
#include "dxf/point.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// What the pair interpreter hands on, and the take-off's sink.
//
// The interpreter (dxf/pair_interpreter.h) measures each entity once, by the
// rules of the take-off, and hands the result to a sink, a template
// parameter, so that a sink's calls cost no more than the code they inline.
// A sink type S provides:
//
//   static constexpr bool wants_geometry;
//       Whether the interpreter reads and hands on the geometry below. When
//       false, nothing of it is read or kept and the arguments are empty.
//   static S for_piece();
//       A sink for a later piece of the text, measured apart from the
//       pieces before it; see merge().
//   void line(std::string_view layer, const Contribution &, const LineGeometry &);
//   void polyline(std::string_view layer, const Contribution &, const PolylineGeometry &);
//   void insert(std::string_view layer, const Contribution &, const InsertGeometry &);
//       One call for every counted entity (LINE, LWPOLYLINE, INSERT), in
//       file order, with the layer it is counted on and its contribution to
//       the layer's totals. The layer name and the geometry's vertices are
//       valid only during the call.
//   void layer_entry(const LayerTableEntry &);
//       Each entry of the drawing's LAYER table (a "0"/"LAYER" pair with its
//       "2" name and "62" colour number), in file order; called only when
//       wants_geometry.
//   void curve(std::string_view layer, Curve kind, std::int64_t count);
//       Curves the take-off does not measure or measures as chords
//       (dxf/drawing_notes.h), in file order: one call for each ARC,
//       CIRCLE, ELLIPSE, SPLINE and old-style POLYLINE, and one for each
//       LWPOLYLINE with bulged segments, right after its polyline() call.
//   void units(std::int64_t insunits);
//       Each well-formed value of the header variable $INSUNITS.
//   void drawing_version(std::string_view acadver);
//   void code_page(std::string_view dwgcodepage);
//       Each value of the header variables $ACADVER and $DWGCODEPAGE.
//   void merge(S &&later);
//       Takes over the sink of the piece that follows this sink's text, as
//       if this sink had been handed that piece's entities itself. The
//       parallel driver merges the pieces in file order.
//
// The layer totals are the sums, per layer and in file order, of the
// contributions by plain double addition: TakeOffSink below.

struct Contribution {
    double length = 0.0;    // to the layer's uzunluk
    double area = 0.0;      // to the layer's alan
    std::int64_t count = 0; // to the layer's adet
};

// A LINE's end points: the last values of its codes 10, 20 and 11, 21; a
// line lacking one of the four codes is measured with no length.
struct LineGeometry {
    bool complete = false; // all four codes present
    Point start;
    Point end;
};

// An LWPOLYLINE's vertices in order and its closed flag.
struct PolylineGeometry {
    std::span<const Point> vertices;
    bool closed = false;
};

// An INSERT's insertion point: the last values of its codes 10 and 20, 0
// where absent.
struct InsertGeometry {
    Point at;
};

// An entry of the drawing's LAYER table.
struct LayerTableEntry {
    std::string_view name;   // the last code-2 value, empty without one
    bool has_colour = false; // a well-formed code-62 value (sign, digits)
    std::int64_t colour = 0; // the last one, saturated; negative: the layer is off
};

// Adds up the layer totals. The sink of the text's start adds each
// contribution to its layer's entry at once. A sink for a later piece
// cannot: the sums of the pieces before it come first, and double addition
// is not associative. It numbers the piece's layers in the order it meets
// them, adds up their counts, which are whole numbers, and keeps the lengths
// and areas for merge() to add in file order; zeros are not kept, since
// every total is +0.0 or more (or not a number) and adding +0.0 to it
// changes no bit.
class TakeOffSink {
public:
    static constexpr bool wants_geometry = false;

    TakeOffSink() = default;
    static TakeOffSink for_piece();

    void line(std::string_view layer, const Contribution &c, const LineGeometry &) { add(layer, c); }
    void polyline(std::string_view layer, const Contribution &c, const PolylineGeometry &) { add(layer, c); }
    void insert(std::string_view layer, const Contribution &c, const InsertGeometry &) { add(layer, c); }
    void layer_entry(const LayerTableEntry &) {}
    void curve(std::string_view layer, Curve kind, std::int64_t count) { curves_.add(layer, kind, count); }
    void units(std::int64_t insunits) { insunits_ = insunits; }
    void drawing_version(std::string_view) {}
    void code_page(std::string_view) {}

    void merge(TakeOffSink &&later);

    // About the memory a sink for a piece holds, in bytes.
    std::size_t footprint() const
    {
        const std::size_t layers = piece_ ? piece_->names.size() : totals_.size();
        return kept_.capacity() * sizeof(Kept) + (layers + curves_.layers().size()) * 128;
    }

    // The totals, with the curves and the unit noted beside them.
    LayerTotals take_totals();

private:
    struct Kept {
        std::uint32_t layer = 0; // the layer's number in the piece
        double length = 0.0;
        double area = 0.0;
    };

    // A piece's layers, numbered in the order it meets them; smaller than
    // LayerTotals, for the pieces waiting to be merged.
    struct PieceLayers {
        std::vector<std::string> names;
        std::vector<std::int64_t> counts;
        NameIndex numbers;

        std::size_t number_of(std::string_view name)
        {
            const auto name_of = [this](std::size_t number) -> std::string_view { return names[number]; };
            const auto [number, added] = numbers.find_or_add(name, names.size(), name_of);
            if (added) {
                names.emplace_back(name);
                counts.push_back(0);
            }
            return number;
        }
    };

    void add(std::string_view layer, const Contribution &c)
    {
        if (!piece_) {
            const std::size_t index =
                cache_.number_of(layer, [this](std::string_view name) { return totals_.entry_index(name); });
            LayerEntry &entry = totals_.at(index);
            entry.adet += c.count;
            entry.uzunluk += c.length;
            entry.alan += c.area;
            return;
        }
        const std::size_t number =
            cache_.number_of(layer, [this](std::string_view name) { return piece_->number_of(name); });
        piece_->counts[number] += c.count;
        if (c.length != 0.0 || c.area != 0.0)
            kept_.push_back({static_cast<std::uint32_t>(number), c.length, c.area});
    }

    LayerTotals totals_;                 // the text's start: the totals
    std::unique_ptr<PieceLayers> piece_; // a later piece: its layers
    NameCache cache_;
    std::vector<Kept> kept_;
    CurveTally curves_;
    std::optional<std::int64_t> insunits_;
};
