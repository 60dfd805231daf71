#pragma once

#include "core/json.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>

// Scratch folders and fixture files, for every test (Qt Core only).

// Points APPDATA at a fresh scratch folder and fixes the data paths
// (DATA_DIR, DATA_FILE) inside it for as long as the object lives.
class ScratchDataFolder {
public:
    ScratchDataFolder();
    QString root() const { return tmp_.path(); }
    QString data_dir() const;
    QString data_file() const;
    // Writes `bytes` as the data file, creating the data folder.
    void write_data_file(const QByteArray &bytes) const;
    QByteArray read_data_file() const;

private:
    QTemporaryDir tmp_;
};

// Writes the file whole, creating its folder, and returns its path; a failure
// ends the test run.
QString write_bytes(const QString &path, const QByteArray &bytes);
// The file's bytes, or "<unreadable>" when it can't be read.
QByteArray bytes_of(const QString &path);
void set_modification_time(const QString &path, const QDateTime &when);
QDateTime modification_time(const QString &path);

// The parsed JSON of a text; a failed parse is a test failure at the caller.
std::optional<Json> json_of(const QByteArray &bytes);
QStringList keys_of(const Json &object);
