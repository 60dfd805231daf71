#include "window/messages.h"

#include "core/file_error.h"

#include <QDir>
#include <QMessageBox>

void report_file_error(QWidget *parent, const FileError &error)
{
    QMessageBox::critical(parent, QStringLiteral("Dosya Hatası"),
                          QStringLiteral("Dosya: %1\n\nNeden: %2")
                              .arg(QDir::toNativeSeparators(error.path()), error.reason()));
}
