#include "core/file_error.h"

#include "core/reasons.h"

namespace {

std::string message(const QString &path, const QString &reason)
{
    return (path + QStringLiteral(": ") + reason).toStdString();
}

} // namespace

FileError::FileError(QString path, const QString &reason)
    : std::runtime_error(message(path, turkish_reason(reason))),
      path_(std::move(path)),
      reason_(turkish_reason(reason))
{
}
