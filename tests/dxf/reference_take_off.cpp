/*
 * Turns the bytes of a drawing into per-layer totals (reference_take_off) and per-layer notes
 * (reference_notes) by passes over whole lists. Both start from reference_pairs, which pairs the
 * decoded, trimmed lines by position and keeps the undecoded bytes of the value line beside them.
 * Names is then built from the full list of pairs before an entity is visited, because the header
 * variables decide how the value bytes of a layer name are read. The two walks gather an entity's
 * body up to the next code-0 pair, find its layer, and add to an entry that a linear search finds
 * or appends. Nothing is kept between calls.
 */
#include "tests/dxf/reference_take_off.h"

#include "core/numbers.h"
#include "dxf/planar_distance.h"

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringDecoder>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

namespace {

// The number of bytes of a sequence by its first byte, 0 for a byte that
// starts none.
int sequence_length(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    // C0 and C1 pass here although they can only begin overlong forms; the shortest-form check in
    // well_formed refuses them. F5 to F7 pass below in the same way and fail its upper limit.
    if (lead >= 0xC0 && lead < 0xE0)
        return 2;
    if (lead >= 0xE0 && lead < 0xF0)
        return 3;
    if (lead >= 0xF0 && lead < 0xF8)
        return 4;
    // Continuation bytes (80 to BF) and F8 to FF end up here; well_formed takes the 0 as "no
    // character".
    return 0;
}

// The code point of the sequence of `length` bytes at `i`, when it is a
// well-formed one: continuation bytes, the shortest form, no surrogate,
// nothing above U+10FFFF.
std::optional<char32_t> well_formed(std::string_view bytes, std::size_t i, int length)
{
    // The second test keeps the loop below from reading past the end when the input stops in the
    // middle of a sequence.
    if (length == 0 || i + static_cast<std::size_t>(length) > bytes.size())
        return std::nullopt;
    const auto lead = static_cast<unsigned char>(bytes[i]);
    if (length == 1)
        return lead;
    // The shift leaves the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three, 0x07
    // for four. E2 82 AC starts with 2, becomes 0x82 after the second byte and 0x20AC after the
    // third.
    char32_t code_point = lead & (0x7F >> length);
    for (int k = 1; k < length; ++k) {
        const auto b = static_cast<unsigned char>(bytes[i + static_cast<std::size_t>(k)]);
        if (b < 0x80 || b > 0xBF)
            return std::nullopt;
        code_point = (code_point << 6) | (b & 0x3F);
    }
    // Indexed by length; the first two entries only fill the places of lengths that have returned
    // above. C1 BF gives 0x7F, below 0x80, and is refused as overlong.
    const char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code_point < smallest[length] || code_point > 0x10FFFF || (code_point >= 0xD800 && code_point <= 0xDFFF))
        return std::nullopt;
    return code_point;
}

// Works on code points, so 0x85 is a break when it comes from the bytes C2 85; a lone byte 85 has
// been dropped by decoding. Lines are paired by position, so one break more or less shifts all
// pairs after it.
bool is_break(char32_t c)
{
    return c == 0x0A || c == 0x0B || c == 0x0C || c == 0x0D || c == 0x1C || c == 0x1D || c == 0x1E || c == 0x85
        || c == 0x2028 || c == 0x2029;
}

// 0x1F is trimmed while its neighbours 0x1C to 0x1E are breaks. U+FEFF is in neither set: it stays
// in the text, and a first line made of it and a 0 does not compare equal to the code 0.
bool is_space(char32_t c)
{
    return c == U' ' || c == U'\t' || c == 0x1F || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A)
        || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Code and value are trimmed, value_bytes is not. Codes are compared as text, so 010 is not taken
// for 10.
struct Pair {
    std::u32string code;
    std::u32string value;
    std::string value_bytes; // the value's line as it stands in the file
};

// An unreadable number counts as a given coordinate of 0, not as a missing one: it still completes
// a LINE or a vertex.
double coordinate(const std::u32string &value) { return read_decimal(reference_utf8(value)).value_or(0.0); }

// An optional sign and ASCII digits: the parity of the number.
std::optional<bool> odd_flag(const std::u32string &value)
{
    std::size_t i = 0;
    if (!value.empty() && (value[0] == U'+' || value[0] == U'-'))
        i = 1;
    // Empty text and a lone sign are no number. Past this point the text ends in a character the
    // loop checks, so back() below is a digit.
    if (i == value.size())
        return std::nullopt;
    for (; i < value.size(); ++i)
        if (value[i] < U'0' || value[i] > U'9')
            return std::nullopt;
    // The last digit alone decides the parity, so a number of any length works without overflow:
    // 129 ends in 9 and is odd.
    return (value.back() - U'0') % 2 == 1;
}

// Neumaier's compensated sum: the rounding error of each addition is gathered apart and added once
// at the end. For 1e16, 1, -1e16 the plain sum loses the 1 and ends at 0; compensation has kept
// it, and the result is 1.
struct Compensated {
    double sum = 0.0;
    double compensation = 0.0;

    void add(double term)
    {
        // The error is recovered by starting from the operand of larger magnitude, whose
        // difference from t shows how much of the smaller one arrived. With the operands swapped
        // the lost part would not come out.
        const double t = sum + term;
        if (std::fabs(sum) >= std::fabs(term))
            compensation += (sum - t) + term;
        else
            compensation += (term - t) + sum;
        sum = t;
    }

    // When the sum overflows, the compensation is no longer finite: 1e308 twice gives a sum of
    // infinity and a compensation of minus infinity. Adding them would give NaN, so the sum is
    // returned as it is.
    double result() const { return compensation != 0.0 && std::isfinite(compensation) ? sum + compensation : sum; }
};

// The reference points into the vector and holds until the next entry is appended; callers finish
// with it before they ask for another layer. Names are compared byte for byte, so case matters.
ReferenceEntry &entry_of(std::vector<ReferenceEntry> &entries, const std::string &name)
{
    for (ReferenceEntry &entry : entries)
        if (entry.name == name)
            return entry;
    entries.push_back(ReferenceEntry{name});
    return entries.back();
}

// A code that occurs twice counts with its last value, and the order of the four codes does not
// matter.
void measure_line(const std::vector<Pair> &body, ReferenceEntry &entry)
{
    std::optional<double> x1, y1, x2, y2;
    for (const Pair &pair : body) {
        if (pair.code == U"10")
            x1 = coordinate(pair.value);
        else if (pair.code == U"20")
            y1 = coordinate(pair.value);
        else if (pair.code == U"11")
            x2 = coordinate(pair.value);
        else if (pair.code == U"21")
            y2 = coordinate(pair.value);
    }
    // With a coordinate missing nothing is added, but the layer's entry exists already and stays
    // in the result.
    if (x1 && y1 && x2 && y2)
        entry.uzunluk += dxf::portable_hypot(*x2 - *x1, *y2 - *y1);
}

// A vertex is made when a code 20 meets a waiting x. The codes 10=1, 10=2, 20=5, 20=7 give one
// vertex (2, 5): the second x replaces the first, and the last y has no x left.
void measure_polyline(const std::vector<Pair> &body, ReferenceEntry &entry)
{
    std::vector<std::pair<double, double>> vertices;
    std::optional<double> pending_x;
    bool closed = false;
    for (const Pair &pair : body) {
        if (pair.code == U"70") {
            // A flag that is no whole number leaves the earlier one in force; the last readable
            // one decides, also when it stands after the vertices.
            if (const auto odd = odd_flag(pair.value))
                closed = *odd;
        } else if (pair.code == U"10") {
            pending_x = coordinate(pair.value);
        } else if (pair.code == U"20" && pending_x) {
            vertices.emplace_back(*pending_x, coordinate(pair.value));
            pending_x.reset();
        }
    }
    // The compensation covers one polyline; its rounded results are added to the layer plainly, in
    // file order. Carrying it on from one entity to the next could change the last bits of the
    // totals.
    const ReferenceShape shape = reference_polyline(vertices, closed);
    entry.alan += shape.area;
    entry.uzunluk += shape.length;
}

} // namespace

ReferenceShape reference_polyline(const std::vector<std::pair<double, double>> &vertices, bool closed)
{
    ReferenceShape shape;
    // Fewer than two vertices give zeros even when closed. Two closed vertices count their segment
    // there and back and enclose no area.
    const std::size_t n = vertices.size();
    if (n < 2)
        return shape;
    Compensated length;
    for (std::size_t i = 0; i + 1 < n; ++i)
        length.add(dxf::portable_hypot(vertices[i + 1].first - vertices[i].first,
                                       vertices[i + 1].second - vertices[i].second));
    shape.length = length.result();
    if (closed) {
        // The closing segment is added after the compensated sum has been rounded. Moving it into
        // that sum could change the last bit, and results are compared bit for bit.
        shape.length +=
            dxf::portable_hypot(vertices[0].first - vertices[n - 1].first, vertices[0].second - vertices[n - 1].second);
        // Twice the signed area, the last vertex wrapping round to the first. The rectangle (0,
        // 0), (4, 0), (4, 3), (0, 3) gives 0 + 12 + 12 + 0 = 24, so the area is 12; fabs makes the
        // direction of travel irrelevant.
        Compensated shoelace;
        for (std::size_t i = 0; i < n; ++i) {
            const auto &[xi, yi] = vertices[i];
            const auto &[xj, yj] = vertices[(i + 1) % n];
            shoelace.add(xi * yj - xj * yi);
        }
        shape.area = std::fabs(shoelace.result()) / 2.0;
    }
    return shape;
}

std::u32string reference_decode(std::string_view bytes)
{
    std::u32string text;
    std::size_t i = 0;
    while (i < bytes.size()) {
        const int length = sequence_length(static_cast<unsigned char>(bytes[i]));
        if (const auto code_point = well_formed(bytes, i, length)) {
            text.push_back(*code_point);
            i += static_cast<std::size_t>(length);
        } else {
            // One byte is skipped, not the length the lead byte announced, so a character that
            // follows a broken sequence survives: E2 41 drops E2 and keeps the A.
            ++i; // dropped
        }
    }
    return text;
}

std::vector<std::u32string> reference_lines(const std::u32string &text)
{
    std::vector<std::u32string> lines;
    std::u32string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!is_break(text[i])) {
            line.push_back(text[i]);
            continue;
        }
        // CR LF is one break, while LF CR is two with an empty line between them. Empty lines are
        // kept, since they take part in the pairing.
        if (text[i] == U'\r' && i + 1 < text.size() && text[i + 1] == U'\n')
            ++i;
        lines.push_back(line);
        line.clear();
    }
    // Text after the last break is a line when there is some; a final break does not open another,
    // empty one.
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

std::u32string reference_trim(const std::u32string &text)
{
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && is_space(text[first]))
        ++first;
    // The bound is first, not 0, so text of nothing but white space ends with both at the same
    // place and gives an empty string.
    while (last > first && is_space(text[last - 1]))
        --last;
    return text.substr(first, last - first);
}

// The reverse of reference_decode for the code points that one yields; surrogates and values above
// U+10FFFF are not checked for here.
std::string reference_utf8(const std::u32string &text)
{
    std::string out;
    for (char32_t c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

namespace {

// The bytes of each line of reference_lines(reference_decode(bytes)): from
// the end of the break before it (or the start) to its break, the bytes
// that decoding drops included.
std::vector<std::string> raw_lines(std::string_view bytes)
{
    // This walk has to end its lines where reference_lines does, because reference_pairs reads
    // both lists with the same index. A change to the breaks or to the last line in one needs the
    // same change in the other.
    std::vector<std::string> lines;
    std::size_t start = 0;
    std::size_t i = 0;
    bool empty = true; // the line has no character yet
    while (i < bytes.size()) {
        const int length = sequence_length(static_cast<unsigned char>(bytes[i]));
        const std::optional<char32_t> code_point = well_formed(bytes, i, length);
        if (!code_point) {
            // A dropped byte leaves `empty` as it is: a tail of dropped bytes alone is no line,
            // just as the decoded text has nothing there.
            ++i;
            continue;
        }
        const std::size_t at = i;
        i += static_cast<std::size_t>(length);
        if (!is_break(*code_point)) {
            empty = false;
            continue;
        }
        lines.emplace_back(bytes.substr(start, at - start));
        // A CR and an LF are one break when nothing but dropped bytes
        // stands between them, as in the decoded text.
        if (*code_point == U'\r') {
            // Looks past dropped bytes for the next character: CR FF LF decodes to CR LF and so is
            // one break. If that character is no LF, i stays behind the CR and the bytes looked
            // over belong to the next line.
            std::size_t j = i;
            while (j < bytes.size()) {
                const int next_length = sequence_length(static_cast<unsigned char>(bytes[j]));
                const std::optional<char32_t> next = well_formed(bytes, j, next_length);
                if (next) {
                    if (*next == U'\n')
                        i = j + 1;
                    break;
                }
                ++j;
            }
        }
        start = i;
        empty = true;
    }
    if (!empty)
        lines.emplace_back(bytes.substr(start));
    return lines;
}

std::vector<Pair> reference_pairs(std::string_view bytes)
{
    const std::vector<std::u32string> lines = reference_lines(reference_decode(bytes));
    const std::vector<std::string> raw = raw_lines(bytes);
    std::vector<Pair> pairs;
    // A last line without a partner is left out. at() throws if the raw lines are fewer than the
    // decoded ones, so a mismatch between the two walks does not go unnoticed.
    for (std::size_t i = 0; i + 1 < lines.size(); i += 2)
        pairs.push_back({reference_trim(lines[i]), reference_trim(lines[i + 1]), raw.at(i + 1)});
    return pairs;
}

// An optional sign and ASCII digits, the magnitude saturated at 10^9.
std::optional<std::int64_t> whole(const std::u32string &value)
{
    std::size_t i = 0;
    if (!value.empty() && (value[0] == U'+' || value[0] == U'-'))
        i = 1;
    if (i == value.size())
        return std::nullopt;
    std::int64_t number = 0;
    for (; i < value.size(); ++i) {
        if (value[i] < U'0' || value[i] > U'9')
            return std::nullopt;
        // Cutting at every digit keeps number * 10 + 9 far inside 64 bits however long the text
        // is: 99999999999 gives 1000000000.
        number = std::min<std::int64_t>(1'000'000'000, number * 10 + (value[i] - U'0'));
    }
    return value[0] == U'-' ? -number : number;
}

// The bulged segments of an LWPOLYLINE body: a code-42 value other than 0
// after a vertex bends the segment from it to the next vertex (the last
// value of the vertex decides), and the closing one when it is closed.
std::int64_t bulged_segments(const std::vector<Pair> &body)
{
    // One element per vertex, paired from codes 10 and 20 as in measure_polyline, so the two agree
    // on what a vertex is. A code 42 before the first vertex is ignored.
    std::vector<bool> bulged;
    bool pending_x = false;
    bool closed = false;
    for (const Pair &pair : body) {
        if (pair.code == U"70") {
            if (const auto odd = odd_flag(pair.value))
                closed = *odd;
        } else if (pair.code == U"10") {
            pending_x = true;
        } else if (pair.code == U"20" && pending_x) {
            bulged.push_back(false);
            pending_x = false;
        } else if (pair.code == U"42" && !bulged.empty()) {
            // A later 42 can clear the mark again, and an unreadable one does, since it reads as
            // 0.
            bulged.back() = coordinate(pair.value) != 0.0;
        }
    }
    if (bulged.size() < 2)
        return 0;
    std::int64_t count = 0;
    // The last vertex starts a segment only in a closed polyline: three vertices that are all
    // bulged count 2 when open and 3 when closed.
    for (std::size_t i = 0; i < bulged.size(); ++i)
        if (bulged[i] && (closed || i + 1 < bulged.size()))
            ++count;
    return count;
}

// The header variables named by code-9 pairs outside the bodies of the
// entities the reader knows, in file order: each with the pairs after it
// up to the next code-0 or code-9 pair.
struct Variable {
    std::u32string name;
    std::vector<Pair> pairs;
};

std::vector<Variable> variables_of(const std::vector<Pair> &pairs)
{
    // The types of `measured` and `curve_types` in reference_notes together; a type added there
    // belongs here too. VERTEX is not among them, so a POLYLINE's skipped body ends at its first
    // VERTEX.
    const std::vector<std::u32string> entities = {U"LINE",   U"LWPOLYLINE", U"INSERT", U"ARC",
                                                  U"CIRCLE", U"ELLIPSE",    U"SPLINE", U"POLYLINE"};
    std::vector<Variable> variables;
    std::size_t i = 0;
    while (i < pairs.size()) {
        const Pair &start = pairs[i++];
        if (start.code == U"9") {
            Variable variable{start.value, {}};
            // Stops on the pair that ends the variable without consuming it, so the outer loop
            // sees the next code 9 or code 0 itself.
            for (; i < pairs.size() && pairs[i].code != U"0" && pairs[i].code != U"9"; ++i)
                variable.pairs.push_back(pairs[i]);
            variables.push_back(std::move(variable));
        } else if (start.code == U"0" && std::find(entities.begin(), entities.end(), start.value) != entities.end()) {
            while (i < pairs.size() && pairs[i].code != U"0")
                ++i;
        }
    }
    return variables;
}

// The last value of a code among the pairs of the variables so named.
std::optional<std::u32string> last_value(const std::vector<Variable> &variables, std::u32string_view name,
                                         std::u32string_view code)
{
    // A later variable of the same name that lacks the code leaves the value found earlier in
    // place.
    std::optional<std::u32string> value;
    for (const Variable &variable : variables)
        if (variable.name == name)
            for (const Pair &pair : variable.pairs)
                if (pair.code == code)
                    value = pair.value;
    return value;
}

#ifdef _WIN32
// The bytes decoded by Windows' own code page of this number, or nothing
// where Windows has none.
std::optional<std::u32string> windows_decoded(const std::string &number, const std::string &bytes)
{
    // The caller passes at most nine digits, which keeps stoul from throwing and the number within
    // UINT.
    const auto code_page = static_cast<UINT>(std::stoul(number));
    if (IsValidCodePage(code_page) == 0)
        return std::nullopt;
    // MultiByteToWideChar reports a length of zero as an error, so empty input is answered before
    // the call.
    if (bytes.empty())
        return std::u32string();
    // No byte gives more than two UTF-16 units.
    std::wstring wide(bytes.size() * 2, L'\0');
    const int length = MultiByteToWideChar(code_page, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(),
                                           static_cast<int>(wide.size()));
    if (length <= 0)
        return std::nullopt;
    std::u32string decoded;
    // toUcs4 joins surrogate pairs, giving one element per code point as reference_decode does.
    for (const uint c : QString::fromWCharArray(wide.data(), length).toUcs4())
        decoded.push_back(c);
    return decoded;
}
#endif

// How names are read: as UTF-8, or, in a drawing older than AC1021 that
// names a code page, by that code page: Qt's codec of it where Qt has one
// (a Qt with ICU, as on Linux), Windows' own where Qt has none.
class Names {
public:
    explicit Names(const std::vector<Pair> &pairs)
    {
        const std::vector<Variable> variables = variables_of(pairs);
        const std::u32string version = last_value(variables, U"$ACADVER", U"1").value_or(U"");
        const std::u32string code_page = last_value(variables, U"$DWGCODEPAGE", U"3").value_or(U"");
        // The length is tested first, so begin() + 2 stays inside the text. With four digits on
        // both sides, text order is number order: 1015 comes before 1021, and AC1015 is older.
        const bool older = version.size() == 6 && version.substr(0, 2) == U"AC"
            && std::all_of(version.begin() + 2, version.end(), [](char32_t c) { return c >= U'0' && c <= U'9'; })
            && version.substr(2) < U"1021" && version.substr(2) != U"0000";
        // substr throws when it starts beyond the end, hence the test of the size.
        const std::u32string number = code_page.size() > 5 ? code_page.substr(5) : std::u32string();
        const bool numbered = !number.empty()
            && std::all_of(number.begin(), number.end(), [](char32_t c) { return c >= U'0' && c <= U'9'; });
        // AC1015 with ANSI_1254 stores 1254. If one of the conditions fails, number_ stays empty
        // and names are read as UTF-8.
        if (older && code_page.substr(0, 5) == U"ANSI_" && numbered)
            number_ = reference_utf8(number);
    }

    std::string of(const Pair &pair) const
    {
        // A code page is for the bytes beyond ASCII: a name of ASCII bytes
        // alone reads as it stands, whatever a codec (UTF-16, a stateful
        // one) would make of it.
        const bool ascii = std::all_of(pair.value_bytes.begin(), pair.value_bytes.end(),
                                       [](char b) { return static_cast<unsigned char>(b) < 0x80; });
        if (number_.empty() || ascii)
            return reference_utf8(pair.value);
        // Decodes the raw bytes, not pair.value, which has already lost what is no UTF-8: the byte
        // FE is dropped there but is U+015F in Windows-1254.
        const std::optional<std::u32string> text = decoded(pair.value_bytes);
        if (!text)
            return reference_utf8(pair.value);
        // U+FFFD stands for bytes the code page cannot read; they are dropped, as ill-formed UTF-8
        // is. Trimming comes last because value_bytes still has its white space.
        std::u32string kept;
        for (const char32_t c : *text)
            if (c != 0xFFFD)
                kept.push_back(c);
        return reference_utf8(reference_trim(kept));
    }

private:
    std::optional<std::u32string> decoded(const std::string &bytes) const
    {
        // A new decoder for each name, so a stateful encoding carries nothing over from the name
        // before.
        QStringDecoder decoder(("windows-" + number_).c_str());
        if (decoder.isValid()) {
            const QString text = decoder(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
            std::u32string decoded;
            for (const char32_t c : text.toUcs4())
                decoded.push_back(c);
            return decoded;
        }
#ifdef _WIN32
        if (number_.size() <= 9)
            return windows_decoded(number_, bytes);
#endif
        return std::nullopt;
    }

    // Decimal digits of the code page; empty means UTF-8.
    std::string number_;
};

// The counts of a new layer start at zero. The reference holds until another layer is appended, so
// callers use it at once.
std::array<std::int64_t, 6> &curves_of(std::vector<ReferenceCurves> &curves, const std::string &layer)
{
    for (ReferenceCurves &entry : curves)
        if (entry.layer == layer)
            return entry.counts;
    curves.push_back(ReferenceCurves{layer, {}});
    return curves.back().counts;
}

} // namespace

ReferenceNotes reference_notes(std::string_view bytes)
{
    const std::vector<Pair> pairs = reference_pairs(bytes);
    const std::vector<std::u32string> measured = {U"LINE", U"LWPOLYLINE", U"INSERT"};
    // The position of a type here is its index in ReferenceCurves::counts; index 5, after these
    // five, holds the bulged segments.
    const std::vector<std::u32string> curve_types = {U"ARC", U"CIRCLE", U"ELLIPSE", U"SPLINE", U"POLYLINE"};
    const Names names(pairs);
    ReferenceNotes notes;
    for (const Variable &variable : variables_of(pairs))
        if (variable.name == U"$INSUNITS")
            for (const Pair &pair : variable.pairs)
                if (pair.code == U"70")
                    if (const auto units = whole(pair.value))
                        notes.insunits = units;
    std::size_t i = 0;
    while (i < pairs.size()) {
        const Pair &start = pairs[i];
        ++i;
        if (start.code != U"0")
            continue;
        const auto curve = std::find(curve_types.begin(), curve_types.end(), start.value);
        const bool is_curve = curve != curve_types.end();
        if (!is_curve && std::find(measured.begin(), measured.end(), start.value) == measured.end())
            continue;
        std::vector<Pair> body;
        while (i < pairs.size() && pairs[i].code != U"0")
            body.push_back(pairs[i++]);
        // An entity without a code 8 is on layer 0; with several, the last one counts. A code 8
        // with an empty value gives an empty name, not 0.
        std::string layer = "0";
        for (const Pair &pair : body)
            if (pair.code == U"8")
                layer = names.of(pair);
        if (is_curve) {
            curves_of(notes.curves, layer)[static_cast<std::size_t>(curve - curve_types.begin())] += 1;
        } else if (start.value == U"LWPOLYLINE") {
            // The test for more than zero matters: without it, curves_of would append an entry of
            // zeros for a layer whose polylines are all straight.
            if (const std::int64_t bulges = bulged_segments(body); bulges > 0)
                curves_of(notes.curves, layer)[5] += bulges;
        }
    }
    return notes;
}

std::vector<ReferenceEntry> reference_take_off(std::string_view bytes)
{
    const std::vector<Pair> pairs = reference_pairs(bytes);
    const Names names(pairs);

    std::vector<ReferenceEntry> entries;
    std::size_t i = 0;
    while (i < pairs.size()) {
        const Pair &start = pairs[i];
        ++i;
        if (start.code != U"0" || (start.value != U"LINE" && start.value != U"LWPOLYLINE" && start.value != U"INSERT"))
            continue;
        std::vector<Pair> body;
        while (i < pairs.size() && pairs[i].code != U"0")
            body.push_back(pairs[i++]);
        std::string layer = "0";
        for (const Pair &pair : body)
            if (pair.code == U"8")
                layer = names.of(pair);
        // The entry is made before measuring, so a layer is listed even when its entities add no
        // length, area or count.
        ReferenceEntry &entry = entry_of(entries, layer);
        if (start.value == U"INSERT")
            entry.adet += 1;
        else if (start.value == U"LINE")
            measure_line(body, entry);
        else
            measure_polyline(body, entry);
    }
    return entries;
}
