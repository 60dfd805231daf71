#include "core/utf8.h"

std::string drop_invalid_utf8(std::string_view bytes)
{
    std::string kept;
    kept.reserve(bytes.size());
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const auto *const end = p + bytes.size();
    while (p < end) {
        char32_t code_point = 0;
        const int length = utf8_sequence(p, end, code_point);
        if (length == 0) {
            ++p;
            continue;
        }
        kept.append(reinterpret_cast<const char *>(p), static_cast<std::size_t>(length));
        p += length;
    }
    return kept;
}
