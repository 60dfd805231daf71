#pragma once

#include "core/ascii.h"
#include "core/byte_words.h"
#include "core/cpu_features.h"
#include "dxf/coordinate.h"
#include "dxf/line_scanner.h"
#include "dxf/planar_distance.h"
#include "dxf/take_off_sink.h"

#ifdef TARVELO_SSE2
#include <emmintrin.h>
#endif

#include <array>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The pair interpreter: the entity state machine of the take-off. It pairs
// the scanner's lines into group pairs (code, value), follows LINE,
// LWPOLYLINE and INSERT entities through their bodies, measures each one
// when its body ends and hands it to a sink (dxf/take_off_sink.h). Only the
// pairs that matter are looked at: a table gives the action of each group
// code in each kind of entity.

namespace dxf {

// Neumaier's improved Kahan-Babuska summation.
class CompensatedSum {
public:
    // The larger of the two in magnitude loses the low bits of the other:
    // they are what the compensation gains. Selected without a branch, which
    // the shoelace terms' signs would make a guess.
    void add(double term)
    {
        const double total = sum_ + term;
#ifdef TARVELO_SSE2
        const __m128d sign = _mm_set_sd(-0.0);
        const __m128d sum = _mm_set_sd(sum_);
        const __m128d added = _mm_set_sd(term);
        // All ones when the sum is the larger.
        const __m128d sum_larger = _mm_cmpge_sd(_mm_andnot_pd(sign, sum), _mm_andnot_pd(sign, added));
        // The bits in which the two differ, flipped in one of them where the
        // mask is set, give the other.
        const __m128d differ = _mm_xor_pd(sum, added);
        const __m128d larger_bits = _mm_xor_pd(added, _mm_and_pd(sum_larger, differ));
        const double larger = _mm_cvtsd_f64(larger_bits);
        const double smaller = _mm_cvtsd_f64(_mm_xor_pd(larger_bits, differ));
#else
        const bool sum_larger = std::fabs(sum_) >= std::fabs(term);
        const double larger = sum_larger ? sum_ : term;
        const double smaller = sum_larger ? term : sum_;
#endif
        compensation_ += (larger - total) + smaller;
        sum_ = total;
    }

    double total() const
    {
        if (compensation_ != 0.0 && std::isfinite(compensation_))
            return sum_ + compensation_;
        return sum_;
    }

private:
    double sum_ = 0.0;
    double compensation_ = 0.0;
};

// An optional sign and ASCII digits, of any length: the number, saturated
// far beyond any colour number, and whether it is odd. Empty for any other
// text.
struct WholeNumber {
    std::int64_t value = 0;
    bool odd = false;
};

inline std::optional<WholeNumber> whole_number(std::string_view text)
{
    std::size_t first_digit = 0;
    if (!text.empty() && (text.front() == '+' || text.front() == '-'))
        first_digit = 1;
    if (first_digit == text.size())
        return std::nullopt;
    constexpr std::int64_t saturation = 1'000'000'000;
    std::int64_t value = 0;
    for (std::size_t i = first_digit; i < text.size(); ++i) {
        if (!is_digit(text[i]))
            return std::nullopt;
        value = std::min(saturation, value * 10 + (text[i] - '0'));
    }
    return WholeNumber{text.front() == '-' ? -value : value, ((text.back() - '0') & 1) != 0};
}

// The group codes that matter, compared as text. Name and Colour are read
// only in LAYER table entries.
enum class Code : unsigned char { Other, Entity, Layer, X, Y, EndX, EndY, Flags, Name, Colour };
inline constexpr int CODE_KINDS = 10;

inline Code classify(std::string_view code)
{
    constexpr std::pair<std::string_view, Code> codes[] = {
        {"0", Code::Entity}, {"8", Code::Layer}, {"10", Code::X},     {"20", Code::Y},       {"11", Code::EndX},
        {"21", Code::EndY},  {"70", Code::Flags}, {"2", Code::Name}, {"62", Code::Colour},
    };
    for (const auto &[text, kind] : codes)
        if (code == text)
            return kind;
    return Code::Other;
}

// Prefix: the start of a piece of the text, before its first code-0 pair,
// whose entity only the pieces before it know. LayerRecord: an entry of the
// LAYER table, read only for sinks that want geometry.
enum class Entity : unsigned char { None, Line, Polyline, Insert, LayerRecord, Prefix };
inline constexpr int ENTITY_KINDS = 6;

inline Entity entity_type(std::string_view type, bool geometry)
{
    if (type == "LINE")
        return Entity::Line;
    if (type == "LWPOLYLINE")
        return Entity::Polyline;
    if (type == "INSERT")
        return Entity::Insert;
    if (geometry && type == "LAYER")
        return Entity::LayerRecord;
    return Entity::None;
}

// Whether a pair with the code is read in the body of the entity; the code 0
// is read everywhere, since it ends the body.
constexpr bool is_read_by(Entity entity, Code code, bool geometry)
{
    switch (entity) {
    case Entity::None:
        return code == Code::Entity;
    case Entity::Insert:
        return code == Code::Entity || code == Code::Layer || (geometry && (code == Code::X || code == Code::Y));
    case Entity::Line:
        return code == Code::Entity || code == Code::Layer || code == Code::X || code == Code::Y
            || code == Code::EndX || code == Code::EndY;
    case Entity::Polyline:
        return code == Code::Entity || code == Code::Layer || code == Code::X || code == Code::Y
            || code == Code::Flags;
    case Entity::LayerRecord:
        return code == Code::Entity || code == Code::Name || code == Code::Colour;
    case Entity::Prefix:
        // Whatever the entity that the piece before began reads.
        for (Entity e : {Entity::Line, Entity::Polyline, Entity::Insert, Entity::LayerRecord})
            if (is_read_by(e, code, geometry) && (geometry || e != Entity::LayerRecord))
                return true;
        return false;
    }
    return false;
}

// What a pair does in the body of an entity (or before any entity).
enum class Action : unsigned char {
    Skip, Start, Layer, StartX, StartY, EndX, EndY, PolylineX, PolylineY, Flags, Name, Colour, Keep
};

constexpr Action action_of(Entity entity, Code code, bool geometry)
{
    if (!is_read_by(entity, code, geometry))
        return Action::Skip;
    if (entity == Entity::Prefix && code != Code::Entity)
        return Action::Keep;
    switch (code) {
    case Code::Entity: return Action::Start;
    case Code::Layer: return Action::Layer;
    case Code::X: return entity == Entity::Polyline ? Action::PolylineX : Action::StartX;
    case Code::Y: return entity == Entity::Polyline ? Action::PolylineY : Action::StartY;
    case Code::EndX: return Action::EndX;
    case Code::EndY: return Action::EndY;
    case Code::Flags: return Action::Flags;
    case Code::Name: return Action::Name;
    case Code::Colour: return Action::Colour;
    case Code::Other: break;
    }
    return Action::Skip;
}

using ActionTable = std::array<std::array<Action, CODE_KINDS>, ENTITY_KINDS>;

constexpr ActionTable action_table(bool geometry)
{
    ActionTable table{};
    for (int e = 0; e < ENTITY_KINDS; ++e)
        for (int c = 0; c < CODE_KINDS; ++c)
            table[e][c] = action_of(static_cast<Entity>(e), static_cast<Code>(c), geometry);
    return table;
}

// The actions of the code lines met, by the bytes of the line: a line of
// at most seven bytes with its CR, loaded as a word with the bytes past it
// cleared. Such a line holds no zero byte (a control character never stands
// in a line read the fast way), so the word tells its bytes exactly. An
// AutoCAD drawing has a few dozen code lines ("  0", " 10", "330"...), each
// classified once; a collision only costs a second classification. A slot
// holds the code's action in each kind of entity, one load away.
class CodeCache {
public:
    struct Slot {
        std::uint64_t word = ~std::uint64_t{0}; // no line's word: its top byte is zero
        std::array<Action, ENTITY_KINDS> actions{};
        Code code = Code::Other;
    };

    TARVELO_INLINE Slot &slot(std::uint64_t word)
    {
        return slots_[static_cast<std::size_t>((word * 0x9E3779B97F4A7C15u) >> (64 - BITS))];
    }

    // A slot for the word and its code, by the table of actions.
    static Slot slot_for(std::uint64_t word, Code code, const ActionTable &table)
    {
        Slot slot;
        slot.word = word;
        slot.code = code;
        for (int e = 0; e < ENTITY_KINDS; ++e)
            slot.actions[static_cast<std::size_t>(e)] = table[static_cast<std::size_t>(e)][static_cast<std::size_t>(code)];
        return slot;
    }

private:
    static constexpr int BITS = 8;
    std::array<Slot, std::size_t{1} << BITS> slots_{};
};

// The last value of each of the codes 10, 20, 11, 21 of a body, in that
// order: a LINE's end points, an INSERT's insertion point.
struct PointCodes {
    std::array<double, 4> values{};
    unsigned seen = 0; // one bit per code

    static constexpr unsigned all = 0b1111;

    void set(int slot, double value)
    {
        values[static_cast<std::size_t>(slot)] = value;
        seen |= 1u << slot;
    }
};

// An LWPOLYLINE measured vertex by vertex: the open part's length and
// shoelace terms are summed as the vertices come, the closing segment is
// added at the end once the closed state is known. The segments are
// measured two at a time, their lengths added in order.
struct PolylineBody {
    bool closed = false;
    bool has_pending_x = false;
    double pending_x = 0.0;
    std::size_t vertices = 0;
    double first_x = 0.0, first_y = 0.0, last_x = 0.0, last_y = 0.0;
    bool has_waiting = false; // a segment not yet measured
    double waiting_dx = 0.0, waiting_dy = 0.0;
    CompensatedSum length;
    CompensatedSum shoelace;

    // Empty again, for the next polyline.
    void start()
    {
        closed = false;
        has_pending_x = false;
        has_waiting = false;
        vertices = 0;
        length = CompensatedSum();
        shoelace = CompensatedSum();
    }

    void add_vertex(double x, double y)
    {
        if (vertices == 0) {
            first_x = x;
            first_y = y;
        } else {
            add_segment(x - last_x, y - last_y);
            shoelace.add(last_x * y - x * last_y);
        }
        last_x = x;
        last_y = y;
        ++vertices;
    }

    // The length of the segments from the first vertex to the last.
    double open_length()
    {
        if (has_waiting) {
            length.add(planar_distance(waiting_dx, waiting_dy));
            has_waiting = false;
        }
        return length.total();
    }

private:
    void add_segment(double dx, double dy)
    {
        if (!has_waiting) {
            waiting_dx = dx;
            waiting_dy = dy;
            has_waiting = true;
            return;
        }
        double first = 0.0;
        double second = 0.0;
        planar_distances(waiting_dx, waiting_dy, dx, dy, first, second);
        length.add(first);
        length.add(second);
        has_waiting = false;
    }
};

// What the interpreter knows of the entity it is in.
struct EntityState {
    Entity entity = Entity::None;
    std::string_view layer = "0"; // in the bytes being read, unless owned
    bool layer_owned = false;
    std::string layer_copy;
    PointCodes points;
    PolylineBody polyline;
    std::vector<Point> vertices; // only for sinks that want geometry
    std::optional<std::int64_t> colour; // of a LAYER table entry

    std::string_view layer_name() const { return layer_owned ? std::string_view(layer_copy) : layer; }
};

// One pair of a piece's prefix, kept for the pieces before it to read.
struct KeptPair {
    Code code = Code::Other;
    std::string value;
};

// Reads group pairs and hands each finished entity to the sink.
template <class Sink>
class PairInterpreter {
public:
    static constexpr bool geometry = Sink::wants_geometry;

    explicit PairInterpreter(Sink &sink) : sink_(sink) {}

    // Reads the pairs of a text of whole lines. `readable` holds the text
    // and the bytes around it that may be read. A code line before the
    // text pairs with its first line; a code line at its end waits, in
    // pending_code, for the next text.
    void read_text(std::string_view text, std::string_view readable)
    {
        LineCursor lines = cursor_over(text, readable);
        if (pending_code) {
            Line value;
            if (!lines.next(value))
                return;
            const Action action = ACTIONS[static_cast<int>(state.entity)][static_cast<int>(*pending_code)];
            if (action != Action::Skip)
                take(action, *pending_code, LineValue{*this, value});
            pending_code.reset();
        }
        read_lines(lines);
    }

    // A cursor over the lines of `text`, whose values the interpreter may
    // keep as views into `readable` (see read_text) until keep_layer_name().
    LineCursor cursor_over(std::string_view text, std::string_view readable)
    {
        bytes_ = readable;
        // Where a numeral may start to be read in place (see read_coordinate).
        const auto begin = reinterpret_cast<std::uintptr_t>(readable.data());
        in_place_from_ = begin + COORDINATE_READ_BEFORE;
        in_place_to_ = readable.size() >= COORDINATE_READ_AFTER ? begin + readable.size() - COORDINATE_READ_AFTER : 0;
        return LineCursor(text, reinterpret_cast<const Byte *>(readable.data() + readable.size()), index_);
    }

    // Reads the lines of the cursor as pairs, the first line a code.
    void read_lines(LineCursor &cursor)
    {
        // Local copies, so that their words stay in registers.
        LineCursor lines = cursor;
        Entity entity = state.entity;
        const auto read = [&](const CodeCache::Slot &slot, Line value, bool in_place) TARVELO_INLINE_LAMBDA {
            const Action action = slot.actions[static_cast<std::size_t>(entity)];
            if (action != Action::Skip) {
                take(action, slot.code, LineValue{*this, value, in_place});
                entity = state.entity;
            }
        };
        for (;;) {
            const bool in_place = lines.indexed_within(in_place_from_, in_place_to_);
            lines.plain_pairs([&](Line code_line, Line value) TARVELO_INLINE_LAMBDA {
                read(plain_code_of(code_line.begin, code_line.end), value, in_place);
            });
            Line code_line;
            Line value;
            const int count = lines.next_pair(code_line, value);
            if (count < 2) [[unlikely]] {
                if (count == 1)
                    pending_code = code_of(lines, code_line).code;
                break;
            }
            read(code_of(lines, code_line), value, false);
        }
        cursor = lines;
    }

    // One pair given as texts.
    void read_pair(Code code, std::string_view value)
    {
        const Action action = ACTIONS[static_cast<int>(state.entity)][static_cast<int>(code)];
        if (action != Action::Skip)
            take(action, code, TextValue{value, bytes_});
    }

    // The entity ends: it goes to the sink.
    void finish_entity()
    {
        switch (state.entity) {
        case Entity::None:
        case Entity::Prefix:
            break;
        case Entity::Insert:
            sink_.insert(state.layer_name(), Contribution{0.0, 0.0, 1},
                         InsertGeometry{{state.points.values[0], state.points.values[1]}});
            break;
        case Entity::Line:
            finish_line();
            break;
        case Entity::Polyline:
            finish_polyline();
            break;
        case Entity::LayerRecord:
            sink_.layer_entry(LayerTableEntry{state.layer_name(), state.colour.has_value(), state.colour.value_or(0)});
            break;
        }
        state.entity = Entity::None;
    }

    // Copies a layer name that lies in the bytes being read, before they go.
    void keep_layer_name()
    {
        if (!state.layer_owned) {
            state.layer_copy.assign(state.layer);
            state.layer_owned = true;
        }
    }

    EntityState state;
    std::optional<Code> pending_code; // a code line still without its value
    std::vector<KeptPair> kept;       // the pairs of a piece's prefix
    bool prefix_ended = false;

private:
    static constexpr ActionTable ACTIONS = action_table(geometry);

    // A value given as its line: its text is looked at only as far as the
    // action needs, and a coordinate is read straight from the bytes.
    struct LineValue {
        PairInterpreter &reader;
        Line line;
        bool in_place = false; // known to lie where numerals may be read in place

        TARVELO_INLINE std::string_view text() const
        {
            if (line.form == Line::Form::Plain) {
                // A short line, the usual layer name or entity type: told by
                // two words when it is ASCII. A Plain line holds no white space
                // but blanks (see Line), so well-formed UTF-8, such as a Turkish
                // name, is its own text once its blanks are trimmed.
                const Byte *const end = bytes_end(line);
                const auto length = end - line.begin;
                if (length <= 16 && reader.readable_end() - line.begin >= 16) {
                    using coordinate_detail::LOW_BYTES;
                    const std::uint64_t first = load8(line.begin) & LOW_BYTES[std::min<std::ptrdiff_t>(length, 8)];
                    const std::uint64_t second = load8(line.begin + 8) & LOW_BYTES[std::max<std::ptrdiff_t>(length - 8, 0)];
                    if (((first | second) & 0x8080808080808080u) == 0 || is_well_formed(line.begin, end))
                        return strip_blanks(as_text(line.begin, end));
                }
            }
            return line_text(line, reader.value_scratch_);
        }

        TARVELO_INLINE double coordinate() const
        {
#if FLT_EVAL_METHOD == 0
            if constexpr (std::endian::native == std::endian::little) {
                const char *const begin = reinterpret_cast<const char *>(line.begin);
                const char *const end = reinterpret_cast<const char *>(bytes_end(line));
                double value = 0.0;
                const auto at = reinterpret_cast<std::uintptr_t>(begin);
                if (line.form == Line::Form::Plain && line.end > line.begin
                    && (in_place || (at >= reader.in_place_from_ && at <= reader.in_place_to_))
                    && read_numeral_in_place(begin, end, value))
                    return value;
            }
#endif
            return read_coordinate(text(), reader.bytes_);
        }
    };

    // A value given as its text.
    struct TextValue {
        std::string_view value;
        std::string_view bytes;

        std::string_view text() const { return value; }
        double coordinate() const { return read_coordinate(value, bytes); }
    };

    template <class Value>
    TARVELO_INLINE void take(Action action, Code code, const Value &value)
    {
        switch (action) {
        case Action::Start:
            if (state.entity == Entity::Prefix)
                prefix_ended = true;
            finish_entity();
            start_entity(entity_type(value.text(), geometry));
            break;
        case Action::Layer:
        case Action::Name:
            set_layer(value.text());
            break;
        case Action::StartX:
        case Action::StartY:
        case Action::EndX:
        case Action::EndY:
            state.points.set(static_cast<int>(action) - static_cast<int>(Action::StartX), value.coordinate());
            break;
        case Action::PolylineX:
            state.polyline.pending_x = value.coordinate();
            state.polyline.has_pending_x = true;
            break;
        case Action::PolylineY:
            if (state.polyline.has_pending_x) {
                const double y = value.coordinate();
                state.polyline.add_vertex(state.polyline.pending_x, y);
                if constexpr (geometry)
                    state.vertices.push_back({state.polyline.pending_x, y});
                state.polyline.has_pending_x = false;
            }
            break;
        case Action::Flags:
            if (const std::optional<WholeNumber> flags = whole_number(value.text()))
                state.polyline.closed = flags->odd;
            break;
        case Action::Colour:
            if (const std::optional<WholeNumber> colour = whole_number(value.text()))
                state.colour = colour->value;
            break;
        case Action::Keep:
            kept.push_back({code, std::string(value.text())});
            break;
        case Action::Skip:
            break;
        }
    }

    void start_entity(Entity type)
    {
        state.entity = type;
        state.layer = type == Entity::LayerRecord ? std::string_view() : std::string_view("0");
        state.layer_owned = false;
        state.points.seen = 0;
        state.polyline.start();
        if constexpr (geometry) {
            state.points.values = {};
            state.vertices.clear();
            state.colour.reset();
        }
    }

    // A name in the bytes being read stays valid until keep_layer_name();
    // a decoded one lives in the scratch text and is copied.
    void set_layer(std::string_view value)
    {
        const auto at = reinterpret_cast<std::uintptr_t>(value.data());
        const auto begin = reinterpret_cast<std::uintptr_t>(bytes_.data());
        if (at >= begin && at + value.size() <= begin + bytes_.size()) {
            state.layer = value;
            state.layer_owned = false;
        } else {
            state.layer_copy.assign(value);
            state.layer_owned = true;
        }
    }

    void finish_line()
    {
        const PointCodes &p = state.points;
        const bool complete = p.seen == PointCodes::all;
        const double length = complete ? planar_distance(p.values[2] - p.values[0], p.values[3] - p.values[1]) : 0.0;
        sink_.line(state.layer_name(), Contribution{length, 0.0, 0},
                   LineGeometry{complete, {p.values[0], p.values[1]}, {p.values[2], p.values[3]}});
    }

    void finish_polyline()
    {
        PolylineBody &p = state.polyline;
        Contribution contribution;
        if (p.vertices >= 2) {
            contribution.length = p.open_length();
            if (p.closed) {
                contribution.length += planar_distance(p.first_x - p.last_x, p.first_y - p.last_y);
                p.shoelace.add(p.last_x * p.first_y - p.first_x * p.last_y);
                contribution.area = std::fabs(p.shoelace.total()) / 2.0;
            }
        }
        sink_.polyline(state.layer_name(), contribution, PolylineGeometry{state.vertices, p.closed});
    }

    // The actions of a code line. A short line is looked up by its bytes
    // (its CR included) in the code lines seen before; see CodeCache.
    TARVELO_INLINE const CodeCache::Slot &code_of(const LineCursor &lines, Line line)
    {
        if (line.form == Line::Form::Plain && lines.has_eight_bytes(line.begin))
            return plain_code_of(line.begin, line.end);
        return uncached(line.begin, line.end, line.form);
    }

    // The same for a Plain line with 8 bytes readable from its start.
    TARVELO_INLINE const CodeCache::Slot &plain_code_of(const Byte *begin, const Byte *end)
    {
        if constexpr (std::endian::native == std::endian::little) {
            const auto length = end - begin;
            if (length < 8) [[likely]] {
                const std::uint64_t word = load8(begin) & ((std::uint64_t{1} << (8 * length)) - 1);
                CodeCache::Slot &slot = codes_.slot(word);
                if (slot.word != word) [[unlikely]]
                    slot = CodeCache::slot_for(word, classify_line(begin, end, Line::Form::Plain), ACTIONS);
                return slot;
            }
        }
        return uncached(begin, end, Line::Form::Plain);
    }

    TARVELO_NOINLINE const CodeCache::Slot &uncached(const Byte *begin, const Byte *end, Line::Form form)
    {
        uncached_ = CodeCache::slot_for(0, classify_line(begin, end, form), ACTIONS);
        return uncached_;
    }

    TARVELO_NOINLINE Code classify_line(const Byte *begin, const Byte *end, Line::Form form)
    {
        return classify(line_text(Line{begin, end, form}, code_scratch_));
    }

    const Byte *readable_end() const { return reinterpret_cast<const Byte *>(bytes_.data() + bytes_.size()); }

    Sink &sink_;
    BreakIndex index_;
    CodeCache codes_;
    CodeCache::Slot uncached_;
    std::string_view bytes_;
    std::uintptr_t in_place_from_ = 0;
    std::uintptr_t in_place_to_ = 0;
    std::string code_scratch_;
    std::string value_scratch_;
};

} // namespace dxf
