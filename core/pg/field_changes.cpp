/*
 * Compares two versions of a JSON record and lists what changed as before and after texts. Objects
 * are compared field by field; if either version is some other value, the two are compared whole.
 * A null pointer stands for a version that is not there.
 */
#include "core/pg/field_changes.h"

namespace {

std::string text_of(const Json &value) { return value.is_string() ? value.as_string() : write_json_compact(value); }

// Empty when the record or the field is missing, so an absent field differs from one holding JSON
// null, whose text is "null".
std::optional<std::string> field_text(const Json *record, const std::string &field)
{
    const Json *value = record ? record->find(field) : nullptr;
    return value ? std::optional<std::string>(text_of(*value)) : std::nullopt;
}

bool holds(const std::vector<FieldChange> &changes, const std::string &field)
{
    for (const FieldChange &change : changes)
        if (change.field == field)
            return true;
    return false;
}

} // namespace

std::vector<FieldChange> field_changes(const Json *before, const Json *after)
{
    std::vector<FieldChange> out;
    const bool objects = (!before || before->is_object()) && (!after || after->is_object());
    if (!objects) {
        std::optional<std::string> from = before ? std::optional<std::string>(text_of(*before)) : std::nullopt;
        std::optional<std::string> to = after ? std::optional<std::string>(text_of(*after)) : std::nullopt;
        if (from != to)
            out.push_back({std::string(), std::move(from), std::move(to)});
        return out;
    }
    std::vector<std::string> fields;
    for (const Json *version : {after, before})
        if (version)
            for (const auto &[key, value] : version->members())
                fields.push_back(key);
    // Later fields come first and shared names come twice; `holds` skips a change already listed,
    // and an unchanged field compared again still adds nothing.
    for (const std::string &field : fields) {
        if (holds(out, field))
            continue;
        std::optional<std::string> from = field_text(before, field);
        std::optional<std::string> to = field_text(after, field);
        if (from != to)
            out.push_back({field, std::move(from), std::move(to)});
    }
    return out;
}
