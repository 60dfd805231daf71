#pragma once

#include "core/json.h"
#include "core/record_history.h"

#include <QString>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

// Filing records under projects.
//
// A project gets a stable identifier, the member "proje_id" at the end of its
// record, the first time a record is filed under it; renaming the project
// keeps it. A record filed under a project holds the same member as its last
// one. Records without the member belong to no project, and so do records
// whose id names no project of the register (a deleted or a foreign
// project): their member is kept as it is. A document that never used
// projects holds no such member anywhere.

// The member that holds a project's id, in the project and in its records.
inline constexpr std::string_view PROJECT_ID = "proje_id";

// The collections whose records can be filed under a project.
const std::vector<std::string_view> &filed_collections();

// The id that a project or record holds; empty when it holds none (or one
// that is no text, which only a hand-edited file has).
std::string project_id_of(const Json &record);

// The ids of the projects of the document's register, those that have one.
std::vector<std::string> project_ids(const Json &document);

// The project at `position` of the register (entries that are no records
// count as positions too) under the name the chooser shows: its "Proje Adı",
// or "(adsız proje N)" when that is empty or blank, N counting the register's
// records from 1.
QString project_label(const Json &projects, std::size_t position);
// Every project record's position and label, in the register's order: what
// project_label gives each, in one pass over the register.
std::vector<std::pair<std::size_t, QString>> project_labels(const Json &projects);

// Gives the project at `position` of the register its id when it has none,
// appended at the end of its record: a short random text (from `random_text`,
// tried again until no project of the document holds it). Returns the id;
// empty when there is no project record at `position`.
std::string give_project_id(Json &document, std::size_t position, const std::function<std::string()> &random_text = {});

// A project's "İlerleme %" as a number from 0 to 100: the typed text read as
// a Turkish number ("40", "62,5", with or without a "%" before or after it;
// of an ambiguous "12.500" the decimal reading, the other being past 100), or
// a number stored as such. Empty for any other text, a missing field or a
// value outside 0 to 100.
std::optional<double> project_progress(const Json &project);
// The same for the project's "İlerleme %" value itself (null when missing).
std::optional<double> progress_value(const Json *typed);

// Which records a page shows: every record, the records of no project, or
// those of one project.
struct ProjectFilter {
    enum class Kind { All, Projectless, Project };
    Kind kind = Kind::All;
    std::string id; // for Kind::Project

    static ProjectFilter all() { return {}; }
    static ProjectFilter projectless() { return {Kind::Projectless, {}}; }
    static ProjectFilter project(std::string id) { return {Kind::Project, std::move(id)}; }
};

// A set of project ids, for asking of each record of a collection whether
// its id is one of them: a lookup costs the same however many ids it holds.
class ProjectIdSet {
public:
    ProjectIdSet() = default;
    explicit ProjectIdSet(const std::vector<std::string> &ids);

    bool contains(std::string_view id) const;
    bool empty() const { return ids_.empty(); }

private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view id) const { return std::hash<std::string_view>()(id); }
    };
    std::unordered_set<std::string, Hash, std::equal_to<>> ids_;
};

// Whether `record` is shown under `filter`, `known_ids` being the ids of the
// register's projects (project_ids).
bool shown_under(const Json &record, const ProjectFilter &filter, const ProjectIdSet &known_ids);

// The positions of the collection's records shown under `filter`, in order.
std::vector<std::size_t> positions_shown_under(const Json *collection, const ProjectFilter &filter,
                                               const std::vector<std::string> &known_ids);
std::vector<std::size_t> positions_shown_under(const Json *collection, const ProjectFilter &filter,
                                               const ProjectIdSet &known_ids);

// An import's records in place of those shown under `filter` (the last
// take-off of one project, or of the records of no project): those go, and
// `records` (a list) follow the rest at the end, in their order, each filed
// under the filter's project, or of no project. Under Kind::All the
// collection becomes `records` as they are. A collection that is no list
// becomes the new list.
void replace_records_under(Json &collection, const ProjectFilter &filter, const std::vector<std::string> &known_ids,
                           Json records);

// The record filed under the project `id`: its "proje_id" set to `id` as its
// last member. With an empty `id`, the record of no project: without the
// member. Other members keep their order.
Json filed_under(Json record, std::string_view id);

// How many records of the filed collections hold `id`.
std::size_t records_filed_under(const Json &document, std::string_view id);

// Deleting a project's records with it ("Kayıtlarıyla Sil"), or keeping them
// as records of no project ("Yalnızca Projeyi Sil"), across the filed
// collections. Returns how many records were removed or changed.
std::size_t remove_records_of(Json &document, std::string_view id);
std::size_t unfile_records_of(Json &document, std::string_view id);

// Deleting the projects at `positions` of the register (ascending): the ids
// whose records lose their project, those of the deleted projects that no
// remaining project holds too (a copied record may share one), each once.
std::vector<std::string> ids_left_by_deleting(const Json &document, const std::vector<std::size_t> &positions);

// How many records of the filed collections hold one of `ids`.
std::size_t records_filed_under(const Json &document, const std::vector<std::string> &ids);

// What deleting projects does to the records filed under `ids`: each filed
// collection that holds such records is replaced whole, without them
// (`with_records`) or with them as records of no project, their "proje_id"
// dropped and every other member as it was. Collections without such records
// are not named.
std::vector<CompanionChange> record_changes_of_deleting(const Json &document, const std::vector<std::string> &ids,
                                                        bool with_records);

// The chosen project kept in the document under "tarvelo": "secili_proje".
// Every record is shown until the user has chosen; the member is written
// only then.
ProjectFilter chosen_filter(const Json &document);
void choose_filter(Json &document, const ProjectFilter &filter);

// A project's name as part of a file name: ASCII letters and digits in lower
// case, Turkish letters mapped to their plain ones (ç c, ğ g, ı i, İ i, ö o,
// ş s, ü u), every other run of characters one "_", none at either end
// ("Kadıköy Konut Projesi" gives "kadikoy_konut_projesi").
QString file_name_part(const QString &name);
