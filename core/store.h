#pragma once

#include "core/json.h"

#include <QString>

// The data document and its file.

// The five standard collections, each an empty list, in their order.
Json default_document();

// The JSON value that the file holds, or `fallback` when it can't be opened,
// read, decoded or parsed. Reports nothing.
Json load_json(const QString &path, const Json &fallback);

// Calls ensure(), then replaces the file's content with `data` atomically.
// Throws FileError.
void save_json(const QString &path, const Json &data);

// load_json of DATA_FILE with the default document as the fallback.
Json data();
// save_json of DATA_FILE.
void save_data(const Json &d);

// The data document as the window loads it at start-up.
struct LoadedDocument {
    enum class State {
        Missing,  // no data file yet: a normal first start
        Loaded,   // read and usable
        Unusable, // there but unusable: moved aside, or kept in place if that failed
    };
    Json document;
    State state = State::Missing;
    QString reason;     // why an unusable file could not be used
    QString kept_copy;  // where its bytes now are; empty when moving it failed
};

// Reads the data file. A file that can't be used (unreadable, invalid UTF-8,
// not JSON, not an object, a standard collection that is no list) is never
// written over: it is moved to a new name beside it first and the default
// document is used. A usable document that lacks a standard collection gets
// it as an empty list at the end.
LoadedDocument load_document(const QString &path);
