#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

// A generic JSON tree. Objects keep their members in insertion order,
// numbers keep their kind (integer or double), and integers outside the
// signed 64-bit range keep the digits they were read with.
class Json {
public:
    enum class Kind { Null, Boolean, Integer, BigInteger, Double, String, Array, Object };

    using Array = std::vector<Json>;
    using Member = std::pair<std::string, Json>;
    using Object = std::vector<Member>;

    Json() = default;
    Json(std::nullptr_t) {}
    Json(bool value) : value_(value) {}
    Json(int value) : value_(std::int64_t{value}) {}
    Json(std::int64_t value) : value_(value) {}
    Json(double value) : value_(value) {}
    Json(const char *text) : value_(std::in_place_type<std::string>, text) {}
    Json(std::string text) : value_(std::move(text)) {}
    Json(std::string_view text) : value_(std::in_place_type<std::string>, text) {}
    Json(Array items) : value_(std::move(items)) {}
    Json(Object members) : value_(std::move(members)) {}

    static Json array() { return Json(Array{}); }
    static Json object() { return Json(Object{}); }
    // An integer literal too large for 64 bits, kept as its text (an optional
    // minus sign and digits).
    static Json big_integer(std::string digits);

    Kind kind() const { return static_cast<Kind>(value_.index()); }
    bool is_null() const { return kind() == Kind::Null; }
    bool is_bool() const { return kind() == Kind::Boolean; }
    bool is_integer() const { return kind() == Kind::Integer; }
    bool is_big_integer() const { return kind() == Kind::BigInteger; }
    bool is_double() const { return kind() == Kind::Double; }
    bool is_number() const { return is_integer() || is_big_integer() || is_double(); }
    bool is_string() const { return kind() == Kind::String; }
    bool is_array() const { return kind() == Kind::Array; }
    bool is_object() const { return kind() == Kind::Object; }

    // Accessors; calling one for another kind is a programming error.
    bool as_bool() const { return std::get<bool>(value_); }
    std::int64_t as_integer() const { return std::get<std::int64_t>(value_); }
    double as_double() const { return std::get<double>(value_); }
    const std::string &as_string() const { return std::get<std::string>(value_); }
    const std::string &big_integer_digits() const { return std::get<BigDigits>(value_).digits; }
    const Array &items() const { return std::get<Array>(value_); }
    Array &items() { return std::get<Array>(value_); }
    const Object &members() const { return std::get<Object>(value_); }
    Object &members() { return std::get<Object>(value_); }

    // Object member lookup; null when absent or when this is no object. With
    // duplicate keys (only a hand-edited file holds them) the last one counts.
    const Json *find(std::string_view key) const;
    Json *find(std::string_view key);
    // Replaces the value of an existing member in its place, or appends a
    // new member at the end. This must be an object.
    void set(std::string_view key, Json value);
    // The member's value, appended as null first when absent. This must be
    // an object.
    Json &operator[](std::string_view key);
    // Appends to an array.
    void push_back(Json value) { items().push_back(std::move(value)); }

    std::size_t size() const;

    // Structural equality; doubles are equal when their bits are, so NaN
    // equals NaN and 0.0 differs from -0.0.
    friend bool operator==(const Json &a, const Json &b);

private:
    struct BigDigits {
        std::string digits;
    };
    std::variant<std::monostate, bool, std::int64_t, BigDigits, double, std::string, Array, Object> value_;
};

struct JsonError {
    std::size_t offset = 0; // byte offset in the input
    std::string message;
};

// Strict reader: the input must be valid UTF-8 (a byte-order mark is no
// JSON), one value of any kind with only white space around it. Besides
// standard JSON it takes the bare words NaN, Infinity and -Infinity as
// doubles.
std::optional<Json> parse_json(std::string_view utf8, JsonError *error = nullptr);

// The way parse_json reads a large document, for any size: the text cut
// into at most `parts` stretches at lines of the data file's layout, each
// read on a thread of its own. Gives the tree parse_json gives, or nothing
// when the text cannot be read so (no places to cut, or any fault).
std::optional<Json> parse_json_in_parts(std::string_view utf8, std::size_t parts);

// The data file's layout: two blanks of indentation per level, "{}" and "[]"
// for empty containers, non-ASCII characters as UTF-8, doubles in the
// shortest decimal form, non-finite doubles as NaN, Infinity, -Infinity, each
// line break written as `line_end`, no break after the last character.
std::string write_json(const Json &value, std::string_view line_end);

// write_json's text handed to `out` piece by piece, in order: the pieces
// joined are write_json's text, byte for byte, and the whole text is never
// held. A large document's lists are written in stretches of their entries,
// several at once on a team of threads while `out` takes the pieces before
// them. `out` is called on one thread at a time; `also`, when given, gets
// the same pieces in the same order, meanwhile on another thread (such as a
// hash of the bytes that `out` writes to a file). An exception from either
// ends the writing and is passed on.
void write_json_in_pieces(const Json &value, std::string_view line_end,
                          const std::function<void(std::string_view)> &out,
                          const std::function<void(std::string_view)> &also = {});

// The same values on one line without blanks, for showing a value of an
// unexpected kind in a table cell.
std::string write_json_compact(const Json &value);
