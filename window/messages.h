#pragma once

class FileError;
class QWidget;

// The one way a file error is shown: a critical box naming the file and the
// system's reason. The program goes on afterwards.
void report_file_error(QWidget *parent, const FileError &error);
