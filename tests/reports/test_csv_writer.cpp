#include "reports/csv_writer.h"

#include <QtTest>

using Rows = QList<QStringList>;

class TestCsvWriter : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void writes_excel_csv_data();
    void writes_excel_csv();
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

QTEST_APPLESS_MAIN(TestCsvWriter)
#include "test_csv_writer.moc"
