#pragma once

#include <cstdint>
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

// The steps, for tests of their own.
std::u32string reference_decode(std::string_view bytes);
std::vector<std::u32string> reference_lines(const std::u32string &text);
std::u32string reference_trim(const std::u32string &text);
std::string reference_utf8(const std::u32string &text);
