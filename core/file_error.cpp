/*
 * Builds the exception so that what() and reason() carry the same translated wording.
 */
#include "core/file_error.h"

#include "core/reasons.h"

namespace {

std::string message(const QString &path, const QString &reason)
{
    return (path + QStringLiteral(": ") + reason).toStdString();
}

} // namespace

FileError::FileError(QString path, const QString &reason)
    : FileError(std::move(path), turkish_reason(reason), Translated{})
{
}

// The base class is initialized first, so message() reads both strings before they are moved.
FileError::FileError(QString path, QString turkish, Translated)
    : std::runtime_error(message(path, turkish)), path_(std::move(path)), reason_(std::move(turkish))
{
}
