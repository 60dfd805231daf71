#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

// splitmix64: a tiny, fast generator whose output is the same on every
// platform and standard library, unlike the standard distributions, so a
// seed always gives the same benchmark input.
class SeededRandom {
public:
    explicit SeededRandom(std::uint64_t seed) : state_(seed) {}

    std::uint64_t next()
    {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }

    // A whole number in [low, high].
    int between(int low, int high)
    {
        return low + static_cast<int>(next() % static_cast<std::uint64_t>(high - low + 1));
    }

    // 0 to n - 1.
    unsigned below(unsigned n) { return static_cast<unsigned>(next() % n); }

    // 0.0 to 1.0.
    double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }

    template <std::size_t N> std::string_view pick(const std::array<std::string_view, N> &words)
    {
        return words[next() % N];
    }

private:
    std::uint64_t state_;
};
