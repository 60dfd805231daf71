#pragma once

#include "dxf/name_index.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the reader notes of a drawing beside the layer totals, changing none
// of them: the curves the take-off leaves out or measures as chords, counted
// per layer, and the unit the drawing's header declares.

// The kinds of curve counted. ARC, CIRCLE, ELLIPSE and SPLINE entities and
// old-style POLYLINEs (with their VERTEX entities) add nothing to a total;
// an LWPOLYLINE's bulged segments are measured as straight chords.
enum class Curve : unsigned char { Arc, Circle, Ellipse, Spline, OldPolyline, BulgedSegment };
inline constexpr std::size_t CURVE_KINDS = 6;

// How many curves of each kind.
struct CurveCounts {
    std::array<std::int64_t, CURVE_KINDS> of{};

    std::int64_t operator[](Curve kind) const { return of[static_cast<std::size_t>(kind)]; }
    void add(Curve kind, std::int64_t count) { of[static_cast<std::size_t>(kind)] += count; }
    void add(const CurveCounts &other);
    bool empty() const;

    friend bool operator==(const CurveCounts &, const CurveCounts &) = default;
};

// The curves of one layer.
struct LayerCurves {
    std::string layer; // UTF-8, as the drawing names it (decoded like the totals' names)
    CurveCounts counts;
};

// The curves counted per layer, in the order the layers first had one. A
// layer here need not have an entry in the totals: a drawing of arcs alone
// has curves and no totals.
class CurveTally {
public:
    void add(std::string_view layer, Curve kind, std::int64_t count);
    void add(std::string_view layer, const CurveCounts &counts);
    // Another tally's counts, as if they had been added after this one's.
    void add(const CurveTally &later);

    const std::vector<LayerCurves> &layers() const { return layers_; }
    bool empty() const { return layers_.empty(); }
    // Null when the layer has no curve.
    const CurveCounts *find(std::string_view layer) const;
    // All layers together.
    CurveCounts total() const;

private:
    CurveCounts &counts_of(std::string_view layer);

    std::vector<LayerCurves> layers_;
    NameIndex index_;
};

// The notes of a drawing.
struct DrawingNotes {
    CurveTally curves;
    // The header's $INSUNITS (its code-70 value, a whole number), when the
    // drawing has one; the last one when it has several.
    std::optional<std::int64_t> insunits;
};

// The Turkish name of the unit an $INSUNITS value declares ("milimetre",
// "santimetre", "metre"...); "birim belirtilmemiş" for none, 0 or a value
// that names no unit. UTF-8.
std::string_view drawing_unit_name(std::optional<std::int64_t> insunits);

// The counts as a Turkish list, the kinds without curves left out: "12 yay,
// 4 daire, 3 kavisli çoklu çizgi parçası (kiriş olarak ölçüldü)". Empty when
// there is no curve. UTF-8.
std::string curve_summary(const CurveCounts &counts);

// The Turkish name of each kind, as curve_summary() and the records with
// curves (dxf/layer_records.h) give it: "yay", "daire"...
std::string_view curve_word(Curve kind);
