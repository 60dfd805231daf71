#include "core/record_document.h"

Json *collection_for_append(Json &document, std::string_view key)
{
    if (!document.is_object())
        return nullptr;
    if (!document.find(key))
        document.set(key, Json::array());
    Json *collection = document.find(key);
    return collection->is_array() ? collection : nullptr;
}

std::vector<std::size_t> record_positions(const Json *collection)
{
    std::vector<std::size_t> positions;
    if (!collection || !collection->is_array())
        return positions;
    const Json::Array &entries = collection->items();
    positions.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].is_object())
            positions.push_back(i);
    return positions;
}
