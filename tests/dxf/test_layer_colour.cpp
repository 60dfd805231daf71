#include "dxf/drawing/layer_colour.h"

#include <QtTest>

#include <optional>
#include <set>
#include <string>
#include <tuple>

Q_DECLARE_METATYPE(std::optional<int>)

namespace {

Rgb hex(unsigned value)
{
    return {static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 8),
            static_cast<std::uint8_t>(value)};
}

QString text(Rgb rgb)
{
    return QStringLiteral("#%1").arg(rgb.red << 16 | rgb.green << 8 | rgb.blue, 6, 16, QLatin1Char('0'));
}

} // namespace

class TestLayerColour : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void layer_colour_data();
    void layer_colour();
    void every_entry_of_the_index();
    void palette_for_layers_without_a_colour();
};

void TestLayerColour::layer_colour_data()
{
    QTest::addColumn<std::optional<int>>("number");
    QTest::addColumn<unsigned>("rgb");
    QTest::addColumn<bool>("off");
    // The seven named colours, 7 as white on the dark background.
    QTest::newRow("1 red") << std::optional<int>(1) << 0xff0000U << false;
    QTest::newRow("2 yellow") << std::optional<int>(2) << 0xffff00U << false;
    QTest::newRow("3 green") << std::optional<int>(3) << 0x00ff00U << false;
    QTest::newRow("4 cyan") << std::optional<int>(4) << 0x00ffffU << false;
    QTest::newRow("5 blue") << std::optional<int>(5) << 0x0000ffU << false;
    QTest::newRow("6 magenta") << std::optional<int>(6) << 0xff00ffU << false;
    QTest::newRow("7 white") << std::optional<int>(7) << 0xffffffU << false;
    QTest::newRow("8 grey") << std::optional<int>(8) << 0x808080U << false;
    QTest::newRow("9 light grey") << std::optional<int>(9) << 0xc0c0c0U << false;
    // Hues in steps of 15 degrees, each in five shades, full and pale.
    QTest::newRow("10") << std::optional<int>(10) << 0xff0000U << false;
    QTest::newRow("11 pale") << std::optional<int>(11) << 0xff7f7fU << false;
    QTest::newRow("12 darker") << std::optional<int>(12) << 0xa50000U << false;
    QTest::newRow("13 darker pale") << std::optional<int>(13) << 0xa55252U << false;
    QTest::newRow("19 darkest pale") << std::optional<int>(19) << 0x261313U << false;
    QTest::newRow("20") << std::optional<int>(20) << 0xff3f00U << false;
    QTest::newRow("21") << std::optional<int>(21) << 0xff9f7fU << false;
    QTest::newRow("22") << std::optional<int>(22) << 0xa52900U << false;
    QTest::newRow("24") << std::optional<int>(24) << 0x7f1f00U << false;
    QTest::newRow("30 orange") << std::optional<int>(30) << 0xff7f00U << false;
    QTest::newRow("34") << std::optional<int>(34) << 0x7f3f00U << false;
    QTest::newRow("40") << std::optional<int>(40) << 0xffbf00U << false;
    QTest::newRow("41") << std::optional<int>(41) << 0xffdf7fU << false;
    QTest::newRow("44") << std::optional<int>(44) << 0x7f5f00U << false;
    QTest::newRow("60") << std::optional<int>(60) << 0xbfff00U << false;
    QTest::newRow("90 green") << std::optional<int>(90) << 0x00ff00U << false;
    QTest::newRow("140") << std::optional<int>(140) << 0x00bfffU << false;
    QTest::newRow("150") << std::optional<int>(150) << 0x007fffU << false;
    QTest::newRow("170 blue") << std::optional<int>(170) << 0x0000ffU << false;
    QTest::newRow("210 magenta") << std::optional<int>(210) << 0xff00ffU << false;
    QTest::newRow("240") << std::optional<int>(240) << 0xff003fU << false;
    QTest::newRow("249") << std::optional<int>(249) << 0x261318U << false;
    // The greys.
    QTest::newRow("250") << std::optional<int>(250) << 0x333333U << false;
    QTest::newRow("253") << std::optional<int>(253) << 0x828282U << false;
    QTest::newRow("255 white") << std::optional<int>(255) << 0xffffffU << false;
    // Switched off: the same colour, dimmed.
    QTest::newRow("-1 off") << std::optional<int>(-1) << 0xff0000U << true;
    QTest::newRow("-7 off") << std::optional<int>(-7) << 0xffffffU << true;
    QTest::newRow("-255 off") << std::optional<int>(-255) << 0xffffffU << true;
}

void TestLayerColour::layer_colour()
{
    QFETCH(std::optional<int>, number);
    QFETCH(unsigned, rgb);
    QFETCH(bool, off);
    for (std::size_t layer : {0, 5, 40}) {
        const LayerColour colour = ::layer_colour(layer, number);
        QCOMPARE(text(colour.rgb), text(hex(rgb)));
        QCOMPARE(colour.off, off);
    }
}

// Every entry of the index is a colour of its own kind (none is the black
// of the numbers outside it), the same switched off when negative, for
// whichever layer.
void TestLayerColour::every_entry_of_the_index()
{
    std::set<std::tuple<int, int, int>> seen;
    for (int number = 1; number <= 255; ++number) {
        const Rgb rgb = aci_colour(number);
        QVERIFY2(!(rgb == Rgb{}), qPrintable(QString::number(number)));
        seen.insert({rgb.red, rgb.green, rgb.blue});
        QCOMPARE(::layer_colour(std::size_t{3}, number), (LayerColour{rgb, false}));
        QCOMPARE(::layer_colour(std::size_t{3}, -number), (LayerColour{rgb, true}));
    }
    // Nearly all different: the index's few repeats are its whites and reds.
    QVERIFY2(seen.size() >= 240, qPrintable(QString::number(seen.size())));
}

void TestLayerColour::palette_for_layers_without_a_colour()
{
    std::set<std::tuple<int, int, int>> seen;
    for (std::size_t layer = 0; layer < 12; ++layer) {
        const LayerColour colour = ::layer_colour(layer, std::nullopt);
        QVERIFY(!colour.off);
        // The same for the same layer, also when the table's number means
        // nothing for a layer (0 by block, 256 by layer) or is out of range.
        for (int meaningless : {0, 256, -256, 1000})
            QCOMPARE(::layer_colour(layer, meaningless), colour);
        QCOMPARE(palette_colour(layer), colour.rgb);
        seen.insert({colour.rgb.red, colour.rgb.green, colour.rgb.blue});
    }
    // A drawing's first twelve layers in twelve colours, then round again.
    QCOMPARE(seen.size(), std::size_t{12});
    QCOMPARE(palette_colour(12), palette_colour(0));
    // Each palette colour stands out from the dark background.
    for (const auto &[red, green, blue] : seen)
        QVERIFY(std::max({red, green, blue}) >= 0xc0);
}

QTEST_GUILESS_MAIN(TestLayerColour)
#include "test_layer_colour.moc"
