// read_decimal against a recogniser of the number grammar written apart
// from it: the same texts must be numbers, and each number must have the
// value that strtod gives under the "C" locale. The Turkish readings of the
// same text must agree with each other: an exact amount in kuruş is written
// as the double reading of it is.

#include "core/numbers.h"
#include "fuzz/fuzz_check.h"

#include <clocale>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equals_ignoring_case(std::string_view text, std::string_view word)
{
    if (text.size() != word.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (lower(text[i]) != word[i])
            return false;
    return true;
}

// Mantissa: digits, at most one point, at least one digit. Then an
// optional exponent: e or E, an optional sign, one digit or more.
bool is_numeral(std::string_view s)
{
    std::size_t i = 0;
    std::size_t digits = 0;
    std::size_t points = 0;
    for (; i < s.size() && (is_digit(s[i]) || s[i] == '.'); ++i) {
        if (s[i] == '.')
            ++points;
        else
            ++digits;
    }
    if (digits == 0 || points > 1)
        return false;
    if (i == s.size())
        return true;
    if (s[i] != 'e' && s[i] != 'E')
        return false;
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        ++i;
    const std::size_t exponent_start = i;
    while (i < s.size() && is_digit(s[i]))
        ++i;
    return i > exponent_start && i == s.size();
}

// The text without its surrounding blanks when it is a number, else nothing.
std::optional<std::string> number_text(std::string_view text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && is_blank(text[begin]))
        ++begin;
    while (end > begin && is_blank(text[end - 1]))
        --end;
    const std::string_view trimmed = text.substr(begin, end - begin);
    std::string_view body = trimmed;
    if (!body.empty() && (body[0] == '+' || body[0] == '-'))
        body.remove_prefix(1);
    const bool word = equals_ignoring_case(body, "inf") || equals_ignoring_case(body, "infinity")
        || equals_ignoring_case(body, "nan");
    if (word || is_numeral(body))
        return std::string(trimmed);
    return std::nullopt;
}

bool same_value(double a, double b)
{
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The exact and the double reading of a Turkish amount tell the same figure.
void check_turkish_readings(std::string_view input)
{
    const TurkishNumber number = read_turkish_number(input);
    const std::optional<ExactDecimal> exact = read_turkish_exact(input);
    FUZZ_CHECK(!exact || number.kind != TurkishNumber::Kind::None, "every exactly read amount is a Turkish number");
    const std::optional<Kurus> kurus = read_kurus(input);
    FUZZ_CHECK(kurus.has_value() <= exact.has_value(), "an amount in kuruş is an exact reading");
    if (!kurus || exact->scale > 2 || *kurus > (Kurus{1} << 50) || *kurus < -(Kurus{1} << 50))
        return;
    const double value = number.is_ambiguous() ? number.thousands : number.value;
    FUZZ_CHECK(format_kurus(*kurus) == format_turkish_amount(value),
               "the kuruş amount is written as its double reading");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    std::setlocale(LC_ALL, "C");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char *>(data), size);
    check_turkish_readings(input);
    const std::optional<double> value = read_decimal(input);
    const std::optional<std::string> expected = number_text(input);
    FUZZ_CHECK(value.has_value() == expected.has_value(), "read_decimal takes exactly the texts of the number grammar");
    if (!expected)
        return 0;

    char *end = nullptr;
    const double reference = std::strtod(expected->c_str(), &end);
    FUZZ_CHECK(end == expected->c_str() + expected->size(), "strtod reads the whole numeral");
    FUZZ_CHECK(same_value(*value, reference), "the value is the nearest double, as strtod's");
    return 0;
}
