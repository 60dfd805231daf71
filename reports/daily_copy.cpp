/*
 * Makes the day's copy of the data file, at most one success per day in a session. A failed copy
 * ends in a message and not in an exception, so the save it accompanies can go on.
 */
#include "core/daily_copies.h"
#include "core/file_error.h"
#include "core/identity.h"
#include "window/main_window.h"

#include <QDir>
#include <QMessageBox>

#include <exception>

void Main::keep_daily_copy()
{
    const QDate today = QDate::currentDate();
    if (daily_copy_day == today)
        return;
    // Stays in the message when the exception names no file; a FileError puts its own path here.
    QString path = daily_copy_folder(DATA_DIR);
    QString reason;
    try {
        make_daily_copy(DATA_FILE, path, today);
        // Reached only when the copy did not throw, so a failed day is tried again at the next
        // call.
        daily_copy_day = today;
        return;
    } catch (const FileError &error) {
        path = error.path();
        reason = error.reason();
    } catch (const std::exception &error) {
        reason = QString::fromLocal8Bit(error.what());
    }
    // The save goes on; tried again at the next one, told only once.
    if (daily_copy_failure_shown)
        return;
    // Set before the box opens, because the box runs an event loop and a call from there must not
    // open a second one.
    daily_copy_failure_shown = true;
    QMessageBox::warning(this, QStringLiteral("Otomatik Yedek"),
                         QStringLiteral("Günlük otomatik yedek alınamadı; kayıt yine de yapılıyor.\n\n"
                                        "Dosya: %1\n\nNeden: %2\n\nBu uyarı bu oturumda bir daha "
                                        "gösterilmeyecek.")
                             .arg(QDir::toNativeSeparators(path), reason));
}
