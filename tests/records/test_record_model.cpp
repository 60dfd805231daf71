// The record tables' model over a collection of the data document: rows,
// cells, the search, and the rows that each change announces, checked by
// Qt's model tester and against a plain recount after every step.
#include "core/display_text.h"
#include "core/json.h"
#include "core/search_text.h"
#include "records/record_model.h"
#include "window/table_roles.h"

#include <QAbstractItemModelTester>
#include <QItemSelectionModel>
#include <QSignalSpy>
#include <QTableView>
#include <QtTest>

#include <algorithm>
#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

// These are the columns, in order, of each model built here; "Tutar" is the third, index 2.
const QStringList fields = {QStringLiteral("Ad"), QStringLiteral("Yer"), QStringLiteral("Tutar")};

// The id goes in as a 64-bit integer because the reference recount reads it back with as_integer()
// and the cell test expects a LongLong.
Json record(int id, const std::string &name, const std::string &place)
{
    Json::Object members;
    members.emplace_back("Ad", Json(name));
    members.emplace_back("Yer", Json(place));
    members.emplace_back("Tutar", Json(static_cast<std::int64_t>(id)));
    return Json(std::move(members));
}

// The rows as the model shows them: each cell's text.
QList<QStringList> model_rows(const QAbstractItemModel &model)
{
    QList<QStringList> rows;
    for (int row = 0; row < model.rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < model.columnCount(); ++column)
            cells.append(model.index(row, column).data().toString());
        rows.append(cells);
    }
    return rows;
}

QStringList cells_of(const Json &entry)
{
    QStringList cells;
    for (const QString &field : fields) {
        const Json *value = entry.find(field.toStdString());
        // A missing field gives an empty cell rather than a shorter row, so columns stay aligned:
        // a record with only "Tutar" 2.5 reads as "", "", "2.5".
        cells.append(value ? display_text(*value) : QString());
    }
    return cells;
}

bool matches(const Json &entry, const QString &needle)
{
    if (needle.isEmpty())
        return true;
    // Cell and needle are folded alike before comparing. Each cell is tested alone, so a needle
    // that spans two columns, such as "okul b" for "Okul" and "Bodrum", does not match.
    for (const QString &cell : cells_of(entry))
        if (fold_for_search(cell).contains(fold_for_search(needle)))
            return true;
    return false;
}

// What the model must show, recounted from scratch: the records that match
// the search, and those added since the search text last changed (each
// record's "Tutar" is its identity).
class Reference {
public:
    // Only a reference is kept, so the recount sees each edit made to the collection without being
    // told. The collection has to outlive this object.
    explicit Reference(const Json &collection) : collection_(collection) {}

    void searched(const QString &text)
    {
        needle_ = text;
        pinned_.clear();
    }
    // An added record stays visible even if it fails the search, until it is edited or a new
    // search or reload clears the set. With "okul" as the search, an inserted "Yol" is shown; once
    // changed, it is judged by its cells alone.
    void added(std::int64_t id) { pinned_.insert(id); }
    void changed(std::int64_t id) { pinned_.erase(id); }
    QList<QStringList> rows() const
    {
        QList<QStringList> rows;
        // The order of the tests matters: is_object() comes first because other entries have no
        // fields, and the pin lookup dereferences "Tutar" unchecked, so records in this collection
        // must carry it.
        for (const Json &entry : collection_.items())
            if (entry.is_object() && (matches(entry, needle_) || pinned_.count(entry.find("Tutar")->as_integer())))
                rows.append(cells_of(entry));
        return rows;
    }

private:
    const Json &collection_;
    QString needle_;
    std::set<std::int64_t> pinned_;
};

const char *const names[] = {"İSTANBUL Metro", "Işık Sitesi", "istinat", "Okul", "Çağlayan", "köprü", "Yol"};
const char *const places[] = {"Avrupa", "Ankara", "IĞDIR", "İzmir", "Bodrum"};
// The empty text shows every record and "zz" matches none, so steps can swing between the full
// list and only the pinned rows.
const char *const searches[] = {"", "i", "is", "ist", "ı", "o", "ok", "okul", "a", "an", "ank", "zz", "İ", "köp"};

} // namespace

class TestRecordModel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cells_and_roles();
    void every_change_keeps_the_model_sound_data();
    void every_change_keeps_the_model_sound();
    void current_cell_leaves_rows_the_search_hides();
    void only_the_rows_touched_are_announced();
};

void TestRecordModel::cells_and_roles()
{
    Json collection = Json::array();
    collection.push_back(record(1, "Okul", "Bodrum"));
    // A bare number takes a position in the collection but gets no row, so rows 0 and 1 stand for
    // positions 0 and 2, and row_of(1) is -1.
    collection.push_back(Json(7));
    Json partial = Json::object();
    partial.set("Tutar", Json(2.5));
    // A field outside the column list must not appear as a cell.
    partial.set("başka", Json("x"));
    collection.push_back(partial);
    RecordTableModel model([&collection] { return &collection; }, fields);
    model.set_read_only({QStringLiteral("Tutar")});
    // In QtTest mode, a breach of the model rules found by the tester fails the running test.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);

    QCOMPARE(model_rows(model), (QList<QStringList>{{"Okul", "Bodrum", "1"}, {"", "", "2.5"}}));
    QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Yer"));
    QCOMPARE(model.position(1), std::size_t{2});
    QCOMPARE(model.row_of(1), -1);
    QVERIFY(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
    QVERIFY(!(model.flags(model.index(0, 2)) & Qt::ItemIsEditable));
    // The stored value keeps its kind; a missing field has none.
    const QVariant real = model.index(1, 2).data(StoredValueRole);
    QCOMPARE(real.metaType().id(), QMetaType::Double);
    QCOMPARE(real.toDouble(), 2.5);
    const QVariant whole = model.index(0, 2).data(StoredValueRole);
    QCOMPARE(whole.metaType().id(), QMetaType::LongLong);
    QCOMPARE(whole.toLongLong(), 1);
    QCOMPARE(model.index(0, 0).data(StoredValueRole).toString(), QStringLiteral("Okul"));
    QVERIFY(!model.index(1, 0).data(StoredValueRole).isValid());
    // setData refuses even this cell, whose flags say it is editable.
    QVERIFY(!model.setData(model.index(0, 0), QStringLiteral("x")));

    // A collection that is gone or no list shows nothing.
    Json none = Json("metin");
    RecordTableModel empty([&none] { return &none; }, fields);
    QCOMPARE(empty.rowCount(), 0);
    // The return type is spelled out so that the lambda yields a typed null pointer.
    RecordTableModel absent([] { return static_cast<const Json *>(nullptr); }, fields);
    QCOMPARE(absent.rowCount(), 0);
}

void TestRecordModel::every_change_keeps_the_model_sound_data()
{
    QTest::addColumn<unsigned>("seed");
    QTest::addColumn<int>("records");
    QTest::addColumn<bool>("idle"); // the search's texts read between the steps
    // Small collections meet every edge; larger removals go past the few
    // runs announced one by one.
    for (unsigned seed : {1u, 2u, 3u, 4u, 5u})
        QTest::addRow("small, seed %u", seed) << seed << 12 << false;
    for (unsigned seed : {6u, 7u})
        QTest::addRow("many runs, seed %u", seed) << seed << 200 << false;
    for (unsigned seed : {8u, 9u})
        QTest::addRow("read while idle, seed %u", seed) << seed << 200 << true;
}

// Random steps of every kind, each told to the model as the pages tell
// it, with the model tester watching and the rows recounted after each.
void TestRecordModel::every_change_keeps_the_model_sound()
{
    QFETCH(unsigned, seed);
    QFETCH(int, records);
    QFETCH(bool, idle);
    std::mt19937 random(seed);
    // The result lies in 0 to n - 1. n must not be zero, as the remainder would then be undefined.
    const auto pick = [&random](std::size_t n) { return static_cast<std::size_t>(random() % n); };
    std::int64_t next_id = 0;
    // Ids are never reused, so a pin left behind by a removed record cannot attach to a later one.
    const auto make = [&] {
        const std::int64_t id = next_id++;
        return record(static_cast<int>(id), names[pick(std::size(names))], places[pick(std::size(places))]);
    };

    Json collection = Json::array();
    // Entries 4, 13, 22 and so on are plain strings, so positions and rows differ from the start:
    // 12 entries hold 11 records.
    for (int i = 0; i < records; ++i)
        collection.push_back(i % 9 == 4 ? Json("not a record") : make());
    RecordTableModel model([&collection] { return &collection; }, fields);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    Reference reference(collection);
    if (idle)
        model.prepare_search_when_idle(0);

    for (int step = 0; step < 300; ++step) {
        // The loop does not return to the event loop by itself, so pending events get their turn
        // here.
        if (idle)
            QCoreApplication::processEvents();
        Json::Array &entries = collection.items();
        const std::size_t kind = pick(6);
        QString what;
        if (kind == 0) {
            const QString text = QString::fromUtf8(searches[pick(std::size(searches))]);
            what = QStringLiteral("search ") + text;
            model.set_search(text);
            reference.searched(text);
        } else if (kind == 1 || entries.empty()) {
            // Inserted anywhere, one or a few at once (an undone removal).
            std::set<std::size_t> chosen;
            // An empty collection turns any step but a search into an insertion, since the later
            // branches pick from entries.size(). It then gets one to three records.
            const std::size_t count = 1 + pick(kind == 1 ? 30 : 3);
            // The range grows with each distinct position chosen, so the sorted list never skips
            // past the end: with 2 entries, {2, 3} is possible but {3} alone is not. Duplicates
            // merge, giving fewer insertions than count.
            for (std::size_t i = 0; i < count; ++i)
                chosen.insert(pick(entries.size() + chosen.size() + 1));
            std::vector<std::size_t> positions(chosen.begin(), chosen.end());
            // Going upwards makes each position the record's final place: inserting at {1, 3} into
            // A B C gives A x B y C, with the new records at 1 and 3.
            for (std::size_t position : positions) {
                Json added = make();
                // The id has to be read before the record is moved into the collection.
                reference.added(added.find("Tutar")->as_integer());
                entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(position), std::move(added));
            }
            what = QStringLiteral("insert %1").arg(positions.size());
            // The model is told after the collection has changed, here as in the other steps.
            model.records_inserted(positions);
        } else if (kind == 2 || kind == 3) {
            std::set<std::size_t> chosen;
            const std::size_t count = 1 + pick(kind == 2 ? 3 : entries.size());
            for (std::size_t i = 0; i < count; ++i)
                chosen.insert(pick(entries.size()));
            std::vector<std::size_t> positions(chosen.begin(), chosen.end());
            // Going from the back keeps the smaller positions valid, so the list names places
            // before the removal: {1, 3} out of A B C D leaves A C.
            for (auto position = positions.rbegin(); position != positions.rend(); ++position)
                entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(*position));
            what = QStringLiteral("remove %1").arg(positions.size());
            model.records_removed(positions);
        } else if (kind == 4) {
            const std::size_t position = pick(entries.size());
            if (!entries[position].is_object())
                continue;
            // Only the name is replaced; "Tutar" must stay, as it identifies the record.
            entries[position].set("Ad", Json(names[pick(std::size(names))]));
            reference.changed(entries[position].find("Tutar")->as_integer());
            what = QStringLiteral("change %1").arg(position);
            model.record_changed(position);
        } else {
            what = QStringLiteral("reload");
            model.reload();
            // A reload keeps the search text but drops the pins, which the recount treats as
            // searching again for the same text.
            reference.searched(model.search_text());
        }
        QVERIFY2(model_rows(model) == reference.rows(), qPrintable(QStringLiteral("step %1: %2").arg(step).arg(what)));
        // position() and row_of() must undo each other for every visible row.
        for (int row = 0; row < model.rowCount(); ++row)
            QCOMPARE(model.row_of(model.position(row)), row);
        // Entries that are not records do not count as hidden: 11 rows from 12 entries with one
        // plain string gives false.
        QCOMPARE(model.hides_records(),
                 static_cast<std::size_t>(model.rowCount())
                     != static_cast<std::size_t>(std::count_if(entries.begin(), entries.end(),
                                                               [](const Json &entry) { return entry.is_object(); })));
    }
}

void TestRecordModel::current_cell_leaves_rows_the_search_hides()
{
    Json collection = Json::array();
    for (const char *name : {"Okul", "Yol", "Okul bahçesi", "Köprü"})
        collection.push_back(record(0, name, "Bodrum"));
    RecordTableModel model([&collection] { return &collection; }, fields);
    QTableView view;
    view.setModel(&model);

    // The current cell and the selection stay on the rows still shown.
    view.setCurrentIndex(model.index(2, 1));
    // Selecting through the selection model leaves the current cell at row 2 while row 0 is
    // selected whole.
    view.selectionModel()->select(model.index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    model.set_search(QStringLiteral("okul"));
    // "okul" hides "Yol" and "Köprü", so "Okul bahçesi" moves from row 2 to row 1 and the current
    // cell follows it in the same column.
    QCOMPARE(view.currentIndex(), model.index(1, 1));
    QVERIFY(view.selectionModel()->isRowSelected(0, QModelIndex()));
    QVERIFY(!view.selectionModel()->isRowSelected(1, QModelIndex()));

    // A search that hides the current row leaves no current cell.
    model.set_search(QStringLiteral("okul b"));
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(view.currentIndex(), model.index(0, 1));
    model.set_search(QStringLiteral("yol"));
    // "Yol" comes back into view, but the current cell must not jump to it.
    QVERIFY(!view.currentIndex().isValid());
    QVERIFY(!view.selectionModel()->hasSelection());
}

void TestRecordModel::only_the_rows_touched_are_announced()
{
    Json collection = Json::array();
    for (int i = 0; i < 1000; ++i)
        collection.push_back(record(i, "Kayıt", "Yer"));
    RecordTableModel model([&collection] { return &collection; }, fields);
    // The spies start after the model is built, so they count only the signals of the steps below.
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);

    collection.items()[500].set("Ad", Json("Başka"));
    model.record_changed(500);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed[0][0].toModelIndex().row(), 500);
    QCOMPARE(changed[0][1].toModelIndex().row(), 500);

    // The end of the erased range is exclusive, so entries 10 to 19 go. Being one unbroken run,
    // they must be announced by a single signal with first row 10 and last row 19.
    collection.items().erase(collection.items().begin() + 10, collection.items().begin() + 20);
    model.records_removed({10, 11, 12, 13, 14, 15, 16, 17, 18, 19});
    QCOMPARE(removed.size(), 1);
    QCOMPARE(removed[0][1].toInt(), 10);
    QCOMPARE(removed[0][2].toInt(), 19);

    // After ten removals 990 entries remain, so the appended record lands at position 990.
    collection.items().push_back(record(2000, "Yeni", "Yer"));
    model.records_inserted({990});
    QCOMPARE(inserted.size(), 1);
    QCOMPARE(inserted[0][1].toInt(), 990);
    QCOMPARE(model.index(990, 0).data().toString(), QStringLiteral("Yeni"));
    // A reset would make attached views drop their current cell and selection, so none of the
    // three steps may cause one.
    QCOMPARE(reset.size(), 0);
}

QTEST_MAIN(TestRecordModel)
#include "test_record_model.moc"
