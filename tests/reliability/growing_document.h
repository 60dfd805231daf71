#pragma once

#include "core/json.h"

#include <cstddef>

// The documents that the saving loop writes one after the other: the default
// document with `count` project records and bill items in it. The same count
// always gives the same document, so a process that only reports the count
// tells exactly which document it wrote.
Json growing_document(std::size_t count);

// How many records a growing document holds, or -1 when `document` is none
// of the growing documents.
long growing_document_count(const Json &document);

// The count of the next document that the loop saves after `count`: one
// more, and back to a single record after the largest, so that the file also
// shrinks now and then.
std::size_t next_growing_count(std::size_t count);
