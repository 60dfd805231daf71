#pragma once

#include <QString>

#include <functional>

class FileError;
class QWidget;

// The one way a file error is shown: a critical box naming the file and the
// system's reason. The program goes on afterwards.
void report_file_error(QWidget *parent, const FileError &error);

// Runs a file action from an event handler: a FileError, or any other
// exception (reported against `path`), is shown with report_file_error and
// goes no further. Returns whether the action completed.
bool run_reporting_file_errors(QWidget *parent, const QString &path,
                               const std::function<void()> &action);
