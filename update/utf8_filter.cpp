/*
 * Copies a byte string without whatever is not well-formed UTF-8. The copying loop asks at each
 * position how long a valid sequence starts there: a positive length is copied whole and stepped
 * over, while 0 drops a single byte, so the search resumes at the very next one.
 */
#include "update/utf8_filter.h"

#include <cstddef>

namespace {

bool is_continuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// Length of the well-formed sequence starting at `at`, or 0 when none does.
std::size_t sequence_length(std::string_view bytes, std::size_t at)
{
    const auto lead = static_cast<unsigned char>(bytes[at]);
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    // The second byte's range shuts out overlong forms, surrogates and
    // code points above U+10FFFF.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    // The caller keeps `at` below the size, so the subtraction cannot wrap. A sequence cut off by
    // the end of the input counts as invalid.
    if (bytes.size() - at < length)
        return 0;
    const auto second = static_cast<unsigned char>(bytes[at + 1]);
    if (second < low || second > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (!is_continuation(static_cast<unsigned char>(bytes[at + i])))
            return 0;
    }
    return length;
}

} // namespace

std::string drop_invalid_utf8(std::string_view bytes)
{
    std::string kept;
    kept.reserve(bytes.size());
    std::size_t at = 0;
    while (at < bytes.size()) {
        const std::size_t length = sequence_length(bytes, at);
        if (length == 0) {
            // For the bytes E2 82 41, E2 is dropped because 41 does not continue it, then the
            // stray 82, and 41 ("A") is kept.
            ++at;
            continue;
        }
        kept.append(bytes.substr(at, length));
        at += length;
    }
    return kept;
}
