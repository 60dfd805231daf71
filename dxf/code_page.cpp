#include "dxf/code_page.h"

#include "dxf/line_scanner.h"

#include <QList>
#include <QString>
#include <QStringDecoder>

#include <algorithm>
#include <cstdint>
#include <utility>

namespace dxf {

namespace {

// Windows-1252 from 0x80 to 0x9F; from 0xA0 on it is Latin-1. The five
// bytes without a character read as the C1 controls of their number, as
// Windows itself and Qt read them.
constexpr std::array<char32_t, 32> WINDOWS_1252_C1 = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Windows-1254 is Windows-1252 without Ž and ž, with the six Turkish
// letters in place of Icelandic ones.
constexpr std::array<std::pair<unsigned char, char32_t>, 8> WINDOWS_1254_CHANGES = {{
    {0x8E, 0x008E},
    {0x9E, 0x009E},
    {0xD0, 0x011E},
    {0xDD, 0x0130},
    {0xDE, 0x015E},
    {0xF0, 0x011F},
    {0xFD, 0x0131},
    {0xFE, 0x015F},
}};

std::array<char32_t, 128> windows_1252()
{
    std::array<char32_t, 128> high{};
    std::copy(WINDOWS_1252_C1.begin(), WINDOWS_1252_C1.end(), high.begin());
    for (char32_t c = 0xA0; c <= 0xFF; ++c)
        high[c - 0x80] = c;
    return high;
}

std::array<char32_t, 128> windows_1254()
{
    std::array<char32_t, 128> high = windows_1252();
    for (const auto &[byte, c] : WINDOWS_1254_CHANGES)
        high[byte - 0x80u] = c;
    return high;
}

// The number of an "AC1015"-style version, 0 for any other text.
int version_number(std::string_view acadver)
{
    if (acadver.size() != 6 || acadver.substr(0, 2) != "AC")
        return 0;
    int number = 0;
    for (const char c : acadver.substr(2)) {
        if (c < '0' || c > '9')
            return 0;
        number = number * 10 + (c - '0');
    }
    return number;
}

// The name Qt knows an "ANSI_nnnn" code page by; empty for another text.
QByteArray qt_code_page_name(std::string_view dwgcodepage)
{
    if (dwgcodepage.substr(0, 5) != "ANSI_")
        return {};
    const std::string_view number = dwgcodepage.substr(5);
    constexpr std::pair<std::string_view, const char *> multi_byte[] = {
        {"932", "Shift_JIS"}, {"936", "GBK"}, {"949", "windows-949"}, {"950", "Big5"}};
    for (const auto &[code, name] : multi_byte)
        if (number == code)
            return name;
    if (number.empty() || !std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return {};
    return QByteArray("windows-") + QByteArray(number.data(), static_cast<qsizetype>(number.size()));
}

// A single-byte code page of Qt's as a table; false when Qt gives some byte
// more than one character, as a multi-byte code page does.
bool single_byte_table(const QByteArray &name, std::array<char32_t, 128> &high)
{
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
        QStringDecoder decoder(name.constData(), QStringDecoder::Flag::Stateless);
        const char b = static_cast<char>(byte);
        const QString text = decoder(QByteArrayView(&b, 1));
        if (decoder.hasError() || text.isEmpty() || text == QChar(QChar::ReplacementCharacter)) {
            high[static_cast<std::size_t>(byte - 0x80)] = 0;
            continue;
        }
        const QList<uint> code_points = text.toUcs4();
        if (code_points.size() != 1)
            return false;
        high[static_cast<std::size_t>(byte - 0x80)] = code_points.front();
    }
    return true;
}

void append_utf8(std::string &out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

} // namespace

std::optional<NameDecoder> NameDecoder::for_drawing(std::string_view acadver, std::string_view dwgcodepage)
{
    const int version = version_number(acadver);
    if (version == 0 || version >= 1021)
        return std::nullopt;
    NameDecoder decoder;
    if (dwgcodepage == "ANSI_1252") {
        decoder.high_ = windows_1252();
        return decoder;
    }
    if (dwgcodepage == "ANSI_1254") {
        decoder.high_ = windows_1254();
        return decoder;
    }
    const QByteArray name = qt_code_page_name(dwgcodepage);
    if (name.isEmpty() || !QStringDecoder(name.constData()).isValid())
        return std::nullopt;
    if (!single_byte_table(name, decoder.high_))
        decoder.qt_name_ = name;
    return decoder;
}

std::string_view NameDecoder::decode(std::string_view bytes, std::string &scratch) const
{
    scratch.clear();
    if (!qt_name_.isEmpty()) {
        QStringDecoder decoder(qt_name_.constData(), QStringDecoder::Flag::Stateless);
        QString text = decoder(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
        text.remove(QChar(QChar::ReplacementCharacter));
        const QByteArray utf8 = text.toUtf8();
        scratch.assign(utf8.constData(), static_cast<std::size_t>(utf8.size()));
    } else {
        for (const char b : bytes) {
            const auto byte = static_cast<unsigned char>(b);
            const char32_t c = byte < 0x80 ? char32_t{byte} : high_[byte - 0x80u];
            if (c != 0 || byte == 0)
                append_utf8(scratch, c);
        }
    }
    return trim_text(scratch);
}

} // namespace dxf
