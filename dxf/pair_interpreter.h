#pragma once

#include "core/ascii.h"
#include "core/byte_words.h"
#include "core/cpu_features.h"
#include "dxf/code_cache.h"
#include "dxf/code_page.h"
#include "dxf/coordinate.h"
#include "dxf/entity_measures.h"
#include "dxf/long_names.h"
#include "dxf/line_scanner.h"
#include "dxf/planar_distance.h"
#include "dxf/take_off_rules.h"
#include "dxf/take_off_sink.h"

#include <array>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The pair interpreter: the entity state machine of the take-off. It pairs
// the scanner's lines into group pairs (code, value), follows LINE,
// LWPOLYLINE and INSERT entities through their bodies by the rules of
// dxf/take_off_rules.h, measures each one when its body ends
// (dxf/entity_measures.h) and hands it to a sink (dxf/take_off_sink.h).
// Only the pairs that matter are looked at: the rules' table gives the
// action of each group code in each kind of entity, and the code cache
// (dxf/code_cache.h) finds a code line's actions by its bytes.

namespace dxf {

// What the interpreter knows of the entity it is in.
struct EntityState {
    Entity entity = Entity::None;
    std::string_view layer = "0"; // in the bytes being read, unless owned
    bool layer_owned = false;
    std::string layer_copy;
    PointCodes points;
    PolylineBody polyline;
    Curve curve = Curve::Arc;           // of a Curve
    std::vector<Point> vertices;        // only for sinks that want geometry
    std::optional<std::int64_t> colour; // of a LAYER table entry

    std::string_view layer_name() const { return layer_owned ? std::string_view(layer_copy) : layer; }
};

// The pairs of a piece's prefix (before its first code-0 pair), kept for the
// pieces before it to read: their entity is open from there. A coordinate
// (codes 10, 20, 11, 21, 42) is kept read, any other value as its text.
//
// A polyline of many vertices fills whole pieces with its pairs. Read as a
// polyline's, and the first X of a prefix makes it certain which Y pairs
// give vertices there, each vertex after the first the prefix gives is
// measured at once against the one before: the length of its segment and
// its shoelace term, the doubles the polyline's sums will add. The X and Y
// pairs of such vertices, one after the other, are kept as one run: the
// measures, and the last X and Y, which is all an entity that reads them
// as a point's keeps of them.
struct KeptPairs {
    struct Pair {
        Code code = Code::Other;
        bool run = false;        // a run of vertices: `index` into runs
        std::uint32_t index = 0; // of a text value: into texts
        double number = 0.0;     // a coordinate
    };
    struct Text {
        std::uint32_t offset = 0;
        std::uint32_t size = 0;
    };
    struct Run {
        std::uint32_t first = 0; // its first vertex in measures (and points)
        std::uint32_t count = 0;
        double last_x = 0.0;
        double last_y = 0.0;
    };

    std::vector<Pair> pairs;
    std::vector<Text> texts;
    std::string text_bytes;
    std::vector<Run> runs;
    std::vector<VertexMeasure> measures;
    std::vector<Point> points; // the runs' vertices, for sinks that want geometry

    bool empty() const { return pairs.empty(); }
    std::string_view text(const Pair &pair) const
    {
        const Text &t = texts[pair.index];
        return std::string_view(text_bytes).substr(t.offset, t.size);
    }
    std::size_t footprint() const
    {
        return pairs.capacity() * sizeof(Pair) + texts.capacity() * sizeof(Text) + text_bytes.capacity()
            + runs.capacity() * sizeof(Run) + measures.capacity() * sizeof(VertexMeasure)
            + points.capacity() * sizeof(Point);
    }
};

// What a prefix tells of the polyline it may be in, read as one (see
// KeptPairs): whether an X waits for its Y, once an X made it certain, and
// the last vertex the prefix gave.
struct PrefixPolyline {
    bool certain = false; // an X came: what follows gives vertices as told here
    bool has_pending_x = false;
    double pending_x = 0.0;
    bool has_vertex = false;
    double last_x = 0.0;
    double last_y = 0.0;
};

// Reads group pairs and hands each finished entity to the sink.
template <class Sink> class PairInterpreter {
public:
    static constexpr bool geometry = Sink::wants_geometry;

    // `names`, when given, decodes the names of a drawing in a code page
    // (dxf/code_page.h); `long_names`, when given, keeps the names longer
    // than its bound in the file (dxf/long_names.h), and the layers get
    // their tokens. Both must outlive the interpreter.
    explicit PairInterpreter(Sink &sink, const NameDecoder *names = nullptr, LongNames *long_names = nullptr)
        : sink_(sink), names_(names), long_names_(long_names)
    {
    }

    // Reads the pairs of a text of whole lines. `readable` holds the text
    // and the bytes around it that may be read. A code line before the
    // text pairs with its first line; a code line at its end waits, in
    // pending_code, for the next text. `offset`: the text's place in the
    // file.
    void read_text(std::string_view text, std::string_view readable, std::uint64_t offset = 0)
    {
        LineCursor lines = cursor_over(text, readable, offset);
        if (long_line_ && !finish_long_line(lines))
            return;
        if (long_name_ && !finish_long_name(lines))
            return;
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

    // Passes over the start of a text that one line fills, when its text
    // is needed only to be told from a group code, an entity type or a
    // header variable's name, or not at all: the line is the value of a pair
    // the entity skips, the type of an entity or a variable's name, or a
    // code line. Returns how many bytes of the text it read, which the next
    // text does not hold again; 0 when the line's text must be held whole.
    // A layer's name is passed over too when long names are kept in the
    // file: it is read as it passes (see NameScan). `offset`: the text's
    // place in the file.
    std::size_t pass_over_long_line(std::string_view text, std::uint64_t offset = 0)
    {
        if (long_names_ && !long_line_ && (long_name_ || (pending_code && is_name_action(*pending_code)))) {
            const std::size_t passed = passable_line_start(text);
            if (passed == 0)
                return 0;
            if (!long_name_)
                long_name_.emplace(long_names_->decoder(), offset, long_names_->longest_held());
            long_name_->add(text.substr(0, passed));
            return passed;
        }
        bool kept_as_word = true;
        if (pending_code && !long_line_) {
            const Action action = ACTIONS[static_cast<int>(state.entity)][static_cast<int>(*pending_code)];
            if (action != Action::Skip && action != Action::Start && action != Action::Variable)
                return 0;
            kept_as_word = action != Action::Skip;
        }
        const std::size_t passed = passable_line_start(text);
        if (passed == 0)
            return 0;
        if (!long_line_)
            long_line_.emplace();
        if (kept_as_word)
            long_line_->add(text.substr(0, passed));
        return passed;
    }

    // A cursor over the lines of `text`, whose values the interpreter may
    // keep as views into `readable` (see read_text) until keep_layer_name().
    // `offset`: the text's place in the file.
    LineCursor cursor_over(std::string_view text, std::string_view readable, std::uint64_t offset = 0)
    {
        bytes_ = readable;
        text_begin_ = text.data();
        text_offset_ = offset;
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

    // One pair given as texts: the value's, and the same line read as a
    // name (see name_of_line).
    void read_pair(Code code, std::string_view value, std::string_view name)
    {
        const Action action = ACTIONS[static_cast<int>(state.entity)][static_cast<int>(code)];
        if (action != Action::Skip)
            take(action, code, TextValue{value, bytes_, name});
    }

    // The pairs a piece kept before its first code-0 pair, in order.
    void read_kept(const KeptPairs &kept)
    {
        for (const KeptPairs::Pair &pair : kept.pairs) {
            if (pair.run) {
                read_run(kept, kept.runs[pair.index]);
                continue;
            }
            const Action action = ACTIONS[static_cast<int>(state.entity)][static_cast<int>(pair.code)];
            if (action != Action::Skip)
                take(action, pair.code, KeptValue{pair.number, is_number_code(pair.code) ? "" : kept.text(pair)});
        }
    }

    // The text of a line if it is a name: decoded by the drawing's code page
    // when it has one.
    std::string_view name_of_line(Line line, std::string &scratch) const
    {
        if (names_) {
            const Byte *const end = line.form == Line::Form::Plain ? bytes_end(line) : line.end;
            if (!is_ascii(line.begin, end))
                return names_->decode(as_text(line.begin, end), scratch);
        }
        return line_text(line, scratch);
    }

    // The text of a line read as a layer's name: name_of_line(), or the
    // token of a long name.
    std::string_view name_value(Line line) { return LineValue{*this, line}.name(); }

    LongNames *long_names() const { return long_names_; }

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
        case Entity::Curve:
            sink_.curve(state.layer_name(), state.curve, 1);
            break;
        case Entity::Units:
        case Entity::Version:
        case Entity::CodePage:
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

    // Completes the pairs a piece kept, once its text is read: the X that
    // waits for its Y (nothing is kept after it once the prefix ended) and
    // the segment length that waits for a second.
    void finish_kept()
    {
        keep_deferred_x();
        if (waiting_length_) {
            kept.measures[*waiting_length_].length = planar_distance(waiting_dx_, waiting_dy_);
            waiting_length_.reset();
        }
    }

    EntityState state;
    std::optional<Code> pending_code; // a code line still without its value
    KeptPairs kept;                   // the pairs of a piece's prefix
    bool prefix_ended = false;

private:
    static constexpr ActionTable ACTIONS = action_table(geometry);

    // The rest of a long line passed over (pass_over_long_line), the first
    // line of the cursor, read as the code or value it is; false when no
    // line follows it.
    bool finish_long_line(LineCursor &lines)
    {
        Line rest;
        const bool more = lines.next(rest);
        if (more)
            long_line_->add(as_text(rest.begin, rest.form == Line::Form::Plain ? bytes_end(rest) : rest.end));
        const bool exists = more || long_line_->has_character();
        const std::string word(long_line_->text());
        long_line_.reset();
        if (!exists)
            return false;
        if (!pending_code) {
            pending_code = classify(word);
            return more;
        }
        const Action action = ACTIONS[static_cast<int>(state.entity)][static_cast<int>(*pending_code)];
        if (action != Action::Skip)
            take(action, *pending_code, TextValue{word, bytes_, word});
        pending_code.reset();
        return more;
    }

    // The rest of a layer's name passed over (pass_over_long_line), the
    // first line of the cursor; false when no line follows it.
    bool finish_long_name(LineCursor &lines)
    {
        Line rest;
        const bool more = lines.next(rest);
        if (more)
            long_name_->add(as_text(rest.begin, line_bytes_end(rest)));
        const bool exists = more || long_name_->has_character();
        name_text_ = long_names_->name_of(*long_name_);
        long_name_.reset();
        if (!exists)
            return false;
        const Action action = ACTIONS[static_cast<int>(state.entity)][static_cast<int>(*pending_code)];
        if (action != Action::Skip)
            take(action, *pending_code, TextValue{name_text_, bytes_, name_text_});
        pending_code.reset();
        return more;
    }

    // Whether the value of the code is read as a layer's name here.
    bool is_name_action(Code code) const
    {
        const Action action = ACTIONS[static_cast<int>(state.entity)][static_cast<int>(code)];
        return action == Action::Layer || action == Action::Name;
    }

    // The end of a line's bytes as a name is read from them.
    static const Byte *line_bytes_end(Line line) { return line.form == Line::Form::Plain ? bytes_end(line) : line.end; }

    // The token of a long name's line in the text being read.
    TARVELO_NOINLINE std::string_view long_name_of(Line line)
    {
        const auto at = static_cast<std::uint64_t>(reinterpret_cast<const char *>(line.begin) - text_begin_);
        NameScan scan(long_names_->decoder(), text_offset_ + at, long_names_->longest_held());
        scan.add(as_text(line.begin, line_bytes_end(line)));
        name_text_ = long_names_->name_of(scan);
        return name_text_;
    }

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
                    const std::uint64_t second =
                        load8(line.begin + 8) & LOW_BYTES[std::max<std::ptrdiff_t>(length - 8, 0)];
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

        TARVELO_INLINE std::string_view name() const
        {
            const std::string_view name = reader.names_ ? reader.name_of_line(line, reader.value_scratch_) : text();
            if (reader.long_names_ && name.size() > reader.long_names_->longest_held()) [[unlikely]]
                return reader.long_name_of(line);
            return name;
        }

        // Whether the coordinate is other than 0: a Plain line's bytes that
        // are a numeral of the plain form tell it without a conversion.
        TARVELO_INLINE bool nonzero() const
        {
            if (line.form == Line::Form::Plain) {
                const std::optional<bool> known = plain_numeral_is_nonzero(as_text(line.begin, bytes_end(line)));
                if (known)
                    return *known;
            }
            return coordinate() != 0.0;
        }
    };

    // A value a piece kept: a coordinate read, or a text.
    struct KeptValue {
        double number;
        std::string_view value;

        std::string_view text() const { return value; }
        std::string_view name() const { return value; }
        double coordinate() const { return number; }
        bool nonzero() const { return number != 0.0; }
    };

    // The codes whose values every entity that reads them reads as
    // coordinates.
    static constexpr bool is_number_code(Code code)
    {
        return code == Code::X || code == Code::Y || code == Code::EndX || code == Code::EndY || code == Code::Bulge;
    }

    // A pair of a piece's prefix, kept for the merge.
    template <class Value> TARVELO_INLINE void keep(Code code, const Value &value)
    {
        if (!is_number_code(code)) {
            keep_deferred_x();
            const std::string_view text = code == Code::Layer || code == Code::Name ? value.name() : value.text();
            kept.texts.push_back(
                {static_cast<std::uint32_t>(kept.text_bytes.size()), static_cast<std::uint32_t>(text.size())});
            kept.text_bytes.append(text);
            kept.pairs.push_back({code, false, static_cast<std::uint32_t>(kept.texts.size() - 1), 0.0});
            return;
        }
        const double number = value.coordinate();
        PrefixPolyline &p = prefix_polyline_;
        if (code == Code::X) {
            keep_deferred_x();
            p.certain = true;
            p.has_pending_x = true;
            p.pending_x = number;
            // An X after a vertex waits: with the Y right after it, the two
            // become part of a run without a pair of their own.
            if (p.has_vertex) {
                deferred_x_ = true;
                return;
            }
        } else if (code == Code::Y && p.certain && p.has_pending_x) {
            p.has_pending_x = false;
            const double x = p.pending_x;
            if (deferred_x_) {
                deferred_x_ = false;
                keep_vertex(x, number);
                return;
            }
            p.has_vertex = true;
            p.last_x = x;
            p.last_y = number;
        } else {
            keep_deferred_x();
        }
        kept.pairs.push_back({code, false, 0, number});
    }

    // The X that waits for its Y (see keep), kept as a pair of its own: what
    // follows it is no Y that makes a vertex with it.
    TARVELO_INLINE void keep_deferred_x()
    {
        if (deferred_x_) {
            deferred_x_ = false;
            kept.pairs.push_back({Code::X, false, 0, prefix_polyline_.pending_x});
        }
    }

    // A vertex after the first of the prefix, (x, y): measured against the
    // one before and added to the run of vertices the kept pairs end with,
    // or to a new one. Segment lengths are measured two at a time: the
    // first of two waits for the second (see finish_kept).
    TARVELO_INLINE void keep_vertex(double x, double y)
    {
        PrefixPolyline &p = prefix_polyline_;
        const double dx = x - p.last_x;
        const double dy = y - p.last_y;
        kept.measures.push_back({0.0, p.last_x * y - x * p.last_y});
        const auto index = static_cast<std::uint32_t>(kept.measures.size() - 1);
        if (waiting_length_) {
            planar_distances(waiting_dx_, waiting_dy_, dx, dy, kept.measures[*waiting_length_].length,
                             kept.measures[index].length);
            waiting_length_.reset();
        } else {
            waiting_length_ = index;
            waiting_dx_ = dx;
            waiting_dy_ = dy;
        }
        p.has_vertex = true;
        p.last_x = x;
        p.last_y = y;
        if constexpr (geometry)
            kept.points.push_back({x, y});
        if (kept.pairs.empty() || !kept.pairs.back().run) {
            kept.runs.push_back({index, 0, 0.0, 0.0});
            kept.pairs.push_back({Code::X, true, static_cast<std::uint32_t>(kept.runs.size() - 1), 0.0});
        }
        KeptPairs::Run &run = kept.runs.back();
        ++run.count;
        run.last_x = x;
        run.last_y = y;
    }

    // A run of vertices a piece measured (see KeptPairs), read as its pairs.
    void read_run(const KeptPairs &kept, const KeptPairs::Run &run)
    {
        if (state.entity != Entity::Polyline) {
            // Entities that read X and Y keep their last values.
            for (const auto &[code, number] : {std::pair{Code::X, run.last_x}, std::pair{Code::Y, run.last_y}}) {
                const Action action = ACTIONS[static_cast<int>(state.entity)][static_cast<int>(code)];
                if (action != Action::Skip)
                    take(action, code, KeptValue{number, ""});
            }
            return;
        }
        PolylineBody &p = state.polyline;
        p.add_measured_vertices(kept.measures.data() + run.first, run.count);
        p.last_x = run.last_x;
        p.last_y = run.last_y;
        p.pending_x = run.last_x;
        p.has_pending_x = false;
        if constexpr (geometry)
            state.vertices.insert(state.vertices.end(), kept.points.begin() + run.first,
                                  kept.points.begin() + run.first + run.count);
    }

    // A value given as its text.
    struct TextValue {
        std::string_view value;
        std::string_view bytes;
        std::string_view name_text;

        std::string_view text() const { return value; }
        std::string_view name() const { return name_text; }
        double coordinate() const { return read_coordinate(value, bytes); }
        bool nonzero() const { return coordinate() != 0.0; }
    };

    template <class Value> TARVELO_INLINE void take(Action action, Code code, const Value &value)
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
            set_layer(value.name());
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
        case Action::Bulge:
            state.polyline.set_curved(value.nonzero());
            break;
        case Action::Variable:
            // Header variables come outside entities: nothing to finish.
            state.entity = variable_entity(value.text());
            break;
        case Action::Units:
            if (const std::optional<WholeNumber> units = whole_number(value.text()))
                sink_.units(units->value);
            break;
        case Action::Version:
            sink_.drawing_version(value.text());
            break;
        case Action::CodePage:
            sink_.code_page(value.text());
            break;
        case Action::Keep:
            keep(code, value);
            break;
        case Action::Skip:
            break;
        }
    }

    void start_entity(EntityType type)
    {
        state.entity = type.entity;
        state.curve = type.curve;
        state.layer = type.entity == Entity::LayerRecord ? std::string_view() : std::string_view("0");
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
        if (const std::size_t bulged = p.bulged_segments(); bulged > 0)
            sink_.curve(state.layer_name(), Curve::BulgedSegment, static_cast<std::int64_t>(bulged));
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
    const NameDecoder *names_ = nullptr;
    BreakIndex index_;
    CodeCache codes_;
    CodeCache::Slot uncached_;
    std::string_view bytes_;
    std::uintptr_t in_place_from_ = 0;
    std::uintptr_t in_place_to_ = 0;
    std::string code_scratch_;
    std::string value_scratch_;
    std::optional<LongLineText> long_line_; // a line passed over, read so far
    LongNames *long_names_ = nullptr;
    std::optional<NameScan> long_name_; // a layer's name passed over, read so far
    std::string name_text_;             // a name read apart from the bytes: a long name's token
    const char *text_begin_ = nullptr;  // of the text being read
    std::uint64_t text_offset_ = 0;     // its place in the file
    PrefixPolyline prefix_polyline_;
    bool deferred_x_ = false; // the pending X has no kept pair yet (see keep)
    std::optional<std::uint32_t> waiting_length_; // a kept measure whose length waits for a second
    double waiting_dx_ = 0.0;
    double waiting_dy_ = 0.0;
};

} // namespace dxf
