#pragma once

#include <QByteArray>

#include <array>
#include <optional>
#include <string>
#include <string_view>

// The names of a drawing saved before AutoCAD 2007 (a $ACADVER below
// AC1021) are written in the drawing's code page, its $DWGCODEPAGE
// (ANSI_1254 on Turkish systems), not in UTF-8: read as UTF-8 their
// letters beyond ASCII would be dropped, DÖŞEME becoming DEME. Such names
// are decoded by the code page instead; every other drawing, and every
// other text, keeps the UTF-8 rule.

namespace dxf {

// Decodes the names of a code page into UTF-8.
class NameDecoder {
public:
    // The decoder a drawing's names need by its $ACADVER and $DWGCODEPAGE:
    // none for AC1021 and later, for a drawing without either, or for a code
    // page neither built in (dxf/code_page_tables.h: ANSI_874, ANSI_1250 to
    // ANSI_1258, the same on every platform) nor known to Qt, nor, for the
    // double-byte ANSI_932, 936, 949 and 950, to the system.
    static std::optional<NameDecoder> for_drawing(std::string_view acadver, std::string_view dwgcodepage);

    // The bytes of a name's line as UTF-8, trimmed as group pairs are;
    // bytes the code page gives no character are dropped. The text lies in
    // the bytes or in `scratch`.
    std::string_view decode(std::string_view bytes, std::string &scratch) const;

    // Whether each byte is a character of its own (a single-byte code
    // page), which character_of() tells: then a name may be decoded a part
    // at a time.
    bool decodes_byte_by_byte() const { return qt_name_.isEmpty() && system_code_page_ == 0; }
    // The character of a byte of a single-byte code page; 0 where the code
    // page has none (which decoding drops), but for the byte 0 itself.
    char32_t character_of(unsigned char byte) const { return byte < 0x80 ? char32_t{byte} : high_[byte - 0x80u]; }
    // Appends the UTF-8 of the characters of bytes of a single-byte code
    // page, untrimmed.
    void append_characters(std::string_view bytes, std::string &out) const;

private:
    // A single-byte code page: the characters of the bytes 0x80 to 0xFF, 0
    // where it has none. A multi-byte one is decoded by Qt, by its name, or
    // where Qt has no codec for it by the system's code page of its number.
    std::array<char32_t, 128> high_{};
    QByteArray qt_name_;
    unsigned system_code_page_ = 0;
};

// Appends the UTF-8 encoding of a code point.
void append_utf8(std::string &out, char32_t c);

} // namespace dxf
