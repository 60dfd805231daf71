#pragma once

#include "core/file_error.h"
#include "core/json.h"
#include "core/store.h"

#include <QDate>
#include <QString>

#include <optional>

// What a save of the data document did.
struct SaveOutcome {
    enum class Result {
        Saved,       // the file holds the document
        Held,        // saves are held (after a restore); nothing was written
        AsideFailed, // the unusable data file could not be set aside; nothing was written
        Failed,      // the write failed; the file is as it was
    };
    Result result = Result::Saved;
    // Why the file could not be set aside or written (AsideFailed, Failed).
    std::optional<FileError> error;
    // The day's copy could not be taken; the save went on. Given only for the
    // first such failure of a run.
    std::optional<FileError> daily_copy_error;

    bool saved() const { return result == Result::Saved; }
};

// The data file and the rules that protect it: an unusable file is set aside
// (never overwritten) before the first save, a restore holds every save until
// the restart, and the day's first save keeps a copy of the file as it was.
// Widget-free; the window turns each outcome into its boxes.
class DataFile {
public:
    // `copies_folder` is where the daily copies go (daily_copy_folder()).
    DataFile(QString path, QString copies_folder);

    const QString &path() const { return path_; }

    // Reads the file (never changes it). An unusable file is remembered, to
    // be set aside by the first save under the name given in the result.
    LoadedDocument load();

    // Writes the whole document atomically, after setting an unusable file
    // aside and taking the day's copy (dated `today`).
    SaveOutcome save(const Json &document, const QDate &today = QDate::currentDate());

    // After the file was replaced on disk (a restore), nothing may be written
    // over it before the program is restarted.
    void hold_until_restart() { held_ = true; }
    bool held() const { return held_; }

    // Where the next save sets the unusable file aside, or empty.
    const QString &unusable_aside() const { return unusable_aside_; }

private:
    bool set_unusable_file_aside_now(SaveOutcome &outcome);
    void put_unusable_file_back(const QString &aside);
    std::optional<FileError> keep_daily_copy(const QDate &today);

    QString path_;
    QString copies_folder_;
    QString unusable_aside_;
    bool held_ = false;
    QDate daily_copy_day_;
    bool daily_copy_failure_told_ = false;
};
