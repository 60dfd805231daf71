/*
 * Doubles the name table and places its entries again by their stored tags, so no name is read or
 * hashed anew.
 */
#include "dxf/name_index.h"

void NameIndex::grow()
{
    std::vector<Slot> old = std::move(slots_);
    // Starting at 4 bits, 16 slots, keeps the shift in place() below 32.
    bits_ = old.empty() ? 4 : bits_ + 1;
    slots_.assign(std::size_t{1} << bits_, Slot{});
    for (const Slot &slot : old) {
        if (slot.number == EMPTY)
            continue;
        std::size_t i = place(slot.tag);
        // Entries already differ in name, so the first free slot will do.
        while (slots_[i].number != EMPTY)
            i = (i + 1) & mask();
        slots_[i] = slot;
    }
}
