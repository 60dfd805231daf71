#include "dxf/layer_records.h"

#include "core/json.h"
#include "core/numbers.h"
#include "dxf/drawing_notes.h"
#include "dxf/layer_totals.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Names longer than this are written in stretches of this many bytes, so
// that a name of many megabytes is never copied whole into a record or its
// text.
constexpr std::size_t LONGEST_NAME_IN_RECORD = std::size_t{64} << 10;

bool written_in_stretches(std::string_view name) { return name.size() > LONGEST_NAME_IN_RECORD; }

// The name a record of text holds: the layer's, or empty where the text
// gets the name in stretches (write_in_batches).
std::string name_in_text(std::string_view name) { return written_in_stretches(name) ? std::string() : std::string(name); }

// The layer's record, holding `name` as its name.
Json layer_record(const LayerEntry &entry, std::string name, Rounding rounding)
{
    const auto total = [rounding](double value) { return rounding == Rounding::TwoDecimals ? round2(value) : value; };
    return Json(Json::Object{
        {std::string(LAYER_RECORD_FIELDS[0]), Json(std::move(name))},
        {std::string(LAYER_RECORD_FIELDS[1]), Json(total(entry.uzunluk))},
        {std::string(LAYER_RECORD_FIELDS[2]), Json(total(entry.alan))},
        {std::string(LAYER_RECORD_FIELDS[3]), Json(entry.adet)},
    });
}

// The positions of the entries in ascending order of name. std::string
// compares its characters as unsigned bytes, which for UTF-8 is the order
// of the code points; the first eight bytes, read as a big-endian number,
// decide most comparisons without a call.
std::vector<std::size_t> name_order(const std::vector<LayerEntry> &entries)
{
    struct Keyed {
        std::uint64_t prefix = 0;
        std::size_t position = 0;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(entries.size());
    for (std::size_t position = 0; position < entries.size(); ++position) {
        const std::string &name = entries[position].name;
        std::uint64_t prefix = 0;
        for (std::size_t i = 0; i < 8; ++i)
            prefix = prefix << 8 | (i < name.size() ? static_cast<unsigned char>(name[i]) : 0u);
        keyed.push_back({prefix, position});
    }
    std::sort(keyed.begin(), keyed.end(), [&entries](const Keyed &a, const Keyed &b) {
        return a.prefix != b.prefix ? a.prefix < b.prefix : entries[a.position].name < entries[b.position].name;
    });
    std::vector<std::size_t> order;
    order.reserve(keyed.size());
    for (const Keyed &k : keyed)
        order.push_back(k.position);
    return order;
}

std::vector<const LayerEntry *> sorted_by_name(const LayerTotals &totals)
{
    std::vector<const LayerEntry *> sorted;
    sorted.reserve(totals.size());
    for (const std::size_t position : name_order(totals.entries()))
        sorted.push_back(&totals.entries()[position]);
    return sorted;
}

// Puts entries[order[i]] at i for every i, moving each entry once along the
// cycles of the order.
void arrange(std::vector<LayerEntry> &entries, std::vector<std::size_t> order)
{
    for (std::size_t start = 0; start < entries.size(); ++start) {
        if (order[start] == start)
            continue;
        LayerEntry held = std::move(entries[start]);
        std::size_t at = start;
        while (order[at] != start) {
            const std::size_t from = order[at];
            entries[at] = std::move(entries[from]);
            order[at] = at;
            at = from;
        }
        entries[at] = std::move(held);
        order[at] = at;
    }
}

// The curves of a layer as a record's member: each kind by its word.
Json curve_counts(const CurveCounts &counts)
{
    Json::Object members;
    for (std::size_t i = 0; i < CURVE_KINDS; ++i)
        members.emplace_back(std::string(curve_word(static_cast<Curve>(i))), Json(counts.of[i]));
    return Json(std::move(members));
}

// A record of the list with curves: a layer's record with its curves after
// its fields, or, for a layer with curves and no entry, its name and curves.
struct Row {
    std::string_view name;
    const LayerEntry *entry = nullptr;
    const CurveCounts *curves = nullptr;

    // The record of the text (see name_in_text).
    Json record(Rounding rounding) const
    {
        Json record = entry ? layer_record(*entry, name_in_text(name), rounding)
                            : Json(Json::Object{{std::string(LAYER_RECORD_FIELDS[0]), Json(name_in_text(name))}});
        if (curves)
            record.members().emplace_back(std::string(UNMEASURED_CURVES_FIELD), curve_counts(*curves));
        return record;
    }
};

// Every layer of the totals and of the curves, in ascending order of name.
std::vector<Row> rows_with_curves(const LayerTotals &totals)
{
    const CurveTally &curves = totals.notes().curves;
    std::vector<Row> rows;
    rows.reserve(totals.size() + curves.layers().size());
    for (const LayerEntry *entry : sorted_by_name(totals))
        rows.push_back({entry->name, entry, curves.find(entry->name)});
    const std::size_t entries = rows.size();
    for (const LayerCurves &layer : curves.layers())
        if (!totals.find(layer.layer))
            rows.push_back({layer.layer, nullptr, &layer.counts});
    std::sort(rows.begin() + static_cast<std::ptrdiff_t>(entries), rows.end(),
              [](const Row &a, const Row &b) { return a.name < b.name; });
    std::inplace_merge(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(entries), rows.end(),
                       [](const Row &a, const Row &b) { return a.name < b.name; });
    return rows;
}

// The text of a JSON string between its quotes, written in stretches: the
// writer escapes byte by byte, so the stretches' texts joined are the
// text of the whole.
void write_string_content(std::string_view text, const std::function<void(std::string_view)> &out)
{
    for (std::size_t at = 0; at < text.size(); at += LONGEST_NAME_IN_RECORD) {
        const std::string quoted = write_json_compact(Json(std::string(text.substr(at, LONGEST_NAME_IN_RECORD))));
        out(std::string_view(quoted).substr(1, quoted.size() - 2));
    }
}

// The text between the brackets of a list of records: for each record the
// line end, its indentation and the record, a comma between records.
std::string list_content(Json::Array records, std::string_view line_end)
{
    const std::string text = write_json(Json(std::move(records)), line_end);
    return text.substr(1, text.size() - 2 - line_end.size());
}

// The records of the rows as the text of a JSON list, in batches: "[", then
// for each record the line end, its indentation and the record, a comma
// between records, and the line end and "]". The text of a batch between
// its brackets is the same part of the text of all records. A record whose
// name is written in stretches comes alone, its text written up to the
// empty name's closing quote, then the name, then the rest.
template <class Record, class Name>
void write_in_batches(std::size_t count, const Record &record, const Name &name, std::string_view line_end,
                      const std::function<void(std::string_view)> &out)
{
    if (count == 0) {
        out(write_json(Json::array(), line_end));
        return;
    }
    constexpr std::size_t batch_size = 4096;
    out("[");
    for (std::size_t first = 0; first < count;) {
        if (first > 0)
            out(",");
        if (written_in_stretches(name(first))) {
            Json::Array alone;
            alone.push_back(record(first));
            const std::string text = list_content(std::move(alone), line_end);
            // The name is the record's first member, so its value is the
            // first empty string of the text.
            const std::size_t quote = text.find("\"\"") + 1;
            out(std::string_view(text).substr(0, quote));
            write_string_content(name(first), out);
            out(std::string_view(text).substr(quote));
            ++first;
            continue;
        }
        Json::Array batch;
        std::size_t last = first;
        for (; last < count && last - first < batch_size && !written_in_stretches(name(last)); ++last)
            batch.push_back(record(last));
        out(list_content(std::move(batch), line_end));
        first = last;
    }
    out(line_end);
    out("]");
}

} // namespace

Json layer_records(const LayerTotals &totals, Rounding rounding)
{
    Json::Array records;
    records.reserve(totals.size());
    for (const LayerEntry *entry : sorted_by_name(totals))
        records.push_back(layer_record(*entry, entry->name, rounding));
    return Json(std::move(records));
}

Json take_layer_records(LayerTotals &&totals, Rounding rounding)
{
    std::vector<LayerEntry> entries = totals.take_entries();
    // In descending order of name, so that the records come from the back,
    // where the entries' room is given back.
    std::vector<std::size_t> order = name_order(entries);
    std::reverse(order.begin(), order.end());
    arrange(entries, std::move(order));
    Json::Array records;
    records.reserve(entries.size());
    while (!entries.empty()) {
        LayerEntry &entry = entries.back();
        std::string name = std::move(entry.name);
        records.push_back(layer_record(entry, std::move(name), rounding));
        entries.pop_back();
        // Half the room at a time: each entry is moved once more at most.
        if (entries.capacity() > 2 * entries.size() + 1024)
            entries.shrink_to_fit();
    }
    return Json(std::move(records));
}

void write_layer_records(const LayerTotals &totals, Rounding rounding, std::string_view line_end,
                         const std::function<void(std::string_view)> &out)
{
    const std::vector<const LayerEntry *> sorted = sorted_by_name(totals);
    write_in_batches(
        sorted.size(), [&](std::size_t i) { return layer_record(*sorted[i], name_in_text(sorted[i]->name), rounding); },
        [&](std::size_t i) -> std::string_view { return sorted[i]->name; }, line_end, out);
}

void write_layer_records_with_curves(const LayerTotals &totals, Rounding rounding, std::string_view line_end,
                                     const std::function<void(std::string_view)> &out)
{
    const std::vector<Row> rows = rows_with_curves(totals);
    write_in_batches(
        rows.size(), [&](std::size_t i) { return rows[i].record(rounding); },
        [&](std::size_t i) { return rows[i].name; }, line_end, out);
}
