/*
 * Finds a scratch folder that other users can enter, and on Unix provides what a superuser's test
 * needs to run a helper with ordinary rights. ProgramForEveryone places a runnable copy in such a
 * folder, and the process that is to lose its rights calls drop_to_nobody() on itself.
 */
#include "tests/support/unprivileged.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifndef Q_OS_UNIX

QString temp_folder_open_to_everyone() { return QDir::tempPath(); }

#else

#include <grp.h>
#include <unistd.h>

namespace {

constexpr uid_t nobody = 65534;

bool enterable_by_everyone(const QString &folder)
{
    // Reaching a folder takes the execute bit on each folder above it too: for /a/b this checks
    // /a/b, /a and /, and one closed level is enough to fail.
    for (QString at = QFileInfo(folder).absoluteFilePath();; at = QFileInfo(at).absolutePath()) {
        if (!QFile::permissions(at).testFlag(QFileDevice::ExeOther))
            return false;
        if (QDir(at).isRoot())
            return true;
    }
}

} // namespace

bool running_as_root() { return geteuid() == 0; }

// The user id goes last, since a process that has given up the superuser's id may no longer change
// its groups. A false result can leave the groups already changed.
bool drop_to_nobody() { return setgroups(0, nullptr) == 0 && setgid(nobody) == 0 && setuid(nobody) == 0; }

bool give_to_nobody(const QString &path) { return chown(QFile::encodeName(path).constData(), nobody, nobody) == 0; }

QString temp_folder_open_to_everyone()
{
    const QString temp = QDir::tempPath();
    return enterable_by_everyone(temp) ? temp : QStringLiteral("/tmp");
}

ProgramForEveryone::ProgramForEveryone(const QString &program)
    : folder_(temp_folder_open_to_everyone() + QStringLiteral("/tarvelo-program-XXXXXX"))
{
    const QString copy = folder_.filePath(QFileInfo(program).fileName());
    // QTemporaryDir creates its folder for the owner alone, so the folder needs these bits as well
    // as the copy. Others may read and start the program but not replace it.
    const QFileDevice::Permissions runnable = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
        | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;
    if (!folder_.isValid())
        error_ = QStringLiteral("no folder for the copy of %1").arg(program);
    else if (!QFile::copy(program, copy))
        error_ = QStringLiteral("cannot copy %1 to %2").arg(program, copy);
    else if (!QFile::setPermissions(copy, runnable) || !QFile::setPermissions(folder_.path(), runnable))
        error_ = QStringLiteral("cannot open %1 to everyone").arg(copy);
    else
        path_ = copy;
}

#endif
