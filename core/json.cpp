#include "core/json.h"

#include "core/numbers.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <system_error>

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

Json *Json::find(std::string_view key)
{
    return const_cast<Json *>(std::as_const(*this).find(key));
}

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
        return std::bit_cast<std::uint64_t>(a.as_double())
               == std::bit_cast<std::uint64_t>(b.as_double());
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

constexpr std::uint64_t high_bits = 0x8080808080808080ULL;

std::uint64_t load8(const unsigned char *p)
{
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

bool is_continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Offset of the first byte that starts no well-formed UTF-8 sequence (an
// overlong form, an encoded surrogate, a code point above U+10FFFF, a stray
// or missing continuation byte), or npos when the whole text is valid.
std::size_t find_invalid_utf8(std::string_view text)
{
    const auto *const begin = reinterpret_cast<const unsigned char *>(text.data());
    const auto *const end = begin + text.size();
    const auto *p = begin;
    while (p < end) {
        if (end - p >= 8 && (load8(p) & high_bits) == 0) {
            p += 8;
            continue;
        }
        const unsigned char lead = *p;
        if (lead < 0x80) {
            ++p;
            continue;
        }
        std::size_t length = 0;
        unsigned char second_min = 0x80;
        unsigned char second_max = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0)
                second_min = 0xA0; // overlong below U+0800
            else if (lead == 0xED)
                second_max = 0x9F; // U+D800..U+DFFF
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0)
                second_min = 0x90; // overlong below U+10000
            else if (lead == 0xF4)
                second_max = 0x8F; // above U+10FFFF
        } else {
            return static_cast<std::size_t>(p - begin);
        }
        if (static_cast<std::size_t>(end - p) < length || p[1] < second_min || p[1] > second_max)
            return static_cast<std::size_t>(p - begin);
        for (std::size_t i = 2; i < length; ++i)
            if (!is_continuation(p[i]))
                return static_cast<std::size_t>(p - begin);
        p += length;
    }
    return std::string_view::npos;
}

// Bytes that end a plain run inside a string: the quotation mark, the
// reverse solidus and the control characters.
constexpr std::array<bool, 256> string_stops = [] {
    std::array<bool, 256> stops{};
    for (int c = 0; c < 0x20; ++c)
        stops[static_cast<std::size_t>(c)] = true;
    stops['"'] = true;
    stops['\\'] = true;
    return stops;
}();

bool is_digit(char c) { return c >= '0' && c <= '9'; }

int hex_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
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

// An iterative reader: open containers live on `frames_`, their finished
// elements and members on two shared stacks, so nesting costs no machine
// stack and each container is built once, at its exact size.
class Parser {
public:
    explicit Parser(std::string_view text)
        : begin_(text.data()), p_(text.data()), end_(text.data() + text.size())
    {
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
            fail("unexpected text after the value");
        return std::move(result_);
    }

private:
    struct Frame {
        bool is_object;
        std::size_t first; // index of its first entry on items_ or members_
    };

    [[noreturn]] void fail(const char *message) const
    {
        throw ParseFailure{static_cast<std::size_t>(p_ - begin_), message};
    }

    bool at_end() const { return p_ == end_; }

    void skip_whitespace()
    {
        while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t'))
            ++p_;
    }

    void expect(char c, const char *message)
    {
        if (at_end() || *p_ != c)
            fail(message);
        ++p_;
    }

    bool consume_word(std::string_view word)
    {
        if (static_cast<std::size_t>(end_ - p_) < word.size()
            || std::memcmp(p_, word.data(), word.size()) != 0)
            return false;
        p_ += word.size();
        return true;
    }

    // Hands a finished value to the container that is open, or keeps it as
    // the document.
    void emit(Json value)
    {
        if (frames_.empty())
            result_ = std::move(value);
        else if (frames_.back().is_object)
            members_.back().second = std::move(value);
        else
            items_.push_back(std::move(value));
    }

    void open(bool is_object)
    {
        if (frames_.size() >= max_nesting_depth)
            fail("nesting too deep");
        frames_.push_back({is_object, is_object ? members_.size() : items_.size()});
    }

    // Parses a scalar or an empty container whole (returns false), or opens
    // a container up to its first value (returns true).
    bool parse_value()
    {
        if (at_end())
            fail("a value is missing");
        switch (*p_) {
        case '{':
            ++p_;
            skip_whitespace();
            if (!at_end() && *p_ == '}') {
                ++p_;
                emit(Json::object());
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
                emit(Json::array());
                return false;
            }
            open(false);
            return true;
        case '"':
            ++p_;
            emit(Json(parse_string_body()));
            return false;
        case 't':
            if (!consume_word("true"))
                fail("invalid literal");
            emit(Json(true));
            return false;
        case 'f':
            if (!consume_word("false"))
                fail("invalid literal");
            emit(Json(false));
            return false;
        case 'n':
            if (!consume_word("null"))
                fail("invalid literal");
            emit(Json());
            return false;
        case 'N':
            if (!consume_word("NaN"))
                fail("invalid literal");
            emit(Json(std::numeric_limits<double>::quiet_NaN()));
            return false;
        case 'I':
            if (!consume_word("Infinity"))
                fail("invalid literal");
            emit(Json(std::numeric_limits<double>::infinity()));
            return false;
        default:
            if (*p_ == '-' || is_digit(*p_)) {
                emit(parse_number());
                return false;
            }
            if (p_ == begin_ && consume_word("\xEF\xBB\xBF")) {
                p_ = begin_;
                fail("byte-order mark");
            }
            fail("unexpected character");
        }
    }

    // After a value: a separator followed by the start of the next value
    // (returns false, the caller parses it), or the end of the innermost
    // container, which is built and emitted (returns true).
    bool after_value()
    {
        if (frames_.empty())
            return false;
        skip_whitespace();
        if (at_end())
            fail("unterminated container");
        const Frame frame = frames_.back();
        const char c = *p_++;
        if (c == ',') {
            skip_whitespace();
            if (frame.is_object)
                parse_member_key();
            return false;
        }
        if (frame.is_object && c == '}') {
            close_object(frame.first);
            return true;
        }
        if (!frame.is_object && c == ']') {
            close_array(frame.first);
            return true;
        }
        --p_;
        fail(frame.is_object ? "expected ',' or '}'" : "expected ',' or ']'");
    }

    void close_object(std::size_t first)
    {
        Json::Object members(std::make_move_iterator(members_.begin() + static_cast<std::ptrdiff_t>(first)),
                             std::make_move_iterator(members_.end()));
        members_.resize(first);
        frames_.pop_back();
        emit(Json(std::move(members)));
    }

    void close_array(std::size_t first)
    {
        Json::Array items(std::make_move_iterator(items_.begin() + static_cast<std::ptrdiff_t>(first)),
                          std::make_move_iterator(items_.end()));
        items_.resize(first);
        frames_.pop_back();
        emit(Json(std::move(items)));
    }

    // The key, the colon and the white space up to the member's value; the
    // member waits on the stack with a null value.
    void parse_member_key()
    {
        if (at_end() || *p_ != '"')
            fail("expected a member name in double quotes");
        ++p_;
        members_.emplace_back(parse_string_body(), Json());
        skip_whitespace();
        expect(':', "expected ':'");
        skip_whitespace();
    }

    // From after the opening quotation mark to after the closing one. The
    // input is valid UTF-8 already, so plain runs are copied as they are.
    std::string parse_string_body()
    {
        const char *run = p_;
        while (p_ != end_ && !string_stops[static_cast<unsigned char>(*p_)])
            ++p_;
        if (p_ != end_ && *p_ == '"') {
            std::string plain(run, p_);
            ++p_;
            return plain;
        }
        std::string text(run, p_);
        for (;;) {
            if (at_end())
                fail("unterminated string");
            const char c = *p_;
            if (c == '"') {
                ++p_;
                return text;
            }
            if (c == '\\') {
                ++p_;
                parse_escape(text);
            } else if (static_cast<unsigned char>(c) < 0x20) {
                fail("control character in string");
            }
            run = p_;
            while (p_ != end_ && !string_stops[static_cast<unsigned char>(*p_)])
                ++p_;
            text.append(run, p_);
        }
    }

    void parse_escape(std::string &text)
    {
        if (at_end())
            fail("unterminated string");
        const char c = *p_++;
        switch (c) {
        case '"': text.push_back('"'); return;
        case '\\': text.push_back('\\'); return;
        case '/': text.push_back('/'); return;
        case 'b': text.push_back('\b'); return;
        case 'f': text.push_back('\f'); return;
        case 'n': text.push_back('\n'); return;
        case 'r': text.push_back('\r'); return;
        case 't': text.push_back('\t'); return;
        case 'u': break;
        default:
            --p_;
            fail("invalid escape");
        }
        std::uint32_t code_point = parse_hex4();
        if (code_point >= 0xDC00 && code_point <= 0xDFFF)
            fail("unpaired surrogate escape");
        if (code_point >= 0xD800 && code_point <= 0xDBFF) {
            if (!consume_word("\\u"))
                fail("unpaired surrogate escape");
            const std::uint32_t low = parse_hex4();
            if (low < 0xDC00 || low > 0xDFFF)
                fail("unpaired surrogate escape");
            code_point = 0x10000 + ((code_point - 0xD800) << 10) + (low - 0xDC00);
        }
        append_utf8(text, code_point);
    }

    std::uint32_t parse_hex4()
    {
        if (end_ - p_ < 4)
            fail("invalid \\u escape");
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            const int digit = hex_value(p_[i]);
            if (digit < 0)
                fail("invalid \\u escape");
            value = value * 16 + static_cast<std::uint32_t>(digit);
        }
        p_ += 4;
        return value;
    }

    void skip_digits()
    {
        while (p_ != end_ && is_digit(*p_))
            ++p_;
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
            fail("invalid number");
        if (*p_ == '0') {
            ++p_;
            if (!at_end() && is_digit(*p_))
                fail("leading zero in number");
        } else {
            skip_digits();
        }
        bool is_integer = true;
        if (!at_end() && *p_ == '.') {
            ++p_;
            if (at_end() || !is_digit(*p_))
                fail("digits expected after the point");
            skip_digits();
            is_integer = false;
        }
        if (!at_end() && (*p_ == 'e' || *p_ == 'E')) {
            ++p_;
            if (!at_end() && (*p_ == '+' || *p_ == '-'))
                ++p_;
            if (at_end() || !is_digit(*p_))
                fail("digits expected in the exponent");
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
    std::vector<Json> items_;
    std::vector<Json::Member> members_;
    Json result_;
};

} // namespace

std::optional<Json> parse_json(std::string_view utf8, JsonError *error)
{
    const std::size_t invalid_at = find_invalid_utf8(utf8);
    if (invalid_at != std::string_view::npos) {
        if (error)
            *error = {invalid_at, "invalid UTF-8"};
        return std::nullopt;
    }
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

class Writer {
public:
    // Without a line end, the compact form.
    Writer(std::string &out, std::optional<std::string_view> line_end)
        : out_(out), compact_(!line_end), line_end_(line_end.value_or(std::string_view{}))
    {
    }

    void write(const Json &value, std::size_t depth)
    {
        switch (value.kind()) {
        case Json::Kind::Null:
            out_ += "null";
            return;
        case Json::Kind::Boolean:
            out_ += value.as_bool() ? "true" : "false";
            return;
        case Json::Kind::Integer:
            write_integer(value.as_integer());
            return;
        case Json::Kind::BigInteger:
            out_ += value.big_integer_digits();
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
    bool compact() const { return compact_; }

    void break_line(std::size_t depth)
    {
        out_ += line_end_;
        out_.append(2 * depth, ' ');
    }

    void write_array(const Json::Array &items, std::size_t depth)
    {
        if (items.empty()) {
            out_ += "[]";
            return;
        }
        out_.push_back('[');
        bool first = true;
        for (const Json &item : items) {
            if (!first)
                out_.push_back(',');
            first = false;
            if (!compact())
                break_line(depth + 1);
            write(item, depth + 1);
        }
        if (!compact())
            break_line(depth);
        out_.push_back(']');
    }

    void write_object(const Json::Object &members, std::size_t depth)
    {
        if (members.empty()) {
            out_ += "{}";
            return;
        }
        out_.push_back('{');
        bool first = true;
        for (const auto &[key, member_value] : members) {
            if (!first)
                out_.push_back(',');
            first = false;
            if (!compact())
                break_line(depth + 1);
            write_string(key);
            out_ += compact() ? ":" : ": ";
            write(member_value, depth + 1);
        }
        if (!compact())
            break_line(depth);
        out_.push_back('}');
    }

    void write_integer(std::int64_t value)
    {
        char buffer[24];
        const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
        out_.append(buffer, written.ptr);
    }

    void write_double(double value)
    {
        if (std::isnan(value))
            out_ += "NaN";
        else if (std::isinf(value))
            out_ += value < 0 ? "-Infinity" : "Infinity";
        else
            out_ += format_double(value);
    }

    void write_string(const std::string &text)
    {
        out_.push_back('"');
        const char *p = text.data();
        const char *const end = p + text.size();
        while (p != end) {
            const char *run = p;
            while (p != end && escapes[static_cast<unsigned char>(*p)] == 0)
                ++p;
            out_.append(run, p);
            if (p == end)
                break;
            write_escape(*p++);
        }
        out_.push_back('"');
    }

    void write_escape(char c)
    {
        const char escape = escapes[static_cast<unsigned char>(c)];
        out_.push_back('\\');
        out_.push_back(escape);
        if (escape == 'u') {
            constexpr char hex[] = "0123456789abcdef";
            const auto byte = static_cast<unsigned char>(c);
            out_ += "00";
            out_.push_back(hex[byte >> 4]);
            out_.push_back(hex[byte & 0xF]);
        }
    }

    std::string &out_;
    bool compact_;
    std::string_view line_end_;
};

} // namespace

std::string write_json(const Json &value, std::string_view line_end)
{
    std::string out;
    Writer(out, line_end).write(value, 0);
    return out;
}

std::string write_json_compact(const Json &value)
{
    std::string out;
    Writer(out, std::nullopt).write(value, 0);
    return out;
}
