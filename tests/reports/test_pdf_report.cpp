/*
 * Writes reports to PDF and checks what a reader finds on the pages: texts, their order, their
 * boxes, the page size and the pictures. Most tests fill a PdfReport, pass it to written, which
 * makes the bytes, stores them under path() and reads them back as pages of lines and words, and
 * then compare positions in points. Further reads through path() see the report written last. The
 * tests near the end check the company name, the progress count and the probe itself.
 */
#include "core/work_progress.h"
#include "reports/pdf_report.h"
#include "tests/reports/pdf_probe.h"
#include "tests/support/test_files.h"

#include <QGuiApplication>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace {

// Six headings but seven words, as "Birim Fiyat" is two. Tests that index the words of the heading
// line count by words, not by columns.
const QStringList bill_headings = {QStringLiteral("Poz"),    QStringLiteral("Tanım"),       QStringLiteral("Birim"),
                                   QStringLiteral("Miktar"), QStringLiteral("Birim Fiyat"), QStringLiteral("Toplam")};

// A bill item row whose cells are told apart by its number.
QStringList bill_row(int number)
{
    // Row 1 reads 15.150.1001, Beton C30 dökümü 1, m², 1,5 and so on. The first cell is different
    // in every row, so its text is enough to find a row on a page, and the cells are short enough
    // to stay on one line.
    return {QStringLiteral("15.150.%1").arg(1000 + number),
            QStringLiteral("Beton C30 dökümü %1").arg(number),
            number % 2 ? QStringLiteral("m²") : QStringLiteral("m³"),
            QStringLiteral("%1,5").arg(number),
            QStringLiteral("1.250,50"),
            QStringLiteral("%1.875,75").arg(number)};
}

PdfReport bill(int rows)
{
    PdfReport report;
    report.title = QStringLiteral("Keşif & Metraj");
    report.company = QStringLiteral("Ay Yapı İnşaat Ltd. Şti.");
    report.date = QDate(2026, 3, 5);
    report.headings = bill_headings;
    // Column indexes from zero: amount, unit price and total, the last three headings.
    report.number_columns = {3, 4, 5};
    for (int row = 0; row < rows; ++row)
        report.rows.append(bill_row(row));
    return report;
}

// `count` columns of texts that each want more than their share of a
// portrait page from the fifth column on.
PdfReport register_of(int count)
{
    PdfReport report;
    report.title = QStringLiteral("Projeler");
    report.date = QDate(2026, 3, 5);
    QStringList row;
    for (int column = 0; column < count; ++column) {
        report.headings.append(QStringLiteral("Sütun %1").arg(column + 1));
        // Each cell starts with the same word, and that word occurs once in a cell, so counting it
        // on a row's first line counts the cells that start there.
        row.append(QStringLiteral("Ankara Köprü 2. Etap Doğu Kesimi"));
    }
    report.rows = {row, row, row};
    return report;
}

QString words(int count, const QString &stem)
{
    // words(3, "uzun") gives "uzun0 uzun1 uzun2". The running number makes a lost, repeated or
    // misplaced word show when the pieces are put together again.
    QStringList list;
    for (int i = 0; i < count; ++i)
        list.append(stem + QString::number(i));
    return list.join(QLatin1Char(' '));
}

// A point is 1/72 inch and an inch is 25.4 mm, so 10 mm are about 28.3 points. The boxes the tests
// compare are in points.
constexpr double points_per_mm = 72 / 25.4;

// The page count and the text of a PDF made in memory.
QString pdf_info_of(const QByteArray &bytes)
{
    // Holds the file only while it is read; the returned string is all that stays. Page count and
    // text compare what two documents say, whereas their bytes could also differ in such things as
    // a creation time.
    QTemporaryDir folder;
    const QString path = write_bytes(folder.filePath(QStringLiteral("rapor.pdf")), bytes);
    return QString::number(pdf_info(path).pages) + QLatin1Char('\n') + pdf_text(path);
}

} // namespace

// Each test function gets its data from the function of the same name ending in _data, where there
// is one. The helper written has to be called before anything reads path().
class TestPdfReport : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void first_page_starts_with_company_title_and_date_data();
    void first_page_starts_with_company_title_and_date();
    void long_table_runs_over_full_pages_with_headings_and_foot_on_each();
    void turkish_letters_and_units_stay_text();
    void total_line_follows_the_last_row();
    void total_line_stays_with_the_last_row_data();
    void total_line_stays_with_the_last_row();
    void no_total_line_unless_given();
    void notes_stand_between_the_date_and_the_table();
    void signatures_follow_the_total_line_data();
    void signatures_follow_the_total_line();
    void empty_table_gives_one_page_of_headings();
    void orientation_follows_the_columns_data();
    void orientation_follows_the_columns();
    void number_columns_are_right_aligned_and_text_columns_left();
    void long_cells_wrap_inside_their_column_data();
    void long_cells_wrap_inside_their_column();
    void row_taller_than_a_page_goes_on_over_the_next();
    void picture_stands_on_the_first_page_above_the_table();
    void company_name_comes_from_the_stored_company_data();
    void company_name_comes_from_the_stored_company();
    void progress_counts_every_row_and_a_cancel_stops();
    void probe_tells_why_a_tool_failed();

private:
    // Writes the report and reads it back; false (with the reason logged)
    // when it is no readable PDF.
    bool written(const PdfReport &report, QList<PdfPage> &pages);
    // Usable only once init has made the folder.
    QString path() const { return folder->filePath(QStringLiteral("rapor.pdf")); }

    // Held by pointer so that init can put a new folder in its place; the old one and its files go
    // with the object replaced.
    std::unique_ptr<QTemporaryDir> folder;
};

void TestPdfReport::initTestCase() { QVERIFY2(missing_pdf_tools().isEmpty(), qPrintable(missing_pdf_tools())); }

void TestPdfReport::init()
{
    // Runs before each data row, so no row can read a report that an earlier one left behind.
    folder = std::make_unique<QTemporaryDir>();
    QVERIFY(folder->isValid());
}

// Returns a bool instead of using QVERIFY, which leaves its function with a plain return and so
// can't stand in one that returns a value. Callers wrap the call in QVERIFY. A second call
// overwrites the first file, and pages is assigned even when reading fails.
bool TestPdfReport::written(const PdfReport &report, QList<PdfPage> &pages)
{
    const QByteArray bytes = pdf_report_bytes(report);
    if (!bytes.startsWith("%PDF-")) {
        qWarning("the report is no PDF");
        return false;
    }
    write_bytes(path(), bytes);
    QString error;
    pages = pdf_pages(path(), &error);
    // An empty page list counts as a failure too, so a caller that got true may use pages[0],
    // front() and back().
    if (!error.isEmpty() || pages.isEmpty()) {
        qWarning("unreadable report: %s", qPrintable(error));
        return false;
    }
    return true;
}

void TestPdfReport::first_page_starts_with_company_title_and_date_data()
{
    QTest::addColumn<QString>("company");
    QTest::addColumn<QStringList>("top_lines");
    QTest::newRow("with company") << QStringLiteral("Ay Yapı İnşaat Ltd. Şti.")
                                  << QStringList{QStringLiteral("Ay Yapı İnşaat Ltd. Şti."),
                                                 QStringLiteral("Keşif & Metraj"),
                                                 QStringLiteral("Rapor tarihi: 05.03.2026")};
    // Without a company the title must be the very first line, with no empty line left in the
    // company's place.
    QTest::newRow("without company") << QString()
                                     << QStringList{QStringLiteral("Keşif & Metraj"),
                                                    QStringLiteral("Rapor tarihi: 05.03.2026")};
}

void TestPdfReport::first_page_starts_with_company_title_and_date()
{
    QFETCH(QString, company);
    QFETCH(QStringList, top_lines);

    PdfReport report = bill(3);
    report.company = company;
    QList<PdfPage> pages;
    QVERIFY(written(report, pages));
    QCOMPARE(pages.size(), 1);

    // More lines than the expected top lines means at least one more, so the loop below may read
    // one past them: the line of headings, which must follow the date directly.
    QVERIFY(pages[0].lines.size() > top_lines.size());
    QStringList first;
    for (qsizetype i = 0; i < top_lines.size() + 1; ++i)
        first.append(pages[0].lines[i].text);
    QCOMPARE(first, top_lines + QStringList{bill_headings.join(QLatin1Char(' '))});
    QCOMPARE(pdf_info(path()).title, QStringLiteral("Keşif & Metraj"));
}

void TestPdfReport::long_table_runs_over_full_pages_with_headings_and_foot_on_each()
{
    const int rows = 400;
    QList<PdfPage> pages;
    QVERIFY(written(bill(rows), pages));
    const PdfInfo info = pdf_info(path());
    QCOMPARE(info.pages, pages.size());
    // An A4 page holds between 30 and 60 rows of one line.
    QVERIFY2(info.pages >= rows / 60 && info.pages <= rows / 30 + 1, qPrintable(QString::number(info.pages)));

    // Runs on over the page breaks. Comparing each body line with the row of this number catches a
    // row that is lost, repeated or out of order, also where one page ends and the next begins.
    int next_row = 0;
    double row_pitch = 0;
    for (qsizetype index = 0; index < pages.size(); ++index) {
        const PdfPage &page = pages[index];
        const QString where = QStringLiteral("page %1").arg(index + 1);

        const PdfLine *headings = page.line_starting(bill_headings.join(QLatin1Char(' ')));
        QVERIFY2(headings, qPrintable(where));
        // The foot is expected as the last line of the page, and its text must name both this page
        // and the number of pages. It may stand at most one point off the middle.
        const PdfLine &foot = page.lines.back();
        QCOMPARE(foot.text, QStringLiteral("Sayfa %1 / %2").arg(index + 1).arg(pages.size()));
        QVERIFY2(std::abs(foot.box.center().x() - page.size.width() / 2) < 1, qPrintable(where));

        // The rows of the page, in order, each whole and each one line,
        // between the headings and the foot.
        QList<const PdfLine *> body;
        for (const PdfLine &line : page.lines)
            if (line.box.top() > headings->box.bottom() && line.box.bottom() < foot.box.top())
                body.append(&line);
        QVERIFY2(!body.isEmpty(), qPrintable(where));
        for (const PdfLine *line : body) {
            QCOMPARE(line->text, bill_row(next_row).join(QLatin1Char(' ')));
            ++next_row;
        }
        // The first page sets the height of a row for the pages after it. Row 1 minus row 0
        // includes the cell's padding, which the height of the text alone would not.
        if (index == 0)
            row_pitch = body[1]->box.top() - body[0]->box.top();
        // Full: the last row stands within a row of the bottom of the body,
        // 18 mm from the edge where the foot's own 10 mm start.
        if (index + 1 < pages.size())
            QVERIFY2(page.size.height() - body.back()->box.bottom() < 18 * points_per_mm + 1.5 * row_pitch,
                     qPrintable(where));
    }
    QCOMPARE(next_row, rows);
}

void TestPdfReport::turkish_letters_and_units_stay_text()
{
    PdfReport report;
    report.title = QStringLiteral("Günlük Şantiye Defteri");
    report.company = QStringLiteral("Çağrı Öztürk İnşaat");
    report.date = QDate(2026, 12, 20);
    report.headings = {QStringLiteral("İş Tanımı"), QStringLiteral("Birim"), QStringLiteral("Açıklama")};
    report.rows = {{QStringLiteral("çğıöşü"), QStringLiteral("m²"), QStringLiteral("ÇĞİÖŞÜ")},
                   {QStringLiteral("Iğdır İskele"), QStringLiteral("m³"), QStringLiteral("Şubat ayı döküm")},
                   // Letter pairs that fonts join into one ligature sign.
                   {QStringLiteral("Teklifler"), QStringLiteral("fiş"), QStringLiteral("Ofis ffi")}};
    report.total_line = QStringLiteral("Genel Toplam: 12,50 m²");
    QList<PdfPage> pages;
    QVERIFY(written(report, pages));

    const QString text = pdf_text(path());
    for (const char *expected :
         {"Çağrı Öztürk İnşaat", "Günlük Şantiye Defteri", "İş Tanımı", "Açıklama", "çğıöşü", "ÇĞİÖŞÜ", "Iğdır İskele",
          "Şubat ayı döküm", "Genel Toplam: 12,50 m²", "Teklifler", "fiş", "Ofis ffi"})
        QVERIFY2(text.contains(QString::fromUtf8(expected)), qPrintable(expected + (" missing in:\n" + text)));
    // The columns are set apart by a varying number of blanks, so the pattern takes one or more. A
    // match also shows that the three cells of a row stand on one line of text.
    QVERIFY(QRegularExpression(QStringLiteral("çğıöşü +m² +ÇĞİÖŞÜ")).match(text).hasMatch());
    QVERIFY(QRegularExpression(QStringLiteral("Iğdır İskele +m³ +Şubat ayı döküm")).match(text).hasMatch());
}

void TestPdfReport::total_line_follows_the_last_row()
{
    PdfReport report = bill(120);
    report.total_line = QStringLiteral("Genel Toplam: 1.234.567,89");
    QList<PdfPage> pages;
    QVERIFY(written(report, pages));
    QVERIFY(pages.size() > 1);

    // The total belongs to the end of the table, so no page before the last may carry it.
    for (qsizetype index = 0; index + 1 < pages.size(); ++index)
        QVERIFY(!pages[index].line_starting(QStringLiteral("Genel Toplam")));
    const PdfPage &last = pages.back();
    const PdfLine *total = last.line_starting(QStringLiteral("Genel Toplam"));
    QVERIFY(total);
    QCOMPARE(total->text, report.total_line);
    // Row numbers start at 0, so the last of 120 rows is number 119, and its first cell is enough
    // to find it.
    const PdfLine *last_row = last.line_starting(bill_row(119).front());
    QVERIFY(last_row);
    QVERIFY(total->box.top() > last_row->box.bottom());
    QVERIFY(total->box.bottom() < last.lines.back().box.top()); // above the foot
    // At the right end of the table, under the last column.
    QVERIFY(std::abs(total->box.right() - last_row->box.right()) < 1);
}

void TestPdfReport::total_line_stays_with_the_last_row_data()
{
    QTest::addColumn<int>("more");
    // Around the number of rows that fill the first page, where the total
    // line may no longer fit below the last row.
    for (int more = -2; more <= 1; ++more)
        QTest::addRow("first page full %+d", more) << more;
}

void TestPdfReport::total_line_stays_with_the_last_row()
{
    QFETCH(int, more);

    // The number of rows that fit is measured from a longer bill without a total line, so the test
    // needs no fixed number and follows a change in row height or margins.
    QList<PdfPage> full;
    QVERIFY(written(bill(100), full));
    int first_page_rows = 0;
    for (const PdfLine &line : full[0].lines)
        first_page_rows += line.text.startsWith(QStringLiteral("15.150.")) ? 1 : 0;

    // If 40 rows fit, the four cases make bills of 38 to 41 rows. Where the rows still fit but the
    // total no longer does, the last row has to move on with it.
    const int rows = first_page_rows + more;
    PdfReport report = bill(rows);
    report.total_line = QStringLiteral("Genel Toplam: 99,00");
    QList<PdfPage> pages;
    QVERIFY(written(report, pages));
    const PdfPage &last = pages.back();
    const PdfLine *total = last.line_starting(report.total_line);
    // Looked for on the same page as the total. If the total went to a new page alone, this would
    // be null and the next check would fail, naming the number of pages.
    const PdfLine *last_row = last.line_starting(bill_row(rows - 1).join(QLatin1Char(' ')));
    QVERIFY2(total && last_row, qPrintable(QString::number(pages.size())));
    QVERIFY(total->box.top() > last_row->box.bottom());
    QVERIFY(total->box.bottom() < last.lines.back().box.top());
}

void TestPdfReport::notes_stand_between_the_date_and_the_table()
{
    PdfReport report = bill(3);
    report.notes = {QStringLiteral("Proje: Kadıköy Konut"), QStringLiteral("Dönem: Mart 2025")};
    QList<PdfPage> pages;
    QVERIFY(written(report, pages));
    const PdfPage &page = pages.front();
    const PdfLine *date = page.line_starting(QStringLiteral("Rapor tarihi:"));
    const PdfLine *project = page.line_starting(report.notes[0]);
    const PdfLine *period = page.line_starting(report.notes[1]);
    const PdfLine *headings = page.line_starting(QStringLiteral("Poz"));
    QVERIFY(date && project && period && headings);
    // Tops grow downwards on the page, so a bottom smaller than the next top means the lines stand
    // in this order without overlapping.
    QVERIFY(date->box.bottom() < project->box.top());
    QVERIFY(project->box.bottom() < period->box.top());
    QVERIFY(period->box.bottom() < headings->box.top());
}

void TestPdfReport::signatures_follow_the_total_line_data()
{
    QTest::addColumn<int>("more");
    // Around the number of rows that fill the first page, where the block
    // may no longer fit below the last row.
    for (int more = -6; more <= 1; ++more)
        QTest::addRow("first page full %+d", more) << more;
}

void TestPdfReport::signatures_follow_the_total_line()
{
    QFETCH(int, more);
    QList<PdfPage> full;
    QVERIFY(written(bill(100), full));
    int first_page_rows = 0;
    for (const PdfLine &line : full[0].lines)
        first_page_rows += line.text.startsWith(QStringLiteral("15.150.")) ? 1 : 0;

    // Counted from the measured first page, so the eight cases run from a block that may still fit
    // under the table to one that has to go to a new page.
    const int rows = first_page_rows + more;
    PdfReport report = bill(rows);
    report.total_line = QStringLiteral("Genel Toplam: 99,00");
    report.signatures = {QStringLiteral("Hazırlayan"), QStringLiteral("Kontrol Eden"), QStringLiteral("Onaylayan")};
    QList<PdfPage> pages;
    QVERIFY(written(report, pages));
    const PdfPage &last = pages.back();
    const PdfLine *last_row = last.line_starting(bill_row(rows - 1).join(QLatin1Char(' ')));
    const PdfLine *total = last.line_starting(report.total_line);
    const PdfLine *roles = last.line_starting(QStringLiteral("Hazırlayan"));
    const PdfLine *hints = last.line_starting(QStringLiteral("Adı Soyadı / İmza"));
    QVERIFY2(last_row && total && roles && hints, qPrintable(QString::number(pages.size())));
    // The three roles stand at one height, so they read as a single line of text; the same holds
    // for the three hints under their rules.
    QCOMPARE(roles->text, QStringLiteral("Hazırlayan Kontrol Eden Onaylayan"));
    QCOMPARE(hints->text, QStringLiteral("Adı Soyadı / İmza Adı Soyadı / İmza Adı Soyadı / İmza"));
    QVERIFY(last_row->box.bottom() < total->box.top());
    QVERIFY(total->box.bottom() < roles->box.top());
    // Room to sign between the role and its rule.
    QVERIFY(hints->box.top() - roles->box.bottom() > 15 * points_per_mm);
    QVERIFY(hints->box.bottom() < last.lines.back().box.top()); // above the foot
    // Three boxes over the table's width: the roles stand in its thirds.
    const double left = last_row->box.left() - 5;
    const double width = total->box.right() - left;
    for (int box = 0; box < 3; ++box) {
        // Words are looked up one at a time, so "Kontrol Eden" is found by "Kontrol". With a width
        // of 495 points, the second word must lie between 165 and 330 points from the left, give
        // or take one.
        const PdfWord *word = last.word(report.signatures[box].section(QLatin1Char(' '), 0, 0));
        QVERIFY(word);
        QVERIFY(word->box.left() > left + box * width / 3 - 1);
        QVERIFY(word->box.right() < left + (box + 1) * width / 3 + 1);
    }
}

void TestPdfReport::no_total_line_unless_given()
{
    QList<PdfPage> pages;
    QVERIFY(written(bill(5), pages));
    // The colon matters: the last column is headed "Toplam", so the bare word is on the page in
    // any case.
    QVERIFY(!pdf_text(path()).contains(QStringLiteral("Toplam:")));
}

void TestPdfReport::empty_table_gives_one_page_of_headings()
{
    PdfReport report = bill(0);
    report.total_line = QStringLiteral("Genel Toplam: 0,00");
    QList<PdfPage> pages;
    QVERIFY(written(report, pages));
    QCOMPARE(pages.size(), 1);
    QStringList lines;
    for (const PdfLine &line : pages[0].lines)
        lines.append(line.text);
    // Compares every line of the page, so a stray row or an empty table body that printed
    // something would show. The list stands in parentheses because the macro would otherwise split
    // it at its commas.
    QCOMPARE(lines,
             (QStringList{report.company, report.title, QStringLiteral("Rapor tarihi: 05.03.2026"),
                          bill_headings.join(QLatin1Char(' ')), QStringLiteral("Genel Toplam: 0,00"),
                          QStringLiteral("Sayfa 1 / 1")}));
}

void TestPdfReport::orientation_follows_the_columns_data()
{
    QTest::addColumn<int>("columns");
    QTest::addColumn<bool>("portrait");
    QTest::newRow("1 column") << 1 << true;
    // Four and five columns are the two sides of the change from portrait to landscape; the other
    // rows check that it doesn't change back.
    QTest::newRow("4 columns") << 4 << true;
    QTest::newRow("5 columns") << 5 << false;
    QTest::newRow("9 columns") << 9 << false;
    QTest::newRow("16 columns") << 16 << false;
}

void TestPdfReport::orientation_follows_the_columns()
{
    QFETCH(int, columns);
    QFETCH(bool, portrait);

    QList<PdfPage> pages;
    QVERIFY(written(register_of(columns), pages));
    // A4 is 210 by 297 mm, or 595.28 by 841.89 points. Transposed it is 842 by 595, the landscape
    // page.
    const QSizeF a4(595, 842); // points, as the writer rounds them
    const QSizeF size = pdf_info(path()).page_size;
    QCOMPARE(size, portrait ? a4 : a4.transposed());
    QCOMPARE(pages[0].size, size);

    // Every cell of a row starts on the row's first line, inside the page.
    const PdfLine *row = pages[0].line_starting(QStringLiteral("Ankara"));
    QVERIFY(row);
    QVERIFY(row->box.right() < size.width());
    // Texts too long for their column wrap, but their first word stays on the first line: 16
    // columns must show 16 of them there. A column pushed off the page or onto another line would
    // lower the count.
    QCOMPARE(row->text.count(QStringLiteral("Ankara")), columns);
}

void TestPdfReport::number_columns_are_right_aligned_and_text_columns_left()
{
    PdfReport report = bill(0);
    // The two cells of a column differ in length, which is what tells the alignments apart: texts
    // of equal width would share both edges either way.
    report.rows = {{QStringLiteral("A.1"), QStringLiteral("Kısa"), QStringLiteral("m"), QStringLiteral("7"),
                    QStringLiteral("2,5"), QStringLiteral("1.234.567,89")},
                   {QStringLiteral("A.100.200"), QStringLiteral("Daha uzun bir tanım"), QStringLiteral("adet"),
                    QStringLiteral("1.250,75"), QStringLiteral("12"), QStringLiteral("0,00")}};
    QList<PdfPage> pages;
    QVERIFY(written(report, pages));
    const PdfPage &page = pages[0];

    // The headings' words, left to right: Poz Tanım Birim Miktar Birim Fiyat
    // Toplam; the cells' texts each stand once on the page.
    const PdfLine *headings = page.line_starting(QStringLiteral("Poz"));
    QVERIFY(headings);
    // Seven words for six headings, which fixes the indexes used below: 3 is Miktar, 5 is Fiyat,
    // the end of a two-word heading, and 6 is Toplam.
    QCOMPARE(headings->words.size(), 7);
    // Boxes are kept by their text, which works because no two of these texts are equal. "Daha"
    // stands for its whole cell, being the first word and so the one at the left edge.
    QHash<QString, QRectF> boxes;
    for (const char *text :
         {"7", "1.250,75", "2,5", "12", "1.234.567,89", "0,00", "A.1", "A.100.200", "Kısa", "Daha", "m", "adet"}) {
        const PdfWord *word = page.word(QString::fromUtf8(text));
        QVERIFY2(word, text);
        boxes.insert(QString::fromUtf8(text), word->box);
    }
    const auto same = [](double a, double b) { return std::abs(a - b) < 0.5; };
    // Number columns: the heading and the cells end at one right edge, and
    // cells of other lengths start apart.
    const QList<std::pair<int, QStringList>> numbers = {
        {3, {"7", "1.250,75"}}, {5, {"2,5", "12"}}, {6, {"1.234.567,89", "0,00"}}};
    // The first number of a pair is a word of the heading line, not a column. For a right edge it
    // has to be the heading's last word, so the unit price uses 5 and not 4.
    for (const auto &[heading, cells] : numbers) {
        const QRectF first = boxes.value(cells[0]);
        const QRectF second = boxes.value(cells[1]);
        QVERIFY2(same(headings->words[heading].box.right(), first.right()), qPrintable(cells[0]));
        QVERIFY2(same(first.right(), second.right()), qPrintable(cells.join(',')));
        // Left edges that differ show that the column is right-aligned and not just filled with
        // texts of one width.
        QVERIFY2(!same(first.left(), second.left()), qPrintable(cells.join(',')));
    }
    // Text columns: one left edge.
    const QList<std::pair<int, QStringList>> texts = {
        {0, {"A.1", "A.100.200"}}, {1, {"Kısa", "Daha"}}, {2, {"m", "adet"}}};
    for (const auto &[heading, cells] : texts) {
        QVERIFY2(same(headings->words[heading].box.left(), boxes.value(cells[0]).left()), qPrintable(cells[0]));
        QVERIFY2(same(boxes.value(cells[0]).left(), boxes.value(cells[1]).left()), qPrintable(cells.join(',')));
    }
}

void TestPdfReport::long_cells_wrap_inside_their_column_data()
{
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("joined"); // how the cell's lines read together
    const QString many_words = words(80, QStringLiteral("kelime"));
    QTest::newRow("words") << many_words << many_words;
    // One word of 403 letters has no blank to break at, so it must be cut inside. The "son" at its
    // end shows whether the last piece arrived.
    const QString one_word = QString(400, QLatin1Char('x')) + QStringLiteral("son");
    QTest::newRow("one word longer than the column") << one_word << one_word;
    // CR LF, LF and CR each count as one break, so the cell has four lines; read together with
    // blanks between the words, they give the text on the right.
    QTest::newRow("line breaks") << QStringLiteral("birinci satır\r\nikinci satır\nüçüncü\rdördüncü")
                                 << QStringLiteral("birinci satır ikinci satır üçüncü dördüncü");
}

void TestPdfReport::long_cells_wrap_inside_their_column()
{
    QFETCH(QString, cell);
    QFETCH(QString, joined);

    PdfReport report = bill(0);
    report.rows = {bill_row(0), bill_row(1), bill_row(2)};
    // The long cell goes in the middle row, so that the row after it marks where the wrapped lines
    // have to end.
    report.rows[1][1] = cell;
    QList<PdfPage> pages;
    QVERIFY(written(report, pages));
    QCOMPARE(pages.size(), 1);
    const PdfPage &page = pages[0];

    const PdfLine *headings = page.line_starting(QStringLiteral("Poz"));
    const PdfLine *row = page.line_starting(bill_row(1).front());
    const PdfLine *after = page.line_starting(bill_row(2).front());
    QVERIFY(headings && row && after);
    // Both are text columns, aligned left, so the left edge of each heading is also where the text
    // of its column begins.
    const PdfWord *heading = &headings->words[1];      // Tanım
    const PdfWord *next_heading = &headings->words[2]; // Birim

    // The cell's words, line by line: all inside the column, between its row's
    // top and the next row.
    QStringList pieces;
    int lines = 0;
    for (const PdfLine &line : page.lines) {
        // Takes the lines from the top of the long row up to, but not including, the top of the
        // next one.
        if (line.box.top() < row->box.top() || line.box.top() >= after->box.top())
            continue;
        ++lines;
        for (const PdfWord &word : line.words) {
            // Leaves out words that begin in other columns. One that begins in this column must
            // also end before the next heading, or it would run into its neighbour.
            if (word.box.left() < heading->box.left() - 0.5 || word.box.left() >= next_heading->box.left())
                continue;
            QVERIFY2(word.box.right() < next_heading->box.left(), qPrintable(word.text));
            pieces.append(word.text);
        }
    }
    // With a single line nothing would have wrapped, and the check of the right edges would say
    // little.
    QVERIFY2(lines > 1, qPrintable(QString::number(lines)));
    // Pieces of one long word are put together without a blank, since the cuts fell inside it.
    // Where the cell has blanks, its words are joined by one blank each.
    if (cell.contains(QLatin1Char(' ')))
        QCOMPARE(pieces.join(QLatin1Char(' ')), joined);
    else
        QCOMPARE(pieces.join(QString()), joined);
    // The other cells of the row stand on its first line.
    QCOMPARE(row->words.front().text, bill_row(1).front());
    QCOMPARE(row->words.back().text, bill_row(1).back());
}

void TestPdfReport::row_taller_than_a_page_goes_on_over_the_next()
{
    PdfReport report = bill(0);
    report.rows = {bill_row(0), bill_row(1), bill_row(2)};
    // 1500 numbered words, far more than the narrow column can show on one page.
    const QString cell = words(1500, QStringLiteral("uzun"));
    report.rows[1][1] = cell;
    QList<PdfPage> pages;
    QVERIFY(written(report, pages));
    QVERIFY2(pages.size() >= 2, qPrintable(QString::number(pages.size())));

    QStringList pieces;
    // Gathers the cell's words page by page. That the joined pieces equal the cell shows that
    // nothing was dropped or printed twice where the row goes on, and headings and foot have to be
    // on these pages as on others.
    for (qsizetype index = 0; index < pages.size(); ++index) {
        const PdfPage &page = pages[index];
        QVERIFY(page.line_starting(bill_headings.join(QLatin1Char(' '))));
        QCOMPARE(page.lines.back().text, QStringLiteral("Sayfa %1 / %2").arg(index + 1).arg(pages.size()));
        for (const PdfWord &word : page.words)
            if (word.text.startsWith(QStringLiteral("uzun")))
                pieces.append(word.text);
    }
    QCOMPARE(pieces.join(QLatin1Char(' ')), cell);
    // The row before starts the first page's table, the tall row fills the
    // rest of that page, and the row after follows on the last page.
    QVERIFY(pages.front().line_starting(bill_row(0).join(QLatin1Char(' '))));
    QVERIFY(pages.front().word(QStringLiteral("uzun0")));
    QVERIFY(pages.back().line_starting(bill_row(2).join(QLatin1Char(' '))));
}

void TestPdfReport::picture_stands_on_the_first_page_above_the_table()
{
    PdfReport report = bill(80);
    // The same bill without a picture, read first to learn where the headings stand. The second
    // call to written replaces this file, so the checks through path() below see the one with the
    // picture.
    QList<PdfPage> plain;
    QVERIFY(written(report, plain));
    const PdfWord *plain_heading = plain[0].word(QStringLiteral("Poz"));
    QVERIFY(plain_heading);

    // 600 × 300 pixels at 150 dpi: 101.6 × 50.8 mm, fits the page as it is.
    QImage picture(600, 300, QImage::Format_RGB32);
    picture.fill(Qt::white);
    // 5906 dots per metre are 150 per inch, as 5906 × 0.0254 is 150.01. The resolution gives the
    // picture its size on paper.
    picture.setDotsPerMeterX(5906);
    picture.setDotsPerMeterY(5906);
    // The painter is a temporary and ends with this statement, before the picture is copied into
    // the report. The blue leaves a white border of 20 pixels on all four sides.
    QPainter(&picture).fillRect(20, 20, 560, 260, Qt::blue);
    report.picture = picture;
    QList<PdfPage> pages;
    QVERIFY(written(report, pages));

    const PdfWord *heading = pages[0].word(QStringLiteral("Poz"));
    QVERIFY(heading);
    // How far the picture pushed the headings down. Its height is 144 points, and up to 42.5 more
    // are allowed for the space around it.
    const double lowered = heading->box.top() - plain_heading->box.top();
    const double picture_height = 50.8 * points_per_mm;
    QVERIFY2(lowered > picture_height && lowered < picture_height + 15 * points_per_mm,
             qPrintable(QString::number(lowered)));
    // One picture on page 1 and none on the pages after it, whatever their number: for three pages
    // the list is 1, 0, 0.
    QList<int> expected(pages.size(), 0);
    expected[0] = 1;
    QCOMPARE(pdf_images_per_page(path()), expected);
    QVERIFY(pdf_text(path(), 1).contains(QStringLiteral("Rapor tarihi: 05.03.2026")));
}

void TestPdfReport::company_name_comes_from_the_stored_company_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QString>("name");
    QTest::newRow("no company") << QByteArray(R"({"projects": []})") << QString();
    QTest::newRow("company without the name") << QByteArray(R"({"company": {"Yetkili": "Ali"}})") << QString();
    QTest::newRow("stored name") << QByteArray(R"({"company": {"Firma Adı": "Ay Yapı Ltd."}})")
                                 << QStringLiteral("Ay Yapı Ltd.");
    // Blanks around and inside a name are kept as they are, while the rows below show that a name
    // of nothing but blanks counts as none.
    QTest::newRow("name kept as typed") << QByteArray(R"({"company": {"Firma Adı": " Öz  Yapı "}})")
                                        << QStringLiteral(" Öz  Yapı ");
    QTest::newRow("empty name") << QByteArray(R"({"company": {"Firma Adı": ""}})") << QString();
    QTest::newRow("blanks only") << QByteArray(R"({"company": {"Firma Adı": "   "}})") << QString();
    // A value that isn't a string is shown as text, whereas a company that isn't an object gives
    // no name at all.
    QTest::newRow("a number") << QByteArray(R"({"company": {"Firma Adı": 12}})") << QStringLiteral("12");
    QTest::newRow("company not an object") << QByteArray(R"({"company": ["Firma Adı"]})") << QString();
}

void TestPdfReport::company_name_comes_from_the_stored_company()
{
    QFETCH(QByteArray, document);
    QFETCH(QString, name);

    const std::optional<Json> parsed = json_of(document);
    // Leaves the test when the document doesn't parse, so the optional is read below only when it
    // holds a value.
    QVERIFY(parsed);
    QCOMPARE(report_company_name(*parsed), name);
}

void TestPdfReport::progress_counts_every_row_and_a_cancel_stops()
{
    const PdfReport report = bill(300);
    WorkProgress progress;
    const QByteArray bytes = pdf_report_bytes(report, &progress);
    QVERIFY(bytes.startsWith("%PDF-"));
    // 300 rows count as 900 steps, three for each row, and a finished report must have reached its
    // total exactly.
    QCOMPARE(progress.total(), 900);
    QCOMPARE(progress.done(), 900);
    // The same document as made without a progress.
    QCOMPARE(pdf_info_of(bytes), pdf_info_of(pdf_report_bytes(report)));

    WorkProgress cancelled;
    // Cancelled before the start, so the result must be empty and the count still zero.
    cancelled.cancel();
    QVERIFY(pdf_report_bytes(report, &cancelled).isEmpty());
    QCOMPARE(cancelled.done(), 0);
}

void TestPdfReport::probe_tells_why_a_tool_failed()
{
    // What pdftotext can't read is its failure, not an empty page list.
    write_bytes(path(), "%PDF-1.4 cut off");
    // The file just written begins like a PDF, so the check of the first bytes in written wouldn't
    // reject it; only the tool's own error can.
    QString error;
    QVERIFY(pdf_pages(path(), &error).isEmpty());
    QVERIFY2(error.startsWith(QStringLiteral("pdftotext failed")), qPrintable(error));
    // A readable report reads whole.
    error.clear();
    QList<PdfPage> pages;
    QVERIFY(written(bill(3), pages));
    QCOMPARE(pages.size(), 1);
}

QTEST_MAIN(TestPdfReport)
#include "test_pdf_report.moc"
