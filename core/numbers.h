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

// The shortest decimal form with a decimal comma instead of the point
// ("456925,0", "19,2", "1,5e-05"): how a spreadsheet with Turkish settings
// reads a number. Non-finite values give "inf", "-inf" and "nan".
std::string format_decimal_comma(double value);

// How a typed amount reads as Turkish texts write numbers: every form of
// read_decimal_comma, and also the whole part grouped in threes by points
// with an optional decimal comma ("1.250,50", "-12.500,00", "2.349.197,55",
// "1.250.000"). A single point followed by exactly three digits and nothing
// else ("1.250", "28.900") is a grouped whole number or a decimal point
// alike: such a text is ambiguous and carries both readings.
struct TurkishNumber {
    enum class Kind { None, Number, Ambiguous };
    Kind kind = Kind::None;
    double value = 0.0;     // a Number's value
    double thousands = 0.0; // Ambiguous: the point grouping thousands (28900)
    double decimal = 0.0;   // Ambiguous: the point as the decimal point (28.9)

    bool is_number() const { return kind == Kind::Number; }
    bool is_ambiguous() const { return kind == Kind::Ambiguous; }
};
TurkishNumber read_turkish_number(std::string_view text);

// The two readings of an ambiguous number written without grouping, as the
// user is offered them: "28900" and "28,9".
std::string thousands_reading_text(const TurkishNumber &number);
std::string decimal_reading_text(const TurkishNumber &number);

// A Turkish number read exactly, without a detour through binary doubles:
// `digits` (decimal digits, at least one) divided by 10^scale, negative when
// `negative`. Only the forms without exponent and without words have one;
// the ambiguous form reads as the grouped whole number, as money written
// with at most two decimals must be meant.
struct ExactDecimal {
    bool negative = false;
    std::string digits;
    int scale = 0;
};
std::optional<ExactDecimal> read_turkish_exact(std::string_view text);

// An amount of money in whole kuruş (hundredths of a lira), for arithmetic
// that must come out exact to the kuruş however many amounts are added.
using Kurus = std::int64_t;

// The amount written as format_turkish_amount writes it ("2.349.197,55",
// "-0,50"), exactly.
std::string format_kurus(Kurus amount);

// A typed amount (read_turkish_exact) in kuruş, a half kuruş and more past
// the second decimal rounded away from zero; empty when the text is no such
// number or the amount does not fit.
std::optional<Kurus> read_kurus(std::string_view text);

// amount * numerator / denominator rounded half away from zero, computed
// without intermediate overflow; empty when the result does not fit or the
// denominator is 0.
std::optional<Kurus> scale_kurus(Kurus amount, std::uint64_t numerator, std::uint64_t denominator);

// A sum that fails instead of wrapping around; empty on overflow.
std::optional<Kurus> add_kurus(Kurus a, Kurus b);

// A percentage as typed: a Turkish number (read_turkish_exact) with an
// optional "%" before or after it ("20", "%20", "0,5", "%18"), as the exact
// fraction numerator / denominator of the whole; empty when the text is
// none. An empty text is no percentage here: callers decide what it means.
struct Fraction {
    bool negative = false;
    std::uint64_t numerator = 0;
    std::uint64_t denominator = 1;
};
std::optional<Fraction> read_percent(std::string_view text);

// The number of a typed percentage: without the blanks around it and
// without one "%" before or after it (" %20" and "20%" give "20").
std::string_view without_percent_sign(std::string_view text);

// amount * fraction, half away from zero (scale_kurus).
std::optional<Kurus> apply_fraction(Kurus amount, const Fraction &fraction);
