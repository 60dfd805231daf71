#pragma once

#include "core/file_error.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

// The automatic copies of the data file: one for each day on which something
// was saved, taken before that day's first save, in the folder "yedekler" of
// the data folder, named after the day ("data-2026-03-05.json").

inline constexpr int DAILY_COPIES_KEPT = 14;

QString daily_copy_folder(const QString &data_dir);
QString daily_copy_path(const QString &folder, const QDate &day);

struct DailyCopyMade {
    bool written = false;
    // The copy was written, but an older one could not be removed.
    std::optional<FileError> pruning_error;

    explicit operator bool() const { return written; }
};

// Copies `data_file` (bytes, permission bits and times, atomically) to the
// copy of `day` (today), unless that copy is there already or there is no
// data file yet, then removes the oldest copies dated up to `day` beyond the
// newest `kept` of them. Copies dated after `day` (written while the clock
// ran ahead) are kept and not counted, and the copy of `day` is never
// removed. Only files named exactly by the rule count, letter case included.
// Throws FileError when the copy can't be written; a failed first copy
// leaves no empty folder behind.
DailyCopyMade make_daily_copy(const QString &data_file, const QString &folder, const QDate &day,
                              int kept = DAILY_COPIES_KEPT);

struct DailyCopies {
    int count = 0;      // dated up to today
    QDate newest;       // of those; invalid when there is none
    QStringList future; // the names of copies dated after today, oldest first
};
DailyCopies daily_copies_in(const QString &folder, const QDate &today = QDate::currentDate());

// The backup page's line about them: "Otomatik yedekler: 3 kopya, en yenisi
// 05.03.2026", or "Otomatik yedek henüz yok.", then the copies dated after
// today by name, when there are any.
QString daily_copies_line(const DailyCopies &copies);
