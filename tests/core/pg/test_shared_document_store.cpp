/*
 * Runs two desks in one process against one server and checks that their documents agree after
 * additions, edits, deletions, undo and redo. A desk's step goes through its store to the server,
 * and the other desk's document follows only when the event loop runs, so the tests wait before
 * they look at the other side. The server and its roles are shared by the tests, but each test
 * starts in a new database. Undo and redo play the same change object backwards and forwards, so a
 * test keeps the object it made.
 */
#include "core/document_store.h"
#include "core/pg/shared_document_store.h"
#include "core/record_history.h"
#include "tests/core/pg/office.h"
#include "tests/support/waits.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

// Two programs' documents on one server, each changed through the store
// interface the pages use.

namespace {

Json project(const char *name) { return Json(Json::Object{{"Proje Adı", name}, {"Konum", "Ankara"}}); }

// A document without the member gives an empty list. Each record must have the name field, since
// it is read without a check.
QStringList names_in(const Json &document)
{
    QStringList out;
    if (const Json *records = document.find("projects"))
        for (const Json &record : records->items())
            out.append(QString::fromStdString(record.find("Proje Adı")->as_string()));
    return out;
}

// One program: its document and the store it goes through.
struct Desk {
    // The store works on this very document and changes it in place. It is declared first so that
    // it outlives the store, and a desk must stay where it is once its store is open.
    Json document;
    std::unique_ptr<SharedDocumentStore> store;

    // With forth false the same change is played backwards, which is how the tests undo.
    ChangeOutcome step(const CollectionChange &change, bool forth = true)
    {
        return store->change(DocumentChange::collection_step("projects", change, forth));
    }
    ChangeOutcome add(const char *name)
    {
        // A new record goes to the end, so its position is the present count, or 0 while the
        // document has no such list.
        const Json *records = document.find("projects");
        const CollectionChange change = CollectionChange::added(records ? records->items().size() : 0, project(name));
        return step(change);
    }
    // Refers into the document, so a test that needs the record after a later change takes a copy.
    // A position past the end throws.
    const Json &record(std::size_t position) const { return document.find("projects")->items().at(position); }
    // Waits until another program's change reached the document.
    bool follows()
    {
        // The spy hears only signals sent from here on. A change that reached the document earlier
        // doesn't count, and the wait would then run out unless another one came.
        QSignalSpy spy(store.get(), &DocumentStore::changed_outside);
        return spy.wait(program_wait_ms);
    }
};

} // namespace

class TestSharedDocumentStore : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QtTest calls initTestCase once and init before each test function, so the costly server
    // start happens once while no test finds another's records.
    void initTestCase() { QVERIFY2(office_.set_up(), qPrintable(office_.error())); }
    void init() { QVERIFY2(office_.new_database(), qPrintable(office_.error())); }

    void additions_from_both_are_kept_in_one_order();
    void an_edit_of_a_version_changed_since_is_a_conflict();
    void undo_of_an_edit_refuses_a_record_changed_since();
    void undo_and_redo_reach_the_record_wherever_it_moved();
    void outside_change_tells_where_each_record_went();
    void company_details_and_a_list_replaced_whole();
    void several_records_replaced_in_one_step_reach_the_other();

private:
    bool open(Desk &desk, const char *user)
    {
        std::unique_ptr<SharedStore> store = office_.open(QString::fromLatin1(user));
        if (!store) {
            // Printed here because the caller's QVERIFY reports only that open returned false, not
            // why.
            qWarning("%s", qPrintable(office_.error()));
            return false;
        }
        desk.store = std::make_unique<SharedDocumentStore>(desk.document, std::move(store));
        return true;
    }

    Office office_;
};

void TestSharedDocumentStore::additions_from_both_are_kept_in_one_order()
{
    Desk ayse, mehmet;
    QVERIFY(open(ayse, "ayse"));
    QVERIFY(open(mehmet, "mehmet"));
    QVERIFY(ayse.add("A1").kept());
    QVERIFY(mehmet.follows());
    QVERIFY(mehmet.add("M1").kept());
    // Ayşe doesn't wait for M1 first. Her document may still hold A1 alone, so her change may name
    // position 1, yet A2 has to end up third.
    QVERIFY(ayse.add("A2").kept());
    // Each sees the other's additions, in the one order the server gave.
    QTRY_COMPARE_WITH_TIMEOUT(names_in(mehmet.document), names_in(ayse.document), program_wait_ms);
    QCOMPARE(names_in(ayse.document), (QStringList{"A1", "M1", "A2"}));
    // The document is the server's, member for member.
    QCOMPARE(ayse.document, ayse.store->store().document());
}

void TestSharedDocumentStore::an_edit_of_a_version_changed_since_is_a_conflict()
{
    Desk ayse, mehmet;
    QVERIFY(open(ayse, "ayse"));
    QVERIFY(open(mehmet, "mehmet"));
    QVERIFY(ayse.add("Köprü").kept());
    QVERIFY(mehmet.follows());

    // Both start from the same version; Ayşe's edit lands first.
    const Json opened = mehmet.record(0);
    const CollectionChange first = CollectionChange::replaced(0, ayse.record(0), project("Ayşe'nin"));
    QVERIFY(ayse.step(first).kept());
    QVERIFY(mehmet.follows());
    // Mehmet's document already shows Ayşe's edit by now. Only the older record carried in this
    // change tells that he started from an earlier version, so the position being right must not
    // be enough.
    const CollectionChange second = CollectionChange::replaced(0, opened, project("Mehmet'in"));
    const ChangeOutcome outcome = mehmet.step(second);
    QCOMPARE(outcome.result, ChangeOutcome::Result::Conflict);
    QCOMPARE(outcome.reason,
             QStringLiteral("Bu kaydı siz düzenlerken başka bir kullanıcı değiştirdi. Güncel hali gösteriliyor."));
    // Nothing lost: the first edit stands, and both show it.
    QCOMPARE(names_in(mehmet.document), QStringList{"Ayşe'nin"});
    QCOMPARE(names_in(ayse.document), QStringList{"Ayşe'nin"});
}

void TestSharedDocumentStore::undo_of_an_edit_refuses_a_record_changed_since()
{
    Desk ayse, mehmet;
    QVERIFY(open(ayse, "ayse"));
    QVERIFY(open(mehmet, "mehmet"));
    QVERIFY(ayse.add("Köprü").kept());
    const CollectionChange edit = CollectionChange::replaced(0, ayse.record(0), project("Viyadük"));
    QVERIFY(ayse.step(edit).kept());
    // Waits for the value and not for one signal, because the addition and the edit are two
    // changes and the first signal may bring only the addition.
    QTRY_COMPARE_WITH_TIMEOUT(names_in(mehmet.document), QStringList{"Viyadük"}, program_wait_ms);
    const CollectionChange his = CollectionChange::replaced(0, mehmet.record(0), project("Tünel"));
    QVERIFY(mehmet.step(his).kept());
    // Ayşe has Mehmet's edit before she undoes, so the refusal below can't come from her document
    // being behind.
    QVERIFY(ayse.follows());
    // Ayşe's undo would take Mehmet's edit away.
    QCOMPARE(ayse.step(edit, false).result, ChangeOutcome::Result::Conflict);
    QCOMPARE(names_in(ayse.document), QStringList{"Tünel"});
    // Mehmet may take back his own.
    QVERIFY(mehmet.step(his, false).kept());
    QCOMPARE(names_in(mehmet.document), QStringList{"Viyadük"});
}

void TestSharedDocumentStore::undo_and_redo_reach_the_record_wherever_it_moved()
{
    Desk ayse, mehmet;
    QVERIFY(open(ayse, "ayse"));
    QVERIFY(open(mehmet, "mehmet"));
    // The records stand at positions 0, 1 and 2, so the removal of B and C below is recorded with
    // positions 1 and 2.
    for (const char *name : {"A", "B", "C"})
        QVERIFY(ayse.add(name).kept());
    // Ayşe deletes B and C.
    const CollectionChange removal = CollectionChange::removed(*ayse.document.find("projects"), {1, 2});
    QVERIFY(ayse.step(removal).kept());
    QCOMPARE(names_in(ayse.document), QStringList{"A"});
    QTRY_COMPARE_WITH_TIMEOUT(names_in(mehmet.document), QStringList{"A"}, program_wait_ms);
    // Meanwhile Mehmet deletes A and adds D: the positions Ayşe knew are gone.
    const CollectionChange his = CollectionChange::removed(*mehmet.document.find("projects"), {0});
    QVERIFY(mehmet.step(his).kept());
    QVERIFY(mehmet.add("D").kept());
    QTRY_COMPARE_WITH_TIMEOUT(names_in(ayse.document), QStringList{"D"}, program_wait_ms);

    // Undo brings B and C back in their places, in one change.
    QVERIFY(ayse.step(removal, false).kept());
    // D stands alone at position 0 before the undo. Putting the records back at their recorded
    // positions 1 and 2 would give D, B, C instead.
    QCOMPARE(names_in(ayse.document), (QStringList{"B", "C", "D"}));
    QCOMPARE(ayse.document, ayse.store->store().document());
    // Redo deletes them again, not whatever now stands at their positions.
    QVERIFY(ayse.step(removal, true).kept());
    // Before the redo positions 1 and 2 held C and D, so deleting by position would have left B.
    QCOMPARE(names_in(ayse.document), QStringList{"D"});
    QTRY_COMPARE_WITH_TIMEOUT(names_in(mehmet.document), QStringList{"D"}, program_wait_ms);
}

void TestSharedDocumentStore::outside_change_tells_where_each_record_went()
{
    Desk ayse, mehmet;
    QVERIFY(open(ayse, "ayse"));
    QVERIFY(open(mehmet, "mehmet"));
    for (const char *name : {"A", "B", "C"})
        QVERIFY(ayse.add(name).kept());
    QTRY_COMPARE_WITH_TIMEOUT(names_in(mehmet.document).size(), 3, program_wait_ms);

    // Entry i tells where the record that stood at position i is now, with no value when there is
    // none.
    std::vector<std::optional<std::size_t>> moved;
    connect(mehmet.store.get(), &DocumentStore::changed_outside, this, [&](const QStringList &members) {
        QVERIFY(members.contains(QStringLiteral("projects")));
        // Starts afresh at each signal, so the entries describe one outside change and don't pile
        // up.
        moved.clear();
        for (std::size_t position = 0; position < 4; ++position)
            moved.push_back(mehmet.store->position_after_outside_change("projects", position));
    });
    const CollectionChange removal = CollectionChange::removed(*ayse.document.find("projects"), {0});
    QVERIFY(ayse.step(removal).kept());
    QTRY_VERIFY_WITH_TIMEOUT(!moved.empty(), program_wait_ms);
    // A at 0 is gone, B went from 1 to 0 and C from 2 to 1. Position 3 was past the end and never
    // held a record.
    const std::vector<std::optional<std::size_t>> expected{std::nullopt, 0, 1, std::nullopt};
    QVERIFY(moved == expected);
    QCOMPARE(names_in(mehmet.document), (QStringList{"B", "C"}));
}

// Records filed under a project together: every one reaches the server,
// and the undo takes every one back.
void TestSharedDocumentStore::several_records_replaced_in_one_step_reach_the_other()
{
    Desk ayse, mehmet;
    QVERIFY(open(ayse, "ayse"));
    QVERIFY(open(mehmet, "mehmet"));
    QVERIFY(ayse.add("A").kept());
    QVERIFY(ayse.add("B").kept());
    QVERIFY(ayse.add("C").kept());
    QTRY_COMPARE_WITH_TIMEOUT(names_in(mehmet.document), (QStringList{"A", "B", "C"}), program_wait_ms);
    // Works on a copy: the document itself must change only through the step, and the unfiled
    // record is still needed as the state to go back to.
    const auto filed = [&ayse](std::size_t position) {
        Json record = ayse.record(position);
        record.set("proje_id", Json("kdk"));
        return record;
    };
    // Positions 0 and 2 leave B between them untouched, so a change that took them for a run from
    // 0 to 2 would show.
    const CollectionChange assignment =
        CollectionChange::replaced({0, 2}, {ayse.record(0), ayse.record(2)}, {filed(0), filed(2)});
    QVERIFY(ayse.step(assignment).kept());
    // A record without the field gives an empty string, so the undo is checked by the same list
    // form as the assignment.
    const auto ids_in = [](const Json &document) {
        QStringList ids;
        for (const Json &record : document.find("projects")->items())
            ids.append(record.find("proje_id") ? QString::fromStdString(record.find("proje_id")->as_string())
                                               : QString());
        return ids;
    };
    QCOMPARE(ids_in(ayse.document), (QStringList{"kdk", "", "kdk"}));
    QTRY_COMPARE_WITH_TIMEOUT(ids_in(mehmet.document), (QStringList{"kdk", "", "kdk"}), program_wait_ms);
    QVERIFY(ayse.step(assignment, false).kept());
    QCOMPARE(ids_in(ayse.document), (QStringList{"", "", ""}));
    QTRY_COMPARE_WITH_TIMEOUT(ids_in(mehmet.document), (QStringList{"", "", ""}), program_wait_ms);
    QCOMPARE(ayse.document, ayse.store->store().document());
}

void TestSharedDocumentStore::company_details_and_a_list_replaced_whole()
{
    Desk ayse, mehmet;
    QVERIFY(open(ayse, "ayse"));
    QVERIFY(open(mehmet, "mehmet"));
    const Json company(Json::Object{{"Firma Adı", "Brelvok"}, {"Telefon", "0312"}});
    QVERIFY(ayse.store->change(DocumentChange::replace_value("company", company)).kept());
    Json layers = Json::array();
    layers.push_back(Json(Json::Object{{"Layer", "0"}, {"Blok Adedi", std::int64_t{3}}}));
    // The document is changed before the store is told, because list_replaced names only the
    // member and carries no records. In the other order the store would find no new list to send.
    ayse.document.set("dxf", layers);
    QVERIFY(ayse.store->change(DocumentChange::list_replaced("dxf")).kept());
    // The two members are separate changes and may arrive apart, so each gets its own wait before
    // the whole documents are compared.
    QTRY_VERIFY_WITH_TIMEOUT(mehmet.document.find("company") != nullptr, program_wait_ms);
    QTRY_COMPARE_WITH_TIMEOUT(*mehmet.document.find("dxf"), layers, program_wait_ms);
    QCOMPARE(*mehmet.document.find("company"), company);
    QCOMPARE(ayse.document, mehmet.document);
}

QTEST_GUILESS_MAIN(TestSharedDocumentStore)
#include "test_shared_document_store.moc"
