/*
 * Checks changes to a list of records in a JSON document and the history that undoes and redoes
 * them. A `CollectionChange` describes one addition, removal or replacement and can be applied to
 * a collection and reverted, while `ChangeHistory` only keeps track of which change comes next.
 * The caller therefore changes the collection first and then reports the step to the history.
 * Changes may also carry companions, other collections of the same document that change together
 * with it. Fixtures are parsed from text, and results are compared as compact JSON or as whole
 * values.
 */
#include "core/json.h"
#include "core/record_document.h"
#include "core/record_history.h"
#include "tests/support/test_files.h"

#include <QtTest>

#include <string>
#include <vector>

namespace {

// Compact output has no blanks between tokens, so expected texts are written as `{"a":[1]}` even
// where the fixture has spaces.
QByteArray text_of(const Json &value) { return QByteArray::fromStdString(write_json_compact(value)); }

// Test tables hold `QList<int>`, while the tested functions use vectors of `std::size_t`.
std::vector<std::size_t> positions_of(const QList<int> &list)
{
    return std::vector<std::size_t>(list.begin(), list.end());
}

// "add P RECORD", "remove P,Q", "replace P RECORD" made on `collection`.
CollectionChange change_of(const QByteArray &change, const Json &collection)
{
    // The record may contain blanks itself: `add 3 {"A": "2"}` splits into four parts, and joining
    // everything from the third part on with blanks restores the record.
    const QList<QByteArray> parts = change.split(' ');
    QList<int> positions;
    // "0,2,4" gives three positions, of which only a removal uses more than the first.
    for (const QByteArray &position : parts[1].split(','))
        positions.append(position.toInt());
    if (parts[0] == "add")
        return CollectionChange::added(positions_of(positions).front(), fixture_json(parts.mid(2).join(' ')));
    if (parts[0] == "remove")
        return CollectionChange::removed(collection, positions_of(positions));
    // Whatever is neither "add" nor "remove" is taken as a replacement. The position must exist in
    // the collection, because the old record is read from it without a check.
    const std::size_t at = positions_of(positions).front();
    return CollectionChange::replaced(at, collection.items()[at], fixture_json(parts.mid(2).join(' ')));
}

} // namespace

class TestRecordHistory : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void record_positions_skip_other_entries_data();
    void record_positions_skip_other_entries();
    void collection_for_append_data();
    void collection_for_append();
    void changes_go_and_come_back_data();
    void changes_go_and_come_back();
    void changes_refuse_a_collection_they_do_not_fit();
    void removal_of_many_records();
    void history_steps_back_and_forth();
    void companions_change_whole_or_not_at_all();
};

void TestRecordHistory::record_positions_skip_other_entries_data()
{
    QTest::addColumn<QByteArray>("collection");
    QTest::addColumn<QList<int>>("positions");
    QTest::newRow("records only") << QByteArray(R"([{}, {"a": 1}])") << QList<int>{0, 1};
    // Positions count all entries, not just records: the objects are at 1 and 5, and the empty
    // list at 4 isn't a record.
    QTest::newRow("mixed") << QByteArray(R"([1, {"a": 1}, "s", null, [], {}, true])") << QList<int>{1, 5};
    QTest::newRow("empty") << QByteArray("[]") << QList<int>{};
    // The object inside doesn't count, since the outer value is no list.
    QTest::newRow("not a list") << QByteArray(R"({"a": {}})") << QList<int>{};
}

void TestRecordHistory::record_positions_skip_other_entries()
{
    QFETCH(QByteArray, collection);
    QFETCH(QList<int>, positions);
    const Json value = fixture_json(collection);
    QCOMPARE(record_positions(&value), positions_of(positions));
    // A null pointer stands for a collection that isn't there and gives no positions.
    QVERIFY(record_positions(nullptr).empty());
}

void TestRecordHistory::collection_for_append_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QByteArray>("after");
    QTest::newRow("present") << QByteArray(R"({"a": [1], "b": 2})") << true << QByteArray(R"({"a":[1],"b":2})");
    // A missing key is created with an empty list, behind the keys already present.
    QTest::newRow("added at the end") << QByteArray(R"({"b": 2})") << true << QByteArray(R"({"b":2,"a":[]})");
    // A value of another kind under the key is neither replaced nor changed; the result is null
    // instead.
    QTest::newRow("no list") << QByteArray(R"({"a": {"x": 1}})") << false << QByteArray(R"({"a":{"x":1}})");
    QTest::newRow("no object") << QByteArray("[1]") << false << QByteArray("[1]");
}

void TestRecordHistory::collection_for_append()
{
    QFETCH(QByteArray, document);
    QFETCH(bool, found);
    QFETCH(QByteArray, after);
    Json value = fixture_json(document);
    // The leading `::` is needed because the test method of the same name hides the free function
    // inside this class.
    Json *collection = ::collection_for_append(value, "a");
    QCOMPARE(collection != nullptr, found);
    // The pointer has to lead into the document itself, not to a copy, or records appended through
    // it would be lost.
    if (collection)
        QVERIFY(collection == value.find("a"));
    QCOMPARE(text_of(value), after);
}

void TestRecordHistory::changes_go_and_come_back_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("change");
    QTest::addColumn<QByteArray>("after");

    QTest::newRow("add to an empty list")
        << QByteArray("[]") << QByteArray(R"(add 0 {"A": "1"})") << QByteArray(R"([{"A":"1"}])");
    // Position 3 in a list of three entries is one past the last, which is allowed and appends.
    QTest::newRow("add after other entries")
        << QByteArray(R"([{"A": "1"}, 7, "x"])") << QByteArray(R"(add 3 {"A": "2"})")
        << QByteArray(R"([{"A":"1"},7,"x",{"A":"2"}])");
    QTest::newRow("remove one") << QByteArray(R"([{"A": "1"}, {"A": "2"}])") << QByteArray("remove 0")
                                << QByteArray(R"([{"A":"2"}])");
    // All positions refer to the list before the change. Removing 0, 2 and 4 takes out the three
    // records and leaves 7, "x" and null in their order; on revert each record must return between
    // the right neighbours.
    QTest::newRow("remove around entries that stay")
        << QByteArray(R"([{"A": "1"}, 7, {"A": "2"}, "x", {"A": "3"}, null])") << QByteArray("remove 0,2,4")
        << QByteArray(R"([7,"x",null])");
    QTest::newRow("remove the last") << QByteArray(R"([1, {"A": "1"}])") << QByteArray("remove 1") << QByteArray("[1]");
    // The record is exchanged as a whole: "Z" survives only because the new record contains it as
    // well.
    QTest::newRow("replace keeps the place")
        << QByteArray(R"([5, {"A": "1", "Z": [1]}, 6])") << QByteArray(R"(replace 1 {"A": "2", "Z": [1], "B": "n"})")
        << QByteArray(R"([5,{"A":"2","Z":[1],"B":"n"},6])");
}

void TestRecordHistory::changes_go_and_come_back()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, change);
    QFETCH(QByteArray, after);

    const Json original = fixture_json(before);
    Json collection = original;
    // Removals and replacements keep what they take from the collection
    // as it was before the change.
    const CollectionChange made = change_of(change, original);
    QVERIFY(made.apply(collection));
    QCOMPARE(text_of(collection), after);
    QVERIFY(made.revert(collection));
    QVERIFY(collection == original);
    // Applying again after a revert is what a redo does, so a change must not use up its records
    // the first time.
    QVERIFY(made.apply(collection));
    QCOMPARE(text_of(collection), after);
}

void TestRecordHistory::changes_refuse_a_collection_they_do_not_fit()
{
    Json short_list = fixture_json(R"([{"A": "1"}])");
    const Json longer = fixture_json(R"([{"A": "1"}, {"A": "2"}, {"A": "3"}])");
    // Built from three entries and aimed at position 2, which a list of one entry doesn't have.
    const CollectionChange removal = CollectionChange::removed(longer, {2});
    QVERIFY(!removal.apply(short_list));
    const CollectionChange replacement = CollectionChange::replaced(2, fixture_json("{}"), fixture_json(R"({"B": 1})"));
    QVERIFY(!replacement.apply(short_list));
    // Adding at the end would be position 1 here; 5 would leave a gap and is refused.
    QVERIFY(!CollectionChange::added(5, fixture_json("{}")).apply(short_list));
    // One comparison after three refusals: none of them may have altered the list.
    QCOMPARE(text_of(short_list), QByteArray(R"([{"A":"1"}])"));

    Json no_list = fixture_json(R"({"A": 1})");
    // Reverting puts records back into a list, so an object is refused and stays as it was.
    QVERIFY(!removal.revert(no_list));
    QCOMPARE(text_of(no_list), QByteArray(R"({"A":1})"));
}

void TestRecordHistory::removal_of_many_records()
{
    // Every other one of 50,000 entries: one pass each way.
    Json::Array entries;
    // Ends up with 1, 3, 5 and so on to 49999, which makes 25,000 positions in rising order.
    std::vector<std::size_t> odd;
    for (int i = 0; i < 50000; ++i) {
        Json record = Json::object();
        record.set("n", Json(i));
        entries.push_back(std::move(record));
        if (i % 2 == 1)
            odd.push_back(static_cast<std::size_t>(i));
    }
    const Json original(std::move(entries));
    Json collection = original;
    // Takes the records from the collection, so it has to be made before they are removed.
    const CollectionChange removal = CollectionChange::removed(collection, odd);
    QVERIFY(removal.apply(collection));
    QCOMPARE(collection.size(), std::size_t{25000});
    // The entries left have n = 0, 2, 4 and so on, so the one at index 1 carries 2.
    QCOMPARE(collection.items()[1].find("n")->as_integer(), std::int64_t{2});
    QVERIFY(removal.revert(collection));
    QVERIFY(collection == original);
}

void TestRecordHistory::companions_change_whole_or_not_at_all()
{
    const Json start = fixture_json(R"({"a": [1, 2], "b": [{"x": 1}], "c": "kept"})");
    // Each companion names a key with its value before and after the change. Only the companions
    // are tested here; the added record itself is never applied.
    const CollectionChange change = CollectionChange::added(0, fixture_json("{}"))
                                        .with_companions({{"a", fixture_json("[1, 2]"), fixture_json("[2]")},
                                                          {"b", fixture_json(R"([{"x": 1}])"), fixture_json("[]")}});
    QCOMPARE(change.companions().size(), std::size_t{2});
    Json document = start;
    QVERIFY(change.apply_companions(document));
    QCOMPARE(text_of(document), QByteArray(R"({"a":[2],"b":[],"c":"kept"})"));
    // Made already: the collections are no longer as it found them.
    QVERIFY(!change.apply_companions(document));
    QVERIFY(change.revert_companions(document));
    QVERIFY(document == start);

    // One collection changed since: neither is touched.
    Json changed = fixture_json(R"({"a": [2], "b": [{"x": 1}, {"x": 2}], "c": "kept"})");
    const Json before_revert = changed;
    QVERIFY(!change.revert_companions(changed));
    QVERIFY(changed == before_revert);
    // "a" could be changed, yet "b" is missing, and that alone stops the whole step.
    Json missing = fixture_json(R"({"a": [1, 2]})");
    QVERIFY(!change.apply_companions(missing));
    QCOMPARE(text_of(missing), QByteArray(R"({"a":[1,2]})"));

    // A change without companions has nothing to refuse.
    Json any = fixture_json("[]");
    QVERIFY(CollectionChange::added(0, fixture_json("{}")).apply_companions(any));
}

void TestRecordHistory::history_steps_back_and_forth()
{
    Json collection = fixture_json("[]");
    ChangeHistory history;
    // A null pointer means there is no step in that direction.
    QVERIFY(!history.next_undo());
    QVERIFY(!history.next_redo());

    // The change is applied before it is moved into the history, since the local object can't be
    // relied on afterwards.
    auto make = [&](CollectionChange change) {
        QVERIFY(change.apply(collection));
        history.made(std::move(change));
    };
    // The pointer is used before `undone()` is called, because from then on `next_undo()` refers
    // to an earlier step.
    auto undo = [&] {
        const CollectionChange *change = history.next_undo();
        QVERIFY(change && change->revert(collection));
        history.undone();
    };
    auto redo = [&] {
        const CollectionChange *change = history.next_redo();
        QVERIFY(change && change->apply(collection));
        history.redone();
    };

    make(CollectionChange::added(0, fixture_json(R"({"A": "1"})")));
    make(CollectionChange::added(1, fixture_json(R"({"A": "2"})")));
    // The old record is copied from the collection as it is now, so undoing brings back "1".
    make(CollectionChange::replaced(0, collection.items()[0], fixture_json(R"({"A": "1b"})")));
    QCOMPARE(text_of(collection), QByteArray(R"([{"A":"1b"},{"A":"2"}])"));

    // The first undo turns "1b" back into "1", the second takes out record "2".
    undo();
    undo();
    QCOMPARE(text_of(collection), QByteArray(R"([{"A":"1"}])"));
    redo();
    QCOMPARE(text_of(collection), QByteArray(R"([{"A":"1"},{"A":"2"}])"));
    // The replacement was undone too and not yet redone, so it's still waiting.
    QVERIFY(history.next_redo());

    // A new change drops the step that could still be redone.
    make(CollectionChange::removed(collection, {0}));
    QVERIFY(!history.next_redo());
    QCOMPARE(text_of(collection), QByteArray(R"([{"A":"2"}])"));
    // Three steps are left in the history: two additions and the removal. Undoing them all leads
    // back to the empty list.
    undo();
    undo();
    undo();
    QCOMPARE(text_of(collection), QByteArray("[]"));
    QVERIFY(!history.next_undo());
    history.undone(); // nothing left: no effect
    // The extra `undone()` must not have shifted the position: exactly three steps can be redone,
    // and the removal of the first record leaves only "2".
    redo();
    redo();
    redo();
    QCOMPARE(text_of(collection), QByteArray(R"([{"A":"2"}])"));
    QVERIFY(!history.next_redo());
}

QTEST_GUILESS_MAIN(TestRecordHistory)
#include "test_record_history.moc"
