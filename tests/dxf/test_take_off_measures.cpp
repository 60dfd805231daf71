// The take-off's measures: coordinates read in place as the decimal number
// reading reads them, and distances that are the same double on every
// platform.

#include "core/numbers.h"
#include "dxf/coordinate.h"
#include "dxf/planar_distance.h"
#include "tests/dxf/drawing_builders.h"

#include <QtTest>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <random>
#include <string>

class TestTakeOffMeasures : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void coordinates_read_as_read_decimal();
    void coordinates_read_in_place_between_other_bytes();
    void zero_told_as_read_decimal_reads_it_data();
    void zero_told_as_read_decimal_reads_it();
    void zero_told_as_read_decimal_reads_it_at_random();
    void distances_are_the_portable_hypot();
    void portable_hypot_gives_the_known_doubles();
};

// The reader converts plain numerals itself, in place in the file's bytes
// and one character at a time; both must give read_decimal's double.
void TestTakeOffMeasures::coordinates_read_as_read_decimal()
{
    std::mt19937_64 random(99);
    const std::string alphabet = "0123456789.-+eE ,x";
    for (int i = 0; i < 400000; ++i) {
        std::string text;
        if (random() % 6 == 0) {
            const int length = static_cast<int>(random() % 24);
            for (int k = 0; k < length; ++k)
                text += alphabet[random() % alphabet.size()];
        } else {
            if (random() % 3 == 0)
                text += random() % 2 ? '-' : '+';
            const int length = 1 + static_cast<int>(random() % 22);
            const int point = random() % 4 ? static_cast<int>(random() % static_cast<unsigned>(length + 1)) : -1;
            for (int k = 0; k < length; ++k) {
                if (k == point)
                    text += '.';
                text += static_cast<char>('0' + (random() % 5 == 0 ? (random() % 2 ? 9 : 0) : random() % 10));
            }
            if (point == length)
                text += '.';
        }
        // In a buffer with arbitrary bytes after it, as a drawing has.
        std::string buffer = text;
        for (int k = 0; k < 40; ++k)
            buffer += alphabet[random() % alphabet.size()];
        const std::string_view in_buffer(buffer.data(), text.size());
        const double expected = read_decimal(text).value_or(0.0);
        if (!same_double(read_coordinate(in_buffer, buffer), expected) || !same_double(read_coordinate(text), expected))
            QFAIL(qPrintable(QStringLiteral("'%1': %2 and %3, expected %4")
                                 .arg(QString::fromStdString(text))
                                 .arg(read_coordinate(in_buffer, buffer), 0, 'g', 17)
                                 .arg(read_coordinate(text), 0, 'g', 17)
                                 .arg(expected, 0, 'g', 17)));
    }
    // Halfway cases next to the largest exactly representable mantissa.
    for (const char *text : {"9007199254740993", "9007199254740993.0", "900719925474099.35", "18014398509481985",
                             "4503599627370496.5", "4503599627370497.5", "0.30000000000000004", "9999999999999999999",
                             "1.7976931348623157", "2.2250738585072014"}) {
        const std::string buffer = std::string(text) + std::string(40, '\n');
        QVERIFY2(same_double(read_coordinate(std::string_view(buffer.data(), std::strlen(text)), buffer),
                             read_decimal(text).value_or(0.0)),
                 text);
    }
}

// Numerals where a drawing has them: in a buffer between other lines, so
// that the reads before and after their bytes (which the in-place reading
// does a word or sixteen bytes at a time) meet digits, points and signs of
// the lines around; every form the fast paths take or refuse, from one
// character to twenty.
void TestTakeOffMeasures::coordinates_read_in_place_between_other_bytes()
{
    std::mt19937_64 random(1717);
    const std::string neighbours = "0123456789.-+ \r\nE";
    int read = 0;
    for (int i = 0; i < 300000; ++i) {
        std::string text;
        switch (random() % 4) {
        case 0: { // as AutoCAD writes them: up to sixteen significant digits
            char printed[40];
            const double value = (static_cast<double>(random() % 2000000001) - 1e9) / std::pow(10.0, random() % 12);
            std::snprintf(printed, sizeof printed, "%.*g", static_cast<int>(1 + random() % 17), value);
            text = printed;
            break;
        }
        case 1: { // digits around a point anywhere, seventeen or more of them too
            if (random() % 3 == 0)
                text += random() % 2 ? '-' : '+';
            const int digits = 1 + static_cast<int>(random() % 19);
            const int point = static_cast<int>(random() % static_cast<unsigned>(digits + 2)) - 1;
            for (int k = 0; k < digits; ++k) {
                if (k == point)
                    text += '.';
                text += static_cast<char>('0' + random() % 10);
            }
            if (point == digits)
                text += '.';
            break;
        }
        case 2: // near the largest mantissa a double holds exactly
            text = std::to_string((std::uint64_t{1} << 53) - 3 + random() % 7);
            text.insert(text.size() - random() % text.size(), ".");
            break;
        default: // anything of the characters of numerals
            for (int k = static_cast<int>(random() % 20); k > 0; --k)
                text += neighbours[random() % (neighbours.size() - 2)];
        }
        std::string buffer;
        for (int k = 0; k < 40; ++k)
            buffer += neighbours[random() % neighbours.size()];
        const std::size_t at = buffer.size();
        buffer += text;
        for (int k = 0; k < 40; ++k)
            buffer += neighbours[random() % neighbours.size()];
        const std::string_view in_buffer(buffer.data() + at, text.size());
        const double expected = read_decimal(text).value_or(0.0);
        read += read_decimal(text) ? 1 : 0;
        if (!same_double(read_coordinate(in_buffer, buffer), expected))
            QFAIL(qPrintable(QStringLiteral("'%1' in '%2': %3, expected %4")
                                 .arg(QString::fromStdString(text), QString::fromStdString(buffer))
                                 .arg(read_coordinate(in_buffer, buffer), 0, 'g', 17)
                                 .arg(expected, 0, 'g', 17)));
    }
    // Most of them numbers, so that the fast paths carry the test.
    QVERIFY(read > 200000);
}

void TestTakeOffMeasures::zero_told_as_read_decimal_reads_it_data()
{
    QTest::addColumn<std::string>("text");
    QTest::addColumn<bool>("told"); // of the plain form, told without a conversion
    QTest::newRow("zero") << std::string("0") << true;
    QTest::newRow("zero with decimals") << std::string("0.0") << true;
    QTest::newRow("negative zero") << std::string("-0") << true;
    QTest::newRow("signed zero, point first") << std::string("+.000") << true;
    QTest::newRow("point last") << std::string("5.") << true;
    QTest::newRow("a bulge of seventeen digits") << std::string("0.4630473963096552") << true;
    QTest::newRow("a negative bulge") << std::string("-0.2437364033640345") << true;
    QTest::newRow("nineteen digits, the last one not 0") << std::string("0.000000000000000001") << true;
    QTest::newRow("nineteen zeros") << std::string("000000000.0000000000") << true;
    QTest::newRow("nineteen nines") << std::string("9999999999999999999") << true;
    QTest::newRow("twenty digits") << std::string("0.0000000000000000001") << false;
    QTest::newRow("twenty zeros") << std::string("00000000000000000000") << false;
    QTest::newRow("an exponent") << std::string("1e-400") << false;
    QTest::newRow("an exponent of zero") << std::string("0e5") << false;
    QTest::newRow("blanks around") << std::string(" 0.5 ") << false;
    QTest::newRow("two points") << std::string("1.2.3") << false;
    QTest::newRow("a sign alone") << std::string("-") << false;
    QTest::newRow("a point alone") << std::string(".") << false;
    QTest::newRow("empty") << std::string() << false;
    QTest::newRow("two signs") << std::string("--1") << false;
    QTest::newRow("a sign inside") << std::string("1-1") << false;
    QTest::newRow("not a number") << std::string("nan") << false;
    QTest::newRow("a word") << std::string("x") << false;
}

// Whether a bulge bends its segment depends only on whether its value reads
// as other than zero; the plain numerals a drawing has tell it by their
// digits, and every other text is left to the conversion.
void TestTakeOffMeasures::zero_told_as_read_decimal_reads_it()
{
    QFETCH(std::string, text);
    QFETCH(bool, told);
    const std::optional<bool> nonzero = plain_numeral_is_nonzero(text);
    QCOMPARE(nonzero.has_value(), told);
    if (nonzero)
        QCOMPARE(*nonzero, read_decimal(text).value_or(0.0) != 0.0);
}

void TestTakeOffMeasures::zero_told_as_read_decimal_reads_it_at_random()
{
    std::mt19937_64 random(4242);
    const std::string alphabet = "00000123456789.-+e ";
    int told = 0;
    for (int i = 0; i < 200000; ++i) {
        std::string text;
        const int length = static_cast<int>(random() % 23);
        for (int k = 0; k < length; ++k)
            text += alphabet[random() % (random() % 4 ? 10 : alphabet.size())];
        if (random() % 3 == 0 && length > 1)
            text[random() % text.size()] = '.';
        const std::optional<bool> nonzero = plain_numeral_is_nonzero(text);
        told += nonzero ? 1 : 0;
        if (nonzero && *nonzero != (read_decimal(text).value_or(0.0) != 0.0))
            QFAIL(qPrintable(QStringLiteral("'%1': told %2").arg(QString::fromStdString(text)).arg(*nonzero)));
    }
    // Most of them of the plain form, zeros among them, so that the digits carry the test.
    QVERIFY(told > 100000);
}

// The take-off's distance is portable_hypot, bit for bit, wherever it is
// computed: over drawing coordinates, over every magnitude, at the edges of
// the common case, and for zeros, infinities and NaNs; one at a time and two
// at once, each beside the operands checked before it, so that one of the
// two may take the common case and the other not. Where the C library is
// the GNU one of 2.35 on, portable_hypot is its hypot too: a Linux build's
// totals are what they were with the library's.
void TestTakeOffMeasures::distances_are_the_portable_hypot()
{
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 35))
    const bool library_is_the_same = true;
#else
    const bool library_is_the_same = false;
#endif
    std::mt19937_64 random(2035);
    double before_x = 3.0;
    double before_y = 4.0;
    const auto check = [&](double x, double y) {
        const double expected = dxf::portable_hypot(x, y);
        double first = 0.0;
        double second = 0.0;
        dxf::planar_distances(before_x, before_y, x, y, first, second);
        const bool same = same_double(dxf::planar_distance(x, y), expected)
            && same_double(first, dxf::portable_hypot(before_x, before_y)) && same_double(second, expected)
            && (!library_is_the_same || same_double(expected, std::hypot(x, y)));
        before_x = x;
        before_y = y;
        return same;
    };
    for (int i = 0; i < 2000000; ++i) {
        double x = 0.0;
        double y = 0.0;
        switch (i % 4) {
        case 0:
            x = (static_cast<double>(random() % 100000000) - 5e7) / 1000.0;
            y = (static_cast<double>(random() % 100000000) - 5e7) / 1000.0;
            break;
        case 1:
            x = std::bit_cast<double>(random());
            y = std::bit_cast<double>(random());
            break;
        case 2: {
            x = std::ldexp(static_cast<double>(random() % 1000000 + 1), static_cast<int>(random() % 1100) - 550);
            y = x * std::ldexp(static_cast<double>(random() % 1000000 + 1), -static_cast<int>(random() % 80) - 20);
            break;
        }
        default:
            x = std::ldexp(1.0, static_cast<int>(random() % 2100) - 1075) * (random() % 2 ? 1 : -1);
            y = std::ldexp(1.0 + static_cast<double>(random() % 1000) / 1000.0,
                           static_cast<int>(random() % 2100) - 1075);
        }
        if (!check(x, y))
            QFAIL(qPrintable(QStringLiteral("hypot(%1, %2)").arg(x, 0, 'a').arg(y, 0, 'a')));
    }
    for (const double edge : {0.0, -0.0, 0x1p-459, 0x1p-460, 0x1p+511, 0x1p+512, 0x1p-1074, 1e308, infinity, -infinity,
                              not_a_number, 1.0, 3.0})
        for (const double other : {0.0, 1.0, 0x1p-54, 0x1p-53, 0x1p-459, 0x1p+511, 4.0, infinity, not_a_number})
            QVERIFY2(check(edge, other) && check(other, edge) && check(-edge, other),
                     qPrintable(QStringLiteral("hypot(%1, %2)").arg(edge, 0, 'a').arg(other, 0, 'a')));
}

// The doubles the GNU C library's hypot gives, on every platform: operands
// where the correction step without a fused multiply-add gives other than
// the correctly rounded root, other than the form with one, and other than
// the plain sqrt(a² + b²); where MinGW-w64's hypot gives the next double;
// scaled past the common case either way.
void TestTakeOffMeasures::portable_hypot_gives_the_known_doubles()
{
    constexpr double known[][3] = {
        {-0x1.7f88529847719p+15, -0x1.621e9385ca0b3p+15, 0x1.0501affabb8acp+16},
        {0x1.73f8700a82dep+15, 0x1.64a74b9f067b2p+15, 0x1.01aa151a99af5p+16},
        {-0x1.0dd7a51132e5p+11, 0x1.32d88af44a018p+12, 0x1.4f32d89a9dfcdp+12},
        {0x1.75544de3eb61p+13, -0x1.bdf84235744ep+12, 0x1.b2da56c8d97eep+13},
        {0x1.3934192d79488p+15, -0x1.2e2ece9c192aap+15, 0x1.b336b0b3f7b8p+15},
        {-0x1.82a30c0e8dd1p+11, -0x1.8bfaddf0921abp+14, 0x1.8eeb1ac161dcdp+14},
        {0x1.a5a2f8fc7e3f2p+17, -0x1.05ac6318c6318p+14, 0x1.a6e7480fc59e1p+17},
        {0x1.454949a4d2693p+16, 0x1.ab8b9ce739ce8p+15, 0x1.853e2545858bfp+16},
        {3.0, 4.0, 5.0},
        {0x1.a5a2f8fc7e3f2p+617, -0x1.05ac6318c6318p+614, 0x1.a6e7480fc59e1p+617},
        {0x1.454949a4d2693p-584, 0x1.ab8b9ce739ce8p-585, 0x1.853e2545858bfp-584},
        {0x1.7e43c8800759cp+996, 0x1.7e43c8800759cp+996, 0x1.0e4d50f99b211p+997},
        {0x1p-1074, 0x1p-1074, 0x1p-1074},
    };
    for (const auto &[x, y, expected] : known) {
        const double got = dxf::portable_hypot(x, y);
        QVERIFY2(same_double(got, expected) && same_double(dxf::planar_distance(x, y), expected),
                 qPrintable(QStringLiteral("hypot(%1, %2) = %3, expected %4")
                                .arg(x, 0, 'a')
                                .arg(y, 0, 'a')
                                .arg(got, 0, 'a')
                                .arg(expected, 0, 'a')));
    }
}

QTEST_GUILESS_MAIN(TestTakeOffMeasures)
#include "test_take_off_measures.moc"
