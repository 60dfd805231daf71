/*
 * Turns a feed value into three comparable numbers by splitting its display text at the dots.
 */
#include "update/version.h"

#include "core/display_text.h"

#include <QList>
#include <QString>

#include <limits>

namespace {

constexpr std::uint64_t saturated = std::numeric_limits<std::uint64_t>::max();

// The number formed by the ASCII digits of `piece`, saturating at 2^64 - 1.
std::uint64_t digits_value(QStringView piece)
{
    std::uint64_t value = 0;
    for (const QChar c : piece) {
        if (c < u'0' || c > u'9')
            continue;
        const auto digit = static_cast<std::uint64_t>(c.unicode() - u'0');
        // Tested before multiplying, since unsigned arithmetic would wrap: value * 10 + digit fits
        // exactly when value is at most (saturated - digit) / 10.
        if (value > (saturated - digit) / 10)
            return saturated;
        value = value * 10 + digit;
    }
    return value;
}

} // namespace

VersionTriple parse_ver(const Json &v)
{
    const QString text = display_text(v);
    VersionTriple triple{0, 0, 0};
    std::size_t index = 0;
    for (const QStringView piece : QStringView(text).split(u'.')) {
        if (index == triple.size())
            break;
        // "v3.10b2" gives {3, 102, 0}: digits on both sides of a letter join.
        triple[index++] = digits_value(piece);
    }
    return triple;
}
