/*
 * Checks the rules that tie records to projects by the proje_id member: handing out ids, labels,
 * filtering, filing, deleting, importing, reading progress, the remembered filter and file name
 * parts. Most tests start from the small document of sample_document(), parsed anew each time, so
 * a change made by one test can't reach another. Results are compared as written JSON text, which
 * makes the order of members count as well as their values. A larger generated register then
 * checks the library's lookups against plain searches written out here.
 */
#include "core/json.h"
#include "core/projects.h"
#include "core/record_document.h"

#include <QtTest>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <string>

// Lets a ProjectFilter be a column type for QTest::addColumn and QFETCH. The macro has to stand at
// global scope, outside the namespace below.
Q_DECLARE_METATYPE(ProjectFilter)

class TestProjects : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void a_project_gets_its_id_once_at_the_end_of_its_record();
    void a_new_id_is_unique_in_the_document();
    // Qt Test pairs a slot with the one of the same name plus _data, and runs it once for each row
    // that one adds. Rename both together, or QFETCH finds no table.
    void project_labels_data();
    void project_labels();
    void records_shown_under_a_filter_data();
    void records_shown_under_a_filter();
    void filing_keeps_the_other_members_in_order();
    void deleting_a_project_with_or_without_its_records();
    void progress_reads_as_a_number_from_0_to_100_data();
    void progress_reads_as_a_number_from_0_to_100();
    void ids_left_by_deleting_projects_data();
    void ids_left_by_deleting_projects();
    void record_changes_of_deleting_projects();
    void many_projects_give_what_a_search_of_every_id_gives_data();
    void many_projects_give_what_a_search_of_every_id_gives();
    void an_import_replaces_the_records_under_a_filter_data();
    void an_import_replaces_the_records_under_a_filter();
    void the_choice_is_kept_in_the_document_once_made_data();
    void the_choice_is_kept_in_the_document_once_made();
    void file_name_parts_data();
    void file_name_parts();
};

namespace {

Json parsed(const char *text)
{
    // qFatal ends the program, so a mistyped fixture stops the run with its text and the empty
    // optional is never read.
    const std::optional<Json> json = parse_json(text);
    if (!json)
        qFatal("bad fixture: %s", text);
    return *json;
}

std::string written(const Json &json) { return write_json(json, "\n"); }

// Three projects (one without a name) and records of every kind of filing:
// under p1, under p2, of no project, and under a project that is gone.
Json sample_document()
{
    // The tests rely on these positions: the text entry takes 1, so "Ankara Okul", the project
    // without an id, is at 3. Two records under p1 count as filed, one in daily and one in
    // hakedis; the one in "unknown" doesn't, as that is no filed collection. The bare 7 in daily
    // stands for an entry that is no record.
    return parsed(R"({
      "projects": [
        {"Proje Adı": "Kadıköy Konut Projesi", "İlerleme %": "40", "proje_id": "p1"},
        "not a record",
        {"Proje Adı": "  ", "proje_id": "p2"},
        {"Proje Adı": "Ankara Okul"}
      ],
      "daily": [{"Tarih": "01.12.2026", "proje_id": "p1"}, {"Tarih": "02.12.2026"}, 7],
      "metraj": [{"Poz": "A", "Toplam": 1.0, "proje_id": "gone"}, {"Poz": "B", "proje_id": "p2"}],
      "hakedis": [{"Dönem": "Kasım 2026", "proje_id": "p1"}],
      "dxf": [],
      "unknown": [{"proje_id": "p1"}]
    })");
}

} // namespace

void TestProjects::a_project_gets_its_id_once_at_the_end_of_its_record()
{
    Json document = sample_document();
    // Only one id is on hand, and calling next again would read the front of an empty queue. The
    // later calls must therefore answer from the document, or give up, without asking for a new
    // id.
    std::deque<std::string> ids = {"k7m2x9qa"};
    const auto next = [&ids] {
        std::string id = ids.front();
        ids.pop_front();
        return id;
    };
    // Comparing as QString lets a failed QCOMPARE print both values.
    QCOMPARE(QString::fromStdString(give_project_id(document, 3, next)), QStringLiteral("k7m2x9qa"));
    const Json &project = document.find("projects")->items()[3];
    QCOMPARE(project.members().back().first, std::string(PROJECT_ID));
    QCOMPARE(project.members().front().first, std::string("Proje Adı"));
    // Asked again, or after a rename, the project keeps it.
    document.find("projects")->items()[3].set("Proje Adı", Json("Ankara Lise"));
    QCOMPARE(QString::fromStdString(give_project_id(document, 3, next)), QStringLiteral("k7m2x9qa"));
    QCOMPARE(QString::fromStdString(give_project_id(document, 0, next)), QStringLiteral("p1"));
    // A position that holds no project record gets none.
    QVERIFY(give_project_id(document, 1, next).empty());
    // The list has four entries, so 9 is past its end; the answer is an empty id, not a new
    // project.
    QVERIFY(give_project_id(document, 9, next).empty());
}

void TestProjects::a_new_id_is_unique_in_the_document()
{
    Json document = sample_document();
    // The first two are taken by other projects, the third stands for
    // "no project": the fourth is the id.
    std::deque<std::string> ids = {"p1", "p2", "(projesiz)", "", "fresh"};
    const std::string id = give_project_id(document, 3, [&ids] {
        std::string next = ids.front();
        ids.pop_front();
        return next;
    });
    QCOMPARE(QString::fromStdString(id), QStringLiteral("fresh"));
    // An empty queue shows that the earlier candidates were all drawn and refused before "fresh"
    // was taken.
    QVERIFY(ids.empty());

    // The program's own ids: eight characters, different each time.
    Json plain = parsed(R"({"projects": [{"Proje Adı": "a"}, {"Proje Adı": "b"}]})");
    // Without a third argument give_project_id makes the id itself.
    const std::string first = give_project_id(plain, 0);
    const std::string second = give_project_id(plain, 1);
    QCOMPARE(first.size(), std::size_t{8});
    QVERIFY(first != second);
    // Reading the ids back shows that each was written into its own project, and that project_ids
    // follows the order of the register.
    QCOMPARE(project_ids(plain), (std::vector<std::string>{first, second}));
}

void TestProjects::project_labels_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("label");
    QTest::newRow("named") << 0 << QStringLiteral("Kadıköy Konut Projesi");
    // N counts the records: the text entry before it is no project.
    QTest::newRow("blank name") << 2 << QStringLiteral("(adsız proje 2)");
    // A position without a project record gives an empty label, not a numbered placeholder.
    QTest::newRow("no record there") << 1 << QString();
    QTest::newRow("past the end") << 8 << QString();
}

void TestProjects::project_labels()
{
    QFETCH(int, position);
    QFETCH(QString, label);
    const Json document = sample_document();
    const Json &projects = *document.find("projects");
    QCOMPARE(project_label(projects, static_cast<std::size_t>(position)), label);
    // All in one pass: each record's the same.
    for (const auto &[at, each] : ::project_labels(projects))
        QCOMPARE(each, project_label(projects, at));
    // The leading :: picks the free function, since inside the class the plain name means this
    // slot. The size check catches a record that the pass left out, which the loop above can't
    // notice.
    QCOMPARE(::project_labels(projects).size(), record_positions(&projects).size());
    const Json unnamed = parsed(R"([{"İşveren": "TOKİ"}])");
    // A project that lacks the name member is labelled like one whose name is blank. The function
    // takes the list itself, so no document is needed around it.
    QCOMPARE(project_label(unnamed, 0), QStringLiteral("(adsız proje 1)"));
}

void TestProjects::records_shown_under_a_filter_data()
{
    QTest::addColumn<ProjectFilter>("filter");
    QTest::addColumn<QString>("collection");
    QTest::addColumn<std::vector<std::size_t>>("positions");
    // Even the filter for everything leaves out position 2 of daily, the bare 7, because only
    // records are shown.
    QTest::newRow("all") << ProjectFilter::all() << QStringLiteral("daily") << std::vector<std::size_t>{0, 1};
    QTest::newRow("p1 daily") << ProjectFilter::project("p1") << QStringLiteral("daily") << std::vector<std::size_t>{0};
    QTest::newRow("p1 bill") << ProjectFilter::project("p1") << QStringLiteral("metraj") << std::vector<std::size_t>{};
    QTest::newRow("p2 bill") << ProjectFilter::project("p2") << QStringLiteral("metraj") << std::vector<std::size_t>{1};
    QTest::newRow("projectless daily") << ProjectFilter::projectless() << QStringLiteral("daily")
                                       << std::vector<std::size_t>{1};
    // An id that names no project counts as no project, and keeps its text.
    QTest::newRow("projectless bill") << ProjectFilter::projectless() << QStringLiteral("metraj")
                                      << std::vector<std::size_t>{0};
    // A project filter compares the id text without asking whether the project exists. The same
    // metraj record, at position 0, is thus found both here and under the projectless filter of
    // the row above.
    QTest::newRow("a project that is gone")
        << ProjectFilter::project("gone") << QStringLiteral("metraj") << std::vector<std::size_t>{0};
    QTest::newRow("empty id") << ProjectFilter::project("") << QStringLiteral("daily") << std::vector<std::size_t>{};
}

void TestProjects::records_shown_under_a_filter()
{
    QFETCH(ProjectFilter, filter);
    QFETCH(QString, collection);
    QFETCH(std::vector<std::size_t>, positions);
    const Json document = sample_document();
    // The list of known ids is what lets the projectless filter tell an id whose project is gone
    // from one still in use.
    QCOMPARE(positions_shown_under(document.find(collection.toStdString()), filter, project_ids(document)), positions);
}

void TestProjects::filing_keeps_the_other_members_in_order()
{
    const Json record = parsed(R"({"proje_id": "old", "Tarih": "x", "Hava": "y", "extra": [1]})");
    // The old id stood first, yet the new one ends up last: the member is taken out and added
    // again, while the others keep their order.
    QCOMPARE(written(filed_under(record, "p2")),
             written(parsed(R"({"Tarih": "x", "Hava": "y", "extra": [1], "proje_id": "p2"})")));
    QCOMPARE(written(filed_under(record, "")), written(parsed(R"({"Tarih": "x", "Hava": "y", "extra": [1]})")));
    // An entry that is no record comes back unchanged, so a whole list can be passed through
    // without sorting such entries out first.
    QCOMPARE(filed_under(Json(7), "p1"), Json(7));
    // An id counts only when it is text; the number 5 reads as no id.
    QCOMPARE(QString::fromStdString(project_id_of(parsed(R"({"proje_id": 5})"))), QString());
}

void TestProjects::deleting_a_project_with_or_without_its_records()
{
    Json keep_records = sample_document();
    QCOMPARE(records_filed_under(keep_records, "p1"), std::size_t{2}); // not the unknown collection's
    // Unfiling takes away the proje_id member and leaves the record in its list, so daily still
    // has its three entries below.
    QCOMPARE(unfile_records_of(keep_records, "p1"), std::size_t{2});
    QCOMPARE(records_filed_under(keep_records, "p1"), std::size_t{0});
    QCOMPARE(written(*keep_records.find("daily")),
             written(parsed(R"([{"Tarih": "01.12.2026"}, {"Tarih": "02.12.2026"}, 7])")));
    QCOMPARE(written(*keep_records.find("unknown")), written(*sample_document().find("unknown")));

    Json with_records = sample_document();
    QCOMPARE(remove_records_of(with_records, "p1"), std::size_t{2});
    // The record under p1 goes, while the 7 stays, since an entry that is no record belongs to no
    // project.
    QCOMPARE(written(*with_records.find("daily")), written(parsed(R"([{"Tarih": "02.12.2026"}, 7])")));
    // The collection stays in the document as an empty list; its key isn't removed with the last
    // record.
    QCOMPARE(with_records.find("hakedis")->items().size(), std::size_t{0});
    QCOMPARE(written(*with_records.find("metraj")), written(*sample_document().find("metraj")));
    QCOMPARE(remove_records_of(with_records, ""), std::size_t{0});
}

void TestProjects::progress_reads_as_a_number_from_0_to_100_data()
{
    QTest::addColumn<QByteArray>("project");
    QTest::addColumn<double>("progress"); // -1: none

    QTest::newRow("whole") << QByteArray(R"({"İlerleme %": "40"})") << 40.0;
    QTest::newRow("decimal comma") << QByteArray(R"({"İlerleme %": "62,5"})") << 62.5;
    QTest::newRow("decimal point") << QByteArray(R"({"İlerleme %": "62.5"})") << 62.5;
    QTest::newRow("sign before, blanks") << QByteArray(R"({"İlerleme %": " % 30 "})") << 30.0;
    QTest::newRow("sign after") << QByteArray(R"({"İlerleme %": "30%"})") << 30.0;
    // A point before three digits could also group thousands, giving 12500. The decimal reading
    // wins here, so the value is 12.5 and lies in range.
    QTest::newRow("ambiguous: the decimal reading") << QByteArray(R"({"İlerleme %": "12.500"})") << 12.5;
    QTest::newRow("ends") << QByteArray(R"({"İlerleme %": "100"})") << 100.0;
    QTest::newRow("zero") << QByteArray(R"({"İlerleme %": "0"})") << 0.0;
    QTest::newRow("a stored number") << QByteArray(R"({"İlerleme %": 75})") << 75.0;
    QTest::newRow("a stored double") << QByteArray(R"({"İlerleme %": 7.5})") << 7.5;
    // The upper bound is exact: a value just past 100 gives no progress and isn't cut down to 100.
    QTest::newRow("past 100") << QByteArray(R"({"İlerleme %": "100,01"})") << -1.0;
    QTest::newRow("negative") << QByteArray(R"({"İlerleme %": "-1"})") << -1.0;
    // With the point as grouping and the comma as decimal mark this would be 1250.5, which is past
    // 100, so there is no progress either way.
    QTest::newRow("grouped thousands") << QByteArray(R"({"İlerleme %": "1.250,5"})") << -1.0;
    QTest::newRow("words") << QByteArray(R"({"İlerleme %": "bitti"})") << -1.0;
    QTest::newRow("two signs") << QByteArray(R"({"İlerleme %": "%40%"})") << -1.0;
    QTest::newRow("nan") << QByteArray(R"({"İlerleme %": "nan"})") << -1.0;
    // The parser accepts a bare NaN, so the range check has to refuse it. NaN compares false with
    // both bounds, and a test written as "below 0 or above 100" would let it through.
    QTest::newRow("stored NaN") << QByteArray(R"({"İlerleme %": NaN})") << -1.0;
    QTest::newRow("empty") << QByteArray(R"({"İlerleme %": ""})") << -1.0;
    // The 40 stands in the name, which shows that no other member is searched for a number.
    QTest::newRow("missing") << QByteArray(R"({"Proje Adı": "40"})") << -1.0;
    QTest::newRow("of another kind") << QByteArray(R"({"İlerleme %": [40]})") << -1.0;
}

void TestProjects::progress_reads_as_a_number_from_0_to_100()
{
    QFETCH(QByteArray, project);
    QFETCH(double, progress);

    const std::optional<double> read = project_progress(parsed(project.constData()));
    // A negative expectation stands for "no value". value_or(0) only serves the failure message,
    // which shows the number that was read by mistake.
    if (progress < 0) {
        QVERIFY2(!read, qPrintable(QString::number(read.value_or(0))));
        return;
    }
    // QVERIFY leaves the function when it fails, so the optional is read below only if it holds a
    // value.
    QVERIFY(read);
    QCOMPARE(*read, progress);
}

void TestProjects::ids_left_by_deleting_projects_data()
{
    QTest::addColumn<QByteArray>("projects");
    QTest::addColumn<QList<int>>("positions");
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<int>("records"); // filed under them in sample_document()

    const QByteArray three = R"([{"proje_id": "p1"}, "x", {"proje_id": "p2"}, {"Proje Adı": "Ankara Okul"}])";
    QTest::newRow("one project") << three << QList<int>{0} << QStringList{"p1"} << 2;
    // p1 has two records and p2 has one, in metraj, which makes 3.
    QTest::newRow("two, in register order") << three << QList<int>{0, 2} << QStringList{"p1", "p2"} << 3;
    QTest::newRow("a project without an id") << three << QList<int>{3} << QStringList{} << 0;
    QTest::newRow("an entry that is no record") << three << QList<int>{1} << QStringList{} << 0;
    // Position 0 still holds p1 after position 1 is deleted, so the id isn't left behind and its
    // records stay filed under a living project.
    QTest::newRow("an id a remaining project holds too")
        << QByteArray(R"([{"proje_id": "p1"}, {"proje_id": "p1"}])") << QList<int>{1} << QStringList{} << 0;
    // Now no holder of p1 remains. The id is listed once, and its records count as 2, not 4.
    QTest::newRow("both holders of an id, counted once")
        << QByteArray(R"([{"proje_id": "p1"}, {"proje_id": "p1"}])") << QList<int>{0, 1} << QStringList{"p1"} << 2;
    QTest::newRow("an id no record holds") << QByteArray(R"([{"proje_id": "yeni"}])") << QList<int>{0}
                                           << QStringList{"yeni"} << 0;
}

void TestProjects::ids_left_by_deleting_projects()
{
    QFETCH(QByteArray, projects);
    QFETCH(QList<int>, positions);
    QFETCH(QStringList, ids);
    QFETCH(int, records);

    Json document = sample_document();
    // Only the register is replaced. The records of sample_document() stay, and the records column
    // counts on them.
    document.set("projects", parsed(projects.constData()));
    const std::vector<std::size_t> at(positions.begin(), positions.end());
    const std::vector<std::string> left = ids_left_by_deleting(document, at);
    QStringList found;
    for (const std::string &id : left)
        found.append(QString::fromStdString(id));
    QCOMPARE(found, ids);
    QCOMPARE(records_filed_under(document, left), std::size_t(records));
}

namespace {

// A register of `projects` projects (every `without_id`-th without an id,
// every `twice`-th holding its predecessor's id again) and records in each
// filed collection: under a project, of no project, under an id no project
// holds, and entries that are no records.
Json many_projects(int projects, int records, int without_id, int twice)
{
    Json document = Json::object();
    Json registered = Json::array();
    for (int i = 0; i < projects; ++i) {
        Json project = Json::object();
        project.set("Proje Adı", Json("P" + std::to_string(i)));
        // Project 0 never gets an id, because 0 % without_id is 0; with without_id 1 no project
        // gets one. With twice 3, project 3 is given p2 and so shares it with project 2. Both
        // divisors must be above zero.
        if (i % without_id != 0)
            project = filed_under(std::move(project), "p" + std::to_string(i % twice == 0 && i > 0 ? i - 1 : i));
        registered.push_back(std::move(project));
    }
    document.set("projects", std::move(registered));
    for (std::string_view key : filed_collections()) {
        Json collection = Json::array();
        for (int i = 0; i < records; ++i) {
            Json record = Json::object();
            // The running number makes each record different, so a lost or reordered record shows
            // up in the written text.
            record.set("Sıra", Json(static_cast<std::int64_t>(i)));
            // The order of these tests matters: 17 fits both 17 % 7 == 3 and 17 % 5 == 2 and
            // becomes a bare number. The last branch spreads records over the ids: with 600
            // projects, record 4 goes to p124. Adding 3 to the divisor yields some ids past the
            // register, p600 to p602, and avoids a division by zero when there are no projects.
            if (i % 7 == 3)
                collection.push_back(Json(static_cast<std::int64_t>(i))); // no record
            else if (i % 5 == 1)
                collection.push_back(std::move(record)); // of no project
            else if (i % 5 == 2)
                collection.push_back(filed_under(std::move(record), "yabanci" + std::to_string(i)));
            else
                collection.push_back(filed_under(std::move(record), "p" + std::to_string((i * 31) % (projects + 3))));
        }
        document.set(key, std::move(collection));
    }
    return document;
}

bool listed(const std::vector<std::string> &ids, const std::string &id)
{
    // A plain search in list order, so the expected results don't depend on ProjectIdSet.
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

bool held_record(const Json &entry, const std::vector<std::string> &ids)
{
    // The bare numbers that many_projects mixes in are ruled out before an id is asked for.
    return entry.is_object() && listed(ids, project_id_of(entry));
}

} // namespace

void TestProjects::many_projects_give_what_a_search_of_every_id_gives_data()
{
    QTest::addColumn<int>("projects");
    QTest::addColumn<int>("records");
    QTest::addColumn<int>("without_id");
    QTest::addColumn<int>("twice");
    QTest::addColumn<int>("deleted_every");

    QTest::newRow("no projects") << 0 << 40 << 1 << 1000 << 1;
    // The single project is number 0 and so has no id: the list of known ids is empty here too.
    QTest::newRow("one project") << 1 << 40 << 1000 << 1000 << 1;
    QTest::newRow("every project without an id") << 20 << 60 << 1 << 1000 << 2;
    QTest::newRow("many projects, some without an id") << 600 << 900 << 9 << 1000 << 4;
    // With every third project sharing an id and every fifth deleted, position 5 goes but 6 still
    // holds p5, so p5 isn't left behind. Position 10 is the only holder of p10, which is.
    QTest::newRow("many projects sharing ids") << 600 << 900 << 1000 << 3 << 5;
    QTest::newRow("every project deleted") << 150 << 300 << 11 << 4 << 1;
}

// The lookups by set give what a search of the id lists gives, in the same
// order, however the ids repeat or are missing.
void TestProjects::many_projects_give_what_a_search_of_every_id_gives()
{
    QFETCH(int, projects);
    QFETCH(int, records);
    QFETCH(int, without_id);
    QFETCH(int, twice);
    QFETCH(int, deleted_every);

    const Json document = many_projects(projects, records, without_id, twice);
    const std::vector<std::string> known = project_ids(document);
    std::vector<std::size_t> deleted;
    // The step has to be at least 1, or this loop would never end. With 4, positions 0, 4, 8 and
    // so on are deleted.
    for (std::size_t position = 0; position < std::size_t(projects); position += std::size_t(deleted_every))
        deleted.push_back(position);
    std::vector<std::string> gone = ids_left_by_deleting(document, deleted);
    gone.push_back("yabanci2"); // no project holds it
    if (!gone.empty())
        gone.push_back(gone.front()); // named twice

    // Counted once per record, so the library's count below must not grow because gone names its
    // first id twice.
    std::size_t filed = 0;
    for (std::string_view key : filed_collections()) {
        const Json *collection = document.find(key);
        std::vector<std::size_t> projectless;
        std::vector<std::size_t> of_first;
        for (std::size_t position : record_positions(collection)) {
            const std::string id = project_id_of(collection->items()[position]);
            // No id and an id that no project holds both count as projectless, like the records
            // filed under yabanci ids.
            if (id.empty() || !listed(known, id))
                projectless.push_back(position);
            if (!known.empty() && id == known.front())
                of_first.push_back(position);
            if (listed(gone, id))
                ++filed;
        }
        QCOMPARE(positions_shown_under(collection, ProjectFilter::projectless(), known), projectless);
        // The overload that takes a ready-made set must agree with the one that takes the list.
        QCOMPARE(positions_shown_under(collection, ProjectFilter::projectless(), ProjectIdSet(known)), projectless);
        if (!known.empty())
            QCOMPARE(positions_shown_under(collection, ProjectFilter::project(known.front()), known), of_first);
    }
    QCOMPARE(records_filed_under(document, gone), filed);

    for (const bool with_records : {true, false}) {
        const std::vector<CompanionChange> changes = record_changes_of_deleting(document, gone, with_records);
        // The place in changes where the next touched collection is expected. The changes must
        // come in the order of filed_collections().
        std::size_t named = 0;
        for (std::string_view key : filed_collections()) {
            const Json &before = *document.find(key);
            Json::Array after;
            bool touched = false;
            for (const Json &entry : before.items()) {
                if (!held_record(entry, gone))
                    after.push_back(entry);
                else {
                    touched = true;
                    // Filing under an empty id drops the member, so the record stays in its place
                    // as one of no project.
                    if (!with_records)
                        after.push_back(filed_under(entry, {}));
                }
            }
            // A collection without such records must have no change at all, so named stays where
            // it is.
            if (!touched)
                continue;
            // Guards the indexing below: on failure the function returns before reading past the
            // end.
            QVERIFY(named < changes.size());
            QCOMPARE(QString::fromStdString(changes[named].key), QString::fromUtf8(key.data(), int(key.size())));
            QCOMPARE(written(changes[named].before), written(before));
            QCOMPARE(written(changes[named].after), written(Json(std::move(after))));
            ++named;
        }
        // Catches changes beyond the expected ones, which the loop never looks at.
        QCOMPARE(changes.size(), named);
    }

    // One project's records, removed or kept as records of no project.
    const std::string &one = gone.front();
    const std::size_t of_one = records_filed_under(document, one);
    std::size_t searched = 0;
    for (std::string_view key : filed_collections())
        for (const Json &entry : document.find(key)->items())
            searched += held_record(entry, {one}) ? 1 : 0;
    QCOMPARE(of_one, searched);
    // Both calls change the document they are given, so each works on its own copy and the
    // original stays there to compare with.
    Json removed = document;
    QCOMPARE(remove_records_of(removed, one), of_one);
    QCOMPARE(records_filed_under(removed, one), std::size_t{0});
    Json unfiled = document;
    QCOMPARE(unfile_records_of(unfiled, one), of_one);
    QCOMPARE(records_filed_under(unfiled, one), std::size_t{0});
    for (std::string_view key : filed_collections()) {
        // Each list must shrink by exactly the records held under the id, so a total that is right
        // but taken from the wrong collection fails here.
        QCOMPARE(removed.find(key)->items().size(), document.find(key)->items().size()
                     - std::size_t(std::count_if(document.find(key)->items().begin(), document.find(key)->items().end(),
                                                 [&](const Json &entry) { return held_record(entry, {one}); })));
        QCOMPARE(unfiled.find(key)->items().size(), document.find(key)->items().size());
    }
}

void TestProjects::record_changes_of_deleting_projects()
{
    const Json document = sample_document();
    for (const bool with_records : {true, false}) {
        const std::vector<CompanionChange> changes = record_changes_of_deleting(document, {"p1", "gone"}, with_records);
        QStringList keys;
        for (const CompanionChange &change : changes) {
            keys.append(QString::fromStdString(change.key));
            QCOMPARE(written(change.before), written(*document.find(change.key)));
        }
        // Only the filed collections that hold such records.
        QCOMPARE(keys, QStringList({"daily", "metraj", "hakedis"}));
        // The comparison of keys has already fixed the number of changes at three, so the indexes
        // 0 to 2 used below exist.
        const auto after = [&](int i) { return written(changes[std::size_t(i)].after); };
        if (with_records) {
            QCOMPARE(after(0), written(parsed(R"([{"Tarih": "02.12.2026"}, 7])")));
            QCOMPARE(after(1), written(parsed(R"([{"Poz": "B", "proje_id": "p2"}])")));
            QCOMPARE(after(2), written(parsed("[]")));
        } else {
            QCOMPARE(after(0), written(parsed(R"([{"Tarih": "01.12.2026"}, {"Tarih": "02.12.2026"}, 7])")));
            QCOMPARE(after(1), written(parsed(R"([{"Poz": "A", "Toplam": 1.0}, {"Poz": "B", "proje_id": "p2"}])")));
            QCOMPARE(after(2), written(parsed(R"([{"Dönem": "Kasım 2026"}])")));
        }
    }
    QVERIFY(record_changes_of_deleting(document, {}, true).empty());
    // An id that no record carries gives no changes, just like an empty list of ids.
    QVERIFY(record_changes_of_deleting(document, {"p3"}, false).empty());
}

void TestProjects::an_import_replaces_the_records_under_a_filter_data()
{
    QTest::addColumn<ProjectFilter>("filter");
    QTest::addColumn<QByteArray>("after");

    // A piece of a JSON list, not valid by itself; a row below joins it between two other pieces.
    const QByteArray kept_for_p2 = R"({"L": "b", "proje_id": "p2"}, "x", )";
    // The p1 record is taken out, the rest keep their order, and the imported ones follow at the
    // end. Each is filed under p1 whatever it held before: n2 arrives with p9 and leaves with p1,
    // now behind X.
    QTest::newRow("a project") << ProjectFilter::project("p1")
                               << QByteArray(R"([{"L": "b", "proje_id": "p2"}, "x", {"L": "c"}, {"L": "d", "proje_id": "gone"},
                                                 {"L": "n1", "proje_id": "p1"}, {"L": "n2", "X": 1, "proje_id": "p1"}])");
    // Both "c", without an id, and "d", whose project is gone, are replaced. The imported records
    // lose any id they brought, so n2 no longer has p9.
    QTest::newRow("records of no project, a gone project's among them")
        << ProjectFilter::projectless()
        << QByteArray(R"([{"L": "a", "proje_id": "p1"}, {"L": "b", "proje_id": "p2"}, "x", {"L": "n1"}, {"L": "n2", "X": 1}])");
    QTest::newRow("a project without records") << ProjectFilter::project("p3")
                                               << QByteArray(R"([{"L": "a", "proje_id": "p1"}, )" + kept_for_p2
                                                             + R"({"L": "c"}, {"L": "d", "proje_id": "gone"},
                                                  {"L": "n1", "proje_id": "p3"}, {"L": "n2", "X": 1, "proje_id": "p3"}])");
    // Here even the text entry "x" goes, and n2 keeps p9 in its old place, although no known
    // project has that id.
    QTest::newRow("every record: the import alone, as it is")
        << ProjectFilter::all() << QByteArray(R"([{"L": "n1"}, {"L": "n2", "proje_id": "p9", "X": 1}])");
}

void TestProjects::an_import_replaces_the_records_under_a_filter()
{
    QFETCH(ProjectFilter, filter);
    QFETCH(QByteArray, after);

    Json collection = parsed(R"([{"L": "a", "proje_id": "p1"}, {"L": "b", "proje_id": "p2"}, "x", {"L": "c"},
                                 {"L": "d", "proje_id": "gone"}])");
    replace_records_under(collection, filter, {"p1", "p2", "p3"},
                          parsed(R"([{"L": "n1"}, {"L": "n2", "proje_id": "p9", "X": 1}])"));
    QCOMPARE(written(collection), written(parsed(after.constData())));

    // A value that isn't a list is replaced by one, under each of the filters.
    Json no_list = parsed(R"({"L": "a"})");
    replace_records_under(no_list, filter, {}, parsed("[]"));
    QCOMPARE(written(no_list), written(parsed("[]")));
}

void TestProjects::the_choice_is_kept_in_the_document_once_made_data()
{
    QTest::addColumn<ProjectFilter>("filter");
    QTest::addColumn<QString>("stored");
    QTest::newRow("a project") << ProjectFilter::project("p2") << QStringLiteral("p2");
    // This marker is stored where a project's id would stand. A project with it as its id would be
    // read back as "no project", so give_project_id must refuse it.
    QTest::newRow("no project") << ProjectFilter::projectless() << QStringLiteral("(projesiz)");
    QTest::newRow("every project") << ProjectFilter::all() << QString();
}

void TestProjects::the_choice_is_kept_in_the_document_once_made()
{
    QFETCH(ProjectFilter, filter);
    QFETCH(QString, stored);
    Json document = parsed(R"({"projects": [], "daily": []})");
    // A document in which nothing was chosen yet shows every record.
    QCOMPARE(chosen_filter(document).kind, ProjectFilter::Kind::All);
    const std::string before = written(document);
    choose_filter(document, filter);
    // The written document ends in a line break and a closing brace. Cutting these two characters
    // and adding the new member shows that the choice goes in last and leaves all the text before
    // it unchanged.
    QCOMPARE(QString::fromStdString(written(document)),
             QString::fromStdString(before.substr(0, before.size() - 2))
                 + QStringLiteral(",\n  \"tarvelo\": {\n    \"secili_proje\": \"%1\"\n  }\n}").arg(stored));
    // Reading the choice back must give the same kind and id, so the stored text has to tell the
    // three kinds of filter apart.
    const ProjectFilter back = chosen_filter(document);
    QCOMPARE(back.kind, filter.kind);
    QCOMPARE(back.id, filter.id);
}

void TestProjects::file_name_parts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("part");
    QTest::newRow("Turkish letters") << QStringLiteral("Kadıköy Konut Projesi")
                                     << QStringLiteral("kadikoy_konut_projesi");
    QTest::newRow("capitals") << QStringLiteral("İSTANBUL ÇATI IŞIK ĞÜŞÖ") << QStringLiteral("istanbul_cati_isik_guso");
    // A run of blanks and signs becomes a single underscore, and none is left at either end.
    QTest::newRow("punctuation runs") << QStringLiteral("  A&B — 2. Etap!  ") << QStringLiteral("a_b_2_etap");
    // A name without usable characters gives an empty part, so a caller has to be ready for one.
    QTest::newRow("nothing usable") << QStringLiteral("—·—") << QString();
    QTest::newRow("empty") << QString() << QString();
}

void TestProjects::file_name_parts()
{
    QFETCH(QString, name);
    QFETCH(QString, part);
    QCOMPARE(file_name_part(name), part);
}

// Supplies main() and runs the slots. The class with Q_OBJECT is defined in a .cpp file, so the
// moc output has to be included after it, or its meta-object code would be missing when linking.
QTEST_MAIN(TestProjects)
#include "test_projects.moc"
