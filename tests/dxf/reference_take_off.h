#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A slow take-off that follows the reading rules step by step: the whole
// text is decoded into code points, split into a list of lines, paired into
// a list of group pairs, and each entity's body is gathered into a list
// before it is measured. The fast reader must give exactly its results.

struct ReferenceEntry {
    std::string name;
    double uzunluk = 0.0;
    double alan = 0.0;
    std::int64_t adet = 0;
};

// Layer entries in the order the layers first got one.
std::vector<ReferenceEntry> reference_take_off(std::string_view bytes);

// An LWPOLYLINE's length and area from its vertices in order.
struct ReferenceShape {
    double length = 0.0;
    double area = 0.0;
};
ReferenceShape reference_polyline(const std::vector<std::pair<double, double>> &vertices, bool closed);

// What the reader notes beside the totals, found step by step the same
// way: per layer, in the order the layers first had one, the ARC, CIRCLE,
// ELLIPSE, SPLINE and POLYLINE entities and the bulged segments of the
// LWPOLYLINEs (in that order of kinds); and the last whole-number code-70
// value after a code-9 pair $INSUNITS, up to the next code-0 or code-9
// pair, where such pairs stand outside the bodies of those entities and of
// LINE, LWPOLYLINE and INSERT.
struct ReferenceCurves {
    std::string layer;
    std::array<std::int64_t, 6> counts{};
};
struct ReferenceNotes {
    std::vector<ReferenceCurves> curves;
    std::optional<std::int64_t> insunits;
};
ReferenceNotes reference_notes(std::string_view bytes);

// The steps, for tests of their own.
std::u32string reference_decode(std::string_view bytes);
std::vector<std::u32string> reference_lines(const std::u32string &text);
std::u32string reference_trim(const std::u32string &text);
std::string reference_utf8(const std::u32string &text);
