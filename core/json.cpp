#include "core/json.h"

#include "core/ascii.h"
#include "core/byte_words.h"
#include "core/cpu_features.h"
#include "core/utf8.h"

#include "core/numbers.h"
#include "core/thread_team.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <system_error>
#include <tuple>


// ---------------------------------------------------------------------------
// The tree

Json Json::big_integer(std::string digits)
{
    Json result;
    result.value_ = BigDigits{std::move(digits)};
    return result;
}

const Json *Json::find(std::string_view key) const
{
    if (!is_object())
        return nullptr;
    const Object &all = members();
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if (it->first == key)
            return &it->second;
    return nullptr;
}

Json *Json::find(std::string_view key) { return const_cast<Json *>(std::as_const(*this).find(key)); }

void Json::set(std::string_view key, Json value)
{
    if (Json *existing = find(key))
        *existing = std::move(value);
    else
        members().emplace_back(std::string(key), std::move(value));
}

Json &Json::operator[](std::string_view key)
{
    if (Json *existing = find(key))
        return *existing;
    return members().emplace_back(std::string(key), Json()).second;
}

std::size_t Json::size() const
{
    switch (kind()) {
    case Kind::Array:
        return items().size();
    case Kind::Object:
        return members().size();
    default:
        return 0;
    }
}

bool operator==(const Json &a, const Json &b)
{
    if (a.kind() != b.kind())
        return false;
    switch (a.kind()) {
    case Json::Kind::Null:
        return true;
    case Json::Kind::Boolean:
        return a.as_bool() == b.as_bool();
    case Json::Kind::Integer:
        return a.as_integer() == b.as_integer();
    case Json::Kind::BigInteger:
        return a.big_integer_digits() == b.big_integer_digits();
    case Json::Kind::Double:
        return std::bit_cast<std::uint64_t>(a.as_double()) == std::bit_cast<std::uint64_t>(b.as_double());
    case Json::Kind::String:
        return a.as_string() == b.as_string();
    case Json::Kind::Array:
        return a.items() == b.items();
    case Json::Kind::Object:
        return a.members() == b.members();
    }
    return false;
}

// ---------------------------------------------------------------------------
// Reading

namespace {

// Containers nested deeper than this are refused. Copying, comparing,
// writing and destroying a tree recurse once per level, and a debug build
// spends about a kilobyte of stack on each; the limit keeps that well
// inside the one megabyte a Windows thread gets by default.
constexpr std::size_t max_nesting_depth = 512;

// A new container reserves room for as many entries as its previous
// sibling had (the records of a list share one shape), up to this many.
constexpr std::size_t max_capacity_hint = 64;

constexpr std::uint64_t ones = 0x0101010101010101ULL;
constexpr std::uint64_t high_bits = 0x8080808080808080ULL;

// Non-zero when some byte of `word` is zero; never zero when one is.
constexpr std::uint64_t has_zero_byte(std::uint64_t word) { return (word - ones) & ~word & high_bits; }

// Non-zero when some byte of the eight is a quotation mark, a reverse
// solidus or a control character. The lowest flagged byte is always such a
// byte; flags above it may be false.
constexpr std::uint64_t has_special_byte(std::uint64_t word)
{
    return has_zero_byte(word ^ (ones * '"')) | has_zero_byte(word ^ (ones * '\\'))
        | ((word - ones * 0x20) & ~word & high_bits);
}

// Bytes that can stand in a string as they are without a further look:
// ASCII apart from the quotation mark, the reverse solidus and controls.
constexpr std::array<bool, 256> plain_string_bytes = [] {
    std::array<bool, 256> plain{};
    for (int c = 0x20; c < 0x80; ++c)
        plain[static_cast<std::size_t>(c)] = true;
    plain['"'] = false;
    plain['\\'] = false;
    return plain;
}();

constexpr std::array<bool, 256> whitespace_bytes = [] {
    std::array<bool, 256> blank{};
    blank[' '] = true;
    blank['\t'] = true;
    blank['\n'] = true;
    blank['\r'] = true;
    return blank;
}();

// Length of the well-formed UTF-8 sequence that starts at `p`, or 0.
std::size_t utf8_sequence_length(const char *p, const char *end)
{
    char32_t code_point = 0;
    return static_cast<std::size_t>(utf8_sequence(reinterpret_cast<const unsigned char *>(p),
                                                  reinterpret_cast<const unsigned char *>(end), code_point));
}

void append_utf8(std::string &out, std::uint32_t code_point)
{
    if (code_point < 0x80) {
        out.push_back(static_cast<char>(code_point));
    } else if (code_point < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code_point >> 6)));
        out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
    } else if (code_point < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code_point >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code_point >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code_point >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
    }
}

struct ParseFailure {
    std::size_t offset;
    const char *message;
};

// A stretch of a large document's text, read on a thread of its own: what
// it holds of the outermost object, and where it starts and ends in it.
struct Stretch {
    enum class Between {
        Members,     // before a member's key
        ListEntries, // before an entry of the list that is the last member's value
    };
    Between starts = Between::Members;
    Between ends = Between::Members;
    bool closes = false;            // it ends with the document
    Json continued = Json::array(); // starting among list entries: those up to the list's end
    Json members = Json::object();  // the members that start in it
};

// An iterative reader: the open containers are a stack of frames, so
// nesting costs no machine stack, and every value is built in its final
// place (a container is filled where it already stands in its parent).
// Outside strings only ASCII is valid JSON, so checking the UTF-8 inside
// strings checks all of it.
class Parser {
public:
    explicit Parser(std::string_view text) : begin_(text.data()), p_(text.data()), end_(text.data() + text.size()) {}

    // Reads only the bytes from `from` to `to` of `text`.
    Parser(std::string_view text, std::size_t from, std::size_t to)
        : begin_(text.data()), p_(text.data() + from), end_(text.data() + to)
    {
    }

    // Reads a stretch of the text of a document whose outermost value is
    // an object (see Stretch). The first stretch starts with the document,
    // the last ends with it; every other one must end just after a comma
    // (and the white space after it) between two members of the outermost
    // object or between two entries of the list that is its last member's
    // value, and tells which. A stretch that ends anywhere else fails.
    void parse_stretch(Stretch &stretch, bool first, bool last)
    {
        stops_after_comma_ = !last;
        skip_whitespace();
        if (!first) {
            frames_.push_back({&stretch.members, true});
            if (stretch.starts == Stretch::Between::ListEntries)
                frames_.push_back({&stretch.continued, false});
            else
                parse_member_key();
        }
        for (;;) {
            if (parse_value())
                continue;
            while (after_value()) {
            }
            if (frames_.empty() || stopped_)
                break;
        }
        if (stopped_) {
            stretch.ends = stopped_between();
        } else {
            skip_whitespace();
            if (!last || p_ != end_)
                fail("değerden sonra fazladan metin var");
            stretch.closes = true;
        }
        if (first)
            stretch.members = std::move(result_);
    }

    Json parse_document()
    {
        skip_whitespace();
        for (;;) {
            if (parse_value())
                continue;
            while (after_value()) {
            }
            if (frames_.empty())
                break;
        }
        skip_whitespace();
        if (p_ != end_)
            fail("değerden sonra fazladan metin var");
        return std::move(result_);
    }

private:
    struct Frame {
        Json *container; // where the list or object stands
        bool is_object;
        std::size_t last_child_size = 0; // entries of the last container closed inside
    };

    // Where a stretch stopped after a comma, relative to the outermost
    // object (the first frame).
    Stretch::Between stopped_between() const
    {
        if (frames_.front().is_object) {
            if (frames_.size() == 1)
                return Stretch::Between::Members;
            if (frames_.size() == 2 && !frames_.back().is_object)
                return Stretch::Between::ListEntries;
        }
        fail("parça bir üyenin ya da bir kaydın ardından bitmiyor");
    }

    [[noreturn]] void fail(const char *message) const
    {
        throw ParseFailure{static_cast<std::size_t>(p_ - begin_), message};
    }

    bool at_end() const { return p_ == end_; }

    void skip_whitespace()
    {
        const char *p = p_;
        while (p != end_ && whitespace_bytes[static_cast<unsigned char>(*p)])
            ++p;
        p_ = p;
    }

    void expect(char c, const char *message)
    {
        if (at_end() || *p_ != c)
            fail(message);
        ++p_;
    }

    bool consume_word(std::string_view word)
    {
        if (static_cast<std::size_t>(end_ - p_) < word.size() || std::memcmp(p_, word.data(), word.size()) != 0)
            return false;
        p_ += word.size();
        return true;
    }

    // Constructs a value from `args` in the innermost open container (under
    // the pending key in an object), or as the document.
    template <typename... Args> Json &add(Args &&...args)
    {
        if (frames_.empty()) {
            result_ = Json(std::forward<Args>(args)...);
            return result_;
        }
        const Frame &frame = frames_.back();
        if (frame.is_object)
            return frame.container->members()
                .emplace_back(std::piecewise_construct, std::forward_as_tuple(pending_key_),
                              std::forward_as_tuple(std::forward<Args>(args)...))
                .second;
        return frame.container->items().emplace_back(std::forward<Args>(args)...);
    }

    // The parent stays untouched while a child is open, so the pointer to
    // the child stays valid.
    void open(bool is_object)
    {
        if (frames_.size() >= max_nesting_depth)
            fail("iç içe geçme çok derin");
        const std::size_t hint = frames_.empty() ? 0 : std::min(frames_.back().last_child_size, max_capacity_hint);
        Json *container = nullptr;
        if (is_object) {
            container = &add(Json::Object{});
            container->members().reserve(hint);
        } else {
            container = &add(Json::Array{});
            container->items().reserve(hint);
        }
        frames_.push_back({container, is_object});
    }

    void close()
    {
        Json &done = *frames_.back().container;
        frames_.pop_back();
        release_spare_room(done);
        if (!frames_.empty())
            frames_.back().last_child_size = done.size();
    }

    // A container that got far less than its sibling's room gives the rest
    // back, so a list of small containers after a large one stays small.
    static void release_spare_room(Json &container)
    {
        const auto oversized = [](const auto &entries) { return entries.capacity() > 2 * entries.size() + 4; };
        if (container.is_object() && oversized(container.members()))
            container.members().shrink_to_fit();
        else if (container.is_array() && oversized(container.items()))
            container.items().shrink_to_fit();
    }

    // Parses a scalar or an empty container whole (returns false), or opens
    // a container up to its first value (returns true).
    bool parse_value()
    {
        if (at_end())
            fail("değer eksik");
        switch (*p_) {
        case '{':
            ++p_;
            skip_whitespace();
            if (!at_end() && *p_ == '}') {
                ++p_;
                add(Json::Object{});
                return false;
            }
            open(true);
            parse_member_key();
            return true;
        case '[':
            ++p_;
            skip_whitespace();
            if (!at_end() && *p_ == ']') {
                ++p_;
                add(Json::Array{});
                return false;
            }
            open(false);
            return true;
        case '"':
            ++p_;
            add(parse_string(value_scratch_));
            return false;
        case 't':
            add(parse_word("true", true));
            return false;
        case 'f':
            add(parse_word("false", false));
            return false;
        case 'n':
            parse_word("null", nullptr);
            add();
            return false;
        case 'N':
            add(parse_word("NaN", std::numeric_limits<double>::quiet_NaN()));
            return false;
        case 'I':
            add(parse_word("Infinity", std::numeric_limits<double>::infinity()));
            return false;
        default:
            if (*p_ == '-' || is_digit(*p_)) {
                add(parse_number());
                return false;
            }
            if (p_ == begin_ && consume_word("\xEF\xBB\xBF")) {
                p_ = begin_;
                fail("dosya bayt sırası işaretiyle (BOM) başlıyor");
            }
            fail("beklenmeyen karakter");
        }
    }

    template <typename Value> Value parse_word(std::string_view word, Value value)
    {
        if (!consume_word(word))
            fail("geçersiz sözcük");
        return value;
    }

    // After a value: a separator followed by the start of the next value
    // (returns false, the caller parses it), or the end of the innermost
    // container, which is closed (returns true).
    bool after_value()
    {
        if (frames_.empty())
            return false;
        skip_whitespace();
        if (at_end())
            fail("liste ya da nesne kapanmamış");
        const bool in_object = frames_.back().is_object;
        const char c = *p_;
        if (c == ',') {
            ++p_;
            skip_whitespace();
            if (stops_after_comma_ && at_end()) {
                stopped_ = true;
                return false;
            }
            if (in_object)
                parse_member_key();
            return false;
        }
        if (c == (in_object ? '}' : ']')) {
            ++p_;
            close();
            return true;
        }
        fail(in_object ? "',' ya da '}' bekleniyordu" : "',' ya da ']' bekleniyordu");
    }

    // The key, the colon and the white space up to the member's value.
    void parse_member_key()
    {
        if (at_end() || *p_ != '"')
            fail("çift tırnak içinde bir üye adı bekleniyordu");
        ++p_;
        pending_key_ = parse_string(key_scratch_);
        skip_whitespace();
        expect(':', "':' bekleniyordu");
        skip_whitespace();
    }

    // The first byte from `p` that is no plain ASCII (see
    // plain_string_bytes), or `end`. Eight bytes at a time: in each word's
    // mask the lowest flagged byte is always a true one (a false flag only
    // follows a borrow from a true one below it), so it tells where to stop.
    static const char *skip_plain_ascii(const char *p, const char *end)
    {
        if constexpr (std::endian::native == std::endian::little) {
            while (end - p >= 8) {
                const std::uint64_t word = load8(p);
                const std::uint64_t stops = has_special_byte(word) | (word & high_bits);
                if (stops != 0)
                    return p + std::countr_zero(stops) / 8;
                p += 8;
            }
        }
        while (p != end && plain_string_bytes[static_cast<unsigned char>(*p)])
            ++p;
        return p;
    }

    // Moves over characters that stand for themselves: ASCII other than the
    // quotation mark, the reverse solidus and controls, and well-formed
    // UTF-8 sequences. Stops at the end or at a byte that needs a look.
    // (A local pointer: stores through `p_` would be reloaded after every
    // byte read, as a char may alias it.)
    void skip_literal_characters()
    {
        const char *p = p_;
        const char *const end = end_;
        for (;;) {
            p = skip_plain_ascii(p, end);
            if (p == end)
                break;
            const auto lead = static_cast<unsigned char>(*p);
            if (lead < 0x80)
                break;
            // Two-byte sequences (Turkish letters among them) are the common case.
            if (lead >= 0xC2 && lead <= 0xDF && end - p >= 2
                && is_utf8_continuation(static_cast<unsigned char>(p[1]))) {
                p += 2;
                continue;
            }
            const std::size_t length = utf8_sequence_length(p, end);
            if (length == 0) {
                p_ = p;
                fail("geçersiz UTF-8 bayt dizisi");
            }
            p += length;
        }
        p_ = p;
    }

    // From after the opening quotation mark to after the closing one. The
    // text is a piece of the input, or kept in `scratch` when it held
    // escapes.
    std::string_view parse_string(std::string &scratch)
    {
        const char *run = p_;
        skip_literal_characters();
        if (p_ != end_ && *p_ == '"') {
            ++p_;
            return std::string_view(run, static_cast<std::size_t>(p_ - 1 - run));
        }
        std::string &text = scratch;
        text.assign(run, p_);
        for (;;) {
            if (at_end())
                fail("metin kapanmamış");
            const char c = *p_;
            if (c == '"') {
                ++p_;
                return text;
            }
            if (c == '\\') {
                ++p_;
                parse_escape(text);
            } else {
                fail("metin içinde denetim karakteri var");
            }
            run = p_;
            skip_literal_characters();
            text.append(run, p_);
        }
    }

    void parse_escape(std::string &text)
    {
        if (at_end())
            fail("metin kapanmamış");
        const char c = *p_++;
        switch (c) {
        case '"':
            text.push_back('"');
            return;
        case '\\':
            text.push_back('\\');
            return;
        case '/':
            text.push_back('/');
            return;
        case 'b':
            text.push_back('\b');
            return;
        case 'f':
            text.push_back('\f');
            return;
        case 'n':
            text.push_back('\n');
            return;
        case 'r':
            text.push_back('\r');
            return;
        case 't':
            text.push_back('\t');
            return;
        case 'u':
            break;
        default:
            --p_;
            fail("geçersiz kaçış dizisi");
        }
        std::uint32_t code_point = parse_hex4();
        if (code_point >= 0xDC00 && code_point <= 0xDFFF)
            fail("eşi olmayan vekil (surrogate) kaçışı");
        if (code_point >= 0xD800 && code_point <= 0xDBFF) {
            if (!consume_word("\\u"))
                fail("eşi olmayan vekil (surrogate) kaçışı");
            const std::uint32_t low = parse_hex4();
            if (low < 0xDC00 || low > 0xDFFF)
                fail("eşi olmayan vekil (surrogate) kaçışı");
            code_point = 0x10000 + ((code_point - 0xD800) << 10) + (low - 0xDC00);
        }
        append_utf8(text, code_point);
    }

    std::uint32_t parse_hex4()
    {
        if (end_ - p_ < 4)
            fail("geçersiz \\u kaçışı");
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            const int digit = hex_value(p_[i]);
            if (digit < 0)
                fail("geçersiz \\u kaçışı");
            value = value * 16 + static_cast<std::uint32_t>(digit);
        }
        p_ += 4;
        return value;
    }

    void skip_digits()
    {
        const char *p = p_;
        while (p != end_ && is_digit(*p))
            ++p;
        p_ = p;
    }

    Json parse_number()
    {
        const char *start = p_;
        if (*p_ == '-') {
            ++p_;
            if (consume_word("Infinity"))
                return Json(-std::numeric_limits<double>::infinity());
        }
        if (at_end() || !is_digit(*p_))
            fail("geçersiz sayı");
        if (*p_ == '0') {
            ++p_;
            if (!at_end() && is_digit(*p_))
                fail("sayının başında sıfır var");
        } else {
            skip_digits();
        }
        bool is_integer = true;
        if (!at_end() && *p_ == '.') {
            ++p_;
            if (at_end() || !is_digit(*p_))
                fail("noktadan sonra rakam bekleniyordu");
            skip_digits();
            is_integer = false;
        }
        if (!at_end() && (*p_ == 'e' || *p_ == 'E')) {
            ++p_;
            if (!at_end() && (*p_ == '+' || *p_ == '-'))
                ++p_;
            if (at_end() || !is_digit(*p_))
                fail("üste rakam bekleniyordu");
            skip_digits();
            is_integer = false;
        }
        const std::string_view literal(start, static_cast<std::size_t>(p_ - start));
        if (!is_integer)
            return Json(*read_decimal(literal));
        // "-0" has no 64-bit integer of its own; its text keeps the sign.
        if (literal == "-0")
            return Json::big_integer(std::string(literal));
        std::int64_t value = 0;
        const auto converted = std::from_chars(literal.data(), literal.data() + literal.size(), value);
        if (converted.ec == std::errc::result_out_of_range)
            return Json::big_integer(std::string(literal));
        return Json(value);
    }

    const char *begin_;
    const char *p_;
    const char *end_;
    std::vector<Frame> frames_;
    std::string_view pending_key_; // in an object: the key of the value to come
    std::string key_scratch_;
    std::string value_scratch_;
    Json result_;
    bool stops_after_comma_ = false; // reading a stretch that is not the last
    bool stopped_ = false;           // and it ended after a comma
};

} // namespace

namespace {

// Below this size a text is read on the calling thread alone.
constexpr std::size_t parallel_reading_bytes = std::size_t{1} << 20;

// No stretch is made shorter than this: a thread's start would cost more
// than it saves.
constexpr std::size_t shortest_stretch_bytes = std::size_t{1} << 18;

// How far past a chosen place a cut is looked for; records of the data
// file are far shorter.
constexpr std::size_t farthest_cut_search = std::size_t{1} << 16;

struct Cut {
    std::size_t offset; // of a line feed
    Stretch::Between between;
};

// The first place from `from` on (within farthest_cut_search) where a line
// of the data file's layout begins after a comma with a member of the
// outermost object (two blanks and a quotation mark) or with a record of a
// list that is such a member's value (four blanks and a brace). A line feed
// never stands raw in a string, so a place found lies between tokens; what
// the layout suggests there is checked by the reading itself.
std::optional<Cut> cut_from(std::string_view text, std::size_t from)
{
    const std::size_t limit = std::min(text.size(), from + farthest_cut_search);
    for (std::size_t at = text.find('\n', from); at < limit; at = text.find('\n', at + 1)) {
        const bool after_comma =
            at >= 1 && (text[at - 1] == ',' || (at >= 2 && text[at - 1] == '\r' && text[at - 2] == ','));
        if (!after_comma)
            continue;
        const std::string_view line = text.substr(at + 1, 5);
        if (line.starts_with("  \""))
            return Cut{at, Stretch::Between::Members};
        if (line.starts_with("    {"))
            return Cut{at, Stretch::Between::ListEntries};
    }
    return std::nullopt;
}

// Up to `count` - 1 cuts, about evenly spread, none closer than `shortest`
// to another or to either end.
std::vector<Cut> cuts_of(std::string_view text, std::size_t count, std::size_t shortest)
{
    std::vector<Cut> cuts;
    std::size_t start = 0;
    for (std::size_t i = 1; i < count; ++i) {
        const std::size_t place = std::max(text.size() / count * i, start + shortest);
        if (place + shortest > text.size())
            break;
        const std::optional<Cut> cut = cut_from(text, place);
        if (!cut || cut->offset + shortest > text.size())
            continue;
        cuts.push_back(*cut);
        start = cut->offset;
    }
    return cuts;
}

// Joins the stretches' trees in order, where each one starts where the one
// before it ended: then each was read from the state the whole text's
// reader would have been in there, and the tree is that reader's.
std::optional<Json> join_stretches(std::vector<Stretch> &stretches)
{
    Json document = std::move(stretches.front().members);
    if (!document.is_object())
        return std::nullopt;
    Json::Object &members = document.members();
    for (std::size_t i = 1; i < stretches.size(); ++i) {
        const Stretch &before = stretches[i - 1];
        Stretch &stretch = stretches[i];
        if (before.closes || before.ends != stretch.starts)
            return std::nullopt;
        if (stretch.starts == Stretch::Between::ListEntries) {
            // The stretch before ended inside its last member's list.
            Json::Array &list = members.back().second.items();
            Json::Array &entries = stretch.continued.items();
            list.reserve(list.size() + entries.size());
            std::move(entries.begin(), entries.end(), std::back_inserter(list));
        }
        std::move(stretch.members.members().begin(), stretch.members.members().end(), std::back_inserter(members));
    }
    if (!stretches.back().closes)
        return std::nullopt;
    return document;
}

// A document read in stretches, one per thread, and joined in order. Any
// doubt (another layout, a stretch that does not read, stretches that do
// not join) gives nothing: the caller then reads the text from the start
// and finds any fault where a single reader does.
std::optional<Json> parse_in_stretches(std::string_view text, std::size_t count, std::size_t shortest)
{
    const std::vector<Cut> cuts = cuts_of(text, count, shortest);
    if (cuts.empty())
        return std::nullopt;
    std::vector<Stretch> stretches(cuts.size() + 1);
    for (std::size_t i = 0; i < cuts.size(); ++i)
        stretches[i + 1].starts = cuts[i].between;
    std::vector<char> failed(stretches.size(), 0);
    // No more threads than stretches: each one must be scheduled before the
    // reading ends, which on a busy machine is a wait of its own.
    ThreadTeam team(stretches.size());
    team.run(stretches.size(), [&](std::size_t i) {
        const std::size_t from = i == 0 ? 0 : cuts[i - 1].offset;
        const std::size_t to = i == cuts.size() ? text.size() : cuts[i].offset;
        try {
            Parser(text, from, to).parse_stretch(stretches[i], i == 0, i == cuts.size());
        } catch (const ParseFailure &) {
            failed[i] = 1;
        }
    });
    if (std::find(failed.begin(), failed.end(), 1) != failed.end())
        return std::nullopt;
    return join_stretches(stretches);
}

std::optional<Json> parse_large_text(std::string_view text)
{
    if (text.size() < parallel_reading_bytes || processors() < 2)
        return std::nullopt;
    return parse_in_stretches(text, processors(), shortest_stretch_bytes);
}

} // namespace

std::optional<Json> parse_json_in_parts(std::string_view utf8, std::size_t parts)
{
    return parse_in_stretches(utf8, parts, 1);
}

std::optional<Json> parse_json(std::string_view utf8, JsonError *error)
{
    if (std::optional<Json> document = parse_large_text(utf8))
        return document;
    try {
        return Parser(utf8).parse_document();
    } catch (const ParseFailure &failure) {
        if (error)
            *error = {failure.offset, failure.message};
        return std::nullopt;
    }
}

// ---------------------------------------------------------------------------
// Writing

namespace {

// For each byte: 0 when it is written as itself, else the letter of its
// two-character escape, or 'u' for the \u00xx form.
constexpr std::array<char, 256> escapes = [] {
    std::array<char, 256> table{};
    for (int c = 0; c < 0x20; ++c)
        table[static_cast<std::size_t>(c)] = 'u';
    table['"'] = '"';
    table['\\'] = '\\';
    table['\b'] = 'b';
    table['\f'] = 'f';
    table['\n'] = 'n';
    table['\r'] = 'r';
    table['\t'] = 't';
    return table;
}();

// A stretch of a document's text, as a large document is written: the
// opening bracket of the document or of a list, the line of a member of the
// outermost object up to its value (with the value when its list is not
// written in stretches), a run of a list's entries, or a closing bracket.
struct TextPart {
    enum class Kind {
        Whole,   // `value` at `depth`
        Opening, // the bracket that opens `value`
        Member,  // entry `from` of the outermost object, `value`: its key and ": "
        Entries, // entries `from` to `to` of the list `value`, at `depth`
        Closing, // the line and the bracket that close `value`, whose entries are at `depth`
    };
    Kind kind = Kind::Whole;
    const Json *value = nullptr;
    std::size_t depth = 0;
    std::size_t from = 0;
    std::size_t to = 0;
};

// Writes into a buffer that grows ahead of need, so that each piece is a
// plain copy through a pointer.
class Writer {
public:
    // Without a line end, the compact form.
    explicit Writer(std::optional<std::string_view> line_end)
        : compact_(!line_end), line_end_(line_end.value_or(std::string_view{}))
    {
    }

    // Sizes the buffer once for the whole text, so that no growth copies it
    // and only the pages the text needs get touched.
    void expect_size_of(const Json &value) { buffer_.resize(size_bound(value, 0)); }

    // The same for a part (only the long ones are worth it).
    void expect_size_of(const TextPart &part)
    {
        std::size_t size = 0;
        if (part.kind == TextPart::Kind::Whole) {
            size = size_bound(*part.value, part.depth);
        } else if (part.kind == TextPart::Kind::Entries) {
            const Json::Array &items = part.value->items();
            const std::size_t per_entry = line_end_.size() + 2 * part.depth + 1;
            for (std::size_t i = part.from; i < part.to; ++i)
                size += per_entry + size_bound(items[i], part.depth);
        }
        buffer_.resize(std::max(buffer_.size(), size));
    }

    std::string finish() &&
    {
        buffer_.resize(used_);
        return std::move(buffer_);
    }

    // What was written since the last clear(); the buffer keeps its room.
    std::string_view text() const { return {buffer_.data(), used_}; }
    void clear() { used_ = 0; }

    void write_part(const TextPart &part)
    {
        switch (part.kind) {
        case TextPart::Kind::Whole:
            write(*part.value, part.depth);
            return;
        case TextPart::Kind::Opening:
            put(part.value->is_object() ? '{' : '[');
            return;
        case TextPart::Kind::Member: {
            const Json::Member &member = part.value->members()[part.from];
            start_line(part.from > 0, 1);
            write_string(member.first);
            put(": ");
            return;
        }
        case TextPart::Kind::Entries: {
            const Json::Array &items = part.value->items();
            for (std::size_t i = part.from; i < part.to; ++i) {
                start_line(i > 0, part.depth);
                write(items[i], part.depth);
            }
            return;
        }
        case TextPart::Kind::Closing:
            start_line(false, part.depth - 1);
            put(part.value->is_object() ? '}' : ']');
            return;
        }
    }

    void write(const Json &value, std::size_t depth)
    {
        switch (value.kind()) {
        case Json::Kind::Null:
            put("null");
            return;
        case Json::Kind::Boolean:
            put(value.as_bool() ? std::string_view("true") : std::string_view("false"));
            return;
        case Json::Kind::Integer:
            write_integer(value.as_integer());
            return;
        case Json::Kind::BigInteger:
            put(value.big_integer_digits());
            return;
        case Json::Kind::Double:
            write_double(value.as_double());
            return;
        case Json::Kind::String:
            write_string(value.as_string());
            return;
        case Json::Kind::Array:
            write_array(value.items(), depth);
            return;
        case Json::Kind::Object:
            write_object(value.members(), depth);
            return;
        }
    }

private:
    // The length of an integer's digits and sign.
    static std::size_t integer_length(std::int64_t value)
    {
        char digits[24];
        return static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, value).ptr - digits);
    }

    // At least the length of a double's text: exact for whole numbers of
    // up to fifteen digits ("0.0", "-12.0"), a bound for the others.
    static std::size_t double_length(double value)
    {
        if (std::abs(value) < 1e15 && value == std::trunc(value))
            return integer_length(static_cast<std::int64_t>(value)) + (std::signbit(value) && value == 0 ? 1 : 0) + 2;
        return 24;
    }

    // The text's length, exact but for escapes, which take more bytes than
    // counted here, and for doubles other than whole numbers. The buffer is
    // filled when sized: a million records of small numbers, counted with
    // room for any number, would fill it half again as large as their text.
    std::size_t size_bound(const Json &value, std::size_t depth) const
    {
        switch (value.kind()) {
        case Json::Kind::Null:
        case Json::Kind::Boolean:
            return 5;
        case Json::Kind::Integer:
            return integer_length(value.as_integer());
        case Json::Kind::BigInteger:
            return value.big_integer_digits().size();
        case Json::Kind::Double:
            return double_length(value.as_double());
        case Json::Kind::String:
            return value.as_string().size() + 2;
        case Json::Kind::Array: {
            const std::size_t per_entry = compact_ ? 1 : line_end_.size() + 2 * (depth + 1) + 1;
            std::size_t total = 2 + (compact_ ? 0 : line_end_.size() + 2 * depth);
            for (const Json &item : value.items())
                total += per_entry + size_bound(item, depth + 1);
            return total;
        }
        case Json::Kind::Object: {
            const std::size_t per_entry = compact_ ? 4 : line_end_.size() + 2 * (depth + 1) + 5;
            std::size_t total = 2 + (compact_ ? 0 : line_end_.size() + 2 * depth);
            for (const auto &[key, member_value] : value.members())
                total += per_entry + key.size() + size_bound(member_value, depth + 1);
            return total;
        }
        }
        return 0;
    }

    // Room for `count` more bytes; returns where they go.
    char *room(std::size_t count)
    {
        if (buffer_.size() - used_ < count)
            grow(count);
        return buffer_.data() + used_;
    }

    void grow(std::size_t count)
    {
        buffer_.resize(std::max(buffer_.size() + buffer_.size() / 2, used_ + count + 4096));
    }

    void advance_to(const char *end) { used_ = static_cast<std::size_t>(end - buffer_.data()); }

    void put(std::string_view text)
    {
        char *out = room(text.size());
        std::memcpy(out, text.data(), text.size());
        used_ += text.size();
    }

    void put(char c)
    {
        *room(1) = c;
        ++used_;
    }

    // Opens the line of an entry or of a closing bracket: the comma after
    // the entry before, the line end and the indentation. The line start is
    // copied in blocks of 16 bytes from a prepared text; the bytes past its
    // length are written over by what follows.
    void start_line(bool after_entry, std::size_t depth)
    {
        if (compact_) {
            if (after_entry)
                put(',');
            return;
        }
        const std::size_t length = line_end_.size() + 2 * depth;
        if (line_start_.size() < length + 16)
            prepare_line_start(length + 16);
        char *out = room(length + 17);
        if (after_entry)
            *out++ = ',';
        for (std::size_t done = 0; done < length; done += 16)
            std::memcpy(out + done, line_start_.data() + done, 16);
        advance_to(out + length);
    }

    void prepare_line_start(std::size_t length)
    {
        line_start_.assign(line_end_);
        line_start_.resize(std::max(length, 2 * line_start_.capacity()), ' ');
    }

    void write_array(const Json::Array &items, std::size_t depth)
    {
        if (items.empty()) {
            put("[]");
            return;
        }
        put('[');
        bool after_entry = false;
        for (const Json &item : items) {
            start_line(after_entry, depth + 1);
            after_entry = true;
            write(item, depth + 1);
        }
        start_line(false, depth);
        put(']');
    }

    void write_object(const Json::Object &members, std::size_t depth)
    {
        if (members.empty()) {
            put("{}");
            return;
        }
        const std::string_view colon = compact_ ? std::string_view(":") : std::string_view(": ");
        put('{');
        bool after_entry = false;
        for (const auto &[key, member_value] : members) {
            start_line(after_entry, depth + 1);
            after_entry = true;
            write_string(key);
            put(colon);
            write(member_value, depth + 1);
        }
        start_line(false, depth);
        put('}');
    }

    void write_integer(std::int64_t value)
    {
        char *out = room(24);
        advance_to(std::to_chars(out, out + 24, value).ptr);
    }

    void write_double(double value)
    {
        if (std::isnan(value))
            put("NaN");
        else if (std::isinf(value))
            put(value < 0 ? std::string_view("-Infinity") : std::string_view("Infinity"));
        else
            put(format_double(value));
    }

    // Copies `n` bytes without a library call for the short texts that
    // most keys and values are, in overlapping words that stay inside
    // both ranges.
    static void copy_text(char *out, const char *in, std::size_t n)
    {
        if (n >= 8 && n <= 16) {
            const std::uint64_t head = load8(in);
            const std::uint64_t tail = load8(in + n - 8);
            std::memcpy(out, &head, sizeof head);
            std::memcpy(out + n - 8, &tail, sizeof tail);
        } else if (n >= 4 && n < 8) {
            std::uint32_t head;
            std::uint32_t tail;
            std::memcpy(&head, in, sizeof head);
            std::memcpy(&tail, in + n - 4, sizeof tail);
            std::memcpy(out, &head, sizeof head);
            std::memcpy(out + n - 4, &tail, sizeof tail);
        } else if (n < 4) {
            for (std::size_t i = 0; i < n; ++i)
                out[i] = in[i];
        } else {
            std::memcpy(out, in, n);
        }
    }

    // Whether some byte of the text is written escaped.
    static bool needs_escape(const char *in, std::size_t n)
    {
        if (n < 8) {
            char any = 0;
            for (std::size_t i = 0; i < n; ++i)
                any |= escapes[static_cast<unsigned char>(in[i])];
            return any != 0;
        }
        std::uint64_t special = 0;
        for (std::size_t i = 0; i + 8 <= n; i += 8)
            special |= has_special_byte(load8(in + i));
        return (special | has_special_byte(load8(in + n - 8))) != 0;
    }

    void write_string(const std::string &text)
    {
        const std::size_t n = text.size();
        if (!needs_escape(text.data(), n)) {
            char *out = room(n + 2);
            out[0] = '"';
            copy_text(out + 1, text.data(), n);
            out[n + 1] = '"';
            used_ += n + 2;
            return;
        }
        write_escaped_string(text);
    }

    void write_escaped_string(const std::string &text)
    {
        char *out = room(text.size() + 2);
        *out++ = '"';
        const char *in = text.data();
        const char *const end = in + text.size();
        while (in != end) {
            if (end - in >= 8) {
                const std::uint64_t word = load8(in);
                if (has_special_byte(word) == 0) {
                    std::memcpy(out, &word, sizeof word);
                    in += 8;
                    out += 8;
                    continue;
                }
            }
            const char c = *in++;
            const char escape = escapes[static_cast<unsigned char>(c)];
            if (escape == 0) {
                *out++ = c;
                continue;
            }
            // Each byte left may take six (\u00xx), and the closing mark.
            advance_to(out);
            out = room(6 * static_cast<std::size_t>(end - in) + 7);
            *out++ = '\\';
            *out++ = escape;
            if (escape == 'u') {
                constexpr char hex[] = "0123456789abcdef";
                const auto byte = static_cast<unsigned char>(c);
                *out++ = '0';
                *out++ = '0';
                *out++ = hex[byte >> 4];
                *out++ = hex[byte & 0xF];
            }
        }
        *out++ = '"';
        advance_to(out);
    }

    bool compact_;
    std::string_view line_end_;
    std::string line_start_; // the line end, then blanks
    std::string buffer_;
    std::size_t used_ = 0;
};

} // namespace

namespace {

// Below this many entries in its outermost lists a document is written on
// the calling thread alone.
constexpr std::size_t parallel_writing_entries = 4096;

// A list of the outermost value is written in runs of this many entries:
// the records of the data file are a few hundred bytes each.
constexpr std::size_t entries_per_part = 1024;

// From this many entries in its outermost lists on, a document written on
// threads goes to the taker in rounds (a million layer records of a drawing);
// below, its text is written whole first, as it takes the fewest waits.
constexpr std::size_t streamed_writing_entries = std::size_t{1} << 18;

// Written on one thread, the text goes to `out` whenever this much of it
// has gathered.
constexpr std::size_t piece_bytes = std::size_t{1} << 20;

// The list's entries at `depth`, in runs, between its brackets.
void add_list_parts(const Json &list, std::size_t depth, std::vector<TextPart> &parts)
{
    parts.push_back({TextPart::Kind::Opening, &list});
    const std::size_t count = list.items().size();
    for (std::size_t from = 0; from < count; from += entries_per_part)
        parts.push_back({TextPart::Kind::Entries, &list, depth, from, std::min(count, from + entries_per_part)});
    parts.push_back({TextPart::Kind::Closing, &list, depth});
}

bool is_filled_list(const Json &value) { return value.is_array() && !value.items().empty(); }

// The document's text as parts, in order: the lists of the outermost value
// (it, when it is a list, or its members' lists) in runs of their entries.
std::vector<TextPart> text_parts(const Json &document)
{
    std::vector<TextPart> parts;
    if (is_filled_list(document)) {
        add_list_parts(document, 1, parts);
    } else if (document.is_object() && !document.members().empty()) {
        parts.push_back({TextPart::Kind::Opening, &document});
        const Json::Object &members = document.members();
        for (std::size_t i = 0; i < members.size(); ++i) {
            parts.push_back({TextPart::Kind::Member, &document, 1, i});
            const Json &value = members[i].second;
            if (is_filled_list(value))
                add_list_parts(value, 2, parts);
            else
                parts.push_back({TextPart::Kind::Whole, &value, 1});
        }
        parts.push_back({TextPart::Kind::Closing, &document, 1});
    } else {
        parts.push_back({TextPart::Kind::Whole, &document, 0});
    }
    return parts;
}

// The entries of the outermost value's lists.
std::size_t outermost_entries(const Json &document)
{
    if (document.is_array())
        return document.items().size();
    std::size_t entries = 0;
    if (document.is_object())
        for (const Json::Member &member : document.members())
            entries += member.second.size();
    return entries;
}

bool written_on_threads(const Json &document)
{
    return outermost_entries(document) >= parallel_writing_entries && processors() >= 2;
}

using PieceTaker = std::function<void(std::string_view)>;

void hand_over(std::string_view piece, const PieceTaker &out, const PieceTaker &also)
{
    out(piece);
    if (also)
        also(piece);
}

void write_parts_alone(const std::vector<TextPart> &parts, std::string_view line_end, const PieceTaker &out,
                       const PieceTaker &also)
{
    Writer writer(line_end);
    for (const TextPart &part : parts) {
        writer.write_part(part);
        if (writer.text().size() >= piece_bytes) {
            hand_over(writer.text(), out, also);
            writer.clear();
        }
    }
    if (!writer.text().empty())
        hand_over(writer.text(), out, also);
}

// Rounds of twice as many parts as the team has threads (fewer rounds wait
// less for the slowest thread): while the team writes one round's parts,
// each into a writer of its own, one of its threads hands the round before
// to `out` (and another to `also`), so only two rounds' text is held at a
// time.
void write_parts_on_threads(const std::vector<TextPart> &parts, std::string_view line_end, const PieceTaker &out,
                            const PieceTaker &also)
{
    ThreadTeam team(processors());
    const std::size_t round_parts = 2 * team.size();
    std::vector<Writer> current(round_parts, Writer(line_end));
    std::vector<Writer> previous(round_parts, Writer(line_end));
    std::size_t previous_count = 0;
    for (std::size_t first = 0; first < parts.size() || previous_count > 0;) {
        const std::size_t count = std::min(round_parts, parts.size() - first);
        const std::size_t takers = previous_count == 0 ? 0 : also ? 2 : 1;
        // The handing over comes first, so that it starts at once.
        team.run(takers + count, [&](std::size_t i) {
            if (i < takers) {
                const PieceTaker &take = i == 0 ? out : also;
                for (std::size_t j = 0; j < previous_count; ++j)
                    if (!previous[j].text().empty())
                        take(previous[j].text());
                return;
            }
            Writer &writer = current[i - takers];
            writer.clear();
            writer.write_part(parts[first + i - takers]);
        });
        std::swap(current, previous);
        previous_count = count;
        first += count;
    }
}

// write_json on threads: each part into a text of its own, sized ahead,
// then all joined.
std::string write_parts_joined(const std::vector<TextPart> &parts, std::string_view line_end)
{
    std::vector<std::string> texts(parts.size());
    ThreadTeam team(processors());
    team.run(parts.size(), [&](std::size_t i) {
        Writer writer(line_end);
        writer.expect_size_of(parts[i]);
        writer.write_part(parts[i]);
        texts[i] = std::move(writer).finish();
    });
    std::size_t size = 0;
    for (const std::string &text : texts)
        size += text.size();
    std::string text;
    text.reserve(size);
    for (const std::string &piece : texts)
        text.append(piece);
    return text;
}

} // namespace

void write_json_in_pieces(const Json &value, std::string_view line_end,
                          const std::function<void(std::string_view)> &out,
                          const std::function<void(std::string_view)> &also)
{
    const std::vector<TextPart> parts = text_parts(value);
    if (!written_on_threads(value)) {
        write_parts_alone(parts, line_end, out, also);
    } else if (outermost_entries(value) < streamed_writing_entries) {
        // A text of some tens of megabytes at most: written whole, it costs
        // the team two waits instead of one a round, and the two takers
        // take it side by side.
        const std::string text = write_parts_joined(parts, line_end);
        ThreadTeam team(also ? 2 : 1);
        team.run(also ? 2 : 1, [&](std::size_t i) { (i == 0 ? out : also)(text); });
    } else {
        write_parts_on_threads(parts, line_end, out, also);
    }
}

std::string write_json(const Json &value, std::string_view line_end)
{
    if (written_on_threads(value))
        return write_parts_joined(text_parts(value), line_end);
    Writer writer(line_end);
    writer.expect_size_of(value);
    writer.write(value, 0);
    return std::move(writer).finish();
}

std::string write_json_compact(const Json &value)
{
    Writer writer(std::nullopt);
    writer.write(value, 0);
    return std::move(writer).finish();
}
