/*
 * Keeps the link between the project register and the records filed under it, all of it held as an
 * id string inside each JSON object. One private reader, held_id, fetches that id for the filters,
 * the counts and the deletions, and one writer, filed_under, sets or drops it, so both agree on
 * what counts as unfiled. Deleting runs in two stages: ids_left_by_deleting works out which ids
 * lose their last project, and record_changes_of_deleting then builds before and after copies of
 * the collections concerned without touching the document. The chosen filter is stored in the same
 * document as a single string, and the last function turns a project name into a file name part.
 */
#include "core/projects.h"

#include "core/numbers.h"
#include "core/record_document.h"

#include <QRandomGenerator>

#include <algorithm>
#include <string_view>
#include <unordered_set>

namespace {

// The choice is one string under these two keys: empty for every record, PROJECTLESS_CHOICE for
// records of no project, anything else a project id. An id equal to PROJECTLESS_CHOICE would
// therefore be read back as the wrong filter, which is why give_project_id refuses that text.
constexpr std::string_view PROGRAM_KEY = "tarvelo";
constexpr std::string_view CHOSEN_KEY = "secili_proje";
// Stands for "records of no project"; no id is ever made of these characters.
constexpr std::string_view PROJECTLESS_CHOICE = "(projesiz)";

// Eight characters out of 31 give about 8.5 * 10^11 ids. That makes a clash unlikely but not
// impossible, so give_project_id still compares the result with the ids in use.
std::string random_project_id()
{
    // Letters and digits that can't be mistaken for one another when read
    // aloud or typed from a printout.
    static constexpr char alphabet[] = "abcdefghjkmnpqrstuvwxyz23456789";
    std::string id(8, ' ');
    // bounded() excludes its upper limit, and sizeof counts the terminating null of the array, so
    // subtracting 1 leaves the indexes 0 to 30, each of them a real character.
    for (char &c : id)
        c = alphabet[QRandomGenerator::global()->bounded(static_cast<int>(sizeof alphabet - 1))];
    return id;
}

bool contains(const std::vector<std::string> &ids, std::string_view id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// The id a record holds, as project_id_of() gives it, without a copy: the
// filter asks it of every record of a register at each switch.
std::string_view held_id(const Json &record)
{
    // The view points into the record's own string, so it must not outlive the record or a change
    // to its id. An id that is not text reads as empty, the same as no id.
    const Json *id = record.find(PROJECT_ID);
    return id && id->is_string() ? std::string_view(id->as_string()) : std::string_view();
}

Json::Object without_project_id(Json::Object members)
{
    // Removes every member of that name, should there be several, and remove_if keeps the others
    // in order.
    members.erase(std::remove_if(members.begin(), members.end(),
                                 [](const Json::Member &member) { return member.first == PROJECT_ID; }),
                  members.end());
    return members;
}

} // namespace

const std::vector<std::string_view> &filed_collections()
{
    // Built once on first use. This order is also the order in which record_changes_of_deleting
    // lists its changes.
    static const std::vector<std::string_view> keys = {"daily",  "metraj",    "dxf",           "hakedis",
                                                       "offers", "personnel", "subcontractors"};
    return keys;
}

std::string project_id_of(const Json &record) { return std::string(held_id(record)); }

std::vector<std::string> project_ids(const Json &document)
{
    // An id shared by two projects appears twice here, in register order. Callers only test
    // membership, so this does no harm to them.
    std::vector<std::string> ids;
    const Json *projects = document.find("projects");
    for (std::size_t position : record_positions(projects))
        if (std::string id = project_id_of(projects->items()[position]); !id.empty())
            ids.push_back(std::move(id));
    return ids;
}

namespace {

// The label of the project record at `position`, the `ordinal`-th record of
// the register (from 1).
QString label_of(const Json &projects, std::size_t position, std::size_t ordinal)
{
    const Json *name = projects.items()[position].find("Proje Adı");
    // A name that is not text counts as missing. Trimming serves only the blank test; a name with
    // spaces around it is returned as typed.
    const QString text = name && name->is_string() ? QString::fromStdString(name->as_string()) : QString();
    if (!text.trimmed().isEmpty())
        return text;
    return QStringLiteral("(adsız proje %1)").arg(ordinal);
}

} // namespace

QString project_label(const Json &projects, std::size_t position)
{
    // The ordinal is the place among the records, not the position. With entries record, number,
    // record, position 2 is the second record and an unnamed one is numbered 2, while position 1
    // finds nothing and gives an empty label.
    const std::vector<std::size_t> positions = record_positions(&projects);
    const auto at = std::find(positions.begin(), positions.end(), position);
    if (at == positions.end())
        return {};
    return label_of(projects, position, static_cast<std::size_t>(at - positions.begin()) + 1);
}

std::vector<std::pair<std::size_t, QString>> project_labels(const Json &projects)
{
    const std::vector<std::size_t> positions = record_positions(&projects);
    std::vector<std::pair<std::size_t, QString>> labels;
    labels.reserve(positions.size());
    for (std::size_t i = 0; i < positions.size(); ++i)
        labels.emplace_back(positions[i], label_of(projects, positions[i], i + 1));
    return labels;
}

std::string give_project_id(Json &document, std::size_t position, const std::function<std::string()> &random_text)
{
    Json *projects = document.find("projects");
    if (!projects || !projects->is_array() || position >= projects->items().size()
        || !projects->items()[position].is_object())
        return {};
    Json &project = projects->items()[position];
    // An existing id is returned untouched, so calling this again for the same project is harmless
    // and the records already filed under it keep their project.
    if (std::string id = project_id_of(project); !id.empty())
        return id;
    // The loop has no limit on tries, so a supplied `random_text` must sooner or later return a
    // text that is not empty, not reserved and not taken.
    const std::vector<std::string> taken = project_ids(document);
    std::string id;
    do
        id = random_text ? random_text() : random_project_id();
    while (id.empty() || id == PROJECTLESS_CHOICE || contains(taken, id));
    // `project` refers to the slot inside the document, so the assignment stores the result in
    // place. Going through filed_under also clears an id member that was not text, instead of
    // leaving two members of the same name.
    project = filed_under(std::move(project), id);
    return id;
}

std::optional<double> project_progress(const Json &project) { return progress_value(project.find("İlerleme %")); }

std::optional<double> progress_value(const Json *typed)
{
    // "62,5" gives 62.5. "12.500" could be 12.5 or 12500, and the decimal reading 12.5 is taken.
    std::optional<double> value;
    if (typed && typed->is_string()) {
        const TurkishNumber number = read_turkish_number(without_percent_sign(typed->as_string()));
        if (number.is_number())
            value = number.value;
        else if (number.is_ambiguous())
            value = number.decimal;
    } else if (typed && (typed->is_integer() || typed->is_double())) {
        value = typed->is_integer() ? static_cast<double>(typed->as_integer()) : typed->as_double();
    }
    // The range test covers typed and stored numbers alike, both ends included. A NaN fails both
    // comparisons and so comes out as no value.
    if (value && *value >= 0.0 && *value <= 100.0)
        return value;
    return std::nullopt;
}

ProjectIdSet::ProjectIdSet(const std::vector<std::string> &ids) : ids_(ids.begin(), ids.end()) {}

// The transparent hash and comparison let the set be searched with a view, without building a
// std::string for each record asked about.
bool ProjectIdSet::contains(std::string_view id) const { return ids_.find(id) != ids_.end(); }

// `known_ids` is read only for Kind::Projectless; callers may pass an empty set for the other
// kinds.
bool shown_under(const Json &record, const ProjectFilter &filter, const ProjectIdSet &known_ids)
{
    switch (filter.kind) {
    case ProjectFilter::Kind::All:
        return true;
    case ProjectFilter::Kind::Projectless: {
        const std::string_view id = held_id(record);
        // A record whose id names no project of the register would otherwise show under no project
        // at all, so it is listed here.
        return id.empty() || !known_ids.contains(id);
    }
    case ProjectFilter::Kind::Project:
        // Without the test for an empty filter id, a project filter lacking an id would match
        // every unfiled record, since held_id gives empty text for those.
        return !filter.id.empty() && held_id(record) == filter.id;
    }
    return true;
}

std::vector<std::size_t> positions_shown_under(const Json *collection, const ProjectFilter &filter,
                                               const std::vector<std::string> &known_ids)
{
    // Only the projectless filter looks at the known ids, so the set is not built for the others.
    if (filter.kind != ProjectFilter::Kind::Projectless)
        return positions_shown_under(collection, filter, ProjectIdSet());
    return positions_shown_under(collection, filter, ProjectIdSet(known_ids));
}

std::vector<std::size_t> positions_shown_under(const Json *collection, const ProjectFilter &filter,
                                               const ProjectIdSet &known_ids)
{
    std::vector<std::size_t> positions = record_positions(collection);
    if (filter.kind == ProjectFilter::Kind::All)
        return positions;
    positions.erase(std::remove_if(positions.begin(), positions.end(),
                                   [&](std::size_t position) {
                                       return !shown_under(collection->items()[position], filter, known_ids);
                                   }),
                    positions.end());
    return positions;
}

void replace_records_under(Json &collection, const ProjectFilter &filter, const std::vector<std::string> &known_ids,
                           Json records)
{
    // With Kind::All the new records go in as they are, keeping whatever ids they hold; none is
    // refiled.
    if (filter.kind == ProjectFilter::Kind::All || !collection.is_array() || !records.is_array()) {
        collection = std::move(records);
        return;
    }
    const ProjectIdSet known(filter.kind == ProjectFilter::Kind::Projectless ? known_ids : std::vector<std::string>());
    Json::Array &entries = collection.items();
    // Entries that are not objects are never shown under a filter, so they stay. With entries A1,
    // B1, A2, the filter on project A and one new record R, the list becomes B1, R.
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [&](const Json &entry) {
                                     return entry.is_object() && shown_under(entry, filter, known);
                                 }),
                  entries.end());
    // Empty for the projectless filter, which makes filed_under strip any id the incoming records
    // carry.
    const std::string_view id = filter.kind == ProjectFilter::Kind::Project ? filter.id : std::string_view();
    entries.reserve(entries.size() + records.items().size());
    for (Json &record : records.items())
        entries.push_back(filed_under(std::move(record), id));
}

Json filed_under(Json record, std::string_view id)
{
    if (!record.is_object())
        return record;
    // The old member goes first, so the new one ends up last and alone. `id` must not be a view
    // into this same record, as held_id returns, because the string behind it is destroyed here
    // before `id` is read.
    Json::Object members = without_project_id(std::move(record.members()));
    if (!id.empty())
        members.emplace_back(std::string(PROJECT_ID), Json(id));
    return Json(std::move(members));
}

namespace {

// Calls `visit` with each filed collection of the document that is a list.
template <typename Visit> void for_each_filed_collection(Json &document, Visit visit)
{
    for (std::string_view key : filed_collections())
        if (Json *collection = document.find(key); collection && collection->is_array())
            visit(collection->items());
}

} // namespace

namespace {

// An entry without an id asks the set for empty text, so `ids` must not contain an empty string,
// or every unfiled record would count as held.
bool held_by(const Json &entry, const ProjectIdSet &ids)
{
    return entry.is_object() && ids.contains(held_id(entry));
}

// The records of the collection filed under `ids` removed, or kept as
// records of no project. Returns how many were removed or changed.
std::size_t drop_records_of(Json::Array &entries, const ProjectIdSet &ids, bool remove)
{
    if (remove) {
        const auto kept =
            std::remove_if(entries.begin(), entries.end(), [&](const Json &entry) { return held_by(entry, ids); });
        // Counted before the erase, which invalidates `kept`.
        const auto removed = static_cast<std::size_t>(entries.end() - kept);
        entries.erase(kept, entries.end());
        return removed;
    }
    std::size_t changed = 0;
    for (Json &entry : entries)
        if (held_by(entry, ids)) {
            entry = filed_under(std::move(entry), {});
            ++changed;
        }
    return changed;
}

// Turns an empty id into an empty list, which the list overloads answer with zero. Passed on as an
// id, it would match the unfiled records.
std::vector<std::string> non_empty(std::string_view id)
{
    if (id.empty())
        return {};
    return {std::string(id)};
}

std::size_t drop_records_of(Json &document, const std::vector<std::string> &ids, bool remove)
{
    std::size_t dropped = 0;
    if (ids.empty())
        return dropped;
    const ProjectIdSet set(ids);
    for_each_filed_collection(document, [&](Json::Array &entries) { dropped += drop_records_of(entries, set, remove); });
    return dropped;
}

} // namespace

std::size_t records_filed_under(const Json &document, std::string_view id)
{
    return records_filed_under(document, non_empty(id));
}

std::size_t records_filed_under(const Json &document, const std::vector<std::string> &ids)
{
    std::size_t count = 0;
    if (ids.empty())
        return count;
    const ProjectIdSet set(ids);
    for (std::string_view key : filed_collections())
        if (const Json *collection = document.find(key); collection && collection->is_array())
            count += static_cast<std::size_t>(std::count_if(collection->items().begin(), collection->items().end(),
                                                            [&](const Json &entry) { return held_by(entry, set); }));
    return count;
}

std::size_t remove_records_of(Json &document, std::string_view id)
{
    return drop_records_of(document, non_empty(id), true);
}

std::size_t unfile_records_of(Json &document, std::string_view id)
{
    return drop_records_of(document, non_empty(id), false);
}

// The sets make it one pass however many projects have ids.
std::vector<std::string> ids_left_by_deleting(const Json &document, const std::vector<std::size_t> &positions)
{
    // `gone` owns its strings, while the two sets hold views into the document, which stays
    // unchanged throughout.
    std::vector<std::string> gone;
    std::unordered_set<std::string_view> seen_gone;
    std::unordered_set<std::string_view> staying;
    const Json *projects = document.find("projects");
    for (std::size_t position : record_positions(projects)) {
        const std::string_view id = held_id(projects->items()[position]);
        if (id.empty())
            continue;
        // The binary search needs `positions` in ascending order; unsorted, a deleted project
        // could be taken for a staying one.
        if (!std::binary_search(positions.begin(), positions.end(), position))
            staying.insert(id);
        else if (seen_gone.insert(id).second)
            gone.emplace_back(id);
    }
    // Has to wait until the whole register is read, since a project further down may share the id.
    // With ids a, b, a and positions 0 and 1 deleted, `gone` is first a, b, and then only b
    // because the third project keeps a.
    gone.erase(
        std::remove_if(gone.begin(), gone.end(), [&](const std::string &id) { return staying.count(id) != 0; }),
        gone.end());
    return gone;
}

std::vector<CompanionChange> record_changes_of_deleting(const Json &document, const std::vector<std::string> &ids,
                                                        bool with_records)
{
    std::vector<CompanionChange> changes;
    if (ids.empty())
        return changes;
    const ProjectIdSet set(ids);
    for (std::string_view key : filed_collections()) {
        const Json *collection = document.find(key);
        // Asking first whether any record is affected spares copying whole collections that would
        // not change.
        if (!collection || !collection->is_array()
            || std::none_of(collection->items().begin(), collection->items().end(),
                            [&](const Json &entry) { return held_by(entry, set); }))
            continue;
        // Works on a copy, so the document stays as it is and the change carries both states, the
        // earlier one first.
        Json after = *collection;
        drop_records_of(after.items(), set, with_records);
        changes.push_back({std::string(key), *collection, std::move(after)});
    }
    return changes;
}

ProjectFilter chosen_filter(const Json &document)
{
    const Json *program = document.find(PROGRAM_KEY);
    const Json *chosen = program ? program->find(CHOSEN_KEY) : nullptr;
    if (!chosen || !chosen->is_string() || chosen->as_string().empty())
        return ProjectFilter::all();
    if (chosen->as_string() == PROJECTLESS_CHOICE)
        return ProjectFilter::projectless();
    return ProjectFilter::project(chosen->as_string());
}

void choose_filter(Json &document, const ProjectFilter &filter)
{
    if (!document.is_object())
        return;
    // Stays empty for Kind::All, which chosen_filter reads back as every record. A project filter
    // with an empty id is stored the same way and also comes back as Kind::All.
    std::string value;
    if (filter.kind == ProjectFilter::Kind::Projectless)
        value = PROJECTLESS_CHOICE;
    else if (filter.kind == ProjectFilter::Kind::Project)
        value = filter.id;
    Json *program = document.find(PROGRAM_KEY);
    if (!program || !program->is_object()) {
        document.set(PROGRAM_KEY, Json::object());
        // Looked up again because the earlier pointer was null or referred to the value just
        // replaced.
        program = document.find(PROGRAM_KEY);
    }
    program->set(CHOSEN_KEY, Json(value));
}

QString file_name_part(const QString &name)
{
    QString part;
    bool gap = false;
    for (const QChar c : name) {
        // A default QChar is null and marks a character with no plain form. Letters outside the
        // cases below, such as é, end up there too and count as a gap.
        QChar plain;
        switch (c.unicode()) {
        case u'ç':
        case u'Ç':
            plain = u'c';
            break;
        // Both pairs of the Turkish i are mapped here by hand or in the case below, so no
        // locale-dependent lowering is involved.
        case u'ğ':
        case u'Ğ':
            plain = u'g';
            break;
        case u'ı':
        case u'I':
        case u'İ':
        case u'i':
            plain = u'i';
            break;
        case u'ö':
        case u'Ö':
            plain = u'o';
            break;
        case u'ş':
        case u'Ş':
            plain = u's';
            break;
        case u'ü':
        case u'Ü':
            plain = u'u';
            break;
        default:
            if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'))
                plain = c;
            else if (c >= u'A' && c <= u'Z')
                plain = c.toLower();
        }
        if (plain.isNull()) {
            gap = true;
            continue;
        }
        // The underscore is written only when a kept character follows a gap, so none can stand at
        // the end, and the test for an empty part prevents one at the start. " Etap - 2." gives
        // "etap_2"; a name without usable characters gives an empty text.
        if (gap && !part.isEmpty())
            part += u'_';
        gap = false;
        part += plain;
    }
    return part;
}
