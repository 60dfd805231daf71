/*
 * Compares functions that write, read, round and add numbers and kuruş amounts with tables of
 * expected results. QtTest runs a slot whose name ends in _data first, then calls the slot of the
 * same name once for each row, and QFETCH picks the row's values by column name. Three slots
 * instead draw random values from fixed seeds, to check that reading undoes writing or that two
 * ways of writing agree. Where a result is a double, it is compared bit by bit through
 * same_double. The slots share no state, so they can run in any order.
 */
#include "core/numbers.h"

#include <QTest>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>
#include <random>
#include <string>

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
// The sign and payload of this NaN do not matter to the tests, since same_double takes any two
// NaNs as equal.
constexpr double nan_value = std::numeric_limits<double>::quiet_NaN();

// Stricter than QCOMPARE, which compares doubles with a tolerance and would let a result that is
// one bit off pass. Comparing the bits also tells -0.0 from 0.0, which == does not.
bool same_double(double a, double b)
{
    // NaN has many bit patterns, so this case has to come before the comparison of bits; the row
    // "-NAN" may well give another pattern than nan_value.
    if (std::isnan(a) && std::isnan(b))
        return true;
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// Text for failure messages. Seventeen significant digits are enough to tell any two finite
// doubles apart, and the sign bit is written separately because the text of a NaN need not show
// it.
QByteArray describe(double value)
{
    // The longest finite text, "-1.7976931348623157e+308 (sign 1)", takes 33 characters, so 64
    // leaves room. The returned QByteArray holds its own copy of the text, not a pointer to this
    // array.
    char text[64];
    std::snprintf(text, sizeof text, "%.17g (sign %d)", value, std::signbit(value) ? 1 : 0);
    return text;
}

} // namespace

// Several slots have the same name as the function they test and hide it inside the class. That is
// why their bodies write ::format_double and the like: without the colons the call would mean the
// slot itself, which takes no argument.
class TestNumbers : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void format_double_data();
    void format_double();
    void format_double_reads_back_data();
    void format_double_reads_back();
    void format_integer_data();
    void format_integer();
    void format_turkish_amount_data();
    void format_turkish_amount();
    void format_turkish_integer_data();
    void format_turkish_integer();
    void round2_data();
    void round2();
    void read_decimal_accepts_data();
    void read_decimal_accepts();
    void read_decimal_rejects_data();
    void read_decimal_rejects();
    void format_decimal_comma_data();
    void format_decimal_comma();
    void read_turkish_number_data();
    void read_turkish_number();
    void ambiguous_reading_texts_data();
    void ambiguous_reading_texts();
    void format_kurus_data();
    void format_kurus();
    // Has no _data slot, so it runs once and makes its own values in a loop.
    void format_kurus_agrees_with_amounts();
    void read_kurus_data();
    void read_kurus();
    void read_kurus_reads_back_what_is_written();
    void scale_kurus_data();
    void scale_kurus();
    void add_kurus_data();
    void add_kurus();
    void read_percent_data();
    void read_percent();
};

// The expected text has the fewest digits that read back as the same double. From 0.0001 up to but
// not including 1e16 it is in fixed form, with ".0" after a whole number; outside that range it
// has an exponent with a sign and at least two digits.
void TestNumbers::format_double_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("whole") << 12.0 << "12.0";
    QTest::newRow("fraction") << 1234.5 << "1234.5";
    QTest::newRow("zero") << 0.0 << "0.0";
    QTest::newRow("negative zero") << -0.0 << "-0.0";
    QTest::newRow("negative") << -1234.5 << "-1234.5";
    QTest::newRow("shortest of 0.3") << 0.3 << "0.3";
    // The sum is the double next to 0.3, not 0.3 itself, so it takes all 17 digits to tell them
    // apart.
    QTest::newRow("sum not 0.3") << 0.1 + 0.2 << "0.30000000000000004";
    QTest::newRow("smallest fixed") << 0.0001 << "0.0001";
    QTest::newRow("small fixed digits") << 0.00012 << "0.00012";
    QTest::newRow("negative smallest fixed") << -0.0001 << "-0.0001";
    QTest::newRow("below 1e-4") << 0.00009 << "9e-05";
    QTest::newRow("1e-05") << 1e-5 << "1e-05";
    QTest::newRow("1.5e-05") << 1.5e-5 << "1.5e-05";
    QTest::newRow("tiny") << 1.23e-18 << "1.23e-18";
    QTest::newRow("largest fixed power") << 1e15 << "1000000000000000.0";
    // Between 2^53 and 2^54 doubles are 2 apart, so this is the last one below 1e16 and marks the
    // upper end of the fixed form.
    QTest::newRow("largest fixed") << 9999999999999998.0 << "9999999999999998.0";
    QTest::newRow("1e16") << 1e16 << "1e+16";
    QTest::newRow("above 1e16") << 123456789012345680.0 << "1.2345678901234568e+17";
    QTest::newRow("1e22") << 1e22 << "1e+22";
    QTest::newRow("three exponent digits") << 1.5e300 << "1.5e+300";
    QTest::newRow("largest") << std::numeric_limits<double>::max() << "1.7976931348623157e+308";
    // The value is about 4.94e-324, but the single digit 5 is enough, as no other double is nearer
    // to 5e-324.
    QTest::newRow("smallest subnormal") << std::numeric_limits<double>::denorm_min() << "5e-324";
    QTest::newRow("infinity") << inf << "inf";
    QTest::newRow("minus infinity") << -inf << "-inf";
    QTest::newRow("nan") << nan_value << "nan";
}

void TestNumbers::format_double()
{
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(QString::fromStdString(::format_double(value)), expected);
}

void TestNumbers::format_double_reads_back_data()
{
    QTest::addColumn<int>("seed");
    for (int seed = 1; seed <= 4; ++seed)
        QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(seed))) << seed;
}

// Any bit pattern of a finite double, written and read again, gives the same
// double.
void TestNumbers::format_double_reads_back()
{
    QFETCH(int, seed);
    // The standard fixes the numbers this generator gives for a seed, so a failing row fails with
    // the same value on every platform.
    std::mt19937_64 bits(static_cast<std::uint64_t>(seed));
    for (int i = 0; i < 20000; ++i) {
        // Random bits reach all magnitudes and both signs evenly, where a uniform range of values
        // would give almost nothing but large numbers.
        const double value = std::bit_cast<double>(bits());
        // An exponent field of all ones means infinity or NaN. That is 1 pattern in 2048, so about
        // 10 of the 20000 draws are passed over.
        if (!std::isfinite(value))
            continue;
        const std::string text = ::format_double(value);
        const std::optional<double> back = read_decimal(text);
        // Must come before *back: on failure QVERIFY2 leaves the slot, so an empty optional is not
        // dereferenced.
        QVERIFY2(back, text.c_str());
        QVERIFY2(same_double(*back, value), text.c_str());
    }
}

void TestNumbers::format_integer_data()
{
    QTest::addColumn<qint64>("value");
    QTest::addColumn<QString>("expected");
    // The type of a row's value must be that of its column, and a bare 0 would be an int; hence
    // the casts. String literals need none, as QtTest turns them into QString.
    QTest::newRow("zero") << qint64(0) << "0";
    QTest::newRow("positive") << qint64(42) << "42";
    QTest::newRow("negative") << qint64(-7) << "-7";
    QTest::newRow("largest") << std::numeric_limits<qint64>::max() << "9223372036854775807";
    // Its magnitude, 9223372036854775808, does not fit in a qint64, so an implementation that
    // negates the value before writing the digits would overflow here.
    QTest::newRow("smallest") << std::numeric_limits<qint64>::min() << "-9223372036854775808";
}

void TestNumbers::format_integer()
{
    QFETCH(qint64, value);
    QFETCH(QString, expected);
    QCOMPARE(QString::fromStdString(::format_integer(value)), expected);
}

// Points separate groups of three digits counted from the right, and the sign does not count as a
// digit: -999 stays whole while -1000 becomes -1.000.
void TestNumbers::format_turkish_integer_data()
{
    QTest::addColumn<qint64>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("zero") << qint64{0} << "0";
    QTest::newRow("three digits") << qint64{999} << "999";
    QTest::newRow("four digits") << qint64{1250} << "1.250";
    QTest::newRow("negative four digits") << qint64{-1000} << "-1.000";
    QTest::newRow("negative three digits") << qint64{-999} << "-999";
    QTest::newRow("seven digits") << qint64{1234567} << "1.234.567";
    QTest::newRow("smallest") << std::numeric_limits<qint64>::min() << "-9.223.372.036.854.775.808";
}

void TestNumbers::format_turkish_integer()
{
    QFETCH(qint64, value);
    QFETCH(QString, expected);
    QCOMPARE(QString::fromStdString(::format_turkish_integer(value)), expected);
}

void TestNumbers::format_turkish_amount_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("zero") << 0.0 << "0,00";
    QTest::newRow("negative zero") << -0.0 << "0,00";
    // Rounds to zero, and a zero amount is written without a minus. round2 differs: it keeps the
    // sign of a negative value that rounds to zero.
    QTest::newRow("below a cent, negative") << -0.001 << "0,00";
    QTest::newRow("cents") << 0.3 << "0,30";
    QTest::newRow("negative") << -0.5 << "-0,50";
    QTest::newRow("three digits") << 999.99 << "999,99";
    QTest::newRow("four digits") << 1000.0 << "1.000,00";
    QTest::newRow("grouped") << 1234567.891 << "1.234.567,89";
    QTest::newRow("negative grouped") << -12345678.0 << "-12.345.678,00";
    // The double nearest to 2.675 is slightly less, about 2.6749999999999998, so it is no tie and
    // goes down.
    QTest::newRow("binary below the tie") << 2.675 << "2,67";
    // 0.125 is exact in binary and so a real tie between 0,12 and 0,13; the even last digit wins.
    QTest::newRow("tie to even") << 0.125 << "0,12";
    // 1e20 is an exact double but too large for a 64-bit integer, so an implementation that goes
    // through one fails here.
    QTest::newRow("beyond 2^53") << 1e20 << "100.000.000.000.000.000.000,00";
    QTest::newRow("infinity") << inf << "inf";
    QTest::newRow("negative infinity") << -inf << "-inf";
    QTest::newRow("not a number") << nan_value << "nan";
}

void TestNumbers::format_turkish_amount()
{
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(QString::fromStdString(::format_turkish_amount(value)), expected);
}

// Rounding goes by the exact binary value, and only a real tie goes to the even digit. For 2.675 a
// multiplication by 100 in double gives exactly 267.5, which would then round to 2.68 instead of
// 2.67.
void TestNumbers::round2_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("expected");

    QTest::newRow("binary value below the tie") << 2.675 << 2.67;
    QTest::newRow("negative below the tie") << -2.675 << -2.67;
    // 3.125 and 0.375 are exact in binary. In hundredths they are 312.5 and 37.5, whose even
    // neighbours are 312 and 38, so one goes down and the other up.
    QTest::newRow("exact tie to even down") << 3.125 << 3.12;
    QTest::newRow("exact tie 0.125") << 0.125 << 0.12;
    QTest::newRow("exact tie to even up") << 0.375 << 0.38;
    // Stored as about 12.3450000000000006, just above the tie, so it goes up without the even
    // rule.
    QTest::newRow("binary value above the tie") << 12.345 << 12.35;
    QTest::newRow("to zero") << 0.004 << 0.0;
    QTest::newRow("negative to zero keeps sign") << -0.004 << -0.0;
    QTest::newRow("already two places") << 10.25 << 10.25;
    QTest::newRow("product") << 2.5 * 4.0 << 10.0;
    QTest::newRow("long fraction") << 1.0 / 3.0 << 0.33;
    // Doubles of this size are 2^-16 apart, so the stored fraction is about .3450012, above the
    // tie.
    QTest::newRow("large fractional") << 123456789012.345 << 123456789012.35;
    QTest::newRow("whole large") << 1e300 << 1e300;
    // A double this large is whole and must come back unchanged; multiplying it by 100 on the way
    // would give infinity.
    QTest::newRow("largest") << std::numeric_limits<double>::max() << std::numeric_limits<double>::max();
    QTest::newRow("infinity") << inf << inf;
    QTest::newRow("minus infinity") << -inf << -inf;
    QTest::newRow("nan") << nan_value << nan_value;
}

void TestNumbers::round2()
{
    QFETCH(double, value);
    QFETCH(double, expected);
    const double rounded = ::round2(value);
    QVERIFY2(same_double(rounded, expected), describe(rounded).constData());
}

// A well-formed numeral is accepted whatever its size: too large a value gives infinity and too
// small a one gives zero, both with the sign of the text, rather than no value.
void TestNumbers::read_decimal_accepts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("expected");

    QTest::newRow("integer") << "42" << 42.0;
    QTest::newRow("fraction") << "1.5" << 1.5;
    QTest::newRow("point first") << ".5" << 0.5;
    QTest::newRow("point last") << "5." << 5.0;
    QTest::newRow("plus sign") << "+3" << 3.0;
    QTest::newRow("minus sign") << "-2.25" << -2.25;
    QTest::newRow("minus zero") << "-0" << -0.0;
    QTest::newRow("leading zeros") << "0012" << 12.0;
    QTest::newRow("exponent") << "1e5" << 1e5;
    QTest::newRow("exponent upper case with sign") << "2.5E+3" << 2500.0;
    QTest::newRow("negative exponent") << "+.5e-1" << 0.05;
    QTest::newRow("point last with exponent") << "5.e2" << 500.0;
    QTest::newRow("nearest double") << "0.1" << 0.1;
    QTest::newRow("many digits") << "123456789012345678901234567890" << 1.2345678901234568e+29;
    QTest::newRow("blanks around") << " \t12.5\t " << 12.5;
    QTest::newRow("largest") << "1.7976931348623157e308" << std::numeric_limits<double>::max();
    QTest::newRow("overflow") << "1e400" << inf;
    QTest::newRow("negative overflow") << "-1e400" << -inf;
    // Lies past the midpoint between the largest double, about 1.79769313486231571e308, and
    // 2^1024, so the nearest result is infinity, though the exponent alone looks fine.
    QTest::newRow("overflow by rounding") << "1.7976931348623159e308" << inf;
    // The exponent 300 is in range by itself, but with the 21 digits before it the value is 1e320.
    // Range has to be judged from digits and exponent together.
    QTest::newRow("overflow with small exponent") << "100000000000000000000e300" << inf;
    // The exponent does not fit in a 64-bit integer, so reading it must not wrap around to some
    // small number.
    QTest::newRow("huge exponent") << "1e99999999999999999999" << inf;
    QTest::newRow("smallest subnormal") << "4.9e-324" << std::numeric_limits<double>::denorm_min();
    QTest::newRow("subnormal") << "1e-320" << 1e-320;
    QTest::newRow("underflow") << "1e-400" << 0.0;
    QTest::newRow("negative underflow") << "-1e-400" << -0.0;
    // Less than half of the smallest subnormal, about 4.94e-324, so zero is the nearest double.
    QTest::newRow("underflow by rounding") << "2e-324" << 0.0;
    QTest::newRow("underflow with large exponent") << "0.0000000001e-320" << 0.0;
    QTest::newRow("huge negative exponent") << "1e-99999999999999999999" << 0.0;
    // Zero stays zero whatever the exponent; deciding on overflow from the exponent alone would
    // give infinity.
    QTest::newRow("zero with huge exponent") << "0e99999999999" << 0.0;
    QTest::newRow("inf") << "inf" << inf;
    QTest::newRow("INF with minus") << "-INF" << -inf;
    QTest::newRow("Infinity with plus") << "+Infinity" << inf;
    QTest::newRow("infinity with blanks") << "  iNfInItY " << inf;
    QTest::newRow("nan mixed case") << "nAn" << nan_value;
    QTest::newRow("NAN with sign") << "-NAN" << nan_value;
}

void TestNumbers::read_decimal_accepts()
{
    QFETCH(QString, text);
    QFETCH(double, expected);
    const std::optional<double> value = read_decimal(text.toStdString());
    QVERIFY(value);
    QVERIFY2(same_double(*value, expected), describe(*value).constData());
}

// Several of these, such as 0x1A, nan(1) and a leading line break, are accepted by the C library's
// strtod, so it cannot stand in for read_decimal without checks of its own.
void TestNumbers::read_decimal_rejects_data()
{
    QTest::addColumn<QString>("text");

    QTest::newRow("empty") << "";
    QTest::newRow("blanks only") << " \t ";
    QTest::newRow("comma") << ",";
    // The comma is read by read_turkish_number and read_kurus, not by read_decimal.
    QTest::newRow("decimal comma") << "1,5";
    QTest::newRow("inner blank") << "1 000";
    QTest::newRow("blank after sign") << "- 1";
    QTest::newRow("hexadecimal") << "0x1A";
    QTest::newRow("underscore") << "1_000";
    QTest::newRow("exponent without digits") << "1e";
    QTest::newRow("exponent sign without digits") << "1e+";
    QTest::newRow("exponent without numeral") << "e5";
    QTest::newRow("point without digits") << ".";
    QTest::newRow("point and exponent only") << ".e1";
    QTest::newRow("sign only") << "+";
    QTest::newRow("two signs") << "+-1";
    QTest::newRow("two points") << "1.2.3";
    QTest::newRow("fraction in exponent") << "1e1.5";
    QTest::newRow("cut word") << "infinit";
    QTest::newRow("long word") << "infinityy";
    QTest::newRow("nan payload") << "nan(1)";
    QTest::newRow("letters") << "abc";
    QTest::newRow("trailing letter") << "12a";
    QTest::newRow("line break is no blank") << "\n1";
    // The escape takes exactly four hex digits, so this is the no-break space U+00A0 followed by
    // the digit 1. Blanks around a number may be spaces and tabs, but not this one.
    QTest::newRow("no-break space") << QString::fromUtf8("\u00a01");
}

void TestNumbers::read_decimal_rejects()
{
    QFETCH(QString, text);
    const std::optional<double> value = read_decimal(text.toStdString());
    // A rejected text leaves no value to describe, so the message must test for one before it
    // dereferences.
    QVERIFY2(!value, value ? describe(*value).constData() : "");
}

// The expected texts are those of format_double with a comma for the point. There is no grouping
// and no rounding to two decimals, and a text without a point, such as 1e+16, stays as it is.
void TestNumbers::format_decimal_comma_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("whole") << 456925.0 << "456925,0";
    QTest::newRow("length") << 19.2 << "19,2";
    QTest::newRow("negative") << -1.8 << "-1,8";
    QTest::newRow("no grouping") << 2349197.55 << "2349197,55";
    QTest::newRow("shortest, not two decimals") << 0.1 + 0.2 << "0,30000000000000004";
    QTest::newRow("exponent form") << 1.5e-5 << "1,5e-05";
    QTest::newRow("large") << 1e16 << "1e+16";
    QTest::newRow("infinity") << inf << "inf";
    QTest::newRow("not a number") << nan_value << "nan";
}

void TestNumbers::format_decimal_comma()
{
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(QString::fromStdString(::format_decimal_comma(value)), expected);
}

// Lets QtTest store the enum in a table column. The macro has to stand outside any class or
// namespace and before the first use of the type in a column.
Q_DECLARE_METATYPE(TurkishNumber::Kind)

void TestNumbers::read_turkish_number_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<TurkishNumber::Kind>("kind");
    // The value of a number; the thousands and decimal readings of an
    // ambiguous text.
    QTest::addColumn<double>("first");
    // Rows that are not ambiguous put 0.0 here just to fill the column, as QFETCH reads it for
    // every row.
    QTest::addColumn<double>("second");
    using Kind = TurkishNumber::Kind;

    QTest::newRow("grouped with decimals") << "1.250,50" << Kind::Number << 1250.5 << 0.0;
    QTest::newRow("negative grouped") << "-12.500,00" << Kind::Number << -12500.0 << 0.0;
    QTest::newRow("two groups") << "2.349.197,55" << Kind::Number << 2349197.55 << 0.0;
    QTest::newRow("two groups without decimals") << "1.250.000" << Kind::Number << 1250000.0 << 0.0;
    QTest::newRow("grouped, plus and blanks") << " +1.250,5\t" << Kind::Number << 1250.5 << 0.0;
    QTest::newRow("one group with decimal comma") << "28.900,0" << Kind::Number << 28900.0 << 0.0;
    QTest::newRow("decimal comma") << "12,5" << Kind::Number << 12.5 << 0.0;
    QTest::newRow("decimal point") << "12.5" << Kind::Number << 12.5 << 0.0;
    QTest::newRow("plain integer") << "1250" << Kind::Number << 1250.0 << 0.0;
    // A comma is a decimal sign whatever follows it, so this is 1.25. A point may be either sign,
    // and the number of digits around it decides.
    QTest::newRow("comma before three digits") << "1,250" << Kind::Number << 1.25 << 0.0;
    QTest::newRow("point before four digits") << "1.2500" << Kind::Number << 1.25 << 0.0;
    QTest::newRow("point before two digits") << "28.90" << Kind::Number << 28.9 << 0.0;
    // A first group has at most three digits, so with four before it the point can only be a
    // decimal one. The next rows rule out grouping because the part before the point is zero or
    // empty, or because an exponent follows.
    QTest::newRow("four digits before point") << "1234.567" << Kind::Number << 1234.567 << 0.0;
    QTest::newRow("zero before the point") << "0.250" << Kind::Number << 0.25 << 0.0;
    QTest::newRow("point first") << ".250" << Kind::Number << 0.25 << 0.0;
    QTest::newRow("exponent") << "1.250e3" << Kind::Number << 1250.0 << 0.0;
    QTest::newRow("word") << "inf" << Kind::Number << inf << 0.0;
    // One point, one to three digits before it that do not begin with zero, exactly three after
    // it, and no comma or exponent: both readings are valid, so both are returned.
    QTest::newRow("ambiguous amount") << "28.900" << Kind::Ambiguous << 28900.0 << 28.9;
    QTest::newRow("ambiguous quantity") << "1.250" << Kind::Ambiguous << 1250.0 << 1.25;
    QTest::newRow("ambiguous negative") << "-1.250" << Kind::Ambiguous << -1250.0 << -1.25;
    QTest::newRow("ambiguous with blanks") << " 123.456 " << Kind::Ambiguous << 123456.0 << 123.456;
    QTest::newRow("empty") << "" << Kind::None << 0.0 << 0.0;
    QTest::newRow("lone minus") << "-" << Kind::None << 0.0 << 0.0;
    // Once points can only mean grouping, every later group must have three digits and the first
    // one to three without a leading zero. A text that breaks this is refused, not read as some
    // other number.
    QTest::newRow("group of two") << "1.25.000" << Kind::None << 0.0 << 0.0;
    QTest::newRow("last group of two") << "1.250.00" << Kind::None << 0.0 << 0.0;
    QTest::newRow("first group of four") << "1250.000,00" << Kind::None << 0.0 << 0.0;
    QTest::newRow("grouping after a zero") << "0.250.000" << Kind::None << 0.0 << 0.0;
    QTest::newRow("comma without decimals") << "1.250," << Kind::None << 0.0 << 0.0;
    QTest::newRow("two commas") << "1.250,5,0" << Kind::None << 0.0 << 0.0;
    QTest::newRow("point after the comma") << "1,250.50" << Kind::None << 0.0 << 0.0;
    QTest::newRow("blank inside") << "1. 250,00" << Kind::None << 0.0 << 0.0;
    QTest::newRow("grouped with exponent") << "1.250,5e3" << Kind::None << 0.0 << 0.0;
    QTest::newRow("currency") << "1.250,00 TL" << Kind::None << 0.0 << 0.0;
}

void TestNumbers::read_turkish_number()
{
    QFETCH(QString, text);
    QFETCH(TurkishNumber::Kind, kind);
    QFETCH(double, first);
    QFETCH(double, second);
    const TurkishNumber number = ::read_turkish_number(text.toStdString());
    QCOMPARE(number.kind, kind);
    // Only the fields that belong to the kind are compared; for Kind::None nothing beyond the kind
    // is checked.
    if (kind == TurkishNumber::Kind::Number)
        QVERIFY2(same_double(number.value, first), describe(number.value).constData());
    if (kind == TurkishNumber::Kind::Ambiguous) {
        QVERIFY2(same_double(number.thousands, first), describe(number.thousands).constData());
        QVERIFY2(same_double(number.decimal, second), describe(number.decimal).constData());
    }
}

void TestNumbers::ambiguous_reading_texts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("thousands");
    QTest::addColumn<QString>("decimal");

    QTest::newRow("price") << "28.900"
                           << "28900"
                           << "28,9";
    QTest::newRow("quantity") << "1.250"
                              << "1250"
                              << "1,25";
    QTest::newRow("negative") << "-1.250"
                              << "-1250"
                              << "-1,25";
    QTest::newRow("all decimals kept") << "123.456"
                                       << "123456"
                                       << "123,456";
    // The decimal reading keeps its ",0", so the user can tell it from a thousands reading, which
    // is written without a comma or points.
    QTest::newRow("whole either way") << "1.000"
                                      << "1000"
                                      << "1,0";
}

void TestNumbers::ambiguous_reading_texts()
{
    QFETCH(QString, text);
    QFETCH(QString, thousands);
    QFETCH(QString, decimal);
    const TurkishNumber number = ::read_turkish_number(text.toStdString());
    // The two reading texts are asked for only after this check, since other kinds have no pair of
    // readings to show.
    QVERIFY(number.is_ambiguous());
    QCOMPARE(QString::fromStdString(thousands_reading_text(number)), thousands);
    QCOMPARE(QString::fromStdString(decimal_reading_text(number)), decimal);
}

// An amount is a whole number of kuruş, 100 to the lira. The last two digits go after the comma
// and small amounts are padded with zeros: 1 becomes 0,01.
void TestNumbers::format_kurus_data()
{
    QTest::addColumn<qint64>("amount");
    QTest::addColumn<QString>("expected");

    QTest::newRow("zero") << qint64(0) << "0,00";
    QTest::newRow("one kuruş") << qint64(1) << "0,01";
    QTest::newRow("minus half") << qint64(-50) << "-0,50";
    QTest::newRow("three digits") << qint64(99999) << "999,99";
    QTest::newRow("four digits") << qint64(100000) << "1.000,00";
    QTest::newRow("sample") << qint64(234919755) << "2.349.197,55";
    QTest::newRow("negative grouped") << qint64(-1250000) << "-12.500,00";
    QTest::newRow("largest") << std::numeric_limits<qint64>::max() << "92.233.720.368.547.758,07";
    QTest::newRow("smallest") << std::numeric_limits<qint64>::min() << "-92.233.720.368.547.758,08";
}

void TestNumbers::format_kurus()
{
    QFETCH(qint64, amount);
    QFETCH(QString, expected);
    QCOMPARE(QString::fromStdString(::format_kurus(amount)), expected);
}

void TestNumbers::format_kurus_agrees_with_amounts()
{
    // Two writings of an amount, one exact and one from a double, must
    // never tell the user different figures.
    std::mt19937_64 random(25);
    // Up to 2^50 kuruş, about 11 trillion lira, doubles are at most 2^-9 apart after the division
    // by 100. The error is then about 0.001 lira at most, well below the half kuruş that could
    // change the rounded figure. A much wider range would make the comparison fail.
    std::uniform_int_distribution<Kurus> amounts(-(Kurus{1} << 50), Kurus{1} << 50);
    for (int i = 0; i < 20000; ++i) {
        const Kurus amount = amounts(random);
        const double value = static_cast<double>(amount) / 100.0;
        QCOMPARE(QString::fromStdString(::format_kurus(amount)),
                 QString::fromStdString(::format_turkish_amount(value)));
    }
}

void TestNumbers::read_kurus_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<qint64>("expected");

    QTest::newRow("grouped") << "1.250.000,00" << true << qint64(125000000);
    QTest::newRow("grouped with decimals") << "2.349.197,55" << true << qint64(234919755);
    QTest::newRow("plain") << "1250000" << true << qint64(125000000);
    QTest::newRow("decimal comma") << "1250,5" << true << qint64(125050);
    QTest::newRow("decimal point") << "1250.5" << true << qint64(125050);
    // Where read_turkish_number reports two readings, read_kurus takes the thousands one, so
    // 28.900 is 28900 lira and not 28,90.
    QTest::newRow("ambiguous is thousands") << "28.900" << true << qint64(2890000);
    QTest::newRow("negative") << "-12.500,00" << true << qint64(-1250000);
    // In doubles 0.29 * 100 is 28.999999999999996, which cuts down to 28; the digits have to be
    // read as integers.
    QTest::newRow("exact where a double is not") << "0,29" << true << qint64(29);
    QTest::newRow("third decimal below half") << "10,004" << true << qint64(1000);
    // Half a kuruş goes away from zero, so 1000.5 gives 1001. round2 and format_turkish_amount
    // would take such a tie to the even 1000.
    QTest::newRow("third decimal half up") << "10,005" << true << qint64(1001);
    QTest::newRow("negative half away from zero") << "-10,005" << true << qint64(-1001);
    QTest::newRow("many decimals") << "0,00999999999999999999999" << true << qint64(1);
    QTest::newRow("leading zeros") << "000012,3" << true << qint64(1230);
    QTest::newRow("largest") << "92233720368547758,07" << true << std::numeric_limits<qint64>::max();
    QTest::newRow("too large") << "92233720368547758,08" << false << qint64(0);
    // The digits before rounding still fit, at 9223372036854775807.5 kuruş, but rounding up passes
    // the largest amount. The range must be checked after rounding as well.
    QTest::newRow("rounded past the largest") << "92233720368547758,075" << false << qint64(0);
    QTest::newRow("far too large") << "123456789012345678901234567890" << false << qint64(0);
    QTest::newRow("empty") << "" << false << qint64(0);
    QTest::newRow("exponent") << "1e3" << false << qint64(0);
    QTest::newRow("word") << "inf" << false << qint64(0);
    QTest::newRow("letters") << "bin lira" << false << qint64(0);
    QTest::newRow("broken grouping") << "1.25.000" << false << qint64(0);
}

void TestNumbers::read_kurus()
{
    QFETCH(QString, text);
    QFETCH(bool, readable);
    QFETCH(qint64, expected);
    const std::optional<Kurus> amount = ::read_kurus(text.toStdString());
    QCOMPARE(amount.has_value(), readable);
    if (readable)
        QCOMPARE(*amount, expected);
}

void TestNumbers::read_kurus_reads_back_what_is_written()
{
    std::mt19937_64 random(22);
    // Leaving out the smallest value makes the range symmetric, so the magnitude of every amount
    // drawn fits in a Kurus.
    std::uniform_int_distribution<Kurus> amounts(std::numeric_limits<Kurus>::min() + 1,
                                                 std::numeric_limits<Kurus>::max());
    for (int i = 0; i < 20000; ++i) {
        // Nearly all draws from the full range are huge, so every other one is cut to less than a
        // million lira. The remainder keeps the sign of the draw, so small negative amounts occur
        // too.
        const Kurus amount = i % 2 ? amounts(random) : amounts(random) % 100000000;
        const std::optional<Kurus> read = ::read_kurus(::format_kurus(amount));
        QVERIFY2(read && *read == amount, ::format_kurus(amount).c_str());
    }
}

// The result is amount * numerator / denominator, rounded to the nearest whole kuruş with halves
// away from zero, or no value if it does not fit or the denominator is zero.
void TestNumbers::scale_kurus_data()
{
    QTest::addColumn<qint64>("amount");
    QTest::addColumn<quint64>("numerator");
    QTest::addColumn<quint64>("denominator");
    QTest::addColumn<bool>("fits");
    QTest::addColumn<qint64>("expected");

    QTest::newRow("exact") << qint64(125000000) << quint64(20) << quint64(100) << true << qint64(25000000);
    QTest::newRow("below half") << qint64(1) << quint64(49) << quint64(100) << true << qint64(0);
    QTest::newRow("half up") << qint64(1) << quint64(50) << quint64(100) << true << qint64(1);
    QTest::newRow("negative half away from zero") << qint64(-1) << quint64(50) << quint64(100) << true << qint64(-1);
    QTest::newRow("negative below half") << qint64(-1) << quint64(49) << quint64(100) << true << qint64(0);
    // An odd denominator has no exact half. Comparing the remainder 1 with 3 / 2, which is 1 in
    // integers, would wrongly round a third up.
    QTest::newRow("odd denominator below") << qint64(1) << quint64(1) << quint64(3) << true << qint64(0);
    QTest::newRow("odd denominator above") << qint64(2) << quint64(1) << quint64(3) << true << qint64(1);
    QTest::newRow("product past 64 bits") << std::numeric_limits<qint64>::max() << quint64(1000) << quint64(1000)
                                          << true << std::numeric_limits<qint64>::max();
    // The product is about 4e28 and needs more than 64 bits, though the result fits: 4e18 less its
    // 1e10th part, 4e8.
    QTest::newRow("product past 64 bits, rounded") << qint64(4000000000000000000) << quint64(9999999999)
                                                   << quint64(10000000000) << true << qint64(3999999999600000000);
    QTest::newRow("result too large") << std::numeric_limits<qint64>::max() << quint64(2) << quint64(1) << false
                                      << qint64(0);
    // The magnitude 2^63 fits only with a minus sign, so the limit for negative results is one
    // higher than for positive ones.
    QTest::newRow("smallest amount") << std::numeric_limits<qint64>::min() << quint64(1) << quint64(1) << true
                                     << std::numeric_limits<qint64>::min();
    QTest::newRow("zero denominator") << qint64(5) << quint64(1) << quint64(0) << false << qint64(0);
}

void TestNumbers::scale_kurus()
{
    QFETCH(qint64, amount);
    QFETCH(quint64, numerator);
    QFETCH(quint64, denominator);
    QFETCH(bool, fits);
    QFETCH(qint64, expected);
    const std::optional<Kurus> scaled = ::scale_kurus(amount, numerator, denominator);
    QCOMPARE(scaled.has_value(), fits);
    if (fits)
        QCOMPARE(*scaled, expected);
}

void TestNumbers::add_kurus_data()
{
    QTest::addColumn<qint64>("a");
    QTest::addColumn<qint64>("b");
    QTest::addColumn<bool>("fits");
    constexpr qint64 largest = std::numeric_limits<qint64>::max();
    constexpr qint64 smallest = std::numeric_limits<qint64>::min();

    QTest::newRow("plain") << qint64(141250000) << qint64(248565600) << true;
    QTest::newRow("to the largest") << largest - 1 << qint64(1) << true;
    QTest::newRow("past the largest") << largest << qint64(1) << false;
    QTest::newRow("to the smallest") << smallest + 1 << qint64(-1) << true;
    QTest::newRow("past the smallest") << smallest << qint64(-1) << false;
    // Terms of opposite sign cannot overflow; the sum here is -1.
    QTest::newRow("opposite signs at the ends") << largest << smallest << true;
}

void TestNumbers::add_kurus()
{
    QFETCH(qint64, a);
    QFETCH(qint64, b);
    QFETCH(bool, fits);
    const std::optional<Kurus> sum = ::add_kurus(a, b);
    QCOMPARE(sum.has_value(), fits);
    // The table has no column for the sum, so it is worked out here. Unsigned addition wraps by
    // definition where signed overflow would be undefined, and for a sum that fits, the conversion
    // back gives the true value.
    if (fits)
        QCOMPARE(*sum, qint64(static_cast<quint64>(a) + static_cast<quint64>(b)));
}

void TestNumbers::read_percent_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("readable");
    // 125.000.000,00 TL (12,5 billion kuruş) at that percentage.
    QTest::addColumn<qint64>("share");

    const qint64 none = 0;
    QTest::newRow("whole") << "20" << true << qint64(2500000000);
    QTest::newRow("sign before") << "%20" << true << qint64(2500000000);
    QTest::newRow("sign after") << "20%" << true << qint64(2500000000);
    QTest::newRow("sign and blanks") << " % 18 " << true << qint64(2250000000);
    QTest::newRow("decimal comma") << "0,5" << true << qint64(62500000);
    // Zeros at the end do not change the value, so any number of them must be harmless: 6 % of
    // 12500000000 is 750000000.
    QTest::newRow("trailing zeros") << "%6,000000000000000000000" << true << qint64(750000000);
    QTest::newRow("negative") << "-6" << true << qint64(-750000000);
    QTest::newRow("zero") << "0" << true << qint64(0);
    QTest::newRow("empty") << "" << false << none;
    QTest::newRow("sign only") << "%" << false << none;
    QTest::newRow("two signs") << "%20%" << false << none;
    QTest::newRow("letters") << "yirmi" << false << none;
    // Here the last of the many decimals does count, and the text is refused rather than rounded
    // to zero.
    QTest::newRow("too many decimals") << "0,000000000000000001" << false << none;
}

void TestNumbers::read_percent()
{
    QFETCH(QString, text);
    QFETCH(bool, readable);
    QFETCH(qint64, share);
    const std::optional<Fraction> fraction = ::read_percent(text.toStdString());
    QCOMPARE(fraction.has_value(), readable);
    if (readable) {
        // The fraction is judged by its effect on an amount, not by its parts, so 20 % may be held
        // as 20/100 or as 1/5.
        const std::optional<Kurus> applied = apply_fraction(12500000000, *fraction);
        QVERIFY(applied);
        QCOMPARE(*applied, share);
    }
}

QTEST_APPLESS_MAIN(TestNumbers)
#include "test_numbers.moc"
