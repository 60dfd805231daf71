#include "dxf/layer_records.h"

#include "core/numbers.h"
#include "dxf/layer_totals.h"

#include <algorithm>
#include <cstdint>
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

// The entries in ascending order of name. std::string compares its
// characters as unsigned bytes, which for UTF-8 is the order of the code
// points; the first eight bytes, read as a big-endian number, decide most
// comparisons without a call.
std::vector<const LayerEntry *> sorted_by_name(const LayerTotals &totals)
{
    struct Keyed {
        std::uint64_t prefix = 0;
        const LayerEntry *entry = nullptr;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(totals.size());
    for (const LayerEntry &entry : totals.entries()) {
        std::uint64_t prefix = 0;
        for (std::size_t i = 0; i < 8; ++i)
            prefix = prefix << 8 | (i < entry.name.size() ? static_cast<unsigned char>(entry.name[i]) : 0u);
        keyed.push_back({prefix, &entry});
    }
    std::sort(keyed.begin(), keyed.end(), [](const Keyed &a, const Keyed &b) {
        return a.prefix != b.prefix ? a.prefix < b.prefix : a.entry->name < b.entry->name;
    });
    std::vector<const LayerEntry *> sorted;
    sorted.reserve(keyed.size());
    for (const Keyed &k : keyed)
        sorted.push_back(k.entry);
    return sorted;
}

} // namespace

Json layer_records(const LayerTotals &totals, Rounding rounding)
{
    Json::Array records;
    records.reserve(totals.size());
    for (const LayerEntry *entry : sorted_by_name(totals))
        records.push_back(layer_record(*entry, rounding));
    return Json(std::move(records));
}

void write_layer_records(const LayerTotals &totals, Rounding rounding, std::string_view line_end,
                         const std::function<void(std::string_view)> &out)
{
    if (totals.empty()) {
        out(write_json(Json::array(), line_end));
        return;
    }
    // A list of some records is written as "[", then for each record the
    // line end, its indentation and the record, a comma between records,
    // and the line end and "]": the text of a batch between its brackets
    // is the same part of the text of all records.
    constexpr std::size_t batch_size = 4096;
    const std::vector<const LayerEntry *> sorted = sorted_by_name(totals);
    out("[");
    for (std::size_t first = 0; first < sorted.size(); first += batch_size) {
        Json::Array batch;
        const std::size_t last = std::min(sorted.size(), first + batch_size);
        batch.reserve(last - first);
        for (std::size_t i = first; i < last; ++i)
            batch.push_back(layer_record(*sorted[i], rounding));
        const std::string text = write_json(Json(std::move(batch)), line_end);
        if (first > 0)
            out(",");
        out(std::string_view(text).substr(1, text.size() - 2 - line_end.size()));
    }
    out(line_end);
    out("]");
}
