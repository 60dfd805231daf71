/*
 * Turns numbers into text and text into numbers, along two paths. One works in doubles: text is
 * checked by hand before std::from_chars converts it, and output starts from the shortest digits
 * that read back to the same value. The other works in integer hundredths (Kurus) and passes
 * through no double: numeral_parts splits the text, read_turkish_exact joins its digits with a
 * scale, and the arithmetic uses 128-bit products. Both share the splitter for points grouping
 * thousands and a decimal comma. Readers and integer arithmetic report failure with an empty
 * optional, or with the kind in read_turkish_number. Nothing here keeps state between calls.
 */
#include "core/numbers.h"

#include "core/ascii.h"
#include "core/plain_numeral.h"
#include "core/wide_integer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <system_error>

namespace {

// Python-style choice between fixed and exponent notation: the decimal
// exponent of the first significant digit decides.
constexpr int lowest_fixed_exponent = -4;
// With these bounds 0.0001 and 1000000000000000.0 stay fixed, while the next powers of ten outward
// become 1e-05 and 1e+16.
constexpr int first_exponent_form = 16;

std::string non_finite_text(double value)
{
    // NaN has to be tested first: its comparison with 0 is false, so it would come out as "inf".
    if (std::isnan(value))
        return "nan";
    return value < 0 ? "-inf" : "inf";
}

// The shortest scientific text ("-1.2345e+03") taken apart.
struct Scientific {
    std::string_view sign; // "-" or empty
    std::string digits;    // significant digits without the point
    int exponent = 0;      // power of ten of the first digit
};

// Expects std::to_chars output in scientific form, which has an 'e' in it; other text would break
// the offsets below. "-1.2345e+03" gives sign "-", digits "12345" and exponent 3.
Scientific split_scientific(std::string_view text)
{
    Scientific parts;
    if (text.front() == '-') {
        parts.sign = "-";
        text.remove_prefix(1);
    }
    const std::size_t e_at = text.find('e');
    for (char c : text.substr(0, e_at))
        if (c != '.')
            parts.digits.push_back(c);
    const char *exponent_begin = text.data() + e_at + 1;
    // std::from_chars refuses a leading plus, so it is stepped over; a minus is left for it to
    // read.
    if (*exponent_begin == '+')
        ++exponent_begin;
    std::from_chars(exponent_begin, text.data() + text.size(), parts.exponent);
    return parts;
}

// Fixed notation of the parts ("-1234.5"), always with a digit after the
// point.
std::string fixed_notation(const Scientific &parts)
{
    std::string result(parts.sign);
    // The first digit of 1.25e-03 is the third decimal, so -(-3) - 1 = 2 zeros go before it:
    // 0.00125.
    if (parts.exponent < 0) {
        result += "0.";
        result.append(static_cast<std::size_t>(-parts.exponent - 1), '0');
        result += parts.digits;
        return result;
    }
    // Exponent 3 means four digits before the point: "12345" splits into 1234.5, while "12" is
    // filled up with zeros to 1200.0.
    const auto whole_digits = static_cast<std::size_t>(parts.exponent) + 1;
    if (parts.digits.size() <= whole_digits) {
        result += parts.digits;
        result.append(whole_digits - parts.digits.size(), '0');
        result += ".0";
    } else {
        result.append(parts.digits, 0, whole_digits);
        result.push_back('.');
        result.append(parts.digits, whole_digits);
    }
    return result;
}

// Takes the word without its sign, which read_decimal has already removed and applies afterwards.
std::optional<double> read_word(std::string_view word)
{
    if (equals_ignoring_ascii_case(word, "inf") || equals_ignoring_ascii_case(word, "infinity"))
        return std::numeric_limits<double>::infinity();
    if (equals_ignoring_ascii_case(word, "nan"))
        return std::numeric_limits<double>::quiet_NaN();
    return std::nullopt;
}

// The parts of an unsigned decimal numeral, found while checking its form.
struct Numeral {
    std::size_t digits_before_point = 0;
    std::size_t leading_zeros = 0; // zeros before the first non-zero digit
    bool has_nonzero_digit = false;
    long long exponent = 0; // saturated, so it cannot overflow
};

// Checks `text` against: digits with at most one point and at least one
// digit, then optionally e or E, an optional sign and one or more digits.
std::optional<Numeral> scan_numeral(std::string_view text)
{
    Numeral numeral;
    std::size_t i = 0;
    std::size_t digit_count = 0;
    bool seen_point = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (is_digit(c)) {
            ++digit_count;
            if (!seen_point)
                ++numeral.digits_before_point;
            if (c != '0')
                numeral.has_nonzero_digit = true;
            else if (!numeral.has_nonzero_digit)
                ++numeral.leading_zeros;
        } else if (c == '.' && !seen_point) {
            seen_point = true;
        } else {
            break;
        }
    }
    // Refuses a lone point, and also an exponent with no digit before it, such as ".e5".
    if (digit_count == 0)
        return std::nullopt;
    if (i == text.size())
        return numeral;
    if (text[i] != 'e' && text[i] != 'E')
        return std::nullopt;
    ++i;
    bool negative_exponent = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative_exponent = text[i] == '-';
        ++i;
    }
    if (i == text.size())
        return std::nullopt;
    // Digits beyond this bound are still checked but no longer counted. The last step taken starts
    // below 10^9, so the exponent stays below 10^10 and the sums in leading_exponent have ample
    // room.
    constexpr long long saturation = 1'000'000'000;
    for (; i < text.size(); ++i) {
        if (!is_digit(text[i]))
            return std::nullopt;
        if (numeral.exponent < saturation)
            numeral.exponent = numeral.exponent * 10 + (text[i] - '0');
    }
    if (negative_exponent)
        numeral.exponent = -numeral.exponent;
    return numeral;
}

// Decimal exponent of the numeral's first non-zero digit, as in its
// scientific notation.
long long leading_exponent(const Numeral &numeral)
{
    // "1234e5" gives 5 + 4 - 0 - 1 = 8. "0.001" has one digit before the point and three leading
    // zeros, so 0 + 1 - 3 - 1 = -3.
    const auto before = static_cast<long long>(numeral.digits_before_point);
    const auto zeros = static_cast<long long>(numeral.leading_zeros);
    // With all digits before the point counted, the first non-zero digit
    // stands at position `zeros`; its power of ten follows from there.
    return numeral.exponent + before - zeros - 1;
}

// Needs text that scan_numeral has accepted in full, which is why the end position can be ignored.
// "1e400" becomes infinity and "1e-400" becomes 0, so an extreme numeral is not a failed read.
double convert_numeral(std::string_view text, const Numeral &numeral)
{
    double value = 0.0;
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    (void)end;
    if (error == std::errc::result_out_of_range) {
        // from_chars leaves the value alone here: the numeral lies beyond
        // the largest double or below the smallest subnormal one.
        return leading_exponent(numeral) >= 0 ? std::numeric_limits<double>::infinity() : 0.0;
    }
    return value;
}

// Decimal digits grouped in threes by points from the right ("1234567" ->
// "1.234.567").
std::string grouped_digits(std::string_view whole)
{
    std::string text;
    for (std::size_t i = 0; i < whole.size(); ++i) {
        // A point goes in wherever a multiple of three digits remains; i > 0 keeps one from
        // leading the text when the length itself is such a multiple.
        if (i > 0 && (whole.size() - i) % 3 == 0)
            text.push_back('.');
        text.push_back(whole[i]);
    }
    return text;
}

// A Turkish numeral without exponent, taken apart: "-2.349.197,55" is
// negative, whole "2349197", fraction "55", grouped.
enum class NumeralForm { Plain, Grouped, Ambiguous };
// The whole part is an owned string because its grouping points are dropped. The fraction is only
// a view into the text that was read, so the parts must not outlive that text.
struct NumeralParts {
    bool negative = false;
    std::string whole;
    std::string_view fraction;
    NumeralForm form = NumeralForm::Plain;
};

// Holds for empty text too; callers that need a digit test for emptiness themselves.
bool all_digits(std::string_view text) { return std::all_of(text.begin(), text.end(), is_digit); }

// Points grouping the whole part in threes: a first group of one to three
// digits that starts with no zero, then groups of three, each after a point.
// Gives the digits without the points, or nothing.
std::optional<std::string> ungrouped(std::string_view whole, std::size_t &points)
{
    const std::size_t first_point = whole.find('.');
    // The zero rule keeps "0.123" a decimal: it is refused here and plain_parts then reads the
    // point as a decimal point.
    if (first_point == std::string_view::npos || first_point == 0 || first_point > 3 || whole.front() == '0')
        return std::nullopt;
    std::string digits;
    points = 0;
    std::size_t group_begin = 0;
    for (std::size_t at = first_point;; at = whole.find('.', group_begin)) {
        const std::string_view group = whole.substr(group_begin, at - group_begin);
        // The first group is exempt from the length of three, as no point has been counted yet.
        // "12.34" fails on its second group and so is left to plain_parts.
        if (group.empty() || !all_digits(group) || (points > 0 && group.size() != 3))
            return std::nullopt;
        digits += group;
        if (at == std::string_view::npos)
            break;
        ++points;
        group_begin = at + 1;
    }
    return points > 0 ? std::optional<std::string>(std::move(digits)) : std::nullopt;
}

// Digits with at most one decimal point or comma and at least one digit.
std::optional<NumeralParts> plain_parts(std::string_view text)
{
    // Only the first mark separates; a second one lands in the fraction and fails the digit test.
    // Either side may be empty, as in ",5" or "5,", but not both.
    const std::size_t separator = text.find_first_of(".,");
    const std::string_view whole = text.substr(0, separator);
    const std::string_view fraction =
        separator == std::string_view::npos ? std::string_view() : text.substr(separator + 1);
    if (!all_digits(whole) || !all_digits(fraction) || whole.size() + fraction.size() == 0)
        return std::nullopt;
    NumeralParts parts;
    parts.whole = std::string(whole);
    parts.fraction = fraction;
    return parts;
}

// Tries grouping before the plain form, since plain_parts would take the point in "1.234" for a
// decimal point without noticing the doubt. Exponents and words give nothing here.
std::optional<NumeralParts> numeral_parts(std::string_view text)
{
    text = strip_blanks(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    const std::size_t comma = text.find(',');
    const std::string_view whole = text.substr(0, comma);
    std::size_t points = 0;
    std::optional<NumeralParts> parts;
    if (std::optional<std::string> digits = ungrouped(whole, points)) {
        const std::string_view fraction = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
        // Once the whole part is grouped, a comma must be followed by decimals, so "1.234," is
        // refused.
        if (comma != std::string_view::npos && (fraction.empty() || !all_digits(fraction)))
            return std::nullopt;
        parts.emplace();
        parts->whole = std::move(*digits);
        parts->fraction = fraction;
        // "1.234" can mean 1234 or 1.234. A second point or a comma settles it: "1.234.567" and
        // "1.234,5" can only be grouped.
        parts->form = points == 1 && comma == std::string_view::npos ? NumeralForm::Ambiguous : NumeralForm::Grouped;
    } else {
        parts = plain_parts(text);
    }
    if (parts)
        parts->negative = negative;
    return parts;
}

// Rebuilds a numeral with a decimal point, such as "-2349197.55", so that one conversion rounds
// all digits at once instead of adding two rounded halves.
double parts_value(bool negative, std::string_view whole, std::string_view fraction)
{
    std::string numeral(negative ? "-" : "");
    numeral += whole;
    numeral += '.';
    numeral += fraction;
    return read_decimal(numeral).value_or(0.0);
}

} // namespace

// Without a precision std::to_chars gives the fewest digits that read back to the same double.
// Only its exponent decides the notation: 1.2345e+03 is rewritten as 1234.5, while 1e+16 is
// returned as it is.
std::string format_double(double value)
{
    if (!std::isfinite(value))
        return non_finite_text(value);
    char buffer[64];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    const std::string_view scientific(buffer, static_cast<std::size_t>(written.ptr - buffer));
    const Scientific parts = split_scientific(scientific);
    if (parts.exponent < lowest_fixed_exponent || parts.exponent >= first_exponent_form)
        return std::string(scientific);
    return fixed_notation(parts);
}

std::string format_integer(std::int64_t value)
{
    // The longest value, the smallest 64-bit integer, takes 20 characters, so the conversion
    // cannot run out of room.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string format_turkish_amount(double value)
{
    // Rounding comes before the sign test below: -0.001 becomes -0.0, which is not less than 0,
    // and prints as "0,00" without a minus.
    value = round2(value);
    if (!std::isfinite(value))
        return non_finite_text(value);
    // Fixed notation of the largest double has 309 digits before the point, so the buffer must be
    // far larger than for the scientific form.
    char buffer[400];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::fixed, 2);
    const std::string_view fixed(buffer, static_cast<std::size_t>(written.ptr - buffer));
    const std::size_t point = fixed.find('.');
    const std::string_view whole = fixed.substr(0, point);

    std::string text;
    if (value < 0)
        text.push_back('-');
    text += grouped_digits(whole);
    text.push_back(',');
    text.append(fixed.substr(point + 1));
    return text;
}

// The sign is taken off before grouping, or "-123" would become "-.123". Working on the text also
// avoids negating the smallest integer, which has no positive counterpart.
std::string format_turkish_integer(std::int64_t value)
{
    const std::string digits = format_integer(value);
    const bool negative = value < 0;
    return (negative ? "-" : "") + grouped_digits(std::string_view(digits).substr(negative ? 1 : 0));
}

double round2(double value)
{
    // From 2^52 on every double is a whole number already.
    if (!std::isfinite(value) || std::fabs(value) >= 4503599627370496.0)
        return value;
    // Rounds through decimal text, which sees the exact stored value: 1.005 is held slightly below
    // that and gives 1.0. Multiplying by 100 first could round it up to a tie. Below 2^52 the text
    // needs at most 20 characters.
    char buffer[64];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
    double rounded = value;
    std::from_chars(buffer, written.ptr, rounded, std::chars_format::fixed);
    return rounded;
}

// The sign is handled here because std::from_chars takes no plus and read_word no sign at all. A
// second sign, as in "+-5", is neither digit nor point, goes to read_word and fails.
std::optional<double> read_decimal(std::string_view text)
{
    text = strip_blanks(text);
    if (const std::optional<double> plain = read_plain_numeral(text))
        return plain;
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty())
        return std::nullopt;

    std::optional<double> magnitude;
    if (is_digit(text.front()) || text.front() == '.') {
        // The scan covers the whole text; std::from_chars alone would stop early and accept
        // "12abc" as 12.
        if (const auto numeral = scan_numeral(text))
            magnitude = convert_numeral(text, *numeral);
    } else {
        magnitude = read_word(text);
    }
    if (!magnitude)
        return std::nullopt;
    return negative ? -*magnitude : *magnitude;
}

// Does not understand grouping: "1.234,5" turns into "1.234.5", whose two points scan_numeral
// refuses. Grouped text goes through read_turkish_number instead.
std::optional<double> read_decimal_comma(std::string_view text)
{
    if (text.find(',') == std::string_view::npos)
        return read_decimal(text);
    std::string pointed(text);
    std::replace(pointed.begin(), pointed.end(), ',', '.');
    return read_decimal(pointed);
}

// Leaves the whole part ungrouped, and exponent forms keep their exponent: 1234.5 gives "1234,5"
// and 1.5e+20 gives "1,5e+20".
std::string format_decimal_comma(double value)
{
    std::string text = format_double(value);
    std::replace(text.begin(), text.end(), '.', ',');
    return text;
}

TurkishNumber read_turkish_number(std::string_view text)
{
    TurkishNumber number;
    const std::optional<NumeralParts> parts = numeral_parts(text);
    // Both readings are handed back and value is not set, so the caller has to look at the kind
    // before using a number.
    if (parts && parts->form == NumeralForm::Ambiguous) {
        number.kind = TurkishNumber::Kind::Ambiguous;
        const std::string_view digits = parts->whole;
        // An ambiguous whole part has four to six digits, one to three before the point and three
        // after, so this cannot wrap. "12.345" arrives as "12345", is cut at 2 and gives 12345 and
        // 12.345.
        const std::size_t point = digits.size() - 3;
        number.thousands = parts_value(parts->negative, digits, {});
        number.decimal = parts_value(parts->negative, digits.substr(0, point), digits.substr(point));
        return number;
    }
    std::optional<double> value;
    // Grouped text must use the split parts, as its points would defeat read_decimal_comma. All
    // else is read from the original text, so that exponents and words, which numeral_parts
    // refuses, still count.
    if (parts && parts->form == NumeralForm::Grouped)
        value = parts_value(parts->negative, parts->whole, parts->fraction);
    else
        value = read_decimal_comma(text);
    if (value) {
        number.kind = TurkishNumber::Kind::Number;
        number.value = *value;
    }
    return number;
}

// Meant for the ambiguous kind, where thousands is a whole number of at most six digits and the
// cast loses nothing.
std::string thousands_reading_text(const TurkishNumber &number)
{
    return format_integer(static_cast<std::int64_t>(number.thousands));
}

// Shows the value, not the typed digits: "1.230" has the decimal reading 1.23 and gives "1,23".
std::string decimal_reading_text(const TurkishNumber &number) { return format_decimal_comma(number.decimal); }

// The value is digits / 10^scale: "-2.349,5" gives negative, "23495" and scale 1. The form is not
// passed on, so the ambiguous "1.234" counts as 1234 here; a caller that minds must ask
// read_turkish_number first. Leading zeros stay, and any number of digits is accepted.
std::optional<ExactDecimal> read_turkish_exact(std::string_view text)
{
    const std::optional<NumeralParts> parts = numeral_parts(text);
    if (!parts)
        return std::nullopt;
    ExactDecimal exact;
    exact.negative = parts->negative;
    exact.digits = parts->whole;
    exact.digits += parts->fraction;
    exact.scale = static_cast<int>(parts->fraction.size());
    return exact;
}

namespace {

constexpr Kurus largest_kurus = std::numeric_limits<Kurus>::max();

// `n` divided by `d` (d > 0), empty when the quotient needs more than 64
// bits.
struct WideDivision {
    std::uint64_t quotient = 0;
    std::uint64_t remainder = 0;
};
// The caller must rule out d = 0.
std::optional<WideDivision> wide_divide(U128 n, std::uint64_t d)
{
    if (n.high == 0)
        return WideDivision{n.low / d, n.low % d};
    // The quotient fits in 64 bits exactly when the high half is below d; with high = d it would
    // already be 2^64 or more.
    if (n.high >= d)
        return std::nullopt;
    // Long division one bit at a time: the remainder stays below d, and a
    // bit shifted out of it means the true remainder passed 2^64 > d.
    WideDivision division{0, n.high};
    for (int bit = 63; bit >= 0; --bit) {
        const bool carry = (division.remainder >> 63) != 0;
        division.remainder = (division.remainder << 1) | ((n.low >> bit) & 1u);
        division.quotient <<= 1;
        // After a carry the subtraction wraps around, yet leaves the right remainder: the true
        // value is below 2d, so the difference is below d and fits again.
        if (carry || division.remainder >= d) {
            division.remainder -= d;
            division.quotient |= 1u;
        }
    }
    return division;
}

// Negates in unsigned arithmetic, because the smallest Kurus has no positive counterpart in its
// own type.
std::uint64_t magnitude(Kurus amount)
{
    return amount < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(amount) : static_cast<std::uint64_t>(amount);
}

std::optional<Kurus> signed_kurus(bool negative, std::uint64_t magnitude)
{
    // The negative side reaches one further than the positive, so the smallest Kurus survives a
    // trip through magnitude and back.
    const std::uint64_t limit = static_cast<std::uint64_t>(largest_kurus) + (negative ? 1 : 0);
    if (magnitude > limit)
        return std::nullopt;
    if (negative)
        return static_cast<Kurus>(std::uint64_t{0} - magnitude);
    return static_cast<Kurus>(magnitude);
}

// Decimal digits as a number, empty when they don't fit in 64 bits.
std::optional<std::uint64_t> digits_value(std::string_view digits)
{
    std::uint64_t value = 0;
    for (char c : digits) {
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Tests before multiplying, as the product could wrap unnoticed. For 18446744073709551616,
        // one above the maximum, the last digit 6 allows at most 1844674407370955160 before it,
        // and the value is one more. Empty digits give 0.
        if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

// Keeps the last digit, so "000" becomes "0". The result is a view into the argument.
std::string_view without_leading_zeros(std::string_view digits)
{
    while (digits.size() > 1 && digits.front() == '0')
        digits.remove_prefix(1);
    return digits;
}

} // namespace

std::string format_kurus(Kurus amount)
{
    // Splitting the magnitude rather than the signed amount avoids negative remainders: -123456
    // gives "-1.234,56", and 5 gives "0,05".
    const std::uint64_t size = magnitude(amount);
    std::string text;
    if (amount < 0)
        text.push_back('-');
    text += grouped_digits(std::to_string(size / 100));
    text.push_back(',');
    const auto cents = static_cast<int>(size % 100);
    text.push_back(static_cast<char>('0' + cents / 10));
    text.push_back(static_cast<char>('0' + cents % 10));
    return text;
}

// Brings the digits to exactly two decimals, then rounds half away from zero. "2,5" is padded to
// 250; "1,005" keeps "100" and its dropped 5 makes it 101.
std::optional<Kurus> read_kurus(std::string_view text)
{
    std::optional<ExactDecimal> exact = read_turkish_exact(text);
    if (!exact)
        return std::nullopt;
    std::string &digits = exact->digits;
    bool round_up = false;
    if (exact->scale > 2) {
        // The first dropped digit alone decides, since a 5 there is already at least half. The
        // digits include the whole fraction, so kept is at least 2.
        const std::size_t kept = digits.size() - static_cast<std::size_t>(exact->scale - 2);
        round_up = digits[kept] >= '5';
        digits.resize(kept);
    } else {
        digits.append(static_cast<std::size_t>(2 - exact->scale), '0');
    }
    std::optional<std::uint64_t> value = digits_value(without_leading_zeros(digits));
    // Adding 1 to the largest 64-bit value would wrap to 0, which signed_kurus would then accept
    // as an amount.
    if (!value || (round_up && *value == std::numeric_limits<std::uint64_t>::max()))
        return std::nullopt;
    return signed_kurus(exact->negative, *value + (round_up ? 1 : 0));
}

// Multiplies before dividing, so only the final quotient is rounded: 105 * 10 / 100 is 10 with
// remainder 50, which rounds to 11. An amount may pass 64 bits on the way as long as the result
// fits.
std::optional<Kurus> scale_kurus(Kurus amount, std::uint64_t numerator, std::uint64_t denominator)
{
    if (denominator == 0)
        return std::nullopt;
    const std::optional<WideDivision> division = wide_divide(multiply(magnitude(amount), numerator), denominator);
    if (!division)
        return std::nullopt;
    // Half away from zero: the magnitude rounds half up.
    std::uint64_t quotient = division->quotient;
    // The same as 2 * remainder >= denominator, but without a doubling that could overflow; the
    // remainder is below the denominator, so the difference cannot wrap.
    if (division->remainder >= denominator - division->remainder) {
        if (quotient == std::numeric_limits<std::uint64_t>::max())
            return std::nullopt;
        ++quotient;
    }
    return signed_kurus(amount < 0, quotient);
}

std::optional<Kurus> add_kurus(Kurus a, Kurus b)
{
    // Each bound is moved to the other side of the comparison, so the test itself cannot overflow,
    // and the sum is formed only once it is known to fit.
    if ((b > 0 && a > largest_kurus - b) || (b < 0 && a < std::numeric_limits<Kurus>::min() - b))
        return std::nullopt;
    return a + b;
}

// Removes one sign from one end, with blanks around it: "%18" and "18 %" both give "18". In "%18%"
// the second sign stays and makes the number unreadable.
std::string_view without_percent_sign(std::string_view text)
{
    text = strip_blanks(text);
    if (!text.empty() && text.front() == '%')
        text.remove_prefix(1);
    else if (!text.empty() && text.back() == '%')
        text.remove_suffix(1);
    return strip_blanks(text);
}

std::optional<Fraction> read_percent(std::string_view text)
{
    std::optional<ExactDecimal> exact = read_turkish_exact(without_percent_sign(text));
    if (!exact)
        return std::nullopt;
    // Zeros at the end of the decimals change nothing but the scale.
    while (exact->scale > 0 && exact->digits.back() == '0') {
        // Digit and scale go down together, which keeps the value: "18,50" goes from 1850 at scale
        // 2 to 185 at scale 1, and ends as 185/1000.
        exact->digits.pop_back();
        --exact->scale;
    }
    // A whole percentage is the fraction digits / (100 * 10^scale).
    constexpr int largest_scale = 17;
    const std::optional<std::uint64_t> numerator = digits_value(without_leading_zeros(exact->digits));
    // At scale 17 the denominator is 10^19, which still fits in 64 unsigned bits; one more factor
    // of ten would not. Trailing zeros were dropped first so that they don't use up this limit.
    if (!numerator || exact->scale > largest_scale)
        return std::nullopt;
    Fraction fraction;
    // A typed "-0" becomes plain zero, so no fraction is both zero and negative.
    fraction.negative = exact->negative && *numerator != 0;
    fraction.numerator = *numerator;
    fraction.denominator = 100;
    for (int i = 0; i < exact->scale; ++i)
        fraction.denominator *= 10;
    return fraction;
}

// The fraction's sign is applied after rounding, so both signs round alike: 105 at -10/100 gives
// -11, just as 10/100 gives 11.
std::optional<Kurus> apply_fraction(Kurus amount, const Fraction &fraction)
{
    const std::optional<Kurus> scaled = scale_kurus(amount, fraction.numerator, fraction.denominator);
    if (!scaled)
        return std::nullopt;
    return fraction.negative ? -*scaled : *scaled;
}
