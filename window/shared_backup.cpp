/*
 * Runs the store's backup under a wait cursor and keeps two failures apart: a false `written`
 * returns with no box from here, a false `read` shows the store's reason.
 */
#include "window/shared_backup.h"

#include "core/pg/shared_store.h"
#include "window/messages.h"
#include "window/wait_cursor.h"

#include <QMessageBox>
#include <QString>

bool write_server_backup(QWidget *parent, SharedStore &store, const QString &path, const QString &title)
{
    QString reason;
    // Keeps this value if an exception leaves the lambda before the assignment.
    bool read = false;
    const bool written = run_reporting_file_errors(parent, path, [&] {
        WaitCursor wait;
        read = store.back_up_to(path, &reason);
    });
    if (!written)
        return false;
    if (!read)
        QMessageBox::warning(parent, title,
                             QStringLiteral("Sunucudaki veriler okunamadı; yedek alınmadı.\n\nNeden: %1").arg(reason));
    return read;
}
