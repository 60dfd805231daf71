#pragma once

#include <cstddef>
#include <string_view>

// Character tests of machine text (numerals, JSON, HTTP), ASCII only and
// apart from the locale.

inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A space or a tab.
inline bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The value of a hexadecimal digit, or -1 for any other character.
inline int hex_value(char c)
{
    if (is_digit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

inline char to_ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether the two are the same apart from the case of ASCII letters.
inline bool equals_ignoring_ascii_case(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (to_ascii_lower(a[i]) != to_ascii_lower(b[i]))
            return false;
    }
    return true;
}

// `text` without the blanks at either end.
inline std::string_view strip_blanks(std::string_view text)
{
    while (!text.empty() && is_blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back()))
        text.remove_suffix(1);
    return text;
}
