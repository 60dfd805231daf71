#include "records/bill_total.h"

#include "core/numbers.h"
#include "core/text_convert.h"

namespace {

std::optional<double> read_amount(QString text)
{
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    return read_decimal(to_utf8(text));
}

} // namespace

std::optional<double> bill_total(const QString &quantity, const QString &unit_price)
{
    const std::optional<double> amount = read_amount(quantity);
    const std::optional<double> price = read_amount(unit_price);
    if (!amount || !price)
        return std::nullopt;
    return round2(*amount * *price);
}
