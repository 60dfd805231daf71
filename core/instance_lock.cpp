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

// The machine id QLockFile writes as the fourth line, or empty.
QByteArray machine_id_in(const QByteArray &lock_contents)
{
    const QList<QByteArray> lines = lock_contents.split('\n');
    return lines.size() > 3 ? lines[3].trimmed() : QByteArray();
}

// Two computers may carry one name (two PCs on a share, a reinstalled
// system, a folder moved to a new PC): a machine id that differs from this
// one's makes the lock another computer's, whatever its host name.
bool written_elsewhere(const QString &host, const QByteArray &machine_id)
{
    if (!host.isEmpty() && host.compare(this_computer(), Qt::CaseInsensitive) != 0)
        return true;
    const QByteArray here = QSysInfo::machineUniqueId();
    return !machine_id.isEmpty() && !here.isEmpty() && machine_id != here;
}

Holder holder_of(const QLockFile &lock, const QString &path, const QByteArray &contents)
{
    Holder holder;
    qint64 pid = 0;
    if (!lock.getLockInfo(&pid, &holder.host, nullptr) || pid <= 0)
        return holder;
    if (written_elsewhere(holder.host, machine_id_in(contents)))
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

// A lock whose file is no longer this run's: kept alive (never unlocked) so
// that its QLockFile does not remove the file another instance wrote.
void abandon(std::unique_ptr<QLockFile> lock)
{
    static auto *abandoned = new std::vector<std::unique_ptr<QLockFile>>;
    if (lock)
        abandoned->push_back(std::move(lock));
}

std::unique_ptr<QLockFile> new_lock(const QString &path)
{
    auto lock = std::make_unique<QLockFile>(path);
    lock->setStaleLockTime(0);
    return lock;
}

} // namespace

QString lock_file_path(const QString &data_dir) { return QDir(data_dir).filePath(QStringLiteral(".tarvelo.lock")); }

DataFolderLock lock_data_folder(const QString &data_dir, const OpenAnyway &open_anyway)
{
    const QString path = lock_file_path(data_dir);
    // No lock can be made under a name a folder holds, and it is no sign of
    // a running instance either: the window opens and saves as usual.
    if (QFileInfo(path).isDir())
        return ending(DataFolderLock::Outcome::LockUnusable, reason_text(FileReason::FolderNotFile));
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
        const Holder holder = holder_of(*lock, path, judged);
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

RunLock::RunLock(QString data_dir, std::unique_ptr<QLockFile> lock)
    : data_dir_(std::move(data_dir)), path_(lock_file_path(data_dir_)), lock_(std::move(lock)), own_(contents_of(path_))
{
}

RunLock::~RunLock()
{
    if (lock_ && contents_of(path_) != own_)
        abandon(std::move(lock_));
}

RunLock::Check RunLock::check()
{
    Check check;
    if (own_.isEmpty() || contents_of(path_) == own_)
        return check;
    if (!QFileInfo(data_dir_).isDir() && !QDir().mkpath(data_dir_)) {
        check.state = Check::State::Failed;
        check.reason = reason_text(FileReason::WriteFailed);
        return check;
    }
    check.state = Check::State::Retaken;
    std::unique_ptr<QLockFile> fresh = new_lock(path_);
    if (fresh->tryLock(0)) {
        abandon(std::move(lock_));
        lock_ = std::move(fresh);
        own_ = contents_of(path_);
        return check;
    }
    if (fresh->error() == QLockFile::LockFailedError) {
        qint64 pid = 0;
        fresh->getLockInfo(&pid, &check.holder, nullptr);
        check.state = Check::State::HeldByAnother;
        return check;
    }
    check.state = Check::State::Failed;
    const QString reason = unwritable_because(data_dir_);
    check.reason = reason.isEmpty() ? reason_text(FileReason::WriteFailed) : reason;
    return check;
}
