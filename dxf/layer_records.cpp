#include "dxf/layer_records.h"

#include "core/numbers.h"
#include "dxf/dxf_reader.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

Json layer_record(const LayerEntry &entry, Rounding rounding)
{
    const auto total = [rounding](double value) {
        return rounding == Rounding::TwoDecimals ? round2(value) : value;
    };
    return Json(Json::Object{
        {std::string(LAYER_RECORD_FIELDS[0]), Json(entry.name)},
        {std::string(LAYER_RECORD_FIELDS[1]), Json(total(entry.uzunluk))},
        {std::string(LAYER_RECORD_FIELDS[2]), Json(total(entry.alan))},
        {std::string(LAYER_RECORD_FIELDS[3]), Json(entry.adet)},
    });
}

} // namespace

Json layer_records(const LayerTotals &totals, Rounding rounding)
{
    std::vector<const LayerEntry *> sorted;
    sorted.reserve(totals.size());
    for (const LayerEntry &entry : totals.entries())
        sorted.push_back(&entry);
    // std::string compares its characters as unsigned bytes, which for UTF-8
    // is the order of the code points.
    std::sort(sorted.begin(), sorted.end(),
              [](const LayerEntry *a, const LayerEntry *b) { return a->name < b->name; });

    Json::Array records;
    records.reserve(sorted.size());
    for (const LayerEntry *entry : sorted)
        records.push_back(layer_record(*entry, rounding));
    return Json(std::move(records));
}
