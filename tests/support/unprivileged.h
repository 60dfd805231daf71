#pragma once

// Running a test's helper program as a user whom permission bits stop. The
// tests also run as the superuser, who may write in any folder: a helper
// that must meet a folder it may not write drops to the user "nobody". That
// user can't enter a checkout in the superuser's home folder or in a folder
// made by mktemp -d, so the helper starts from a copy in a folder open to
// everyone. POSIX only, but for the scratch folder.

#include <QString>
#include <QTemporaryDir>

// A folder for scratch files that every user may enter: the temporary
// folder, or /tmp where the temporary folder is closed to others.
QString temp_folder_open_to_everyone();

#ifdef Q_OS_UNIX

// The exit status of a child that could not drop its privileges.
inline constexpr int cannot_drop_privileges = 77;

bool running_as_root();

// Drops the calling process to "nobody", groups included. Safe to call in a
// QProcess child process modifier; false when the system refuses.
bool drop_to_nobody();

// Makes "nobody" the owner of a file, so that it may write the file itself.
bool give_to_nobody(const QString &path);

// A copy of a program that every user may start, for as long as the object
// lives.
class ProgramForEveryone {
public:
    explicit ProgramForEveryone(const QString &program);
    // Empty when the copy could not be made (error() says why).
    QString path() const { return path_; }
    QString error() const { return error_; }

private:
    QTemporaryDir folder_;
    QString path_;
    QString error_;
};

#endif
