#include "core/reasons.h"

#include <QFileDevice>
#include <QFileInfo>

#include <array>
#include <cerrno>
#include <string>
#include <system_error>

namespace {

#ifdef EDQUOT
constexpr int quota_exceeded = EDQUOT;
#else
constexpr int quota_exceeded = 0; // not a value the system reports here
#endif

struct ReasonRow {
    FileReason reason;
    const char *turkish;
    // The errno values and the system's texts that mean this reason; 0 and
    // null fill the unused places. In a text, "%1" stands for any file name.
    std::array<int, 2> errnos;
    std::array<const char *, 6> system_texts;
};

// The one table of reasons. The system texts are glibc's and Qt's (Qt words
// some errno values itself, identically on every platform), Windows' English
// messages (and Wine's shorter ones) and QSaveFile's own texts; a Turkish Windows words them in Turkish
// already, and they pass through.
constexpr std::array<ReasonRow, 9> reason_table = {{
    {FileReason::NotFound,
     "Dosya ya da klasör bulunamadı.",
     {ENOENT, 0},
     {"No such file or directory", "The system cannot find the file specified.",
      "The system cannot find the path specified.", "File not found.", "Path not found."}},
    {FileReason::AccessDenied,
     "Erişim izni yok.",
     {EACCES, EPERM},
     {"Permission denied", "Operation not permitted", "Access is denied.", "Access denied.",
      "Existing file %1 is not writable"}},
    {FileReason::ReadOnlyFileSystem,
     "Disk ya da klasör salt okunur; yazılamıyor.",
     {EROFS, 0},
     {"Read-only file system", "The media is write protected.", nullptr, nullptr}},
    {FileReason::DiskFull,
     "Diskte yer kalmadı.",
     {ENOSPC, quota_exceeded},
     {"No space left on device", "Disk quota exceeded", "There is not enough space on the disk.", "The disk is full."}},
    {FileReason::FileTooLarge,
     "Dosya, izin verilen en büyük dosya boyutunu aşıyor.",
     {EFBIG, 0},
     {"File too large", "The file size exceeds the limit allowed and cannot be saved.", nullptr, nullptr}},
    {FileReason::FolderNotFile,
     "Bu bir klasör, dosya değil.",
     {EISDIR, 0},
     {"Is a directory", "Filename refers to a directory", "file to open is a directory", nullptr}},
    {FileReason::ChangedWhileReading, "Dosya okunurken değişti.", {0, 0}, {}},
    {FileReason::ReadFailed, "Dosya okunamadı.", {0, 0}, {}},
    {FileReason::WriteFailed, "Dosya yazılamadı.", {0, 0}, {}},
}};

// Trimmed, without one closing full stop: Windows ends its messages with
// one, glibc and Qt don't.
QString bare(const QString &text)
{
    QString out = text.trimmed();
    if (out.endsWith(QLatin1Char('.')))
        out.chop(1);
    return out;
}

bool says(const QString &reason, const char *system_text)
{
    const QString pattern = bare(QString::fromLatin1(system_text));
    const qsizetype wildcard = pattern.indexOf(QLatin1String("%1"));
    if (wildcard < 0)
        return reason.compare(pattern, Qt::CaseInsensitive) == 0;
    const QString before = pattern.left(wildcard);
    const QString after = pattern.mid(wildcard + 2);
    return reason.size() > before.size() + after.size() && reason.startsWith(before, Qt::CaseInsensitive)
        && reason.endsWith(after, Qt::CaseInsensitive);
}

const ReasonRow *row_saying(const QString &reason)
{
    const QString text = bare(reason);
    for (const ReasonRow &row : reason_table)
        for (const char *system_text : row.system_texts)
            if (system_text && says(text, system_text))
                return &row;
    return nullptr;
}

const ReasonRow *row_of_errno(int error)
{
    for (const ReasonRow &row : reason_table)
        for (int value : row.errnos)
            if (value != 0 && value == error)
                return &row;
    return nullptr;
}

} // namespace

QString reason_text(FileReason reason)
{
    for (const ReasonRow &row : reason_table)
        if (row.reason == reason)
            return QString::fromUtf8(row.turkish);
    return {};
}

QString turkish_reason(const QString &reason)
{
    const ReasonRow *row = row_saying(reason);
    return row ? QString::fromUtf8(row->turkish) : reason;
}

QString reason_of_errno(int error)
{
    if (error == 0)
        return {};
    if (const ReasonRow *row = row_of_errno(error))
        return QString::fromUtf8(row->turkish);
    const std::string message = std::generic_category().message(error);
    return QString::fromLocal8Bit(message.data(), static_cast<qsizetype>(message.size()));
}

QString reason_of(const QFileDevice &file)
{
    // Windows refuses to open a folder as a file with "access denied"; the
    // folder is what the user can do something about.
    if (file.error() == QFileDevice::OpenError && !file.fileName().isEmpty() && QFileInfo(file.fileName()).isDir())
        return reason_text(FileReason::FolderNotFile);
    const QString text = file.errorString().trimmed();
    if (!text.isEmpty() && text != QLatin1String("Unknown error"))
        return text;
    switch (file.error()) {
    case QFileDevice::ReadError:
        return reason_text(FileReason::ReadFailed);
    case QFileDevice::WriteError:
        return reason_text(FileReason::WriteFailed);
    default:
        return text;
    }
}
