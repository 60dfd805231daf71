#pragma once

#include "core/ascii.h"
#include "core/cpu_features.h"
#include "core/utf8.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// The line scanner: splits the bytes of a drawing into lines, decoding them
// as UTF-8 on the way (invalid bytes dropped), without copying the text.
//
// It works in two stages. The first looks at the bytes 64 at a time with
// vector compares and writes down, for a chunk of the text, the places of
// its line feeds and of every byte that might be another break or white
// space (control characters, a CR not followed by LF, the first bytes of
// U+0085, U+2028, U+2029 and the Unicode spaces). The second, the cursor,
// walks that list: a line that ends at a line feed, the bulk of any drawing,
// costs a load and a compare; any other one is decoded character by
// character, off the hot path. Other non-ASCII text (Turkish letters, bytes
// that decoding drops) is no concern of the first stage: it changes no
// break, and the lines whose text is used are checked when it is taken.

namespace dxf {

using Byte = unsigned char;

inline constexpr std::ptrdiff_t BLOCK = 64;

inline std::string_view as_text(const Byte *begin, const Byte *end)
{
    return {reinterpret_cast<const char *>(begin), static_cast<std::size_t>(end - begin)};
}

// One line of the text.
struct Line {
    enum class Form {
        Plain,   // ends at a line feed or the text's end; no control character or
                 // Unicode space in it, but perhaps other non-ASCII bytes
        Valid,   // well-formed UTF-8, its bytes are its text
        Dropped, // holds bytes that decoding drops
    };
    const Byte *begin = nullptr;
    // Where its break begins; for a Plain line, where its line feed is: a CR
    // right before it belongs to the break (a line's bytes never hold a CR).
    const Byte *end = nullptr;
    Form form = Form::Plain;
};

// The end of the line's bytes, without the CR of a CR LF break.
inline const Byte *bytes_end(const Line &line)
{
    return line.end > line.begin && line.end[-1] == '\r' ? line.end - 1 : line.end;
}

// Whether a character is white space that is trimmed off both members of a
// group pair. U+FEFF is none.
bool is_trimmed_space(char32_t c);

// Trims well-formed UTF-8 text of the white space of a group pair.
std::string_view trim_text(std::string_view text);

// Whether the bytes are ASCII only.
inline bool is_ascii(const Byte *begin, const Byte *end)
{
    Byte high = 0;
    for (const Byte *p = begin; p < end; ++p)
        high |= *p;
    return high < 0x80;
}

// Whether the bytes are well-formed UTF-8. ASCII and two-byte sequences,
// which Turkish letters are, are told here; longer ones by utf8_sequence.
TARVELO_INLINE bool is_well_formed(const Byte *begin, const Byte *end)
{
    for (const Byte *p = begin; p < end;) {
        if (*p < 0x80) {
            ++p;
        } else if (*p >= 0xC2 && *p <= 0xDF && end - p >= 2 && is_utf8_continuation(p[1])) {
            p += 2;
        } else {
            char32_t code_point = 0;
            const int length = utf8_sequence(p, end, code_point);
            if (length == 0)
                return false;
            p += length;
        }
    }
    return true;
}

// The text of a line that is not printable ASCII, decoded and trimmed, in
// the bytes or in `scratch`.
TARVELO_NOINLINE std::string_view decode_line(Line line, std::string &scratch);

// The line's text, decoded and trimmed; it lies in the bytes or in `scratch`.
inline std::string_view line_text(Line line, std::string &scratch)
{
    if (line.form == Line::Form::Plain) {
        const Byte *const end = bytes_end(line);
        if (is_ascii(line.begin, end))
            return strip_blanks(as_text(line.begin, end));
    }
    return decode_line(line, scratch);
}

// The places of the break candidates of a chunk, as offsets from its start.
class BreakIndex {
public:
    // The largest chunk; offsets fit 16 bits.
    static constexpr std::size_t CHUNK = std::size_t{1} << 15;

    BreakIndex() : entries_(new std::uint16_t[CAPACITY]) {}
    std::uint16_t *entries() const { return entries_.get(); }

private:
    // A chunk's entries and the ones its last block writes past them.
    static constexpr std::size_t CAPACITY = CHUNK + 2 * BLOCK;
    std::unique_ptr<std::uint16_t[]> entries_;
};

// The break candidates of a chunk.
struct ChunkBreaks {
    std::size_t count = 0;
    bool line_feeds_only = false; // every candidate is a line feed
};

// The first stage over [from, to), to - from <= CHUNK: writes the offsets
// from `from` of the break candidates into `out`. `text_end` is the end of
// the whole text: the byte after a chunk, when there is one, tells whether
// a CR at its end starts a CR LF.
TARVELO_NOINLINE ChunkBreaks index_breaks(const Byte *from, const Byte *to, const Byte *text_end, std::uint16_t *out);

// The cursor's state after a step off the hot path.
struct CursorStep {
    Line line;
    bool found = false;
    const Byte *begin = nullptr; // where the next line begins
};

// The line from `begin`, decoded character by character.
TARVELO_NOINLINE CursorStep read_line_slowly(const Byte *begin, const Byte *end);

// Where the cursor reads its breaks from after a refill.
struct IndexedChunk {
    const Byte *base = nullptr;          // the chunk's start
    const Byte *scanned = nullptr;       // its end
    const std::uint16_t *stop = nullptr; // after its last entry
    bool line_feeds_only = false;
};

// Indexes the chunks from `scanned` on until one holds a break candidate,
// or the text's end.
TARVELO_NOINLINE IndexedChunk index_next_chunk(const Byte *scanned, const Byte *end, std::uint16_t *entries);

// Steps through the lines of a text. The interpreter keeps the cursor as a
// local, so that its words stay in registers: everything it calls on the
// way is inlined or takes and returns values.
class LineCursor {
public:
    // `readable_end`: how far bytes after the text may be read.
    LineCursor(std::string_view text, const Byte *readable_end, const BreakIndex &index)
        : end_(reinterpret_cast<const Byte *>(text.data()) + text.size()), readable_end_(readable_end),
          begin_(reinterpret_cast<const Byte *>(text.data())), base_(begin_), scanned_(begin_),
          entries_(index.entries()), at_(entries_), stop_(entries_)
    {
    }

    // Steps over the next line and its break; false when no line is left.
    TARVELO_INLINE bool next(Line &line)
    {
        if (at_ == stop_) [[unlikely]] {
            if (!refill())
                return last_line(line);
        }
        const Byte *const brk = base_ + *at_++;
        if (*brk == '\n') [[likely]] {
            line = {begin_, brk, Line::Form::Plain};
            begin_ = brk + 1;
            return true;
        }
        return step_slowly(line);
    }

    // Steps over the next two lines: the number of lines there were, 2 but
    // at the text's end.
    TARVELO_INLINE int next_pair(Line &first, Line &second)
    {
        if (stop_ - at_ >= 2) [[likely]] {
            const Byte *const first_break = base_ + at_[0];
            const Byte *const second_break = base_ + at_[1];
            if (line_feeds_only_ || (*first_break == '\n' && *second_break == '\n')) [[likely]] {
                first = {begin_, first_break, Line::Form::Plain};
                second = {first_break + 1, second_break, Line::Form::Plain};
                begin_ = second_break + 1;
                at_ += 2;
                return 2;
            }
        }
        if (!next(first))
            return 0;
        return next(second) ? 2 : 1;
    }

    // Hands the pairs of lines that follow in the indexed chunk to
    // `visit(code, value)` as long as the chunk's lines all end at line
    // feeds and 8 bytes may be read from each line's start (see
    // has_eight_bytes); it stops before the chunk's last line, which may
    // be a code line without its value. Then next_pair goes on.
    template <class Visit> TARVELO_INLINE void plain_pairs(Visit &&visit)
    {
        if (!plain_chunk_)
            return;
        const Byte *const base = base_;
        const Byte *begin = begin_;
        const std::uint16_t *at = at_;
        const std::uint16_t *const stop = stop_ - 1;
        while (at < stop) {
            const Byte *const code_end = base + at[0];
            const Byte *const value_end = base + at[1];
            at += 2;
            visit(Line{begin, code_end, Line::Form::Plain}, Line{code_end + 1, value_end, Line::Form::Plain});
            begin = value_end + 1;
        }
        at_ = at;
        begin_ = begin;
    }

    // Whether the indexed chunk lies between the addresses `from` and `to`.
    bool indexed_within(std::uintptr_t from, std::uintptr_t to) const
    {
        return reinterpret_cast<std::uintptr_t>(base_) >= from && reinterpret_cast<std::uintptr_t>(scanned_) <= to;
    }

    // Whether 8 bytes from `p` may be read.
    bool has_eight_bytes(const Byte *p) const { return readable_end_ - p >= 8; }

    // Where the next line begins.
    const Byte *position() const { return begin_; }

private:
    TARVELO_INLINE bool refill()
    {
        if (scanned_ == end_)
            return false;
        const IndexedChunk chunk = index_next_chunk(scanned_, end_, entries_);
        base_ = chunk.base;
        scanned_ = chunk.scanned;
        at_ = entries_;
        stop_ = chunk.stop;
        line_feeds_only_ = chunk.line_feeds_only;
        plain_chunk_ = chunk.line_feeds_only && readable_end_ - scanned_ >= 8;
        return at_ != stop_;
    }

    // After the last break: a line without one, if any character of it
    // survives decoding.
    TARVELO_INLINE bool last_line(Line &line)
    {
        if (begin_ == end_)
            return false;
        const CursorStep step = read_line_slowly(begin_, end_);
        line = step.line;
        begin_ = end_;
        return step.found;
    }

    // A line whose break candidate is no line feed.
    TARVELO_INLINE bool step_slowly(Line &line)
    {
        const CursorStep step = read_line_slowly(begin_, end_);
        line = step.line;
        begin_ = step.begin;
        // The candidates it passed over belong to it.
        while (at_ != stop_ && base_ + *at_ < begin_)
            ++at_;
        if (begin_ > scanned_) {
            scanned_ = begin_;
            at_ = stop_;
        }
        return step.found;
    }

    const Byte *end_;
    const Byte *readable_end_;
    const Byte *begin_;   // where the next line begins
    const Byte *base_;    // the indexed chunk's start
    const Byte *scanned_; // its end
    std::uint16_t *entries_;
    const std::uint16_t *at_;      // the next break candidate
    const std::uint16_t *stop_;    // after the chunk's last one
    bool line_feeds_only_ = false; // the chunk's candidates are all line feeds
    bool plain_chunk_ = false;     // and 8 bytes may be read after its end
};

// A line too long for the read buffer whose text is used only to tell it
// from a group code, an entity type or a header variable's name, given a
// part at a time and kept only as far as that needs: its decoded text from
// its first character that is no white space on, up to a few bytes.
class LongLineText {
public:
    // The next part of the line's bytes. Each part must decode alone as it
    // decodes in the line (see passable_line_start).
    void add(std::string_view part);
    // Whether a character of the line survived decoding so far.
    bool has_character() const { return has_character_; }
    // The line's text, trimmed; empty when it is longer than any word it
    // is compared with, which is none of them.
    std::string_view text();

private:
    static constexpr std::size_t KEPT = 32;
    std::string kept_;
    bool overflow_ = false;
    bool has_character_ = false;
};

// How many bytes at the start of `text`, which starts a line and holds no
// place to cut it, may be read and passed over as part of that line: the
// last place before which there is no break and from which the rest of the
// line decodes afresh as it does in the line (the text holds no sequence
// across it). 0 when there is none.
std::size_t passable_line_start(std::string_view text);

// Places where a text may be cut so that both sides are whole lines that
// decode as they would together: right after a break that no later byte can
// extend (U+0085, U+2028, U+2029 and any ASCII break but CR; a CR before an
// ASCII byte other than LF). Whether a place is one depends on the three
// bytes before it and the byte after it.
// The first such place at or after `from`, or the text's size when none.
std::size_t first_cut_from(std::string_view text, std::size_t from);
// The last such place, or 0 when none.
std::size_t last_cut(std::string_view text);

} // namespace dxf
