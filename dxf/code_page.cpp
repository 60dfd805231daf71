#include "dxf/code_page.h"

#include "dxf/code_page_tables.h"
#include "dxf/line_scanner.h"
#include "dxf/system_code_page.h"

#include <QList>
#include <QString>
#include <QStringDecoder>

#include <algorithm>
#include <cstdint>
#include <utility>

namespace dxf {

namespace {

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

// The number of an "ANSI_nnnn" code page, leading zeros aside as Qt's
// codec names take them; 0 for another text or a number no code page has.
unsigned code_page_number(std::string_view dwgcodepage)
{
    if (dwgcodepage.substr(0, 5) != "ANSI_")
        return 0;
    std::string_view digits = dwgcodepage.substr(5);
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return 0;
    digits.remove_prefix(std::min(digits.find_first_not_of('0'), digits.size()));
    if (digits.size() > 5)
        return 0;
    unsigned number = 0;
    for (const char c : digits)
        number = number * 10 + static_cast<unsigned>(c - '0');
    return number;
}

// The name Qt knows a Windows code page by: the double-byte ones by their
// own names, every other one as "windows-nnnn".
QByteArray qt_code_page_name(unsigned number)
{
    constexpr std::pair<unsigned, const char *> double_byte[] = {
        {932, "Shift_JIS"}, {936, "GBK"}, {949, "windows-949"}, {950, "Big5"}};
    for (const auto &[code, name] : double_byte)
        if (number == code)
            return name;
    return QByteArray("windows-") + QByteArray::number(number);
}

bool is_double_byte(unsigned number) { return number == 932 || number == 936 || number == 949 || number == 950; }

// Qt's decoding of bytes by a code page, without the characters it
// could not decode.
QString qt_decoded(QStringDecoder &decoder, std::string_view bytes)
{
    QString text = decoder(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    text.remove(QChar(QChar::ReplacementCharacter));
    return text;
}

// A code page of Qt's as a table; false when it is not one byte for one
// character: when an ASCII byte is not itself, a byte gives more than one
// character, or two bytes read together differ from the two read alone
// (a lead byte and its trail byte in Shift_JIS, GBK, Big5 or UTF-8).
bool single_byte_table(const QByteArray &name, std::array<char32_t, 128> &high)
{
    QStringDecoder decoder(name.constData(), QStringDecoder::Flag::Stateless);
    std::array<QString, 256> alone;
    for (int byte = 0; byte <= 0xFF; ++byte) {
        const char b = static_cast<char>(byte);
        alone[static_cast<std::size_t>(byte)] = qt_decoded(decoder, std::string_view(&b, 1));
    }
    for (int byte = 0; byte < 0x80; ++byte)
        if (alone[static_cast<std::size_t>(byte)] != QChar(byte))
            return false;
    for (int first = 0x80; first <= 0xFF; ++first)
        for (int second = 0; second <= 0xFF; ++second) {
            const char pair[] = {static_cast<char>(first), static_cast<char>(second)};
            if (qt_decoded(decoder, std::string_view(pair, 2))
                != alone[static_cast<std::size_t>(first)] + alone[static_cast<std::size_t>(second)])
                return false;
        }
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
        const QList<uint> code_points = alone[static_cast<std::size_t>(byte)].toUcs4();
        if (code_points.size() > 1)
            return false;
        high[static_cast<std::size_t>(byte - 0x80)] = code_points.empty() ? 0 : code_points.front();
    }
    return true;
}

} // namespace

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

std::optional<NameDecoder> NameDecoder::for_drawing(std::string_view acadver, std::string_view dwgcodepage)
{
    const int version = version_number(acadver);
    if (version == 0 || version >= 1021)
        return std::nullopt;
    const unsigned number = code_page_number(dwgcodepage);
    if (number == 0)
        return std::nullopt;
    NameDecoder decoder;
    if (const HighHalf *table = single_byte_code_page(static_cast<int>(number))) {
        decoder.high_ = *table;
        return decoder;
    }
    const QByteArray name = qt_code_page_name(number);
    if (QStringDecoder(name.constData()).isValid()) {
        if (is_double_byte(number) || !single_byte_table(name, decoder.high_))
            decoder.qt_name_ = name;
        return decoder;
    }
    if (is_double_byte(number) && system_has_code_page(number)) {
        decoder.system_code_page_ = number;
        return decoder;
    }
    return std::nullopt;
}

std::string_view NameDecoder::decode(std::string_view bytes, std::string &scratch) const
{
    scratch.clear();
    if (system_code_page_ != 0) {
        scratch = system_decode(system_code_page_, bytes);
    } else if (!qt_name_.isEmpty()) {
        QStringDecoder decoder(qt_name_.constData(), QStringDecoder::Flag::Stateless);
        const QByteArray utf8 = qt_decoded(decoder, bytes).toUtf8();
        scratch.assign(utf8.constData(), static_cast<std::size_t>(utf8.size()));
    } else {
        append_characters(bytes, scratch);
    }
    return trim_text(scratch);
}

void NameDecoder::append_characters(std::string_view bytes, std::string &out) const
{
    for (const char b : bytes) {
        const auto byte = static_cast<unsigned char>(b);
        const char32_t c = character_of(byte);
        if (c != 0 || byte == 0)
            append_utf8(out, c);
    }
}

} // namespace dxf
