/*
 * Checks how a version read from a JSON feed becomes three numbers, how such triples compare, and
 * how broken UTF-8 is cut out of a byte string. Qt Test runs a _data slot first, then the slot of
 * the same name once per row, so columns and QFETCH lines must agree in name and type. The
 * expected values stand in the rows, while the test bodies just convert, call and compare. No
 * state is shared between rows, so one row or slot can run alone.
 */
#include "core/identity.h"
#include "core/text_convert.h"
#include "core/utf8.h"
#include "update/version.h"

#include <QtTest>

namespace {

// Text makes a failed comparison readable: {1, 0, 2} is reported as "1.0.2".
QString triple_text(const VersionTriple &triple)
{
    return QStringLiteral("%1.%2.%3").arg(triple[0]).arg(triple[1]).arg(triple[2]);
}

constexpr quint64 max64 = std::numeric_limits<std::uint64_t>::max();

} // namespace

class VersionTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each value is given as the JSON text it arrives in, so that numbers
    // keep the kind the feed gave them.
    void parse_ver_data()
    {
        // Quotes are part of the bytes: "1.0" in quotes is JSON text, a bare 1.10 is a number. A
        // value's type must match its column, hence 1ull for quint64; a plain 1 would be an int
        // and stop the run.
        QTest::addColumn<QByteArray>("feed_value");
        QTest::addColumn<quint64>("major");
        QTest::addColumn<quint64>("minor");
        QTest::addColumn<quint64>("patch");
        // True when the parsed triple is strictly greater than that of VERSION, so these flags
        // depend on the running version being 1.0.0.
        QTest::addColumn<bool>("newer");

        QTest::newRow("1.0.1") << QByteArray(R"("1.0.1")") << 1ull << 0ull << 1ull << true;
        QTest::newRow("v1.1") << QByteArray(R"("v1.1")") << 1ull << 1ull << 0ull << true;
        // Missing pieces count as zero, which makes this equal to the running version and so not
        // newer.
        QTest::newRow("1.0") << QByteArray(R"("1.0")") << 1ull << 0ull << 0ull << false;
        // A fourth piece is ignored.
        QTest::newRow("1.0.0.9") << QByteArray(R"("1.0.0.9")") << 1ull << 0ull << 0ull << false;
        QTest::newRow("0.9.9") << QByteArray(R"("0.9.9")") << 0ull << 9ull << 9ull << false;
        QTest::newRow("10.0.0") << QByteArray(R"("10.0.0")") << 10ull << 0ull << 0ull << true;
        QTest::newRow("01.00.001") << QByteArray(R"("01.00.001")") << 1ull << 0ull << 1ull << true;
        // The empty piece counts as zero but keeps its place, so 5 lands in patch and not in
        // minor.
        QTest::newRow("1..5") << QByteArray(R"("1..5")") << 1ull << 0ull << 5ull << true;
        // Within a piece the other characters are dropped and the digits joined: "0-rc2" leaves
        // "02", which is 2. A release candidate of 1.0.0 therefore counts as newer than 1.0.0.
        QTest::newRow("1.0.0-rc2") << QByteArray(R"("1.0.0-rc2")") << 1ull << 0ull << 2ull << true;
        QTest::newRow("1.0.0-beta") << QByteArray(R"("1.0.0-beta")") << 1ull << 0ull << 0ull << false;
        QTest::newRow("Beta 1.0.0") << QByteArray(R"("Beta 1.0.0")") << 1ull << 0ull << 0ull << false;
        // "0b1" leaves "01", so the 1 ends up in minor.
        QTest::newRow("2.0b1") << QByteArray(R"("2.0b1")") << 2ull << 1ull << 0ull << true;
        QTest::newRow("empty text") << QByteArray(R"("")") << 0ull << 0ull << 0ull << false;
        QTest::newRow("integer 2") << QByteArray("2") << 2ull << 0ull << 0ull << true;
        // As a number, 1.10 is the same as 1.1, so minor is 1; the text "1.10" would give 10.
        QTest::newRow("double 1.10") << QByteArray("1.10") << 1ull << 1ull << 0ull << true;
        QTest::newRow("running version") << VERSION.toUtf8().prepend('"').append('"') << 1ull << 0ull << 0ull << false;

        QTest::newRow("negative integer") << QByteArray("-3") << 3ull << 0ull << 0ull << true;
        // The digits of mantissa and exponent run together, 1 and 16 giving 116, as no dot parts
        // them.
        QTest::newRow("double in exponent form") << QByteArray("1e16") << 116ull << 0ull << 0ull << true;
        QTest::newRow("true") << QByteArray("true") << 0ull << 0ull << 0ull << false;
        QTest::newRow("null") << QByteArray("null") << 0ull << 0ull << 0ull << false;
        // Commas do not separate pieces, so the three digits form one number.
        QTest::newRow("array: its JSON text") << QByteArray("[1,2,3]") << 123ull << 0ull << 0ull << true;
        // The one dot splits the JSON text into {"v":"1 and 2"}, which leave 1 and 2.
        QTest::newRow("object: its JSON text") << QByteArray(R"({"v":"1.2"})") << 1ull << 2ull << 0ull << true;
        // The digits here lie outside ASCII and are dropped; the dots between them leave three
        // empty pieces, all zero.
        QTest::newRow("only ASCII digits count")
            << QByteArray("\"\xd9\xa1.\xd9\xa2.\xef\xbc\x93\"") << 0ull << 0ull << 0ull << false;
        QTest::newRow("largest 64-bit piece")
            << QByteArray(R"("18446744073709551615.0.1")") << max64 << 0ull << 1ull << true;
        // The second piece is one more than the largest 64-bit value; wrapping round would give 0
        // here.
        QTest::newRow("piece over 64 bits saturates")
            << QByteArray(R"("1.18446744073709551616.99999999999999999999999")") << 1ull << max64 << max64 << true;
        QTest::newRow("integer over 64 bits saturates")
            << QByteArray("123456789012345678901234567890") << max64 << 0ull << 0ull << true;
    }

    // The slot hides the free function of the same name, so the calls need the leading ::.
    void parse_ver()
    {
        QFETCH(QByteArray, feed_value);
        QFETCH(quint64, major);
        QFETCH(quint64, minor);
        QFETCH(quint64, patch);
        QFETCH(bool, newer);

        // QVERIFY leaves the test when parsing failed, so the optional is not read while empty.
        const std::optional<Json> value = parse_json(feed_value.toStdString());
        QVERIFY(value.has_value());
        const VersionTriple triple = ::parse_ver(*value);
        QCOMPARE(triple_text(triple), triple_text({major, minor, patch}));
        QCOMPARE(triple > ::parse_ver(to_json(VERSION)), newer);
    }

    void triples_compare_in_order_data()
    {
        // The third column is the sign expected from comparing a with b: -1, 0 or 1.
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("order");

        QTest::newRow("major decides") << "2.0.0"
                                       << "1.9.9" << 1;
        // Pieces compare as numbers: 2 is below 10, although the text "10" sorts before "2".
        QTest::newRow("minor decides") << "1.2.0"
                                       << "1.10.0" << -1;
        QTest::newRow("patch decides") << "1.0.10"
                                       << "1.0.9" << 1;
        QTest::newRow("equal") << "v1.0"
                               << "1.0.0" << 0;
    }

    void triples_compare_in_order()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, order);

        // An ordering result compares with a literal 0 but has no printable value, so it is turned
        // into an int for QCOMPARE.
        const auto result = ::parse_ver(to_json(a)) <=> ::parse_ver(to_json(b));
        QCOMPARE(result < 0 ? -1 : result > 0 ? 1 : 0, order);
    }

    void drop_invalid_utf8_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("kept");

        // Holds sequences of one to four bytes, which must pass through unchanged.
        const QByteArray valid = "a\xc4\x9f\xc3\xbc\xe2\x82\xac\xf0\x9f\x98\x80z";
        QTest::newRow("valid text unchanged") << valid << valid;
        // The length is given because a QByteArray made from a bare literal would end at the NUL.
        QTest::newRow("NUL is valid") << QByteArray("a\0b", 3) << QByteArray("a\0b", 3);
        QTest::newRow("edges of the ranges") << QByteArray("\xed\x9f\xbf\xee\x80\x80\xf4\x8f\xbf\xbf")
                                             << QByteArray("\xed\x9f\xbf\xee\x80\x80\xf4\x8f\xbf\xbf");
        // The literal is split because b is a hex digit: written in one piece, \x80b would be read
        // as a single escape.
        QTest::newRow("lone continuation") << QByteArray("a\x80"
                                                         "b")
                                           << QByteArray("ab");
        QTest::newRow("overlong two bytes") << QByteArray("a\xc0\xaf"
                                                          "b")
                                            << QByteArray("ab");
        QTest::newRow("overlong three bytes") << QByteArray("a\xe0\x80\xaf"
                                                            "b")
                                              << QByteArray("ab");
        QTest::newRow("overlong four bytes") << QByteArray("a\xf0\x80\x80\xaf"
                                                           "b")
                                             << QByteArray("ab");
        QTest::newRow("surrogate half") << QByteArray("a\xed\xa0\x80"
                                                      "b")
                                        << QByteArray("ab");
        QTest::newRow("above U+10FFFF") << QByteArray("a\xf4\x90\x80\x80"
                                                      "b")
                                        << QByteArray("ab");
        QTest::newRow("bytes never used") << QByteArray("a\xf5\xfe\xff"
                                                        "b")
                                          << QByteArray("ab");
        QTest::newRow("cut at the end") << QByteArray("a\xe2\x82") << QByteArray("a");
        // The broken start must not swallow the lead byte that follows it: two bytes go, the
        // complete three-byte sequence stays.
        QTest::newRow("cut before a valid sequence")
            << QByteArray("\xe2\x82\xe2\x82\xac") << QByteArray("\xe2\x82\xac");
        QTest::newRow("cut before ASCII") << QByteArray("\xf0\x9f\x98"
                                                        "a")
                                          << QByteArray("a");
    }

    void drop_invalid_utf8()
    {
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, kept);

        // The size is passed along so that a NUL inside the input does not end the view. Both
        // sides are compared as hex, which keeps unprintable bytes legible in a failure.
        const std::string result = ::drop_invalid_utf8(std::string_view(input.constData(), input.size()));
        QCOMPARE(QByteArray::fromStdString(result).toHex(' '), kept.toHex(' '));
    }
};

QTEST_GUILESS_MAIN(VersionTest)
#include "test_version.moc"
