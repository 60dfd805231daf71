// The response reader on any bytes: the first input byte chooses how the
// rest is cut into pieces and whether the connection ends after it. The
// pieces must read exactly as the whole does, and what the reader keeps
// must stay within its caps.

#include "fuzz/fuzz_check.h"
#include "update/http_response.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace {

// Small, so that inputs reach the body's cap.
constexpr std::size_t body_cap = 512;

struct Reading {
    HttpResponseReader::Fault fault;
    bool done;
    bool has_head;
    int status;
    std::string body;
    std::optional<std::uint64_t> length;
};

Reading read(std::string_view bytes, std::size_t piece, bool closed)
{
    HttpResponseReader reader(body_cap);
    while (!bytes.empty()) {
        const std::size_t size = piece < bytes.size() ? piece : bytes.size();
        reader.take(bytes.substr(0, size));
        bytes.remove_prefix(size);
    }
    if (closed)
        reader.take_end();
    return Reading{reader.fault(),  reader.done(), reader.has_head(),
                   reader.status(), reader.body(), reader.declared_length()};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const bool closed = (data[0] & 0x80) != 0;
    const std::size_t piece = (data[0] & 0x7F) + 1;
    const std::string_view bytes(reinterpret_cast<const char *>(data) + 1, size - 1);

    const Reading whole = read(bytes, bytes.size() + 1, closed);
    const Reading split = read(bytes, piece, closed);
    FUZZ_CHECK(whole.fault == split.fault && whole.done == split.done && whole.has_head == split.has_head
                   && whole.status == split.status && whole.body == split.body && whole.length == split.length,
               "pieces read as the whole does");

    FUZZ_CHECK(whole.body.size() <= body_cap, "the body within its cap");
    FUZZ_CHECK(!(whole.done && whole.fault != HttpResponseReader::Fault::None), "done or failed, not both");
    FUZZ_CHECK(!whole.done || whole.has_head, "a complete response has its head");
    FUZZ_CHECK(!whole.has_head || (whole.status >= 200 && whole.status <= 999), "a final status");
    if (whole.done && whole.length)
        FUZZ_CHECK(whole.body.size() == *whole.length, "a body of its declared length");
    if (whole.fault == HttpResponseReader::Fault::None && !whole.done)
        FUZZ_CHECK(!closed, "an ended connection ends the response");
    return 0;
}
