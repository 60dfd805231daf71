#pragma once

#include "core/json.h"

#include <optional>
#include <string>
#include <vector>

// One field of a record as a change left it: its value before and after as
// text (a text as it is, any other value in compact JSON), absent where the
// field was not there.
struct FieldChange {
    std::string field;
    std::optional<std::string> before;
    std::optional<std::string> after;
};

// The fields that differ between two versions of a record (null: no
// version, as before an addition or after a deletion), in the order of the
// later version, then the fields it dropped. Two values that are no objects
// differ as one field with an empty name.
std::vector<FieldChange> field_changes(const Json *before, const Json *after);
