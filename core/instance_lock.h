#pragma once

#include <QLockFile>
#include <QString>

#include <functional>
#include <memory>

// The lock file ".tarvelo.lock" in the data folder keeps a second instance
// from running on the same data. Only a live instance of the program on this
// computer keeps a start out; what is left of a lock (one that a crashed run
// or a power cut left empty or cut off) is taken over, and a lock written on
// another computer is the user's to decide.
struct DataFolderLock {
    enum class Outcome {
        Locked,         // the lock is this instance's: open the window
        AlreadyRunning, // a live instance on this computer holds it: refuse
        Declined,       // held on another computer, and the user chose not to open
        Unwritable,     // no lock can be made (`reason`): open, saves will fail
        LockUnusable,   // the lock's name is taken by something else (`reason`):
                        // open, saves work, a second instance is not kept out
    };
    Outcome outcome = Outcome::Unwritable;
    std::unique_ptr<QLockFile> lock; // held while Locked
    QString reason;                  // why Unwritable, in Turkish
};

// Asked, with the other computer's name, whether to open a data folder whose
// lock was written on that computer; true takes the lock over.
using OpenAnyway = std::function<bool(const QString &other_host)>;

// Takes the data folder's lock for a start.
//   no lock file, or one a crashed run here left     -> Locked
//   a live instance here holds it                    -> AlreadyRunning
//   empty or unreadable, and not just being written  -> taken over: Locked
//   written on another computer (another host name,
//   or this one's with another machine id)           -> `open_anyway` decides:
//                                                       Locked or Declined
//   a folder where the lock file should be           -> LockUnusable
//   the folder can't be written                      -> Unwritable
DataFolderLock lock_data_folder(const QString &data_dir, const OpenAnyway &open_anyway);

// The lock file of a data folder.
QString lock_file_path(const QString &data_dir);

// The lock a run holds, from its start to its end, checked again before each
// save: a lock file (or the whole data folder) removed meanwhile is made
// again, and a lock that another instance took meanwhile refuses the save.
class RunLock {
public:
    RunLock(QString data_dir, std::unique_ptr<QLockFile> lock);
    // Releases the lock, but removes no lock file that is not this run's.
    ~RunLock();
    RunLock(const RunLock &) = delete;
    RunLock &operator=(const RunLock &) = delete;

    struct Check {
        enum class State {
            Held,          // still this run's
            Retaken,       // the lock file (or its folder) was gone and is this run's again
            HeldByAnother, // another instance holds it now (`holder`: its computer)
            Failed,        // the folder or the lock could not be made (`reason`)
        };
        State state = State::Held;
        QString holder;
        QString reason;
    };
    Check check();

private:
    QString data_dir_;
    QString path_;
    std::unique_ptr<QLockFile> lock_;
    QByteArray own_; // what this run's lock file holds
};
