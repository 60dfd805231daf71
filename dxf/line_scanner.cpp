#include "dxf/line_scanner.h"

#include "core/cpu_features.h"
#include "core/utf8.h"

#include <algorithm>
#include <bit>
#include <iterator>

#ifdef TARVELO_SSE2
#include <emmintrin.h>
#endif
#ifdef TARVELO_AVX2
#include <immintrin.h>
#endif

namespace dxf {

namespace {

// Decoding drops invalid bytes as Python's errors="ignore" does: where no
// well-formed sequence starts, one byte is dropped and decoding goes on with
// the next. Dropping the maximal ill-formed subpart at once gives the same
// text, since such a subpart holds only continuation bytes after its first
// byte, and no well-formed sequence starts with one. For the same reason a
// well-formed sequence is read as one wherever it stands: its first byte is
// never taken for a continuation of the bytes before it.
TARVELO_INLINE int sequence_at(const Byte *p, const Byte *end, char32_t &code_point)
{
    return utf8_sequence(p, end, code_point);
}

bool is_ascii_break(Byte b) { return (b >= 0x0A && b <= 0x0D) || (b >= 0x1C && b <= 0x1E); }

bool is_unicode_break(char32_t c) { return c == 0x85 || c == 0x2028 || c == 0x2029; }

} // namespace

bool is_trimmed_space(char32_t c)
{
    return c == 0x20 || c == 0x09 || c == 0x1F || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A)
        || c == 0x202F || c == 0x205F || c == 0x3000;
}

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

// --- The first stage --------------------------------------------------------
//
// A break candidate is a byte that is a control character (below 0x20), or
// C2, E1, E2 or E3: the first bytes of U+0085, U+2028, U+2029 and of every
// Unicode space but the blank. The CR of a CR LF pair is none: its line
// feed is.

[[maybe_unused]] constexpr bool is_candidate_byte(Byte b) // the masks without SSE2
{
    return b < 0x20 || b == 0xC2 || (b >= 0xE1 && b <= 0xE3);
}

// One bit per byte of a 64-byte block, first byte lowest.
struct BlockMasks {
    std::uint64_t candidates = 0; // with every CR and LF
    std::uint64_t carriage_returns = 0;
    std::uint64_t line_feeds = 0;
};

// The masks of a block, and bit counts, for processors with SSE2 (or
// none: then byte by byte).
struct BaselineBlocks {
    static TARVELO_INLINE BlockMasks masks(const Byte *p)
    {
        BlockMasks masks;
#ifdef TARVELO_SSE2
        const __m128i highest_control = _mm_set1_epi8(0x1F);
        const __m128i c2 = _mm_set1_epi8(static_cast<char>(0xC2));
        const __m128i e1 = _mm_set1_epi8(static_cast<char>(0xE1));
        const __m128i two = _mm_set1_epi8(2);
        const __m128i cr = _mm_set1_epi8('\r');
        const __m128i lf = _mm_set1_epi8('\n');
        const auto bits = [](__m128i m) {
            return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(m)));
        };
        for (int i = 0; i < 4; ++i) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16 * i));
            // Unsigned compares by the minimum: b <= x exactly when min(b, x) == b.
            const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(bytes, highest_control), bytes);
            const __m128i from_e1 = _mm_sub_epi8(bytes, e1);
            const __m128i e1_to_e3 = _mm_cmpeq_epi8(_mm_min_epu8(from_e1, two), from_e1);
            const __m128i candidate = _mm_or_si128(_mm_or_si128(control, e1_to_e3), _mm_cmpeq_epi8(bytes, c2));
            masks.candidates |= bits(candidate) << (16 * i);
            masks.carriage_returns |= bits(_mm_cmpeq_epi8(bytes, cr)) << (16 * i);
            masks.line_feeds |= bits(_mm_cmpeq_epi8(bytes, lf)) << (16 * i);
        }
#else
        for (int i = 0; i < BLOCK; ++i) {
            const std::uint64_t bit = std::uint64_t{1} << i;
            masks.candidates |= is_candidate_byte(p[i]) ? bit : 0;
            masks.carriage_returns |= p[i] == '\r' ? bit : 0;
            masks.line_feeds |= p[i] == '\n' ? bit : 0;
        }
#endif
        return masks;
    }

    // See Avx2Blocks::opaque.
    template <class T> static TARVELO_INLINE T opaque(T x) { return x; }

    static TARVELO_INLINE int count(std::uint64_t x)
    {
#if defined(__POPCNT__) || !defined(__GNUC__)
        return std::popcount(x);
#else
        // Without the instruction, GCC and clang call a library function.
        x = x - ((x >> 1) & 0x5555555555555555u);
        x = (x & 0x3333333333333333u) + ((x >> 2) & 0x3333333333333333u);
        x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
        return static_cast<int>((x * 0x0101010101010101u) >> 56);
#endif
    }
};

#ifdef TARVELO_AVX2
// The same with 32 bytes a compare and the bit instructions.
struct Avx2Blocks {
    static TARVELO_AVX2_TARGET BlockMasks masks(const Byte *p)
    {
        BlockMasks masks;
        const __m256i highest_control = _mm256_set1_epi8(0x1F);
        const __m256i c2 = _mm256_set1_epi8(static_cast<char>(0xC2));
        const __m256i e1 = _mm256_set1_epi8(static_cast<char>(0xE1));
        const __m256i two = _mm256_set1_epi8(2);
        const __m256i cr = _mm256_set1_epi8('\r');
        const __m256i lf = _mm256_set1_epi8('\n');
        const auto bits = [](__m256i m) TARVELO_AVX2_TARGET {
            return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(m)));
        };
        for (int i = 0; i < 2; ++i) {
            const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + 32 * i));
            const __m256i control = _mm256_cmpeq_epi8(_mm256_min_epu8(bytes, highest_control), bytes);
            const __m256i from_e1 = _mm256_sub_epi8(bytes, e1);
            const __m256i e1_to_e3 = _mm256_cmpeq_epi8(_mm256_min_epu8(from_e1, two), from_e1);
            const __m256i candidate = _mm256_or_si256(_mm256_or_si256(control, e1_to_e3), _mm256_cmpeq_epi8(bytes, c2));
            masks.candidates |= bits(candidate) << (32 * i);
            masks.carriage_returns |= bits(_mm256_cmpeq_epi8(bytes, cr)) << (32 * i);
            masks.line_feeds |= bits(_mm256_cmpeq_epi8(bytes, lf)) << (32 * i);
        }
        return masks;
    }

    static TARVELO_AVX2_TARGET int count(std::uint64_t x) { return __builtin_popcountll(x); }

    // The pointer, hidden from the optimiser: the offsets are then stored
    // one by one as they are found, rather than gathered into a vector lane
    // by lane first, which costs more than the stores.
    template <class T> static TARVELO_AVX2_TARGET T opaque(T x)
    {
        __asm__("" : "+r"(x));
        return x;
    }
};
#endif

// The break candidates of a block, given whether the byte after it is a LF.
TARVELO_INLINE std::uint64_t candidates_of(const BlockMasks &masks, bool line_feed_after)
{
    const std::uint64_t before_line_feed = (masks.line_feeds >> 1) | (std::uint64_t{line_feed_after} << 63);
    return masks.candidates & ~(masks.carriage_returns & before_line_feed);
}

// The masks of the bytes [p, end) of a block shorter than 64; the bytes
// past them are blanks, which are no candidates.
template <class Blocks> TARVELO_INLINE BlockMasks tail_masks(const Byte *p, const Byte *end)
{
    Byte padded[BLOCK];
    std::fill(std::begin(padded), std::end(padded), Byte{' '});
    std::copy(p, end, padded);
    return Blocks::masks(padded);
}

// Writes the offsets of the set bits of `bits` plus `offset`, in order: ten
// at once without a test, which covers most blocks of a drawing, then the
// rest one by one. The writes past the last bit are overwritten later.
template <class Blocks>
TARVELO_INLINE std::uint16_t *write_offsets(std::uint64_t bits, unsigned offset, std::uint16_t *out)
{
    constexpr int at_once = 10;
    constexpr std::uint64_t top = std::uint64_t{1} << 63; // keeps the bit scans off zero
    const int count = Blocks::count(bits);
    for (int k = 0; k < at_once; ++k) {
        const unsigned at = offset + static_cast<unsigned>(std::countr_zero(bits | top));
        Blocks::opaque(out)[k] = static_cast<std::uint16_t>(at);
        bits &= bits - 1;
    }
    for (int k = at_once; k < count; ++k) {
        out[k] = static_cast<std::uint16_t>(offset + static_cast<unsigned>(std::countr_zero(bits)));
        bits &= bits - 1;
    }
    return out + count;
}

template <class Blocks>
TARVELO_INLINE ChunkBreaks index_with(const Byte *from, const Byte *to, const Byte *text_end, std::uint16_t *out)
{
    std::uint16_t *const first = out;
    std::uint64_t others = 0; // candidates that are no line feed
    const Byte *p = from;
    for (; to - p >= BLOCK; p += BLOCK) {
        const bool line_feed_after = p + BLOCK < text_end && p[BLOCK] == '\n';
        const BlockMasks masks = Blocks::masks(p);
        const std::uint64_t candidates = candidates_of(masks, line_feed_after);
        others |= candidates & ~masks.line_feeds;
        out = write_offsets<Blocks>(candidates, static_cast<unsigned>(p - from), out);
    }
    if (p < to) {
        const auto length = static_cast<int>(to - p);
        const bool line_feed_after = to < text_end && *to == '\n';
        BlockMasks masks = tail_masks<Blocks>(p, to);
        masks.line_feeds |= std::uint64_t{line_feed_after} << length;
        const std::uint64_t candidates = candidates_of(masks, false) & ((std::uint64_t{1} << length) - 1);
        others |= candidates & ~masks.line_feeds;
        out = write_offsets<Blocks>(candidates, static_cast<unsigned>(p - from), out);
    }
    return {static_cast<std::size_t>(out - first), others == 0};
}

ChunkBreaks index_baseline(const Byte *from, const Byte *to, const Byte *text_end, std::uint16_t *out)
{
    return index_with<BaselineBlocks>(from, to, text_end, out);
}

#ifdef TARVELO_AVX2
TARVELO_AVX2_TARGET ChunkBreaks index_avx2(const Byte *from, const Byte *to, const Byte *text_end, std::uint16_t *out)
{
    return index_with<Avx2Blocks>(from, to, text_end, out);
}
#endif

} // namespace

ChunkBreaks index_breaks(const Byte *from, const Byte *to, const Byte *text_end, std::uint16_t *out)
{
#ifdef TARVELO_AVX2
    static const bool avx2 = cpu_has_avx2();
    if (avx2)
        return index_avx2(from, to, text_end, out);
#endif
    return index_baseline(from, to, text_end, out);
}

IndexedChunk index_next_chunk(const Byte *scanned, const Byte *end, std::uint16_t *entries)
{
    for (;;) {
        const Byte *const to = scanned + std::min<std::ptrdiff_t>(end - scanned, BreakIndex::CHUNK);
        const ChunkBreaks breaks = index_breaks(scanned, to, end, entries);
        if (breaks.count > 0 || to == end)
            return {scanned, to, entries + breaks.count, breaks.line_feeds_only};
        scanned = to;
    }
}

namespace {

// Printable ASCII (U+0020 to U+007F) is neither a break nor white space
// other than the blank; every other byte needs a closer look.
bool is_special(Byte b) { return b < 0x20 || b >= 0x80; }

// The first byte at or after `p` that needs a closer look, or `end`.
const Byte *find_special(const Byte *p, const Byte *end)
{
    while (p < end && !is_special(*p))
        ++p;
    return p;
}

// Where the text goes on after a carriage return followed by a byte of 0x80
// or above. Bytes that decoding drops may stand between the CR and a line
// feed, which then still makes one break with it.
const Byte *after_carriage_return(const Byte *next, const Byte *end)
{
    const Byte *p = next;
    char32_t c = 0;
    while (p < end && *p >= 0x80 && sequence_at(p, end, c) == 0)
        ++p;
    return p < end && *p == '\n' ? p + 1 : next;
}

} // namespace

CursorStep read_line_slowly(const Byte *begin, const Byte *end)
{
    CursorStep result;
    result.line.begin = begin;
    bool dropped = false;
    bool holds_character = false;
    const Byte *p = begin;
    for (;;) {
        const Byte *next = find_special(p, end);
        if (next != p) {
            holds_character = true;
            p = next;
        }
        if (p == end) {
            // Without a break after it, the last line is there only when
            // some character of it survives decoding.
            result.line.end = end;
            result.begin = end;
            result.found = holds_character;
            break;
        }
        const Byte b = *p;
        if (b < 0x80) {
            if (is_ascii_break(b)) {
                result.line.end = p;
                if (b != '\r')
                    result.begin = p + 1;
                else if (p + 1 < end && p[1] == '\n')
                    result.begin = p + 2;
                else if (p + 1 < end && p[1] >= 0x80)
                    result.begin = after_carriage_return(p + 1, end);
                else
                    result.begin = p + 1;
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
                result.begin = p + length;
                result.found = true;
                break;
            } else {
                holds_character = true;
                p += length;
            }
        }
    }
    result.line.form = dropped ? Line::Form::Dropped : Line::Form::Valid;
    return result;
}

std::string_view decode_line(Line line, std::string &scratch)
{
    const Byte *const end = line.form == Line::Form::Plain ? bytes_end(line) : line.end;
    // Well-formed text is its own decoding.
    if (is_well_formed(line.begin, end))
        return trim_text(as_text(line.begin, end));
    scratch = drop_invalid_utf8(as_text(line.begin, end));
    return trim_text(scratch);
}

namespace {

// Whether the text may be cut right before `at` (0 < at < size): after an
// ASCII break but a CR that a later byte may extend, or after the encoding
// of U+0085, U+2028 or U+2029. Neither lead byte (C2, E2) is ever a
// continuation, so those bytes decode as the break wherever they stand, and
// no byte after them joins it. The look-back is the three bytes before
// `at`, or as many as the text has.
bool is_cut(std::string_view text, std::size_t at)
{
    const auto before = static_cast<Byte>(text[at - 1]);
    if (before == '\r') {
        const auto after = static_cast<Byte>(text[at]);
        return after < 0x80 && after != '\n';
    }
    if (before < 0x80)
        return is_ascii_break(before);
    if (before == 0x85)
        return at >= 2 && static_cast<Byte>(text[at - 2]) == 0xC2;
    return (before == 0xA8 || before == 0xA9) && at >= 3 && static_cast<Byte>(text[at - 2]) == 0x80
        && static_cast<Byte>(text[at - 3]) == 0xE2;
}

} // namespace

namespace {

// Whether the byte may be the last of a break: an ASCII break or the last
// byte of U+0085, U+2028 or U+2029. A text without such bytes holds no break.
bool may_end_break(Byte b) { return is_ascii_break(b) || b == 0x85 || b == 0xA8 || b == 0xA9; }

#ifdef TARVELO_SSE2
// One bit for each of 16 bytes that may end a break, first byte lowest.
unsigned break_ends(const Byte *p)
{
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    // b - low <= span, unsigned, tells low <= b <= low + span.
    const auto within = [bytes](int low, int span) {
        const __m128i from = _mm_sub_epi8(bytes, _mm_set1_epi8(static_cast<char>(low)));
        return _mm_cmpeq_epi8(_mm_min_epu8(from, _mm_set1_epi8(static_cast<char>(span))), from);
    };
    const __m128i ends =
        _mm_or_si128(_mm_or_si128(within(0x0A, 3), within(0x1C, 2)), _mm_or_si128(within(0x85, 0), within(0xA8, 1)));
    return static_cast<unsigned>(_mm_movemask_epi8(ends));
}
#endif

// The first byte in [p, end) that may end a break, or `end`.
const Byte *find_break_end(const Byte *p, const Byte *end)
{
#ifdef TARVELO_SSE2
    for (; end - p >= 16; p += 16)
        if (const unsigned ends = break_ends(p); ends != 0)
            return p + std::countr_zero(ends);
#endif
    while (p < end && !may_end_break(*p))
        ++p;
    return p;
}

// The last byte in [begin, end) that may end a break, or null.
const Byte *find_last_break_end(const Byte *begin, const Byte *end)
{
#ifdef TARVELO_SSE2
    for (; end - begin >= 16; end -= 16)
        if (const unsigned ends = break_ends(end - 16); ends != 0)
            return end - 16 + (31 - std::countl_zero(ends));
#endif
    while (end > begin)
        if (may_end_break(*--end))
            return end;
    return nullptr;
}

} // namespace

std::size_t first_cut_from(std::string_view text, std::size_t from)
{
    // A cut follows a byte that may end a break.
    const auto *begin = reinterpret_cast<const Byte *>(text.data());
    const Byte *const last = begin + text.size() - (text.empty() ? 0 : 1);
    for (std::size_t at = std::max<std::size_t>(from, 1); at < text.size(); ++at) {
        const Byte *const end = find_break_end(begin + at - 1, last);
        if (end == last)
            break;
        at = static_cast<std::size_t>(end - begin) + 1;
        if (is_cut(text, at))
            return at;
    }
    return text.size();
}

std::size_t last_cut(std::string_view text)
{
    if (text.size() < 2)
        return 0;
    const auto *begin = reinterpret_cast<const Byte *>(text.data());
    for (const Byte *limit = begin + text.size() - 1; limit > begin;) {
        const Byte *const end = find_last_break_end(begin, limit);
        if (!end)
            break;
        const auto at = static_cast<std::size_t>(end - begin) + 1;
        if (is_cut(text, at))
            return at;
        limit = end;
    }
    return 0;
}

void LongLineText::add(std::string_view part)
{
    const auto *p = reinterpret_cast<const Byte *>(part.data());
    const Byte *const end = p + part.size();
    while (p < end && !overflow_) {
        char32_t c = 0;
        const int length = sequence_at(p, end, c);
        if (length == 0) {
            ++p; // dropped by decoding
            continue;
        }
        has_character_ = true;
        const bool space = is_trimmed_space(c);
        if (kept_.empty() && space) {
            // leading white space
        } else if (kept_.size() + static_cast<std::size_t>(length) <= KEPT) {
            kept_.append(reinterpret_cast<const char *>(p), static_cast<std::size_t>(length));
        } else if (!space) {
            overflow_ = true; // white space past the kept bytes may still be trailing
        }
        p += length;
    }
}

std::string_view LongLineText::text() { return overflow_ ? std::string_view() : trim_text(kept_); }

std::size_t passable_line_start(std::string_view text)
{
    const auto *begin = reinterpret_cast<const Byte *>(text.data());
    // Decoding starts afresh before a byte that is no continuation, or after
    // three continuations, which no sequence before them can take in.
    std::size_t at = text.size();
    while (at-- > 1) {
        if (!is_utf8_continuation(begin[at]))
            break;
        if (at >= 3 && is_utf8_continuation(begin[at - 1]) && is_utf8_continuation(begin[at - 2])
            && is_utf8_continuation(begin[at - 3]))
            break;
    }
    if (at == 0 || at >= text.size())
        return 0;
    // No break before it, not even one that a later byte extends.
    if (find_break_end(begin, begin + at) == begin + at)
        return at;
    const CursorStep step = read_line_slowly(begin, begin + at);
    return step.line.end == begin + at ? at : 0;
}

} // namespace dxf
