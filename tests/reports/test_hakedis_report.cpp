/*
 * Checks the report built for one progress payment record: its figures, its wording and the cases
 * in which there is none. hakedis_report() gets a parsed document, a record's position and a fixed
 * date, so the results don't depend on the day of the run. The tests look at the returned report
 * directly or have written() turn it into a PDF and read its lines back. That needs the PDF tools
 * and the temporary folder that initTestCase() checks and creates first.
 */
#include "reports/hakedis_report.h"
#include "reports/pdf_report.h"
#include "tests/reports/pdf_probe.h"
#include "tests/support/test_files.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// The sample data's two periods filed under a project, a period of another
// project between them, and a company.
const char *const DOCUMENT = R"({
  "projects": [
    {"Proje Adı": "Kadıköy Konut", "İşveren": "Marmara Belediyesi", "proje_id": "p1"},
    {"Proje Adı": "Bursa Fabrika", "İşveren": "Bursa Tekstil", "proje_id": "p2"}
  ],
  "hakedis": [
    {"Dönem": "Mart 2025", "İmalat Tutarı": "1.250.000,00", "KDV %": "20", "Teminat %": "6",
     "Diğer Kesinti": "12.500,00", "Net Ödeme": "1.412.500,00", "proje_id": "p1"},
    {"Dönem": "Mart 2025", "İmalat Tutarı": "999.999,00", "KDV %": "20", "Teminat %": "6",
     "Diğer Kesinti": "0", "Net Ödeme": "", "proje_id": "p2"},
    {"Dönem": "Nisan 2025", "İmalat Tutarı": "2.180.400,00", "KDV %": "20", "Teminat %": "6",
     "Diğer Kesinti": "0", "Net Ödeme": "2.494.656,00", "proje_id": "p1", "KDV Tevkifatı": "yok"},
    {"Dönem": "", "İmalat Tutarı": "okunmaz", "Net Ödeme": "5"}
  ],
  "company": {"Firma Adı": "Ay Yapı İnşaat Ltd. Şti."}
})";

} // namespace

class TestHakedisReport : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void summary_page_of_a_period();
    void period_without_project_or_readable_amounts();
    void no_report_without_a_record_data();
    void no_report_without_a_record();

private:
    QList<PdfPage> written(const PdfReport &report);

    // Created in initTestCase() and removed with its contents when the test object is destroyed.
    std::unique_ptr<QTemporaryDir> folder;
};

void TestHakedisReport::initTestCase()
{
    QVERIFY2(missing_pdf_tools().isEmpty(), qPrintable(missing_pdf_tools()));
    folder = std::make_unique<QTemporaryDir>();
    QVERIFY(folder->isValid());
}

// Reuses one file name, so a call overwrites the previous report. A reading error is only logged
// here; callers catch it through the page count they check.
QList<PdfPage> TestHakedisReport::written(const PdfReport &report)
{
    const QString path = folder->filePath(QStringLiteral("hakedis.pdf"));
    write_bytes(path, pdf_report_bytes(report));
    QString error;
    const QList<PdfPage> pages = pdf_pages(path, &error);
    if (!error.isEmpty())
        qWarning("unreadable report: %s", qPrintable(error));
    return pages;
}

void TestHakedisReport::summary_page_of_a_period()
{
    // Positions count from 0, so 2 is April of p1. March of p1 is the one earlier period of that
    // project, which makes this number 2. The net is 2.180.400 + 436.080 (20 %) - 130.824 (6 %) -
    // 0 = 2.485.656, and the entered 2.494.656 is 9.000 more, hence the warning line.
    const std::optional<PdfReport> report = hakedis_report(fixture_json(DOCUMENT), 2, QDate(2025, 5, 2));
    QVERIFY(report);
    const QList<PdfPage> pages = written(*report);
    QCOMPARE(pages.size(), 1);
    const PdfPage &page = pages.front();
    QStringList lines;
    for (const PdfLine &line : page.lines)
        lines << line.text;
    // Previous periods are the project's own: March of p1, not p2's.
    const QStringList expected{
        "Ay Yapı İnşaat Ltd. Şti.",
        "Hakediş Raporu",
        "Rapor tarihi: 02.05.2025",
        "Proje: Kadıköy Konut",
        "İşveren: Marmara Belediyesi",
        "Dönem: Nisan 2025",
        "Hakediş No: 2",
        "Kalem Önceki Hakedişler Bu Hakediş Toplam",
        "İmalat Tutarı 1.250.000,00 2.180.400,00 3.430.400,00",
        "KDV (%20) 250.000,00 436.080,00 686.080,00",
        "KDV Tevkifatı (yok) 0,00 0,00 0,00",
        "Teminat Kesintisi (%6) 75.000,00 130.824,00 205.824,00",
        "Diğer Kesinti 12.500,00 0,00 12.500,00",
        "Hesaplanan Net Ödeme 1.412.500,00 2.485.656,00 3.898.156,00",
        "Net Ödeme (girilen) 2.494.656,00",
        "⚠ Girilen net ödeme hesaplanandan 9.000,00 TL farklı.",
        "Hazırlayan Kontrol Eden Onaylayan",
        "Adı Soyadı / İmza Adı Soyadı / İmza Adı Soyadı / İmza",
        "Sayfa 1 / 1",
    };
    QCOMPARE(lines, expected);
    // The amounts stand right-aligned in their columns.
    const PdfLine *work = page.line_starting(QStringLiteral("İmalat Tutarı"));
    const PdfLine *net = page.line_starting(QStringLiteral("Hesaplanan Net Ödeme"));
    QVERIFY(work && net);
    QVERIFY(qAbs(work->words.back().box.right() - net->words.back().box.right()) < 1);
    // The label is two words in one line and three in the other, so the first amount, that of the
    // previous periods, is word 2 here and word 3 there.
    QVERIFY(qAbs(work->words[2].box.right() - net->words[3].box.right()) < 1);
}

void TestHakedisReport::period_without_project_or_readable_amounts()
{
    // The last record has no project, an empty period and an amount that is not a number.
    const std::optional<PdfReport> report = hakedis_report(fixture_json(DOCUMENT), 3, QDate(2025, 5, 2));
    QVERIFY(report);
    // Missing texts print as a dash, and the numbering starts at 1 because no earlier period
    // shares its lack of a project.
    QCOMPARE(report->notes, (QStringList{"Proje: —", "İşveren: —", "Dönem: —", "Hakediş No: 1"}));
    // The cumulative figures leave out the period they can't compute.
    QCOMPARE(report->rows.front(), (QStringList{"İmalat Tutarı", "0,00", "—", "0,00"}));
    // The warning takes the place of the total line, since no net can be worked out to compare
    // with the entered "5".
    QCOMPARE(report->total_line, QStringLiteral("⚠ İmalat Tutarı okunamadı."));
    const QList<PdfPage> pages = written(*report);
    QCOMPARE(pages.size(), 1);
    QVERIFY(pages.front().line_starting(QStringLiteral("⚠ İmalat Tutarı okunamadı.")));
}

void TestHakedisReport::no_report_without_a_record_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<int>("position");
    // The document holds four records, at 0 to 3, so 4 is the first position without one.
    QTest::newRow("past the end") << QByteArray(DOCUMENT) << 4;
    // The position exists but holds a string instead of an object.
    QTest::newRow("no record there") << QByteArray(R"({"hakedis": ["metin"]})") << 0;
    QTest::newRow("no register") << QByteArray(R"({"projects": []})") << 0;
    QTest::newRow("register of another kind") << QByteArray(R"({"hakedis": {}})") << 0;
}

void TestHakedisReport::no_report_without_a_record()
{
    QFETCH(QByteArray, document);
    QFETCH(int, position);
    // An empty optional is the expected answer to all four inputs, not a blank report.
    QVERIFY(!hakedis_report(fixture_json(document), std::size_t(position), QDate(2025, 5, 2)));
}

QTEST_MAIN(TestHakedisReport)
#include "test_hakedis_report.moc"
