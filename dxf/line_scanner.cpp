#include "dxf/line_scanner.h"

#include "core/cpu_features.h"
#include "core/utf8.h"

#include <algorithm>
#include <iterator>

#ifdef TARVELO_SSE2
#include <emmintrin.h>
#endif

namespace dxf {

namespace {

// Decoding drops invalid bytes as Python's errors="ignore" does: where no
// well-formed sequence starts, one byte is dropped and decoding goes on with
// the next. Dropping the maximal ill-formed subpart at once gives the same
// text, since such a subpart holds only continuation bytes after its first
// byte, and no well-formed sequence starts with one.
TARVELO_INLINE int sequence_at(const Byte *p, const Byte *end, char32_t &code_point)
{
    return utf8_sequence(p, end, code_point);
}

bool is_ascii_break(Byte b)
{
    return (b >= 0x0A && b <= 0x0D) || (b >= 0x1C && b <= 0x1E);
}

bool is_unicode_break(char32_t c)
{
    return c == 0x85 || c == 0x2028 || c == 0x2029;
}

// The white space trimmed off both members of a group pair. U+FEFF is none.
bool is_trimmed_space(char32_t c)
{
    return c == 0x20 || c == 0x09 || c == 0x1F || c == 0xA0 || c == 0x1680
        || (c >= 0x2000 && c <= 0x200A) || c == 0x202F || c == 0x205F || c == 0x3000;
}

} // namespace

std::string_view trim_text(std::string_view text)
{
    char32_t c = 0;
    while (!text.empty()) {
        const auto *p = reinterpret_cast<const Byte *>(text.data());
        const int length = sequence_at(p, p + text.size(), c);
        if (!is_trimmed_space(c))
            break;
        text.remove_prefix(static_cast<std::size_t>(length));
    }
    while (!text.empty()) {
        std::size_t last = text.size() - 1;
        while (last > 0 && is_utf8_continuation(static_cast<Byte>(text[last])))
            --last;
        const auto *p = reinterpret_cast<const Byte *>(text.data());
        sequence_at(p + last, p + text.size(), c);
        if (!is_trimmed_space(c))
            break;
        text.remove_suffix(text.size() - last);
    }
    return text;
}

namespace {

// Printable ASCII (U+0020 to U+007F) is neither a break nor white space
// other than the blank; every other byte needs a closer look.
bool is_special(Byte b)
{
    return b < 0x20 || b >= 0x80;
}

// The first byte at or after `p` that needs a closer look, or `end`.
const Byte *find_special(const Byte *p, const Byte *end)
{
    while (p < end && !is_special(*p))
        ++p;
    return p;
}

// One bit per byte of a 64-byte block, first byte lowest, for the bytes
// that are no printable ASCII.
std::uint64_t special_bytes(const Byte *p)
{
#ifdef TARVELO_SSE2
    // As signed bytes, both b < 0x20 and b >= 0x80 are below 0x20.
    const __m128i limit = _mm_set1_epi8(0x20);
    std::uint64_t mask = 0;
    for (int i = 0; i < 4; ++i) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16 * i));
        const auto bits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmplt_epi8(bytes, limit)));
        mask |= std::uint64_t{bits} << (16 * i);
    }
    return mask;
#else
    std::uint64_t mask = 0;
    for (int i = 0; i < BLOCK; ++i)
        if (is_special(p[i]))
            mask |= std::uint64_t{1} << i;
    return mask;
#endif
}

// One bit per byte of a 64-byte block, first byte lowest.
struct BlockMasks {
    std::uint64_t special = 0; // no printable ASCII
    std::uint64_t carriage_returns = 0;
    std::uint64_t line_feeds = 0;
};

BlockMasks block_masks(const Byte *p)
{
    BlockMasks masks;
#ifdef TARVELO_SSE2
    const __m128i limit = _mm_set1_epi8(0x20);
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const auto bits = [](__m128i m) {
        return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(m)));
    };
    for (int i = 0; i < 4; ++i) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16 * i));
        masks.special |= bits(_mm_cmplt_epi8(bytes, limit)) << (16 * i);
        masks.carriage_returns |= bits(_mm_cmpeq_epi8(bytes, cr)) << (16 * i);
        masks.line_feeds |= bits(_mm_cmpeq_epi8(bytes, lf)) << (16 * i);
    }
#else
    for (int i = 0; i < BLOCK; ++i) {
        const std::uint64_t bit = std::uint64_t{1} << i;
        masks.special |= is_special(p[i]) ? bit : 0;
        masks.carriage_returns |= p[i] == '\r' ? bit : 0;
        masks.line_feeds |= p[i] == '\n' ? bit : 0;
    }
#endif
    return masks;
}

} // namespace

std::uint64_t marks_from(const Byte *at, const Byte *start, const Byte *end)
{
    std::uint64_t mask = 0;
    if (end - at >= BLOCK) {
        mask = special_bytes(at);
    } else {
        Byte padded[BLOCK];
        std::fill(std::begin(padded), std::end(padded), Byte{' '});
        std::copy(at, end, padded);
        mask = special_bytes(padded);
    }
    if (at > start && at < end && at[-1] == '\r' && at[0] == '\n')
        mask &= ~std::uint64_t{1};
    return mask;
}

namespace {

// Where the text goes on after a carriage return followed by a byte of 0x80
// or above. Bytes that decoding drops may stand between the CR and a line
// feed, which then still makes one break with it.
TARVELO_NOINLINE const Byte *after_carriage_return(const Byte *next, const Byte *end)
{
    const Byte *p = next;
    char32_t c = 0;
    while (p < end && *p >= 0x80 && sequence_at(p, end, c) == 0)
        ++p;
    return p < end && *p == '\n' ? p + 1 : next;
}

struct SlowLine {
    Line line;
    const Byte *next_begin = nullptr;
    bool found = false;
};

// The line from `begin`, decoded one character at a time from `special`,
// its first byte that is no printable ASCII and no ASCII break.
TARVELO_NOINLINE SlowLine read_slowly(const Byte *begin, const Byte *special, const Byte *end)
{
    SlowLine result;
    result.line.begin = begin;
    bool dropped = false;
    bool holds_character = special != begin;
    const Byte *p = special;
    for (;;) {
        if (p == end) {
            // Without a break after it, the last line is there only when
            // some character of it survives decoding.
            result.line.end = end;
            result.next_begin = end;
            result.found = holds_character;
            break;
        }
        const Byte b = *p;
        if (b < 0x80) {
            if (is_ascii_break(b)) {
                result.line.end = p;
                if (b != '\r')
                    result.next_begin = p + 1;
                else if (p + 1 < end && p[1] == '\n')
                    result.next_begin = p + 2;
                else if (p + 1 < end && p[1] >= 0x80)
                    result.next_begin = after_carriage_return(p + 1, end);
                else
                    result.next_begin = p + 1;
                result.found = true;
                break;
            }
            holds_character = true;
            ++p;
        } else {
            char32_t c = 0;
            const int length = sequence_at(p, end, c);
            if (length == 0) {
                dropped = true;
                ++p;
            } else if (is_unicode_break(c)) {
                result.line.end = p;
                result.next_begin = p + length;
                result.found = true;
                break;
            } else {
                holds_character = true;
                p += length;
            }
        }
        const Byte *next = find_special(p, end);
        if (next != p) {
            holds_character = true;
            p = next;
        }
    }
    result.line.form = dropped ? Line::Form::Dropped : Line::Form::Valid;
    return result;
}

} // namespace

std::string_view decode_line(Line line, std::string &scratch)
{
    scratch.clear();
    char32_t c = 0;
    for (const Byte *p = line.begin; p < line.end;) {
        const int length = sequence_at(p, line.end, c);
        if (length == 0) {
            ++p;
            continue;
        }
        scratch.append(reinterpret_cast<const char *>(p), static_cast<std::size_t>(length));
        p += length;
    }
    return trim_text(scratch);
}

// A line that ends in no plain break (LF, CR, CR LF), or has bytes that are
// no printable ASCII, or a CR followed by a byte of 0x80 or above.
Resync next_slowly(const Byte *begin, const Byte *special, const Byte *start, const Byte *end)
{
    Resync result{{begin, special, Line::Form::Printable}, true, special + 1};
    const Byte b = *special;
    if (b == '\r') {
        result.begin = after_carriage_return(special + 1, end);
    } else if (!is_ascii_break(b)) {
        const SlowLine slow = read_slowly(begin, special, end);
        result.line = slow.line;
        result.found = slow.found;
        result.begin = slow.next_begin;
    }
    result.block = result.begin;
    result.marks = marks_from(result.begin, start, end);
    return result;
}

// Blocks of printable ASCII with CR and LF breaks are counted by their masks
// alone; from the start of the line that reaches into any other block, the
// cursor counts until it has passed that block.
std::uint64_t count_lines(std::string_view piece)
{
    const auto *const start = reinterpret_cast<const Byte *>(piece.data());
    const Byte *const end = start + piece.size();
    std::uint64_t count = 0;
    const Byte *line_start = start; // the start of the line being counted
    const Byte *block = start;
    bool cr_before = false;
    while (end - block >= BLOCK) {
        const BlockMasks masks = block_masks(block);
        const std::uint64_t crs = masks.carriage_returns;
        const std::uint64_t lfs = masks.line_feeds;
        const bool cr_before_high = (crs >> 63) != 0 && end - block > BLOCK && block[BLOCK] >= 0x80;
        if ((masks.special & ~(crs | lfs)) != 0 || cr_before_high) {
            LineCursor lines(as_text(line_start, end), end);
            Line line;
            while (lines.position() < block + BLOCK && lines.next(line))
                ++count;
            line_start = lines.position();
            block = line_start;
            cr_before = false;
            continue;
        }
        const std::uint64_t lf_tails = lfs & ((crs << 1) | (cr_before ? 1 : 0));
        const std::uint64_t breaks = crs | (lfs & ~lf_tails);
        if (breaks != 0) {
            count += static_cast<std::uint64_t>(std::popcount(breaks));
            const int last = 63 - std::countl_zero(breaks);
            const Byte *after = block + last + 1;
            line_start = after + (((crs >> last) & 1) != 0 && after < end && *after == '\n' ? 1 : 0);
        }
        cr_before = (crs >> 63) != 0;
        block += BLOCK;
    }
    if (line_start < end) {
        LineCursor lines(as_text(line_start, end), end);
        Line line;
        while (lines.next(line))
            ++count;
    }
    return count;
}


namespace {

// Whether the text may be cut right before `at` (0 < at < size).
bool is_cut(std::string_view text, std::size_t at)
{
    const auto before = static_cast<Byte>(text[at - 1]);
    if (before == '\r') {
        const auto after = static_cast<Byte>(text[at]);
        return after < 0x80 && after != '\n';
    }
    return is_ascii_break(before);
}

} // namespace

std::size_t first_cut_from(std::string_view text, std::size_t from)
{
    for (std::size_t at = std::max<std::size_t>(from, 1); at < text.size(); ++at)
        if (is_cut(text, at))
            return at;
    return text.size();
}

std::size_t last_cut(std::string_view text)
{
    for (std::size_t at = text.size(); at-- > 1;)
        if (is_cut(text, at))
            return at;
    return 0;
}

} // namespace dxf
