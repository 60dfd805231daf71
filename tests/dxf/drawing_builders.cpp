/*
 * Makes DXF texts for the take-off tests and turns the results into plain values that can be
 * compared and printed. Texts are either put together from listed lines or drawn at random, from
 * loose fragments up to whole drawings with a header. On the other side, LayerTotals is copied
 * into Entries and ReferenceNotes, which the same_ functions compare and describe() prints when a
 * test fails. All random choices come from the generator the caller passes in, so adding or
 * removing a single draw changes the texts that follow for the same seed.
 */
#include "tests/dxf/drawing_builders.h"

#include "core/numbers.h"
#include "dxf/long_names.h"

#include <QStringList>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>

// A drawing from its lines, each followed by `line_break`.
std::string drawing(std::initializer_list<std::string> lines, const std::string &line_break)
{
    // The last line gets its break as well, so a text that has to end without one can't be made
    // here.
    std::string text;
    for (const std::string &line : lines)
        text += line + line_break;
    return text;
}

// The lines of one entity: its type, then code and value pairs.
std::vector<std::string> entity(const std::string &type, CodeValues pairs)
{
    // The pairs are flattened to one line each: "INSERT" with the pair 8 and Kapi gives "0",
    // "INSERT", "8", "Kapi".
    std::vector<std::string> lines = {"0", type};
    for (const auto &[code, value] : pairs) {
        lines.push_back(code);
        lines.push_back(value);
    }
    return lines;
}

std::string join(const std::vector<std::vector<std::string>> &entities, const std::string &line_break)
{
    // Every line ends with the break, the last of each entity included, so the next entity's "0"
    // starts on its own line.
    std::string text;
    for (const auto &lines : entities)
        for (const std::string &line : lines)
            text += line + line_break;
    return text;
}

// The rectangle (0, 0), (4, 0), (4, 3), (0, 3) or the triangle that closes
// back on its start, with the given flag pairs in front of the vertices.
std::vector<std::string> polyline(const std::string &layer, CodeValues flags,
                                  std::initializer_list<std::pair<double, double>> vertices)
{
    std::vector<std::string> lines = {"0", "LWPOLYLINE", "8", layer};
    for (const auto &[code, value] : flags) {
        lines.push_back(code);
        lines.push_back(value);
    }
    // Each x is followed by its own y, so the order of the pairs carries the shape. A polyline is
    // not closed here by repeating a point; that is up to the flags or the vertices given.
    for (const auto &[x, y] : vertices) {
        lines.push_back("10");
        lines.push_back(format_double(x));
        lines.push_back("20");
        lines.push_back(format_double(y));
    }
    return lines;
}

// Built while the program starts, like the entries below, so a global in another source file must
// not read either in its own initialiser.
const std::string first_example = join({
    entity("LINE", {{"8", "Duvar"}, {"10", "0"}, {"20", "0"}, {"11", "3"}, {"21", "4"}}),
    polyline("Doseme", {{"70", "1"}}, {{0, 0}, {4, 0}, {4, 3}, {0, 3}}),
    entity("INSERT", {{"8", "Kapi"}}),
    entity("CIRCLE", {{"8", "Daire"}, {"10", "0"}, {"20", "0"}, {"40", "1"}}),
    {"0", "EOF"},
});

// The line from (0, 0) to (3, 4) is 5 long. The closed 4 by 3 rectangle has 4 + 3 + 4 + 3 = 14
// around and an area of 12, and the insert counts as one piece. The circle's layer "Daire" gets no
// entry. The order is that of the drawing.
const Entries first_example_entries = {
    {"Duvar", 5.0, 0.0, 0},
    {"Doseme", 14.0, 12.0, 0},
    {"Kapi", 0.0, 0.0, 1},
};

// The take-off cut into about `pieces` pieces, whatever the drawing's size.
LayerTotals in_pieces(std::string_view bytes, std::size_t pieces)
{
    // Only the number of pieces is set; the other options keep their defaults, the buffer size
    // among them.
    TakeOffOptions options;
    options.pieces = pieces;
    return dxf_measure_buffered(bytes, options);
}

// The take-off through a read buffer of `buffer_bytes`, cut into `pieces`.
LayerTotals through_buffer(std::string_view bytes, std::size_t buffer_bytes, std::size_t pieces)
{
    TakeOffOptions options;
    options.buffer_bytes = buffer_bytes;
    options.pieces = pieces;
    return dxf_measure_buffered(bytes, options);
}

bool same_double(double a, double b)
{
    // Has to come first: NaNs can differ in their bits and would otherwise be told apart below.
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    // Stricter than ==, which calls 0.0 and -0.0 equal; here they differ by the sign bit.
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

std::string name_text(const LayerTotals &totals, std::string_view name)
{
    // An entry's name is the text itself only if the totals have no table of long names; with a
    // table it has to be looked up there. The result is a string of its own either way.
    return totals.long_names() ? totals.long_names()->text(name) : std::string(name);
}

Entries entries_of(const LayerTotals &totals)
{
    Entries entries;
    // The order of the totals is kept, since same_entries() compares position by position.
    for (const LayerEntry &entry : totals.entries())
        entries.push_back({name_text(totals, entry.name), entry.uzunluk, entry.alan, entry.adet});
    return entries;
}

// A name as a failure shows it: a long one by its start and its length.
QString shown_name(std::string_view name)
{
    constexpr std::size_t shown = 60;
    // Names of up to 120 bytes are shown whole; one of 121 becomes its first 60 and "(121 bytes)".
    // The cut counts bytes, so it can split a character, which affects only the message.
    if (name.size() <= 2 * shown)
        return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    return QStringLiteral("%1... (%2 bytes)")
        .arg(QString::fromUtf8(name.data(), static_cast<qsizetype>(shown)))
        .arg(name.size());
}

QString describe(const Entries &entries)
{
    QStringList parts;
    // 17 significant digits tell any two doubles apart. The comparison is bit for bit, so with
    // fewer digits two lists could fail as different and yet print alike.
    for (const ReferenceEntry &entry : entries)
        parts << QStringLiteral("%1: %2, %3, %4")
                     .arg(shown_name(entry.name))
                     .arg(entry.uzunluk, 0, 'g', 17)
                     .arg(entry.alan, 0, 'g', 17)
                     .arg(entry.adet);
    return QLatin1Char('[') + parts.join(QStringLiteral("; ")) + QLatin1Char(']');
}

// Same names in the same order, same counts, the same doubles bit for bit
// (any NaN equal to any NaN); lengths within `tolerance` when it is given.
bool same_entries(const Entries &a, const Entries &b, double tolerance)
{
    // Checked first, as the loop reads both lists by the same index.
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].name != b[i].name || a[i].adet != b[i].adet || !same_double(a[i].alan, b[i].alan))
            return false;
        // The tolerance loosens the length only; areas are compared exactly above in either case.
        // With 0.001, lengths 5 and 5.0005 pass; with 0 they have to match in every bit.
        if (tolerance > 0.0 ? std::fabs(a[i].uzunluk - b[i].uzunluk) > tolerance
                            : !same_double(a[i].uzunluk, b[i].uzunluk))
            return false;
    }
    return true;
}

// Pieces random inputs are made of: the codes and values that matter,
// numbers of every form, every line break, the white space that is trimmed
// and some that is not, the byte-order mark and bytes that are no UTF-8.
namespace {

// An entry listed twice, such as "0", is drawn twice as often. Pieces are strung together with
// nothing between them, so "1" and "0" can also meet as "10".
const std::vector<std::string> pieces = {
    "0",
    "8",
    "10",
    "20",
    "11",
    "21",
    "70",
    "42",
    "5",
    "  0",
    " 10",
    " 20",
    "100",
    "LINE",
    "LWPOLYLINE",
    "INSERT",
    "CIRCLE",
    "line",
    "EOF",
    "Duvar",
    "Çatı",
    "İskele",
    "",
    "1",
    "129",
    "-1",
    "+3",
    "1.0",
    "0",
    "128",
    "2",
    "abc",
    "inf",
    "-nan",
    "1e3",
    "2.5E-2",
    ".5",
    "7.",
    "12345.678901234567",
    "-9302.925645235107",
    "0.000123",
    "1,5",
    "0x10",
    "1_0",
    "99999999999999999999",
    "\n",
    "\r",
    "\r\n",
    "\v",
    "\f",
    "\x1c",
    "\x1d",
    "\x1e",
    "\xc2\x85",
    "\xe2\x80\xa8",
    "\xe2\x80\xa9",
    " ",
    "\t",
    "\x1f",
    "\xc2\xa0",
    "\xe1\x9a\x80",
    "\xe2\x80\x80",
    "\xe2\x80\x8a",
    "\xe2\x80\xaf",
    "\xe2\x81\x9f",
    "\xe3\x80\x80",
    "\xe2\x80\x8b",
    "\xef\xbb\xbf",
    "\x01",
    "\xff",
    "\x80",
    "\xc2",
    "\xe2\x80",
    "\xf0\x90\x80",
    "\xed\xa0\x80",
    "\xc0\xaf",
    "\xf4\x90\x80\x80",
    "\xfc",
    "\xe7",
};

} // namespace

std::string random_soup(std::mt19937_64 &random)
{
    std::string text;
    // From 0 to 119 pieces, so the empty text comes up too.
    const int count = static_cast<int>(random() % 120);
    for (int i = 0; i < count; ++i) {
        // About one piece in sixteen is a single byte of any value, zero included, so the list
        // above does not limit what can appear.
        if (random() % 16 == 0)
            text += static_cast<char>(random() % 256);
        else
            text += pieces[random() % pieces.size()];
    }
    return text;
}

// A well-formed drawing of random entities whose lines carry random breaks
// and random white space, with numbers of every form.
std::string random_drawing(std::mt19937_64 &random)
{
    const std::vector<std::string> breaks = {"\n",   "\r\n", "\r",       "\v",           "\f",          "\x1c",
                                             "\x1d", "\x1e", "\xc2\x85", "\xe2\x80\xa8", "\xe2\x80\xa9"};
    // Three of the nine are empty, so that plain lines stay common.
    const std::vector<std::string> spaces = {"", "", "", " ", "  ", "\t", "\xc2\xa0", "\xe3\x80\x80", "\x1f"};
    const std::vector<std::string> layers = {"0", "Duvar",     "DUVAR",     "Çatı",      "İskele",
                                             "",  "Zemin Kat", "Duvar\xfc", "Duvar\xe7", "\xef\xbb\xbfKapi"};
    const std::vector<std::string> types = {"LINE", "LINE", "LWPOLYLINE", "LWPOLYLINE", "INSERT", "CIRCLE", "TEXT"};
    const std::vector<std::string> codes = {"10", "20", "11", "21", "70", "42", "30", "8", "5", "90"};
    const std::string line_break = breaks[random() % breaks.size()];
    // One drawing in four picks a new break for every line; the others use the one drawn above
    // throughout.
    const bool mixed_breaks = random() % 4 == 0;
    auto number = [&random]() -> std::string {
        // The range is about -16216 to 37838. Dividing by 37 leaves most values without a short
        // decimal form, so they need many digits.
        const double value = (static_cast<double>(random() % 2000000) - 600000.0) / 37.0;
        switch (random() % 8) {
        case 0:
            return std::to_string(static_cast<long long>(value));
        case 1: {
            char text[40];
            std::snprintf(text, sizeof text, "%.16g", value);
            return text;
        }
        case 2: {
            char text[40];
            // The longest text here has a sign, five digits, a point and twelve decimals, 19
            // characters in all, well within the 40 bytes.
            std::snprintf(text, sizeof text, "%.12f", value);
            return text;
        }
        case 3: {
            char text[40];
            std::snprintf(text, sizeof text, "%.3e", value);
            return text;
        }
        case 4:
            return random() % 2 ? "inf" : "nan";
        case 5:
            // Not a number at all, so the reader also meets coordinates it can't parse.
            return "x" + std::to_string(random() % 10);
        default:
            return format_double(value);
        }
    };
    std::string text;
    // White space goes on both sides of codes as well as values, so neither can be matched without
    // trimming.
    auto line = [&](const std::string &content) {
        text += spaces[random() % spaces.size()] + content + spaces[random() % spaces.size()];
        text += mixed_breaks ? breaks[random() % breaks.size()] : line_break;
    };
    const int entities = static_cast<int>(random() % 40);
    for (int e = 0; e < entities; ++e) {
        line("0");
        line(types[random() % types.size()]);
        // Up to 13 pairs with codes drawn independently: a "10" may lack its "20", and a layer may
        // be absent or given twice.
        const int pairs = static_cast<int>(random() % 14);
        for (int p = 0; p < pairs; ++p) {
            const std::string &code = codes[random() % codes.size()];
            line(code);
            if (code == "8")
                line(layers[random() % layers.size()]);
            else if (code == "70")
                line(std::to_string(static_cast<int>(random() % 300) - 20));
            else
                line(number());
        }
    }
    // One text in three is cut at any byte, even inside a line or a character. The + 1 lets the
    // full length come up and keeps the divisor from being 0 when the text is empty.
    if (random() % 3 == 0)
        text.resize(random() % (text.size() + 1));
    return text;
}

ReferenceNotes notes_of(const LayerTotals &totals)
{
    ReferenceNotes notes;
    // Layer names go through name_text() here too, so that notes and entries spell a long name the
    // same way.
    for (const LayerCurves &layer : totals.notes().curves.layers())
        notes.curves.push_back({name_text(totals, layer.layer), layer.counts.of});
    notes.insunits = totals.notes().insunits;
    return notes;
}

bool same_notes(const ReferenceNotes &a, const ReferenceNotes &b)
{
    // A unit that is absent differs from any given one, and two absent ones are equal. The sizes
    // must agree before the loop indexes both lists.
    if (a.insunits != b.insunits || a.curves.size() != b.curves.size())
        return false;
    for (std::size_t i = 0; i < a.curves.size(); ++i)
        if (a.curves[i].layer != b.curves[i].layer || a.curves[i].counts != b.curves[i].counts)
            return false;
    return true;
}

QString describe(const ReferenceNotes &notes)
{
    QStringList parts;
    // The units are always the first part, so a drawing with no curves still prints something,
    // such as "[no units]".
    parts << (notes.insunits ? QStringLiteral("units %1").arg(*notes.insunits) : QStringLiteral("no units"));
    for (const ReferenceCurves &layer : notes.curves) {
        QStringList counts;
        for (const std::int64_t count : layer.counts)
            counts << QString::number(count);
        parts << QStringLiteral("%1: %2").arg(shown_name(layer.layer), counts.join(QLatin1Char(' ')));
    }
    return QLatin1Char('[') + parts.join(QStringLiteral("; ")) + QLatin1Char(']');
}

std::string random_curved_drawing(std::mt19937_64 &random)
{
    const std::vector<std::string> breaks = {"\n", "\r\n", "\r", "\xe2\x80\xa8", "\xc2\x85"};
    const std::vector<std::string> spaces = {"", "", "", " ", "\t"};
    // Some names are split in two because a hex escape takes in every hex digit that follows:
    // written in one piece, the E of "EME" or the a of "at" would become part of the escape.
    const std::vector<std::string> layers = {"0",
                                             "Duvar",
                                             "Yay",
                                             "Çatı",
                                             "",
                                             "Duvar\xfc",
                                             "D\xd6\xde"
                                             "EME",
                                             "DEME",
                                             "KAP\xdd",
                                             "\xc7"
                                             "at\xfd"};
    const std::vector<std::string> types = {"ARC",    "CIRCLE", "ELLIPSE",    "SPLINE",     "POLYLINE",
                                            "VERTEX", "SEQEND", "LWPOLYLINE", "LWPOLYLINE", "LINE",
                                            "INSERT", "TEXT",   "arc",        "HATCH"};
    const std::vector<std::string> codes = {"10", "20", "42", "42", "70", "8", "40", "9", "90"};
    // Zero is written in three ways, "0", "0.0" and "-0", next to real bulges and values that are
    // no usable number.
    const std::vector<std::string> bulges = {"0", "0.0", "1", "-0.414", "x", "nan", "0.5", "-0"};
    const std::vector<std::string> variables = {"$INSUNITS", "$ACADVER",     "$INSUNITS", "$MEASUREMENT",
                                                "$insunits", "$DWGCODEPAGE", "$ACADVER",  "$DWGCODEPAGE"};
    const std::vector<std::string> versions = {"AC1015", "AC1018", "AC1021", "AC1009", "AC1032", "ac1015"};
    const std::vector<std::string> code_pages = {"ANSI_1254", "ANSI_1254", "ANSI_1252", "ANSI_1251", "UTF-8"};
    const std::vector<std::string> flags = {"0", "1", "4", "5", "6", "129", "-1", "1.0", "x", "", "99999999999"};
    const std::string line_break = breaks[random() % breaks.size()];
    std::string text;
    auto line = [&](const std::string &content) {
        text += spaces[random() % spaces.size()] + content + spaces[random() % spaces.size()] + line_break;
    };
    // Three drawings in four start with a header; the rest begin straight with the entities, if
    // there are any.
    if (random() % 4 != 0) {
        line("0");
        line("SECTION");
        line("2");
        line("HEADER");
        for (int v = static_cast<int>(random() % 6); v > 0; --v) {
            const std::string &variable = variables[random() % variables.size()];
            line("9");
            line(variable);
            // Zero to two pairs, so a variable may have no value or a second one. The count is
            // drawn once, as the loop starts.
            for (int p = static_cast<int>(random() % 3); p > 0; --p) {
                // Three times in four the variable gets a value of its own kind; otherwise it
                // falls to the last branch and gets a flag, possibly under the wrong code.
                if (variable == "$ACADVER" && random() % 4 != 0) {
                    line("1");
                    line(versions[random() % versions.size()]);
                } else if (variable == "$DWGCODEPAGE" && random() % 4 != 0) {
                    line("3");
                    line(code_pages[random() % code_pages.size()]);
                } else {
                    line(random() % 4 ? "70" : "1");
                    line(flags[random() % flags.size()]);
                }
            }
        }
        line("0");
        line("ENDSEC");
    }
    // The entities follow without a SECTION of their own, and there may be none.
    const int entities = static_cast<int>(random() % 40);
    for (int e = 0; e < entities; ++e) {
        line("0");
        line(types[random() % types.size()]);
        for (int p = static_cast<int>(random() % 14); p > 0; --p) {
            const std::string &code = codes[random() % codes.size()];
            line(code);
            if (code == "8")
                line(layers[random() % layers.size()]);
            else if (code == "42")
                line(bulges[random() % bulges.size()]);
            else if (code == "70")
                line(flags[random() % flags.size()]);
            else if (code == "9")
                line(variables[random() % variables.size()]);
            else
                line(std::to_string(static_cast<int>(random() % 200) - 50));
        }
    }
    // The cut can fall inside the header too, which leaves an open section and no entities.
    if (random() % 3 == 0)
        text.resize(random() % (text.size() + 1));
    return text;
}
