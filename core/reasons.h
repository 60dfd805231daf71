#pragma once

#include <QString>

class QFileDevice;

// Why a file action failed, as every box that names a reason shows it
// ("Neden: ..."): the common reasons in Turkish, whatever the system said.

enum class FileReason {
    NotFound,            // no such file or folder
    AccessDenied,        // permission denied
    ReadOnlyFileSystem,  // a write-protected disk or share
    DiskFull,            // no space left (or the user's quota used up)
    FileTooLarge,        // over a file size limit
    FolderNotFile,       // a folder where a file was expected
    ChangedWhileReading, // the file changed while it was being read
    ReadFailed,          // a read error the system says nothing more about
    WriteFailed,         // a write error the system says nothing more about
};

// The Turkish text of a reason.
QString reason_text(FileReason reason);

// A reason as the user reads it: the Turkish text when `reason` is one of
// the common reasons as the system words them (its errno texts, Windows'
// messages, Qt's own texts) or already one of ours; any other text as it is.
QString turkish_reason(const QString &reason);

// The reason an errno value stands for: a common reason in Turkish, any
// other as the system words it; empty for 0.
QString reason_of_errno(int error);

// The reason a file device failed: a folder where the file was to be opened,
// its error text, or, where that text says nothing (empty, "Unknown error"),
// the kind of its error.
QString reason_of(const QFileDevice &file);
