// parse_json on any bytes: no crash, no hang, and every accepted text
// survives a write and a second read unchanged, in both layouts. Read in
// stretches on several threads, the bytes give the same tree or nothing.
// Written in pieces, the text joined is the one written whole.

#include "core/json.h"
#include "fuzz/fuzz_check.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

void check_round_trip(const Json &tree, const std::string &text, const char *layout)
{
    const std::optional<Json> again = parse_json(text);
    FUZZ_CHECK(again.has_value(), layout);
    FUZZ_CHECK(*again == tree, layout);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char *>(data), size);
    const std::optional<Json> tree = parse_json(input);
    const std::optional<Json> in_parts = parse_json_in_parts(input, 2 + size % 15);
    FUZZ_CHECK(!in_parts || tree, "a text parse_json refuses is refused in parts");
    FUZZ_CHECK(!in_parts || *in_parts == *tree, "reading in parts gives the tree parse_json gives");
    if (!tree)
        return 0;

    for (std::string_view line_end : {std::string_view("\n"), std::string_view("\r\n")}) {
        const std::string text = write_json(*tree, line_end);
        check_round_trip(*tree, text, "write_json then parse_json gives the same tree");
        FUZZ_CHECK(write_json(*parse_json(text), line_end) == text, "writing the tree read back gives the same bytes");
        std::string joined;
        write_json_in_pieces(*tree, line_end, [&joined](std::string_view piece) { joined.append(piece); });
        FUZZ_CHECK(joined == text, "the text written in pieces is write_json's");
    }

    const std::string compact = write_json_compact(*tree);
    check_round_trip(*tree, compact, "write_json_compact then parse_json gives the same tree");
    FUZZ_CHECK(write_json_compact(*parse_json(compact)) == compact,
               "compact writing of the tree read back gives the same bytes");
    FUZZ_CHECK(compact.find('\n') == std::string::npos, "compact text is one line");
    return 0;
}
