#include "core/instance_lock.h"

#include "core/reasons.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSysInfo>
#include <QTemporaryFile>
#include <QThread>

namespace {

// A lock file is written the moment it is created; one that is empty or
// can't be read and is younger than this may belong to an instance starting
// this very moment, and is given the time to be written.
constexpr qint64 young_lock_ms = 1000;
constexpr unsigned long recheck_ms = 50;
// Bounds the looking and taking over when other starts keep changing the
// lock meanwhile; a start that gives up counts the folder as in use.
constexpr qint64 give_up_ms = 10000;

enum class HolderKind { Broken, PastRun, ThisComputer, OtherComputer };

struct Holder {
    HolderKind kind = HolderKind::Broken;
    QString host;
};

// The name QLockFile writes into its file for this computer.
QString this_computer()
{
#ifdef Q_OS_WIN
    return qEnvironmentVariable("COMPUTERNAME");
#else
    return QSysInfo::machineHostName();
#endif
}

// The lock files this process has taken, released or not.
QSet<QString> &locks_taken_here()
{
    static QSet<QString> paths;
    return paths;
}

Holder holder_of(const QLockFile &lock, const QString &path)
{
    Holder holder;
    qint64 pid = 0;
    if (!lock.getLockInfo(&pid, &holder.host, nullptr) || pid <= 0)
        return holder;
    const bool elsewhere = !holder.host.isEmpty() && holder.host.compare(this_computer(), Qt::CaseInsensitive) != 0;
    if (elsewhere)
        holder.kind = HolderKind::OtherComputer;
    else
        // A lock naming this very process that this process never took was
        // left by an earlier run whose process id the system has given to
        // this one (Windows hands out the same small ids again, Wine after
        // every restart): QLockFile sees a live holder where there is none.
        holder.kind = pid == QCoreApplication::applicationPid() && !locks_taken_here().contains(path)
            ? HolderKind::PastRun
            : HolderKind::ThisComputer;
    return holder;
}

bool just_created(const QString &path)
{
    const qint64 age = QFileInfo(path).lastModified().msecsTo(QDateTime::currentDateTime());
    return age > -young_lock_ms && age < young_lock_ms;
}

QByteArray contents_of(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Why nothing can be written in the folder, or empty when it can. QLockFile
// only tells that it may not make its file; making another one tells why.
QString unwritable_because(const QString &data_dir)
{
    QTemporaryFile probe(QDir(data_dir).filePath(QStringLiteral(".tarvelo.probe-XXXXXX")));
    if (probe.open())
        return {};
    return turkish_reason(reason_of(probe));
}

enum class Removal { Removed, Changed, Failed };

// Removes the lock file if it still holds what it held when it was judged.
// QLockFile's own guard file keeps two starting instances from removing
// each other's new lock.
Removal remove_if_unchanged(const QString &path, const QByteArray &judged, QString *reason)
{
    QLockFile guard(path + QStringLiteral(".rmlock"));
    if (!guard.tryLock(500))
        return Removal::Changed;
    if (QFileInfo::exists(path) && contents_of(path) != judged)
        return Removal::Changed;
    QFile file(path);
    if (!file.exists() || file.remove())
        return Removal::Removed;
    *reason = turkish_reason(reason_of(file));
    return Removal::Failed;
}

DataFolderLock ending(DataFolderLock::Outcome outcome, QString reason = {})
{
    DataFolderLock result;
    result.outcome = outcome;
    result.reason = std::move(reason);
    return result;
}

DataFolderLock locked(std::unique_ptr<QLockFile> lock)
{
    DataFolderLock result = ending(DataFolderLock::Outcome::Locked);
    result.lock = std::move(lock);
    return result;
}

// A lock that a process of this computer holds keeps the start out. QLockFile
// takes a dead process's lock over by itself, but only where it may remove
// it: in a folder that can't be written the lock stands, and no instance can
// save there anyway.
DataFolderLock held_here(const QString &data_dir)
{
    const QString reason = unwritable_because(data_dir);
    return reason.isEmpty() ? ending(DataFolderLock::Outcome::AlreadyRunning)
                            : ending(DataFolderLock::Outcome::Unwritable, reason);
}

} // namespace

QString lock_file_path(const QString &data_dir)
{
    return QDir(data_dir).filePath(QStringLiteral(".tarvelo.lock"));
}

DataFolderLock lock_data_folder(const QString &data_dir, const OpenAnyway &open_anyway)
{
    const QString path = lock_file_path(data_dir);
    auto lock = std::make_unique<QLockFile>(path);
    // QLockFile takes over the lock of a process that is gone from this
    // computer by itself. With no stale time, it never takes one over for
    // its age, however long the other instance has been running.
    lock->setStaleLockTime(0);
    QElapsedTimer waited;
    waited.start();
    QString allowed_host; // the other computer the user chose to open anyway

    while (waited.elapsed() < give_up_ms) {
        if (lock->tryLock(0)) {
            locks_taken_here().insert(path);
            return locked(std::move(lock));
        }
        if (lock->error() != QLockFile::LockFailedError) {
            const QString reason = unwritable_because(data_dir);
            return ending(DataFolderLock::Outcome::Unwritable,
                          reason.isEmpty() ? reason_text(FileReason::WriteFailed) : reason);
        }

        const QByteArray judged = contents_of(path);
        const Holder holder = holder_of(*lock, path);
        if (holder.kind == HolderKind::ThisComputer)
            return held_here(data_dir);
        if (holder.kind == HolderKind::Broken && just_created(path) && waited.elapsed() < 2 * young_lock_ms) {
            QThread::msleep(recheck_ms);
            continue;
        }
        if (holder.kind == HolderKind::OtherComputer && holder.host != allowed_host) {
            if (!open_anyway(holder.host))
                return ending(DataFolderLock::Outcome::Declined);
            allowed_host = holder.host;
            waited.restart(); // the user's time to answer does not count
        }

        QString reason;
        if (remove_if_unchanged(path, judged, &reason) == Removal::Failed)
            return ending(DataFolderLock::Outcome::Unwritable, reason);
    }
    return ending(DataFolderLock::Outcome::AlreadyRunning);
}
