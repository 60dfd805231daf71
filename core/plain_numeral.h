#pragma once

#include "core/cpu_features.h"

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

// The double nearest to m / 10^k (ties to even), for m > 2^53, k <= 22;
// false in the rare case where the exact rounding takes more than a few
// steps.
bool round_quotient(std::uint64_t m, int k, double &result);

inline constexpr double POWERS_OF_TEN[] = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22,
};

// The double nearest to m / 10^k (ties to even), k <= 19; false in the rare
// case where the exact rounding takes more than a few steps. For readers
// that gather the digits of a numeral themselves. Up to 2^53, m and 10^k are
// exact doubles and one division rounds their quotient correctly (Clinger's
// fast path).
TARVELO_INLINE bool decimal_quotient(std::uint64_t m, int k, double &result)
{
    if (m <= std::uint64_t{1} << 53) {
        result = static_cast<double>(m) / POWERS_OF_TEN[k];
        return true;
    }
    return round_quotient(m, k, result);
}
