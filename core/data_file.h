#pragma once

#include "core/file_error.h"
#include "core/files.h"
#include "core/json.h"
#include "core/store.h"

#include <QDate>
#include <QString>

#include <memory>
#include <optional>

class RunLock;

// What a save of the data document did.
struct SaveOutcome {
    enum class Result {
        Saved,       // the data file holds the document
        SavedBeside, // another program changed the data file: the document went
                     // to `beside` instead, the changed file stays as it is
        Held,        // saves are held (after a restore); nothing was written
        LockTaken,   // another instance holds the data folder now (`lock_holder`)
        AsideFailed, // the unusable data file could not be set aside; nothing was written
        Failed,      // the write failed; the file is as it was
    };
    Result result = Result::Saved;
    // Why the file could not be set aside or written (AsideFailed, Failed;
    // LockTaken when the lock could not be made).
    std::optional<FileError> error;
    // The day's copy could not be taken; the save went on. Given only for the
    // first such failure of a run, and only when the save itself succeeded.
    std::optional<FileError> daily_copy_error;
    // The day's copy was taken, but an old one could not be removed.
    std::optional<FileError> pruning_error;
    QString beside;                // SavedBeside: the file that holds the document
    QString lock_holder;           // LockTaken: the computer of the instance holding it
    bool folder_recreated = false; // the data folder was gone and was made again

    bool saved() const { return result == Result::Saved; }
    // Whether the document is now on disk (in the data file, or beside it).
    bool stored() const { return result == Result::Saved || result == Result::SavedBeside; }
};

// The data file and the rules that protect it: an unusable file is set aside
// (never overwritten) before the first save; a file another program changed
// since this one read or wrote it is never overwritten (the document is
// saved beside it until it is loaded again); a restore holds every save until
// the restart; the day's first save keeps a copy of the file as it was; and
// the run's lock is checked before each save. Widget-free; the window turns
// each outcome into its boxes.
class DataFile {
public:
    // `copies_folder` is where the daily copies go (daily_copy_folder()).
    DataFile(QString path, QString copies_folder);
    ~DataFile();

    const QString &path() const { return path_; }

    // Reads the file (never changes it). An unusable file is remembered, to
    // be set aside by the first save under the name given in the result.
    // Loading again (after an outside change) ends saving beside the file.
    LoadedDocument load();

    // Writes the whole document atomically, after setting an unusable file
    // aside and taking the day's copy (dated `today`).
    SaveOutcome save(const Json &document, const QDate &today = QDate::currentDate());

    // After the file was replaced on disk by this program (a restore): that
    // is no outside change, but nothing may be written over it before the
    // program is restarted.
    void hold_until_restart();
    bool held() const { return held_; }

    // Checked before each save from now on.
    void keep_lock(std::unique_ptr<RunLock> lock);

    // Where the next save sets the unusable file aside, or empty.
    const QString &unusable_aside() const { return unusable_aside_; }
    // Where saves go while the data file is another program's, or empty.
    const QString &beside() const { return beside_; }

private:
    bool lock_still_ours(SaveOutcome &outcome);
    bool changed_by_another_program() const;
    void save_beside(const Json &document, SaveOutcome &outcome);
    bool set_unusable_file_aside_now(SaveOutcome &outcome);
    void put_unusable_file_back(const QString &aside);
    void keep_daily_copy(const QDate &today, SaveOutcome &outcome);

    QString path_;
    QString folder_;
    QString copies_folder_;
    QString unusable_aside_;
    QString beside_;
    FileStamp known_; // the file as this program last read or wrote it
    bool held_ = false;
    bool folder_seen_ = false;
    std::unique_ptr<RunLock> lock_;
    QDate daily_copy_day_;
    bool daily_copy_failure_told_ = false;
    bool pruning_failure_told_ = false;
};
