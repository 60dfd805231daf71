#pragma once

#include "core/json.h"

#include <QString>

#include <string>

// Between Qt's text and the UTF-8 strings that the JSON tree holds.

// The text's UTF-8 bytes.
std::string to_utf8(const QString &text);

// A JSON string holding the text.
Json to_json(const QString &text);
