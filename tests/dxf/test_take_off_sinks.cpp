// What the pair interpreter hands its sinks: each counted entity's
// contribution and geometry, in file order also when measured in pieces,
// and the preview sink's geometry built from them.

#include "core/numbers.h"
#include "dxf/block_source.h"
#include "dxf/dxf_reader.h"
#include "dxf/parallel_take_off.h"
#include "dxf/drawing/preview_sink.h"
#include "tests/dxf/drawing_builders.h"
#include "tests/dxf/sink_checks.h"
#include "tests/dxf/reference_take_off.h"

#include <QtTest>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <tuple>
#include <vector>

class TestTakeOffSinks : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void contributions_add_up_to_the_totals();
    void geometry_of_the_entities();
    void geometry_of_many_layers_in_pieces_data();
    void geometry_of_many_layers_in_pieces();
    void entities_across_many_pieces();
};

void TestTakeOffSinks::contributions_add_up_to_the_totals()
{
    std::mt19937_64 random(15);
    for (int i = 0; i < 600; ++i) {
        check_contributions(i % 3 ? random_drawing(random) : random_soup(random), random);
        if (QTest::currentTestFailed())
            QFAIL(qPrintable(QStringLiteral("random input %1").arg(i)));
    }
}

// What a sink that wants geometry gets: each entity's points, the LAYER
// table's entries; the take-off itself stays the same.
void TestTakeOffSinks::geometry_of_the_entities()
{
    const std::string input = join({
        {"0", "TABLE", "2", "LAYER"},
        entity("LAYER", {{"2", "Duvar"}, {"70", "0"}, {"62", "1"}}),
        entity("LAYER", {{"2", "Kapi"}, {"62", "-7"}, {"8", "X"}}),
        entity("LAYER", {{"2", "Bos"}, {"62", "kırmızı"}}),
        {"0", "ENDTAB"},
        entity("LINE", {{"8", "Duvar"}, {"10", "1"}, {"20", "2"}, {"11", "4"}, {"21", "6"}}),
        entity("LINE", {{"8", "Duvar"}, {"10", "1"}, {"20", "2"}}),
        polyline("Doseme", {{"70", "1"}}, {{0, 0}, {4, 0}, {4, 3}}),
        entity("INSERT", {{"8", "Kapi"}, {"10", "7"}, {"10", "8"}, {"20", "9"}}),
        entity("INSERT", {{"8", "Kapi"}}),
    });
    for (std::size_t pieces : {1, 2, 5}) {
        const auto sink = recorded<RecordingSink<true>>(input, 7, pieces);
        QCOMPARE(sink.layers.size(), std::size_t{3});
        QCOMPARE(sink.layers[0], std::make_tuple(std::string("Duvar"), true, std::int64_t{1}));
        QCOMPARE(sink.layers[1], std::make_tuple(std::string("Kapi"), true, std::int64_t{-7}));
        QCOMPARE(sink.layers[2], std::make_tuple(std::string("Bos"), false, std::int64_t{0}));
        QCOMPARE(sink.entities.size(), std::size_t{5});
        QCOMPARE(sink.entities[0].points.size(), std::size_t{2});
        QCOMPARE(sink.entities[0].points[1].y, 6.0);
        QCOMPARE(sink.entities[0].contribution.length, 5.0);
        QVERIFY(sink.entities[1].points.empty()); // incomplete: no segment
        QCOMPARE(sink.entities[2].points.size(), std::size_t{3});
        QVERIFY(sink.entities[2].closed);
        QCOMPARE(sink.entities[2].contribution.area, 6.0);
        QCOMPARE(sink.entities[3].points[0].x, 8.0);
        QCOMPARE(sink.entities[3].points[0].y, 9.0);
        QCOMPARE(sink.entities[4].points[0].x, 0.0);
        QCOMPARE(sink.entities[4].layer, std::string("Kapi"));
    }
    // A LAYER entry is no entity of the take-off.
    COMPARE_ENTRIES(entries_of(dxf_measure(input)),
                    (Entries{{"Duvar", 5.0, 0.0, 0}, {"Doseme", 12.0, 6.0, 0}, {"Kapi", 0.0, 0.0, 2}}), 0.0);
}

void TestTakeOffSinks::geometry_of_many_layers_in_pieces_data()
{
    QTest::addColumn<int>("pieces");
    for (int pieces : {2, 3, 5, 8})
        QTest::addRow("%d pieces", pieces) << pieces;
}

// A drawing whose middle puts each entity on a layer of its own, after and
// before entities on a few layers: its pieces of thousands of layers are
// kept as they come, the others joined, and the preview is that of the
// entities in file order all the same.
void TestTakeOffSinks::geometry_of_many_layers_in_pieces()
{
    QFETCH(int, pieces);
    std::mt19937_64 random(static_cast<std::uint64_t>(pieces));
    const auto coordinate = [&random] { return std::to_string(500000 + static_cast<int>(random() % 2000)) + ".25"; };
    const auto entity = [&](std::string &out, const std::string &layer, std::uint64_t kind) {
        if (kind == 0) {
            out += "0\nINSERT\n8\n" + layer + "\n10\n" + coordinate() + "\n20\n" + coordinate() + "\n";
        } else if (kind == 1) {
            out += "0\nLWPOLYLINE\n8\n" + layer + "\n70\n1\n";
            for (int vertex = 0; vertex < 3; ++vertex)
                out += "10\n" + coordinate() + "\n20\n" + coordinate() + "\n";
        } else {
            out += "0\nLINE\n8\n" + layer + "\n10\n" + coordinate() + "\n20\n" + coordinate() + "\n11\n" + coordinate()
                + "\n21\n" + coordinate() + "\n";
        }
    };
    std::string input = "0\nSECTION\n2\nENTITIES\n";
    const std::string few[] = {"DUVAR", "KAPI", "0"};
    for (int i = 0; i < 2500; ++i)
        entity(input, few[random() % 3], random() % 3);
    for (int i = 0; i < 9000; ++i)
        entity(input, "Kat " + std::to_string(i * 7919 % 9000), random() % 3);
    for (int i = 0; i < 1500; ++i)
        entity(input, i % 4 ? few[random() % 3] : "Kat " + std::to_string(random() % 9000), random() % 3);
    input += "0\nENDSEC\n0\nEOF\n";

    const Entries expected = entries_of(dxf_measure(input));
    const auto recording = recorded<RecordingSink<true>>(input, input.size(), 1);
    TakeOffOptions options;
    options.buffer_bytes = input.size();
    options.pieces = static_cast<std::size_t>(pieces);
    check_preview(dxf_measure_drawing_buffered(input, options), recording, expected);
}

// Entities of thousands of pairs, each across many pieces: a polyline whose
// vertices the pieces measure ahead, with bulges, a flag and a stray X
// between them, a LINE and an INSERT of many points. Each sink gets the
// entities' contributions and points as in one pass.
void TestTakeOffSinks::entities_across_many_pieces()
{
    std::mt19937_64 random(4242);
    const auto coordinate = [&random] { return format_double(static_cast<double>(random() % 400000) / 16.0 - 9000.0); };
    std::string input = random_drawing(random);
    input += "0\nLWPOLYLINE\n8\nKontur\n";
    for (int v = 0; v < 6000; ++v) {
        input += "10\n" + coordinate() + "\n20\n" + coordinate() + "\n";
        if (v % 97 == 0)
            input += "42\n0.5\n";
        if (v == 3001)
            input += "70\n1\n10\n" + coordinate() + "\n8\nKontur 2\n";
    }
    input += random_drawing(random) + "0\nLINE\n8\nHat\n";
    for (int v = 0; v < 3000; ++v)
        input += "10\n" + coordinate() + "\n20\n" + coordinate() + "\n11\n" + coordinate() + "\n";
    input += "21\n" + coordinate() + "\n0\nINSERT\n8\nBlok\n";
    for (int v = 0; v < 3000; ++v)
        input += "10\n" + coordinate() + "\n20\n" + coordinate() + "\n";
    input += random_drawing(random);

    const Entries expected = reference_take_off(input);
    QVERIFY(expected.size() > 3);
    COMPARE_ENTRIES(entries_of(dxf_measure(input)), expected, 0.0);
    const auto whole = recorded<RecordingSink<true>>(input, input.size(), 1);
    for (const auto &[buffer, pieces] : {std::pair<std::size_t, std::size_t>{8000, 4}, {3000, 3}, {50000, 16}}) {
        const auto plain = recorded<RecordingSink<false>>(input, buffer, pieces);
        COMPARE_ENTRIES(summed(plain), expected, 0.0);
        const auto with_geometry = recorded<RecordingSink<true>>(input, buffer, pieces);
        QCOMPARE(with_geometry.entities.size(), whole.entities.size());
        for (std::size_t i = 0; i < whole.entities.size(); ++i) {
            const auto &got = with_geometry.entities[i];
            const auto &want = whole.entities[i];
            QCOMPARE(got.layer, want.layer);
            QCOMPARE(got.closed, want.closed);
            QVERIFY(same_double(got.contribution.length, want.contribution.length));
            QVERIFY(same_double(got.contribution.area, want.contribution.area));
            QCOMPARE(got.points.size(), want.points.size());
            for (std::size_t v = 0; v < want.points.size(); ++v)
                QVERIFY(same_double(got.points[v].x, want.points[v].x)
                        && same_double(got.points[v].y, want.points[v].y));
        }
        TakeOffOptions options;
        options.buffer_bytes = buffer;
        options.pieces = pieces;
        check_preview(dxf_measure_drawing_buffered(input, options), whole, expected);
        COMPARE_ENTRIES(entries_of(through_buffer(input, buffer, pieces)), expected, 0.0);
    }
}

QTEST_GUILESS_MAIN(TestTakeOffSinks)
#include "test_take_off_sinks.moc"
