// parse_ver on any text, and on any JSON value, against the version rule
// computed here on its own: split at ".", keep each piece's digits, read
// them as a whole number (the largest 64-bit value when too large), pad or
// cut to three.

#include "core/json.h"
#include "fuzz/fuzz_check.h"
#include "update/version.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace {

std::uint64_t piece_number(std::string_view piece)
{
    constexpr std::uint64_t largest = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t number = 0;
    for (char c : piece) {
        if (c < '0' || c > '9')
            continue;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        if (number > (largest - digit) / 10)
            return largest;
        number = number * 10 + digit;
    }
    return number;
}

VersionTriple expected_triple(std::string_view text)
{
    VersionTriple triple{0, 0, 0};
    std::size_t start = 0;
    for (std::size_t index = 0; index < triple.size(); ++index) {
        const std::size_t point = text.find('.', start);
        triple[index] =
            piece_number(text.substr(start, point == std::string_view::npos ? text.size() - start : point - start));
        if (point == std::string_view::npos)
            break;
        start = point + 1;
    }
    return triple;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char *>(data), size);
    FUZZ_CHECK(parse_ver(Json(input)) == expected_triple(input), "a text's triple");

    const std::optional<Json> value = parse_json(input);
    if (value) {
        // A value that is no text counts by the digits of its compact text.
        const std::string text = value->is_string() ? value->as_string() : write_json_compact(*value);
        FUZZ_CHECK(parse_ver(*value) == expected_triple(text), "a JSON value's triple");
    }
    return 0;
}
