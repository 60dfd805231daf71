#pragma once

#include "core/ascii.h"
#include "core/byte_words.h"
#include "core/cpu_features.h"
#include "core/plain_numeral.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#ifdef TARVELO_SSE2
#include <emmintrin.h>
#endif

// The coordinate values of a drawing, read where they lie in the reader's
// buffer.
//
// A drawing holds millions of coordinates, nearly all plain numerals such as
// 2497.319755226862. Read in place, the bytes of such a numeral are loaded as
// 64-bit words, first byte lowest, and the digits of a word are checked and
// converted together.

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

// Whether read_decimal(text).value_or(0.0) is other than zero, told without
// converting the numeral, for a text of the form read_plain_numeral takes:
// an optional sign, then up to nineteen digits with at most one point, no
// blank. Such a numeral is zero exactly when all its digits are: the
// smallest other one, 10^-19, is far from any double's underflow. Empty for
// any other text. A bulge's value is looked at only for this.
TARVELO_INLINE std::optional<bool> plain_numeral_is_nonzero(std::string_view text)
{
    constexpr std::size_t MOST_DIGITS = 19;
    std::size_t at = !text.empty() && (text.front() == '+' || text.front() == '-') ? 1 : 0;
    if (text.size() - at > MOST_DIGITS + 1)
        return std::nullopt;
    std::size_t digits = 0;
    std::size_t points = 0;
    bool nonzero = false;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (is_digit(c)) {
            ++digits;
            nonzero |= c != '0';
        } else if (c == '.') {
            ++points;
        } else {
            return std::nullopt;
        }
    }
    if (digits == 0 || digits > MOST_DIGITS || points > 1)
        return std::nullopt;
    return nonzero;
}

namespace coordinate_detail {

inline constexpr std::uint64_t ZEROS = 0x3030303030303030u;

inline constexpr std::uint64_t POWERS_OF_TEN_64[] = {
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
TARVELO_INLINE std::uint64_t eight_digits_value(std::uint64_t word)
{
    constexpr std::uint64_t mask = 0x000000FF000000FFu;
    constexpr std::uint64_t mul1 = 100 + (1000000ULL << 32);
    constexpr std::uint64_t mul2 = 1 + (10000ULL << 32);
    word -= ZEROS;
    word = (word * 10) + (word >> 8);
    return (((word & mask) * mul1) + (((word >> 16) & mask) * mul2)) >> 32;
}

// The word's lowest n bytes, n = 0 to 8.
inline constexpr std::uint64_t LOW_BYTES[] = {
    0x0000000000000000u, 0x00000000000000FFu, 0x000000000000FFFFu, 0x0000000000FFFFFFu, 0x00000000FFFFFFFFu,
    0x000000FFFFFFFFFFu, 0x0000FFFFFFFFFFFFu, 0x00FFFFFFFFFFFFFFu, 0xFFFFFFFFFFFFFFFFu,
};

// The word with its lowest n bytes (0 to 8) replaced by the digit 0.
TARVELO_INLINE std::uint64_t zeros_below(std::uint64_t word, int n)
{
    return (word & ~LOW_BYTES[n]) | (ZEROS & LOW_BYTES[n]);
}

// Sixteen bytes from LANE_MASKS + 16 - n: the first n lanes set, n = 0 to 16.
inline constexpr unsigned char LANE_MASKS[32] = {
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
};

// One bit per byte for the bytes from `p` that are ASCII digits, 24 of them.
TARVELO_INLINE unsigned digits_among(const char *p)
{
    unsigned bits = 0;
    for (int i = 0; i < 24; ++i)
        bits |= is_digit(p[i]) ? 1u << i : 0u;
    return bits;
}

} // namespace coordinate_detail

// The plain-numeral conversion for a text with COORDINATE_READ_BEFORE
// readable bytes before it and COORDINATE_READ_AFTER from its start on,
// without a loop over its characters. False when the text is not of that
// form or longer than seventeen characters after its sign (and, with SSE2,
// when it holds seventeen digits). Only where doubles are computed in their own
// precision (FLT_EVAL_METHOD 0) and bytes are little endian; read_coordinate
// checks both.
//
// With SSE2 the sixteen bytes that end where the text ends are loaded at
// once: one compare marks the digits, another the point; the bytes in front
// of the point move up by one, which closes the gap, and the digits are
// converted in three multiply-adds of neighbouring lanes. Otherwise one digit
// test marks them, a bit scan finds the point, and the whole part (up to
// eight digits) and the decimals (up to sixteen) are loaded as 64-bit words
// that end where they end and converted eight digits at a time.
TARVELO_INLINE bool read_numeral_in_place(const char *text, const char *const end, double &result)
{
    using namespace coordinate_detail;
    const char first = text < end ? *text : '\0';
    // Signs come at random in a drawing: taken without a branch.
    const bool negative = first == '-';
    const char *const digits = text + (static_cast<int>(negative) | static_cast<int>(first == '+'));
    const auto length = static_cast<unsigned>(end - digits);
    if (length - 1 > 16)
        return false;
    int decimals = 0;
    std::uint64_t mantissa = 0;
#ifdef TARVELO_SSE2
    // Lane i holds the byte at end - 16 + i. In the masks below bit i + 1
    // stands for lane i and bit 0 for the byte before them, end[-17].
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(end - 16));
    const __m128i values = _mm_sub_epi8(bytes, _mm_set1_epi8('0'));
    const __m128i digit_lanes = _mm_cmpeq_epi8(_mm_subs_epu8(values, _mm_set1_epi8(9)), _mm_setzero_si128());
    const auto before = static_cast<unsigned char>(end[-17] - '0');
    const unsigned digit_bits =
        (static_cast<unsigned>(_mm_movemask_epi8(digit_lanes)) << 1) | static_cast<unsigned>(before <= 9);
    const unsigned text_bits = (0x1FFFFu << (17 - length)) & 0x1FFFFu;
    const unsigned points =
        (static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('.')))) << 1) & text_bits;
    // Every byte a digit but at most one point.
    if (((digit_bits | points) & text_bits) != text_bits || (points & (points - 1)) != 0)
        return false;
    const int count = static_cast<int>(length) - static_cast<int>(points != 0);
    if (static_cast<unsigned>(count - 1) > 15)
        return false;
    // The lanes up to the point's take the byte before them: none without
    // a point (all ones when there is one).
    const int with_point = -static_cast<int>(points != 0);
    const int up_to = std::countr_zero(points | 0x20000u) & with_point;
    decimals = (16 - up_to) & with_point;
    const __m128i moved_up = _mm_or_si128(_mm_slli_si128(values, 1), _mm_cvtsi32_si128(before));
    const __m128i up_to_point = _mm_loadu_si128(reinterpret_cast<const __m128i *>(LANE_MASKS + 16 - up_to));
    __m128i numeral = _mm_or_si128(_mm_and_si128(up_to_point, moved_up), _mm_andnot_si128(up_to_point, values));
    // The lanes in front of the digits count as zeros.
    numeral = _mm_andnot_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(LANE_MASKS + count)), numeral);
    const __m128i zero = _mm_setzero_si128();
    const __m128i by_ten = _mm_setr_epi16(10, 1, 10, 1, 10, 1, 10, 1);
    const __m128i pairs = _mm_packs_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(numeral, zero), by_ten),
                                          _mm_madd_epi16(_mm_unpackhi_epi8(numeral, zero), by_ten));
    const __m128i fours = _mm_madd_epi16(pairs, _mm_setr_epi16(100, 1, 100, 1, 100, 1, 100, 1));
    const __m128i eights =
        _mm_madd_epi16(_mm_packs_epi32(fours, fours), _mm_setr_epi16(10000, 1, 10000, 1, 10000, 1, 10000, 1));
    const auto high = static_cast<std::uint32_t>(_mm_cvtsi128_si32(eights));
    const auto low = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(eights, 4)));
    mantissa = std::uint64_t{high} * 100000000u + low;
#else
    const unsigned others = ~digits_among(digits) & ((1u << length) - 1);
    // At most one byte is no digit, and that one is the point.
    const int point = std::countr_zero(others | (1u << length));
    if ((others & (others - 1)) != 0 || (point < static_cast<int>(length) && digits[point] != '.'))
        return false;
    const int whole_digits = point;
    decimals = point < static_cast<int>(length) ? static_cast<int>(length) - point - 1 : 0;
    if (whole_digits > 8 || whole_digits + decimals == 0)
        return false;
    // The whole part moved to the top of its word.
    const std::uint64_t whole = zeros_below(load8(digits) << ((64 - 8 * whole_digits) & 63), 8 - whole_digits);
    const std::uint64_t low = zeros_below(load8(end - 8), std::max(0, 8 - decimals));
    const std::uint64_t high = zeros_below(load8(end - 16), std::min(8, 16 - decimals));
    mantissa = eight_digits_value(whole) * POWERS_OF_TEN_64[decimals] + eight_digits_value(high) * 100000000u
        + eight_digits_value(low);
#endif
    double magnitude = 0.0;
    if (!decimal_quotient(mantissa, decimals, magnitude))
        return false;
        // The sign without a branch: drawings mix them at random. With SSE2 the
        // quotient stays in its register rather than go through an integer one
        // and back, which would lengthen the wait for it.
#ifdef TARVELO_SSE2
    const __m128d sign =
        _mm_castsi128_pd(_mm_set_epi32(0, 0, static_cast<int>(static_cast<unsigned>(negative) << 31), 0));
    result = _mm_cvtsd_f64(_mm_or_pd(_mm_set_sd(magnitude), sign));
#else
    result = std::bit_cast<double>(std::bit_cast<std::uint64_t>(magnitude) | (std::uint64_t{negative} << 63));
#endif
    return true;
}
