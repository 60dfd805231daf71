#pragma once

class QWidget;

// Copies the data file (bytes, permission bits, access and modification
// times) to a file the user picks.
void backup_data(QWidget *parent);

// Copies a file the user picks over the data file, keeping the previous data
// file beside it first; a file that is no data document (not JSON, or not
// an object holding one of the collections as a list) only after the user
// confirms "Geçersiz Yedek". Returns whether the data file was replaced: the
// document in memory is then stale and must not be saved over it.
bool restore_data(QWidget *parent);
