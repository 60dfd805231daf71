// The take-off against the reference take-off, bit for bit: on random bytes
// and drawings, in place, through read buffers of every size and cut into
// pieces measured on threads of their own.

#include "core/numbers.h"
#include "dxf/dxf_reader.h"
#include "dxf/parallel_take_off.h"
#include "tests/dxf/drawing_builders.h"
#include "tests/dxf/reference_take_off.h"

#include <QtTest>

#include <random>
#include <string>
#include <vector>

class TestTakeOffPieces : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void same_as_reference_on_random_bytes();
    void same_as_reference_on_random_drawings();
    void same_as_reference_on_long_drawings();
    void same_when_measured_in_pieces();
    void same_through_small_buffers();
    void same_as_reference_at_every_block_offset_data();
    void same_as_reference_at_every_block_offset();
    void same_in_pieces_that_start_unlike_they_look();
    void notes_same_as_reference();
    void pieces_inside_one_long_entity();
};

void TestTakeOffPieces::same_as_reference_on_random_bytes()
{
    std::mt19937_64 random(20240611);
    for (int i = 0; i < 6000; ++i) {
        const std::string input = random_soup(random);
        const Entries expected = reference_take_off(input);
        const Entries actual = entries_of(dxf_measure(input));
        if (!same_entries(actual, expected))
            QFAIL(qPrintable(QStringLiteral("input %1 (%2): got %3, expected %4")
                                 .arg(i)
                                 .arg(QString::fromLatin1(QByteArray::fromStdString(input).toHex()))
                                 .arg(describe(actual), describe(expected))));
    }
}

void TestTakeOffPieces::same_as_reference_on_random_drawings()
{
    std::mt19937_64 random(7);
    int with_entries = 0;
    for (int i = 0; i < 1500; ++i) {
        const std::string input = random_drawing(random);
        const Entries expected = reference_take_off(input);
        with_entries += expected.empty() ? 0 : 1;
        const Entries actual = entries_of(dxf_measure(input));
        if (!same_entries(actual, expected))
            QFAIL(qPrintable(
                QStringLiteral("drawing %1: got %2, expected %3").arg(i).arg(describe(actual), describe(expected))));
    }
    // The generator must give drawings the reader measures, not noise.
    QVERIFY(with_entries > 1000);
}

// Drawings of a few hundred kilobytes, so that lines of every kind cross
// the boundaries of the pieces the reader marks at once.
void TestTakeOffPieces::same_as_reference_on_long_drawings()
{
    std::mt19937_64 random(16384);
    for (int i = 0; i < 12; ++i) {
        std::string input;
        while (input.size() < 200000)
            input += random_drawing(random);
        const Entries expected = reference_take_off(input);
        const Entries actual = entries_of(dxf_measure(input));
        if (!same_entries(actual, expected))
            QFAIL(qPrintable(
                QStringLiteral("drawing %1: got %2, expected %3").arg(i).arg(describe(actual), describe(expected))));
    }
}

// Cut into pieces (measured on threads of their own), every cut a place
// where a pair, an entity, a polyline's vertices or a CR LF may be split.
void TestTakeOffPieces::same_when_measured_in_pieces()
{
    std::mt19937_64 random(3);
    for (int i = 0; i < 1500; ++i) {
        const std::string input = i % 2 ? random_drawing(random) : random_soup(random);
        const Entries expected = reference_take_off(input);
        const auto pieces = static_cast<std::size_t>(2 + random() % 40);
        const Entries actual = entries_of(in_pieces(input, pieces));
        if (!same_entries(actual, expected))
            QFAIL(qPrintable(QStringLiteral("input %1 in %2 pieces: got %3, expected %4")
                                 .arg(i)
                                 .arg(pieces)
                                 .arg(describe(actual), describe(expected))));
    }
    std::string drawing;
    while (drawing.size() < 300000)
        drawing += random_drawing(random);
    const Entries expected = reference_take_off(drawing);
    for (std::size_t pieces : {2, 3, 7, 16, 64})
        COMPARE_ENTRIES(entries_of(in_pieces(drawing, pieces)), expected, 0.0);
}

// Random texts through read buffers of random sizes, alone and in pieces.
void TestTakeOffPieces::same_through_small_buffers()
{
    std::mt19937_64 random(11);
    for (int i = 0; i < 1500; ++i) {
        const std::string input = i % 2 ? random_drawing(random) : random_soup(random);
        const Entries expected = reference_take_off(input);
        const auto buffer = static_cast<std::size_t>(1 + random() % (i % 3 ? 64 : 600));
        const auto pieces = static_cast<std::size_t>(1 + random() % 5);
        const Entries actual = entries_of(through_buffer(input, buffer, pieces));
        if (!same_entries(actual, expected))
            QFAIL(qPrintable(QStringLiteral("input %1 through %2 bytes in %3 pieces: got %4, expected %5")
                                 .arg(i)
                                 .arg(buffer)
                                 .arg(pieces)
                                 .arg(describe(actual), describe(expected))));
    }
}

void TestTakeOffPieces::same_as_reference_at_every_block_offset_data()
{
    QTest::addColumn<std::string>("line_break");
    QTest::newRow("LF") << std::string("\n");
    QTest::newRow("CR LF") << std::string("\r\n");
    QTest::newRow("CR") << std::string("\r");
    QTest::newRow("mixed") << std::string();
}

// The reader looks at the bytes 64 at a time. Printable drawings, shifted
// by every offset, put each break (and each CR LF pair) at every place of a
// block, and lines longer than a block cross whole blocks.
void TestTakeOffPieces::same_as_reference_at_every_block_offset()
{
    QFETCH(std::string, line_break);
    std::mt19937_64 random(64);
    const std::vector<std::string> breaks = {"\n", "\r\n", "\r", "\r\n", "\v", "\r\xff\n", "\r\xe2\x80\n"};
    std::string body;
    auto line = [&](const std::string &content) {
        body += content + (line_break.empty() ? breaks[random() % breaks.size()] : line_break);
    };
    // Long enough to span several of the 16 KB pieces the reader marks at once.
    for (int e = 0; e < 120; ++e) {
        line(random() % 2 ? "  0" : "0");
        line(random() % 3 ? "LINE" : "LWPOLYLINE");
        line("  8");
        line("L" + std::string(random() % 90, 'x'));
        for (const char *code : {" 10", " 20", " 11", " 21", " 10", " 20"}) {
            line(code);
            line(format_double(static_cast<double>(random() % 100000) / 8.0) + std::string(random() % 3, ' '));
        }
        if (random() % 4 == 0)
            line("");
    }
    for (int shift = 0; shift < 128; ++shift) {
        const std::string input =
            "999" + line_break + std::string(static_cast<std::size_t>(shift), 'p') + line_break + body;
        const Entries expected = reference_take_off(input);
        QVERIFY(!expected.empty());
        const Entries actual = entries_of(dxf_measure(input));
        if (!same_entries(actual, expected))
            QFAIL(qPrintable(
                QStringLiteral("shift %1: got %2, expected %3").arg(shift).arg(describe(actual), describe(expected))));
        const auto pieces = static_cast<std::size_t>(2 + shift % 6);
        const Entries cut = entries_of(in_pieces(input, pieces));
        if (!same_entries(cut, expected))
            QFAIL(qPrintable(QStringLiteral("shift %1 in %2 pieces: got %3, expected %4")
                                 .arg(shift)
                                 .arg(pieces)
                                 .arg(describe(cut), describe(expected))));
    }
}

// A piece guesses whether it starts with a value from its first lines; the
// guess fails where the first lines are all whole numbers (flags, counts,
// whole coordinates) and where a code line is none. Cut at every line, such
// drawings still give the reference's totals.
void TestTakeOffPieces::same_in_pieces_that_start_unlike_they_look()
{
    std::mt19937_64 random(512);
    std::vector<std::vector<std::string>> entities;
    for (int e = 0; e < 300; ++e) {
        std::vector<std::string> lines = {"0", "LWPOLYLINE", "8", "L" + std::to_string(e % 3), "90", "40", "70", "1"};
        for (int v = 0; v < 40; ++v) {
            lines.push_back("10");
            lines.push_back(std::to_string(random() % 1000));
            lines.push_back("20");
            lines.push_back(std::to_string(random() % 1000));
        }
        if (e % 7 == 0) {
            lines.push_back("x1"); // a code that is no number
            lines.push_back("5");
        }
        entities.push_back(std::move(lines));
    }
    for (const std::string &line_break : {std::string("\n"), std::string("\r\n")}) {
        const std::string input = join(entities, line_break);
        const Entries expected = reference_take_off(input);
        QVERIFY(!expected.empty());
        for (std::size_t pieces : {2, 3, 5, 16, 61})
            COMPARE_ENTRIES(entries_of(in_pieces(input, pieces)), expected, 0.0);
        for (std::size_t buffer : {900, 4096})
            COMPARE_ENTRIES(entries_of(through_buffer(input, buffer, 4)), expected, 0.0);
    }
}

// The curves and the unit the reader notes, and the totals beside them, as
// the reference finds them: in place, cut into pieces and through read
// buffers of every size, on drawings of curves and on random bytes.
void TestTakeOffPieces::notes_same_as_reference()
{
    std::mt19937_64 random(2027);
    int with_curves = 0;
    int with_units = 0;
    for (int i = 0; i < 1500; ++i) {
        const std::string input = i % 4 == 3 ? random_soup(random) : random_curved_drawing(random);
        const ReferenceNotes expected = reference_notes(input);
        with_curves += expected.curves.empty() ? 0 : 1;
        with_units += expected.insunits ? 1 : 0;
        const auto pieces = static_cast<std::size_t>(2 + random() % 20);
        const auto buffer = static_cast<std::size_t>(1 + random() % 300);
        // Threads cost far more time than small inputs: one in four in pieces.
        std::vector<LayerTotals> measured;
        measured.push_back(dxf_measure(input));
        measured.push_back(through_buffer(input, buffer, 1));
        if (i % 4 == 0)
            measured.push_back(in_pieces(input, pieces));
        for (const LayerTotals &totals : measured) {
            if (!same_notes(notes_of(totals), expected))
                QFAIL(qPrintable(QStringLiteral("input %1 (%2 pieces, %3 bytes): got %4, expected %5")
                                     .arg(i)
                                     .arg(pieces)
                                     .arg(buffer)
                                     .arg(describe(notes_of(totals)), describe(expected))));
            COMPARE_ENTRIES(entries_of(totals), reference_take_off(input), 0.0);
        }
    }
    // The generator must give drawings with curves and units, not noise.
    QVERIFY(with_curves > 700);
    QVERIFY(with_units > 300);
    std::string long_drawing;
    while (long_drawing.size() < 300000)
        long_drawing += random_curved_drawing(random);
    const ReferenceNotes expected = reference_notes(long_drawing);
    for (std::size_t pieces : {2, 3, 7, 16, 64})
        COMPARE_NOTES(notes_of(in_pieces(long_drawing, pieces)), expected);
    COMPARE_NOTES(notes_of(through_buffer(long_drawing, 777, 3)), expected);
}

// Pieces wholly inside one polyline of many vertices, and a polyline with
// bulges, before and after entities cut into pieces of their own: the file
// goes on through one buffer from there, with the reference's totals and
// notes all the same.
void TestTakeOffPieces::pieces_inside_one_long_entity()
{
    std::mt19937_64 random(40000);
    std::string input;
    while (input.size() < 100000)
        input += random_curved_drawing(random);
    input += "0\nLWPOLYLINE\n8\nKontur\n70\n1\n";
    for (int v = 0; v < 60000; ++v) {
        input +=
            "10\n" + std::to_string(v % 977) + "." + std::to_string(v % 13) + "\n20\n" + std::to_string(v % 541) + "\n";
        if (v % 5 == 0)
            input += "42\n0.25\n";
    }
    while (input.size() < 1600000)
        input += random_drawing(random);
    const Entries expected = reference_take_off(input);
    const ReferenceNotes notes = reference_notes(input);
    for (const auto &[buffer, pieces] : {std::pair<std::size_t, std::size_t>{65536, 4}, {262144, 3}, {40000, 7}}) {
        const LayerTotals totals = through_buffer(input, buffer, pieces);
        COMPARE_ENTRIES(entries_of(totals), expected, 0.0);
        COMPARE_NOTES(notes_of(totals), notes);
    }
    COMPARE_ENTRIES(entries_of(dxf_measure(input)), expected, 0.0);
}

QTEST_GUILESS_MAIN(TestTakeOffPieces)
#include "test_take_off_pieces.moc"
