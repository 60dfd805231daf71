#include "dxf/dxf_reader.h"

#include "core/file_error.h"
#include "core/plain_numeral.h"
#include "core/utf8.h"

#include <QByteArray>
#include <QFile>
#include <QThread>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <iterator>
#include <cmath>
#include <cstring>
#include <new>
#include <optional>
#include <exception>
#include <system_error>
#include <thread>

#if defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64)
#include <emmintrin.h>
#define TARVELO_DXF_SSE2 1
#endif

// The drawing is taken off in one forward pass over its bytes: they are
// decoded, split into lines and paired on the fly, and no copy of the text is
// made. Lines of printable ASCII, the bulk of any drawing, take the fast path;
// anything else (non-ASCII characters, invalid UTF-8, control characters,
// the rarer line breaks) is handled one character at a time.

const LayerEntry *LayerTotals::find(std::string_view name) const
{
    const auto found = index_.find(name);
    return found == index_.end() ? nullptr : &entries_[found->second];
}

LayerEntry &LayerTotals::entry(std::string_view name)
{
    return entries_[entry_index(name)];
}

std::size_t LayerTotals::entry_index(std::string_view name)
{
    const auto found = index_.find(name);
    if (found != index_.end())
        return found->second;
    const std::size_t index = entries_.size();
    entries_.push_back(LayerEntry{std::string(name)});
    index_.emplace(std::string(name), index);
    return index;
}

// Keeps the rare paths out of the hot loop the compiler builds.
#if defined(_MSC_VER)
#define TARVELO_COLD __declspec(noinline)
#define TARVELO_NOINLINE __declspec(noinline)
#define TARVELO_INLINE __forceinline
#else
#define TARVELO_COLD __attribute__((noinline))
#define TARVELO_NOINLINE __attribute__((noinline))
#define TARVELO_INLINE inline __attribute__((always_inline))
#endif

namespace {

using Byte = unsigned char;

// --- UTF-8 -----------------------------------------------------------------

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

std::string_view as_text(const Byte *begin, const Byte *end)
{
    return {reinterpret_cast<const char *>(begin), static_cast<std::size_t>(end - begin)};
}

// Trims well-formed UTF-8 text.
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

// Trims a line of printable ASCII, where a blank is the only white space.
std::string_view trim_blanks(const Byte *begin, const Byte *end)
{
    while (begin < end && *begin == ' ')
        ++begin;
    while (end > begin && end[-1] == ' ')
        --end;
    return as_text(begin, end);
}

// --- Lines -----------------------------------------------------------------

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

constexpr std::ptrdiff_t BLOCK = 64;

// One bit per byte of a 64-byte block, first byte lowest, for the bytes
// that are no printable ASCII.
std::uint64_t special_bytes(const Byte *p)
{
#ifdef TARVELO_DXF_SSE2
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
#ifdef TARVELO_DXF_SSE2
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

// The bytes from `at` on, up to 64 of them, that need a closer look; beyond
// the end of the text nothing is marked. The line feed of a CR LF pair
// belongs to the break of its CR and is not marked.
TARVELO_NOINLINE std::uint64_t marks_from(const Byte *at, const Byte *start, const Byte *end)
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

// Where the text goes on after a carriage return followed by a byte of 0x80
// or above. Bytes that decoding drops may stand between the CR and a line
// feed, which then still makes one break with it.
TARVELO_COLD const Byte *after_carriage_return(const Byte *next, const Byte *end)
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
TARVELO_COLD SlowLine read_slowly(const Byte *begin, const Byte *special, const Byte *end)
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

TARVELO_COLD std::string_view decode_line(Line line, std::string &scratch)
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

// The line's text, trimmed; it lies in the bytes or in `scratch`.
std::string_view line_text(Line line, std::string &scratch)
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

// Splits the text into lines. The bytes are looked at 64 at a time: a mask
// marks the bytes that are no printable ASCII, and a line of printable ASCII
// ends at the next marked byte, found with one bit scan. Lines with any
// other byte are decoded one character at a time. The cursor lives in the
// take-off's loop, where its three words stay in registers.
// The state of the cursor after a line that needed a closer look.
struct Resync {
    Line line;
    bool found = false;
    const Byte *begin = nullptr;
    const Byte *block = nullptr;
    std::uint64_t marks = 0;
};

// A line that ends in no plain break (LF, CR, CR LF), or has bytes that are
// no printable ASCII, or a CR followed by a byte of 0x80 or above. The marks
// are taken anew from the next line on.
TARVELO_COLD Resync next_slowly(const Byte *begin, const Byte *special, const Byte *start,
                                const Byte *end)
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

// Splits the text into lines. The bytes are looked at 64 at a time: a mask
// marks the bytes that are no printable ASCII, and a line of printable ASCII
// ends at the next marked byte, found with one bit scan. Lines with any
// other byte are decoded one character at a time. The entity reader keeps
// the cursor as a local, so that its words stay in registers: everything it
// calls on the way is inlined or takes and returns values.
class LineCursor {
public:
    explicit LineCursor(std::string_view bytes)
        : start_(reinterpret_cast<const Byte *>(bytes.data())),
          end_(start_ + bytes.size()),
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

    // Whether 8 bytes from `p` lie inside the text.
    bool has_eight_bytes(const Byte *p) const { return end_ - p >= 8; }

    // Where the next line begins.
    const Byte *position() const { return begin_; }

private:
    const Byte *start_;
    const Byte *end_;
    const Byte *begin_;   // where the next line begins
    const Byte *block_;   // the 64 bytes that marks_ covers begin here
    std::uint64_t marks_; // their marks, those passed cleared
};

// --- Arithmetic ------------------------------------------------------------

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

// Whether a flag value is an odd whole number: an optional sign and ASCII
// digits, of any length. Empty when the value is no whole number.
std::optional<bool> odd_whole_number(std::string_view text)
{
    std::size_t first_digit = 0;
    if (!text.empty() && (text.front() == '+' || text.front() == '-'))
        first_digit = 1;
    if (first_digit == text.size())
        return std::nullopt;
    for (std::size_t i = first_digit; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
    return ((text.back() - '0') & 1) != 0;
}

// --- Take-off --------------------------------------------------------------

// The group codes that matter, compared as text.
enum class Code { Other, Entity, Layer, X, Y, EndX, EndY, Flags };

Code classify(std::string_view code)
{
    if (code.size() == 1) {
        if (code[0] == '0')
            return Code::Entity;
        if (code[0] == '8')
            return Code::Layer;
        return Code::Other;
    }
    if (code.size() != 2)
        return Code::Other;
    if (code == "10")
        return Code::X;
    if (code == "20")
        return Code::Y;
    if (code == "11")
        return Code::EndX;
    if (code == "21")
        return Code::EndY;
    if (code == "70")
        return Code::Flags;
    return Code::Other;
}

// Prefix: the start of a piece of the text, before its first code-0 pair,
// whose entity only the pieces before it know.
enum class Entity { None, Line, Polyline, Insert, Prefix };

Entity entity_type(std::string_view type)
{
    if (type == "LINE")
        return Entity::Line;
    if (type == "LWPOLYLINE")
        return Entity::Polyline;
    if (type == "INSERT")
        return Entity::Insert;
    return Entity::None;
}

// Whether a pair with the code is read in the body of the entity; the code 0
// is read everywhere, since it ends the body.
constexpr bool is_read_by(Entity entity, Code code)
{
    if (code == Code::Entity)
        return true;
    switch (entity) {
    case Entity::None:
        return false;
    case Entity::Insert:
        return code == Code::Layer;
    case Entity::Line:
        return code != Code::Flags && code != Code::Other;
    case Entity::Polyline:
        return code == Code::Layer || code == Code::X || code == Code::Y || code == Code::Flags;
    case Entity::Prefix:
        return code != Code::Other;
    }
    return false;
}

// What a pair does in the body of an entity (or before any entity).
enum class Action : unsigned char {
    Skip, Start, Layer, LineStartX, LineStartY, LineEndX, LineEndY, PolylineX, PolylineY, Flags, Keep
};

constexpr int ENTITY_KINDS = 5;
constexpr int CODE_KINDS = 8;

constexpr Action action_of(Entity entity, Code code)
{
    if (!is_read_by(entity, code))
        return Action::Skip;
    if (entity == Entity::Prefix && code != Code::Entity)
        return Action::Keep;
    switch (code) {
    case Code::Entity: return Action::Start;
    case Code::Layer: return Action::Layer;
    case Code::X: return entity == Entity::Polyline ? Action::PolylineX : Action::LineStartX;
    case Code::Y: return entity == Entity::Polyline ? Action::PolylineY : Action::LineStartY;
    case Code::EndX: return Action::LineEndX;
    case Code::EndY: return Action::LineEndY;
    case Code::Flags: return Action::Flags;
    case Code::Other: break;
    }
    return Action::Skip;
}

constexpr std::array<std::array<Action, CODE_KINDS>, ENTITY_KINDS> ACTIONS = [] {
    std::array<std::array<Action, CODE_KINDS>, ENTITY_KINDS> table{};
    for (int e = 0; e < ENTITY_KINDS; ++e)
        for (int c = 0; c < CODE_KINDS; ++c)
            table[e][c] = action_of(static_cast<Entity>(e), static_cast<Code>(c));
    return table;
}();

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

constexpr int CODE_HASH_BITS = 4;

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
        {"0", Code::Entity}, {"8", Code::Layer}, {"10", Code::X},    {"20", Code::Y},
        {"11", Code::EndX},  {"21", Code::EndY}, {"70", Code::Flags},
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

constexpr CodeHash CODE_HASH = make_code_hash();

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

// A LINE's end points: the last value of each of its codes 10, 20, 11, 21,
// in that order.
struct LineBody {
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

// What the reader knows of the entity it is in.
struct EntityState {
    Entity entity = Entity::None;
    std::string_view layer = "0"; // in the file's bytes, unless owned
    bool layer_owned = false;
    std::string layer_copy;
    LineBody line;
    PolylineBody polyline;

    std::string_view layer_name() const { return layer_owned ? std::string_view(layer_copy) : layer; }
};

// One pair of a piece's prefix, kept for the pieces before it to read.
struct KeptPair {
    Code code = Code::Other;
    std::string value;
};

// Measures entities pair by pair and hands each finished entity's totals to
// `Adder::add(layer, length, area, count)`.
template <class Adder>
class EntityReader {
public:
    EntityReader(std::string_view bytes, Adder &adder) : bytes_(bytes), adder_(adder) {}

    // Reads the pairs of the cursor's lines. A last code line without its
    // value is left alone; its text goes to `dangling` when given.
    void read_lines(LineCursor &cursor, std::string *dangling = nullptr)
    {
        // A local copy, so that the cursor's words stay in registers.
        LineCursor lines = cursor;
        Line line;
        while (lines.next(line)) {
            const Code code = code_of(lines, line);
            const Line code_line = line;
            if (!lines.next(line)) {
                if (dangling)
                    *dangling = line_text(code_line, code_scratch_);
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

    // The entity ends: its totals go to the adder.
    void finish_entity()
    {
        switch (state.entity) {
        case Entity::None:
        case Entity::Prefix:
            break;
        case Entity::Insert:
            adder_.add(state.layer_name(), 0.0, 0.0, 1);
            break;
        case Entity::Line: {
            const LineBody &l = state.line;
            const double length = l.seen == LineBody::all
                ? std::hypot(l.values[2] - l.values[0], l.values[3] - l.values[1])
                : 0.0;
            adder_.add(state.layer_name(), length, 0.0, 0);
            break;
        }
        case Entity::Polyline:
            finish_polyline();
            break;
        }
        state.entity = Entity::None;
    }

    EntityState state;
    std::vector<KeptPair> kept; // the pairs of a piece's prefix
    bool prefix_ended = false;

private:
    void take(Action action, Code code, std::string_view value)
    {
        switch (action) {
        case Action::Start:
            if (state.entity == Entity::Prefix)
                prefix_ended = true;
            finish_entity();
            start_entity(entity_type(value));
            break;
        case Action::Layer:
            set_layer(value);
            break;
        case Action::LineStartX:
        case Action::LineStartY:
        case Action::LineEndX:
        case Action::LineEndY:
            state.line.set(static_cast<int>(action) - static_cast<int>(Action::LineStartX),
                           read_coordinate(value, bytes_));
            break;
        case Action::PolylineX:
            state.polyline.pending_x = read_coordinate(value, bytes_);
            state.polyline.has_pending_x = true;
            break;
        case Action::PolylineY:
            if (state.polyline.has_pending_x) {
                state.polyline.add_vertex(state.polyline.pending_x, read_coordinate(value, bytes_));
                state.polyline.has_pending_x = false;
            }
            break;
        case Action::Flags:
            if (const std::optional<bool> odd = odd_whole_number(value))
                state.polyline.closed = *odd;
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
        state.layer = "0";
        state.layer_owned = false;
        state.line = LineBody{};
        state.polyline = PolylineBody{};
    }

    // A name in the file's bytes stays valid for the whole take-off; a
    // decoded one lives in the scratch text and is copied.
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

    void finish_polyline()
    {
        PolylineBody &p = state.polyline;
        if (p.vertices < 2) {
            adder_.add(state.layer_name(), 0.0, 0.0, 0);
            return;
        }
        double length = p.length.total();
        double area = 0.0;
        if (p.closed) {
            length += std::hypot(p.first_x - p.last_x, p.first_y - p.last_y);
            p.shoelace.add(p.last_x * p.first_y - p.first_x * p.last_y);
            area = std::fabs(p.shoelace.total()) / 2.0;
        }
        adder_.add(state.layer_name(), length, area, 0);
    }

    Code code_of(const LineCursor &lines, Line line)
    {
        const auto length = line.end - line.begin;
        Code code = Code::Other;
        bool found = false;
        if constexpr (std::endian::native == std::endian::little) {
            if (line.form == Line::Form::Printable && length < 8 && lines.has_eight_bytes(line.begin)) {
                std::uint64_t word = 0;
                std::memcpy(&word, line.begin, sizeof word);
                word &= (std::uint64_t{1} << (8 * length)) - 1;
                if (const std::optional<Code> known = code_of_word(word)) {
                    code = *known;
                    found = true;
                }
            }
        }
        if (!found)
            code = classify(line_text(line, code_scratch_));
        return code;
    }

    std::string_view bytes_;
    Adder &adder_;
    std::string code_scratch_;
    std::string value_scratch_;
};

// The names of a small cache slot: the length with the first and last
// eight bytes, which for names of up to sixteen bytes are the whole name.
struct NameKey {
    std::uint64_t first = 0;
    std::uint64_t last = 0;
    std::size_t length = 0;

    friend bool operator==(const NameKey &, const NameKey &) = default;

    std::size_t hash() const
    {
        return static_cast<std::size_t>(((first ^ (last * 0x9E3779B97F4A7C15u)) + length) * 0xFF51AFD7ED558CCDu >> 40);
    }

    static NameKey of(std::string_view name)
    {
        NameKey key;
        key.length = name.size();
        std::memcpy(&key.first, name.data(), std::min<std::size_t>(name.size(), 8));
        if (name.size() > 8)
            std::memcpy(&key.last, name.data() + name.size() - 8, 8);
        return key;
    }
};

// A small cache of the numbers of the names seen last, in front of a slower
// `find(name)` that gives the number of any name.
class NameCache {
public:
    template <class Find>
    std::size_t number_of(std::string_view name, const Find &find)
    {
        const NameKey key = NameKey::of(name);
        Slot &slot = slots_[key.hash() % slots_.size()];
        if (!slot.filled || !(slot.key == key) || (name.size() > 16 && slot.name != name)) {
            slot.filled = true;
            slot.key = key;
            slot.number = find(name);
            slot.name.assign(name);
        }
        return slot.number;
    }

private:
    struct Slot {
        bool filled = false;
        NameKey key;
        std::size_t number = 0;
        std::string name;
    };
    std::array<Slot, 64> slots_{};
};

// Adds each entity's totals to its layer's entry, in file order.
class TotalsAdder {
public:
    void add(std::string_view layer, double length, double area, std::int64_t count)
    {
        const std::size_t index =
            cache_.number_of(layer, [this](std::string_view name) { return totals.entry_index(name); });
        LayerEntry &entry = totals.at(index);
        entry.uzunluk += length;
        entry.alan += area;
        entry.adet += count;
    }

    LayerTotals totals;

private:
    NameCache cache_;
};

// Keeps each entity's totals of a piece for adding later, in file order,
// with the layers numbered in the order the piece meets them.
class ContributionLog {
public:
    struct Contribution {
        std::uint32_t layer = 0; // index into names
        std::int32_t count = 0;
        double length = 0.0;
        double area = 0.0;
    };

    void add(std::string_view layer, double length, double area, std::int64_t count)
    {
        const std::size_t number = cache_.number_of(layer, [this](std::string_view name) {
            const auto [found, added] = numbers_.try_emplace(std::string(name), names.size());
            if (added)
                names.emplace_back(name);
            return found->second;
        });
        entries.push_back({static_cast<std::uint32_t>(number), static_cast<std::int32_t>(count), length, area});
    }

    std::vector<std::string> names;
    std::vector<Contribution> entries;

private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
    };
    NameCache cache_;
    std::unordered_map<std::string, std::size_t, Hash, std::equal_to<>> numbers_;
};

// --- Pieces ----------------------------------------------------------------
//
// A large drawing is cut into pieces right after line feeds: a line feed
// always ends a break (alone, after its CR, or after a CR and bytes that
// decoding drops) and nothing decodes across it, so each piece is a whole
// number of lines. The pieces are measured at once on threads of their own
// in two rounds: the first counts each piece's lines, which tells whether a
// piece starts with a code or with the value of a pair that the piece before
// began; the second measures every entity that a piece holds whole and keeps
// what lies across its ends: the pairs before its first code-0 pair, which
// belong to the entity open from before, and the state of the entity still
// open at its end. Their totals are then added up in file order, so the
// result is the same as of one pass.

// The number of set bits, without relying on a population-count instruction.
int count_bits(std::uint64_t x)
{
    x = x - ((x >> 1) & 0x5555555555555555u);
    x = (x & 0x3333333333333333u) + ((x >> 2) & 0x3333333333333333u);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
    return static_cast<int>((x * 0x0101010101010101u) >> 56);
}

// The number of lines of a piece, as the cursor would count them. Blocks of
// printable ASCII with CR and LF breaks are counted by their masks alone;
// from the start of the line that reaches into any other block, the cursor
// counts until it has passed that block.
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
            LineCursor lines(as_text(line_start, end));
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
            count += static_cast<std::uint64_t>(count_bits(breaks));
            const int last = 63 - std::countl_zero(breaks);
            const Byte *after = block + last + 1;
            line_start = after + (((crs >> last) & 1) != 0 && after < end && *after == '\n' ? 1 : 0);
        }
        cr_before = (crs >> 63) != 0;
        block += BLOCK;
    }
    if (line_start < end) {
        LineCursor lines(as_text(line_start, end));
        Line line;
        while (lines.next(line))
            ++count;
    }
    return count;
}

struct PieceTotals {
    std::string first_value; // the first line, when it is the value of a pair begun before
    std::string dangling_code; // a last code line without its value
    std::vector<KeptPair> kept;
    bool prefix_ended = false;
    ContributionLog log;
    EntityState open; // an entity still open at the piece's end, or None
};

PieceTotals measure_piece(std::string_view piece, bool starts_with_value)
{
    PieceTotals result;
    EntityReader<ContributionLog> reader(piece, result.log);
    reader.state.entity = Entity::Prefix;
    LineCursor lines(piece);
    if (starts_with_value) {
        Line first;
        std::string scratch;
        if (lines.next(first))
            result.first_value = line_text(first, scratch);
    }
    reader.read_lines(lines, &result.dangling_code);
    if (reader.state.entity == Entity::Prefix)
        reader.state.entity = Entity::None;
    result.kept = std::move(reader.kept);
    result.prefix_ended = reader.prefix_ended;
    result.open = std::move(reader.state);
    return result;
}

// Starts of the pieces: the text's start and, near each of the equal parts,
// the byte after the next line feed.
std::vector<std::size_t> piece_starts(std::string_view bytes, std::size_t pieces)
{
    std::vector<std::size_t> starts = {0};
    for (std::size_t i = 1; i < pieces; ++i) {
        const std::size_t target = std::max(bytes.size() / pieces * i, starts.back());
        const std::size_t feed = bytes.find('\n', target);
        if (feed == std::string_view::npos || feed + 1 >= bytes.size())
            break;
        if (feed + 1 > starts.back())
            starts.push_back(feed + 1);
    }
    return starts;
}

// Runs work(0) to work(count - 1), each on a thread of its own but the
// first, which runs on the caller's; the first exception is passed on.
// Where no thread can be started, the work runs on the caller's thread.
template <class Work>
void run_on_threads(std::size_t count, const Work &work)
{
    std::vector<std::exception_ptr> failures(count);
    const auto guarded = [&](std::size_t i) {
        try {
            work(i);
        } catch (...) {
            failures[i] = std::current_exception();
        }
    };
    std::vector<std::thread> threads;
    threads.reserve(count);
    for (std::size_t i = 1; i < count; ++i) {
        try {
            threads.emplace_back(guarded, i);
        } catch (const std::system_error &) {
            guarded(i); // no thread to be had: the work is done here
        }
    }
    guarded(0);
    for (std::thread &thread : threads)
        thread.join();
    for (const std::exception_ptr &failure : failures)
        if (failure)
            std::rethrow_exception(failure);
}

LayerTotals measure_whole(std::string_view bytes)
{
    TotalsAdder adder;
    EntityReader<TotalsAdder> reader(bytes, adder);
    LineCursor lines(bytes);
    reader.read_lines(lines);
    reader.finish_entity();
    return std::move(adder.totals);
}

LayerTotals measure_pieces(std::string_view bytes, std::size_t piece_count)
{
    const std::vector<std::size_t> starts = piece_starts(bytes, piece_count);
    const std::size_t count = starts.size();
    if (count < 2)
        return measure_whole(bytes);
    std::vector<std::string_view> pieces;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t end = i + 1 < count ? starts[i + 1] : bytes.size();
        pieces.push_back(bytes.substr(starts[i], end - starts[i]));
    }

    std::vector<std::uint64_t> lines(count);
    run_on_threads(count, [&](std::size_t i) { lines[i] = count_lines(pieces[i]); });
    std::vector<bool> starts_with_value(count, false);
    std::uint64_t before = 0;
    for (std::size_t i = 0; i < count; ++i) {
        starts_with_value[i] = before % 2 == 1;
        before += lines[i];
    }

    std::vector<PieceTotals> totals(count);
    run_on_threads(count, [&](std::size_t i) { totals[i] = measure_piece(pieces[i], starts_with_value[i]); });

    // The entities across the pieces' ends go through the adder, those
    // inside a piece straight to their entries; both in file order.
    constexpr std::size_t no_entry = ~std::size_t{0};
    TotalsAdder adder;
    EntityReader<TotalsAdder> reader(bytes, adder);
    for (std::size_t i = 0; i < count; ++i) {
        PieceTotals &piece = totals[i];
        // The pair whose code ends the piece before and whose value opens this one.
        if (starts_with_value[i])
            reader.read_pair(classify(totals[i - 1].dangling_code), piece.first_value);
        for (const KeptPair &pair : piece.kept)
            reader.read_pair(pair.code, pair.value);
        if (piece.prefix_ended)
            reader.finish_entity();
        // The piece's layer numbers, given their entries when first met.
        std::vector<std::size_t> entry_of(piece.log.names.size(), no_entry);
        for (const ContributionLog::Contribution &entry : piece.log.entries) {
            std::size_t &index = entry_of[entry.layer];
            if (index == no_entry)
                index = adder.totals.entry_index(piece.log.names[entry.layer]);
            LayerEntry &layer = adder.totals.at(index);
            layer.uzunluk += entry.length;
            layer.alan += entry.area;
            layer.adet += entry.count;
        }
        if (piece.prefix_ended)
            reader.state = std::move(piece.open);
    }
    reader.finish_entity();
    return std::move(adder.totals);
}

QByteArray read_remaining(QFile &file)
{
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw FileError(file.fileName(), file.errorString());
    return bytes;
}

} // namespace

LayerTotals dxf_measure(std::string_view bytes)
{
    // Pieces pay for their threads from a few megabytes on.
    constexpr std::size_t piece_bytes = std::size_t{8} << 20;
    // The processors this process may run on, not all that the machine has.
    const auto threads = static_cast<std::size_t>(std::max(1, QThread::idealThreadCount()));
    const std::size_t pieces = std::min<std::size_t>({threads, 16, bytes.size() / piece_bytes});
    return pieces < 2 ? measure_whole(bytes) : measure_pieces(bytes, pieces);
}

LayerTotals dxf_measure_in_pieces(std::string_view bytes, std::size_t pieces)
{
    return measure_pieces(bytes, pieces);
}

LayerTotals dxf_read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileError(path, file.errorString());
    try {
        const qint64 size = file.size();
        if (size > 0) {
            if (uchar *mapped = file.map(0, size)) {
                LayerTotals totals = dxf_measure(std::string_view(reinterpret_cast<const char *>(mapped), static_cast<std::size_t>(size)));
                return totals;
            }
        }
        const QByteArray bytes = read_remaining(file);
        file.close();
        return dxf_measure(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    } catch (const std::bad_alloc &) {
        throw FileError(path, QStringLiteral("Dosyayı okumaya yetecek bellek yok."));
    }
}
