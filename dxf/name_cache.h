#pragma once

#include "core/byte_words.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

// The names of a small cache slot: the length with the first and last
// eight bytes, which for names of up to sixteen bytes are the whole name.
struct NameKey {
    std::uint64_t first = 0;
    std::uint64_t last = 0;
    std::size_t length = 0;

    friend bool operator==(const NameKey &, const NameKey &) = default;

    std::size_t hash() const
    {
        return static_cast<std::size_t>(((first ^ (last * 0x9E3779B97F4A7C15u)) + length) * 0xFF51AFD7ED558CCDu >> 40);
    }

    static NameKey of(std::string_view name)
    {
        NameKey key;
        key.length = name.size();
        key.first = first_bytes(name.data(), std::min<std::size_t>(name.size(), 8));
        if (name.size() > 8)
            key.last = load8(name.data() + name.size() - 8);
        return key;
    }

private:
    // The first n bytes (n <= 8) as the low bytes of a word, the others
    // zero, as a copy into a zeroed word gives them; on little-endian
    // machines by a few loads that overlap rather than a copy of variable
    // length, which compilers make a library call.
    static std::uint64_t first_bytes(const char *p, std::size_t n)
    {
        std::uint64_t word = 0;
        if constexpr (std::endian::native == std::endian::little) {
            const auto byte = [p](std::size_t i) { return std::uint64_t{static_cast<unsigned char>(p[i])} << (8 * i); };
            if (n == 8) {
                word = load8(p);
            } else if (n >= 4) {
                std::uint32_t low = 0;
                std::uint32_t high = 0;
                std::memcpy(&low, p, 4);
                std::memcpy(&high, p + n - 4, 4);
                word = low | (std::uint64_t{high} << (8 * (n - 4)));
            } else if (n > 0) {
                word = byte(0) | byte(n / 2) | byte(n - 1);
            }
        } else {
            std::memcpy(&word, p, n);
        }
        return word;
    }
};

// A small cache of the numbers of the names seen last, in front of a slower
// `find(name)` that gives the number of any name. A name may sit in one of
// a few neighbouring slots, so that two names of the same slot do not take
// each other's place on every call.
class NameCache {
public:
    template <class Find> std::size_t number_of(std::string_view name, const Find &find)
    {
        // A name too long to be worth a copy of its own goes to `find`.
        if (name.size() > LONGEST_CACHED) [[unlikely]]
            return find(name);
        const NameKey key = NameKey::of(name);
        const std::size_t home = key.hash();
        for (std::size_t way = 0; way < WAYS; ++way) {
            const Slot &slot = slots_[(home + way) % SLOTS];
            if (slot.filled && slot.key == key && (name.size() <= 16 || slot.name == name)) [[likely]]
                return slot.number;
        }
        Slot &slot = free_slot(home);
        slot.filled = true;
        slot.key = key;
        slot.number = find(name);
        slot.name.assign(name);
        return slot.number;
    }

private:
    static constexpr std::size_t LONGEST_CACHED = 4096;
    static constexpr std::size_t SLOTS = 64;
    static constexpr std::size_t WAYS = 4;

    struct Slot {
        bool filled = false;
        NameKey key;
        std::size_t number = 0;
        std::string name;
    };

    // An empty slot of the name's ways, or else each of them in turn.
    Slot &free_slot(std::size_t home)
    {
        for (std::size_t way = 0; way < WAYS; ++way) {
            Slot &slot = slots_[(home + way) % SLOTS];
            if (!slot.filled)
                return slot;
        }
        evicted_ = (evicted_ + 1) % WAYS;
        return slots_[(home + evicted_) % SLOTS];
    }

    std::array<Slot, SLOTS> slots_{};
    std::size_t evicted_ = 0;
};
