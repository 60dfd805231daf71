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

#ifdef TARVELO_POSTGRESQL
class SharedStore;

// While the document is on a server: writes the server's document as a
// data file the user picks (a program opens it as its own data file).
void backup_shared_data(QWidget *parent, SharedStore &store);

// While the document is on a server: copies a data file the user picks into
// the server's database, which must hold nothing (refused with a box
// otherwise, before anything is asked); a file that is no data document is
// refused. The pages show the restored document at once. Returns whether
// it was restored.
bool restore_shared_data(QWidget *parent, SharedStore &store);
#endif
