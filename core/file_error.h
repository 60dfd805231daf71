#pragma once

#include <QString>

#include <stdexcept>

// A file that could not be read, written, copied or created, with the path
// and the reason, for the one error report the window shows. The common
// reasons are kept in Turkish whatever the system said (turkish_reason).
class FileError : public std::runtime_error {
public:
    FileError(QString path, const QString &reason);

    const QString &path() const { return path_; }
    const QString &reason() const { return reason_; }

private:
    struct Translated {};
    FileError(QString path, QString turkish, Translated);

    QString path_;
    QString reason_;
};
