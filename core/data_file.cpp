#include "core/data_file.h"

#include "core/daily_copies.h"
#include "core/instance_lock.h"

#include <QFile>
#include <QFileInfo>

#include <exception>

namespace {

// Anything else a file action throws is reported against `path`.
FileError file_error_of(const std::exception &error, const QString &path)
{
    return FileError(path, QString::fromLocal8Bit(error.what()));
}

FileStamp stamp_on_disk(const QString &path)
{
    try {
        const QByteArray bytes = read_file(path);
        return stamp_of(path, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    } catch (const FileError &) {
        return stamp_of(path, {});
    }
}

} // namespace

DataFile::DataFile(QString path, QString copies_folder)
    : path_(std::move(path)), folder_(QFileInfo(path_).absolutePath()), copies_folder_(std::move(copies_folder))
{
}

DataFile::~DataFile() = default;

LoadedDocument DataFile::load()
{
    LoadedDocument loaded = load_document(path_);
    // Reading changes nothing: the file stays as it is until the first save
    // sets it aside, and a start after closing without saving warns again.
    unusable_aside_ = loaded.state == LoadedDocument::State::Unusable ? loaded.aside : QString();
    known_ = loaded.stamp;
    beside_.clear();
    folder_seen_ = folder_seen_ || QFileInfo(folder_).isDir();
    return loaded;
}

SaveOutcome DataFile::save(const Json &document, const QDate &today)
{
    SaveOutcome outcome;
    if (held_) {
        outcome.result = SaveOutcome::Result::Held;
        return outcome;
    }
    outcome.folder_recreated = folder_seen_ && !QFileInfo(folder_).isDir();
    if (!lock_still_ours(outcome))
        return outcome;
    if (!beside_.isEmpty() || changed_by_another_program()) {
        save_beside(document, outcome);
        return outcome;
    }
    const QString set_aside_now = unusable_aside_;
    if (!set_unusable_file_aside_now(outcome))
        return outcome;
    keep_daily_copy(today, outcome);
    try {
        known_ = save_json(path_, document);
        folder_seen_ = true;
        return outcome;
    } catch (const FileError &error) {
        outcome.error = error;
    } catch (const std::exception &error) {
        outcome.error = file_error_of(error, path_);
    }
    outcome.result = SaveOutcome::Result::Failed;
    // A failed save is told alone: the day's copy is tried again next time.
    if (outcome.daily_copy_error) {
        outcome.daily_copy_error.reset();
        daily_copy_failure_told_ = false;
    }
    if (!set_aside_now.isEmpty())
        put_unusable_file_back(set_aside_now);
    return outcome;
}

void DataFile::hold_until_restart()
{
    held_ = true;
    known_ = stamp_on_disk(path_);
}

void DataFile::keep_lock(std::unique_ptr<RunLock> lock) { lock_ = std::move(lock); }

bool DataFile::lock_still_ours(SaveOutcome &outcome)
{
    if (!lock_)
        return true;
    const RunLock::Check check = lock_->check();
    switch (check.state) {
    case RunLock::Check::State::Held:
    case RunLock::Check::State::Retaken:
        return true;
    case RunLock::Check::State::HeldByAnother:
        outcome.result = SaveOutcome::Result::LockTaken;
        outcome.lock_holder = check.holder;
        return false;
    case RunLock::Check::State::Failed:
        outcome.result = SaveOutcome::Result::Failed;
        outcome.error = FileError(lock_file_path(folder_), check.reason);
        return false;
    }
    return true;
}

// A file that is gone has nothing to lose: the document is written in its
// place. One that came or changed since this program read or wrote it is
// another program's (a sync client, a second computer, a restore by hand).
bool DataFile::changed_by_another_program() const
{
    const QFileInfo file(path_);
    // A folder in its place is no document: the write fails and says why.
    if ((!file.exists() && !file.isSymLink()) || file.isDir())
        return false;
    return !unchanged_since(path_, known_);
}

void DataFile::save_beside(const Json &document, SaveOutcome &outcome)
{
    if (beside_.isEmpty())
        beside_ = unused_sibling_name(path_, QStringLiteral("conflict"));
    try {
        save_json(beside_, document);
        outcome.result = SaveOutcome::Result::SavedBeside;
        outcome.beside = beside_;
        return;
    } catch (const FileError &error) {
        outcome.error = error;
    } catch (const std::exception &error) {
        outcome.error = file_error_of(error, beside_);
    }
    outcome.result = SaveOutcome::Result::Failed;
}

bool DataFile::set_unusable_file_aside_now(SaveOutcome &outcome)
{
    if (unusable_aside_.isEmpty())
        return true;
    try {
        set_unusable_file_aside(path_, unusable_aside_);
    } catch (const FileError &error) {
        // Nothing may be written over the unusable file: this save is held,
        // and the next one tries again.
        outcome.result = SaveOutcome::Result::AsideFailed;
        outcome.error = error;
        return false;
    }
    unusable_aside_.clear();
    return true;
}

// A first save that set the unusable file aside and then failed (a full
// disk) would leave no data file: the next start would open empty without
// a word. The file goes back to its place, to be set aside again by the
// next save that is tried.
void DataFile::put_unusable_file_back(const QString &aside)
{
    if (QFileInfo::exists(path_) || !QFile::rename(aside, path_))
        return;
    unusable_aside_ = aside;
}

// The copy is taken before the day's first save that gets this far; a failed
// one is tried again at the next save, and told only once per run.
void DataFile::keep_daily_copy(const QDate &today, SaveOutcome &outcome)
{
    if (daily_copy_day_ == today)
        return;
    std::optional<FileError> failure;
    try {
        DailyCopyMade made = make_daily_copy(path_, copies_folder_, today);
        daily_copy_day_ = today;
        if (made.pruning_error && !std::exchange(pruning_failure_told_, true))
            outcome.pruning_error = std::move(made.pruning_error);
        return;
    } catch (const FileError &error) {
        failure = error;
    } catch (const std::exception &error) {
        failure = file_error_of(error, copies_folder_);
    }
    if (!std::exchange(daily_copy_failure_told_, true))
        outcome.daily_copy_error = std::move(failure);
}
