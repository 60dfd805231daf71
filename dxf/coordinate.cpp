/*
 * Tries three readers in turn, each taking what the one before refused; a text that none can read
 * gives 0.
 */
#include "dxf/coordinate.h"

#include "core/numbers.h"

#include <cfloat>
#include <cstdint>
#include <optional>

double read_coordinate(std::string_view text, std::string_view surroundings)
{
#if FLT_EVAL_METHOD == 0
    // As addresses: the text need not lie in the surroundings at all.
    const auto first = reinterpret_cast<std::uintptr_t>(text.data());
    const auto begin = reinterpret_cast<std::uintptr_t>(surroundings.data());
    const auto end = begin + surroundings.size();
    // With empty surroundings begin equals end, so both bounds can't hold and the word loads,
    // which reach outside the text, are skipped.
    if (std::endian::native == std::endian::little && first >= begin + COORDINATE_READ_BEFORE
        && first + COORDINATE_READ_AFTER <= end) {
        double value = 0.0;
        if (read_numeral_in_place(text.data(), text.data() + text.size(), value))
            return value;
    }
#endif
    if (const std::optional<double> value = read_plain_numeral(text))
        return *value;
    return read_decimal(text).value_or(0.0);
}
