/*
 * Chooses the text by the value's kind; a big integer's digits are taken as stored, without
 * passing through a number, and a kind without its own case becomes compact JSON.
 */
#include "core/display_text.h"

#include "core/numbers.h"

QString display_text(const Json &value)
{
    switch (value.kind()) {
    case Json::Kind::String:
        return QString::fromStdString(value.as_string());
    case Json::Kind::Integer:
        return QString::fromStdString(format_integer(value.as_integer()));
    case Json::Kind::BigInteger:
        return QString::fromStdString(value.big_integer_digits());
    case Json::Kind::Double:
        return QString::fromStdString(format_double(value.as_double()));
    default:
        return QString::fromStdString(write_json_compact(value));
    }
}
