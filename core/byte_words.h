#pragma once

#include <cstdint>
#include <cstring>

// Text looked at eight bytes at a time.

// The eight bytes from `p` as one word, in the machine's byte order (on the
// little-endian machines the readers run on, the first byte lowest).
inline std::uint64_t load8(const char *p)
{
    std::uint64_t word = 0;
    std::memcpy(&word, p, sizeof word);
    return word;
}

inline std::uint64_t load8(const unsigned char *p) { return load8(reinterpret_cast<const char *>(p)); }
