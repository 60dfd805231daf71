#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// The fast path of the decimal number reading. Plain numerals (an optional
// sign, then digits with at most one point) of up to nineteen digits, the
// form that inputs and drawings nearly always hold, are converted exactly
// here; read_decimal takes everything else.

// The plain-numeral conversion, one character at a time: empty when the
// text is not of that form, or in the rare case where the exact rounding
// takes more than a few steps.
std::optional<double> read_plain_numeral(std::string_view text);

// The double nearest to m / 10^k (ties to even), k <= 19; false in the rare
// case where the exact rounding takes more than a few steps. For readers
// that gather the digits of a numeral themselves.
bool decimal_quotient(std::uint64_t m, int k, double &result);
