/*
 * Checks how a LayerTableModel turns a JSON array of layer records into table cells, and which
 * signals it sends as its content changes. The tests parse a fixture, hand the model a pointer to
 * it through show_records(), then read cells back role by role. The parsed Json therefore has to
 * stay alive while the model shows it. Signal spies count insertions, removals and changes, so the
 * tests fix the number and extent of the signals as well as the final text.
 */
#include "core/json.h"
#include "dxf/layer_table_model.h"
#include "window/table_roles.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

#include <limits>
#include <optional>

namespace {

// The spelling, dotless ı included, matches the keys in RECORDS. The tests rely on this order:
// column 0 is the layer, column 3 the count that the last record lacks.
const QStringList HEADINGS = {QStringLiteral("Layer"), QStringLiteral("Toplam Uzunluk"), QStringLiteral("Kapalı Alan"),
                              QStringLiteral("Blok Adedi")};

// A fixture that does not parse ends the whole run through qFatal, so the optional is only moved
// from when it holds a value.
Json collection(const char *text)
{
    std::optional<Json> parsed = parse_json(text);
    if (!parsed)
        qFatal("fixture is no JSON: %s", text);
    return std::move(*parsed);
}

// Three layers as an import stores them, a number as an entry of its own
// (not a record) between them, and a record without its count.
const char *const RECORDS = R"([
    {"Layer": "Doseme", "Toplam Uzunluk": 14.0, "Kapalı Alan": 12.0, "Blok Adedi": 0},
    7,
    {"Layer": "Duvar", "Toplam Uzunluk": 1e16, "Kapalı Alan": 0.0, "Blok Adedi": 3},
    {"Layer": "Kapi", "Toplam Uzunluk": 12.35, "Kapalı Alan": 0.0}
])";

// Reads as many cells as columnCount() gives at the time, so the list grows to five with the added
// column. An invalid QVariant becomes an empty string here; tests that must tell a missing value
// from empty text ask isValid() on the cell instead.
QStringList row(const LayerTableModel &model, int row, int role = Qt::DisplayRole)
{
    QStringList cells;
    for (int column = 0; column < model.columnCount(); ++column)
        cells.append(model.data(model.index(row, column), role).toString());
    return cells;
}

} // namespace

class TestLayerTableModel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test pairs the two slots by name: this one fills the table, and the slot without _data
    // runs once for each of its rows.
    void cells_show_the_records_data();
    void cells_show_the_records();
    void stored_values_for_the_exports();
    void edits_change_the_table_alone();
    void a_new_import_removes_the_rows_then_inserts();
    void added_column_after_the_headings();
    void replaced_records_redraw_their_rows_only();
    void passes_the_model_tester();
};

void TestLayerTableModel::cells_show_the_records_data()
{
    // A row of the model, not a position in the collection: the bare 7 takes position 1 but no
    // row, so "Kapi" at position 3 is row 2.
    QTest::addColumn<int>("row");
    QTest::addColumn<QStringList>("cells");
    QTest::newRow("doubles with one digit kept") << 0 << QStringList{"Doseme", "14.0", "12.0", "0"};
    QTest::newRow("exponent form, an integer count") << 1 << QStringList{"Duvar", "1e+16", "0.0", "3"};
    QTest::newRow("a missing field is empty") << 2 << QStringList{"Kapi", "12.35", "0.0", ""};
}

// One row per record in collection order, entries that are no records left
// out, each cell the display text of its field.
void TestLayerTableModel::cells_show_the_records()
{
    QFETCH(int, row);
    QFETCH(QStringList, cells);
    const Json records = collection(RECORDS);
    LayerTableModel model(HEADINGS);
    model.show_records(&records);
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(model.columnCount(), 4);
    // The fetched variable hides the helper of the same name, hence the leading colons.
    QCOMPARE(::row(model, row), cells);
    QCOMPARE(::row(model, row, Qt::EditRole), cells);
    for (int column = 0; column < 4; ++column) {
        QCOMPARE(model.headerData(column, Qt::Horizontal).toString(), HEADINGS[column]);
        const Qt::ItemFlags flags = model.flags(model.index(row, column));
        QVERIFY(flags.testFlag(Qt::ItemIsEditable) && flags.testFlag(Qt::ItemIsSelectable)
                && flags.testFlag(Qt::ItemIsEnabled));
        // An invalid value leaves the alignment to the view's default.
        QVERIFY(!model.data(model.index(row, column), Qt::TextAlignmentRole).isValid());
    }
    QCOMPARE(model.layer_of(row), cells[0]);
}

void TestLayerTableModel::stored_values_for_the_exports()
{
    const Json records = collection(RECORDS);
    LayerTableModel model(HEADINGS);
    model.show_records(&records);
    const auto stored = [&model](int row, int column) { return model.data(model.index(row, column), StoredValueRole); };
    QCOMPARE(stored(0, 0), QVariant(QStringLiteral("Doseme")));
    QCOMPARE(stored(0, 1).typeId(), QMetaType::Double);
    QCOMPARE(stored(0, 1).toDouble(), 14.0);
    QCOMPARE(stored(1, 1).toDouble(), 1e16);
    QCOMPARE(stored(1, 3).typeId(), QMetaType::LongLong);
    QCOMPARE(stored(1, 3).toLongLong(), 3);
    QVERIFY(!stored(2, 3).isValid());
}

// An edit shows in its cell only; the record, the row's layer and the
// other cells keep what the import stored, and the next import drops it.
void TestLayerTableModel::edits_change_the_table_alone()
{
    const Json records = collection(RECORDS);
    // A separate copy to compare with afterwards, since the model works from a pointer to the
    // original.
    const Json before = records;
    LayerTableModel model(HEADINGS);
    model.show_records(&records);
    // Attached after the first show_records(), so it counts the signals of the edits alone.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QVERIFY(model.setData(model.index(1, 0), QStringLiteral("Kolon")));
    QVERIFY(model.setData(model.index(1, 2), QStringLiteral("99")));
    QCOMPARE(changed.size(), 2);
    // Arguments 0 and 1 are the top left and bottom right of the range; equal indexes mean a
    // single cell.
    QCOMPARE(changed[0][0].toModelIndex(), model.index(1, 0));
    QCOMPARE(changed[0][1].toModelIndex(), model.index(1, 0));
    QCOMPARE(row(model, 1), (QStringList{"Kolon", "1e+16", "99", "3"}));
    QCOMPARE(row(model, 0), (QStringList{"Doseme", "14.0", "12.0", "0"}));
    QCOMPARE(model.layer_of(1), QStringLiteral("Duvar"));
    QVERIFY(records == before);
    QVERIFY(!model.setData(model.index(1, 2), QStringLiteral("5"), Qt::DisplayRole));

    // The same pointer again still counts as a new import: a shortcut for unchanged pointers would
    // keep the edits.
    model.show_records(&records);
    QCOMPARE(row(model, 1), (QStringList{"Duvar", "1e+16", "0.0", "3"}));
}

// Swaps contents through row removals and insertions, never a model reset; the third spy must
// still be at zero by the end.
void TestLayerTableModel::a_new_import_removes_the_rows_then_inserts()
{
    const Json first = collection(RECORDS);
    const Json second =
        collection(R"([{"Layer": "Pencere", "Toplam Uzunluk": 0.0, "Kapalı Alan": 0.0, "Blok Adedi": 1}])");
    LayerTableModel model(HEADINGS);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    model.show_records(&first);
    QCOMPARE(removed.size(), 0);
    QCOMPARE(inserted.size(), 1);
    // Arguments 1 and 2 are the first and last row, so three records arrive as 0 to 2 in one
    // signal.
    QCOMPARE(inserted[0][1].toInt(), 0);
    QCOMPARE(inserted[0][2].toInt(), 2);

    model.show_records(nullptr);
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(removed.size(), 1);
    QCOMPARE(removed[0][2].toInt(), 2);
    model.show_records(&second);
    QCOMPARE(inserted.size(), 2);
    QCOMPARE(row(model, 0), (QStringList{"Pencere", "0.0", "0.0", "1"}));
    QVERIFY(!model.data(model.index(1, 0)).isValid());
    QCOMPARE(reset.size(), 0);

    const Json empty = Json::array();
    // An empty array removes the old row but announces no insertion, so the count stays at 2.
    model.show_records(&empty);
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(inserted.size(), 2);
}

// The text of the added column in these tests: the record's layer in
// brackets, so that each cell tells which record it was asked of.
QString bracketed_layer(const Json &record)
{
    // A record with no layer, or one that is not a string, gives "[]".
    const Json *layer = record.find("Layer");
    return QStringLiteral("[%1]").arg(layer && layer->is_string() ? QString::fromStdString(layer->as_string()) : "");
}

void TestLayerTableModel::added_column_after_the_headings()
{
    const Json records = collection(RECORDS);
    LayerTableModel model(HEADINGS);
    model.show_records(&records);
    // Not shown until asked, and never without its text.
    model.show_added_column(true);
    QCOMPARE(model.columnCount(), 4);
    model.set_added_column(QStringLiteral("Proje"), bracketed_layer);
    // The earlier request to show the column was not remembered: it has to be made again once
    // heading and text are set.
    QCOMPARE(model.columnCount(), 4);

    QSignalSpy inserted(&model, &QAbstractItemModel::columnsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::columnsRemoved);
    model.show_added_column(true);
    // The repeated call must change nothing, or a second insertion would be counted.
    model.show_added_column(true);
    QCOMPARE(inserted.size(), 1);
    QCOMPARE(inserted[0][1].toInt(), 4);
    QCOMPARE(model.columnCount(), 5);
    QCOMPARE(model.headerData(3, Qt::Horizontal).toString(), QStringLiteral("Blok Adedi"));
    QCOMPARE(model.headerData(4, Qt::Horizontal).toString(), QStringLiteral("Proje"));
    QCOMPARE(row(model, 1), (QStringList{"Duvar", "1e+16", "0.0", "3", "[Duvar]"}));
    QCOMPARE(row(model, 2, StoredValueRole).last(), QStringLiteral("[Kapi]"));
    QVERIFY(!(model.flags(model.index(0, 4)) & Qt::ItemIsEditable));
    QVERIFY(model.flags(model.index(0, 3)) & Qt::ItemIsEditable);
    // Flags only guide views and delegates, so setData() has to refuse a direct call by itself.
    QVERIFY(!model.setData(model.index(0, 4), QStringLiteral("Başka")));
    QCOMPARE(row(model, 0).last(), QStringLiteral("[Doseme]"));

    model.show_added_column(false);
    QCOMPARE(removed.size(), 1);
    QCOMPARE(model.columnCount(), 4);
    QCOMPARE(row(model, 1), (QStringList{"Duvar", "1e+16", "0.0", "3"}));
}

void TestLayerTableModel::replaced_records_redraw_their_rows_only()
{
    Json records = collection(RECORDS);
    LayerTableModel model(HEADINGS);
    model.set_added_column(QStringLiteral("Proje"), bracketed_layer);
    model.show_added_column(true);
    // The records of one project: the first and the last of the collection.
    model.show_records(&records, {0, 3});
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // Changed in place behind the same pointer; records_changed() is what makes the model announce
    // it.
    records.items()[3].set("Layer", Json("Kapı"));
    // Position 2 is no row of the model, position 3 its second row.
    model.records_changed({2, 3});
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed[0][0].toModelIndex(), model.index(1, 0));
    // The range reaches column 4 because the added column's text is made from the record too.
    QCOMPARE(changed[0][1].toModelIndex(), model.index(1, 4));
    QCOMPARE(row(model, 1).first(), QStringLiteral("Kapı"));
    QCOMPARE(row(model, 1).last(), QStringLiteral("[Kapı]"));
    model.records_changed({0, 3});
    // Rows 0 and 1 are neighbours but get a signal each: 1 + 2 = 3.
    QCOMPARE(changed.size(), 3);
    QCOMPARE(changed[1][0].toModelIndex(), model.index(0, 0));
    // Position 1 is the bare number and 4 lies past the last entry, so neither has a row to
    // redraw.
    model.records_changed({1, 4});
    QCOMPARE(changed.size(), 3);
}

void TestLayerTableModel::passes_the_model_tester()
{
    const Json first = collection(RECORDS);
    const Json second = collection(R"([{"Layer": "A"}, {"Layer": "B"}])");
    LayerTableModel model(HEADINGS);
    // Attached while the model is empty, so it checks consistency at each later signal and reports
    // a failure as a test failure. The calls below cover an edit, a replacement, and emptying and
    // refilling with the extra column shown.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.show_records(&first);
    model.setData(model.index(0, 1), QStringLiteral("1"));
    model.show_records(&second);
    model.set_added_column(QStringLiteral("Proje"), bracketed_layer);
    model.show_added_column(true);
    model.show_records(nullptr);
    model.show_records(&first);
    model.show_added_column(false);
}

QTEST_MAIN(TestLayerTableModel)
#include "test_layer_table_model.moc"
