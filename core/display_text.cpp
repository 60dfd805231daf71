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

Json to_json(const QString &text)
{
    return Json(to_utf8(text));
}

std::string to_utf8(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}
