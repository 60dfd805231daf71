#include "window/messages.h"

#include "core/file_error.h"

#include <QDir>
#include <QMessageBox>

QString file_error_text(const FileError &error)
{
    return QStringLiteral("Dosya: %1\n\nNeden: %2").arg(QDir::toNativeSeparators(error.path()), error.reason());
}

void report_file_error(QWidget *parent, const FileError &error)
{
    QMessageBox::critical(parent, QStringLiteral("Dosya Hatası"), file_error_text(error));
}

bool run_reporting_file_errors(QWidget *parent, const QString &path,
                               const std::function<void()> &action)
{
    try {
        action();
        return true;
    } catch (const FileError &error) {
        report_file_error(parent, error);
    } catch (const std::exception &error) {
        report_file_error(parent, FileError(path, QString::fromLocal8Bit(error.what())));
    }
    return false;
}
