#pragma once

#include "core/json.h"

#include <cstddef>
#include <string_view>
#include <vector>

// The collections of the data document as the record pages use them.

// The list under `key` in the document, added as an empty list when the
// document lacks it; null when the document is no object or the member is no
// list (a hand-edited file), which is then left as it is.
Json *collection_for_append(Json &document, std::string_view key);

// The positions, in the collection, of the entries that are records
// (objects): the rows of a record table in order. Entries of other kinds are
// not shown and keep their places. Empty for a null or non-list collection.
std::vector<std::size_t> record_positions(const Json *collection);
