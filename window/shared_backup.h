#pragma once

class QString;
class QWidget;
class SharedStore;

// Writes the document `store` holds on its server as a data file at `path`
// (a program opens it as its own data file). A file that can't be written
// or a server that can't be read is told in a box (titled `title` for the
// server); returns whether the file was written.
bool write_server_backup(QWidget *parent, SharedStore &store, const QString &path, const QString &title);
