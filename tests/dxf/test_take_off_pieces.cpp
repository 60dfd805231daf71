// The take-off against the reference take-off, bit for bit: on random bytes
// and drawings, in place, through read buffers of every size and cut into
// pieces measured on threads of their own.

#include "core/numbers.h"
#include "dxf/block_source.h"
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
    void vertex_patterns_inside_one_polyline_data();
    void vertex_patterns_inside_one_polyline();
    void long_lines_data();
    void long_lines();
    void unicode_breaks_only_data();
    void unicode_breaks_only();
    void cuts_where_no_later_byte_joins_the_break();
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

// The pairs of one polyline's vertices, of many kinds, cut into pieces
// inside its body at every kind of place: between an X and its Y, after an
// X that never gets one, between vertices whose segments are measured in
// the two lanes of one register and the common case in one lane only; and
// the same pairs in a LINE, which keeps only its last point of them.
void TestTakeOffPieces::vertex_patterns_inside_one_polyline_data()
{
    QTest::addColumn<int>("pattern");
    QTest::newRow("vertices in a row") << 0;
    QTest::newRow("an X without its Y now and then") << 1;
    QTest::newRow("bulges between X and Y") << 2;
    QTest::newRow("a Y without an X now and then") << 3;
    QTest::newRow("repeated vertices (zero segments)") << 4;
    QTest::newRow("huge and tiny extents") << 5;
    QTest::newRow("infinite and not-a-number coordinates") << 6;
    QTest::newRow("names and flags among the vertices") << 7;
    QTest::newRow("a LINE of many points") << 8;
}

void TestTakeOffPieces::vertex_patterns_inside_one_polyline()
{
    QFETCH(int, pattern);
    std::mt19937_64 random(static_cast<std::uint64_t>(900 + pattern));
    // A LINE keeps the last of its points, the X after the last vertex.
    std::string input = "0\nLINE\n8\nA\n10\n0\n20\n0\n11\n3\n21\n4\n";
    input += pattern == 8 ? "0\nLINE\n8\nKontur\n11\n3\n21\n4\n" : "0\nLWPOLYLINE\n8\nKontur\n70\n1\n";
    const auto coordinate = [&](int v) {
        switch (pattern) {
        case 4:
            return std::to_string(v / 3 % 101);
        case 5: {
            static const char *const odd[] = {"1e300", "-3e299", "1e-300", "2.5e-310", "0", "7"};
            return random() % 4 == 0 ? std::string(odd[random() % 6]) : std::to_string(v % 97);
        }
        case 6: {
            static const char *const odd[] = {"inf", "-inf", "nan"};
            return random() % 5000 == 0 ? std::string(odd[random() % 3]) : std::to_string(v % 89);
        }
        default:
            return std::to_string(v % 977) + "." + std::to_string(random() % 1000);
        }
    };
    for (int v = 0; v < 30000; ++v) {
        if (pattern == 3 && random() % 7 == 0)
            input += "20\n" + coordinate(v) + "\n";
        input += "10\n" + coordinate(v) + "\n";
        if (pattern == 1 && random() % 7 == 0)
            input += "10\n" + coordinate(v + 1) + "\n";
        if (pattern == 2 && random() % 3 == 0)
            input += "42\n0.5\n";
        if (pattern == 7 && random() % 9 == 0)
            input += random() % 2 ? "8\nKontur " + std::to_string(v % 3) + "\n" : "70\n" + std::to_string(v % 4) + "\n";
        input += "20\n" + coordinate(v + 7) + "\n";
    }
    input += "10\n5\n0\nINSERT\n8\nB\n0\nEOF\n";
    const Entries expected = reference_take_off(input);
    const ReferenceNotes notes = reference_notes(input);
    QVERIFY(!expected.empty());
    const std::pair<std::size_t, std::size_t> cuts[] = {{4093, 2}, {30000, 3}, {65536, 5}, {200000, 8}, {8191, 13}};
    for (const auto &[buffer, pieces] : cuts) {
        const LayerTotals totals = through_buffer(input, buffer, pieces);
        COMPARE_ENTRIES(entries_of(totals), expected, 0.0);
        COMPARE_NOTES(notes_of(totals), notes);
    }
    COMPARE_ENTRIES(entries_of(in_pieces(input, 31)), expected, 0.0);
}

void TestTakeOffPieces::long_lines_data()
{
    QTest::addColumn<std::string>("lines");
    QTest::addColumn<bool>("held_whole"); // the line's text is needed whole
    const std::string long_run(300000, 'x');
    const std::string blanks(200000, ' ');
    std::string ideographic_spaces;
    for (int i = 0; i < 70000; ++i)
        ideographic_spaces += "\xe3\x80\x80";
    const std::string line = "0\nLINE\n8\nDuvar\n10\n0\n20\n0\n11\n3\n21\n4\n";
    QTest::newRow("comment") << "999\n" + long_run + "\n" + line << false;
    QTest::newRow("value of an unknown code") << "0\nLINE\n5\n" + long_run + "\n8\nA\n11\n3\n21\n4\n" << false;
    QTest::newRow("code line of blanks") << blanks + "8" + blanks + "\nA\n" + line << false;
    QTest::newRow("code line of white space") << ideographic_spaces + " 0" + ideographic_spaces
            + "\nLINE\n8\nB\n11\n3\n21\n4\n" << false;
    QTest::newRow("long code") << "1" + long_run + "\n8\nC\n" + line << false;
    QTest::newRow("entity type in blanks") << "0\n" + blanks + "LINE" + blanks + "\n8\nD\n11\n3\n21\n4\n" << false;
    QTest::newRow("long entity type") << "0\nLINE" + long_run + "\n8\nE\n11\n3\n21\n4\n" + line << false;
    QTest::newRow("dropped bytes") << "0\n" + std::string(200000, '\xff') + "LINE\n8\nF\n11\n3\n21\n4\n" << false;
    QTest::newRow("continuation bytes") << "999\n" + std::string(200000, '\x80') + "\n" + line << false;
    QTest::newRow("null bytes") << "999\n" + std::string(200000, '\0') + "\n" + line << false;
    QTest::newRow("last line without a break") << line + "0\n" + blanks + "INSERT" + blanks << false;
    QTest::newRow("last line dropped") << line + "999\nx" + std::string(200000, '\xff') << false;
    QTest::newRow("CR LF") << "999\r\n" + long_run + "\r\n" + line << false;
    QTest::newRow("CR before dropped bytes")
        << "999\n" + long_run + "\r" + std::string(100000, '\xff') + "\n0\nLINE\n8\nG\n11\n3\n21\n4\n"
        << true;
    QTest::newRow("layer name") << "0\nLINE\n8\n" + long_run + "\n11\n3\n21\n4\n" << true;
    QTest::newRow("coordinate") << "0\nLINE\n10\n" + std::string(200000, '0') + "1.5\n20\n0\n11\n3\n21\n4\n" << true;
}

// A line longer than the read buffer: its text is read through the buffer
// without making it grow, unless the rules need the text whole, with the
// reference's totals on every buffer, in place and in pieces.
void TestTakeOffPieces::long_lines()
{
    QFETCH(std::string, lines);
    QFETCH(bool, held_whole);
    std::mt19937_64 random(77);
    std::string input;
    while (input.size() < 20000)
        input += random_drawing(random);
    input += lines;
    while (input.size() < lines.size() + 40000)
        input += random_drawing(random);
    const Entries expected = reference_take_off(input);
    QVERIFY(expected.size() > 1);
    for (std::size_t capacity : {1000, 4096, 65536}) {
        const std::unique_ptr<dxf::ByteReader> reader = dxf::memory_reader(input);
        dxf::BlockSource source(*reader, capacity);
        dxf::ThreadTeam alone(1);
        dxf::PieceMerger<TakeOffSink> merger;
        merger.read_windows(source, alone, 1, 1);
        COMPARE_ENTRIES(entries_of(merger.finish().take_totals()), expected, 0.0);
        if (!held_whole)
            QCOMPARE(source.capacity(), capacity);
        for (std::size_t pieces : {1, 3})
            COMPARE_ENTRIES(entries_of(through_buffer(input, capacity * pieces, pieces)), expected, 0.0);
    }
    COMPARE_ENTRIES(entries_of(dxf_measure(input)), expected, 0.0);
    COMPARE_ENTRIES(entries_of(in_pieces(input, 5)), expected, 0.0);
}

void TestTakeOffPieces::unicode_breaks_only_data()
{
    QTest::addColumn<std::string>("line_break");
    QTest::newRow("U+2028") << std::string("\xe2\x80\xa8");
    QTest::newRow("U+2029") << std::string("\xe2\x80\xa9");
    QTest::newRow("NEL") << std::string("\xc2\x85");
    QTest::newRow("mixed") << std::string();
}

// A drawing whose only line breaks are Unicode ones is cut into pieces at
// them, with the reference's totals, and its pieces are read at once.
void TestTakeOffPieces::unicode_breaks_only()
{
    QFETCH(std::string, line_break);
    std::mt19937_64 random(2028);
    const std::vector<std::string> breaks = {"\xe2\x80\xa8", "\xe2\x80\xa9", "\xc2\x85"};
    std::string input;
    for (int e = 0; input.size() < 300000; ++e) {
        std::vector<std::string> lines = {"0", e % 3 ? "LINE" : "LWPOLYLINE", "8", "Kat " + std::to_string(e % 5)};
        for (const char *code : {"10", "20", "11", "21", "70", "10", "20"}) {
            lines.push_back(code);
            lines.push_back(format_double(static_cast<double>(random() % 100000) / 8.0));
        }
        for (const std::string &text : lines)
            input += text + (line_break.empty() ? breaks[random() % breaks.size()] : line_break);
    }
    const Entries expected = reference_take_off(input);
    QVERIFY(expected.size() == 5);
    QVERIFY(dxf::piece_starts(input, 8).size() == 8);
    for (std::size_t pieces : {2, 7, 16})
        COMPARE_ENTRIES(entries_of(in_pieces(input, pieces)), expected, 0.0);
    for (const auto &[buffer, pieces] : {std::pair<std::size_t, std::size_t>{4096, 4}, {40000, 7}, {999, 1}})
        COMPARE_ENTRIES(entries_of(through_buffer(input, buffer, pieces)), expected, 0.0);
    // Cuts right after each break, none inside one.
    for (const std::string &text : breaks) {
        const std::string two = "A" + text + "B";
        QCOMPARE(dxf::first_cut_from(two, 1), 1 + text.size());
        QCOMPARE(dxf::last_cut(two), 1 + text.size());
        QCOMPARE(dxf::last_cut(two.substr(0, two.size() - 2)), std::size_t{0});
    }
}

// The places to cut a text, found 16 bytes at a time, are those of their
// definition, byte by byte: after an ASCII break but CR, after a CR before
// an ASCII byte but LF, after U+0085, U+2028 and U+2029.
void TestTakeOffPieces::cuts_where_no_later_byte_joins_the_break()
{
    const auto is_cut = [](std::string_view text, std::size_t at) {
        const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
        const unsigned char before = byte(at - 1);
        if (before == '\r')
            return byte(at) < 0x80 && byte(at) != '\n';
        if ((before >= 0x0A && before <= 0x0C) || (before >= 0x1C && before <= 0x1E))
            return true;
        if (at >= 2 && text.substr(at - 2, 2) == "\xc2\x85")
            return true;
        return at >= 3 && (text.substr(at - 3, 3) == "\xe2\x80\xa8" || text.substr(at - 3, 3) == "\xe2\x80\xa9");
    };
    const std::string alphabet[] = {"\n",   "\r",   "\v",       "\f",           "\x1c",     "\x1e", "\x1f",
                                    "x",    " ",    "\xc2",     "\x85",         "\xe2",     "\x80", "\xa8",
                                    "\xa9", "\xff", "\xc3\x85", "\xe2\x80\xa8", "\xc2\x85", "\r\n"};
    std::mt19937_64 random(16);
    int cuts = 0;
    for (int i = 0; i < 20000; ++i) {
        std::string text;
        const auto parts = random() % 60;
        const bool sparse = i % 2 == 0; // long runs without any break between the breaks
        for (std::uint64_t k = 0; k < parts; ++k)
            text += sparse && random() % 4 ? std::string(random() % 40, 'q') : alphabet[random() % std::size(alphabet)];
        std::size_t last = 0;
        for (std::size_t at = 1; at < text.size(); ++at)
            if (is_cut(text, at))
                last = at;
        QCOMPARE(dxf::last_cut(text), last);
        const std::size_t from = text.empty() ? 0 : random() % (text.size() + 1);
        std::size_t first = text.size();
        for (std::size_t at = std::max<std::size_t>(from, 1); at < text.size(); ++at)
            if (is_cut(text, at)) {
                first = at;
                break;
            }
        QCOMPARE(dxf::first_cut_from(text, from), first);
        cuts += last > 0 ? 1 : 0;
    }
    QVERIFY(cuts > 5000);
}

QTEST_GUILESS_MAIN(TestTakeOffPieces)
#include "test_take_off_pieces.moc"
