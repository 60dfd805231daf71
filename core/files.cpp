#include "core/files.h"

#include "core/file_error.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

void write_all(QSaveFile &file, const QByteArray &bytes)
{
    if (file.write(bytes) != bytes.size()) {
        // A short write without an error of its own is a full disk or a
        // file size limit.
        const QString reason = file.error() == QFileDevice::NoError
            ? QStringLiteral("Dosyanın tamamı yazılamadı (disk dolu olabilir).")
            : file.errorString();
        file.cancelWriting();
        throw FileError(file.fileName(), reason);
    }
}

void commit(QSaveFile &file)
{
    if (!file.commit())
        throw FileError(file.fileName(), file.errorString());
}

void open_for_replacing(QSaveFile &file)
{
    // Writing straight into the target when the folder forbids a temporary
    // file beside it would lose the atomic replacement; refuse instead.
    file.setDirectWriteFallback(false);
    // Unbuffered: a short write (full disk) then shows in write()'s count.
    // Buffered, QSaveFile flushes on commit, loses that error and commits a
    // cut-off file.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw FileError(file.fileName(), file.errorString());
}

} // namespace

QByteArray read_file(const QString &path)
{
    QFile file(path);
    if (QFileInfo(path).isDir())
        throw FileError(path, QStringLiteral("Bu bir klasör, dosya değil."));
    if (!file.open(QIODevice::ReadOnly))
        throw FileError(path, file.errorString());
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw FileError(path, file.errorString());
    return bytes;
}

void write_file_atomically(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    open_for_replacing(file);
    write_all(file, bytes);
    commit(file);
}

void copy_file_with_metadata(const QString &from, const QString &to)
{
    const QFileInfo source(from);
    if (!source.exists())
        throw FileError(from, QStringLiteral("Dosya bulunamadı."));
    const QFileInfo target(to);
    if (target.exists() && source.canonicalFilePath() == target.canonicalFilePath())
        throw FileError(to, QStringLiteral("Kaynak ve hedef aynı dosya."));

    QFile input(from);
    if (!input.open(QIODevice::ReadOnly))
        throw FileError(from, input.errorString());
    const QByteArray bytes = input.readAll();
    if (input.error() != QFileDevice::NoError)
        throw FileError(from, input.errorString());
    const QDateTime accessed = input.fileTime(QFileDevice::FileAccessTime);
    const QDateTime modified = input.fileTime(QFileDevice::FileModificationTime);
    const QFileDevice::Permissions permissions = input.permissions();
    input.close();

    QSaveFile output(to);
    open_for_replacing(output);
    write_all(output, bytes);
    // The temporary file takes the times and bits before it replaces the
    // target, so the copy is complete the moment it appears. The data must
    // be flushed first or the final write would touch the times again.
    if (!output.flush() || !output.setPermissions(permissions)
        || !output.setFileTime(accessed, QFileDevice::FileAccessTime)
        || !output.setFileTime(modified, QFileDevice::FileModificationTime)) {
        const QString reason = output.errorString();
        output.cancelWriting();
        throw FileError(to, reason);
    }
    commit(output);
}

void make_folder(const QString &path)
{
    const QFileInfo info(path);
    if (info.isDir())
        return;
    if (info.exists())
        throw FileError(path, QStringLiteral("Bu adda bir dosya var; klasör oluşturulamadı."));
    if (!QDir().mkpath(path)) {
        // QDir gives no reason of its own; the nearest existing parent tells.
        QString parent = info.absolutePath();
        while (!QFileInfo::exists(parent) && parent != QDir(parent).absoluteFilePath(".."))
            parent = QFileInfo(parent).absolutePath();
        const QFileInfo parent_info(parent);
        const QString reason = parent_info.isDir() && !parent_info.isWritable()
            ? QStringLiteral("Erişim reddedildi (%1 klasörüne yazılamıyor).").arg(parent)
            : QStringLiteral("Klasör oluşturulamadı.");
        throw FileError(path, reason);
    }
}

QString unused_sibling_name(const QString &path, const QString &tag)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString candidate = QStringLiteral("%1.%2-%3").arg(path, tag, stamp);
    for (int n = 2; QFileInfo::exists(candidate); ++n)
        candidate = QStringLiteral("%1.%2-%3-%4").arg(path, tag, stamp).arg(n);
    return candidate;
}
