#include "core/numbers.h"

#include "core/ascii.h"
#include "core/plain_numeral.h"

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
constexpr int first_exponent_form = 16;

std::string non_finite_text(double value)
{
    if (std::isnan(value))
        return "nan";
    return value < 0 ? "-inf" : "inf";
}

// The shortest scientific text ("-1.2345e+03") taken apart.
struct Scientific {
    std::string_view sign;   // "-" or empty
    std::string digits;      // significant digits without the point
    int exponent = 0;        // power of ten of the first digit
};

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
    if (parts.exponent < 0) {
        result += "0.";
        result.append(static_cast<std::size_t>(-parts.exponent - 1), '0');
        result += parts.digits;
        return result;
    }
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
    std::size_t leading_zeros = 0;    // zeros before the first non-zero digit
    bool has_nonzero_digit = false;
    long long exponent = 0;           // saturated, so it cannot overflow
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
    const auto before = static_cast<long long>(numeral.digits_before_point);
    const auto zeros = static_cast<long long>(numeral.leading_zeros);
    // With all digits before the point counted, the first non-zero digit
    // stands at position `zeros`; its power of ten follows from there.
    return numeral.exponent + before - zeros - 1;
}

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

} // namespace

std::string format_double(double value)
{
    if (!std::isfinite(value))
        return non_finite_text(value);
    char buffer[64];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value,
                                       std::chars_format::scientific);
    const std::string_view scientific(buffer, static_cast<std::size_t>(written.ptr - buffer));
    const Scientific parts = split_scientific(scientific);
    if (parts.exponent < lowest_fixed_exponent || parts.exponent >= first_exponent_form)
        return std::string(scientific);
    return fixed_notation(parts);
}

std::string format_integer(std::int64_t value)
{
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

namespace {

// The digits of a whole part with a point before every group of three from
// the right, after a minus sign when `negative`.
std::string grouped_in_threes(bool negative, std::string_view whole)
{
    std::string text;
    if (negative)
        text.push_back('-');
    for (std::size_t i = 0; i < whole.size(); ++i) {
        if (i > 0 && (whole.size() - i) % 3 == 0)
            text.push_back('.');
        text.push_back(whole[i]);
    }
    return text;
}

} // namespace

std::string format_turkish_amount(double value)
{
    value = round2(value);
    if (!std::isfinite(value))
        return non_finite_text(value);
    char buffer[400];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value),
                                       std::chars_format::fixed, 2);
    const std::string_view fixed(buffer, static_cast<std::size_t>(written.ptr - buffer));
    const std::size_t point = fixed.find('.');
    const std::string_view whole = fixed.substr(0, point);

    std::string text = grouped_in_threes(value < 0, whole);
    text.push_back(',');
    text.append(fixed.substr(point + 1));
    return text;
}

std::string format_turkish_integer(std::int64_t value)
{
    const std::string digits = format_integer(value);
    const bool negative = value < 0;
    return grouped_in_threes(negative, std::string_view(digits).substr(negative ? 1 : 0));
}

double round2(double value)
{
    // From 2^52 on every double is a whole number already.
    if (!std::isfinite(value) || std::fabs(value) >= 4503599627370496.0)
        return value;
    char buffer[64];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value,
                                       std::chars_format::fixed, 2);
    double rounded = value;
    std::from_chars(buffer, written.ptr, rounded, std::chars_format::fixed);
    return rounded;
}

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
        if (const auto numeral = scan_numeral(text))
            magnitude = convert_numeral(text, *numeral);
    } else {
        magnitude = read_word(text);
    }
    if (!magnitude)
        return std::nullopt;
    return negative ? -*magnitude : *magnitude;
}

std::optional<double> read_decimal_comma(std::string_view text)
{
    if (text.find(',') == std::string_view::npos)
        return read_decimal(text);
    std::string pointed(text);
    std::replace(pointed.begin(), pointed.end(), ',', '.');
    return read_decimal(pointed);
}
