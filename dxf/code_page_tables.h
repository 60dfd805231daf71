#pragma once

#include <array>
#include <span>

// The single-byte Windows code pages built into the reader (Windows-874 and
// Windows-1250 to 1258), the same on every platform: a Qt without ICU, as
// on Windows, decodes none of them.

namespace dxf {

// The characters of the bytes 0x80 to 0xFF of a single-byte code page; 0
// for a byte without one. The bytes below 0x80 are ASCII.
using HighHalf = std::array<char32_t, 128>;

// The table of the code page of this number (874 for ANSI_874); null for
// one not built in.
const HighHalf *single_byte_code_page(int number);

// The numbers of the code pages built in, in ascending order.
std::span<const int> single_byte_code_pages();

} // namespace dxf
