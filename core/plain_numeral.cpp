#include "core/plain_numeral.h"

#include "core/ascii.h"
#include "core/cpu_features.h"
#include "core/wide_integer.h"

#include <bit>
#include <cfloat>
#include <cstdint>

// A drawing holds millions of coordinates, nearly all plain numerals such as
// 2497.319755226862, and converting them is most of the work of a take-off.
// Such a numeral is a whole number M of at most nineteen digits divided by
// 10^k, k <= 22. For M <= 2^53 one division of exact doubles gives the
// correctly rounded quotient (Clinger's fast path). Above, the quotient of
// the rounded M is at most a couple of units in the last place off, and
// comparing the numeral exactly with the halfway points around that guess,
// in 128-bit integers, finds the correctly rounded double in a step or two.

namespace {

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
constexpr std::uint64_t HIDDEN_BIT = std::uint64_t{1} << 52;
constexpr std::uint64_t FRACTION_MASK = HIDDEN_BIT - 1;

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

} // namespace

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
        const int below =
            f == HIDDEN_BIT ? compare_numeral(m, k, 4 * f - 1, b - 2) : compare_numeral(m, k, 2 * f - 1, b - 1);
        if (below < 0 || (below == 0 && odd)) {
            guess = std::bit_cast<double>(bits - 1);
            continue;
        }
        result = guess;
        return true;
    }
    return false;
}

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
        if (is_digit(*p))
            mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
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
    if (!decimal_quotient(mantissa, point ? static_cast<int>(end - point - 1) : 0, magnitude))
        return std::nullopt;
    return negative ? -magnitude : magnitude;
#endif
}
