/*
 * Gives tests a data folder of their own and small helpers that write, read and date files and
 * turn text into JSON. Building a ScratchDataFolder changes APPDATA for the whole process, so it
 * has to exist before code under test looks up its data paths. Helpers that prepare a fixture end
 * the run with qFatal() on failure, while those that read a result return something the test can
 * compare.
 */
#include "tests/support/test_files.h"

#include "core/identity.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <string_view>

ScratchDataFolder::ScratchDataFolder()
{
    if (!tmp_.isValid())
        qFatal("no scratch folder");
    // Has to come before init_data_paths(), which would otherwise fix the paths outside the
    // scratch folder.
    qputenv("APPDATA", QDir::toNativeSeparators(tmp_.path()).toLocal8Bit());
    init_data_paths();
}

QString ScratchDataFolder::data_dir() const { return DATA_DIR; }

QString ScratchDataFolder::data_file() const { return DATA_FILE; }

void ScratchDataFolder::write_data_file(const QByteArray &bytes) const { write_bytes(DATA_FILE, bytes); }

QByteArray ScratchDataFolder::read_data_file() const
{
    QFile file(DATA_FILE);
    // A missing file and an empty one give the same empty result here; bytes_of() tells an
    // unreadable file apart.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QString write_bytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write the fixture file %s", qPrintable(path));
    return path;
}

QByteArray bytes_of(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArrayLiteral("<unreadable>");
    return file.readAll();
}

void set_modification_time(const QString &path, const QDateTime &when)
{
    QFile file(path);
    // ReadWrite leaves the content as it is, where WriteOnly alone would truncate the file.
    if (!file.open(QIODevice::ReadWrite) || !file.setFileTime(when, QFileDevice::FileModificationTime))
        qFatal("cannot set a fixture file's time");
}

QDateTime modification_time(const QString &path)
{
    QFile file(path);
    return file.fileTime(QFileDevice::FileModificationTime);
}

std::optional<Json> json_of(const QByteArray &bytes)
{
    return parse_json(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

Json fixture_json(const QByteArray &text)
{
    std::optional<Json> value = json_of(text);
    if (!value)
        qFatal("bad JSON in the test: %s", text.constData());
    return std::move(*value);
}

QStringList keys_of(const Json &object)
{
    QStringList keys;
    if (object.is_object())
        for (const auto &member : object.members())
            keys.append(QString::fromStdString(member.first));
    return keys;
}
