#include "core/text_convert.h"

std::string to_utf8(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

Json to_json(const QString &text) { return Json(to_utf8(text)); }
