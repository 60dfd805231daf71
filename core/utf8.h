#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Well-formed UTF-8 after Unicode's table: no overlong forms, no encoded
// surrogates, nothing above U+10FFFF.

inline bool is_utf8_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Length of the well-formed sequence that starts at `p` (1 for ASCII), with
// its code point in `code_point`; 0 when no well-formed sequence starts
// there (a stray continuation byte, a cut or ill-formed sequence).
inline int utf8_sequence(const unsigned char *p, const unsigned char *end, char32_t &code_point)
{
    const unsigned char lead = p[0];
    if (lead < 0x80) {
        code_point = lead;
        return 1;
    }
    const std::ptrdiff_t available = end - p;
    if (lead >= 0xC2 && lead <= 0xDF) {
        if (available < 2 || !is_utf8_continuation(p[1]))
            return 0;
        code_point = (char32_t(lead & 0x1F) << 6) | (p[1] & 0x3F);
        return 2;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
        const unsigned char high = lead == 0xED ? 0x9F : 0xBF;
        if (available < 3 || p[1] < low || p[1] > high || !is_utf8_continuation(p[2]))
            return 0;
        code_point = (char32_t(lead & 0x0F) << 12) | (char32_t(p[1] & 0x3F) << 6) | (p[2] & 0x3F);
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        const unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
        const unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
        if (available < 4 || p[1] < low || p[1] > high || !is_utf8_continuation(p[2]) || !is_utf8_continuation(p[3]))
            return 0;
        code_point = (char32_t(lead & 0x07) << 18) | (char32_t(p[1] & 0x3F) << 12) | (char32_t(p[2] & 0x3F) << 6)
            | (p[3] & 0x3F);
        return 4;
    }
    return 0;
}

// The bytes of `bytes` that form well-formed sequences, in their order;
// every other byte is dropped without a replacement character (one byte at a
// time, which gives the same text as dropping each ill-formed part whole).
std::string drop_invalid_utf8(std::string_view bytes);

// The same for text that comes in parts: appends the well-formed sequences
// of `bytes` to `out` and returns how many bytes it used, all of them when
// `last`, else short of the end by the last few (at most 3), where a
// sequence may begin that the next part completes.
std::size_t append_valid_utf8(std::string_view bytes, bool last, std::string &out);
