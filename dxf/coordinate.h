#pragma once

#include <string_view>

// The coordinate values of a drawing, read where they lie in the reader's
// buffer.

// read_decimal of the text, 0 when the text is no number.
//
// `surroundings`, when given, is the buffer that holds `text`. With
// COORDINATE_READ_BEFORE readable bytes of it before the text and
// COORDINATE_READ_AFTER from the text's start on, a plain numeral is read in
// place a word at a time.
double read_coordinate(std::string_view text, std::string_view surroundings = {});

inline constexpr std::ptrdiff_t COORDINATE_READ_BEFORE = 16;
// A sign, then the 24 bytes of the digit test after it.
inline constexpr std::ptrdiff_t COORDINATE_READ_AFTER = 25;
