/*
 * On Windows, decodes the bytes of a numbered code page to UTF-8 in two steps, through UTF-16;
 * elsewhere it reports no code page and decodes to an empty string.
 */
#include "dxf/system_code_page.h"

#ifdef _WIN32

#include <QString>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <climits>
#include <string>

namespace dxf {

bool system_has_code_page(unsigned number) { return IsValidCodePage(number) != 0; }

std::string system_decode(unsigned number, std::string_view bytes)
{
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT_MAX))
        return {};
    const int size = static_cast<int>(bytes.size());
    // Without an output buffer the call only counts the UTF-16 units needed. As the input size is
    // explicit, no terminator is required or counted.
    const int length = MultiByteToWideChar(number, 0, bytes.data(), size, nullptr, 0);
    if (length <= 0)
        return {};
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(number, 0, bytes.data(), size, wide.data(), length);
    QString text = QString::fromWCharArray(wide.data(), length);
    text.remove(QChar(QChar::ReplacementCharacter));
    return text.toStdString();
}

} // namespace dxf

#else

namespace dxf {

bool system_has_code_page(unsigned) { return false; }

std::string system_decode(unsigned, std::string_view) { return {}; }

} // namespace dxf

#endif
