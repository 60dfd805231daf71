/*
 * Copies well-formed UTF-8 in runs: a valid sequence only lengthens the current run, and an
 * ill-formed byte or the end appends it.
 */
#include "core/utf8.h"

std::string drop_invalid_utf8(std::string_view bytes)
{
    std::string kept;
    kept.reserve(bytes.size());
    append_valid_utf8(bytes, true, kept);
    return kept;
}

std::size_t append_valid_utf8(std::string_view bytes, bool last, std::string &out)
{
    const auto *const begin = reinterpret_cast<const unsigned char *>(bytes.data());
    const auto *const end = begin + bytes.size();
    const unsigned char *p = begin;
    const unsigned char *run = begin; // well-formed bytes not appended yet
    // Fewer than 4 bytes may be a cut sequence, so they wait unless last: of 10 ASCII bytes, 7 are
    // used.
    while (p < end && (last || end - p >= 4)) {
        char32_t code_point = 0;
        const int length = utf8_sequence(p, end, code_point);
        if (length == 0) {
            out.append(reinterpret_cast<const char *>(run), static_cast<std::size_t>(p - run));
            run = ++p;
            continue;
        }
        p += length;
    }
    out.append(reinterpret_cast<const char *>(run), static_cast<std::size_t>(p - run));
    return static_cast<std::size_t>(p - begin);
}
