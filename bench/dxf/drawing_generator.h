#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// A deterministic AutoCAD-style drawing for measuring the DXF reader: CR LF
// line ends, group codes right-aligned in three columns, handles and
// subclass markers, a HEADER, a TABLES section with the layers, a BLOCKS
// section and an ENTITIES section of about 45% LINE, 30% LWPOLYLINE (some
// closed, some with bulges), 10% INSERT and the rest CIRCLE and TEXT, on
// layers with Turkish names. The same size and seed give the same bytes.

// The seed of the drawings measured, so that every benchmark reads the same.
inline constexpr std::uint64_t DRAWING_SEED = 20240611;

// A size such as 200M: a number with an optional suffix K, M or G (powers
// of 1024); false for anything else.
bool parse_size(std::string_view text, std::size_t &size);

// Hands the drawing to `sink` piece by piece until at least `target_bytes`
// have been written, then closes the sections.
void generate_drawing(std::size_t target_bytes, std::uint64_t seed, const std::function<void(std::string_view)> &sink);

// The whole drawing in one string.
std::string generate_drawing(std::size_t target_bytes, std::uint64_t seed);

// Bare pairs "0" / "LINE", LF line ends, until at least `target_bytes`: the
// most entities a drawing of that size can hold.
void generate_bare_lines(std::size_t target_bytes, const std::function<void(std::string_view)> &sink);

// One INSERT on each of `layers` distinct layers, CR LF line ends (about 26
// bytes a layer).
void generate_many_layers(std::size_t layers, const std::function<void(std::string_view)> &sink);

// One closed LWPOLYLINE (flag 1) on layer Kontur of `vertices` vertices, LF
// line ends: a drawing that is one entity.
void generate_long_polyline(std::size_t vertices, const std::function<void(std::string_view)> &sink);

// `count` closed contour LWPOLYLINEs of `vertices` vertices each, each on
// a layer of its own, LF line ends.
void generate_contours(std::size_t count, std::size_t vertices, const std::function<void(std::string_view)> &sink);

// A LINE on layer Duvar after a comment (code 999) of `bytes` bytes, LF
// line ends: one line longer than any read buffer.
void generate_long_comment(std::size_t bytes, const std::function<void(std::string_view)> &sink);

// A LINE on a layer whose name is `bytes` bytes long and one on Duvar, LF
// line ends.
void generate_long_layer_name(std::size_t bytes, const std::function<void(std::string_view)> &sink);

// LINEs on layer Duvar whose lines are separated by `separator` only (such
// as U+2028 or NEL in UTF-8), until at least `target_bytes`.
void generate_separated_lines(std::size_t target_bytes, std::string_view separator,
                              const std::function<void(std::string_view)> &sink);

// `count` LINEs of length 1 on 3 layers, LF line ends.
void generate_tiny_lines(std::size_t count, const std::function<void(std::string_view)> &sink);
