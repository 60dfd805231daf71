#pragma once

#include "core/cpu_features.h"

#include <cstdint>

// Unsigned 128-bit integers, as much of them as the exact number code needs:
// the product of two 64-bit numbers and its comparison, the same on every
// compiler (MSVC has no 128-bit type).
struct U128 {
    std::uint64_t high = 0;
    std::uint64_t low = 0;

    friend bool operator<(const U128 &a, const U128 &b) { return a.high != b.high ? a.high < b.high : a.low < b.low; }
    friend bool operator==(const U128 &a, const U128 &b) = default;
};

inline U128 multiply(std::uint64_t a, std::uint64_t b)
{
#ifdef TARVELO_INT128
    __extension__ using Product = unsigned __int128;
    const Product product = static_cast<Product>(a) * b;
    return {static_cast<std::uint64_t>(product >> 64), static_cast<std::uint64_t>(product)};
#else
    const std::uint64_t a_low = a & 0xFFFFFFFFu, a_high = a >> 32;
    const std::uint64_t b_low = b & 0xFFFFFFFFu, b_high = b >> 32;
    const std::uint64_t low_low = a_low * b_low;
    const std::uint64_t low_high = a_low * b_high;
    const std::uint64_t high_low = a_high * b_low;
    const std::uint64_t high_high = a_high * b_high;
    const std::uint64_t middle = (low_low >> 32) + (low_high & 0xFFFFFFFFu) + (high_low & 0xFFFFFFFFu);
    return {high_high + (low_high >> 32) + (high_low >> 32) + (middle >> 32), (middle << 32) | (low_low & 0xFFFFFFFFu)};
#endif
}
