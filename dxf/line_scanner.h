#pragma once

#include "core/cpu_features.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The line scanner: splits the bytes of a drawing into lines, decoding them
// as UTF-8 on the way (invalid bytes dropped), without copying the text.
//
// The bytes are looked at 64 at a time: a mask marks those that are no
// printable ASCII, and a line of printable ASCII, the bulk of any drawing,
// ends at the next marked byte, found with one bit scan. Lines with any
// other byte (non-ASCII characters, invalid UTF-8, control characters, the
// rarer line breaks) are decoded one character at a time, off the hot path.

namespace dxf {

using Byte = unsigned char;

inline constexpr std::ptrdiff_t BLOCK = 64;

inline std::string_view as_text(const Byte *begin, const Byte *end)
{
    return {reinterpret_cast<const char *>(begin), static_cast<std::size_t>(end - begin)};
}

// One line of the text, without its break.
struct Line {
    enum class Form {
        Printable, // printable ASCII only
        Valid,     // well-formed UTF-8, its bytes are its text
        Dropped,   // holds bytes that decoding drops
    };
    const Byte *begin = nullptr;
    const Byte *end = nullptr;
    Form form = Form::Printable;
};

// The marks of the 64 bytes from `at` (fewer before `end`, nothing marked
// beyond it). The line feed of a CR LF pair belongs to the break of its CR
// and is not marked.
TARVELO_NOINLINE std::uint64_t marks_from(const Byte *at, const Byte *start, const Byte *end);

// The cursor's state after a line that needed a closer look.
struct Resync {
    Line line;
    bool found = false;
    const Byte *begin = nullptr;
    const Byte *block = nullptr;
    std::uint64_t marks = 0;
};

// The line from `begin` whose first marked byte `special` is no LF, CR LF or
// CR before ASCII; the marks are taken anew from the next line on.
TARVELO_NOINLINE Resync next_slowly(const Byte *begin, const Byte *special, const Byte *start,
                                    const Byte *end);

// Trims a line of printable ASCII, where a blank is the only white space.
inline std::string_view trim_blanks(const Byte *begin, const Byte *end)
{
    while (begin < end && *begin == ' ')
        ++begin;
    while (end > begin && end[-1] == ' ')
        --end;
    return as_text(begin, end);
}

// Trims well-formed UTF-8 text of the white space of a group pair.
std::string_view trim_text(std::string_view text);

// The decoded text of a line that holds bytes decoding drops, trimmed, in
// `scratch`.
TARVELO_NOINLINE std::string_view decode_line(Line line, std::string &scratch);

// The line's text, trimmed; it lies in the bytes or in `scratch`.
inline std::string_view line_text(Line line, std::string &scratch)
{
    switch (line.form) {
    case Line::Form::Printable:
        return trim_blanks(line.begin, line.end);
    case Line::Form::Valid:
        return trim_text(as_text(line.begin, line.end));
    case Line::Form::Dropped:
        break;
    }
    return decode_line(line, scratch);
}

// Steps through the lines of a text. The interpreter keeps the cursor as a
// local, so that its words stay in registers: everything it calls on the
// way is inlined or takes and returns values.
class LineCursor {
public:
    // `readable_end`: how far bytes after the text may be read (not used).
    LineCursor(std::string_view text, const Byte *readable_end)
        : start_(reinterpret_cast<const Byte *>(text.data())),
          end_(start_ + text.size()),
          readable_end_(readable_end),
          begin_(start_),
          block_(start_),
          marks_(marks_from(start_, start_, end_))
    {
    }

    // Steps over the next line and its break; false when no line is left.
    TARVELO_INLINE bool next(Line &line)
    {
        while (marks_ == 0) {
            if (end_ - block_ <= BLOCK) {
                // Nothing but printable ASCII up to the end: the last line.
                if (begin_ == end_)
                    return false;
                line = {begin_, end_, Line::Form::Printable};
                begin_ = end_;
                return true;
            }
            block_ += BLOCK;
            marks_ = marks_from(block_, start_, end_);
        }
        const int index = std::countr_zero(marks_);
        marks_ &= marks_ - 1;
        const Byte *special = block_ + index;
        const Byte b = *special;
        if (b == '\n') {
            line = {begin_, special, Line::Form::Printable};
            begin_ = special + 1;
            return true;
        }
        if (b == '\r') {
            const Byte *after = special + 1;
            const int following = after < end_ ? *after : 0;
            if (following == '\n') {
                line = {begin_, special, Line::Form::Printable};
                begin_ = after + 1;
                // The line feed is the next marked byte, unless it opens the
                // next block, whose marks leave it out.
                if (index < BLOCK - 1)
                    marks_ &= marks_ - 1;
                return true;
            }
            if (following < 0x80) {
                line = {begin_, special, Line::Form::Printable};
                begin_ = after;
                return true;
            }
        }
        const Resync resync = next_slowly(begin_, special, start_, end_);
        line = resync.line;
        begin_ = resync.begin;
        block_ = resync.block;
        marks_ = resync.marks;
        return resync.found;
    }

    // Whether 8 bytes from `p` may be read.
    bool has_eight_bytes(const Byte *p) const { return readable_end_ - p >= 8; }

    // Where the next line begins.
    const Byte *position() const { return begin_; }

private:
    const Byte *start_;
    const Byte *end_;
    const Byte *readable_end_;
    const Byte *begin_;   // where the next line begins
    const Byte *block_;   // the 64 bytes that marks_ covers begin here
    std::uint64_t marks_; // their marks, those passed cleared
};

// The number of lines of a text, as the cursor would count them.
std::uint64_t count_lines(std::string_view text);

// Places where a text may be cut so that both sides are whole lines that
// decode as they would together: right after a break that no later byte can
// extend (any ASCII break but CR; a CR before an ASCII byte other than LF).
// The first such place at or after `from`, or the text's size when none.
std::size_t first_cut_from(std::string_view text, std::size_t from);
// The last such place, or 0 when none.
std::size_t last_cut(std::string_view text);

} // namespace dxf
