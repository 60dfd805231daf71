#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The number rules shared by every page, the data file and the DXF reader.

// Shortest decimal text that reads back to the same double, always with a
// point and a digit after it ("12.0", "1234.5"), or in exponent form at a
// magnitude of 1e16 and above or below 1e-4 ("1e+16", "1.5e-05").
// Non-finite values give "inf", "-inf" and "nan".
std::string format_double(double value);

// Plain decimal digits, with a leading minus sign when negative.
std::string format_integer(std::int64_t value);

// An amount as Turkish texts write it: two decimals after a comma, the whole
// part grouped in threes by points ("1.234.567,89", "-0,50", "0,00"). The
// value is rounded to two decimals first; non-finite values give "inf",
// "-inf" and "nan".
std::string format_turkish_amount(double value);

// A whole number as Turkish texts write it: grouped in threes by points
// ("1.234.567", "-1.000", "12").
std::string format_turkish_integer(std::int64_t value);

// Rounds to two decimal places from the exact binary value, ties to even
// (2.675 -> 2.67, 3.125 -> 3.12, 12.345 -> 12.35). Non-finite values are
// returned unchanged.
double round2(double value);

// Reads a decimal number: blanks (spaces and tabs) around it allowed, an
// optional sign, then digits with at most one point and at least one digit,
// an optional exponent, or one of inf, infinity, nan in any letter case.
// Anything else (empty text, a comma, an inner blank, hexadecimal,
// underscores, other letters) is no number.
std::optional<double> read_decimal(std::string_view text);

// read_decimal of a number typed with a decimal comma ("12,5") or point.
std::optional<double> read_decimal_comma(std::string_view text);
