#include "dxf/coordinate.h"

#include "core/ascii.h"
#include "core/byte_words.h"
#include "core/cpu_features.h"
#include "core/numbers.h"
#include "core/plain_numeral.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cstdint>
#include <optional>

#ifdef TARVELO_SSE2
#include <emmintrin.h>
#endif

// A drawing holds millions of coordinates, nearly all plain numerals such as
// 2497.319755226862. Read in place, the bytes of such a numeral are loaded as
// 64-bit words, first byte lowest, and the digits of a word are checked and
// converted together.

namespace {

constexpr std::uint64_t ZEROS = 0x3030303030303030u;

constexpr std::uint64_t POWERS_OF_TEN_64[] = {
    1ULL,
    10ULL,
    100ULL,
    1000ULL,
    10000ULL,
    100000ULL,
    1000000ULL,
    10000000ULL,
    100000000ULL,
    1000000000ULL,
    10000000000ULL,
    100000000000ULL,
    1000000000000ULL,
    10000000000000ULL,
    100000000000000ULL,
    1000000000000000ULL,
    10000000000000000ULL,
};

// The value of eight digits, the first one in the lowest byte.
std::uint64_t eight_digits_value(std::uint64_t word)
{
    constexpr std::uint64_t mask = 0x000000FF000000FFu;
    constexpr std::uint64_t mul1 = 100 + (1000000ULL << 32);
    constexpr std::uint64_t mul2 = 1 + (10000ULL << 32);
    word -= ZEROS;
    word = (word * 10) + (word >> 8);
    return (((word & mask) * mul1) + (((word >> 16) & mask) * mul2)) >> 32;
}

// The word's lowest n bytes, n = 0 to 8.
constexpr std::uint64_t LOW_BYTES[] = {
    0x0000000000000000u, 0x00000000000000FFu, 0x000000000000FFFFu,
    0x0000000000FFFFFFu, 0x00000000FFFFFFFFu, 0x000000FFFFFFFFFFu,
    0x0000FFFFFFFFFFFFu, 0x00FFFFFFFFFFFFFFu, 0xFFFFFFFFFFFFFFFFu,
};

// The word with its lowest n bytes (0 to 8) replaced by the digit 0.
std::uint64_t zeros_below(std::uint64_t word, int n)
{
    return (word & ~LOW_BYTES[n]) | (ZEROS & LOW_BYTES[n]);
}

// One bit per byte for the bytes from `p` that are ASCII digits, 24 of them.
unsigned digits_among(const char *p)
{
#ifdef TARVELO_SSE2
    const __m128i zero_digit = _mm_set1_epi8('0');
    const __m128i nine = _mm_set1_epi8(9);
    const auto digit_bits = [&](const char *at) {
        const __m128i offsets = _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(at)), zero_digit);
        // Digits are the bytes whose offset from '0' is at most 9, unsigned.
        const __m128i digits = _mm_cmpeq_epi8(_mm_subs_epu8(offsets, nine), _mm_setzero_si128());
        return static_cast<unsigned>(_mm_movemask_epi8(digits));
    };
    return digit_bits(p) | (digit_bits(p + 8) << 8);
#else
    unsigned bits = 0;
    for (int i = 0; i < 24; ++i)
        bits |= is_digit(p[i]) ? 1u << i : 0u;
    return bits;
#endif
}

// The plain-numeral conversion for a text with COORDINATE_READ_BEFORE
// readable bytes before it and COORDINATE_READ_AFTER from its start on,
// without a loop over its characters: one digit test marks its digits, a
// bit scan finds the point; the whole part (up to eight digits) and the
// decimals (up to sixteen) are loaded as words that end where they end, the
// bytes in front of them read as zeros, and converted eight digits at a
// time. False when the text is not of that form.
[[maybe_unused]] bool read_in_place(std::string_view text, double &result)
{
    const char *digits = text.data();
    const char *const end = digits + text.size();
    const char first = text.empty() ? '\0' : *digits;
    const bool negative = first == '-';
    digits += (negative || first == '+') ? 1 : 0;
    const int length = static_cast<int>(end - digits);
    if (length == 0 || length > 17)
        return false;
    const unsigned others = ~digits_among(digits) & ((1u << length) - 1);
    // At most one byte is no digit, and that one is the point.
    const int point = std::countr_zero(others | (1u << length));
    if ((others & (others - 1)) != 0 || (point < length && digits[point] != '.'))
        return false;
    const int whole_digits = point;
    const int decimals = point < length ? length - point - 1 : 0;
    if (whole_digits > 8 || whole_digits + decimals == 0)
        return false;
    // The whole part moved to the top of its word.
    const std::uint64_t whole =
        zeros_below(load8(digits) << ((64 - 8 * whole_digits) & 63), 8 - whole_digits);
    const std::uint64_t low = zeros_below(load8(end - 8), std::max(0, 8 - decimals));
    const std::uint64_t high = zeros_below(load8(end - 16), std::min(8, 16 - decimals));
    const std::uint64_t mantissa = eight_digits_value(whole) * POWERS_OF_TEN_64[decimals]
        + eight_digits_value(high) * 100000000u + eight_digits_value(low);
    double magnitude = 0.0;
    if (!decimal_quotient(mantissa, decimals, magnitude))
        return false;
    result = negative ? -magnitude : magnitude;
    return true;
}

} // namespace

double read_coordinate(std::string_view text, std::string_view surroundings)
{
#if FLT_EVAL_METHOD == 0
    // As addresses: the text need not lie in the surroundings at all.
    const auto first = reinterpret_cast<std::uintptr_t>(text.data());
    const auto begin = reinterpret_cast<std::uintptr_t>(surroundings.data());
    const auto end = begin + surroundings.size();
    if (std::endian::native == std::endian::little && first >= begin + COORDINATE_READ_BEFORE
        && first + COORDINATE_READ_AFTER <= end) {
        double value = 0.0;
        if (read_in_place(text, value))
            return value;
    }
#endif
    if (const std::optional<double> value = read_plain_numeral(text))
        return *value;
    return read_decimal(text).value_or(0.0);
}
