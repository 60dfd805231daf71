#pragma once

#include <string>
#include <string_view>

// The code pages of the operating system itself, for the double-byte ones
// (Shift_JIS, GBK, Korean, Big5) where Qt has no codec for them, as a Qt
// built without ICU on Windows. Only Windows has them; elsewhere there are
// none.

namespace dxf {

// Whether the system decodes the Windows code page of this number.
bool system_has_code_page(unsigned number);

// The bytes decoded by the system's code page of this number, as UTF-8;
// bytes it gives no character are dropped.
std::string system_decode(unsigned number, std::string_view bytes);

} // namespace dxf
