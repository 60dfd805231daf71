#include "dxf/layer_records.h"

#include "core/json.h"
#include "core/numbers.h"
#include "dxf/drawing_notes.h"
#include "dxf/layer_totals.h"
#include "dxf/long_names.h"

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

// The texts of the names of totals, some of which the take-off may have
// kept in the file (LayerTotals::long_names()).
class NameTexts {
public:
    // Of names that are all their texts.
    NameTexts() = default;
    explicit NameTexts(const LayerTotals &totals) : long_names_(totals.long_names()) {}

    bool less(std::string_view a, std::string_view b) const { return long_names_ ? long_names_->less(a, b) : a < b; }
    bool is_kept_in_file(std::string_view name) const { return long_names_ && dxf::LongNames::is_token(name); }
    bool written_in_stretches(std::string_view name) const
    {
        return is_kept_in_file(name) || name.size() > LONGEST_NAME_IN_RECORD;
    }
    // The name a record of text holds: the layer's, or empty where the text
    // gets the name in stretches (write_in_batches).
    std::string in_text(std::string_view name) const
    {
        return written_in_stretches(name) ? std::string() : std::string(name);
    }
    std::string whole(std::string_view name) const
    {
        return is_kept_in_file(name) ? long_names_->text(name) : std::string(name);
    }
    // The text in parts of at most LONGEST_NAME_IN_RECORD bytes.
    void read(std::string_view name, const std::function<void(std::string_view)> &out) const
    {
        const auto stretches = [&out](std::string_view text) {
            for (std::size_t at = 0; at < text.size(); at += LONGEST_NAME_IN_RECORD)
                out(text.substr(at, LONGEST_NAME_IN_RECORD));
        };
        if (is_kept_in_file(name))
            long_names_->read_text(name, stretches);
        else
            stretches(name);
    }

private:
    const dxf::LongNames *long_names_ = nullptr;
};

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
// decide most comparisons without a call. A name kept in the file is
// compared by its text, read again, which gives the same order.
std::vector<std::size_t> name_order(const std::vector<LayerEntry> &entries, const NameTexts &names)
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
    std::sort(keyed.begin(), keyed.end(), [&entries, &names](const Keyed &a, const Keyed &b) {
        const std::string &x = entries[a.position].name;
        const std::string &y = entries[b.position].name;
        if (names.is_kept_in_file(x) || names.is_kept_in_file(y))
            return names.less(x, y);
        return a.prefix != b.prefix ? a.prefix < b.prefix : x < y;
    });
    std::vector<std::size_t> order;
    order.reserve(keyed.size());
    for (const Keyed &k : keyed)
        order.push_back(k.position);
    return order;
}

std::vector<const LayerEntry *> sorted_by_name(const LayerTotals &totals, const NameTexts &names)
{
    std::vector<const LayerEntry *> sorted;
    sorted.reserve(totals.size());
    for (const std::size_t position : name_order(totals.entries(), names))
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

    // The record of the text (see NameTexts::in_text).
    Json record(Rounding rounding, const NameTexts &names) const
    {
        Json record = entry ? layer_record(*entry, names.in_text(name), rounding)
                            : Json(Json::Object{{std::string(LAYER_RECORD_FIELDS[0]), Json(names.in_text(name))}});
        if (curves)
            record.members().emplace_back(std::string(UNMEASURED_CURVES_FIELD), curve_counts(*curves));
        return record;
    }
};

// Every layer of the totals and of the curves, in ascending order of name.
std::vector<Row> rows_with_curves(const LayerTotals &totals, const NameTexts &names)
{
    const CurveTally &curves = totals.notes().curves;
    std::vector<Row> rows;
    rows.reserve(totals.size() + curves.layers().size());
    for (const LayerEntry *entry : sorted_by_name(totals, names))
        rows.push_back({entry->name, entry, curves.find(entry->name)});
    const std::size_t entries = rows.size();
    for (const LayerCurves &layer : curves.layers())
        if (!totals.find(layer.layer))
            rows.push_back({layer.layer, nullptr, &layer.counts});
    const auto by_name = [&names](const Row &a, const Row &b) { return names.less(a.name, b.name); };
    std::sort(rows.begin() + static_cast<std::ptrdiff_t>(entries), rows.end(), by_name);
    std::inplace_merge(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(entries), rows.end(), by_name);
    return rows;
}

// The text of a JSON string between its quotes, written in stretches: the
// writer escapes byte by byte, so the stretches' texts joined are the
// text of the whole.
void write_string_content(std::string_view name, const NameTexts &names,
                          const std::function<void(std::string_view)> &out)
{
    names.read(name, [&out](std::string_view stretch) {
        const std::string quoted = write_json_compact(Json(std::string(stretch)));
        out(std::string_view(quoted).substr(1, quoted.size() - 2));
    });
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
void write_in_batches(std::size_t count, const Record &record, const Name &name, const NameTexts &names,
                      std::string_view line_end, const std::function<void(std::string_view)> &out)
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
        if (names.written_in_stretches(name(first))) {
            Json::Array alone;
            alone.push_back(record(first));
            const std::string text = list_content(std::move(alone), line_end);
            // The name is the record's first member, so its value is the
            // first empty string of the text.
            const std::size_t quote = text.find("\"\"") + 1;
            out(std::string_view(text).substr(0, quote));
            write_string_content(name(first), names, out);
            out(std::string_view(text).substr(quote));
            ++first;
            continue;
        }
        Json::Array batch;
        std::size_t last = first;
        for (; last < count && last - first < batch_size && !names.written_in_stretches(name(last)); ++last)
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
    const NameTexts names(totals);
    Json::Array records;
    records.reserve(totals.size());
    for (const LayerEntry *entry : sorted_by_name(totals, names))
        records.push_back(layer_record(*entry, names.whole(entry->name), rounding));
    return Json(std::move(records));
}

Json take_layer_records(LayerTotals &&totals, Rounding rounding)
{
    // Names kept in the file are read again whole, from totals kept whole.
    if (totals.long_names())
        return layer_records(totals, rounding);
    std::vector<LayerEntry> entries = totals.take_entries();
    // In descending order of name, so that the records come from the back,
    // where the entries' room is given back.
    std::vector<std::size_t> order = name_order(entries, NameTexts());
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
    const NameTexts names(totals);
    const std::vector<const LayerEntry *> sorted = sorted_by_name(totals, names);
    write_in_batches(
        sorted.size(), [&](std::size_t i) { return layer_record(*sorted[i], names.in_text(sorted[i]->name), rounding); },
        [&](std::size_t i) -> std::string_view { return sorted[i]->name; }, names, line_end, out);
}

void write_layer_records_with_curves(const LayerTotals &totals, Rounding rounding, std::string_view line_end,
                                     const std::function<void(std::string_view)> &out)
{
    const NameTexts names(totals);
    const std::vector<Row> rows = rows_with_curves(totals, names);
    write_in_batches(
        rows.size(), [&](std::size_t i) { return rows[i].record(rounding, names); },
        [&](std::size_t i) { return rows[i].name; }, names, line_end, out);
}
