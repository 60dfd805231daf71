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
constexpr double nan_value = std::numeric_limits<double>::quiet_NaN();

bool same_double(double a, double b)
{
    if (std::isnan(a) && std::isnan(b))
        return true;
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

QByteArray describe(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.17g (sign %d)", value, std::signbit(value) ? 1 : 0);
    return text;
}

} // namespace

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
};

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
    QTest::newRow("sum not 0.3") << 0.1 + 0.2 << "0.30000000000000004";
    QTest::newRow("smallest fixed") << 0.0001 << "0.0001";
    QTest::newRow("small fixed digits") << 0.00012 << "0.00012";
    QTest::newRow("negative smallest fixed") << -0.0001 << "-0.0001";
    QTest::newRow("below 1e-4") << 0.00009 << "9e-05";
    QTest::newRow("1e-05") << 1e-5 << "1e-05";
    QTest::newRow("1.5e-05") << 1.5e-5 << "1.5e-05";
    QTest::newRow("tiny") << 1.23e-18 << "1.23e-18";
    QTest::newRow("largest fixed power") << 1e15 << "1000000000000000.0";
    QTest::newRow("largest fixed") << 9999999999999998.0 << "9999999999999998.0";
    QTest::newRow("1e16") << 1e16 << "1e+16";
    QTest::newRow("above 1e16") << 123456789012345680.0 << "1.2345678901234568e+17";
    QTest::newRow("1e22") << 1e22 << "1e+22";
    QTest::newRow("three exponent digits") << 1.5e300 << "1.5e+300";
    QTest::newRow("largest") << std::numeric_limits<double>::max() << "1.7976931348623157e+308";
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
    std::mt19937_64 bits(static_cast<std::uint64_t>(seed));
    for (int i = 0; i < 20000; ++i) {
        const double value = std::bit_cast<double>(bits());
        if (!std::isfinite(value))
            continue;
        const std::string text = ::format_double(value);
        const std::optional<double> back = read_decimal(text);
        QVERIFY2(back, text.c_str());
        QVERIFY2(same_double(*back, value), text.c_str());
    }
}

void TestNumbers::format_integer_data()
{
    QTest::addColumn<qint64>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("zero") << qint64(0) << "0";
    QTest::newRow("positive") << qint64(42) << "42";
    QTest::newRow("negative") << qint64(-7) << "-7";
    QTest::newRow("largest") << std::numeric_limits<qint64>::max() << "9223372036854775807";
    QTest::newRow("smallest") << std::numeric_limits<qint64>::min() << "-9223372036854775808";
}

void TestNumbers::format_integer()
{
    QFETCH(qint64, value);
    QFETCH(QString, expected);
    QCOMPARE(QString::fromStdString(::format_integer(value)), expected);
}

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
    QTest::newRow("below a cent, negative") << -0.001 << "0,00";
    QTest::newRow("cents") << 0.3 << "0,30";
    QTest::newRow("negative") << -0.5 << "-0,50";
    QTest::newRow("three digits") << 999.99 << "999,99";
    QTest::newRow("four digits") << 1000.0 << "1.000,00";
    QTest::newRow("grouped") << 1234567.891 << "1.234.567,89";
    QTest::newRow("negative grouped") << -12345678.0 << "-12.345.678,00";
    QTest::newRow("binary below the tie") << 2.675 << "2,67";
    QTest::newRow("tie to even") << 0.125 << "0,12";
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

void TestNumbers::round2_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("expected");

    QTest::newRow("binary value below the tie") << 2.675 << 2.67;
    QTest::newRow("negative below the tie") << -2.675 << -2.67;
    QTest::newRow("exact tie to even down") << 3.125 << 3.12;
    QTest::newRow("exact tie 0.125") << 0.125 << 0.12;
    QTest::newRow("exact tie to even up") << 0.375 << 0.38;
    QTest::newRow("binary value above the tie") << 12.345 << 12.35;
    QTest::newRow("to zero") << 0.004 << 0.0;
    QTest::newRow("negative to zero keeps sign") << -0.004 << -0.0;
    QTest::newRow("already two places") << 10.25 << 10.25;
    QTest::newRow("product") << 2.5 * 4.0 << 10.0;
    QTest::newRow("long fraction") << 1.0 / 3.0 << 0.33;
    QTest::newRow("large fractional") << 123456789012.345 << 123456789012.35;
    QTest::newRow("whole large") << 1e300 << 1e300;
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
    QTest::newRow("overflow by rounding") << "1.7976931348623159e308" << inf;
    QTest::newRow("overflow with small exponent") << "100000000000000000000e300" << inf;
    QTest::newRow("huge exponent") << "1e99999999999999999999" << inf;
    QTest::newRow("smallest subnormal") << "4.9e-324" << std::numeric_limits<double>::denorm_min();
    QTest::newRow("subnormal") << "1e-320" << 1e-320;
    QTest::newRow("underflow") << "1e-400" << 0.0;
    QTest::newRow("negative underflow") << "-1e-400" << -0.0;
    QTest::newRow("underflow by rounding") << "2e-324" << 0.0;
    QTest::newRow("underflow with large exponent") << "0.0000000001e-320" << 0.0;
    QTest::newRow("huge negative exponent") << "1e-99999999999999999999" << 0.0;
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

void TestNumbers::read_decimal_rejects_data()
{
    QTest::addColumn<QString>("text");

    QTest::newRow("empty") << "";
    QTest::newRow("blanks only") << " \t ";
    QTest::newRow("comma") << ",";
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
    QTest::newRow("no-break space") << QString::fromUtf8("\u00a01");
}

void TestNumbers::read_decimal_rejects()
{
    QFETCH(QString, text);
    const std::optional<double> value = read_decimal(text.toStdString());
    QVERIFY2(!value, value ? describe(*value).constData() : "");
}

QTEST_APPLESS_MAIN(TestNumbers)
#include "test_numbers.moc"
