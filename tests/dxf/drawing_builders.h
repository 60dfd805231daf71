#pragma once

#include "dxf/dxf_reader.h"
#include "dxf/layer_totals.h"
#include "tests/dxf/reference_take_off.h"

#include <QMetaType>
#include <QString>
#include <QtTest>

#include <cstddef>
#include <initializer_list>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Drawings for the tests of the take-off, built from their lines, and the
// comparison of take-offs against each other and against the reference
// take-off (tests/dxf/reference_take_off.h), bit for bit.

using Entries = std::vector<ReferenceEntry>;
Q_DECLARE_METATYPE(Entries)

inline constexpr double infinity = std::numeric_limits<double>::infinity();
inline constexpr double not_a_number = std::numeric_limits<double>::quiet_NaN();

using CodeValues = std::initializer_list<std::pair<std::string, std::string>>;

// A drawing from its lines, each followed by `line_break`.
std::string drawing(std::initializer_list<std::string> lines, const std::string &line_break = "\n");

// The lines of one entity: its type, then code and value pairs.
std::vector<std::string> entity(const std::string &type, CodeValues pairs);

// The entities' lines, each followed by `line_break`.
std::string join(const std::vector<std::vector<std::string>> &entities, const std::string &line_break = "\n");

// An LWPOLYLINE on the layer with the given flag pairs in front of the
// vertices.
std::vector<std::string> polyline(const std::string &layer, CodeValues flags,
                                  std::initializer_list<std::pair<double, double>> vertices);

// A LINE on Duvar from (0, 0) to (3, 4), a closed rectangle on Doseme, an
// INSERT on Kapi and a CIRCLE on Daire, and the three entries they give.
extern const std::string first_example;
extern const Entries first_example_entries;

// The take-off cut into about `pieces` pieces, whatever the drawing's size.
LayerTotals in_pieces(std::string_view bytes, std::size_t pieces);

// The take-off through a read buffer of `buffer_bytes`, cut into `pieces`.
LayerTotals through_buffer(std::string_view bytes, std::size_t buffer_bytes, std::size_t pieces);

// The same double, bit for bit; any NaN is the same as any NaN.
bool same_double(double a, double b);

// The entries with their names' texts, also where the take-off kept long
// names in the file (LayerTotals::long_names()).
Entries entries_of(const LayerTotals &totals);
// The text of a layer's name in the totals.
std::string name_text(const LayerTotals &totals, std::string_view name);
QString describe(const Entries &entries);

// Same names in the same order, same counts, the same doubles bit for bit
// (any NaN equal to any NaN); lengths within `tolerance` when it is given.
bool same_entries(const Entries &a, const Entries &b, double tolerance = 0.0);

#define COMPARE_ENTRIES(actual, expected, tolerance)                                                                   \
    do {                                                                                                               \
        const Entries actual_ = (actual);                                                                              \
        const Entries expected_ = (expected);                                                                          \
        if (!same_entries(actual_, expected_, tolerance))                                                              \
            QFAIL(qPrintable(QStringLiteral("got %1, expected %2").arg(describe(actual_), describe(expected_))));      \
    } while (false)

// Random bytes made of the pieces drawings are made of: the codes and
// values that matter, numbers of every form, every line break, the white
// space that is trimmed and some that is not, the byte-order mark and
// bytes that are no UTF-8.
std::string random_soup(std::mt19937_64 &random);

// A well-formed drawing of random entities whose lines carry random breaks
// and random white space, with numbers of every form.
std::string random_drawing(std::mt19937_64 &random);

// The notes of a take-off (LayerTotals::notes()) in the reference's form.
ReferenceNotes notes_of(const LayerTotals &totals);
bool same_notes(const ReferenceNotes &a, const ReferenceNotes &b);
QString describe(const ReferenceNotes &notes);

#define COMPARE_NOTES(actual, expected)                                                                                \
    do {                                                                                                               \
        const ReferenceNotes actual_ = (actual);                                                                       \
        const ReferenceNotes expected_ = (expected);                                                                   \
        if (!same_notes(actual_, expected_))                                                                           \
            QFAIL(                                                                                                     \
                qPrintable(QStringLiteral("got notes %1, expected %2").arg(describe(actual_), describe(expected_))));  \
    } while (false)

// A random drawing of the curves the reader notes (ARC, CIRCLE, ELLIPSE,
// SPLINE, POLYLINE with its VERTEXes, LWPOLYLINEs with bulges) among
// measured entities, with a header of variables, $INSUNITS, $ACADVER and
// $DWGCODEPAGE among them, in any order, or no header, and layer names in
// UTF-8 and in Windows-1254; random breaks and white space as
// random_drawing.
std::string random_curved_drawing(std::mt19937_64 &random);
