#pragma once

#include "core/byte_words.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

// The numbers of names numbered 0, 1, 2... in the order they came: a table
// of open addressing that holds only the numbers and their hashes, so that a
// drawing of a million layers costs eight bytes a layer here. The names stay
// with the caller, who tells the name of a number (`name_of(number)`).
class NameIndex {
public:
    // The number of `name`, and whether it is new: then it is `next`, and
    // the caller keeps the name under that number.
    template <class NameOf>
    std::pair<std::size_t, bool> find_or_add(std::string_view name, std::size_t next, const NameOf &name_of)
    {
        if (2 * (count_ + 1) > slots_.size())
            grow();
        const std::uint32_t tag = hash(name);
        for (std::size_t i = place(tag);; i = (i + 1) & mask()) {
            Slot &slot = slots_[i];
            if (slot.number == EMPTY) {
                slot = {static_cast<std::uint32_t>(next), tag};
                ++count_;
                return {next, true};
            }
            if (slot.tag == tag && name_of(slot.number) == name)
                return {slot.number, false};
        }
    }

    template <class NameOf> std::optional<std::size_t> find(std::string_view name, const NameOf &name_of) const
    {
        if (slots_.empty())
            return std::nullopt;
        const std::uint32_t tag = hash(name);
        for (std::size_t i = place(tag);; i = (i + 1) & mask()) {
            const Slot &slot = slots_[i];
            if (slot.number == EMPTY)
                return std::nullopt;
            if (slot.tag == tag && name_of(slot.number) == name)
                return slot.number;
        }
    }

private:
    static constexpr std::uint32_t EMPTY = ~std::uint32_t{0};

    struct Slot {
        std::uint32_t number = EMPTY;
        std::uint32_t tag = 0; // the name's hash, whose high bits place the slot
    };

    // Eight bytes at a time, each mixed in by a multiplication.
    static std::uint32_t hash(std::string_view name)
    {
        std::uint64_t h = 0x9E3779B97F4A7C15u ^ name.size();
        const char *p = name.data();
        std::size_t left = name.size();
        for (; left >= 8; p += 8, left -= 8) {
            h = (h ^ load8(p)) * 0xBF58476D1CE4E5B9u;
            h ^= h >> 31;
        }
        std::uint64_t tail = 0;
        for (std::size_t i = 0; i < left; ++i)
            tail |= std::uint64_t{static_cast<unsigned char>(p[i])} << (8 * i);
        h = (h ^ tail) * 0x94D049BB133111EBu;
        return static_cast<std::uint32_t>((h ^ (h >> 29)) >> 32);
    }

    std::size_t mask() const { return slots_.size() - 1; }
    std::size_t place(std::uint32_t tag) const { return tag >> (32 - bits_); }

    // Twice the slots, each number placed anew by its tag.
    void grow();

    std::vector<Slot> slots_; // a power of two of them, at most half used
    int bits_ = 0;            // of the slot numbers
    std::size_t count_ = 0;
};
