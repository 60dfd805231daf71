#pragma once

#include "dxf/code_page.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The header variables that decide how a drawing's names are read, taken
// from its first bytes before the take-off begins, so that every piece of
// the drawing, on whichever thread, reads its names the same way.

namespace dxf {

// How much of a drawing's start is looked at: a header is a few dozen
// kilobytes.
inline constexpr std::size_t HEADER_SCAN_BYTES = std::size_t{1} << 20;

// The last values of $ACADVER and $DWGCODEPAGE among the pairs of `head`,
// read by the take-off's rules; empty when absent. `head` is the start of
// a drawing, or all of it when `whole`: a line cut off at its end is left
// out.
struct HeaderText {
    std::string acadver;
    std::string dwgcodepage;
};
HeaderText scan_header(std::string_view head, bool whole);

// The decoder of the names of the drawing whose start is `head` (see
// NameDecoder::for_drawing), none for names in UTF-8.
std::optional<NameDecoder> name_decoder_of(std::string_view head, bool whole);

} // namespace dxf
