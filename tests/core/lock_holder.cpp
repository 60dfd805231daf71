// A start's view of the data folder lock, in a process of its own, for the
// instance lock test:
//   lock_holder DIR hold         takes the lock and keeps it until killed
//   lock_holder DIR crash        takes the lock and ends without releasing it
//   lock_holder DIR start yes|no takes the lock as a start does, answering
//                                the question about another computer
// Prints what happened, one fact a line:
//   locked             the lock is taken (hold, crash)
//   asked <host>       the question came, naming that computer
//   outcome <name>     Locked, AlreadyRunning, Declined, Unwritable or LockUnusable
//   reason <text>      why Unwritable or LockUnusable
//   holds its lock     the lock file names this process while Locked
#include "core/instance_lock.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const char *name_of(DataFolderLock::Outcome outcome)
{
    switch (outcome) {
    case DataFolderLock::Outcome::Locked:
        return "Locked";
    case DataFolderLock::Outcome::AlreadyRunning:
        return "AlreadyRunning";
    case DataFolderLock::Outcome::Declined:
        return "Declined";
    case DataFolderLock::Outcome::Unwritable:
        return "Unwritable";
    case DataFolderLock::Outcome::LockUnusable:
        return "LockUnusable";
    }
    return "?";
}

int start(const QString &dir, bool answer)
{
    const DataFolderLock result = lock_data_folder(dir, [answer](const QString &host) {
        std::printf("asked %s\n", host.toUtf8().constData());
        return answer;
    });
    std::printf("outcome %s\n", name_of(result.outcome));
    if (!result.reason.isEmpty())
        std::printf("reason %s\n", result.reason.toUtf8().constData());
    qint64 pid = 0;
    if (result.lock && result.lock->getLockInfo(&pid, nullptr, nullptr) && pid == QCoreApplication::applicationPid())
        std::printf("holds its lock\n");
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    if (argc == 4 && std::strcmp(argv[2], "start") == 0)
        return start(QString::fromLocal8Bit(argv[1]), std::strcmp(argv[3], "yes") == 0);
    if (argc != 3)
        return 2;
    const DataFolderLock result =
        lock_data_folder(QString::fromLocal8Bit(argv[1]), [](const QString &) { return false; });
    if (!result.lock)
        return 1;
    std::printf("locked\n");
    if (std::strcmp(argv[2], "crash") == 0)
        std::_Exit(0);
    for (;;)
        QThread::sleep(1);
}
