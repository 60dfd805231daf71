#include "core/instance_lock.h"

#include <QDir>

std::unique_ptr<QLockFile> lock_data_folder(const QString &data_dir)
{
    auto lock = std::make_unique<QLockFile>(QDir(data_dir).filePath(QStringLiteral(".tarvelo.lock")));
    // A lock is stale only when the process that took it is gone, however
    // long the other instance has been running.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0))
        return nullptr;
    return lock;
}
