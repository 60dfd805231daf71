#pragma once

#include <optional>
#include <string_view>

// The fast path of the decimal number reading. Plain numerals (an optional
// sign, then digits with at most one point) of up to nineteen digits, the
// form that inputs and drawings nearly always hold, are converted exactly
// here; read_decimal takes everything else.

// A coordinate value of a drawing: read_decimal of the text, 0 when the text
// is no number.
//
// `surroundings`, when given, is the buffer that holds `text`. With 16 bytes
// of it before the text and 25 from the text's start on, the numeral is read
// in place a word at a time.
double read_coordinate(std::string_view text, std::string_view surroundings = {});

// The plain-numeral conversion alone, one character at a time: empty when
// the text is not of that form, or in the rare case where the exact rounding
// takes more than a few steps.
std::optional<double> read_plain_numeral(std::string_view text);
