/*
 * Checks PDF reports made in parts and joined, by searching the bytes for PDF keywords, with no
 * outside tool. Most tests build a bill with pdf_report_bytes_in_parts and compare the joined
 * document with the one made in a single part, or with counts known beforehand. The last test
 * hands joined_pdf damaged input directly and expects empty bytes back.
 */
#include "core/work_progress.h"
#include "reports/pdf_join.h"
#include "reports/pdf_report.h"
#include "tests/reports/bill_report.h"

#include <QGuiApplication>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

// The document made in parts and joined, read by its own structure: this runs
// where poppler's tools don't (the Windows build); test_pdf_parts compares the
// pages as poppler shows them.

namespace {

int occurrences(const QByteArray &bytes, const QByteArray &word)
{
    // The search goes on one byte after the last hit, so overlapping matches would count as well.
    int count = 0;
    for (qsizetype at = bytes.indexOf(word); at >= 0; at = bytes.indexOf(word, at + 1))
        ++count;
    return count;
}

} // namespace

class TestPdfJoin : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void parts_bring_their_pages_and_fonts_data();
    void parts_bring_their_pages_and_fonts();
    void font_subsets_keep_names_of_their_own();
    void progress_counts_every_row_once_and_a_cancel_stops_every_part_data();
    void progress_counts_every_row_once_and_a_cancel_stops_every_part();
    void unreadable_parts_join_into_nothing_data();
    void unreadable_parts_join_into_nothing();
};

void TestPdfJoin::parts_bring_their_pages_and_fonts_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("parts");
    QTest::addColumn<int>("made");
    // The columns are rows, parts asked for and parts really made. Ten rows fill one page, and a
    // page isn't divided, so three parts asked for come down to one.
    QTest::newRow("one page, one part") << 10 << 3 << 1;
    QTest::newRow("two") << 400 << 2 << 2;
    QTest::newRow("four") << 400 << 4 << 4;
}

// Every page stands once in the joined page tree, each part with its own
// fonts, and every object the cross-reference table lists is where it says.
void TestPdfJoin::parts_bring_their_pages_and_fonts()
{
    QFETCH(int, rows);
    QFETCH(int, parts);
    QFETCH(int, made);
    const QByteArray whole = pdf_report_bytes_in_parts(bill_report(rows), 1);
    const QByteArray joined = pdf_report_bytes_in_parts(bill_report(rows), parts);
    QVERIFY(joined.startsWith("%PDF-"));
    // The line break after the word keeps "/Type /Pages", the tree node, out of the count of
    // pages.
    QCOMPARE(occurrences(joined, "/Type /Page\n"), occurrences(whole, "/Type /Page\n"));
    // Fonts aren't shared between parts: with four parts made, each font file of the single
    // document is embedded four times.
    QCOMPARE(occurrences(joined, "/FontFile2"), made * occurrences(whole, "/FontFile2"));

    // Captures the list of page references and the number the tree states. Each reference ends in
    // " 0 R", so counting those endings must give the same number.
    static const QRegularExpression count(QStringLiteral("/Type /Pages\\s*/Kids\\s*\\[([^\\]]*)\\]\\s*/Count (\\d+)"));
    const QRegularExpressionMatch tree = count.match(QString::fromLatin1(joined));
    QVERIFY(tree.hasMatch());
    QCOMPARE(tree.captured(2).toInt(), occurrences(whole, "/Type /Page\n"));
    QCOMPARE(int(tree.captured(1).count(QStringLiteral(" 0 R"))), tree.captured(2).toInt());

    // The leading line break keeps "startxref" from matching, and the + 1 steps over it to the
    // table's first letter.
    const qsizetype xref = joined.lastIndexOf("\nxref\n") + 1;
    const QList<QByteArray> entries = joined.mid(xref, joined.indexOf("trailer", xref) - xref).split('\n');
    int objects = 0;
    // Piece 0 is "xref", piece 1 the range, and piece 2 the entry of object 0, so piece 3 belongs
    // to object 1 and piece n to object n - 2. Free entries end in "f " and are passed over; the
    // first ten digits are the byte offset.
    for (qsizetype line = 3; line < entries.size(); ++line) {
        if (!entries[line].endsWith("n "))
            continue;
        const qsizetype offset = entries[line].left(10).toLongLong();
        QVERIFY2(joined.mid(offset).startsWith(QByteArray::number(line - 2) + " 0 obj"), entries[line].constData());
        ++objects;
    }
    // Without this, a table with no used entries would pass, as the loop would have checked
    // nothing.
    QVERIFY(objects > 0);
    QVERIFY(joined.endsWith("%%EOF\n"));
}

void TestPdfJoin::font_subsets_keep_names_of_their_own()
{
    const QByteArray joined = pdf_report_bytes_in_parts(bill_report(400), 4);
    // An embedded subset is named by six capitals and a plus sign before the font's name. Two
    // parts hold different letters of one face, so a tag used twice would give two different
    // subsets one name.
    static const QRegularExpression subset(QStringLiteral("/FontName /([A-Z]{6})\\+"));
    QStringList tags;
    for (const QRegularExpressionMatch &match : subset.globalMatch(QString::fromLatin1(joined)))
        tags.append(match.captured(1));
    QCOMPARE(tags.size(), 8); // a regular and a bold face in each part
    QCOMPARE(QSet<QString>(tags.cbegin(), tags.cend()).size(), tags.size());
}

void TestPdfJoin::progress_counts_every_row_once_and_a_cancel_stops_every_part_data()
{
    QTest::addColumn<int>("parts");
    QTest::newRow("one") << 1;
    QTest::newRow("three") << 3;
}

void TestPdfJoin::progress_counts_every_row_once_and_a_cancel_stops_every_part()
{
    QFETCH(int, parts);
    const PdfReport report = bill_report(400);
    WorkProgress progress;
    QVERIFY(pdf_report_bytes_in_parts(report, parts, &progress).startsWith("%PDF-"));
    // 400 rows count as 1200 steps, three for each row, and the sum doesn't change with the number
    // of parts.
    QCOMPARE(progress.total(), 1200);
    QCOMPARE(progress.done(), 1200);

    WorkProgress cancelled;
    // Cancelled before the work starts, so there must be neither bytes nor a single counted step.
    cancelled.cancel();
    QVERIFY(pdf_report_bytes_in_parts(report, parts, &cancelled).isEmpty());
    QCOMPARE(cancelled.done(), 0);
}

void TestPdfJoin::unreadable_parts_join_into_nothing_data()
{
    const QByteArray good = pdf_report_bytes_in_parts(bill_report(40), 1);
    QTest::addColumn<QByteArray>("second");
    QTest::newRow("not a PDF") << QByteArray("a letter, not a document");
    QTest::newRow("cut off") << good.left(good.size() / 2);
    // The replacements here and in the next row are as long as the words they replace, so the
    // offsets in the table still hold and only the one keyword is missing.
    QTest::newRow("no trailer") << QByteArray(good).replace("trailer", "trailed");
    QTest::newRow("no page tree") << QByteArray(good).replace("/Kids", "/Kin ");
    QTest::newRow("cross-reference past the end")
        << good.left(good.lastIndexOf("startxref")) + "startxref\n99999999\n%%EOF\n";
}

void TestPdfJoin::unreadable_parts_join_into_nothing()
{
    QFETCH(QByteArray, second);
    const QByteArray good = pdf_report_bytes_in_parts(bill_report(40), 1);
    QVERIFY(!joined_pdf({good, good}).isEmpty()); // the same part twice joins
    // The damaged part is tried in second and in first place, since either one must spoil the
    // whole result. A single part, below, comes back byte for byte.
    QVERIFY(joined_pdf({good, second}).isEmpty());
    QVERIFY(joined_pdf({second, good}).isEmpty());
    QCOMPARE(joined_pdf({good}), good);
}

QTEST_MAIN(TestPdfJoin)
#include "test_pdf_join.moc"
