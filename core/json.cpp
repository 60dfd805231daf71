#include "core/json.h"

#include "core/ascii.h"
#include "core/byte_words.h"
#include "core/utf8.h"

#include "core/numbers.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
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
// solidus or a control character (may also be for other bytes >= 0x80).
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

// An iterative reader: the open containers are a stack of frames, so
// nesting costs no machine stack, and every value is built in its final
// place (a container is filled where it already stands in its parent).
// Outside strings only ASCII is valid JSON, so checking the UTF-8 inside
// strings checks all of it.
class Parser {
public:
    explicit Parser(std::string_view text) : begin_(text.data()), p_(text.data()), end_(text.data() + text.size()) {}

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
            while (p != end && plain_string_bytes[static_cast<unsigned char>(*p)])
                ++p;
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
};

} // namespace

std::optional<Json> parse_json(std::string_view utf8, JsonError *error)
{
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

    std::string finish() &&
    {
        buffer_.resize(used_);
        return std::move(buffer_);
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

    void write_string(const std::string &text)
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

std::string write_json(const Json &value, std::string_view line_end)
{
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
