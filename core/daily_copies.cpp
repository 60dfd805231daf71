/*
 * Keeps one dated copy of the data file per day in a folder, prunes the oldest ones and describes
 * what is there in a line for the user. The file names are the only record: making, pruning and
 * counting each list the folder afresh and read the days back from the names. A copy dated after
 * the given day is neither pruned nor counted, only listed by name.
 */
#include "core/daily_copies.h"

#include "core/file_error.h"
#include "core/files.h"
#include "core/reasons.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <vector>

namespace {

const QString name_prefix = QStringLiteral("data-");
const QString name_suffix = QStringLiteral(".json");
const QString date_form = QStringLiteral("yyyy-MM-dd");

struct Copy {
    QDate day;
    QString path;
};

// Only files named by the rule count: anything else the user keeps in the
// folder is neither counted nor removed.
std::vector<Copy> copies_in(const QString &folder)
{
    std::vector<Copy> copies;
    const QDir dir(folder);
    // A name in other letters ("DATA-2020-01-01.JSON") is the user's file.
    for (const QFileInfo &file :
         dir.entryInfoList({name_prefix + QStringLiteral("*") + name_suffix}, QDir::Files | QDir::CaseSensitive)) {
        const QString name = file.fileName();
        if (!name.startsWith(name_prefix) || !name.endsWith(name_suffix))
            continue;
        const QString day_text = name.mid(name_prefix.size(), name.size() - name_prefix.size() - name_suffix.size());
        const QDate day = QDate::fromString(day_text, date_form);
        // The day must format back to the very text it was read from, so each accepted name is the
        // one daily_copy_path gives for that day, and no two entries share a day.
        if (day.isValid() && day.toString(date_form) == day_text)
            copies.push_back({day, file.filePath()});
    }
    // Newest first: remove_beyond cuts by index and daily_copies_in walks backwards, so both
    // depend on this order.
    std::sort(copies.begin(), copies.end(), [](const Copy &a, const Copy &b) { return a.day > b.day; });
    return copies;
}

// Among the copies dated up to `day`, newest first, those beyond `kept`; the
// copy of `day` itself always stays.
std::optional<FileError> remove_beyond(const QString &folder, const QDate &day, int kept)
{
    std::vector<Copy> copies = copies_in(folder);
    std::erase_if(copies, [&day](const Copy &copy) { return copy.day > day; });
    // With `kept` 3 and five copies, indexes 3 and 4, the two oldest, go. A `kept` of 0 or less
    // still starts at 1, sparing index 0, the copy just made for `day`.
    for (std::size_t i = static_cast<std::size_t>(std::max(kept, 1)); i < copies.size(); ++i) {
        QFile old(copies[i].path);
        if (!old.remove())
            return FileError(copies[i].path, reason_of(old));
    }
    return std::nullopt;
}

} // namespace

QString daily_copy_folder(const QString &data_dir) { return QDir(data_dir).filePath(QStringLiteral("yedekler")); }

QString daily_copy_path(const QString &folder, const QDate &day)
{
    return QDir(folder).filePath(name_prefix + day.toString(date_form) + name_suffix);
}

DailyCopyMade make_daily_copy(const QString &data_file, const QString &folder, const QDate &day, int kept)
{
    const QString target = daily_copy_path(folder, day);
    DailyCopyMade made;
    // A day that already has its copy ends here, so pruning happens only after a new copy is
    // written.
    if (!QFileInfo::exists(data_file) || QFileInfo::exists(target))
        return made;
    // Must be asked before make_folder; afterwards the answer would always be that the folder
    // exists, and a failed copy would leave a new, empty folder behind.
    const bool new_folder = !QFileInfo(folder).isDir();
    make_folder(folder);
    try {
        copy_file_with_metadata(data_file, target);
    } catch (const FileError &) {
        if (new_folder)
            QDir().rmdir(folder);
        throw;
    }
    made.written = true;
    // A failed removal is returned, not thrown, since the new copy already stands.
    made.pruning_error = remove_beyond(folder, day, kept);
    return made;
}

DailyCopies daily_copies_in(const QString &folder, const QDate &today)
{
    const std::vector<Copy> copies = copies_in(folder);
    DailyCopies found;
    // Oldest to newest, so the last assignment leaves `newest` at the latest day not after
    // `today`.
    for (auto copy = copies.rbegin(); copy != copies.rend(); ++copy) {
        if (copy->day > today) {
            found.future.append(QFileInfo(copy->path).fileName());
            continue;
        }
        ++found.count;
        found.newest = copy->day;
    }
    return found;
}

QString daily_copies_line(const DailyCopies &copies)
{
    QString line = copies.count == 0 ? QStringLiteral("Otomatik yedek henüz yok.")
                                     : QStringLiteral("Otomatik yedekler: %1 kopya, en yenisi %2")
                                           .arg(copies.count)
                                           .arg(copies.newest.toString(QStringLiteral("dd.MM.yyyy")));
    if (!copies.future.isEmpty())
        line += QStringLiteral("\nİleri tarihli (saat ileri alınmışken yazılmış) %1 kopya saklanıyor: %2")
                    .arg(copies.future.size())
                    .arg(copies.future.join(QStringLiteral(", ")));
    return line;
}
