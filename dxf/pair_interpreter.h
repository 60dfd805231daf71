#pragma once

#include "core/ascii.h"
#include "core/byte_words.h"
#include "core/cpu_features.h"
#include "dxf/coordinate.h"
#include "dxf/line_scanner.h"
#include "dxf/take_off_sink.h"

#include <array>
#include <bit>
#include <cmath>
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
    void add(double term)
    {
        const double total = sum_ + term;
        if (std::fabs(sum_) >= std::fabs(term))
            compensation_ += (sum_ - total) + term;
        else
            compensation_ += (term - total) + sum_;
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
enum class Code { Other, Entity, Layer, X, Y, EndX, EndY, Flags, Name, Colour };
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
enum class Entity { None, Line, Polyline, Insert, LayerRecord, Prefix };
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

// --- Group codes of printable ASCII, eight bytes at a time -----------------
//
// A code line such as "  0" or " 10" is loaded as one 64-bit word (first
// byte lowest), trimmed of blanks with bit operations and looked up in a
// small perfect hash of the codes that matter, without a branch on the
// code's text.

constexpr std::uint64_t word_of(std::string_view text)
{
    std::uint64_t word = 0;
    for (std::size_t i = 0; i < text.size(); ++i)
        word |= std::uint64_t{static_cast<unsigned char>(text[i])} << (8 * i);
    return word;
}

struct CodeSlot {
    std::uint64_t word = 0; // 0 for an empty slot: no code text is empty
    Code code = Code::Other;
};

inline constexpr int CODE_HASH_BITS = 4;

constexpr unsigned code_hash(std::uint64_t word, std::uint64_t multiplier)
{
    return static_cast<unsigned>((word * multiplier) >> (64 - CODE_HASH_BITS));
}

struct CodeHash {
    std::uint64_t multiplier = 0;
    std::array<CodeSlot, 1 << CODE_HASH_BITS> table{};
};

constexpr CodeHash make_code_hash()
{
    constexpr std::pair<std::string_view, Code> codes[] = {
        {"0", Code::Entity}, {"8", Code::Layer}, {"10", Code::X},    {"20", Code::Y},       {"11", Code::EndX},
        {"21", Code::EndY},  {"70", Code::Flags}, {"2", Code::Name}, {"62", Code::Colour},
    };
    for (std::uint64_t multiplier = 0x9E3779B97F4A7C15u;; multiplier += 0x2545F4914F6CDD1Du) {
        CodeHash hash;
        hash.multiplier = multiplier;
        bool distinct = true;
        for (const auto &[text, code] : codes) {
            CodeSlot &slot = hash.table[code_hash(word_of(text), multiplier)];
            distinct = distinct && slot.word == 0;
            slot = {word_of(text), code};
        }
        if (distinct)
            return hash;
    }
}

inline constexpr CodeHash CODE_HASH = make_code_hash();

// High bit of each byte of the word that is no blank.
constexpr std::uint64_t non_blank_bytes(std::uint64_t word)
{
    const std::uint64_t blanks_cleared = word ^ 0x2020202020202020u;
    return (((blanks_cleared & 0x7F7F7F7F7F7F7F7Fu) + 0x7F7F7F7F7F7F7F7Fu) | blanks_cleared)
        & 0x8080808080808080u;
}

// The code of a line of at most seven printable ASCII bytes, loaded as
// `word` with the bytes past the line cleared; empty when the line has a
// blank after its first other character (then the text decides).
TARVELO_INLINE std::optional<Code> code_of_word(std::uint64_t word)
{
    // Cleared bytes count as no blank, so the scan stops at the line's end.
    const int leading_blanks = std::countr_zero(non_blank_bytes(word)) / 8;
    const std::uint64_t trimmed = word >> (8 * leading_blanks);
    if ((~non_blank_bytes(trimmed) & 0x8080808080808080u) != 0)
        return std::nullopt;
    const CodeSlot &slot = CODE_HASH.table[code_hash(trimmed, CODE_HASH.multiplier)];
    return slot.word == trimmed ? slot.code : Code::Other;
}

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
// added at the end once the closed state is known.
struct PolylineBody {
    bool closed = false;
    bool has_pending_x = false;
    double pending_x = 0.0;
    std::size_t vertices = 0;
    double first_x = 0.0, first_y = 0.0, last_x = 0.0, last_y = 0.0;
    CompensatedSum length;
    CompensatedSum shoelace;

    void add_vertex(double x, double y)
    {
        if (vertices == 0) {
            first_x = x;
            first_y = y;
        } else {
            length.add(std::hypot(x - last_x, y - last_y));
            shoelace.add(last_x * y - x * last_y);
        }
        last_x = x;
        last_y = y;
        ++vertices;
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
            read_pair(*pending_code, line_text(value, value_scratch_));
            pending_code.reset();
        }
        read_lines(lines);
    }

    // A cursor over the lines of `text`, whose values the interpreter may
    // keep as views into `readable` (see read_text) until keep_layer_name().
    LineCursor cursor_over(std::string_view text, std::string_view readable)
    {
        bytes_ = readable;
        return LineCursor(text, reinterpret_cast<const Byte *>(readable.data() + readable.size()));
    }

    // Reads the lines of the cursor as pairs, the first line a code.
    void read_lines(LineCursor &cursor)
    {
        // A local copy, so that the cursor's words stay in registers.
        LineCursor lines = cursor;
        Line line;
        while (lines.next(line)) {
            const Code code = code_of(lines, line);
            if (!lines.next(line)) {
                pending_code = code;
                break;
            }
            const Action action = ACTIONS[static_cast<int>(state.entity)][static_cast<int>(code)];
            if (action != Action::Skip)
                take(action, code, line_text(line, value_scratch_));
        }
        cursor = lines;
    }

    // One pair given as texts.
    void read_pair(Code code, std::string_view value)
    {
        const Action action = ACTIONS[static_cast<int>(state.entity)][static_cast<int>(code)];
        if (action != Action::Skip)
            take(action, code, value);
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

    void take(Action action, Code code, std::string_view value)
    {
        switch (action) {
        case Action::Start:
            if (state.entity == Entity::Prefix)
                prefix_ended = true;
            finish_entity();
            start_entity(entity_type(value, geometry));
            break;
        case Action::Layer:
        case Action::Name:
            set_layer(value);
            break;
        case Action::StartX:
        case Action::StartY:
        case Action::EndX:
        case Action::EndY:
            state.points.set(static_cast<int>(action) - static_cast<int>(Action::StartX),
                             read_coordinate(value, bytes_));
            break;
        case Action::PolylineX:
            state.polyline.pending_x = read_coordinate(value, bytes_);
            state.polyline.has_pending_x = true;
            break;
        case Action::PolylineY:
            if (state.polyline.has_pending_x) {
                const double y = read_coordinate(value, bytes_);
                state.polyline.add_vertex(state.polyline.pending_x, y);
                if constexpr (geometry)
                    state.vertices.push_back({state.polyline.pending_x, y});
                state.polyline.has_pending_x = false;
            }
            break;
        case Action::Flags:
            if (const std::optional<WholeNumber> flags = whole_number(value))
                state.polyline.closed = flags->odd;
            break;
        case Action::Colour:
            if (const std::optional<WholeNumber> colour = whole_number(value))
                state.colour = colour->value;
            break;
        case Action::Keep:
            kept.push_back({code, std::string(value)});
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
        state.points = PointCodes{};
        state.polyline = PolylineBody{};
        if constexpr (geometry) {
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
        const double length = complete ? std::hypot(p.values[2] - p.values[0], p.values[3] - p.values[1]) : 0.0;
        sink_.line(state.layer_name(), Contribution{length, 0.0, 0},
                   LineGeometry{complete, {p.values[0], p.values[1]}, {p.values[2], p.values[3]}});
    }

    void finish_polyline()
    {
        PolylineBody &p = state.polyline;
        Contribution contribution;
        if (p.vertices >= 2) {
            contribution.length = p.length.total();
            if (p.closed) {
                contribution.length += std::hypot(p.first_x - p.last_x, p.first_y - p.last_y);
                p.shoelace.add(p.last_x * p.first_y - p.first_x * p.last_y);
                contribution.area = std::fabs(p.shoelace.total()) / 2.0;
            }
        }
        sink_.polyline(state.layer_name(), contribution, PolylineGeometry{state.vertices, p.closed});
    }

    Code code_of(const LineCursor &lines, Line line)
    {
        if constexpr (std::endian::native == std::endian::little) {
            const auto length = line.end - line.begin;
            if (line.form == Line::Form::Printable && length < 8 && lines.has_eight_bytes(line.begin)) {
                const std::uint64_t word = load8(line.begin) & ((std::uint64_t{1} << (8 * length)) - 1);
                if (const std::optional<Code> known = code_of_word(word))
                    return *known;
            }
        }
        return classify(line_text(line, code_scratch_));
    }

    Sink &sink_;
    std::string_view bytes_;
    std::string code_scratch_;
    std::string value_scratch_;
};

} // namespace dxf
