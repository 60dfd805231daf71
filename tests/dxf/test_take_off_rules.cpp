// The take-off's rules on small drawings: which entities and codes count
// and how, every line break, and the layer records written from the totals.

#include "core/json.h"
#include "core/numbers.h"
#include "dxf/dxf_reader.h"
#include "dxf/drawing_notes.h"
#include "dxf/layer_records.h"
#include "dxf/drawing/preview_sink.h"
#include "tests/dxf/drawing_builders.h"
#include "tests/dxf/reference_take_off.h"
#include "tests/dxf/sink_checks.h"

#include <QtTest>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Qt Test runs each `_data` slot first and then calls the slot of the same name without the suffix
// once per row, so the two names must stay in step. A slot with no `_data` partner, as the last
// one here, runs once. The slots share no fields, and each row builds its own input text.
class TestTakeOffRules : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void take_off_data();
    void take_off();
    void line_ends_data();
    void line_ends();
    void layer_records_written_in_batches_data();
    void layer_records_written_in_batches();
    void layer_records_taken_from_the_totals_data();
    void layer_records_taken_from_the_totals();
    void layer_records_with_long_names_data();
    void layer_records_with_long_names();
    void curves_noted_data();
    void curves_noted();
    void units_noted_data();
    void units_noted();
    void unit_names_data();
    void unit_names();
    void curve_summary_lists_the_kinds();
};

void TestTakeOffRules::take_off_data()
{
    QTest::addColumn<std::string>("input");
    QTest::addColumn<Entries>("expected");
    QTest::addColumn<double>("tolerance");

    // The last vertex repeats the first, so the outline is shut even when the flag says open. Its
    // segments are 4 + 3 + 5 = 12, with or without a closing segment, so length stays the same and
    // the area alone shows whether the flag was taken.
    const std::initializer_list<std::pair<double, double>> open_triangle = {{0, 0}, {4, 0}, {4, 3}, {0, 0}};

    QTest::newRow("first example") << first_example << first_example_entries << 0.0;
    QTest::newRow("open polyline ending on its start")
        << join({polyline("P", {}, open_triangle)}) << Entries{{"P", 12.0, 0.0, 0}} << 0.0;

    // A closed triangle adds its area of 6; the closing segment has length 0.
    const std::pair<const char *, bool> flags[] = {
        {"1.0", false},  {"0", false},
        {"128", false},  {"2", false},
        {"", false},     {"abc", false},
        {"1 1", false},  {"١", false},
        {"1", true},     {"129", true},
        {"-1", true},    {"+3", true},
        {"  1  ", true}, {"123456789012345678901234567891", true},
    };
    // What decides is the lowest bit of a whole number: 128 and 2 are even and leave the polyline
    // open, while 1, 129, -1 and +3 are odd and close it. The 30-digit value fits no 64-bit
    // integer and must still count as odd. Text such as "1.0", "1 1" or a digit from another
    // script is no whole number and leaves the flag unset.
    for (const auto &[flag, closed] : flags)
        QTest::addRow("flag '%s'", flag) << join({polyline("P", {{"70", flag}}, open_triangle)})
                                         << Entries{{"P", 12.0, closed ? 6.0 : 0.0, 0}} << 0.0;
    // In P the "abc" is passed over and the earlier 1 stands, giving area 6. In Q the 2 is well
    // formed and replaces the 1, so the polyline is open again and its area 0.
    QTest::newRow("last well-formed flag decides") << join({polyline("P", {{"70", "1"}, {"70", "abc"}}, open_triangle),
                                                            polyline("Q", {{"70", "1"}, {"70", "2"}}, open_triangle)})
                                                   << Entries{{"P", 12.0, 6.0, 0}, {"Q", 12.0, 0.0, 0}} << 0.0;
    // The flag may come last, so closing segment and area can't be settled before the entity ends.
    // With no code 8 the entry goes to layer "0".
    QTest::newRow("flag after the vertices")
        << drawing({"0", "LWPOLYLINE", "10", "0", "20", "0", "10", "4", "20", "0", "10", "4", "20", "3", "70", "1"})
        << Entries{{"0", 12.0, 6.0, 0}} << 0.0;

    // The closing segment runs back over the first one: 5 + 5 = 10, enclosing nothing.
    QTest::newRow("closed two-vertex polyline")
        << join({polyline("P", {{"70", "1"}}, {{0, 0}, {3, 4}})}) << Entries{{"P", 10.0, 0.0, 0}} << 0.0;
    // Two sides of 2 and two diagonals of 2√2 make the length. The area is signed until the end:
    // the cross products are 0, -4, 4 and 0, so the two lobes cancel to 0 instead of adding up.
    QTest::newRow("self-crossing polyline") << join({polyline("P", {{"70", "1"}}, {{0, 0}, {2, 2}, {2, 0}, {0, 2}})})
                                            << Entries{{"P", 4.0 + 4.0 * std::sqrt(2.0), 0.0, 0}} << 1e-12;

    // An unreadable number counts as 0, so this line runs from (0, 0) to (3, 4). The next row
    // differs: a coordinate that is missing altogether is not taken as 0.
    QTest::newRow("LINE start X abc") << join({entity("LINE", {{"10", "abc"}, {"20", "0"}, {"11", "3"}, {"21", "4"}})})
                                      << Entries{{"0", 5.0, 0.0, 0}} << 0.0;
    // With a missing 21 read as 0 the length would be 3. The line is left unmeasured instead, yet
    // its layer still gets an entry.
    QTest::newRow("LINE without 21") << join({entity("LINE", {{"8", "L"}, {"10", "0"}, {"20", "0"}, {"11", "3"}})})
                                     << Entries{{"L", 0.0, 0.0, 0}} << 0.0;
    // The later 10 replaces 100 by 0 and the later 21 replaces 9 by 4, which leaves the 3-4-5
    // triangle.
    QTest::newRow("LINE keeps the last value of each code")
        << join({entity("LINE", {{"10", "100"}, {"10", "0"}, {"20", "0"}, {"11", "3"}, {"21", "9"}, {"21", "4"}})})
        << Entries{{"0", 5.0, 0.0, 0}} << 0.0;
    // With Z included the length would be 13 rather than 5.
    QTest::newRow("LINE ignores Z") << join(
        {entity("LINE", {{"10", "0"}, {"20", "0"}, {"30", "0"}, {"11", "3"}, {"21", "4"}, {"31", "12"}})})
                                    << Entries{{"0", 5.0, 0.0, 0}} << 0.0;
    // A vertex is made when a Y meets a waiting X. The first 20 has no X and is dropped, the X of
    // 1 is replaced by 0 before its Y arrives, and the final X of 7 never gets one. What remains
    // is (0, 0) to (3, 4).
    QTest::newRow("pending X") << join({entity(
        "LWPOLYLINE", {{"20", "9"}, {"10", "1"}, {"10", "0"}, {"20", "0"}, {"10", "3"}, {"20", "4"}, {"10", "7"}})})
                               << Entries{{"0", 5.0, 0.0, 0}} << 0.0;
    // A closed flag on one vertex adds no segment, but the layer is entered all the same, as it is
    // for a polyline without vertices.
    QTest::newRow("single vertex") << join({polyline("P", {{"70", "1"}}, {{3, 4}})}) << Entries{{"P", 0.0, 0.0, 0}}
                                   << 0.0;
    QTest::newRow("no vertex") << join({entity("LWPOLYLINE", {{"8", "P"}})}) << Entries{{"P", 0.0, 0.0, 0}} << 0.0;
    // Plain summation would lose both unit segments against 1e16.
    QTest::newRow("segment lengths summed with compensation") << join({entity("LWPOLYLINE",
                                                                              {{"10", "0"},
                                                                               {"20", "0"},
                                                                               {"10", "1e16"},
                                                                               {"20", "0"},
                                                                               {"10", "1e16"},
                                                                               {"20", "1"},
                                                                               {"10", "1e16"},
                                                                               {"20", "2"}})})
                                                              << Entries{{"0", 10000000000000002.0, 0.0, 0}} << 0.0;
    // A bent segment is measured along its chord, here 5. That it was bent is recorded separately,
    // which `curves_noted` checks.
    QTest::newRow("bulges ignored") << join(
        {entity("LWPOLYLINE", {{"10", "0"}, {"20", "0"}, {"42", "1"}, {"10", "3"}, {"20", "4"}, {"42", "0.5"}})})
                                    << Entries{{"0", 5.0, 0.0, 0}} << 0.0;

    // The name can't be fixed at the first code 8, because a later one in the same entity replaces
    // it: nothing is booked on A.
    QTest::newRow("layer 0 without code 8, last code 8 decides")
        << join({entity("INSERT", {}), entity("INSERT", {{"8", "A"}, {"8", "B"}})})
        << Entries{{"0", 0.0, 0.0, 1}, {"B", 0.0, 0.0, 1}} << 0.0;
    // An empty name is a layer of its own and does not fall back to "0".
    QTest::newRow("empty layer name") << join({entity("INSERT", {{"8", ""}})}) << Entries{{"", 0.0, 0.0, 1}} << 0.0;
    QTest::newRow("layer names differ in case") << join(
        {entity("INSERT", {{"8", "Duvar"}}), entity("INSERT", {{"8", "DUVAR"}}), entity("INSERT", {{"8", "Duvar"}})})
                                                << Entries{{"Duvar", 0.0, 0.0, 2}, {"DUVAR", 0.0, 0.0, 1}} << 0.0;
    QTest::newRow("lower-case type not recognised")
        << join({entity("line", {{"10", "0"}, {"20", "0"}, {"11", "3"}, {"21", "4"}}), entity("Insert", {})})
        << Entries{} << 0.0;
    // The line inside block K is measured where it is defined and not again for the insert that
    // names K, so Kapi has length 1 and not 2. The code 8 of the BLOCK itself creates no entry for
    // layer "0".
    QTest::newRow("ten inserts, entities in a block counted once")
        << join({{"0", "SECTION", "2", "BLOCKS", "0", "BLOCK", "8", "0", "2", "K"},
                 entity("LINE", {{"8", "Kapi"}, {"10", "0"}, {"20", "0"}, {"11", "1"}, {"21", "0"}}),
                 {"0", "ENDBLK", "0", "ENDSEC", "0", "SECTION", "2", "ENTITIES"},
                 entity("INSERT", {{"8", "Kapi"}, {"2", "K"}}),
                 entity("INSERT", {{"8", "Kapi"}}),
                 entity("INSERT", {{"8", "Kapi"}}),
                 entity("INSERT", {{"8", "Kapi"}}),
                 entity("INSERT", {{"8", "Kapi"}}),
                 entity("INSERT", {{"8", "Kapi"}}),
                 entity("INSERT", {{"8", "Kapi"}}),
                 entity("INSERT", {{"8", "Kapi"}}),
                 entity("INSERT", {{"8", "Kapi"}}),
                 entity("INSERT", {{"8", "Kapi"}})})
        << Entries{{"Kapi", 1.0, 0.0, 10}} << 0.0;

    // No further code 0 follows, so the end of the input has to close the entity and book it.
    QTest::newRow("last entity ends the file")
        << drawing({"0", "LINE", "10", "0", "20", "0", "11", "3", "21", "4"}) << Entries{{"0", 5.0, 0.0, 0}} << 0.0;
    QTest::newRow("no break after the last line")
        << std::string("0\nLINE\n10\n0\n20\n0\n11\n3\n21\n4") << Entries{{"0", 5.0, 0.0, 0}} << 0.0;
    // The trailing "0" is a code without a value. The insert before it is still booked by the end
    // of the input.
    QTest::newRow("odd last line ignored")
        << drawing({"0", "INSERT", "8", "A", "0"}) << Entries{{"A", 0.0, 0.0, 1}} << 0.0;
    // The pairs become (0, INSERT), (8, 0), (LINE, 10), (0, 20) and so on. LINE now stands in a
    // code's place and opens nothing, while the insert takes "0" as its layer name. Pairs are
    // formed strictly by position, with no attempt to find the rhythm again.
    QTest::newRow("missing line shifts the pairs")
        << drawing({"0", "INSERT", "8", "0", "LINE", "10", "0", "20", "0", "11", "3", "21", "4"})
        << Entries{{"0", 0.0, 0.0, 1}} << 0.0;
    // The empty line is taken as a code with "8" as its value, and "A" is left over alone, so the
    // insert stays on layer "0".
    QTest::newRow("empty line between two breaks counts")
        << std::string("0\nINSERT\n\n8\nA\n") << Entries{{"0", 0.0, 0.0, 1}} << 0.0;
    // The TEXT carries the same codes as a measurable LINE, which shows that the type decides and
    // not the coordinates. These layers get no entry at all, not even one of zeros.
    QTest::newRow("other entities ignored")
        << join({entity("CIRCLE", {{"8", "C"}}), entity("POLYLINE", {{"8", "P"}, {"70", "1"}}),
                 entity("VERTEX", {{"8", "P"}, {"10", "0"}, {"20", "0"}}), entity("SEQEND", {{"8", "P"}}),
                 entity("ARC", {{"8", "A"}}), entity("SPLINE", {{"8", "S"}}), entity("HATCH", {{"8", "H"}}),
                 entity("TEXT", {{"8", "T"}, {"10", "0"}, {"20", "0"}, {"11", "3"}, {"21", "4"}})})
        << Entries{} << 0.0;

    // The invalid bytes are removed before names are compared, so three different byte strings
    // become one layer with a count of 3. The \xed in the last name is a lead byte without its
    // continuation, and the "v" after it must survive.
    QTest::newRow("non-UTF-8 bytes of a layer name dropped, names merge")
        << join({entity("INSERT", {{"8", "Duvar\xfc"}}), entity("INSERT", {{"8", "Duvar\xe7"}}),
                 entity("INSERT", {{"8", "Du\xedvar"}})})
        << Entries{{"Duvar", 0.0, 0.0, 3}} << 0.0;
    // Codes and types are cleaned as names are, so these still read as 0, INSERT and 8. The
    // literal is split before "ERT" because E is a hex digit and would be drawn into the \xc0
    // escape.
    QTest::newRow("invalid bytes inside a code") << std::string("0\xff\nINS\xc0"
                                                                "ERT\n8\x80\nA\n")
                                                 << Entries{{"A", 0.0, 0.0, 1}} << 0.0;
    // The four sequences are two overlong forms, a surrogate and a value above U+10FFFF. Their
    // continuation bytes go with them, so nothing is left between A and B.
    QTest::newRow("overlong and surrogate forms dropped")
        << join({entity("INSERT",
                        {{"8",
                          "A\xc0\xaf\xe0\x80\xaf\xed\xa0\x80\xf4\x90\x80\x80"
                          "B"}})})
        << Entries{{"AB", 0.0, 0.0, 1}} << 0.0;
    QTest::newRow("empty file") << std::string() << Entries{} << 0.0;
    // One line makes no pair, even when it is a valid code 0.
    QTest::newRow("single line") << std::string("0\n") << Entries{} << 0.0;
    // Nothing survives after the last break: no further (empty) line, so the
    // code 8 stays without a partner.
    QTest::newRow("only undecodable bytes after the last break")
        << std::string("0\nINSERT\n8\n\xff\xfe") << Entries{{"0", 0.0, 0.0, 1}} << 0.0;

    // An infinite coordinate gives an infinite length. In the closed polyline the area's cross
    // product also multiplies infinity by 0, which is not a number, so the two totals of layer A
    // end differently.
    QTest::newRow("infinite coordinate") << join(
        {entity("LINE", {{"8", "I"}, {"10", "-inf"}, {"20", "0"}, {"11", "3"}, {"21", "4"}}),
         polyline("A", {{"70", "1"}}, {{0, 0}, {infinity, 0}, {0, 3}})})
                                         << Entries{{"I", infinity, 0.0, 0}, {"A", infinity, not_a_number, 0}} << 0.0;
    QTest::newRow("not-a-number coordinate")
        << join({entity("LINE", {{"8", "N"}, {"10", "0"}, {"20", "NaN"}, {"11", "3"}, {"21", "4"}})})
        << Entries{{"N", not_a_number, 0.0, 0}} << 0.0;
    // "+.5e1" is 5 and "2." is 2, so the first line spans 3 by 4. On layer B neither a decimal
    // comma nor a hex number is accepted; both read as 0 and the span is again 3 by 4. On layer C
    // the equal long X values cancel exactly and leave 0.01.
    QTest::newRow("numbers of every form") << join(
        {entity("LINE", {{"10", "+.5e1"}, {"20", "0"}, {"11", "2."}, {"21", "4"}}),
         entity("LINE", {{"8", "B"}, {"10", "1,5"}, {"20", "0x10"}, {"11", "3"}, {"21", "4"}}),
         entity("LINE",
                {{"8", "C"}, {"10", "12345.678901234567"}, {"20", "0"}, {"11", "12345.678901234567"}, {"21", "1E-2"}})})
                                           << Entries{{"0", 5.0, 0.0, 0}, {"B", 5.0, 0.0, 0}, {"C", 0.01, 0.0, 0}}
                                           << 0.0;

    // With the mark in front, the first code is no longer "0", so that pair opens no entity. The
    // expected entries are therefore written out here instead of reusing `first_example_entries`.
    QTest::newRow("byte-order mark stays in front of the first code")
        << "\xef\xbb\xbf" + first_example << Entries{{"Doseme", 14.0, 12.0, 0}, {"Kapi", 0.0, 0.0, 1}} << 0.0;
    QTest::newRow("byte-order mark is no white space") << join({entity("INSERT",
                                                                       {{"8",
                                                                         "\xef\xbb\xbf"
                                                                         "Kapi"}})})
                                                       << Entries{{"\xef\xbb\xbf"
                                                                   "Kapi",
                                                                   0.0, 0.0, 1}}
                                                       << 0.0;
    // The bytes are no-break space, U+3000, U+200A, \x1f, U+202F, U+1680, U+205F and U+2000,
    // beside plain blanks and a tab. Trimming applies to codes, types and names alike, so a check
    // for ASCII blanks would lose the insert. Note \x1f: it is trimmed, while \x1c to \x1e end a
    // line.
    QTest::newRow("white space trimmed") << drawing({"\xc2\xa0 0\t", "\xe3\x80\x80INSERT\xe2\x80\x8a",
                                                     "\x1f 8\xe2\x80\xaf",
                                                     "\xe1\x9a\x80\xe2\x81\x9f Duvar \xe2\x80\x80"})
                                         << Entries{{"Duvar", 0.0, 0.0, 1}} << 0.0;
    QTest::newRow("zero-width space is no white space") << drawing({"0", "INSERT", "8",
                                                                    "\xe2\x80\x8b"
                                                                    "Duvar"})
                                                        << Entries{{"\xe2\x80\x8b"
                                                                    "Duvar",
                                                                    0.0, 0.0, 1}}
                                                        << 0.0;
    QTest::newRow("inner white space kept")
        << drawing({"0", "INSERT", "8", "Zemin\xc2\xa0Kat"}) << Entries{{"Zemin\xc2\xa0Kat", 0.0, 0.0, 1}} << 0.0;
    // Invalid bytes must be dropped before the breaks are found. If they kept CR and LF apart, an
    // empty line would appear after "0" and shift the pairs.
    QTest::newRow("CR, dropped bytes, LF make one break")
        << std::string("0\r\xff\xc2\nINSERT\r\n8\r\xe2\x80\nA\r\n") << Entries{{"A", 0.0, 0.0, 1}} << 0.0;
    // The lines are "0", "", "INSERT", "8" and "A". The pairs (0, "") and (INSERT, 8) open no
    // entity, hence no entries.
    QTest::newRow("CR CR LF is two breaks") << std::string("0\r\r\nINSERT\r\n8\r\nA\r\n") << Entries{} << 0.0;
    // A lone CR ends a line, and the one at the very end must not wait for an LF that never comes.
    QTest::newRow("CR at the end of the text")
        << std::string("0\rINSERT\r8\rA\r") << Entries{{"A", 0.0, 0.0, 1}} << 0.0;
    // \x01 and \x7f stay in the name, neither trimmed nor dropped. The split before B keeps it
    // from being read as part of the hex escape.
    QTest::newRow("control characters are no break") << drawing({"0", "INSERT", "8",
                                                                 "A\x01"
                                                                 "B\x7f"})
                                                     << Entries{{"A\x01"
                                                                 "B\x7f",
                                                                 0.0, 0.0, 1}}
                                                     << 0.0;
    // The length of 15 is given because a string built from the literal alone would stop at the
    // NUL. The expected name needs its 3 for the same reason.
    QTest::newRow("NUL is a character") << std::string("0\nINSERT\n8\nA\0B\n", 15)
                                        << Entries{{std::string("A\0B", 3), 0.0, 0.0, 1}} << 0.0;
}

// One row drives several routes to the same entries: the whole text at once, the independent
// reference, and buffered reading in one piece or three. Since the reference is held to the
// written-out values too, a mistake shared by it and the reader would still show.
void TestTakeOffRules::take_off()
{
    QFETCH(std::string, input);
    QFETCH(Entries, expected);
    QFETCH(double, tolerance);
    COMPARE_ENTRIES(entries_of(dxf_measure(input)), expected, tolerance);
    COMPARE_ENTRIES(reference_take_off(input), expected, tolerance);
    // Through buffers from one byte up, alone and in pieces: every line and
    // every pair crosses a buffer's end somewhere.
    for (std::size_t buffer : {1, 2, 3, 5, 8, 13, 64, 1000})
        for (std::size_t pieces : {1, 3})
            COMPARE_ENTRIES(entries_of(through_buffer(input, buffer, pieces)), expected, tolerance);
    // Seeding from the input's size gives a row the same random sequence on every run, so a
    // failure can be repeated.
    std::mt19937_64 random(static_cast<std::uint64_t>(input.size()));
    check_contributions(input, random);
}

// The expected drawing does not depend on the break, so one column is enough. NEL takes two bytes
// and LS and PS three, which means a break itself can be cut in half by a block's end; the others
// are single bytes apart from CR LF.
void TestTakeOffRules::line_ends_data()
{
    QTest::addColumn<std::string>("line_break");
    QTest::newRow("LF") << std::string("\n");
    QTest::newRow("CR LF") << std::string("\r\n");
    QTest::newRow("CR") << std::string("\r");
    QTest::newRow("VT") << std::string("\v");
    QTest::newRow("FF") << std::string("\f");
    QTest::newRow("FS") << std::string("\x1c");
    QTest::newRow("GS") << std::string("\x1d");
    QTest::newRow("RS") << std::string("\x1e");
    QTest::newRow("NEL") << std::string("\xc2\x85");
    QTest::newRow("LS") << std::string("\xe2\x80\xa8");
    QTest::newRow("PS") << std::string("\xe2\x80\xa9");
}

// The same drawing with every kind of line break, long enough that lines
// cross the reader's 64-byte blocks at every offset.
void TestTakeOffRules::line_ends()
{
    QFETCH(std::string, line_break);
    std::vector<std::vector<std::string>> entities;
    Entries expected;
    for (int i = 0; i < 40; ++i) {
        // The run of 0 to 6 letters x gives seven layers whose names differ in length, so the same
        // kinds of lines keep landing at new offsets.
        const std::string layer = "Kat-" + std::string(static_cast<std::size_t>(i % 7), 'x') + "Çatı";
        entities.push_back(entity("LINE", {{"8", layer}, {"10", "0"}, {"20", "0"}, {"11", "3"}, {"21", "4"}}));
        // A closed 4 by 3 rectangle: length 14 with its closing segment, area 12.
        entities.push_back(polyline(layer, {{"70", "1"}}, {{0, 0}, {4, 0}, {4, 3}, {0, 3}}));
        entities.push_back(entity("INSERT", {{"8", layer}}));
        // The first seven rounds meet the seven layers for the first time, so `expected` is in
        // order of first appearance and index i % 7 finds a layer's entry below.
        if (i < 7)
            expected.push_back({layer, 0.0, 0.0, 0});
    }
    // Forty rounds over seven layers give the first five layers six rounds and the last two five.
    // The first layer thus ends at length 6 × 19 = 114, area 72 and count 6.
    for (int i = 0; i < 40; ++i) {
        ReferenceEntry &entry = expected[static_cast<std::size_t>(i % 7)];
        entry.uzunluk += 5.0;
        entry.uzunluk += 14.0;
        entry.alan += 12.0;
        entry.adet += 1;
    }
    COMPARE_ENTRIES(entries_of(dxf_measure(join(entities, line_break))), expected, 0.0);
}

// The counts sit just below, at and just above 4096, and 9000 goes past twice that number. Zero
// layers covers the empty list.
void TestTakeOffRules::layer_records_written_in_batches_data()
{
    QTest::addColumn<int>("layers");
    QTest::addColumn<std::string>("line_end");
    for (int layers : {0, 1, 2, 4095, 4096, 4097, 9000})
        for (const char *line_end : {"\n", "\r\n"})
            QTest::addRow("%d layers, %s", layers, line_end[0] == '\r' ? "CR LF" : "LF")
                << layers << std::string(line_end);
}

// The records tarvelo-dxf writes piece by piece are the text of the whole
// list, byte for byte: names that need escapes and that are no ASCII,
// totals of every kind (rounded and not, non-finite), the batches' seams.
void TestTakeOffRules::layer_records_written_in_batches()
{
    QFETCH(int, layers);
    QFETCH(std::string, line_end);
    const std::vector<std::string> names = {"Duvar", "Çatı \"iç\"", "a\\b", "\t", "", "\x01x", "İskele"};
    std::string input;
    for (int i = 0; i < layers; ++i) {
        // The number keeps the names apart: 7919 and 100003 are primes and i stays below 100003,
        // so no remainder repeats, and i = 13 gives 2944 after larger ones, out of ascending
        // order. This matters for the tab prefix as well, since it is trimmed off the name and
        // leaves the bare number.
        const std::string name = names[static_cast<std::size_t>(i) % names.size()] + std::to_string(i * 7919 % 100003);
        // Every third layer holds one insert, the others a line of length i + 0.125, whose third
        // decimal makes the two roundings differ. Where i is a multiple of 11 but not of 3, such
        // as 11 itself, the length is infinite.
        input += i % 3 == 0 ? "0\nINSERT\n8\n" + name + "\n"
                            : "0\nLINE\n8\n" + name + "\n10\n0\n20\n0\n11\n"
                + (i % 11 == 0 ? "inf" : std::to_string(i) + ".125") + "\n21\n0\n";
    }
    const LayerTotals totals = dxf_measure(input);
    // Guards the input itself: if two names fell together, the batch sizes asked for by the row
    // would not be reached.
    QCOMPARE(totals.size(), static_cast<std::size_t>(layers));
    for (const Rounding rounding : {Rounding::TwoDecimals, Rounding::None}) {
        std::string written;
        int pieces = 0;
        write_layer_records(totals, rounding, line_end, [&](std::string_view piece) {
            written += piece;
            ++pieces;
        });
        // The pieces are compared joined, so where the writer cuts them is left open. Even a list
        // without layers has to produce at least one piece.
        QCOMPARE(written, write_json(layer_records(totals, rounding), line_end));
        QVERIFY(pieces >= 1);
    }
}

void TestTakeOffRules::layer_records_taken_from_the_totals_data() { layer_records_written_in_batches_data(); }

// Taken from the totals, the records are the ones made from them, in
// ascending order of name by bytes (names of a common first eight bytes
// among them), and the totals are left without entries.
void TestTakeOffRules::layer_records_taken_from_the_totals()
{
    QFETCH(int, layers);
    // "Duvar-Kat-" is ten bytes long, so names built on it first differ beyond their eighth byte.
    // The letters outside ASCII start with bytes of 0x80 and up and must sort behind ASCII ones,
    // which a comparison of signed bytes would get wrong.
    const std::vector<std::string> names = {"Duvar-Kat-", "Çatı \"iç\"", "a\\b", "", "İskele", "\xF0\x9F\x98\x80"};
    std::string input;
    for (int i = 0; i < layers; ++i) {
        const std::string name = names[static_cast<std::size_t>(i) % names.size()] + std::to_string(i * 7919 % 100003);
        input += i % 2 == 0 ? "0\nINSERT\n8\n" + name + "\n"
                            : "0\nLINE\n8\n" + name + "\n10\n0\n20\n0\n11\n" + std::to_string(i) + ".125\n21\n0\n";
    }
    const LayerTotals totals = dxf_measure(input);
    QCOMPARE(totals.size(), static_cast<std::size_t>(layers));
    for (const Rounding rounding : {Rounding::TwoDecimals, Rounding::None}) {
        // The records are taken from a copy, because `totals` is still needed for the comparison
        // and for the second rounding.
        LayerTotals used_up = totals;
        const Json taken = take_layer_records(std::move(used_up), rounding);
        QVERIFY(taken == layer_records(totals, rounding));
        // Being empty afterwards is part of what the call promises here, not just the unspecified
        // state of a moved-from object.
        QVERIFY(used_up.empty());
        QCOMPARE(taken.items().size(), totals.size());
        // Strictly less also rules out two records of the same name. Starting at 1 makes lists of
        // none or one pass without a comparison.
        for (std::size_t i = 1; i < taken.items().size(); ++i)
            QVERIFY(taken.items()[i - 1].find("Layer")->as_string() < taken.items()[i].find("Layer")->as_string());
    }
}

namespace {

// The text of a JSON string between its quotes, as the writer gives it for
// the whole string.
std::string escaped(const std::string &text)
{
    // Using the program's own writer keeps the escapes consistent with the records. An empty text
    // gives just the two quotes, and cutting them off leaves an empty string.
    const std::string quoted = write_json_compact(Json(text));
    return quoted.substr(1, quoted.size() - 2);
}

// The search goes on behind the inserted text, so a replacement that contains `from` is not
// replaced again. `from` must not be empty, as an empty string is found at every position and the
// loop would not end.
void replace_all(std::string &text, const std::string &from, const std::string &to)
{
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// The records of the drawing, both kinds, rounded and not, as one text.
std::string all_records(const LayerTotals &totals, const std::string &line_end)
{
    // Four texts in a row, each closed by "|", so that text moved from the end of one to the start
    // of the next would show as a difference.
    std::string text;
    const auto out = [&](std::string_view piece) { text += piece; };
    for (const Rounding rounding : {Rounding::TwoDecimals, Rounding::None}) {
        write_layer_records(totals, rounding, line_end, out);
        text += "|";
        write_layer_records_with_curves(totals, rounding, line_end, out);
        text += "|";
    }
    return text;
}

} // namespace

// The lengths are reckoned with the three-byte prefix such as "~L0" that the test puts before each
// tail. So `substr(3)` makes a name of exactly 65536 bytes and `substr(2)` one of 65537.
void TestTakeOffRules::layer_records_with_long_names_data()
{
    QTest::addColumn<std::vector<std::string>>("tails");
    const std::size_t stretch = std::size_t{64} << 10;
    const std::string letters(stretch, 'a');
    QTest::newRow("as long as a stretch") << std::vector<std::string>{letters.substr(3)};
    QTest::newRow("a byte longer") << std::vector<std::string>{letters.substr(2)};
    // A two-byte letter across the first seam, escapes at and beside the
    // second, a control byte at the end (a name holds no line break).
    std::string mixed = letters.substr(4) + "\xc3\xa7" + letters.substr(2);
    // Prefix and 65532 letters fill 65535 bytes, so the two-byte letter covers offsets 65535 and
    // 65536. After another 65534 letters the quote stands at 131071, the last byte before the
    // second seam, and the backslash at 131072, the first behind it. Changing the prefix's length
    // would move these off the seams.
    mixed += "\"\\\t\b" + letters + "\x01";
    QTest::newRow("escapes and a letter across the seams") << std::vector<std::string>{mixed};
    // The name of quotes doubles in length when escaped, so its written size is far from its size
    // in memory.
    QTest::newRow("several, beside short names")
        << std::vector<std::string>{letters, std::string(3 * stretch + 17, '"'), "kisa", mixed};
}

// A name too long to be copied whole into its record is written in
// stretches: the text is the one the short name before it would give with
// the long name in its place, byte for byte, in both kinds of records.
void TestTakeOffRules::layer_records_with_long_names()
{
    QFETCH(std::vector<std::string>, tails);
    // Builds the same drawing twice, with the tails or with the bare prefixes. Layers, kinds and
    // figures must agree between the two, since the test turns one text into the other by
    // exchanging names alone.
    const auto drawing = [&](bool whole) {
        std::vector<std::vector<std::string>> entities;
        // The literal is split after \x87 because the "a" that follows is a hex digit and would
        // join the escape.
        for (const std::string &name : {"Duvar", "\xc3\x87" "at\xc4\xb1", "~", "", "\t"})
            entities.push_back(entity("INSERT", {{"8", name}}));
        for (std::size_t i = 0; i < tails.size(); ++i) {
            // The prefix alone sorts as the whole name does.
            const std::string name = "~L" + std::to_string(i) + (whole ? tails[i] : "");
            // The height of 4.125 gives a length of about 5.1006, which the two roundings write
            // differently.
            entities.push_back(entity("LINE", {{"8", name}, {"10", "0"}, {"20", "0"}, {"11", "3"}, {"21", "4.125"}}));
            if (i % 2 == 0)
                entities.push_back(entity("CIRCLE", {{"8", name}}));
            // The arc goes to a second long name that has a curve but nothing measured, while the
            // circle above shares the line's layer for even i.
            entities.push_back(entity("ARC", {{"8", name + "~"}}));
        }
        return dxf_measure(join(entities, "\n"));
    };
    const LayerTotals long_names = drawing(true);
    const LayerTotals short_names = drawing(false);
    for (const std::string line_end : {"\n", "\r\n"}) {
        std::string expected = all_records(short_names, line_end);
        for (std::size_t i = 0; i < tails.size(); ++i) {
            const std::string prefix = "\"~L" + std::to_string(i);
            // Both quotes belong to the pattern. Without the closing one, the name ending in "~"
            // would match here as well and the second replacement would find nothing.
            replace_all(expected, prefix + "\"", prefix + escaped(tails[i]) + "\"");
            replace_all(expected, prefix + "~\"", prefix + escaped(tails[i]) + "~\"");
        }
        const std::string written = all_records(long_names, line_end);
        // The sizes come first because a mismatch then reports two plain numbers; the texts
        // themselves run to many thousands of bytes.
        QCOMPARE(written.size(), expected.size());
        QVERIFY(written == expected);
        std::string whole;
        // The comparison above rests on the short names being written correctly. This one checks
        // the long names directly against the text of the complete list.
        write_layer_records(long_names, Rounding::None, line_end, [&](std::string_view piece) { whole += piece; });
        QVERIFY(whole == write_json(layer_records(long_names, Rounding::None), line_end));
    }
}

using Curves = std::vector<ReferenceCurves>;
// The test table stores its columns through Qt's meta-type system, so the type is declared before
// the first `addColumn<Curves>`, at global scope as the macro requires.
Q_DECLARE_METATYPE(Curves)

void TestTakeOffRules::curves_noted_data()
{
    QTest::addColumn<std::string>("input");
    QTest::addColumn<Curves>("curves");
    QTest::addColumn<Entries>("totals");
    // Counts in the order arc, circle, ellipse, spline, old polyline, bulged segment.
    QTest::newRow("first example: its circle")
        << first_example << Curves{{"Daire", {0, 1, 0, 0, 0, 0}}} << first_example_entries;
    // The ellipse joins Yay, which an arc has already opened, and the last arc without a code 8
    // counts on layer "0". None of these layers gets an entry in the totals.
    QTest::newRow("each kind on its layer, none measured")
        << join({entity("ARC", {{"8", "Yay"}, {"10", "0"}, {"20", "0"}, {"40", "2"}, {"50", "0"}, {"51", "90"}}),
                 entity("CIRCLE", {{"8", "Daire"}, {"40", "1"}}), entity("ELLIPSE", {{"8", "Yay"}}),
                 entity("SPLINE", {{"8", "Egri"}, {"10", "0"}, {"20", "0"}, {"10", "5"}, {"20", "5"}}),
                 entity("ARC", {{"8", "Yay"}}), entity("ARC", {})})
        << Curves{{"Yay", {2, 0, 1, 0, 0, 0}},
                  {"Daire", {0, 1, 0, 0, 0, 0}},
                  {"Egri", {0, 0, 0, 1, 0, 0}},
                  {"0", {1, 0, 0, 0, 0, 0}}}
        << Entries{};
    // The vertices carry the layer and coordinates but add neither a count nor a length. The 5
    // comes from the LINE alone.
    QTest::newRow("old-style polyline: once, not its vertices")
        << join({entity("POLYLINE", {{"8", "Eski"}, {"66", "1"}, {"70", "1"}}),
                 entity("VERTEX", {{"8", "Eski"}, {"10", "0"}, {"20", "0"}}),
                 entity("VERTEX", {{"8", "Eski"}, {"10", "4"}, {"20", "0"}}), entity("SEQEND", {{"8", "Eski"}}),
                 entity("LINE", {{"8", "Eski"}, {"10", "0"}, {"20", "0"}, {"11", "3"}, {"21", "4"}})})
        << Curves{{"Eski", {0, 0, 0, 0, 1, 0}}} << Entries{{"Eski", 5.0, 0.0, 0}};
    // A bulge stands after its vertex and bends the segment to the next one.
    const auto bulged = [](const std::string &flag, std::initializer_list<std::pair<std::string, std::string>> tail) {
        // The first 42 stands before any vertex and belongs to none. Then come (0, 0) with bulge
        // 1, (4, 0) without one, and (4, 3) with -0.5, so the first segment is bent and the
        // closing one would be. Pairs from `tail` follow the last vertex.
        std::vector<std::string> lines = {"0",  "LWPOLYLINE", "8",  "Kavis", "70", flag, "42", "1",
                                          "10", "0",          "20", "0",     "42", "1",  "10", "4",
                                          "20", "0",          "10", "4",     "20", "3",  "42", "-0.5"};
        for (const auto &[code, value] : tail) {
            lines.push_back(code);
            lines.push_back(value);
        }
        return join({lines});
    };
    QTest::newRow("open polyline: its last vertex's bulge bends nothing")
        << bulged("0", {}) << Curves{{"Kavis", {0, 0, 0, 0, 0, 1}}} << Entries{{"Kavis", 7.0, 0.0, 0}};
    QTest::newRow("closed polyline: the closing segment bent too")
        << bulged("1", {}) << Curves{{"Kavis", {0, 0, 0, 0, 0, 2}}} << Entries{{"Kavis", 12.0, 6.0, 0}};
    // The added 0 replaces -0.5, so the closing segment is straight and just the first one is
    // counted.
    QTest::newRow("the last bulge of a vertex decides")
        << bulged("1", {{"42", "0"}}) << Curves{{"Kavis", {0, 0, 0, 0, 0, 1}}} << Entries{{"Kavis", 12.0, 6.0, 0}};
    // The 42 comes while X = 0 still waits for its Y, so it sets the bulge of (4, 3) to 0. The Y
    // then completes (0, 3), a vertex without a bulge, and the outline becomes the 4 by 3
    // rectangle with length 14 and area 12.
    QTest::newRow("a bulge of a vertex still without its Y belongs to the one before")
        << bulged("1", {{"10", "0"}, {"42", "0"}, {"20", "3"}}) << Curves{{"Kavis", {0, 0, 0, 0, 0, 1}}}
        << Entries{{"Kavis", 14.0, 12.0, 0}};
    // Tek is closed and has a bulge, but one vertex makes no segment to bend. In Sifir both "0.0"
    // and "-0" are zero, so the layer is measured and not noted.
    QTest::newRow("bulges of 0, and a single vertex, bend nothing")
        << join({polyline("Duz", {{"42", "5"}}, {{0, 0}, {4, 0}}),
                 entity("LWPOLYLINE", {{"8", "Tek"}, {"70", "1"}, {"10", "1"}, {"20", "1"}, {"42", "1"}}),
                 entity("LWPOLYLINE",
                        {{"8", "Sifir"},
                         {"10", "0"},
                         {"20", "0"},
                         {"42", "0.0"},
                         {"10", "1"},
                         {"20", "0"},
                         {"42", "-0"},
                         {"10", "2"},
                         {"20", "0"}})})
        << Curves{} << Entries{{"Duz", 4.0, 0.0, 0}, {"Tek", 0.0, 0.0, 0}, {"Sifir", 2.0, 0.0, 0}};
    // The number's value decides, not its look. The first bulge and the one of 1e-19 are not zero
    // and count; the one with a minus sign and zeros does not, nor does 1e-400, which is too small
    // for a double and becomes 0. That makes two bent segments in the unit square.
    QTest::newRow("bulges as drawings write them, zeros of every form among them")
        << join({entity("LWPOLYLINE",
                        {{"8", "Yazim"},
                         {"70", "1"},
                         {"10", "0"},
                         {"20", "0"},
                         {"42", "0.4630473963096552"},
                         {"10", "1"},
                         {"20", "0"},
                         {"42", "-0.0000000000000000"},
                         {"10", "1"},
                         {"20", "1"},
                         {"42", "0.0000000000000000001"},
                         {"10", "0"},
                         {"20", "1"},
                         {"42", "1e-400"}})})
        << Curves{{"Yazim", {0, 0, 0, 0, 0, 2}}} << Entries{{"Yazim", 4.0, 1.0, 0}};
    QTest::newRow("types in lower case and VERTEX alone are no curves")
        << join({entity("arc", {{"8", "a"}}), entity("Circle", {{"8", "a"}}), entity("VERTEX", {{"8", "a"}})})
        << Curves{} << Entries{};
}

// The curves the take-off leaves out or measures as chords are counted on
// their layers, in the order the layers first had one, and change no total.
void TestTakeOffRules::curves_noted()
{
    QFETCH(std::string, input);
    QFETCH(Curves, curves);
    QFETCH(Entries, totals);
    // None of these inputs sets $INSUNITS, so no unit may be noted either.
    const ReferenceNotes expected{curves, std::nullopt};
    COMPARE_NOTES(reference_notes(input), expected);
    const LayerTotals measured = dxf_measure(input);
    COMPARE_NOTES(notes_of(measured), expected);
    COMPARE_ENTRIES(entries_of(measured), totals, 0.0);
    COMPARE_ENTRIES(entries_of(measured), reference_take_off(input), 0.0);
    // The route for a complete drawing has to note the same curves as the plain measurement.
    const DrawingTakeOff drawing = dxf_measure_drawing(input);
    COMPARE_NOTES(notes_of(drawing.totals), expected);
    for (std::size_t pieces : {2, 5})
        COMPARE_NOTES(notes_of(through_buffer(input, 16, pieces)), expected);
}

// The column is optional because a missing unit and a unit of 0 are different results.
void TestTakeOffRules::units_noted_data()
{
    QTest::addColumn<std::string>("input");
    QTest::addColumn<std::optional<std::int64_t>>("insunits");
    const std::string entities =
        join({entity("LINE", {{"8", "Duvar"}, {"10", "0"}, {"20", "0"}, {"11", "3"}, {"21", "4"}})});
    // Puts the given lines into a HEADER section in front of one measurable line, so a row tests
    // the unit beside real totals.
    const auto header = [&](std::initializer_list<std::string> variables) {
        return drawing({"0", "SECTION", "2", "HEADER"}) + drawing(variables) + drawing({"0", "ENDSEC"}) + entities;
    };
    QTest::newRow("no header") << entities << std::optional<std::int64_t>();
    QTest::newRow("millimetres") << header({"9", "$ACADVER", "1", "AC1015", "9", "$INSUNITS", "70", "4"})
                                 << std::optional<std::int64_t>(4);
    QTest::newRow("metres, white space trimmed")
        << header({"  9", " $INSUNITS ", " 70", "     6"}) << std::optional<std::int64_t>(6);
    QTest::newRow("unitless") << header({"9", "$INSUNITS", "70", "0"}) << std::optional<std::int64_t>(0);
    QTest::newRow("the last value counts")
        << header({"9", "$INSUNITS", "70", "4", "9", "$INSUNITS", "70", "5"}) << std::optional<std::int64_t>(5);
    // "4.0" is not rounded or cut to 4; the value is left out and no unit is noted.
    QTest::newRow("a value that is no whole number")
        << header({"9", "$INSUNITS", "70", "4.0"}) << std::optional<std::int64_t>();
    // The second code 9 names another variable, so the 70 after it no longer belongs to $INSUNITS.
    QTest::newRow("the code 70 of another variable")
        << header({"9", "$INSUNITS", "9", "$LUNITS", "70", "2"}) << std::optional<std::int64_t>();
    QTest::newRow("name in lower case") << header({"9", "$insunits", "70", "4"}) << std::optional<std::int64_t>();
    // The new entity ends the wait for a value. Otherwise its closed flag of 1 would be taken for
    // the unit.
    QTest::newRow("no code 70 before the next entity")
        << drawing({"9", "$INSUNITS", "0", "LWPOLYLINE", "70", "1"}) << std::optional<std::int64_t>();
    // Within an entity that is being measured, a code 9 is not the name of a header variable.
    QTest::newRow("inside a measured entity's body")
        << drawing({"0", "LINE", "9", "$INSUNITS", "70", "4"}) << std::optional<std::int64_t>();
}

// $INSUNITS is taken from the header as it stands, never converted.
void TestTakeOffRules::units_noted()
{
    QFETCH(std::string, input);
    QFETCH(std::optional<std::int64_t>, insunits);
    // The reference, both ways of measuring and the buffered reading must agree. A buffer of 3
    // bytes is shorter than the name $INSUNITS, so the name has to be put together across several
    // fills.
    QCOMPARE(reference_notes(input).insunits, insunits);
    QCOMPARE(dxf_measure(input).notes().insunits, insunits);
    QCOMPARE(dxf_measure_drawing(input).totals.notes().insunits, insunits);
    for (std::size_t buffer : {3, 40})
        for (std::size_t pieces : {1, 4})
            QCOMPARE(through_buffer(input, buffer, pieces).notes().insunits, insunits);
    // Header lines must leave the totals as they are.
    COMPARE_ENTRIES(entries_of(dxf_measure(input)), reference_take_off(input), 0.0);
}

// A missing unit, 0 and numbers outside the known ones share one text. 25 lies just past 24, the
// highest number with a name here, and -4 checks that the sign is not dropped.
void TestTakeOffRules::unit_names_data()
{
    QTest::addColumn<std::optional<std::int64_t>>("insunits");
    QTest::addColumn<QString>("name");
    QTest::newRow("none") << std::optional<std::int64_t>() << QStringLiteral("birim belirtilmemiş");
    QTest::newRow("0") << std::optional<std::int64_t>(0) << QStringLiteral("birim belirtilmemiş");
    QTest::newRow("1") << std::optional<std::int64_t>(1) << QStringLiteral("inç");
    QTest::newRow("4") << std::optional<std::int64_t>(4) << QStringLiteral("milimetre");
    QTest::newRow("5") << std::optional<std::int64_t>(5) << QStringLiteral("santimetre");
    QTest::newRow("6") << std::optional<std::int64_t>(6) << QStringLiteral("metre");
    QTest::newRow("24") << std::optional<std::int64_t>(24) << QStringLiteral("ABD ölçme mili");
    QTest::newRow("25") << std::optional<std::int64_t>(25) << QStringLiteral("birim belirtilmemiş");
    QTest::newRow("-4") << std::optional<std::int64_t>(-4) << QStringLiteral("birim belirtilmemiş");
}

void TestTakeOffRules::unit_names()
{
    QFETCH(std::optional<std::int64_t>, insunits);
    QFETCH(QString, name);
    const std::string_view text = drawing_unit_name(insunits);
    // A string view need not end in a NUL, so its size is passed along with the pointer.
    QCOMPARE(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), name);
}

void TestTakeOffRules::curve_summary_lists_the_kinds()
{
    CurveCounts counts;
    // With nothing counted the summary is empty, not a list of zeros.
    QCOMPARE(curve_summary(counts), std::string());
    counts.add(Curve::Arc, 12);
    counts.add(Curve::Circle, 4);
    counts.add(Curve::BulgedSegment, 3);
    // Kinds with a count of 0 are left out and the rest joined by commas. The remark in brackets
    // goes with the bent segments alone, because those are measured, by their chords, while the
    // other kinds are not.
    QCOMPARE(curve_summary(counts),
             std::string("12 yay, 4 daire, 3 kavisli çoklu çizgi parçası (kiriş olarak ölçüldü)"));
    CurveCounts others;
    others.add(Curve::Ellipse, 1);
    others.add(Curve::Spline, 2);
    others.add(Curve::OldPolyline, 5);
    QCOMPARE(curve_summary(others), std::string("1 elips, 2 spline, 5 eski tip çoklu çizgi"));
    // Adding counts works kind by kind: splines go from 0 to 2, and arcs keep their 12 because
    // `others` has none.
    counts.add(others);
    QCOMPARE(counts[Curve::Spline], 2);
    QCOMPARE(counts[Curve::Arc], 12);
}

// The tests need no window system, so the program runs without a GUI application object. The
// include below is needed because a class with Q_OBJECT is defined in this source file, and its
// generated code has to see that definition.
QTEST_GUILESS_MAIN(TestTakeOffRules)
#include "test_take_off_rules.moc"
