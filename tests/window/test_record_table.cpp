/*
 * Checks how fill_table writes the objects of a JSON collection into a QTableWidget, one row for
 * an object and one column for a field. The tests fill a table, mostly more than once, and compare
 * its cells with the expected texts, because what an earlier fill or an edit left behind must not
 * show through. The later tests cover a sorted table and the signal, update and sorting state that
 * a fill must leave as it found it.
 */
#include "core/json.h"
#include "tests/support/page_probe.h"
#include "window/record_table.h"

#include <QHeaderView>
#include <QSignalSpy>
#include <QTableWidget>
#include <QtTest>

namespace {

// Cuts a flat list into rows: {"1", "", "2", "x"} with 2 columns gives {"1", ""} and {"2", "x"}.
// Cells that do not fill a whole last row are dropped, and columns must be above 0 or the loop
// would not advance.
QList<QStringList> rows_of(const QStringList &flat, int columns)
{
    QList<QStringList> rows;
    for (qsizetype i = 0; i + columns <= flat.size(); i += columns)
        rows.append(flat.mid(i, columns));
    return rows;
}

} // namespace

class TestRecordTable : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void refill_data();
    void refill();
    void fewer_fields_than_columns();
    void sorted_table_keeps_rows_whole();
    void table_state_restored();
};

void TestRecordTable::refill_data()
{
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<QByteArray>("second"); // filled into the same table
    QTest::addColumn<QStringList>("cells"); // of the second fill, row by row

    QTest::newRow("grow") << QByteArray(R"([{"A": "1"}])") << QByteArray(R"([{"A": "1"}, {"A": "2", "B": "x"}])")
                          << QStringList{"1", "", "2", "x"};
    // The one remaining record has no "A", so the old text of that cell must be gone, not kept.
    QTest::newRow("shrink") << QByteArray(R"([{"A": "1"}, {"A": "2"}, {"A": "3"}])") << QByteArray(R"([{"B": "y"}])")
                            << QStringList{"", "y"};
    QTest::newRow("to empty") << QByteArray(R"([{"A": "1"}])") << QByteArray("[]") << QStringList();
    QTest::newRow("field gone") << QByteArray(R"([{"A": "1", "B": "2"}])") << QByteArray(R"([{"A": "1"}])")
                                << QStringList{"1", ""};
    // Equal records still have to be written: refill() edits the first cell in between, and it
    // must read "1" again.
    QTest::newRow("same texts") << QByteArray(R"([{"A": "1", "B": 2.5}])") << QByteArray(R"([{"A": "1", "B": 2.5}])")
                                << QStringList{"1", "2.5"};
    // Two of the six elements are objects, so two rows are expected, with no blank rows for the
    // others.
    QTest::newRow("not objects left out") << QByteArray(R"([{"A": "1"}])") << QByteArray(R"([1, {"A": "a"}, "s", null, [], {"B": "b"}])")
                                          << QStringList{"a", "", "", "b"};
    // The object has a field "A", but it is not an array, so it gives no row.
    QTest::newRow("collection is an object") << QByteArray(R"([{"A": "1"}])") << QByteArray(R"({"A": "1"})")
                                             << QStringList();
    QTest::newRow("collection is a text") << QByteArray(R"([{"A": "1"}])") << QByteArray(R"("A")") << QStringList();
}

void TestRecordTable::refill()
{
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, second);
    QFETCH(QStringList, cells);

    const QStringList fields = {"A", "B"};
    QTableWidget table(0, 2);
    const Json first_collection = fixture_json(first);
    fill_table(&table, &first_collection, fields);
    // An edit on screen is replaced by the refill.
    if (table.rowCount() > 0)
        table.item(0, 0)->setText("edited");

    const Json second_collection = fixture_json(second);
    fill_table(&table, &second_collection, fields);
    QCOMPARE(all_rows(&table), rows_of(cells, 2));
}

void TestRecordTable::fewer_fields_than_columns()
{
    QTableWidget table(0, 3);
    const Json wide = fixture_json(R"([{"A": "1", "B": "2", "C": "3"}])");
    fill_table(&table, &wide, {"A", "B", "C"});
    // The first fill left "3" in the third column; this one names no field for it, so the cell
    // must end up empty or without an item.
    fill_table(&table, &wide, {"A", "B"});
    QCOMPARE(table.rowCount(), 1);
    QCOMPARE(table.item(0, 0)->text(), QStringLiteral("1"));
    QCOMPARE(table.item(0, 1)->text(), QStringLiteral("2"));
    QVERIFY(!table.item(0, 2) || table.item(0, 2)->text().isEmpty());

    // More fields than columns: the extra fields have no cell.
    QTableWidget narrow(0, 1);
    fill_table(&narrow, &wide, {"A", "B", "C"});
    QCOMPARE(all_rows(&narrow), QList<QStringList>({{"1"}}));

    // A null collection empties the table, which still holds the row of the fill above.
    fill_table(&narrow, nullptr, {"A"});
    QCOMPARE(narrow.rowCount(), 0);
}

void TestRecordTable::sorted_table_keeps_rows_whole()
{
    QTableWidget table(0, 2);
    table.setSortingEnabled(true);
    // With sorting on, QTableWidget may move a row as soon as its sort cell is set, so cells
    // written after that by row number could land in another record's row.
    table.sortByColumn(0, Qt::AscendingOrder);
    const Json records = fixture_json(R"([{"A": "b", "B": "2"}, {"A": "c", "B": "3"}, {"A": "a", "B": "1"}])");
    fill_table(&table, &records, {"A", "B"});
    QVERIFY(table.isSortingEnabled());
    QCOMPARE(all_rows(&table), QList<QStringList>({{"a", "1"}, {"b", "2"}, {"c", "3"}}));

    // Now the rows start as a, b, c while the records come as b, c, a.
    fill_table(&table, &records, {"A", "B"});
    QCOMPARE(all_rows(&table), QList<QStringList>({{"a", "1"}, {"b", "2"}, {"c", "3"}}));
}

void TestRecordTable::table_state_restored()
{
    QTableWidget table(0, 2);
    QSignalSpy changed(table.model(), &QAbstractItemModel::dataChanged);
    const Json records = fixture_json(R"([{"A": "1", "B": "2"}, {"A": "3", "B": "4"}])");
    fill_table(&table, &records, {"A", "B"});

    // The view was told about the new cells.
    QVERIFY(!changed.isEmpty());
    // Only the last signal is checked: its range must span the whole 2 x 2 table, from (0, 0) to
    // (1, 1).
    const QModelIndex top_left = changed.last().at(0).toModelIndex();
    const QModelIndex bottom_right = changed.last().at(1).toModelIndex();
    QCOMPARE(top_left, table.model()->index(0, 0));
    QCOMPARE(bottom_right, table.model()->index(1, 1));

    QVERIFY(table.updatesEnabled());
    QVERIFY(!table.signalsBlocked());
    QVERIFY(!table.model()->signalsBlocked());
    QVERIFY(!table.isSortingEnabled());

    // The table works as before afterwards: an edit is signalled.
    QSignalSpy cell_changed(&table, &QTableWidget::cellChanged);
    // The cell holds "4", so "5" is a real change; setting an equal text would signal nothing.
    table.item(1, 1)->setText("5");
    QCOMPARE(cell_changed.size(), 1);

    // A table whose signals were blocked by its owner stays so.
    table.blockSignals(true);
    // The fill has to put back the state it found, not simply unblock the signals.
    fill_table(&table, &records, {"A", "B"});
    QVERIFY(table.signalsBlocked());
}

QTEST_MAIN(TestRecordTable)
#include "test_record_table.moc"
