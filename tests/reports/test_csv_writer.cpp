/*
 * Checks the exact bytes that csv_bytes writes for a table, and the texts that one export cell
 * gives for the CSV file and for the PDF. Most tests come in pairs: the _data slot fills a table
 * of named rows, and the slot of the same name without the ending runs once for each row and reads
 * its columns with QFETCH. Expected CSV output is written out byte by byte, so quoting, line ends
 * and encoding are all pinned. The class has no fields, so no test depends on another or on their
 * order.
 */
#include "core/work_progress.h"
#include "reports/csv_writer.h"
#include "reports/export_cells.h"

#include <QtTest>

#include <cmath>
#include <cstdint>
#include <limits>
#include <variant>

using Rows = QList<QStringList>;
using Stored = std::variant<std::monostate, std::int64_t, double>;
// Test columns hold their values by metatype, so the variant is declared as one for addColumn and
// QFETCH. The macro belongs at global scope, ahead of the first column that uses the type.
Q_DECLARE_METATYPE(Stored)

class TestCsvWriter : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test finds the pair by name alone: rename one slot and the other must follow, or the test
    // runs without its rows.
    void writes_excel_csv_data();
    void writes_excel_csv();
    void formulas_are_written_as_text_data();
    void formulas_are_written_as_text();
    void cells_write_stored_numbers_as_numbers_data();
    void cells_write_stored_numbers_as_numbers();
    void amount_cells_print_typed_numbers_in_turkish_form_data();
    void amount_cells_print_typed_numbers_in_turkish_form();
    void progress_counts_rows_and_a_cancel_stops();
};

void TestCsvWriter::writes_excel_csv_data()
{
    // QFETCH has to repeat each column's name and type exactly; a mismatch shows up only when the
    // test runs.
    QTest::addColumn<QStringList>("headings");
    QTest::addColumn<Rows>("rows");
    // A hex escape takes in every hex digit after it, so the literals below are cut where such a
    // letter follows, as between \x87 and the a of "Çağ".
    QTest::addColumn<QByteArray>("expected");

    // Everything after the byte-order mark, which every file starts with.
    QTest::newRow("turkish letters as UTF-8")
        << QStringList{QStringLiteral("Müşteri"), QStringLiteral("İş Tanımı"), QStringLiteral("Sözleşme Tutarı")}
        << Rows{{QStringLiteral("Çağ Yapı"), QStringLiteral("Çatı ışıkları"), QStringLiteral("1.250,00")}}
        << QByteArray("M\xC3\xBC\xC5\x9F"
                      "teri;\xC4\xB0\xC5\x9F Tan\xC4\xB1m\xC4\xB1;S\xC3\xB6zle\xC5\x9F"
                      "me Tutar\xC4\xB1\r\n"
                      "\xC3\x87"
                      "a\xC4\x9F Yap\xC4\xB1;\xC3\x87"
                      "at\xC4\xB1 \xC4\xB1\xC5\x9F\xC4\xB1klar\xC4\xB1;"
                      "1.250,00\r\n");
    // The separator is the semicolon, so x;y would read as two fields without the quotes. Its
    // neighbour z needs none and gets none.
    QTest::newRow("separator inside a field is quoted")
        << QStringList{QStringLiteral("A"), QStringLiteral("B")} << Rows{{QStringLiteral("x;y"), QStringLiteral("z")}}
        << QByteArray("A;B\r\n\"x;y\";z\r\n");
    // The lone quote becomes four: two that enclose the field and the one inside written twice.
    QTest::newRow("quote is doubled inside quotes")
        << QStringList{QStringLiteral("A"), QStringLiteral("B")}
        << Rows{{QStringLiteral("2\" boru"), QStringLiteral("\"")}} << QByteArray("A;B\r\n\"2\"\" boru\";\"\"\"\"\r\n");
    QTest::newRow("CR inside a field is kept inside quotes")
        << QStringList{QStringLiteral("A"), QStringLiteral("B")} << Rows{{QStringLiteral("x\ry"), QStringLiteral("z")}}
        << QByteArray("A;B\r\n\"x\ry\";z\r\n");
    // Records end in CR LF, but this LF has to stay a single byte. Output passed through a text
    // mode that turns LF into CR LF would fail here.
    QTest::newRow("LF inside a field is not translated")
        << QStringList{QStringLiteral("A"), QStringLiteral("B")} << Rows{{QStringLiteral("x\ny"), QStringLiteral("z")}}
        << QByteArray("A;B\r\n\"x\ny\";z\r\n");
    QTest::newRow("CR LF inside a field stays CR LF")
        << QStringList{QStringLiteral("A")} << Rows{{QStringLiteral("x\r\ny")}} << QByteArray("A\r\n\"x\r\ny\"\r\n");
    // With the semicolon as separator, a comma is an ordinary character. Blanks at either end
    // belong to the field and are not trimmed.
    QTest::newRow("blanks and commas stay bare")
        << QStringList{QStringLiteral(" A"), QStringLiteral("B ")}
        << Rows{{QStringLiteral("  sol"), QStringLiteral("2,5 ")}, {QStringLiteral(" "), QStringLiteral("a'b")}}
        << QByteArray(" A;B \r\n  sol;2,5 \r\n ;a'b\r\n");
    QTest::newRow("table without rows gives the headings only")
        << QStringList{QStringLiteral("Firma"), QStringLiteral("Durum")} << Rows{} << QByteArray("Firma;Durum\r\n");
    // In a one-column table an empty field written bare would be a blank line, which a reader may
    // skip, so the row would be lost. Two quotes keep it, in the heading as well.
    QTest::newRow("single column: an empty field is two quotes")
        << QStringList{QString()} << Rows{{QStringLiteral("x")}, {QString()}, {QStringLiteral("y")}}
        << QByteArray("\"\"\r\nx\r\n\"\"\r\ny\r\n");
    // Here the separator already shows that the record exists, so no quotes are needed.
    QTest::newRow("several empty fields stay bare")
        << QStringList{QString(), QString()} << Rows{{QString(), QString()}} << QByteArray(";\r\n;\r\n");
    QTest::newRow("empty fields around a quoted one")
        << QStringList{QString(), QStringLiteral("a;b"), QString()} << Rows{} << QByteArray(";\"a;b\";\r\n");
}

void TestCsvWriter::writes_excel_csv()
{
    QFETCH(QStringList, headings);
    QFETCH(Rows, rows);
    QFETCH(QByteArray, expected);

    // The whole array is compared, so a missing last line end or a stray byte after it fails too.
    QCOMPARE(csv_bytes(headings, rows), QByteArray("\xEF\xBB\xBF") + expected);
}

void TestCsvWriter::formulas_are_written_as_text_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QByteArray>("written");

    // Excel would run these: one apostrophe in front makes them text.
    QTest::newRow("sum") << QStringLiteral("=1+1") << QByteArray("'=1+1");
    // The apostrophe goes in first and the quoting comes after it, so it stands inside the opening
    // quote. The other way round the field would no longer begin with a quote and would split at
    // its semicolon.
    QTest::newRow("hyperlink, quoted after the apostrophe")
        << QStringLiteral("=HYPERLINK(\"http://x.example\";\"Tıkla\")")
        << QByteArray("\"'=HYPERLINK(\"\"http://x.example\"\";\"\"T\xC4\xB1kla\"\")\"");
    QTest::newRow("plus formula") << QStringLiteral("+A1*2") << QByteArray("'+A1*2");
    // The first character alone does not decide: -2+3 is marked while -12,5 below stays bare,
    // because only the latter reads as a number as a whole.
    QTest::newRow("minus, not a number") << QStringLiteral("-2+3") << QByteArray("'-2+3");
    QTest::newRow("at sign") << QStringLiteral("@SUM(A1)") << QByteArray("'@SUM(A1)");
    QTest::newRow("a plus sign alone") << QStringLiteral("+") << QByteArray("'+");
    QTest::newRow("tab first") << QStringLiteral("\t=1+1") << QByteArray("'\t=1+1");
    QTest::newRow("CR first, quoted for the CR") << QStringLiteral("\r=1+1") << QByteArray("\"'\r=1+1\"");
    QTest::newRow("two commas are no decimal comma") << QStringLiteral("-1,250,5") << QByteArray("'-1,250,5");
    QTest::newRow("phone number") << QStringLiteral("+90 532 111 22 33") << QByteArray("'+90 532 111 22 33");
    QTest::newRow("two minus signs") << QStringLiteral("--") << QByteArray("'--");
    // The group after the point has two digits instead of three, so this is neither a grouped
    // number nor one with a single decimal mark.
    QTest::newRow("grouping not in threes") << QStringLiteral("-12.50,0") << QByteArray("'-12.50,0");
    QTest::newRow("hexadecimal") << QStringLiteral("-0x1A") << QByteArray("'-0x1A");

    // Numbers stay bare, in either decimal form.
    QTest::newRow("negative, decimal comma") << QStringLiteral("-12,5") << QByteArray("-12,5");
    QTest::newRow("negative, decimal point") << QStringLiteral("-12.5") << QByteArray("-12.5");
    QTest::newRow("plus sign") << QStringLiteral("+3") << QByteArray("+3");
    QTest::newRow("exponent") << QStringLiteral("-1e5") << QByteArray("-1e5");
    QTest::newRow("comma before the digits") << QStringLiteral("-,5") << QByteArray("-,5");
    QTest::newRow("trailing blank") << QStringLiteral("-4 ") << QByteArray("-4 ");
    // A leading tab calls for the apostrophe only when the rest is no number; compare the tab
    // before =1+1 above.
    QTest::newRow("tab before a number") << QStringLiteral("\t7") << QByteArray("\t7");
    QTest::newRow("thousands and a decimal comma") << QStringLiteral("-1.250,50") << QByteArray("-1.250,50");
    QTest::newRow("grouped millions") << QStringLiteral("-2.349.197,55") << QByteArray("-2.349.197,55");
    QTest::newRow("grouped, no decimals") << QStringLiteral("+12.500") << QByteArray("+12.500");
    // It may mean -1,25 or -1250, but it is a number both ways, so the choice need not be made
    // here.
    QTest::newRow("one group, either reading") << QStringLiteral("-1.250") << QByteArray("-1.250");
    // The minus alone is an exception to the rule for signs: a plus alone gets the apostrophe.
    QTest::newRow("a minus sign alone, the registers' none") << QStringLiteral("-") << QByteArray("-");

    // Everything else as it is.
    QTest::newRow("formula sign inside") << QStringLiteral("a=1+1") << QByteArray("a=1+1");
    QTest::newRow("blank before the sign") << QStringLiteral(" =1+1") << QByteArray(" =1+1");
    // No second apostrophe is added, since the field does not begin with a formula sign.
    QTest::newRow("apostrophe of the user's own") << QStringLiteral("'=1") << QByteArray("'=1");
    QTest::newRow("empty, among others") << QString() << QByteArray();
}

void TestCsvWriter::formulas_are_written_as_text()
{
    // The plain second column matters for the empty row: in a one-column table an empty field
    // would come out as two quotes instead of nothing.
    QFETCH(QString, field);
    QFETCH(QByteArray, written);
    // In a heading and in a cell alike, beside a plain field.
    QCOMPARE(csv_bytes({field, QStringLiteral("x")}, {{field, QStringLiteral("y")}}),
             QByteArray("\xEF\xBB\xBF") + written + ";x\r\n" + written + ";y\r\n");
}

void TestCsvWriter::cells_write_stored_numbers_as_numbers_data()
{
    // Qt Test turns plain literals streamed into a QString column into QString, so the rows need
    // no QStringLiteral.
    QTest::addColumn<QString>("shown");
    QTest::addColumn<Stored>("stored");
    QTest::addColumn<QString>("csv");
    QTest::addColumn<QString>("pdf");

    // The shown text is the stored number's own text, so the cell counts as a number: the CSV only
    // swaps the point for a comma, while print groups the thousands and gives two decimals.
    QTest::newRow("bill total") << "456925.0" << Stored{456925.0} << "456925,0"
                                << "456.925,00";
    QTest::newRow("layer length") << "19.2" << Stored{19.2} << "19,2"
                                  << "19,20";
    QTest::newRow("short length") << "1.8" << Stored{1.8} << "1,8"
                                  << "1,80";
    QTest::newRow("negative fraction") << "-0.5" << Stored{-0.5} << "-0,5"
                                       << "-0,50";
    // The double nearest to 2.675 lies slightly below it, so two decimals give 2,67 and not 2,68.
    QTest::newRow("cents rounded for print") << "2.675" << Stored{2.675} << "2,675"
                                             << "2,67";
    QTest::newRow("exponent form") << "1e+16" << Stored{1e16} << "1e+16"
                                   << "10.000.000.000.000.000,00";
    QTest::newRow("not finite") << "inf" << Stored{std::numeric_limits<double>::infinity()} << "inf"
                                << "inf";
    // Whole numbers are grouped for print but get no decimals, unlike the doubles above.
    QTest::newRow("block count") << "1250" << Stored{std::int64_t{1250}} << "1250"
                                 << "1.250";
    QTest::newRow("negative count") << "-3" << Stored{std::int64_t{-3}} << "-3"
                                    << "-3";
    // A typed text is written as typed, whatever it looks like.
    QTest::newRow("typed amount") << "1.250" << Stored{} << "1.250"
                                  << "1.250";
    QTest::newRow("typed point number") << "12.5" << Stored{} << "12.5"
                                        << "12.5";
    // A cell edited on screen shows what was typed, not the stored number.
    QTest::newRow("edited number cell") << "on iki" << Stored{12.0} << "on iki"
                                        << "on iki";
    // 13.0 is not the text of the stored 12.0, so it counts as typed and keeps its point, even
    // though it is a number itself.
    QTest::newRow("edited to another number") << "13.0" << Stored{12.0} << "13.0"
                                              << "13.0";
}

void TestCsvWriter::cells_write_stored_numbers_as_numbers()
{
    QFETCH(QString, shown);
    QFETCH(Stored, stored);
    QFETCH(QString, csv);
    QFETCH(QString, pdf);

    const ExportCell cell = export_cell(shown, stored);
    QCOMPARE(csv_cell_text(cell), csv);
    QCOMPARE(pdf_cell_text(cell), pdf);
    ExportTable table;
    table.headings = {QStringLiteral("A"), QStringLiteral("B")};
    table.rows = {{cell, export_cell(QStringLiteral("x"), Stored{})}};
    // csv_rows gives the rows alone, without the headings, and applies the same cell text as
    // csv_cell_text.
    QCOMPARE(csv_rows(table), (Rows{{csv, QStringLiteral("x")}}));
}

void TestCsvWriter::amount_cells_print_typed_numbers_in_turkish_form_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("printed");

    QTest::newRow("decimal comma") << "2,5"
                                   << "2,50";
    QTest::newRow("whole") << "12"
                           << "12,00";
    QTest::newRow("grouped with decimals") << "1.250,50"
                                           << "1.250,50";
    // Two points cannot both be decimal points, so this can only be 1850000 with its thousands
    // grouped.
    QTest::newRow("grouped millions") << "1.850.000"
                                      << "1.850.000,00";
    QTest::newRow("negative grouped") << "-12.500,00"
                                      << "-12.500,00";
    // Two digits after the point rule out a group of thousands, so it is read as a decimal point.
    QTest::newRow("decimal point") << "35.55"
                                   << "35,55";
    QTest::newRow("blanks around") << " 90 "
                                   << "90,00";
    // This could be 960 with three decimals or 960 thousand. A wrong guess would change the amount
    // a thousandfold, so the text is printed as typed.
    QTest::newRow("one group reads two ways") << "960.000"
                                              << "960.000";
    QTest::newRow("not a number") << "pazarlıkla"
                                  << "pazarlıkla";
    QTest::newRow("empty") << ""
                           << "";
}

void TestCsvWriter::amount_cells_print_typed_numbers_in_turkish_form()
{
    QFETCH(QString, typed);
    QFETCH(QString, printed);
    // The empty Stored leaves the typed text as the only source of the number.
    QCOMPARE(pdf_amount_text(export_cell(typed, Stored{})), printed);
    // A stored number prints as a number in any column.
    QCOMPARE(pdf_amount_text(export_cell(QStringLiteral("456925.0"), Stored{456925.0})), QStringLiteral("456.925,00"));
}

void TestCsvWriter::progress_counts_rows_and_a_cancel_stops()
{
    // The rows take in a bare minus and a formula, so the run with progress is compared on marked
    // fields too.
    const Rows rows = {{QStringLiteral("a")}, {QStringLiteral("-")}, {QStringLiteral("=1")}};
    WorkProgress progress;
    QCOMPARE(csv_bytes({QStringLiteral("A")}, rows, &progress), csv_bytes({QStringLiteral("A")}, rows));
    // The heading line is not counted: three rows give a total of 3.
    QCOMPARE(progress.total(), 3);
    QCOMPARE(progress.done(), 3);

    WorkProgress cancelled;
    cancelled.cancel();
    // A cancelled run returns nothing at all, not even the byte-order mark. A table without rows
    // still has its mark and headings, so an empty result cannot be mistaken for one.
    QVERIFY(csv_bytes({QStringLiteral("A")}, rows, &cancelled).isEmpty());
}

// No application object is created, so a test added here must not need widgets or an event loop.
QTEST_APPLESS_MAIN(TestCsvWriter)
#include "test_csv_writer.moc"
