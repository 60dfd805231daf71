#pragma once

#include <QString>

#include <functional>

class FileError;
class QWidget;

// A file error as every box shows it: "Dosya: <path>\n\nNeden: <reason>",
// the path in the platform's separators and the reason in Turkish.
QString file_error_text(const FileError &error);

// The one way a file error is shown: a critical box naming the file and the
// system's reason. The program goes on afterwards.
void report_file_error(QWidget *parent, const FileError &error);

// Runs a file action from an event handler: a FileError, or any other
// exception (reported against `path`), is shown with report_file_error and
// goes no further. Returns whether the action completed.
bool run_reporting_file_errors(QWidget *parent, const QString &path,
                               const std::function<void()> &action);
