/*
 * Checks the DXF take-off, which gives a length, an area and an insert count per layer, by
 * comparing its results with hand-written totals, a reference take-off and the C library, mostly
 * bit for bit. Inputs are built from literal lines or by seeded random generators, then measured
 * in one pass, in pieces and through small read buffers. Results become Entries, so that one
 * comparison serves both take-offs. For geometry, a sink records what the take-off reports, and a
 * walk follows that recording in file order through the preview. Seeds are constants or come from
 * the test row, so a failing case can be run again.
 */
#include "core/file_error.h"
#include "core/numbers.h"
#include "dxf/block_source.h"
#include "dxf/coordinate.h"
#include "dxf/drawing/preview_sink.h"
#include "dxf/dxf_reader.h"
#include "dxf/layer_records.h"
#include "dxf/parallel_take_off.h"
#include "dxf/planar_distance.h"
#include "tests/dxf/reference_take_off.h"
#include "tests/support/test_files.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <tuple>
#include <vector>

using Entries = std::vector<ReferenceEntry>;
// The macro specialises a Qt template, so it has to stand at global scope, outside the anonymous
// namespace below. It lets take_off_data() keep Entries in a test column and take_off() fetch
// them.
Q_DECLARE_METATYPE(Entries)

namespace {

// Infinite and not-a-number totals are expected results here, not errors: coordinates such as
// "-inf" and "NaN" are read as numbers and run through to the layer's sums.
constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr double not_a_number = std::numeric_limits<double>::quiet_NaN();

// A drawing from its lines, each followed by `line_break`.
std::string drawing(std::initializer_list<std::string> lines, const std::string &line_break = "\n")
{
    // The last line gets a break too. Rows about a text that ends without one therefore write
    // their input as a plain string.
    std::string text;
    for (const std::string &line : lines)
        text += line + line_break;
    return text;
}

// The lines of one entity: its type, then code and value pairs.
std::vector<std::string> entity(const std::string &type, std::initializer_list<std::pair<std::string, std::string>> pairs)
{
    // A value may be any text, also one that is no number. Nothing is checked here, so malformed
    // entities are built the same way as good ones.
    std::vector<std::string> lines = {"0", type};
    for (const auto &[code, value] : pairs) {
        lines.push_back(code);
        lines.push_back(value);
    }
    return lines;
}

// Flattens entities into one text with the break of the caller's choice, so that the same entities
// can be measured under LF, CR LF and the other breaks while the expected totals stay the same.
std::string join(const std::vector<std::vector<std::string>> &entities, const std::string &line_break = "\n")
{
    std::string text;
    for (const auto &lines : entities)
        for (const std::string &line : lines)
            text += line + line_break;
    return text;
}

// The rectangle (0, 0), (4, 0), (4, 3), (0, 3) or the triangle that closes
// back on its start, with the given flag pairs in front of the vertices.
std::vector<std::string> polyline(const std::string &layer,
                                  std::initializer_list<std::pair<std::string, std::string>> flags,
                                  std::initializer_list<std::pair<double, double>> vertices)
{
    // The flags go in front of the vertices. A row that needs code 70 after them has to list its
    // lines with drawing() instead.
    std::vector<std::string> lines = {"0", "LWPOLYLINE", "8", layer};
    for (const auto &[code, value] : flags) {
        lines.push_back(code);
        lines.push_back(value);
    }
    for (const auto &[x, y] : vertices) {
        lines.push_back("10");
        // Infinity passes through here as well: the row with an infinite coordinate relies on
        // format_double() writing it in a form that the reader takes as a number.
        lines.push_back(format_double(x));
        lines.push_back("20");
        lines.push_back(format_double(y));
    }
    return lines;
}

// The LINE runs from (0, 0) to (3, 4), length 5. The closed 4 by 3 rectangle gives 14 and area 12,
// and the INSERT counts 1. CIRCLE and EOF are not measured, so the layer Daire gets no entry at
// all.
const std::string first_example = join({
    entity("LINE", {{"8", "Duvar"}, {"10", "0"}, {"20", "0"}, {"11", "3"}, {"21", "4"}}),
    polyline("Doseme", {{"70", "1"}}, {{0, 0}, {4, 0}, {4, 3}, {0, 3}}),
    entity("INSERT", {{"8", "Kapi"}}),
    entity("CIRCLE", {{"8", "Daire"}, {"10", "0"}, {"20", "0"}, {"40", "1"}}),
    {"0", "EOF"},
});

// Entries stand in the order in which their layers first appear in the drawing, and same_entries()
// checks that order too. The three numbers are length, area and count.
const Entries first_example_entries = {
    {"Duvar", 5.0, 0.0, 0},
    {"Doseme", 14.0, 12.0, 0},
    {"Kapi", 0.0, 0.0, 1},
};

// The take-off cut into about `pieces` pieces, whatever the drawing's size.
LayerTotals in_pieces(std::string_view bytes, std::size_t pieces)
{
    // The buffer size stays at its default, so a failure here but not in a single pass points at
    // the cuts between pieces.
    TakeOffOptions options;
    options.pieces = pieces;
    return dxf_measure(bytes, options);
}

// The take-off through a read buffer of `buffer_bytes`, cut into `pieces`.
LayerTotals through_buffer(std::string_view bytes, std::size_t buffer_bytes, std::size_t pieces)
{
    // With a buffer of one byte and three pieces, both kinds of boundary fall inside lines, pairs
    // and multi-byte characters at once.
    TakeOffOptions options;
    options.buffer_bytes = buffer_bytes;
    options.pieces = pieces;
    return dxf_measure(bytes, options);
}

// Compares the bit patterns, because == would take 0.0 and -0.0 for equal and would find a NaN
// unequal to itself. NaNs are handled first, since their sign and payload may differ between two
// ways of computing the same sum.
bool same_double(double a, double b)
{
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// Keeps the order of the totals, which is part of what is compared. Both take-offs end up as
// Entries, so neither needs a comparison of its own.
Entries entries_of(const LayerTotals &totals)
{
    Entries entries;
    for (const LayerEntry &entry : totals.entries())
        entries.push_back({entry.name, entry.uzunluk, entry.alan, entry.adet});
    return entries;
}

// Seventeen significant digits tell any two different finite doubles apart, so two sums that
// differ in their last bit also look different in the failure message. The name is passed with its
// size because a layer name may contain a NUL.
QString describe(const Entries &entries)
{
    QStringList parts;
    for (const ReferenceEntry &entry : entries)
        parts << QStringLiteral("%1: %2, %3, %4")
                     .arg(QString::fromUtf8(entry.name.data(), static_cast<qsizetype>(entry.name.size())))
                     .arg(entry.uzunluk, 0, 'g', 17)
                     .arg(entry.alan, 0, 'g', 17)
                     .arg(entry.adet);
    return QLatin1Char('[') + parts.join(QStringLiteral("; ")) + QLatin1Char(']');
}

// Same names in the same order, same counts, the same doubles bit for bit
// (any NaN equal to any NaN); lengths within `tolerance` when it is given.
bool same_entries(const Entries &a, const Entries &b, double tolerance = 0.0)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].name != b[i].name || a[i].adet != b[i].adet || !same_double(a[i].alan, b[i].alan))
            return false;
        // The tolerance covers the length alone. Names, counts and areas have to match exactly
        // even when it is given, as for the self-crossing polyline, whose length holds a square
        // root and whose area is exactly 0.
        if (tolerance > 0.0 ? std::fabs(a[i].uzunluk - b[i].uzunluk) > tolerance
                            : !same_double(a[i].uzunluk, b[i].uzunluk))
            return false;
    }
    return true;
}

// A macro and not a function, because QFAIL has to report the caller's line and return from the
// caller. Each argument is evaluated once into a local, as it is usually a whole take-off. The
// do-while makes it one statement, so it can be the body of a loop without braces. An argument
// with commas inside braces needs parentheses around it.
#define COMPARE_ENTRIES(actual, expected, tolerance)                                              \
    do {                                                                                          \
        const Entries actual_ = (actual);                                                         \
        const Entries expected_ = (expected);                                                     \
        if (!same_entries(actual_, expected_, tolerance))                                         \
            QFAIL(qPrintable(QStringLiteral("got %1, expected %2")                                \
                                 .arg(describe(actual_), describe(expected_))));                  \
    } while (false)

// Pieces random inputs are made of: the codes and values that matter,
// numbers of every form, every line break, the white space that is trimmed
// and some that is not, the byte-order mark and bytes that are no UTF-8.
const std::vector<std::string> pieces = {
    "0", "8", "10", "20", "11", "21", "70", "42", "5", "  0", " 10", " 20", "100",
    "LINE", "LWPOLYLINE", "INSERT", "CIRCLE", "line", "EOF", "Duvar", "Çatı", "İskele", "",
    "1", "129", "-1", "+3", "1.0", "0", "128", "2", "abc", "inf", "-nan", "1e3", "2.5E-2", ".5", "7.",
    "12345.678901234567", "-9302.925645235107", "0.000123", "1,5", "0x10", "1_0", "99999999999999999999",
    "\n", "\r", "\r\n", "\v", "\f", "\x1c", "\x1d", "\x1e", "\xc2\x85", "\xe2\x80\xa8", "\xe2\x80\xa9",
    " ", "\t", "\x1f", "\xc2\xa0", "\xe1\x9a\x80", "\xe2\x80\x80", "\xe2\x80\x8a", "\xe2\x80\xaf",
    "\xe2\x81\x9f", "\xe3\x80\x80", "\xe2\x80\x8b", "\xef\xbb\xbf", "\x01",
    "\xff", "\x80", "\xc2", "\xe2\x80", "\xf0\x90\x80", "\xed\xa0\x80", "\xc0\xaf", "\xf4\x90\x80\x80",
    "\xfc", "\xe7",
};

// Nothing is put between the parts, so codes and values run together unless a break happens to be
// drawn. The result is mostly malformed text, which the reader has to treat exactly as the
// reference does.
std::string random_soup(std::mt19937_64 &random)
{
    std::string text;
    // From 0 to 119 parts, so an empty text is among the inputs.
    const int count = static_cast<int>(random() % 120);
    for (int i = 0; i < count; ++i) {
        // One part in sixteen is a raw byte of any value, which reaches broken sequences and
        // control characters that the list does not name.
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
    // The same breaks as in line_ends_data(). Here they meet random contents, padding and
    // truncation instead of a regular drawing.
    const std::vector<std::string> breaks = {"\n", "\r\n", "\r", "\v", "\f", "\x1c", "\x1d", "\x1e",
                                             "\xc2\x85", "\xe2\x80\xa8", "\xe2\x80\xa9"};
    // Three of the nine choices are empty, so about a third of the line ends carry no white space
    // on a given side.
    const std::vector<std::string> spaces = {"", "", "", " ", "  ", "\t", "\xc2\xa0", "\xe3\x80\x80", "\x1f"};
    // The two names that end in a byte that is no UTF-8 lose it and fall together with Duvar,
    // while DUVAR stays a layer of its own. The name that begins with a byte-order mark keeps it,
    // as the mark is not trimmed.
    const std::vector<std::string> layers = {"0", "Duvar", "DUVAR", "Çatı", "İskele", "", "Zemin Kat",
                                             "Duvar\xfc", "Duvar\xe7", "\xef\xbb\xbfKapi"};
    // LINE and LWPOLYLINE stand twice to be drawn more often: four entities in seven have a length
    // to measure, one is an INSERT and two are of types that are ignored.
    const std::vector<std::string> types = {"LINE", "LINE", "LWPOLYLINE", "LWPOLYLINE", "INSERT", "CIRCLE", "TEXT"};
    // Codes 30, 42, 5 and 90 play no part in the take-off. They stand between the ones that do, so
    // that skipping a pair is exercised inside entities.
    const std::vector<std::string> codes = {"10", "20", "11", "21", "70", "42", "30", "8", "5", "90"};
    const std::string line_break = breaks[random() % breaks.size()];
    // Three drawings in four keep one break throughout, as real files do. In the others each line
    // draws its own, so different breaks follow one another.
    const bool mixed_breaks = random() % 4 == 0;
    auto number = [&random]() -> std::string {
        // Values run from about -16216 to 37838. Dividing by 37 gives mostly fractions without an
        // exact binary or short decimal form, so rounding differences between two readings of a
        // number would show.
        const double value = (static_cast<double>(random() % 2000000) - 600000.0) / 37.0;
        // Cases 6 and 7 fall to the default, so a quarter of the numbers come from
        // format_double(). The others are whole, in fixed or exponent notation, non-finite, or no
        // number at all.
        switch (random() % 8) {
        case 0: return std::to_string(static_cast<long long>(value));
        case 1: {
            char text[40];
            std::snprintf(text, sizeof text, "%.16g", value);
            return text;
        }
        case 2: {
            char text[40];
            std::snprintf(text, sizeof text, "%.12f", value);
            return text;
        }
        case 3: {
            char text[40];
            std::snprintf(text, sizeof text, "%.3e", value);
            return text;
        }
        case 4: return random() % 2 ? "inf" : "nan";
        // Text such as "x3" is no number. It still counts as a coordinate that is present, with
        // the value 0, unlike a coordinate that is missing.
        case 5: return "x" + std::to_string(random() % 10);
        default: return format_double(value);
        }
    };
    std::string text;
    // Adds one line with white space drawn separately for each side, so codes, types, layer names
    // and numbers all have to be trimmed before they are used.
    auto line = [&](const std::string &content) {
        text += spaces[random() % spaces.size()] + content + spaces[random() % spaces.size()];
        text += mixed_breaks ? breaks[random() % breaks.size()] : line_break;
    };
    const int entities = static_cast<int>(random() % 40);
    for (int e = 0; e < entities; ++e) {
        line("0");
        line(types[random() % types.size()]);
        // From 0 to 13 pairs in random order, so a LINE often lacks a coordinate, codes repeat,
        // and a vertex's X may come without its Y.
        const int pairs = static_cast<int>(random() % 14);
        for (int p = 0; p < pairs; ++p) {
            const std::string &code = codes[random() % codes.size()];
            line(code);
            // Values suit their code: a layer name for 8, a whole number from -20 to 279 for 70,
            // which gives odd, even and negative flags, and some numeral for the rest.
            if (code == "8")
                line(layers[random() % layers.size()]);
            else if (code == "70")
                line(std::to_string(static_cast<int>(random() % 300) - 20));
            else
                line(number());
        }
    }
    // A third of the drawings are cut at an arbitrary byte, from nothing to the full length. The
    // cut may fall within a number, a character, a CR LF or a pair, and what is left must be
    // measured like any other text.
    if (random() % 3 == 0)
        text.resize(random() % (text.size() + 1));
    return text;
}


// A sink that records every counted entity with its contribution and, when
// it wants geometry, what it was measured from.
template <bool geometry>
class RecordingSink {
public:
    // Being a compile-time constant, it lets a template leave the geometry out altogether.
    // check_contributions() records with both values, so the sums have to agree whether geometry
    // is asked for or not.
    static constexpr bool wants_geometry = geometry;

    // Owns its layer name and points. The handlers receive views and spans, and the recording is
    // read long after those calls have returned.
    struct Entity {
        std::string layer;
        Contribution contribution;
        char type = ' '; // L, P or I
        std::vector<Point> points; // a complete LINE's two, an LWPOLYLINE's, an INSERT's one
        bool closed = false;
    };

    // Starts empty. A piece's recording is appended to an earlier one by merge(), so anything put
    // in here would turn up again in the joined result.
    static RecordingSink for_piece() { return {}; }

    void line(std::string_view layer, const Contribution &c, const LineGeometry &g)
    {
        // An incomplete LINE is recorded as well, with no points, because it still brings its
        // layer into the totals with a length of 0. Leaving it out would lose layers that have
        // nothing else.
        record(layer, c, 'L').points = g.complete ? std::vector<Point>{g.start, g.end} : std::vector<Point>{};
    }
    void polyline(std::string_view layer, const Contribution &c, const PolylineGeometry &g)
    {
        // The reference is used before anything else is recorded; another record() could move the
        // entities in memory and leave it dangling.
        Entity &entity = record(layer, c, 'P');
        entity.points.assign(g.vertices.begin(), g.vertices.end());
        entity.closed = g.closed;
    }
    void insert(std::string_view layer, const Contribution &c, const InsertGeometry &g)
    {
        // An INSERT that gives no coordinates arrives with the point (0, 0), so it has one point
        // in every case and the walk looks for a marker for it.
        record(layer, c, 'I').points = {g.at};
    }
    void layer_entry(const LayerTableEntry &entry)
    {
        // Kept even without a colour, with has_colour telling the two cases apart: an entry whose
        // colour is no number comes as false and 0.
        layers.push_back({std::string(entry.name), entry.has_colour, entry.colour});
    }
    void merge(RecordingSink &&later)
    {
        // Appends the later recording behind this one. The order is what makes the result useful:
        // summed() and the preview walk both depend on the entities standing in file order.
        entities.insert(entities.end(), later.entities.begin(), later.entities.end());
        layers.insert(layers.end(), later.layers.begin(), later.layers.end());
    }

    std::vector<Entity> entities;
    std::vector<std::tuple<std::string, bool, std::int64_t>> layers;

private:
    // Returns the new entity so that a handler can add its points. The reference holds until the
    // next entity is recorded.
    Entity &record(std::string_view layer, const Contribution &c, char type)
    {
        return entities.emplace_back(Entity{std::string(layer), c, type, {}, false});
    }
};

// Adds a recorded entity's contribution to its layer's sums, by plain
// addition; a layer met first goes last.
template <class Entity>
void add_contribution(Entries &entries, const Entity &entity)
{
    // A linear search keeps the entries in order of first appearance without a second index. Names
    // are compared byte for byte, as layers that differ in case are different layers.
    auto found = std::find_if(entries.begin(), entries.end(),
                              [&](const ReferenceEntry &entry) { return entry.name == entity.layer; });
    // insert() returns an iterator to the new entry, which is needed since the old one is invalid
    // after the vector grows. The new entry's sums start at zero.
    if (found == entries.end())
        found = entries.insert(entries.end(), ReferenceEntry{entity.layer});
    // One addition per entity. Rounding depends on the order of additions, so a comparison without
    // tolerance also demands that the take-off adds its entities in file order. A polyline's
    // contribution is already the finished sum over its own segments.
    found->uzunluk += entity.contribution.length;
    found->alan += entity.contribution.area;
    found->adet += entity.contribution.count;
}

// The contributions added up per layer in file order.
template <class Sink>
Entries summed(const Sink &sink)
{
    // Entities that contribute nothing are added too, because they decide which layers exist and
    // in what order.
    Entries entries;
    for (const auto &entity : sink.entities)
        add_contribution(entries, entity);
    return entries;
}

// Runs the take-off with the given sink over bytes in memory and returns the sink after its pieces
// were joined. The reader is a local, so it lives until the take-off is over.
template <class Sink>
Sink recorded(std::string_view bytes, std::size_t buffer_bytes, std::size_t pieces)
{
    const std::unique_ptr<dxf::ByteReader> reader = dxf::memory_reader(bytes);
    TakeOffOptions options;
    options.buffer_bytes = buffer_bytes;
    options.pieces = pieces;
    return dxf::take_off<Sink>(*reader, options);
}

// Each entity's geometry gives its contribution again, bit for bit.
bool geometry_gives_contributions(const RecordingSink<true> &sink, QString &problem)
{
    for (std::size_t i = 0; i < sink.entities.size(); ++i) {
        const auto &entity = sink.entities[i];
        // Starts at zero and stays there for an incomplete LINE, whose contribution therefore has
        // to be exactly zero as well.
        ReferenceShape shape;
        std::int64_t count = 0;
        if (entity.type == 'L' && entity.points.size() == 2) {
            // std::hypot is the yardstick for the distance the take-off computes itself, so the
            // two can be compared bit for bit. A LINE from (1, 2) to (4, 6) gives 5.
            shape.length = std::hypot(entity.points[1].x - entity.points[0].x, entity.points[1].y - entity.points[0].y);
        } else if (entity.type == 'P') {
            std::vector<std::pair<double, double>> vertices;
            for (const Point &p : entity.points)
                vertices.emplace_back(p.x, p.y);
            // Computes length and area from the recorded vertices with the reference's own
            // routine, so the compensated summation is checked along with the geometry.
            shape = reference_polyline(vertices, entity.closed);
        } else if (entity.type == 'I') {
            count = 1;
        }
        // Area and count are compared for all types: a LINE must not bring an area, and a polyline
        // must not be counted.
        if (!same_double(shape.length, entity.contribution.length) || !same_double(shape.area, entity.contribution.area)
            || count != entity.contribution.count) {
            problem = QStringLiteral("entity %1 (%2) on %3").arg(i).arg(QLatin1Char(entity.type))
                          .arg(QString::fromStdString(entity.layer));
            return false;
        }
    }
    return true;
}

// Walks a preview's geometry along the recorded entities in file order:
// each counted entity must be the next primitive of its kind on its layer,
// or have added nothing, or be one of the primitives that could not be
// drawn. The contributions of the entities found in the geometry, summed
// per layer, are then compared with the preview's totals.
class GeometryWalk {
public:
    // Keeps a reference to the geometry, which has to outlive the walk. The tolerance is a
    // distance per coordinate, as given by single_precision_reach().
    GeometryWalk(const DrawingGeometry &geometry, double tolerance) : geometry_(geometry), tolerance_(tolerance)
    {
        // One set of cursors per layer, under the same index as the geometry's layers. Entities of
        // different layers alternate in the file, so each layer has to remember its own place.
        cursors_.resize(geometry.layers().size());
    }

    // False with `problem` set when the entity is not where it should be.
    bool take(const RecordingSink<true>::Entity &entity, QString &problem)
    {
        // The layer is looked up first, since a layer has to exist even when its entities leave
        // nothing to draw.
        const std::optional<std::size_t> layer = geometry_.find_layer(entity.layer);
        if (!layer) {
            problem = QStringLiteral("layer %1 missing").arg(QString::fromStdString(entity.layer));
            return false;
        }
        // An entity without geometry may not have a contribution, or the totals would hold
        // something the preview cannot show. A NaN is unequal to 0.0, so it counts as a
        // contribution here.
        if (!drawn(entity)) {
            // Nothing to draw, so nothing may have been added.
            if (entity.contribution.length != 0.0 || entity.contribution.area != 0.0) {
                problem = QStringLiteral("an entity with a contribution but no geometry");
                return false;
            }
            add_contribution(sums_, entity);
            return true;
        }
        // A failed match leaves the cursor where it is. An entity that was left out of the
        // geometry therefore does not put the following ones out of step.
        if (!found(entity, *layer)) {
            if (!may_be_unshown(entity)) {
                problem = QStringLiteral("an entity not in the geometry");
                return false;
            }
            // Counted here and compared with the geometry's own number in all_taken(), so leaving
            // a point out is accepted just as often as the geometry admits to it.
            ++unshown_;
        }
        add_contribution(sums_, entity);
        return true;
    }

    // Whether every primitive of the geometry was an entity.
    bool all_taken() const
    {
        // take() notices a surplus primitive when the next entity of its kind fails to match. A
        // surplus at the end of a list has no next entity, so it shows only here, as a cursor
        // short of the list's size.
        for (std::size_t i = 0; i < cursors_.size(); ++i) {
            const LayerGeometry &layer = geometry_.layers()[i];
            const Cursor &at = cursors_[i];
            if (at.segment != layer.segments.size() || at.open != layer.open_polylines.size() ||
                at.closed != layer.closed_polylines.size() || at.marker != layer.markers.size())
                return false;
        }
        return unshown_ == geometry_.unshown();
    }

    // Meaningful once all entities were taken; check_preview() then expects them to equal the
    // preview's totals bit for bit.
    const Entries &sums() const { return sums_; }

private:
    // Each kind of primitive has its own list in a layer, so file order can be checked within a
    // kind but not between, say, the markers and the segments of a layer.
    struct Cursor {
        std::size_t segment = 0, open = 0, closed = 0, marker = 0;
    };

    // A polyline of one vertex or none has nothing to draw, and neither has a LINE with a missing
    // coordinate. An INSERT is drawn in any case, at (0, 0) when it gives no point.
    static bool drawn(const RecordingSink<true>::Entity &entity)
    {
        return entity.type == 'I' || (entity.type == 'L' && entity.points.size() == 2) ||
               (entity.type == 'P' && entity.points.size() >= 2);
    }

    // Points beyond single precision, or not finite, are left out.
    static bool may_be_unshown(const RecordingSink<true>::Entity &entity)
    {
        // Single precision ends near 3.4e38, so the bound of 1e37 lies well below. Beyond it an
        // entity is allowed to be missing, not required to be: found() is asked first.
        return std::any_of(entity.points.begin(), entity.points.end(), [](const Point &p) {
            return !std::isfinite(p.x) || !std::isfinite(p.y) || std::fabs(p.x) > 1e37 || std::fabs(p.y) > 1e37;
        });
    }

    bool same(DrawingPoint kept, const Point &measured) const
    {
        // Kept points are relative to the geometry's origin, so the origin is added back first. A
        // point that is not finite makes the difference infinite or NaN, and neither passes the
        // <=, so such a point matches nothing.
        return std::fabs(geometry_.origin_x() + kept.x - measured.x) <= tolerance_ &&
               std::fabs(geometry_.origin_y() + kept.y - measured.y) <= tolerance_;
    }

    bool same_run(std::span<const DrawingPoint> run, const std::vector<Point> &points) const
    {
        // Without this check a run that lost its last vertices would pass, as the points before
        // them agree.
        if (run.size() != points.size())
            return false;
        for (std::size_t i = 0; i < run.size(); ++i)
            if (!same(run[i], points[i]))
                return false;
        return true;
    }

    // Moves past the next primitive of the entity's kind if it is the entity.
    bool found(const RecordingSink<true>::Entity &entity, std::size_t index)
    {
        // Chooses the list by kind and shape, then compares with the single primitive at the
        // cursor. It does not search further on, since that would hide a primitive out of order.
        const LayerGeometry &layer = geometry_.layers()[index];
        Cursor &at = cursors_[index];
        const std::vector<Point> &points = entity.points;
        // Tests the bound before calling the matcher, so the matcher is not called with an index
        // past the end. The cursor moves on only after a match.
        const auto next = [](std::size_t &cursor, std::size_t size, const auto &matches) {
            if (cursor >= size || !matches(cursor))
                return false;
            ++cursor;
            return true;
        };
        if (entity.type == 'I')
            return next(at.marker, layer.markers.size(),
                        [&](std::size_t i) { return same(layer.markers[i], points[0]); });
        // Closed polylines come before the test for two points: a closed polyline of two vertices
        // belongs with the closed ones, not with the segments.
        if (entity.type == 'P' && entity.closed)
            return next(at.closed, layer.closed_polylines.size(),
                        [&](std::size_t i) { return same_run(layer.closed_polylines.run(i), points); });
        // What is left is open. With two points it is a segment, whether it came from a LINE or
        // from an open polyline of two vertices; longer runs follow below.
        if (points.size() == 2)
            return next(at.segment, layer.segments.size(), [&](std::size_t i) {
                return same(layer.segments[i].start, points[0]) && same(layer.segments[i].end, points[1]);
            });
        return next(at.open, layer.open_polylines.size(),
                    [&](std::size_t i) { return same_run(layer.open_polylines.run(i), points); });
    }

    const DrawingGeometry &geometry_;
    double tolerance_;
    std::vector<Cursor> cursors_;
    // Entities not found in the geometry that had a point out of single precision's reach.
    std::size_t unshown_ = 0;
    Entries sums_;
};

// How far single precision relative to any point of the entities may put
// a kept point from where it was measured.
double single_precision_reach(const RecordingSink<true> &sink)
{
    // Values beyond 1e37 or not finite are passed over, or one of them would make the tolerance so
    // large that all points match.
    double largest = 0.0;
    for (const auto &entity : sink.entities)
        for (const Point &p : entity.points)
            for (double value : {p.x, p.y})
                if (std::isfinite(value) && std::fabs(value) <= 1e37)
                    largest = std::max(largest, std::fabs(value));
    // Eight float epsilons of the largest coordinate: with 500000 that is about 0.48, with 1000
    // about 0.001. The tiny addend keeps the tolerance above zero when all coordinates are 0.
    return 8 * std::numeric_limits<float>::epsilon() * largest + 1e-300;
}

// The preview's totals are the take-off's, bit for bit; its geometry holds
// exactly the counted entities, on their layers, in file order, and their
// contributions summed per layer give the totals; the layers are the
// totals' layers in their order, coloured by the LAYER table.
void check_preview(const DrawingTakeOff &preview, const RecordingSink<true> &recording, const Entries &expected)
{
    // A failure in this helper returns from the helper alone. A caller that goes on to other
    // inputs has to ask whether the test has failed.
    COMPARE_ENTRIES(entries_of(preview.totals), expected, 0.0);
    const DrawingGeometry &geometry = preview.geometry;
    std::vector<std::string> names;
    for (const LayerEntry &entry : preview.totals.entries())
        names.push_back(entry.name);
    // The same names in the same order, so a layer's index means the same in the totals and in the
    // geometry.
    QVERIFY(geometry.layer_names() == names);

    GeometryWalk walk(geometry, single_precision_reach(recording));
    QString problem;
    // One walk takes all entities, as its cursors carry over from one to the next; a fresh walk
    // would search from the start of the lists.
    for (std::size_t i = 0; i < recording.entities.size(); ++i)
        QVERIFY2(walk.take(recording.entities[i], problem), qPrintable(QStringLiteral("entity %1: ").arg(i) + problem));
    QVERIFY2(walk.all_taken(), "the geometry holds primitives of no entity");
    COMPARE_ENTRIES(walk.sums(), expected, 0.0);

    for (const std::string &name : names) {
        // Stays empty when no LAYER entry gives this layer a colour, and the geometry must then
        // report none either. With several entries of the same name the last one that has a colour
        // decides.
        std::optional<int> colour;
        for (const auto &[layer, has_colour, number] : recording.layers)
            if (layer == name && has_colour)
                colour = static_cast<int>(number);
        QCOMPARE(geometry.layer_colour(name), colour);
    }
}

// The sinks' contributions summed per layer give the totals, with and
// without geometry, in one pass and in pieces; the geometry gives the
// contributions again.
void check_contributions(const std::string &input, std::mt19937_64 &random)
{
    // The expected values come from a single plain take-off. The tests that use the reference
    // compare that one separately, so here it is agreement between the different routes that
    // counts.
    const Entries expected = entries_of(dxf_measure(input));
    // Buffers of 1 to 300 bytes and 1 to 4 pieces. The generator is passed by reference, so
    // repeated calls draw new sizes instead of repeating one combination.
    const std::size_t buffer = 1 + random() % 300;
    const std::size_t pieces = 1 + random() % 4;
    const auto plain = recorded<RecordingSink<false>>(input, buffer, pieces);
    COMPARE_ENTRIES(summed(plain), expected, 0.0);
    // Also without a read buffer, straight over the bytes in memory, since this route has to hand
    // the sink the same entities.
    COMPARE_ENTRIES(summed(dxf::take_off_in_place<RecordingSink<false>>(input)), expected, 0.0);
    const auto with_geometry = recorded<RecordingSink<true>>(input, buffer, pieces);
    COMPARE_ENTRIES(summed(with_geometry), expected, 0.0);
    QString problem;
    // The walk below takes the recording as its truth, so the recorded points are first shown to
    // give the recorded contributions.
    QVERIFY2(geometry_gives_contributions(with_geometry, problem), qPrintable(problem));

    TakeOffOptions options;
    options.buffer_bytes = buffer;
    options.pieces = pieces;
    // The preview is measured with the recording's buffer and pieces and then with the defaults.
    // Both have to match the one recording, as the way a text is cut may not show in the result.
    check_preview(dxf_measure_drawing(input, options), with_geometry, expected);
    check_preview(dxf_measure_drawing(input), with_geometry, expected);
}

} // namespace

// Qt Test runs the private slots as test functions and takes a slot whose name ends in _data as
// the source of rows for the slot of the same name. That pairing is by name, so renaming one of
// the two silently parts them.
class TestDxfReader : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void take_off_data();
    void take_off();
    void line_ends_data();
    void line_ends();
    void same_as_reference_on_random_bytes();
    void same_as_reference_on_random_drawings();
    void same_as_reference_on_long_drawings();
    void same_when_measured_in_pieces();
    void same_through_small_buffers();
    void contributions_add_up_to_the_totals();
    void geometry_of_the_entities();
    void geometry_of_many_layers_in_pieces_data();
    void geometry_of_many_layers_in_pieces();
    void same_as_reference_at_every_block_offset_data();
    void same_as_reference_at_every_block_offset();
    void coordinates_read_as_read_decimal();
    void reads_the_file();
    void unreadable_file_data();
    void unreadable_file();
    void read_through_small_buffers();
    void changed_file_data();
    void changed_file();
    void coordinates_read_in_place_between_other_bytes();
    void distances_are_the_library_hypot();
    void same_in_pieces_that_start_unlike_they_look();
    void layer_records_written_in_batches_data();
    void layer_records_written_in_batches();
};

void TestDxfReader::take_off_data()
{
    // take_off() fetches the columns by these names and types; a row has to fill them in this
    // order.
    QTest::addColumn<std::string>("input");
    QTest::addColumn<Entries>("expected");
    QTest::addColumn<double>("tolerance");

    // Sides 4, 3 and 5 with the last vertex back on the first, so the length is 12 whether the
    // polyline is closed or not. The flag then changes nothing but the area, which is 0 or 6.
    const std::initializer_list<std::pair<double, double>> open_triangle = {{0, 0}, {4, 0}, {4, 3}, {0, 0}};

    QTest::newRow("first example") << first_example << first_example_entries << 0.0;
    QTest::newRow("open polyline ending on its start")
        << join({polyline("P", {}, open_triangle)}) << Entries{{"P", 12.0, 0.0, 0}} << 0.0;

    // A closed triangle adds its area of 6; the closing segment has length 0.
    const std::pair<const char *, bool> flags[] = {
        {"1.0", false}, {"0", false}, {"128", false}, {"2", false}, {"", false}, {"abc", false},
        {"1 1", false}, {"١", false},
        {"1", true},    {"129", true}, {"-1", true},  {"+3", true}, {"  1  ", true},
        {"123456789012345678901234567891", true},
    };
    // The lowest bit decides: 129 is 128 + 1 and closes, 128 does not, and -1 is odd. The flag
    // must be a whole number in ASCII digits, so "1.0" and "1 1" are passed over. A number of
    // thirty digits still counts as odd, so the parity may not get lost to overflow.
    for (const auto &[flag, closed] : flags)
        QTest::addRow("flag '%s'", flag) << join({polyline("P", {{"70", flag}}, open_triangle)})
                                         << Entries{{"P", 12.0, closed ? 6.0 : 0.0, 0}} << 0.0;
    // For P the "abc" is skipped and the earlier 1 stays in force, so the area is 6. For Q the
    // later 2 is well formed and even, so it opens the polyline again.
    QTest::newRow("last well-formed flag decides")
        << join({polyline("P", {{"70", "1"}, {"70", "abc"}}, open_triangle), polyline("Q", {{"70", "1"}, {"70", "2"}}, open_triangle)})
        << Entries{{"P", 12.0, 6.0, 0}, {"Q", 12.0, 0.0, 0}} << 0.0;
    // The flag may come last, so whether to add the closing segment and the area can be decided
    // only at the end of the entity.
    QTest::newRow("flag after the vertices")
        << drawing({"0", "LWPOLYLINE", "10", "0", "20", "0", "10", "4", "20", "0", "10", "4", "20", "3", "70", "1"})
        << Entries{{"0", 12.0, 6.0, 0}} << 0.0;

    // The closing segment runs back over the first one: 5 + 5 = 10, and the enclosed area is 0.
    QTest::newRow("closed two-vertex polyline")
        << join({polyline("P", {{"70", "1"}}, {{0, 0}, {3, 4}})}) << Entries{{"P", 10.0, 0.0, 0}} << 0.0;
    // Two diagonals of 2√2 and two sides of 2 give 4 + 4√2. The two triangles of the bow tie are
    // passed in opposite directions, so their areas cancel to 0.
    QTest::newRow("self-crossing polyline")
        << join({polyline("P", {{"70", "1"}}, {{0, 0}, {2, 2}, {2, 0}, {0, 2}})})
        << Entries{{"P", 4.0 + 4.0 * std::sqrt(2.0), 0.0, 0}} << 1e-12;

    // Unreadable text stands for 0 and the LINE stays complete, giving 5. In the next row a
    // coordinate is missing altogether, and the length is 0.
    QTest::newRow("LINE start X abc")
        << join({entity("LINE", {{"10", "abc"}, {"20", "0"}, {"11", "3"}, {"21", "4"}})})
        << Entries{{"0", 5.0, 0.0, 0}} << 0.0;
    QTest::newRow("LINE without 21")
        << join({entity("LINE", {{"8", "L"}, {"10", "0"}, {"20", "0"}, {"11", "3"}})})
        << Entries{{"L", 0.0, 0.0, 0}} << 0.0;
    QTest::newRow("LINE keeps the last value of each code")
        << join({entity("LINE", {{"10", "100"}, {"10", "0"}, {"20", "0"}, {"11", "3"}, {"21", "9"}, {"21", "4"}})})
        << Entries{{"0", 5.0, 0.0, 0}} << 0.0;
    // With the Z values the length would be 13, from 3, 4 and 12.
    QTest::newRow("LINE ignores Z")
        << join({entity("LINE", {{"10", "0"}, {"20", "0"}, {"30", "0"}, {"11", "3"}, {"21", "4"}, {"31", "12"}})})
        << Entries{{"0", 5.0, 0.0, 0}} << 0.0;
    // A Y without an X before it is dropped, a second X replaces the waiting one, and an X left at
    // the end has no Y. The vertices (0, 0) and (3, 4) remain, length 5.
    QTest::newRow("pending X")
        << join({entity("LWPOLYLINE", {{"20", "9"}, {"10", "1"}, {"10", "0"}, {"20", "0"}, {"10", "3"}, {"20", "4"}, {"10", "7"}})})
        << Entries{{"0", 5.0, 0.0, 0}} << 0.0;
    // Neither one vertex nor none gives a length, but the layer still gets its entry with zeros.
    QTest::newRow("single vertex")
        << join({polyline("P", {{"70", "1"}}, {{3, 4}})}) << Entries{{"P", 0.0, 0.0, 0}} << 0.0;
    QTest::newRow("no vertex") << join({entity("LWPOLYLINE", {{"8", "P"}})}) << Entries{{"P", 0.0, 0.0, 0}} << 0.0;
    // Plain summation would lose both unit segments against 1e16.
    QTest::newRow("segment lengths summed with compensation")
        << join({entity("LWPOLYLINE", {{"10", "0"}, {"20", "0"}, {"10", "1e16"}, {"20", "0"}, {"10", "1e16"}, {"20", "1"}, {"10", "1e16"}, {"20", "2"}})})
        << Entries{{"0", 10000000000000002.0, 0.0, 0}} << 0.0;
    // Segments are measured as straight chords; an arc over the same two points would be longer
    // than 5.
    QTest::newRow("bulges ignored")
        << join({entity("LWPOLYLINE", {{"10", "0"}, {"20", "0"}, {"42", "1"}, {"10", "3"}, {"20", "4"}, {"42", "0.5"}})})
        << Entries{{"0", 5.0, 0.0, 0}} << 0.0;

    QTest::newRow("layer 0 without code 8, last code 8 decides")
        << join({entity("INSERT", {}), entity("INSERT", {{"8", "A"}, {"8", "B"}})})
        << Entries{{"0", 0.0, 0.0, 1}, {"B", 0.0, 0.0, 1}} << 0.0;
    // An empty name is a layer of its own, not the same as a missing code 8, which means layer 0.
    QTest::newRow("empty layer name") << join({entity("INSERT", {{"8", ""}})}) << Entries{{"", 0.0, 0.0, 1}} << 0.0;
    QTest::newRow("layer names differ in case")
        << join({entity("INSERT", {{"8", "Duvar"}}), entity("INSERT", {{"8", "DUVAR"}}), entity("INSERT", {{"8", "Duvar"}})})
        << Entries{{"Duvar", 0.0, 0.0, 2}, {"DUVAR", 0.0, 0.0, 1}} << 0.0;
    QTest::newRow("lower-case type not recognised")
        << join({entity("line", {{"10", "0"}, {"20", "0"}, {"11", "3"}, {"21", "4"}}), entity("Insert", {})})
        << Entries{} << 0.0;
    // The LINE inside the block counts once, where it is defined, with length 1. The ten INSERTs
    // add to the count and do not repeat the block's contents.
    QTest::newRow("ten inserts, entities in a block counted once")
        << join({{"0", "SECTION", "2", "BLOCKS", "0", "BLOCK", "8", "0", "2", "K"},
                 entity("LINE", {{"8", "Kapi"}, {"10", "0"}, {"20", "0"}, {"11", "1"}, {"21", "0"}}),
                 {"0", "ENDBLK", "0", "ENDSEC", "0", "SECTION", "2", "ENTITIES"},
                 entity("INSERT", {{"8", "Kapi"}, {"2", "K"}}), entity("INSERT", {{"8", "Kapi"}}),
                 entity("INSERT", {{"8", "Kapi"}}), entity("INSERT", {{"8", "Kapi"}}),
                 entity("INSERT", {{"8", "Kapi"}}), entity("INSERT", {{"8", "Kapi"}}),
                 entity("INSERT", {{"8", "Kapi"}}), entity("INSERT", {{"8", "Kapi"}}),
                 entity("INSERT", {{"8", "Kapi"}}), entity("INSERT", {{"8", "Kapi"}})})
        << Entries{{"Kapi", 1.0, 0.0, 10}} << 0.0;

    // No further code 0 follows, so the end of the text has to finish the entity that is still
    // open.
    QTest::newRow("last entity ends the file")
        << drawing({"0", "LINE", "10", "0", "20", "0", "11", "3", "21", "4"}) << Entries{{"0", 5.0, 0.0, 0}} << 0.0;
    QTest::newRow("no break after the last line")
        << std::string("0\nLINE\n10\n0\n20\n0\n11\n3\n21\n4") << Entries{{"0", 5.0, 0.0, 0}} << 0.0;
    // The last 0 has no value after it. It opens no new entity, and the INSERT before it still
    // counts.
    QTest::newRow("odd last line ignored")
        << drawing({"0", "INSERT", "8", "A", "0"}) << Entries{{"A", 0.0, 0.0, 1}} << 0.0;
    // The layer name is missing, so the pairs become 8 and 0, LINE and 10, 0 and 20, and so on.
    // The INSERT lands on layer 0, and the LINE is read as a code and not as a type.
    QTest::newRow("missing line shifts the pairs")
        << drawing({"0", "INSERT", "8", "0", "LINE", "10", "0", "20", "0", "11", "3", "21", "4"})
        << Entries{{"0", 0.0, 0.0, 1}} << 0.0;
    // The empty line is a code whose value is 8, which leaves A without a partner. The INSERT
    // therefore stays on layer 0.
    QTest::newRow("empty line between two breaks counts")
        << std::string("0\nINSERT\n\n8\nA\n") << Entries{{"0", 0.0, 0.0, 1}} << 0.0;
    QTest::newRow("other entities ignored")
        << join({entity("CIRCLE", {{"8", "C"}}), entity("POLYLINE", {{"8", "P"}, {"70", "1"}}),
                 entity("VERTEX", {{"8", "P"}, {"10", "0"}, {"20", "0"}}), entity("SEQEND", {{"8", "P"}}),
                 entity("ARC", {{"8", "A"}}), entity("SPLINE", {{"8", "S"}}), entity("HATCH", {{"8", "H"}}),
                 entity("TEXT", {{"8", "T"}, {"10", "0"}, {"20", "0"}, {"11", "3"}, {"21", "4"}})})
        << Entries{} << 0.0;

    // Each of the three names becomes Duvar once its undecodable byte is gone, so they share one
    // entry with count 3. Decoding has to come before the layer is looked up.
    QTest::newRow("non-UTF-8 bytes of a layer name dropped, names merge")
        << join({entity("INSERT", {{"8", "Duvar\xfc"}}), entity("INSERT", {{"8", "Duvar\xe7"}}),
                 entity("INSERT", {{"8", "Du\xedvar"}})})
        << Entries{{"Duvar", 0.0, 0.0, 3}} << 0.0;
    QTest::newRow("invalid bytes inside a code")
        << std::string("0\xff\nINS\xc0""ERT\n8\x80\nA\n") << Entries{{"A", 0.0, 0.0, 1}} << 0.0;
    QTest::newRow("overlong and surrogate forms dropped")
        << join({entity("INSERT", {{"8", "A\xc0\xaf\xe0\x80\xaf\xed\xa0\x80\xf4\x90\x80\x80" "B"}})})
        << Entries{{"AB", 0.0, 0.0, 1}} << 0.0;
    QTest::newRow("empty file") << std::string() << Entries{} << 0.0;
    QTest::newRow("single line") << std::string("0\n") << Entries{} << 0.0;
    // Nothing survives after the last break: no further (empty) line, so the
    // code 8 stays without a partner.
    QTest::newRow("only undecodable bytes after the last break")
        << std::string("0\nINSERT\n8\n\xff\xfe") << Entries{{"0", 0.0, 0.0, 1}} << 0.0;

    // The polyline's cross products contain infinity times 0, which is NaN, so its area is NaN
    // while its length is infinite. Nothing is replaced by 0.
    QTest::newRow("infinite coordinate")
        << join({entity("LINE", {{"8", "I"}, {"10", "-inf"}, {"20", "0"}, {"11", "3"}, {"21", "4"}}),
                 polyline("A", {{"70", "1"}}, {{0, 0}, {infinity, 0}, {0, 3}})})
        << Entries{{"I", infinity, 0.0, 0}, {"A", infinity, not_a_number, 0}} << 0.0;
    QTest::newRow("not-a-number coordinate")
        << join({entity("LINE", {{"8", "N"}, {"10", "0"}, {"20", "NaN"}, {"11", "3"}, {"21", "4"}})})
        << Entries{{"N", not_a_number, 0.0, 0}} << 0.0;
    // "+.5e1" is 5 and "2." is 2, so the first LINE spans 3 and 4. "1,5" and "0x10" are no numbers
    // and stand for 0. The third LINE is vertical and 0.01 long.
    QTest::newRow("numbers of every form")
        << join({entity("LINE", {{"10", "+.5e1"}, {"20", "0"}, {"11", "2."}, {"21", "4"}}),
                 entity("LINE", {{"8", "B"}, {"10", "1,5"}, {"20", "0x10"}, {"11", "3"}, {"21", "4"}}),
                 entity("LINE", {{"8", "C"}, {"10", "12345.678901234567"}, {"20", "0"}, {"11", "12345.678901234567"}, {"21", "1E-2"}})})
        << Entries{{"0", 5.0, 0.0, 0}, {"B", 5.0, 0.0, 0}, {"C", 0.01, 0.0, 0}} << 0.0;

    // The mark makes the first code something other than 0, so the first LINE opens no entity and
    // Duvar disappears from the totals. The layers after it are not affected.
    QTest::newRow("byte-order mark stays in front of the first code")
        << "\xef\xbb\xbf" + first_example << Entries{{"Doseme", 14.0, 12.0, 0}, {"Kapi", 0.0, 0.0, 1}} << 0.0;
    QTest::newRow("byte-order mark is no white space")
        << join({entity("INSERT", {{"8", "\xef\xbb\xbf" "Kapi"}})}) << Entries{{"\xef\xbb\xbf" "Kapi", 0.0, 0.0, 1}} << 0.0;
    QTest::newRow("white space trimmed")
        << drawing({"\xc2\xa0 0\t", "\xe3\x80\x80INSERT\xe2\x80\x8a", "\x1f 8\xe2\x80\xaf", "\xe1\x9a\x80\xe2\x81\x9f Duvar \xe2\x80\x80"})
        << Entries{{"Duvar", 0.0, 0.0, 1}} << 0.0;
    QTest::newRow("zero-width space is no white space")
        << drawing({"0", "INSERT", "8", "\xe2\x80\x8b" "Duvar"}) << Entries{{"\xe2\x80\x8b" "Duvar", 0.0, 0.0, 1}} << 0.0;
    // Trimming takes white space off the ends of a line and leaves it alone between characters.
    QTest::newRow("inner white space kept")
        << drawing({"0", "INSERT", "8", "Zemin\xc2\xa0Kat"}) << Entries{{"Zemin\xc2\xa0Kat", 0.0, 0.0, 1}} << 0.0;
    // The bytes between CR and LF are dropped before breaks are looked for, so the two stand next
    // to each other and form one break. Counted as two, they would shift the pairs.
    QTest::newRow("CR, dropped bytes, LF make one break")
        << std::string("0\r\xff\xc2\nINSERT\r\n8\r\xe2\x80\nA\r\n") << Entries{{"A", 0.0, 0.0, 1}} << 0.0;
    // The first CR ends the line and CR LF ends an empty one. The pairs become 0 with nothing and
    // INSERT with 8, so no entity is recognised.
    QTest::newRow("CR CR LF is two breaks")
        << std::string("0\r\r\nINSERT\r\n8\r\nA\r\n") << Entries{} << 0.0;
    QTest::newRow("CR at the end of the text")
        << std::string("0\rINSERT\r8\rA\r") << Entries{{"A", 0.0, 0.0, 1}} << 0.0;
    QTest::newRow("control characters are no break")
        << drawing({"0", "INSERT", "8", "A\x01" "B\x7f"}) << Entries{{"A\x01" "B\x7f", 0.0, 0.0, 1}} << 0.0;
    // The length has to be given, since a string made from a literal alone would end at the NUL: 2
    // + 7 + 2 + 4 bytes make 15.
    QTest::newRow("NUL is a character") << std::string("0\nINSERT\n8\nA\0B\n", 15)
                                        << Entries{{std::string("A\0B", 3), 0.0, 0.0, 1}} << 0.0;
}

void TestDxfReader::take_off()
{
    QFETCH(std::string, input);
    QFETCH(Entries, expected);
    QFETCH(double, tolerance);
    // The reader and the reference are both held against the hand-written totals. This is what
    // gives the random tests their worth, as those have nothing but the reference to go by.
    COMPARE_ENTRIES(entries_of(dxf_measure(input)), expected, tolerance);
    COMPARE_ENTRIES(reference_take_off(input), expected, tolerance);
    // Through buffers from one byte up, alone and in pieces: every line and
    // every pair crosses a buffer's end somewhere.
    for (std::size_t buffer : {1, 2, 3, 5, 8, 13, 64, 1000})
        for (std::size_t pieces : {1, 3})
            COMPARE_ENTRIES(entries_of(through_buffer(input, buffer, pieces)), expected, tolerance);
    // Seeded with the input's length, so a row gets the same buffer size and pieces on each run,
    // while rows of different length get different ones.
    std::mt19937_64 random(static_cast<std::uint64_t>(input.size()));
    check_contributions(input, random);
}

void TestDxfReader::line_ends_data()
{
    // Breaks of one, two and three bytes. The longer ones can themselves be split by a block's
    // end.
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
void TestDxfReader::line_ends()
{
    QFETCH(std::string, line_break);
    std::vector<std::vector<std::string>> entities;
    Entries expected;
    for (int i = 0; i < 40; ++i) {
        // Seven names, with 0 to 6 letters x, so successive entities differ in length and the
        // breaks move through the blocks. The letters that are not ASCII put multi-byte characters
        // there too.
        const std::string layer = "Kat-" + std::string(static_cast<std::size_t>(i % 7), 'x') + "Çatı";
        entities.push_back(entity("LINE", {{"8", layer}, {"10", "0"}, {"20", "0"}, {"11", "3"}, {"21", "4"}}));
        entities.push_back(polyline(layer, {{"70", "1"}}, {{0, 0}, {4, 0}, {4, 3}, {0, 3}}));
        entities.push_back(entity("INSERT", {{"8", layer}}));
        // The first seven rounds bring all seven names, in the order in which the totals must list
        // them.
        if (i < 7)
            expected.push_back({layer, 0.0, 0.0, 0});
    }
    // Adds up in the order of the entities, 5 and then 14 per round. Forty rounds over seven
    // layers give the first five layers six rounds each (114, 72 and 6) and the last two five each
    // (95, 60 and 5).
    for (int i = 0; i < 40; ++i) {
        ReferenceEntry &entry = expected[static_cast<std::size_t>(i % 7)];
        entry.uzunluk += 5.0;
        entry.uzunluk += 14.0;
        entry.alan += 12.0;
        entry.adet += 1;
    }
    COMPARE_ENTRIES(entries_of(dxf_measure(join(entities, line_break))), expected, 0.0);
}

void TestDxfReader::same_as_reference_on_random_bytes()
{
    // A constant seed, and the sequence of this generator is fixed by the C++ standard, so the
    // number of a failing input is enough to find it again.
    std::mt19937_64 random(20240611);
    for (int i = 0; i < 6000; ++i) {
        const std::string input = random_soup(random);
        const Entries expected = reference_take_off(input);
        const Entries actual = entries_of(dxf_measure(input));
        // The failing input is shown in hexadecimal, since it holds control characters and bytes
        // that would not survive printing.
        if (!same_entries(actual, expected))
            QFAIL(qPrintable(QStringLiteral("input %1 (%2): got %3, expected %4")
                                 .arg(i)
                                 .arg(QString::fromLatin1(QByteArray::fromStdString(input).toHex()))
                                 .arg(describe(actual), describe(expected))));
    }
}

void TestDxfReader::same_as_reference_on_random_drawings()
{
    std::mt19937_64 random(7);
    int with_entries = 0;
    for (int i = 0; i < 1500; ++i) {
        const std::string input = random_drawing(random);
        const Entries expected = reference_take_off(input);
        // Counts the drawings that give at least one entry. Without this a generator that went
        // wrong could make the test pass by comparing empty totals.
        with_entries += expected.empty() ? 0 : 1;
        const Entries actual = entries_of(dxf_measure(input));
        if (!same_entries(actual, expected))
            QFAIL(qPrintable(QStringLiteral("drawing %1: got %2, expected %3")
                                 .arg(i)
                                 .arg(describe(actual), describe(expected))));
    }
    // The generator must give drawings the reader measures, not noise.
    QVERIFY(with_entries > 1000);
}

// Drawings of a few hundred kilobytes, so that lines of every kind cross
// the boundaries of the pieces the reader marks at once.
void TestDxfReader::same_as_reference_on_long_drawings()
{
    std::mt19937_64 random(16384);
    for (int i = 0; i < 12; ++i) {
        std::string input;
        // Some of the drawings are cut short, so the next one may begin in the middle of a line or
        // a pair. The joined text is therefore less regular than its parts.
        while (input.size() < 200000)
            input += random_drawing(random);
        const Entries expected = reference_take_off(input);
        const Entries actual = entries_of(dxf_measure(input));
        if (!same_entries(actual, expected))
            QFAIL(qPrintable(QStringLiteral("drawing %1: got %2, expected %3").arg(i).arg(describe(actual), describe(expected))));
    }
}

// Cut into pieces (measured on threads of their own), every cut a place
// where a pair, an entity, a polyline's vertices or a CR LF may be split.
void TestDxfReader::same_when_measured_in_pieces()
{
    std::mt19937_64 random(3);
    for (int i = 0; i < 1500; ++i) {
        const std::string input = i % 2 ? random_drawing(random) : random_soup(random);
        const Entries expected = reference_take_off(input);
        // From 2 to 41 pieces. Short and empty texts get that many as well, so more pieces than
        // lines, or than bytes, have to work.
        const auto pieces = static_cast<std::size_t>(2 + random() % 40);
        const Entries actual = entries_of(in_pieces(input, pieces));
        if (!same_entries(actual, expected))
            QFAIL(qPrintable(QStringLiteral("input %1 in %2 pieces: got %3, expected %4")
                                 .arg(i)
                                 .arg(pieces)
                                 .arg(describe(actual), describe(expected))));
    }
    // A text of 300000 bytes gives pieces of real size, where the short inputs above give pieces
    // of a few bytes or lines.
    std::string drawing;
    while (drawing.size() < 300000)
        drawing += random_drawing(random);
    const Entries expected = reference_take_off(drawing);
    for (std::size_t pieces : {2, 3, 7, 16, 64})
        COMPARE_ENTRIES(entries_of(in_pieces(drawing, pieces)), expected, 0.0);
}

// Random texts through read buffers of random sizes, alone and in pieces.
void TestDxfReader::same_through_small_buffers()
{
    std::mt19937_64 random(11);
    for (int i = 0; i < 1500; ++i) {
        const std::string input = i % 2 ? random_drawing(random) : random_soup(random);
        const Entries expected = reference_take_off(input);
        // Two inputs in three get a buffer of 1 to 64 bytes, the third one of 1 to 600, so that
        // some buffers hold several lines and others not even one.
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

void TestDxfReader::geometry_of_many_layers_in_pieces_data()
{
    QTest::addColumn<int>("pieces");
    for (int pieces : {2, 3, 5, 8})
        QTest::addRow("%d pieces", pieces) << pieces;
}

// A drawing whose middle puts each entity on a layer of its own, after and
// before entities on a few layers: its pieces of thousands of layers are
// kept as they come, the others joined, and the preview is that of the
// entities in file order all the same.
void TestDxfReader::geometry_of_many_layers_in_pieces()
{
    // The number of pieces is also the seed, so each row measures a drawing of its own.
    QFETCH(int, pieces);
    std::mt19937_64 random(static_cast<std::uint64_t>(pieces));
    // Coordinates from 500000.25 to 501999.25 in whole steps. The tolerance at this distance is
    // about 0.48, so a point cannot be mistaken for a neighbour that is one step away.
    const auto coordinate = [&random] { return std::to_string(500000 + static_cast<int>(random() % 2000)) + ".25"; };
    // Hides the helper of the same name. Kind 0 is an INSERT, 1 a closed polyline of three
    // vertices and 2 a LINE, so markers, closed runs and segments all occur.
    const auto entity = [&](std::string &out, const std::string &layer, std::uint64_t kind) {
        if (kind == 0) {
            out += "0\nINSERT\n8\n" + layer + "\n10\n" + coordinate() + "\n20\n" + coordinate() + "\n";
        } else if (kind == 1) {
            out += "0\nLWPOLYLINE\n8\n" + layer + "\n70\n1\n";
            for (int vertex = 0; vertex < 3; ++vertex)
                out += "10\n" + coordinate() + "\n20\n" + coordinate() + "\n";
        } else {
            out += "0\nLINE\n8\n" + layer + "\n10\n" + coordinate() + "\n20\n" + coordinate() + "\n11\n" +
                   coordinate() + "\n21\n" + coordinate() + "\n";
        }
    };
    std::string input = "0\nSECTION\n2\nENTITIES\n";
    const std::string few[] = {"DUVAR", "KAPI", "0"};
    // A first part of 2500 entities on just three layers, in contrast to the part after it.
    for (int i = 0; i < 2500; ++i)
        entity(input, few[random() % 3], random() % 3);
    // 7919 and 9000 have no common factor, so i * 7919 % 9000 takes each value from 0 to 8999
    // once: 9000 new layers, in scattered order and not in rising order.
    for (int i = 0; i < 9000; ++i)
        entity(input, "Kat " + std::to_string(i * 7919 % 9000), random() % 3);
    // Every fourth entity returns to one of the many layers, so pieces at the end add to layers
    // that were first met in the middle.
    for (int i = 0; i < 1500; ++i)
        entity(input, i % 4 ? few[random() % 3] : "Kat " + std::to_string(random() % 9000), random() % 3);
    input += "0\nENDSEC\n0\nEOF\n";

    const Entries expected = entries_of(dxf_measure(input));
    // Recorded in one piece through a buffer as large as the input. The preview, measured in
    // several pieces, has to match this single pass.
    const auto recording = recorded<RecordingSink<true>>(input, input.size(), 1);
    TakeOffOptions options;
    options.buffer_bytes = input.size();
    options.pieces = static_cast<std::size_t>(pieces);
    check_preview(dxf_measure_drawing(input, options), recording, expected);
}

void TestDxfReader::contributions_add_up_to_the_totals()
{
    std::mt19937_64 random(15);
    for (int i = 0; i < 600; ++i) {
        // Two inputs in three are drawings, the third is random text. The generator is shared, so
        // buffer sizes and inputs come from one sequence.
        check_contributions(i % 3 ? random_drawing(random) : random_soup(random), random);
        // A failed check inside the helper returns from the helper only. Without this question the
        // loop would go on, and the number of the failing input would not be reported.
        if (QTest::currentTestFailed())
            QFAIL(qPrintable(QStringLiteral("random input %1").arg(i)));
    }
}

// What a sink that wants geometry gets: each entity's points, the LAYER
// table's entries; the take-off itself stays the same.
void TestDxfReader::geometry_of_the_entities()
{
    // A colour that is given, a negative one and one that is no number, then complete and
    // incomplete entities. The code 8 inside the second LAYER entry must neither replace its name
    // nor make a layer.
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
    // A buffer of 7 bytes is shorter than the word LWPOLYLINE alone, so lines have to be put
    // together from several reads, with one, two or five pieces.
    for (std::size_t pieces : {1, 2, 5}) {
        const auto sink = recorded<RecordingSink<true>>(input, 7, pieces);
        QCOMPARE(sink.layers.size(), std::size_t{3});
        QCOMPARE(sink.layers[0], std::make_tuple(std::string("Duvar"), true, std::int64_t{1}));
        // The sign of the colour number is handed on as it stands.
        QCOMPARE(sink.layers[1], std::make_tuple(std::string("Kapi"), true, std::int64_t{-7}));
        QCOMPARE(sink.layers[2], std::make_tuple(std::string("Bos"), false, std::int64_t{0}));
        // The five are two LINEs, one LWPOLYLINE and two INSERTs; the table's entries went to
        // layer_entry() and not here.
        QCOMPARE(sink.entities.size(), std::size_t{5});
        QCOMPARE(sink.entities[0].points.size(), std::size_t{2});
        QCOMPARE(sink.entities[0].points[1].y, 6.0);
        // From (1, 2) to (4, 6) is 3 across and 4 up.
        QCOMPARE(sink.entities[0].contribution.length, 5.0);
        QVERIFY(sink.entities[1].points.empty()); // incomplete: no segment
        QCOMPARE(sink.entities[2].points.size(), std::size_t{3});
        QVERIFY(sink.entities[2].closed);
        QCOMPARE(sink.entities[2].contribution.area, 6.0);
        // The second code 10 replaces the first, as with a LINE's coordinates: X is 8 and not 7.
        QCOMPARE(sink.entities[3].points[0].x, 8.0);
        QCOMPARE(sink.entities[3].points[0].y, 9.0);
        // Without coordinates an INSERT lies at (0, 0). It is reported all the same, since it
        // counts.
        QCOMPARE(sink.entities[4].points[0].x, 0.0);
        QCOMPARE(sink.entities[4].layer, std::string("Kapi"));
    }
    // A LAYER entry is no entity of the take-off.
    COMPARE_ENTRIES(entries_of(dxf_measure(input)),
                    (Entries{{"Duvar", 5.0, 0.0, 0}, {"Doseme", 12.0, 6.0, 0}, {"Kapi", 0.0, 0.0, 2}}), 0.0);
}

void TestDxfReader::same_as_reference_at_every_block_offset_data()
{
    // The regular breaks test one sequence at every offset; the mixed row puts different breaks
    // next to each other.
    QTest::addColumn<std::string>("line_break");
    QTest::newRow("LF") << std::string("\n");
    QTest::newRow("CR LF") << std::string("\r\n");
    QTest::newRow("CR") << std::string("\r");
    QTest::newRow("mixed") << std::string();
}

// The reader looks at the bytes 64 at a time. Printable drawings, shifted
// by every offset, put each break (and each CR LF pair) at every place of a
// block, and lines longer than a block cross whole blocks.
void TestDxfReader::same_as_reference_at_every_block_offset()
{
    QFETCH(std::string, line_break);
    std::mt19937_64 random(64);
    // The last two have bytes between CR and LF that are dropped, so they must count as one break
    // even when a block ends between the two characters.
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
        // Up to 90 characters, which is more than a block of 64, so some blocks contain no break
        // at all.
        line("L" + std::string(random() % 90, 'x'));
        // The last two pairs repeat codes 10 and 20. A LINE takes the later values, while an
        // LWPOLYLINE gets two vertices and passes over 11 and 21.
        for (const char *code : {" 10", " 20", " 11", " 21", " 10", " 20"}) {
            line(code);
            // Multiples of an eighth are exact in binary. Up to two spaces behind them vary the
            // length of the lines and call for trimming.
            line(format_double(static_cast<double>(random() % 100000) / 8.0) + std::string(random() % 3, ' '));
        }
        // One extra line swaps codes and values from here on, until another extra line swaps them
        // back. The reader has to pair by position and not by what a line looks like.
        if (random() % 4 == 0)
            line("");
    }
    // 128 shifts are two whole blocks, so each break passes every position of a block twice.
    for (int shift = 0; shift < 128; ++shift) {
        const std::string input = "999" + line_break + std::string(static_cast<std::size_t>(shift), 'p') + line_break + body;
        const Entries expected = reference_take_off(input);
        QVERIFY(!expected.empty());
        const Entries actual = entries_of(dxf_measure(input));
        if (!same_entries(actual, expected))
            QFAIL(qPrintable(QStringLiteral("shift %1: got %2, expected %3").arg(shift).arg(describe(actual), describe(expected))));
        // From 2 to 7 pieces, changing with the shift, so the cuts move against the blocks as
        // well.
        const auto pieces = static_cast<std::size_t>(2 + shift % 6);
        const Entries cut = entries_of(in_pieces(input, pieces));
        if (!same_entries(cut, expected))
            QFAIL(qPrintable(QStringLiteral("shift %1 in %2 pieces: got %3, expected %4")
                                 .arg(shift)
                                 .arg(pieces)
                                 .arg(describe(cut), describe(expected))));
    }
}

// The reader converts plain numerals itself, in place in the file's bytes
// and one character at a time; both must give read_decimal's double.
void TestDxfReader::coordinates_read_as_read_decimal()
{
    std::mt19937_64 random(99);
    const std::string alphabet = "0123456789.-+eE ,x";
    for (int i = 0; i < 400000; ++i) {
        std::string text;
        // One text in six is drawn from all the characters and is often no number. Those cases
        // check that the fast reading refuses what read_decimal() refuses.
        if (random() % 6 == 0) {
            const int length = static_cast<int>(random() % 24);
            for (int k = 0; k < length; ++k)
                text += alphabet[random() % alphabet.size()];
        } else {
            if (random() % 3 == 0)
                text += random() % 2 ? '-' : '+';
            const int length = 1 + static_cast<int>(random() % 22);
            // The place of the point runs from 0, in front of all digits, to length, behind them;
            // -1 means none. The loop does not reach the last place, so that point is added after
            // it.
            const int point = random() % 4 ? static_cast<int>(random() % static_cast<unsigned>(length + 1)) : -1;
            for (int k = 0; k < length; ++k) {
                if (k == point)
                    text += '.';
                // One digit in five is forced to be 0 or 9, which brings leading zeros, trailing
                // zeros and runs of nines more often than chance would.
                text += static_cast<char>('0' + (random() % 5 == 0 ? (random() % 2 ? 9 : 0) : random() % 10));
            }
            if (point == length)
                text += '.';
        }
        // In a buffer with arbitrary bytes after it, as a drawing has.
        std::string buffer = text;
        for (int k = 0; k < 40; ++k)
            buffer += alphabet[random() % alphabet.size()];
        // The view covers the numeral alone, while the buffer passed beside it goes on for 40
        // bytes. The bytes behind the numeral may be digits and must not change the value.
        const std::string_view in_buffer(buffer.data(), text.size());
        // Text that is no number counts as 0.0, the same rule by which a LINE with an unreadable
        // coordinate is measured.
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
        // 9007199254740993 is 2^53 + 1 and lies midway between two doubles; rounding to even gives
        // 9007199254740992. A conversion that rounds twice or cuts off digits would miss cases
        // like this by one unit.
        const std::string buffer = std::string(text) + std::string(40, '\n');
        QVERIFY2(same_double(read_coordinate(std::string_view(buffer.data(), std::strlen(text)), buffer),
                             read_decimal(text).value_or(0.0)),
                 text);
    }
}

void TestDxfReader::reads_the_file()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // The name has a letter that is not ASCII, so the path's conversion for the file system is
    // tested along with the reading.
    const QString path = folder.filePath(QStringLiteral("çizim.dxf"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(first_example.data(), static_cast<qint64>(first_example.size()));
    file.close();
    COMPARE_ENTRIES(entries_of(dxf_read(path)), first_example_entries, 0.0);

    // The same file emptied: no bytes are a drawing without layers, not a read error.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.close();
    QVERIFY(dxf_read(path).empty());
}

void TestDxfReader::unreadable_file_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("folder");
    QTest::newRow("missing") << QStringLiteral("yok.dxf") << false;
    // A folder named like a drawing. It exists, so the error has to come from opening or reading
    // it and not from a check that the path is there.
    QTest::newRow("folder") << QStringLiteral("klasör.dxf") << true;
}

void TestDxfReader::unreadable_file()
{
    QFETCH(QString, name);
    QFETCH(bool, folder);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString path = root.filePath(name);
    if (folder)
        QVERIFY(QDir().mkpath(path));
    try {
        dxf_read(path);
        // Reached only if dxf_read() returned, which would mean that an unreadable path gave a
        // result.
        QFAIL("no FileError");
    } catch (const FileError &error) {
        // The error carries the path as the caller gave it, with a reason that can be shown; the
        // wording is left open here.
        QCOMPARE(error.path(), path);
        QVERIFY(!error.reason().isEmpty());
    }
}

// A drawing larger than the buffer, read from the file window by window.
void TestDxfReader::read_through_small_buffers()
{
    std::mt19937_64 random(21);
    std::string input;
    while (input.size() < 300000)
        input += random_drawing(random);
    const Entries expected = reference_take_off(input);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("çizim.dxf"));
    write_bytes(path, QByteArray::fromStdString(input));
    COMPARE_ENTRIES(entries_of(dxf_read(path)), expected, 0.0);
    // All buffers are smaller than the 300000 bytes of the file, so several reads are needed. 777
    // bytes do not divide the usual block sizes evenly.
    for (const auto &[buffer, pieces] : {std::pair<std::size_t, std::size_t>{4096, 1}, {4096, 3}, {100000, 4}, {777, 2}}) {
        TakeOffOptions options;
        options.buffer_bytes = buffer;
        options.pieces = pieces;
        COMPARE_ENTRIES(entries_of(dxf_read(path, options)), expected, 0.0);
    }
    // Lines far longer than the buffer and than the pieces' look past their
    // ends: the buffer grows, the pieces give way to one buffer.
    const std::string long_lines = input.substr(0, 5000) + join({
        entity("INSERT", {{"8", std::string(20000, 'K')}}),
        entity("LINE", {{"8", "Uzun"}, {"10", std::string(9000, ' ') + "1"}, {"20", "2"}, {"11", "4"}, {"21", "6"}}),
    }) + input.substr(0, 7000);
    // The text is joined from slices cut at arbitrary bytes, so its totals are taken from the
    // reference and not written out by hand.
    for (std::size_t pieces : {1, 2, 4})
        COMPARE_ENTRIES(entries_of(through_buffer(long_lines, 300, pieces)), reference_take_off(long_lines), 0.0);
}

void TestDxfReader::changed_file_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<std::size_t>("pieces");
    for (std::size_t pieces : {1, 3}) {
        // Marks the rows measured in three pieces, as row names have to differ.
        const QByteArray suffix = pieces == 1 ? QByteArray() : QByteArray(" in pieces");
        QTest::newRow("truncated" + suffix) << QStringLiteral("truncated") << pieces;
        QTest::newRow("appended to" + suffix) << QStringLiteral("appended") << pieces;
        QTest::newRow("written over, same size" + suffix) << QStringLiteral("touched") << pieces;
    }
}

// A file that changes between two reads is a read error with the reason
// that says so, never a crash and never a result.
void TestDxfReader::changed_file()
{
    QFETCH(QString, change);
    QFETCH(std::size_t, pieces);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("değişen.dxf"));
    std::string input;
    // Some 20000 bytes against a buffer of 4096, so the first read cannot take in the whole file
    // and the change comes while there is more to read.
    while (input.size() < 20000)
        input += first_example;
    write_bytes(path, QByteArray::fromStdString(input));
    int reads = 0;
    TakeOffOptions options;
    options.buffer_bytes = 4096;
    options.pieces = pieces;
    // Called by the take-off after a read. It changes the file on the first call and does nothing
    // afterwards, so the change happens once and midway. A QVERIFY in here leaves the lambda, not
    // the test.
    options.after_read = [&] {
        if (++reads != 1)
            return;
        QFile file(path);
        if (change == QLatin1String("truncated")) {
            QVERIFY(file.resize(1000));
        } else if (change == QLatin1String("appended")) {
            QVERIFY(file.open(QIODevice::Append));
            // What is appended is a well-formed INSERT, so the text itself gives no sign of
            // trouble. The change has to be noticed from the file.
            file.write("0\nINSERT\n8\nKapi\n");
        } else {
            // Size and contents stay the same and only the modification time moves, an hour back.
            // A check for a newer time alone would not see it.
            set_modification_time(path, QDateTime::currentDateTime().addSecs(-3600));
        }
    };
    try {
        dxf_read(path, options);
        QFAIL("no FileError");
    } catch (const FileError &error) {
        QCOMPARE(error.path(), path);
        // The exact reason is compared, so that another read error cannot pass for a detected
        // change.
        QCOMPARE(error.reason(), QStringLiteral("Dosya okunurken değişti."));
    }
    // Proves that the hook ran; otherwise the file would not have been changed at all.
    QVERIFY(reads >= 1);
}

// Numerals where a drawing has them: in a buffer between other lines, so
// that the reads before and after their bytes (which the in-place reading
// does a word or sixteen bytes at a time) meet digits, points and signs of
// the lines around; every form the fast paths take or refuse, from one
// character to twenty.
void TestDxfReader::coordinates_read_in_place_between_other_bytes()
{
    std::mt19937_64 random(1717);
    // The last two characters are LF and E. The random numerals below leave them out, but they do
    // occur among the bytes around.
    const std::string neighbours = "0123456789.-+ \r\nE";
    int read = 0;
    for (int i = 0; i < 300000; ++i) {
        std::string text;
        switch (random() % 4) {
        case 0: { // as AutoCAD writes them: up to sixteen significant digits
            char printed[40];
            // Up to a billion either way, divided by a power of ten from 0 to 11, which puts the
            // point in many different places.
            const double value = (static_cast<double>(random() % 2000000001) - 1e9) / std::pow(10.0, random() % 12);
            // One to 17 significant digits. With few digits a large value is printed with an
            // exponent, a form the fast paths may have to pass on.
            std::snprintf(printed, sizeof printed, "%.*g", static_cast<int>(1 + random() % 17), value);
            text = printed;
            break;
        }
        case 1: { // digits around a point anywhere, seventeen or more of them too
            if (random() % 3 == 0)
                text += random() % 2 ? '-' : '+';
            const int digits = 1 + static_cast<int>(random() % 19);
            // From -1, no point, through 0, in front, to digits, behind the last one, which is
            // added after the loop.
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
            // From 2^53 - 3 to 2^53 + 3, sixteen digits each. The point is inserted after at least
            // one digit, so the mantissa stays while the power of ten changes.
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
        // Forty bytes stand before the numeral as well as behind it, so a read that reaches back
        // past its start meets digits of other text.
        const std::size_t at = buffer.size();
        buffer += text;
        for (int k = 0; k < 40; ++k)
            buffer += neighbours[random() % neighbours.size()];
        const std::string_view in_buffer(buffer.data() + at, text.size());
        const double expected = read_decimal(text).value_or(0.0);
        // Counts the texts that are numbers. If most were refused, the comparison would merely
        // show 0 equal to 0.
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

// The take-off's distance is the C library's hypot, bit for bit, wherever
// it is computed inline: over drawing coordinates, over every magnitude, at
// the edges of the operands taken inline, and for zeros, infinities and NaNs;
// one at a time and two at once, each beside the operands checked before it,
// so that one of the two may be taken inline and the other not.
void TestDxfReader::distances_are_the_library_hypot()
{
    std::mt19937_64 random(2035);
    // Partner of the first pair checked. After that each pair is computed beside the one before
    // it.
    double before_x = 3.0;
    double before_y = 4.0;
    const auto check = [&](double x, double y) {
        const double library = std::hypot(x, y);
        double first = 0.0;
        double second = 0.0;
        // Both results come back through the last two arguments. The earlier pair goes first and
        // the new one second, so over the run each pair takes both places.
        dxf::planar_distances(before_x, before_y, x, y, first, second);
        const bool same = same_double(dxf::planar_distance(x, y), library)
            && same_double(first, std::hypot(before_x, before_y)) && same_double(second, library);
        // Moved on before returning, also after a difference, so the pair just checked becomes the
        // partner of the next call.
        before_x = x;
        before_y = y;
        return same;
    };
    for (int i = 0; i < 2000000; ++i) {
        double x = 0.0;
        double y = 0.0;
        switch (i % 4) {
        case 0:
            // Between -50000 and 50000 in steps of a thousandth, the range of ordinary drawing
            // coordinates.
            x = (static_cast<double>(random() % 100000000) - 5e7) / 1000.0;
            y = (static_cast<double>(random() % 100000000) - 5e7) / 1000.0;
            break;
        case 1:
            // Any bit pattern at all, which includes subnormal numbers, infinities and NaNs.
            x = std::bit_cast<double>(random());
            y = std::bit_cast<double>(random());
            break;
        case 2: {
            // y is x times a ratio between about 2^-99 and 0.95, so the smaller operand ranges
            // from nearly as large to too small to change the result.
            x = std::ldexp(static_cast<double>(random() % 1000000 + 1), static_cast<int>(random() % 1100) - 550);
            y = x * std::ldexp(static_cast<double>(random() % 1000000 + 1), -static_cast<int>(random() % 80) - 20);
            break;
        }
        default:
            // Exponents from -1075 to 1024 go one step past both ends: 2^-1075 rounds to 0 and
            // 2^1024 overflows to infinity.
            x = std::ldexp(1.0, static_cast<int>(random() % 2100) - 1075) * (random() % 2 ? 1 : -1);
            y = std::ldexp(1.0 + static_cast<double>(random() % 1000) / 1000.0, static_cast<int>(random() % 2100) - 1075);
        }
        // Operands are printed in hexadecimal notation, which gives their exact bits.
        if (!check(x, y))
            QFAIL(qPrintable(QStringLiteral("hypot(%1, %2)").arg(x, 0, 'a').arg(y, 0, 'a')));
    }
    // Values beside each other such as 2^-460 and 2^-459 or 2^511 and 2^512 lie on either side of
    // a possible limit; 2^-1074 is the smallest positive double. The pairs are checked in both
    // orders and with the sign turned, and the library decides odd cases such as infinity with
    // NaN.
    for (const double edge : {0.0, -0.0, 0x1p-459, 0x1p-460, 0x1p+511, 0x1p+512, 0x1p-1074, 1e308, infinity,
                              -infinity, not_a_number, 1.0, 3.0})
        for (const double other : {0.0, 1.0, 0x1p-54, 0x1p-53, 0x1p-459, 0x1p+511, 4.0, infinity, not_a_number})
            QVERIFY2(check(edge, other) && check(other, edge) && check(-edge, other),
                     qPrintable(QStringLiteral("hypot(%1, %2)").arg(edge, 0, 'a').arg(other, 0, 'a')));
}

// A piece guesses whether it starts with a value from its first lines; the
// guess fails where the first lines are all whole numbers (flags, counts,
// whole coordinates) and where a code line is none. Cut at every line, such
// drawings still give the reference's totals.
void TestDxfReader::same_in_pieces_that_start_unlike_they_look()
{
    std::mt19937_64 random(512);
    std::vector<std::vector<std::string>> entities;
    for (int e = 0; e < 300; ++e) {
        // Three layers in turn and 40 vertices per polyline. A piece therefore often starts deep
        // inside a run of coordinates, far from the next code 0.
        std::vector<std::string> lines = {"0", "LWPOLYLINE", "8", "L" + std::to_string(e % 3), "90", "40", "70", "1"};
        for (int v = 0; v < 40; ++v) {
            lines.push_back("10");
            // Whole numbers below 1000 look just like codes, so from the look of the lines alone a
            // code and a value cannot be told apart.
            lines.push_back(std::to_string(random() % 1000));
            lines.push_back("20");
            lines.push_back(std::to_string(random() % 1000));
        }
        // Every seventh polyline ends with a code that is no number, which breaks the opposite
        // assumption, that a code line can be recognised by its digits.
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
        // The same with small buffers and four pieces, where a wrong guess has to be put right
        // although less text is at hand.
        for (std::size_t buffer : {900, 4096})
            COMPARE_ENTRIES(entries_of(through_buffer(input, buffer, 4)), expected, 0.0);
    }
}

void TestDxfReader::layer_records_written_in_batches_data()
{
    QTest::addColumn<int>("layers");
    QTest::addColumn<std::string>("line_end");
    // No layers, a few, the numbers around 4096, and 9000, which is more than twice that: an empty
    // list and the seams between batches both have to give the same text.
    for (int layers : {0, 1, 2, 4095, 4096, 4097, 9000})
        for (const char *line_end : {"\n", "\r\n"})
            QTest::addRow("%d layers, %s", layers, line_end[0] == '\r' ? "CR LF" : "LF") << layers << std::string(line_end);
}

// The records tarvelo-dxf writes piece by piece are the text of the whole
// list, byte for byte: names that need escapes and that are no ASCII,
// totals of every kind (rounded and not, non-finite), the batches' seams.
void TestDxfReader::layer_records_written_in_batches()
{
    QFETCH(int, layers);
    QFETCH(std::string, line_end);
    const std::vector<std::string> names = {"Duvar", "Çatı \"iç\"", "a\\b", "\t", "", "\x01x", "İskele"};
    std::string input;
    for (int i = 0; i < layers; ++i) {
        // 100003 is prime and larger than the number of layers, so all the suffixes differ. The
        // names thus stay distinct even where a leading tab is trimmed away, and the layer count
        // below is exact.
        const std::string name = names[static_cast<std::size_t>(i) % names.size()] + std::to_string(i * 7919 % 100003);
        // Every third layer has a count and no length. The others have a length ending in .125,
        // which changes when rounded to two decimals, and some of them are infinite.
        input += i % 3 == 0 ? "0\nINSERT\n8\n" + name + "\n"
                            : "0\nLINE\n8\n" + name + "\n10\n0\n20\n0\n11\n" + (i % 11 == 0 ? "inf" : std::to_string(i) + ".125") + "\n21\n0\n";
    }
    const LayerTotals totals = dxf_measure(input);
    // Guards the setup: if two names fell together, the sizes around the seam would no longer be
    // the ones named in the row.
    QCOMPARE(totals.size(), static_cast<std::size_t>(layers));
    for (const Rounding rounding : {Rounding::TwoDecimals, Rounding::None}) {
        std::string written;
        int pieces = 0;
        // The writer hands over one piece of text after another. They are joined in the order in
        // which they come, so a missing separator at a seam would show in the comparison.
        write_layer_records(totals, rounding, line_end, [&](std::string_view piece) {
            written += piece;
            ++pieces;
        });
        QCOMPARE(written, write_json(layer_records(totals, rounding), line_end));
        // An empty list has to be written as well, so even without layers the callback is called.
        QVERIFY(pieces >= 1);
    }
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc file is included below
// because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestDxfReader)
#include "test_dxf_reader.moc"
