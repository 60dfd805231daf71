/*
 * Makes reports once whole and once in parts, then has poppler's tools read both files and
 * compares page count, text and drawn pages. Reports from the small builders go through the data
 * table into one test. What the tools complain about along the way is gathered in one string,
 * which must be empty before the pictures are compared. The font count is the one thing expected
 * to differ, as it grows with the parts made.
 */
#include "core/work_progress.h"
#include "reports/pdf_join.h"
#include "reports/pdf_report.h"
#include "tests/reports/bill_report.h"
#include "tests/reports/pdf_probe.h"
#include "tests/support/test_files.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

// Lets a whole PdfReport travel through a test data column. It has to stand at global scope,
// outside the unnamed namespace below.
Q_DECLARE_METATYPE(PdfReport)

namespace {

// Everything a report can carry, over about a dozen pages: a picture, notes,
// a row taller than a page, a total line and signatures.
PdfReport full_report()
{
    PdfReport report = bill_report(500);
    QImage picture(120, 60, QImage::Format_RGB32);
    picture.fill(QColor(0x25, 0x63, 0xeb));
    report.picture = picture;
    report.notes = {QStringLiteral("İhale: 2026/145"), QStringLiteral("Şantiye: Ankara Köprü")};
    QStringList long_words;
    for (int i = 0; i < 400; ++i)
        long_words.append(QStringLiteral("kelime%1").arg(i));
    // Replaces the second cell of a row near the middle of the 500, so the tall row falls well
    // inside the document and not at either end. The numbered words make a missing or moved piece
    // show in the text.
    report.rows[260][1] = long_words.join(QLatin1Char(' '));
    report.total_line = QStringLiteral("Genel Toplam: 1.234.567,89");
    report.signatures = {QStringLiteral("Hazırlayan"), QStringLiteral("Kontrol Eden"), QStringLiteral("Onaylayan")};
    return report;
}

// Twelve text columns: landscape pages.
PdfReport wide_register()
{
    PdfReport report;
    report.title = QStringLiteral("Projeler");
    report.date = QDate(2026, 3, 5);
    for (int column = 0; column < 12; ++column)
        report.headings.append(QStringLiteral("Sütun %1").arg(column + 1));
    for (int row = 0; row < 300; ++row) {
        QStringList cells;
        // Each cell carries its row and column, as in "Doğu 7.3", so cells that changed places
        // would show in the text comparison.
        for (int column = 0; column < 12; ++column)
            cells.append(QStringLiteral("Doğu %1.%2").arg(row).arg(column));
        report.rows.append(cells);
    }
    return report;
}

// Runs a poppler tool; what it says on its error output (a damaged
// cross-reference table, an unknown object) comes back in `complaints`.
QByteArray run(const QString &tool, const QStringList &arguments, QString *complaints)
{
    QProcess process;
    process.start(QStandardPaths::findExecutable(tool), arguments);
    // A wait of -1 has no time limit. A tool that isn't found fails to start, as its path is then
    // empty. The empty result alone doesn't tell a failure from empty output, so callers have to
    // look at the complaints.
    if (!process.waitForStarted(-1) || !process.waitForFinished(-1) || process.exitCode() != 0) {
        *complaints += tool + QStringLiteral(" failed: ") + process.errorString();
        return {};
    }
    *complaints += QString::fromLocal8Bit(process.readAllStandardError());
    return process.readAllStandardOutput();
}

QString write_to(const QTemporaryDir &folder, const QString &name, const QByteArray &bytes)
{
    return write_bytes(folder.filePath(name), bytes);
}

// Every page drawn at 40 dots per inch, as poppler draws it.
QList<QByteArray> page_pictures(const QString &path, int pages, QString *complaints)
{
    // The folder and its pictures vanish when this function returns, so the files are read into
    // memory first.
    QTemporaryDir folder;
    const QString stem = folder.filePath(QStringLiteral("page"));
    run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("40"), path, stem}, complaints);
    QList<QByteArray> pictures;
    // Sorting by name gives page order because pdftoppm pads the page numbers to one width:
    // page-02 comes before page-10.
    const QStringList files = QDir(folder.path()).entryList({QStringLiteral("page*.ppm")}, QDir::Files, QDir::Name);
    for (const QString &file : files)
        pictures.append(bytes_of(folder.filePath(file)));
    // A wrong count becomes a complaint, and the caller stops on complaints before it uses a page
    // number as an index into the list.
    if (pictures.size() != pages)
        *complaints += QStringLiteral("%1 pictures of %2 pages").arg(pictures.size()).arg(pages);
    return pictures;
}

int occurrences(const QByteArray &bytes, const QByteArray &word)
{
    int count = 0;
    for (qsizetype at = bytes.indexOf(word); at >= 0; at = bytes.indexOf(word, at + 1))
        ++count;
    return count;
}

} // namespace

class TestPdfParts : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void parts_make_the_same_document_data();
    void parts_make_the_same_document();
};

void TestPdfParts::initTestCase()
{
    // Missing tools fail the run here, and Qt Test then doesn't run the tests that need them.
    QVERIFY2(missing_pdf_tools().isEmpty(), qPrintable(missing_pdf_tools()));
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty(), "pdftoppm (poppler-utils)");
}

void TestPdfParts::parts_make_the_same_document_data()
{
    QTest::addColumn<PdfReport>("report");
    QTest::addColumn<int>("parts");
    QTest::newRow("bill in two") << bill_report(400) << 2;
    QTest::newRow("everything in three") << full_report() << 3;
    QTest::newRow("landscape in four") << wide_register() << 4;
    // Asks for nine parts of a document with fewer pages, where the number of parts made must drop
    // to the number of pages.
    QTest::newRow("more parts than pages") << bill_report(100) << 9;
}

// The pages look the same, read the same and are as many, whether made at
// once or in parts; each part brings its own fonts.
void TestPdfParts::parts_make_the_same_document()
{
    QFETCH(PdfReport, report);
    QFETCH(int, parts);
    const QByteArray whole = pdf_report_bytes_in_parts(report, 1);
    const QByteArray joined = pdf_report_bytes_in_parts(report, parts);
    // Both are checked, since two empty results would otherwise go on as if they were documents.
    QVERIFY(whole.startsWith("%PDF-"));
    QVERIFY(joined.startsWith("%PDF-"));

    QTemporaryDir folder;
    const QString whole_path = write_to(folder, QStringLiteral("whole.pdf"), whole);
    const QString joined_path = write_to(folder, QStringLiteral("joined.pdf"), joined);
    const PdfInfo info = pdf_info(whole_path);
    QCOMPARE(pdf_info(joined_path).pages, info.pages);
    QCOMPARE(pdf_info(joined_path).title, report.title);
    // A part holds at least one page, so nine parts asked of a three-page document would make
    // three, with three sets of fonts.
    const int made = std::min(parts, info.pages);
    QCOMPARE(occurrences(joined, "/FontFile2"), made * occurrences(whole, "/FontFile2"));

    QString complaints;
    // Run only for its complaints about the joined file; the output is dropped.
    run(QStringLiteral("pdfinfo"), {joined_path}, &complaints);
    // The dash as file name sends the text to standard output, where run picks it up.
    const QByteArray text =
        run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), joined_path, QStringLiteral("-")}, &complaints);
    QCOMPARE(QString::fromUtf8(text), pdf_text(whole_path));
    const QList<QByteArray> expected = page_pictures(whole_path, info.pages, &complaints);
    const QList<QByteArray> pictures = page_pictures(joined_path, info.pages, &complaints);
    // Has to come before the loop: no complaints means that both lists hold info.pages pictures,
    // so the index fits both.
    QVERIFY2(complaints.isEmpty(), qPrintable(complaints));
    for (qsizetype page = 0; page < expected.size(); ++page)
        QVERIFY2(pictures[page] == expected[page], qPrintable(QStringLiteral("page %1").arg(page + 1)));
}

QTEST_MAIN(TestPdfParts)
#include "test_pdf_parts.moc"
