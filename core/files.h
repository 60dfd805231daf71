#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// File operations that throw FileError with the path and the system's reason.

// Reads the whole file.
QByteArray read_file(const QString &path);

// Replaces the file's content atomically: the bytes go to a temporary file
// beside it, which then takes the file's place, so a failure leaves any
// earlier file whole.
void write_file_atomically(const QString &path, const QByteArray &bytes);

// As write_file_atomically, but `called_off` is asked once the bytes are
// written, before they take the file's place: when it says so, the temporary
// file goes, any earlier file stays as it was and false is returned.
bool write_file_atomically_unless_called_off(const QString &path, const QByteArray &bytes,
                                             const std::function<bool()> &called_off);

// Copies the bytes of `from` to `to`, atomically as above, with the
// permission bits and the access and modification times where the target
// takes them (a FAT stick takes no permission bits). Refuses to copy a file
// onto itself.
void copy_file_with_metadata(const QString &from, const QString &to);

// Creates the folder and every missing folder above it.
void make_folder(const QString &path);

// Gives the file the name `to`, where no file may stand yet.
void move_file(const QString &from, const QString &to);

// `path` with a suffix such as ".unreadable-20261220-231500" that names no
// existing file yet.
QString unused_sibling_name(const QString &path, const QString &tag);
