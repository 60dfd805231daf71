#include "core/data_file.h"

#include "core/daily_copies.h"

#include <QFile>
#include <QFileInfo>

#include <exception>

namespace {

// Anything else a file action throws is reported against `path`.
FileError file_error_of(const std::exception &error, const QString &path)
{
    return FileError(path, QString::fromLocal8Bit(error.what()));
}

} // namespace

DataFile::DataFile(QString path, QString copies_folder)
    : path_(std::move(path)), copies_folder_(std::move(copies_folder))
{
}

LoadedDocument DataFile::load()
{
    LoadedDocument loaded = load_document(path_);
    // Reading changes nothing: the file stays as it is until the first save
    // sets it aside, and a start after closing without saving warns again.
    unusable_aside_ = loaded.state == LoadedDocument::State::Unusable ? loaded.aside : QString();
    return loaded;
}

SaveOutcome DataFile::save(const Json &document, const QDate &today)
{
    SaveOutcome outcome;
    if (held_) {
        outcome.result = SaveOutcome::Result::Held;
        return outcome;
    }
    const QString set_aside_now = unusable_aside_;
    if (!set_unusable_file_aside_now(outcome))
        return outcome;
    outcome.daily_copy_error = keep_daily_copy(today);
    try {
        save_json(path_, document);
        return outcome;
    } catch (const FileError &error) {
        outcome.error = error;
    } catch (const std::exception &error) {
        outcome.error = file_error_of(error, path_);
    }
    outcome.result = SaveOutcome::Result::Failed;
    if (!set_aside_now.isEmpty())
        put_unusable_file_back(set_aside_now);
    return outcome;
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
std::optional<FileError> DataFile::keep_daily_copy(const QDate &today)
{
    if (daily_copy_day_ == today)
        return std::nullopt;
    std::optional<FileError> failure;
    try {
        make_daily_copy(path_, copies_folder_, today);
        daily_copy_day_ = today;
        return std::nullopt;
    } catch (const FileError &error) {
        failure = error;
    } catch (const std::exception &error) {
        failure = file_error_of(error, copies_folder_);
    }
    if (daily_copy_failure_told_)
        return std::nullopt;
    daily_copy_failure_told_ = true;
    return failure;
}
