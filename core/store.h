#pragma once

#include "core/files.h"
#include "core/json.h"

#include <QString>

// The data document and its file.

// The five standard collections, each an empty list, in their order.
Json default_document();

// The JSON value that the file holds (a leading UTF-8 byte-order mark
// ignored), or `fallback` when it can't be opened, read, decoded or parsed.
// Reports nothing.
Json load_json(const QString &path, const Json &fallback);

// Calls ensure(), then replaces the file's content with `data` atomically.
// Returns the stamp of the file written. Throws FileError.
FileStamp save_json(const QString &path, const Json &data);

// load_json of DATA_FILE with the default document as the fallback.
Json data();
// save_json of DATA_FILE.
void save_data(const Json &d);

// The data document as the window loads it at start-up.
struct LoadedDocument {
    enum class State {
        Missing,  // no data file yet: a normal first start
        Loaded,   // read and usable
        Unusable, // there but unusable: left as it is, the default document used
    };
    Json document;
    State state = State::Missing;
    QString reason;  // why an unusable file could not be used
    QString aside;   // the unused name beside it for the unusable file
    FileStamp stamp; // the file as it was read (none when missing)
};

// Reads the data file, and never changes it. A file that can't be used
// (unreadable, invalid UTF-8, not JSON, not an object, a standard collection
// that is no list) gives the default document; it stays where it is until
// the first save sets it aside (set_unusable_file_aside). A leading UTF-8
// byte-order mark is ignored. A usable document that lacks a standard
// collection gets it as an empty list at the end.
LoadedDocument load_document(const QString &path);

// Before the first save over an unusable data file: moves it to `aside`, so
// that the save writes a new file and the old bytes stay whole. A file that
// is gone by then needs nothing. Throws FileError.
void set_unusable_file_aside(const QString &path, const QString &aside);
