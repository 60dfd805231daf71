#include "reports/csv_writer.h"

#include <QtTest>

using Rows = QList<QStringList>;

class TestCsvWriter : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void writes_excel_csv_data();
    void writes_excel_csv();
    void formulas_are_written_as_text_data();
    void formulas_are_written_as_text();
};

void TestCsvWriter::writes_excel_csv_data()
{
    QTest::addColumn<QStringList>("headings");
    QTest::addColumn<Rows>("rows");
    QTest::addColumn<QByteArray>("expected");

    // Everything after the byte-order mark, which every file starts with.
    QTest::newRow("turkish letters as UTF-8")
        << QStringList{QStringLiteral("Müşteri"), QStringLiteral("İş Tanımı"), QStringLiteral("Sözleşme Tutarı")}
        << Rows{{QStringLiteral("Çağ Yapı"), QStringLiteral("Çatı ışıkları"), QStringLiteral("1.250,00")}}
        << QByteArray("M\xC3\xBC\xC5\x9F" "teri;\xC4\xB0\xC5\x9F Tan\xC4\xB1m\xC4\xB1;S\xC3\xB6zle\xC5\x9F"
                      "me Tutar\xC4\xB1\r\n"
                      "\xC3\x87" "a\xC4\x9F Yap\xC4\xB1;\xC3\x87" "at\xC4\xB1 \xC4\xB1\xC5\x9F\xC4\xB1klar\xC4\xB1;"
                      "1.250,00\r\n");
    QTest::newRow("separator inside a field is quoted")
        << QStringList{QStringLiteral("A"), QStringLiteral("B")} << Rows{{QStringLiteral("x;y"), QStringLiteral("z")}}
        << QByteArray("A;B\r\n\"x;y\";z\r\n");
    QTest::newRow("quote is doubled inside quotes")
        << QStringList{QStringLiteral("A"), QStringLiteral("B")}
        << Rows{{QStringLiteral("2\" boru"), QStringLiteral("\"")}}
        << QByteArray("A;B\r\n\"2\"\" boru\";\"\"\"\"\r\n");
    QTest::newRow("CR inside a field is kept inside quotes")
        << QStringList{QStringLiteral("A"), QStringLiteral("B")} << Rows{{QStringLiteral("x\ry"), QStringLiteral("z")}}
        << QByteArray("A;B\r\n\"x\ry\";z\r\n");
    QTest::newRow("LF inside a field is not translated")
        << QStringList{QStringLiteral("A"), QStringLiteral("B")} << Rows{{QStringLiteral("x\ny"), QStringLiteral("z")}}
        << QByteArray("A;B\r\n\"x\ny\";z\r\n");
    QTest::newRow("CR LF inside a field stays CR LF")
        << QStringList{QStringLiteral("A")} << Rows{{QStringLiteral("x\r\ny")}}
        << QByteArray("A\r\n\"x\r\ny\"\r\n");
    QTest::newRow("blanks and commas stay bare")
        << QStringList{QStringLiteral(" A"), QStringLiteral("B ")}
        << Rows{{QStringLiteral("  sol"), QStringLiteral("2,5 ")}, {QStringLiteral(" "), QStringLiteral("a'b")}}
        << QByteArray(" A;B \r\n  sol;2,5 \r\n ;a'b\r\n");
    QTest::newRow("table without rows gives the headings only")
        << QStringList{QStringLiteral("Firma"), QStringLiteral("Durum")} << Rows{}
        << QByteArray("Firma;Durum\r\n");
    QTest::newRow("single column: an empty field is two quotes")
        << QStringList{QString()} << Rows{{QStringLiteral("x")}, {QString()}, {QStringLiteral("y")}}
        << QByteArray("\"\"\r\nx\r\n\"\"\r\ny\r\n");
    QTest::newRow("several empty fields stay bare")
        << QStringList{QString(), QString()} << Rows{{QString(), QString()}}
        << QByteArray(";\r\n;\r\n");
    QTest::newRow("empty fields around a quoted one")
        << QStringList{QString(), QStringLiteral("a;b"), QString()} << Rows{}
        << QByteArray(";\"a;b\";\r\n");
}

void TestCsvWriter::writes_excel_csv()
{
    QFETCH(QStringList, headings);
    QFETCH(Rows, rows);
    QFETCH(QByteArray, expected);

    QCOMPARE(csv_bytes(headings, rows), QByteArray("\xEF\xBB\xBF") + expected);
}

void TestCsvWriter::formulas_are_written_as_text_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QByteArray>("written");

    // Excel would run these: one apostrophe in front makes them text.
    QTest::newRow("sum") << QStringLiteral("=1+1") << QByteArray("'=1+1");
    QTest::newRow("hyperlink, quoted after the apostrophe")
        << QStringLiteral("=HYPERLINK(\"http://x.example\";\"Tıkla\")")
        << QByteArray("\"'=HYPERLINK(\"\"http://x.example\"\";\"\"T\xC4\xB1kla\"\")\"");
    QTest::newRow("plus formula") << QStringLiteral("+A1*2") << QByteArray("'+A1*2");
    QTest::newRow("minus, not a number") << QStringLiteral("-2+3") << QByteArray("'-2+3");
    QTest::newRow("at sign") << QStringLiteral("@SUM(A1)") << QByteArray("'@SUM(A1)");
    QTest::newRow("a minus sign alone") << QStringLiteral("-") << QByteArray("'-");
    QTest::newRow("a plus sign alone") << QStringLiteral("+") << QByteArray("'+");
    QTest::newRow("tab first") << QStringLiteral("\t=1+1") << QByteArray("'\t=1+1");
    QTest::newRow("CR first, quoted for the CR") << QStringLiteral("\r=1+1") << QByteArray("\"'\r=1+1\"");
    QTest::newRow("two commas are no decimal comma") << QStringLiteral("-1,250,5") << QByteArray("'-1,250,5");
    QTest::newRow("thousands and a decimal comma") << QStringLiteral("-1.250,50") << QByteArray("'-1.250,50");
    QTest::newRow("hexadecimal") << QStringLiteral("-0x1A") << QByteArray("'-0x1A");

    // Numbers stay bare, in either decimal form.
    QTest::newRow("negative, decimal comma") << QStringLiteral("-12,5") << QByteArray("-12,5");
    QTest::newRow("negative, decimal point") << QStringLiteral("-12.5") << QByteArray("-12.5");
    QTest::newRow("plus sign") << QStringLiteral("+3") << QByteArray("+3");
    QTest::newRow("exponent") << QStringLiteral("-1e5") << QByteArray("-1e5");
    QTest::newRow("comma before the digits") << QStringLiteral("-,5") << QByteArray("-,5");
    QTest::newRow("trailing blank") << QStringLiteral("-4 ") << QByteArray("-4 ");
    QTest::newRow("tab before a number") << QStringLiteral("\t7") << QByteArray("\t7");

    // Everything else as it is.
    QTest::newRow("formula sign inside") << QStringLiteral("a=1+1") << QByteArray("a=1+1");
    QTest::newRow("blank before the sign") << QStringLiteral(" =1+1") << QByteArray(" =1+1");
    QTest::newRow("apostrophe of the user's own") << QStringLiteral("'=1") << QByteArray("'=1");
    QTest::newRow("empty, among others") << QString() << QByteArray();
}

void TestCsvWriter::formulas_are_written_as_text()
{
    QFETCH(QString, field);
    QFETCH(QByteArray, written);
    // In a heading and in a cell alike, beside a plain field.
    QCOMPARE(csv_bytes({field, QStringLiteral("x")}, {{field, QStringLiteral("y")}}),
             QByteArray("\xEF\xBB\xBF") + written + ";x\r\n" + written + ";y\r\n");
}

QTEST_APPLESS_MAIN(TestCsvWriter)
#include "test_csv_writer.moc"
