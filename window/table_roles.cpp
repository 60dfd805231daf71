/*
 * Picks the QVariant's type from the JSON value's kind.
 */
#include "window/table_roles.h"

#include "core/json.h"

#include <QString>

QVariant stored_value(const Json &value)
{
    switch (value.kind()) {
    case Json::Kind::Integer:
        return QVariant::fromValue(qint64{value.as_integer()});
    case Json::Kind::Double:
        return QVariant::fromValue(value.as_double());
    // Kept as text, since a qint64 can't hold it and a double could round its digits.
    case Json::Kind::BigInteger:
        return QString::fromStdString(value.big_integer_digits());
    case Json::Kind::String:
        return QString::fromStdString(value.as_string());
    default:
        return {};
    }
}
