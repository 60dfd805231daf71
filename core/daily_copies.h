#pragma once

#include <QDate>
#include <QString>

// The automatic copies of the data file: one for each day on which something
// was saved, taken before that day's first save, in the folder "yedekler" of
// the data folder, named after the day ("data-2026-03-05.json").

inline constexpr int DAILY_COPIES_KEPT = 14;

QString daily_copy_folder(const QString &data_dir);
QString daily_copy_path(const QString &folder, const QDate &day);

// Copies `data_file` (bytes, permission bits and times, atomically) to the
// copy of `day`, unless that copy is there already or there is no data file
// yet, then removes the copies beyond the newest `kept`. Returns whether a
// copy was written. Throws FileError; a failed first copy leaves no empty
// folder behind.
bool make_daily_copy(const QString &data_file, const QString &folder, const QDate &day,
                     int kept = DAILY_COPIES_KEPT);

struct DailyCopies {
    int count = 0;
    QDate newest; // invalid when there is none
};
DailyCopies daily_copies_in(const QString &folder);

// The backup page's line about them: "Otomatik yedekler: 3 kopya, en yenisi
// 05.03.2026", or "Otomatik yedek henüz yok.".
QString daily_copies_line(const DailyCopies &copies);
