#pragma once

#include "core/cpu_features.h"
#include "dxf/take_off_rules.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace dxf {

// The actions of the code lines met, by the bytes of the line: a line of
// at most seven bytes with its CR, loaded as a word with the bytes past it
// cleared. Such a line holds no zero byte (a control character never stands
// in a line read the fast way), so the word tells its bytes exactly. An
// AutoCAD drawing has a few dozen code lines ("  0", " 10", "330"...), each
// classified once; a collision only costs a second classification. A slot
// holds the code's action in each kind of entity, one load away.
class CodeCache {
public:
    struct Slot {
        std::uint64_t word = ~std::uint64_t{0}; // no line's word: its top byte is zero
        std::array<Action, ENTITY_KINDS> actions{};
        Code code = Code::Other;
    };

    TARVELO_INLINE Slot &slot(std::uint64_t word)
    {
        return slots_[static_cast<std::size_t>((word * 0x9E3779B97F4A7C15u) >> (64 - BITS))];
    }

    // A slot for the word and its code, by the table of actions.
    static Slot slot_for(std::uint64_t word, Code code, const ActionTable &table)
    {
        Slot slot;
        slot.word = word;
        slot.code = code;
        for (int e = 0; e < ENTITY_KINDS; ++e)
            slot.actions[static_cast<std::size_t>(e)] =
                table[static_cast<std::size_t>(e)][static_cast<std::size_t>(code)];
        return slot;
    }

private:
    static constexpr int BITS = 8;
    std::array<Slot, std::size_t{1} << BITS> slots_{};
};

} // namespace dxf
