#include "core/plain_numeral.h"

#include "core/numbers.h"

#include <bit>
#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64)
#include <emmintrin.h>
#define TARVELO_NUMERAL_SSE2 1
#endif

// A drawing holds millions of coordinates, nearly all plain numerals such as
// 2497.319755226862, and converting them is most of the work of a take-off.
// Such a numeral is a whole number M of at most nineteen digits divided by
// 10^k, k <= 22. For M <= 2^53 one division of exact doubles gives the
// correctly rounded quotient (Clinger's fast path). Above, the quotient of
// the rounded M is at most a couple of units in the last place off, and
// comparing the numeral exactly with the halfway points around that guess,
// in 128-bit integers, finds the correctly rounded double in a step or two.

namespace {

constexpr double POWERS_OF_TEN[] = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22,
};

constexpr std::uint64_t POWERS_OF_FIVE[] = {
    1ULL,
    5ULL,
    25ULL,
    125ULL,
    625ULL,
    3125ULL,
    15625ULL,
    78125ULL,
    390625ULL,
    1953125ULL,
    9765625ULL,
    48828125ULL,
    244140625ULL,
    1220703125ULL,
    6103515625ULL,
    30517578125ULL,
    152587890625ULL,
    762939453125ULL,
    3814697265625ULL,
    19073486328125ULL,
    95367431640625ULL,
    476837158203125ULL,
    2384185791015625ULL,
};

constexpr int MAX_DIGITS = 19;
constexpr std::uint64_t EXACT_LIMIT = std::uint64_t{1} << 53;
constexpr std::uint64_t HIDDEN_BIT = std::uint64_t{1} << 52;
constexpr std::uint64_t FRACTION_MASK = HIDDEN_BIT - 1;

// Unsigned 128-bit arithmetic, only as much as the rounding check needs.
struct U128 {
    std::uint64_t high = 0;
    std::uint64_t low = 0;

    friend bool operator<(const U128 &a, const U128 &b)
    {
        return a.high != b.high ? a.high < b.high : a.low < b.low;
    }
    friend bool operator==(const U128 &a, const U128 &b) = default;
};

U128 multiply(std::uint64_t a, std::uint64_t b)
{
#if defined(__SIZEOF_INT128__)
    __extension__ using Product = unsigned __int128;
    const Product product = static_cast<Product>(a) * b;
    return {static_cast<std::uint64_t>(product >> 64), static_cast<std::uint64_t>(product)};
#else
    const std::uint64_t a_low = a & 0xFFFFFFFFu, a_high = a >> 32;
    const std::uint64_t b_low = b & 0xFFFFFFFFu, b_high = b >> 32;
    const std::uint64_t low_low = a_low * b_low;
    const std::uint64_t low_high = a_low * b_high;
    const std::uint64_t high_low = a_high * b_low;
    const std::uint64_t high_high = a_high * b_high;
    const std::uint64_t middle = (low_low >> 32) + (low_high & 0xFFFFFFFFu) + (high_low & 0xFFFFFFFFu);
    return {high_high + (low_high >> 32) + (high_low >> 32) + (middle >> 32),
            (middle << 32) | (low_low & 0xFFFFFFFFu)};
#endif
}

// `value` shifted left by 0 to 127 places; false when it does not fit.
bool shift_left(U128 &value, int shift)
{
    if (shift == 0)
        return true;
    if (shift < 64) {
        if ((value.high >> (64 - shift)) != 0)
            return false;
        value = {(value.high << shift) | (value.low >> (64 - shift)), value.low << shift};
        return true;
    }
    if (value.high != 0 || (shift > 64 && (value.low >> (128 - shift)) != 0))
        return false;
    value = {value.low << (shift - 64), 0};
    return true;
}

// Where m / 10^k lies against n * 2^c: -1 below, 0 on it, 1 above. Both
// sides are multiplied by 5^k * 2^k and the power of two goes to the side
// where it fits.
int compare_numeral(std::uint64_t m, int k, std::uint64_t n, int c)
{
    U128 left{0, m};
    U128 right = multiply(n, POWERS_OF_FIVE[k]);
    const int shift = c + k;
    if (shift >= 128 || -shift >= 128)
        return shift > 0 ? -1 : 1;
    if (shift >= 0 ? !shift_left(right, shift) : !shift_left(left, -shift))
        return shift >= 0 ? -1 : 1;
    return left == right ? 0 : (left < right ? -1 : 1);
}

// The double nearest to m / 10^k (ties to even), for m > 2^53; false in
// the unexpected case that the first guess is more than a few steps off.
bool round_quotient(std::uint64_t m, int k, double &result)
{
    double guess = static_cast<double>(m) / POWERS_OF_TEN[k];
    for (int step = 0; step < 4; ++step) {
        // The guess is a positive normal double f * 2^b, 2^52 <= f < 2^53.
        const auto bits = std::bit_cast<std::uint64_t>(guess);
        const std::uint64_t f = (bits & FRACTION_MASK) | HIDDEN_BIT;
        const int b = static_cast<int>(bits >> 52) - 1075;
        const bool odd = (f & 1) != 0;
        const int above = compare_numeral(m, k, 2 * f + 1, b - 1);
        if (above > 0 || (above == 0 && odd)) {
            guess = std::bit_cast<double>(bits + 1);
            continue;
        }
        // Below a power of two the doubles lie twice as close.
        const int below = f == HIDDEN_BIT ? compare_numeral(m, k, 4 * f - 1, b - 2)
                                          : compare_numeral(m, k, 2 * f - 1, b - 1);
        if (below < 0 || (below == 0 && odd)) {
            guess = std::bit_cast<double>(bits - 1);
            continue;
        }
        result = guess;
        return true;
    }
    return false;
}

// The double nearest to m / 10^k, k <= 19.
bool quotient(std::uint64_t m, int k, double &result)
{
    if (m <= EXACT_LIMIT) {
        result = static_cast<double>(m) / POWERS_OF_TEN[k];
        return true;
    }
    return round_quotient(m, k, result);
}

// --- Eight digits at a time --------------------------------------------------
//
// The bytes of a numeral are loaded as 64-bit words, first byte lowest, and
// the digits of a word are checked and converted together.

constexpr std::uint64_t ZEROS = 0x3030303030303030u;

constexpr std::uint64_t HIGH_BITS = 0x8080808080808080u;
constexpr std::uint64_t LOW_SEVEN_BITS = 0x7F7F7F7F7F7F7F7Fu;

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

std::uint64_t load_word(const char *p)
{
    std::uint64_t word = 0;
    std::memcpy(&word, p, sizeof word);
    return word;
}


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


constexpr std::ptrdiff_t READ_BEFORE = 16;
// A sign, then the 24 bytes that digits_among() reads after it.
constexpr std::ptrdiff_t READ_AFTER = 25;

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

#ifdef TARVELO_NUMERAL_SSE2
// One bit per byte for the bytes from `p` that are ASCII digits, 24 of them.
unsigned digits_among(const char *p)
{
    const __m128i zero_digit = _mm_set1_epi8('0');
    const __m128i nine = _mm_set1_epi8(9);
    const auto digit_bits = [&](const char *at) {
        const __m128i offsets = _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(at)), zero_digit);
        // Digits are the bytes whose offset from '0' is at most 9, unsigned.
        const __m128i is_digit = _mm_cmpeq_epi8(_mm_subs_epu8(offsets, nine), _mm_setzero_si128());
        return static_cast<unsigned>(_mm_movemask_epi8(is_digit));
    };
    return digit_bits(p) | (digit_bits(p + 8) << 8);
}

// The plain-numeral conversion for a text with READ_BEFORE readable bytes
// before it and READ_AFTER from its start on, without a loop over its
// characters: one vector compare marks its digits, a bit scan finds the
// point; the whole part (up to eight digits) and the decimals (up to
// sixteen) are loaded as words that end where they end, the bytes in front
// of them read as zeros, and converted eight digits at a time. False when
// the text is not of that form.
bool read_in_place(std::string_view text, double &result)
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
        zeros_below(load_word(digits) << ((64 - 8 * whole_digits) & 63), 8 - whole_digits);
    const std::uint64_t low = zeros_below(load_word(end - 8), std::max(0, 8 - decimals));
    const std::uint64_t high = zeros_below(load_word(end - 16), std::min(8, 16 - decimals));
    const std::uint64_t mantissa = eight_digits_value(whole) * POWERS_OF_TEN_64[decimals]
        + eight_digits_value(high) * 100000000u + eight_digits_value(low);
    double magnitude = 0.0;
    if (!quotient(mantissa, decimals, magnitude))
        return false;
    result = negative ? -magnitude : magnitude;
    return true;
}
#endif

} // namespace

std::optional<double> read_plain_numeral(std::string_view text)
{
#if FLT_EVAL_METHOD != 0
    // Extended intermediate precision would round the quotient twice.
    (void)text;
    return std::nullopt;
#else
    const char *p = text.data();
    const char *const end = p + text.size();
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    std::uint64_t mantissa = 0;
    const char *point = nullptr;
    const char *const digits_begin = p;
    for (; p < end; ++p) {
        const unsigned digit = static_cast<unsigned char>(*p) - unsigned{'0'};
        if (digit < 10)
            mantissa = mantissa * 10 + digit;
        else if (*p == '.' && !point)
            point = p;
        else
            return std::nullopt;
        // Past nineteen digits the mantissa could wrap around.
        if (p - digits_begin > MAX_DIGITS)
            return std::nullopt;
    }
    const auto length = end - digits_begin;
    const auto digit_count = point ? length - 1 : length;
    if (digit_count == 0 || digit_count > MAX_DIGITS)
        return std::nullopt;
    double magnitude = 0.0;
    if (!quotient(mantissa, point ? static_cast<int>(end - point - 1) : 0, magnitude))
        return std::nullopt;
    return negative ? -magnitude : magnitude;
#endif
}

double read_coordinate(std::string_view text, std::string_view surroundings)
{
#if FLT_EVAL_METHOD == 0 && defined(TARVELO_NUMERAL_SSE2)
    // As addresses: the text need not lie in the surroundings at all.
    const auto first = reinterpret_cast<std::uintptr_t>(text.data());
    const auto begin = reinterpret_cast<std::uintptr_t>(surroundings.data());
    const auto end = begin + surroundings.size();
    if (std::endian::native == std::endian::little && first >= begin + READ_BEFORE
        && first + READ_AFTER <= end) {
        double value = 0.0;
        if (read_in_place(text, value))
            return value;
    }
#endif
    if (const std::optional<double> value = read_plain_numeral(text))
        return *value;
    return read_decimal(text).value_or(0.0);
}
