// The export row under every record table: a stretch, then the buttons at
// the right end; "Excel CSV Çıktı" writes the table under the page's name,
// "PDF Çıktı" the PDF report of what the table shows.
#include "tests/reports/pdf_probe.h"
#include "tests/support/page_probe.h"
#include "tests/support/test_support.h"
#include "window/main_window.h"

#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// Picks out the page whose table has a grand total label below it and whose report ends with a
// total line, so both tests give it extra expectations.
const QString bill = QStringLiteral("Keşif & Metraj");
const QString drawing_page = QStringLiteral("AutoCAD DXF Metraj");

// The page takes no date from the test, so the expected report date is formatted from the clock in
// the day.month.year form the report prints.
QString today() { return QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")); }

QString grand_total(QWidget *page)
{
    // A missing label gives a text that no expected total equals, so the caller's comparison fails
    // and shows it instead of dereferencing null.
    const auto *label = page->findChild<QLabel *>(QStringLiteral("grandTotal"));
    return label ? label->text() : QStringLiteral("<no label>");
}

// Imports a drawing of a line on "Duvar" and a closed 4 x 3 rectangle on
// "Doseme" through the page's file dialog.
void import_drawing(QWidget *page, const QTemporaryDir &folder)
{
    const QString drawing = folder.filePath(QStringLiteral("plan.dxf"));
    // DXF is pairs of lines, a group code and then its value. The line runs from (0,0) to (5,0),
    // so "Duvar" has length 5 and no area. The polyline is flagged closed, so its closing edge
    // counts: 4 + 3 + 4 + 3 = 14 of length and 4 x 3 = 12 of area for "Doseme". The expected rows
    // of both tests rest on these figures.
    write_bytes(drawing,
                "0\nSECTION\n2\nENTITIES\n"
                "0\nLINE\n8\nDuvar\n10\n0\n20\n0\n11\n5\n21\n0\n"
                "0\nLWPOLYLINE\n8\nDoseme\n90\n4\n70\n1\n10\n0\n20\n0\n10\n4\n20\n0\n10\n4\n20\n3\n10\n0\n20\n3\n"
                "0\nENDSEC\n0\nEOF\n");
    // Arranged before the click, because click() runs the page's handler before it returns and an
    // answer set afterwards would come too late.
    answer_next_file_dialog(drawing);
    button_labelled(page, QStringLiteral("DXF Yükle ve Metraj Çıkar"))->click();
}

// Presses the page's "PDF Çıktı", answering its dialog with `target`; the
// one box that follows must be the confirmation.
void print_page(Main &window, QWidget *page, const QString &target, const QString &proposed)
{
    // Set up before the click and local to this call, so the count of one below covers this print
    // alone and not boxes from earlier steps.
    const BoxRecorder boxes;
    const auto dialog = answer_next_file_dialog(target);
    button_labelled(page, QStringLiteral("PDF Çıktı"))->click();
    // A failing check returns from this helper but not from the test that called it; a caller that
    // goes on to read the file has to ask QTest::currentTestFailed() first.
    QVERIFY(dialog->seen);
    QCOMPARE(dialog->caption, QStringLiteral("PDF Olarak Kaydet"));
    QCOMPARE(dialog->proposed_name, proposed);
    QCOMPARE(boxes.boxes().size(), 1);
    QCOMPARE(boxes.boxes()[0].title, QStringLiteral("Tamamlandı"));
    QCOMPARE(boxes.boxes()[0].text, QStringLiteral("PDF dosyası oluşturuldu."));
    // The box must hang on the main window, not on the page whose button was pressed.
    QCOMPARE(boxes.boxes()[0].parent, &window);
}

QStringList line_texts(const PdfPage &page)
{
    // Keeps the order of the page's lines, so a caller can compare a whole page from top to bottom
    // or slice its head and tail.
    QStringList texts;
    for (const PdfLine &line : page.lines)
        texts.append(line.text);
    return texts;
}

// The words a line holds for each of `cells`, in order: a cell of several
// words takes as many, an empty cell none. Empty when the line holds other
// words.
QList<QList<PdfWord>> words_of_cells(const PdfLine &line, const QStringList &cells)
{
    QList<QList<PdfWord>> taken;
    // Index of the first word not yet given to a cell. For the line "Okul Milli Eğitim Muğla;
    // Bodrum 40" and the seven project cells, the cells take 1, 2, 0, 2, 0, 0 and 1 words and it
    // ends at 6.
    qsizetype next = 0;
    for (const QString &cell : cells) {
        // Appended before the words are looked at, so an empty cell still gets its own empty list
        // and the index in the result stays the column number.
        taken.append(QList<PdfWord>());
        for (const QString &word : cell.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            // The bounds test comes first, since a line with fewer words than the cells need would
            // otherwise be read past its end.
            if (next >= line.words.size() || line.words[next].text != word)
                return {};
            taken.back().append(line.words[next++]);
        }
    }
    // Words left over also count as a mismatch. Callers notice one by comparing the size of the
    // result with the number of columns.
    return next == line.words.size() ? taken : QList<QList<PdfWord>>{};
}

} // namespace

// The tests drive a real main window: they write a data file into a scratch folder, build the
// window, press the page's buttons and read back the file that was saved. A slot ending in _data
// fills the table from which Qt Test runs the slot of the same name, once per row.
class TestExportRows : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void every_record_table_exports_under_its_name_data();
    void every_record_table_exports_under_its_name();
    void every_table_prints_what_it_shows_data();
    void every_table_prints_what_it_shows();
    void bill_prints_the_company_and_total_of_the_moment();
};

// Qt Test runs this first and skips the test functions if it fails, so a machine without the PDF
// tools gets one clear message instead of a failure per report.
void TestExportRows::initTestCase() { QVERIFY2(missing_pdf_tools().isEmpty(), qPrintable(missing_pdf_tools())); }

void TestExportRows::every_record_table_exports_under_its_name_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("name");
    // The expected file without its byte order mark, which the test puts in front.
    QTest::addColumn<QByteArray>("csv");

    // The place holds a semicolon, which is also the separator, so that field must come out in
    // quotes. Fields the record lacks stay empty but keep their separators.
    QTest::newRow("projects") << "Projeler"
                              << "projeler.csv"
                              << QByteArray("Proje Adı;İşveren;Şantiye Şefi;Konum;Başlangıç;Bitiş;İlerleme %\r\n"
                                            "Okul;;;\"Muğla; Bodrum\";;;\r\n");
    QTest::newRow("daily") << "Günlük Şantiye"
                           << "gunluk_santiye.csv"
                           << QByteArray("Tarih;Hava;Personel;Makine;Yapılan İş\r\n1.1.2025;Açık;8;;Kalıp\r\n");
    // The record stores no net payment and the export must not fill one in: the line ends in two
    // empty fields, the other deduction and the net.
    QTest::newRow("hakedis") << "Hakediş"
                             << "hakedis.csv"
                             << QByteArray("Dönem;İmalat Tutarı;KDV %;Teminat %;Diğer Kesinti;Net Ödeme\r\n"
                                           "Mart;1.250,00;20;6;;\r\n");
    // The amounts stored as text are exported as typed ("2,5", "4"), while the total, stored as
    // the number 10.0, comes out as "10,0".
    QTest::newRow("metraj") << "Keşif & Metraj"
                            << "kesif_metraj.csv"
                            << QByteArray("Poz;Tanım;Birim;Miktar;Birim Fiyat;Toplam\r\nY.16;Beton;m³;2,5;4;10,0\r\n");
    // The rows come sorted by layer name, so "Doseme" precedes "Duvar" although the drawing lists
    // the line first.
    QTest::newRow("dxf")
        << "AutoCAD DXF Metraj"
        << "dxf_metraj.csv"
        << QByteArray("Layer;Toplam Uzunluk;Kapalı Alan;Blok Adedi\r\nDoseme;14,0;12,0;0\r\nDuvar;5,0;0,0;0\r\n");
}

void TestExportRows::every_record_table_exports_under_its_name()
{
    QFETCH(QString, title);
    QFETCH(QString, name);
    QFETCH(QByteArray, csv);

    const ScratchDataFolder scratch;
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // Written before the window is built, because the pages get their records from it. The drawing
    // register is empty, so that page's rows can come from the import alone.
    scratch.write_data_file(R"({"projects": [{"Proje Adı": "Okul", "Konum": "Muğla; Bodrum"}],
        "daily": [{"Tarih": "1.1.2025", "Hava": "Açık", "Personel": "8", "Yapılan İş": "Kalıp"}],
        "metraj": [{"Poz": "Y.16", "Tanım": "Beton", "Birim": "m³", "Miktar": "2,5", "Birim Fiyat": "4", "Toplam": 10.0}],
        "hakedis": [{"Dönem": "Mart", "İmalat Tutarı": "1.250,00", "KDV %": "20", "Teminat %": "6"}],
        "dxf": []})");
    Main window;
    QWidget *page = page_titled(window, title);
    QVERIFY(page);

    // Last on the page, under the table (and under the bill's grand total).
    auto *root = qobject_cast<QVBoxLayout *>(page->layout());
    QVERIFY(root);
    // The item's layout() is null for a widget or a spacer, and the cast passes that on, so the
    // check below fails if anything but a horizontal row ends the page.
    auto *row = qobject_cast<QHBoxLayout *>(root->itemAt(root->count() - 1)->layout());
    QVERIFY(row);
    // Guards the three itemAt() calls that follow, which would return null past the end.
    QCOMPARE(row->count(), 3);
    QVERIFY(row->itemAt(0)->spacerItem());
    QCOMPARE(qobject_cast<QPushButton *>(row->itemAt(1)->widget())->text(), QStringLiteral("Excel CSV Çıktı"));
    QCOMPARE(qobject_cast<QPushButton *>(row->itemAt(2)->widget())->text(), QStringLiteral("PDF Çıktı"));
    // Steps up from the export row until it reaches the widget that is, or holds, the table: one
    // place up on most pages, two on the bill page and three on the Hakediş page.
    QWidget *above = root->itemAt(root->count() - 2)->widget();
    if (title == bill) {
        QCOMPARE(above->objectName(), QStringLiteral("grandTotal"));
        above = root->itemAt(root->count() - 3)->widget();
    }
    // The Hakediş totals line, then its card; its table shares a row with
    // the chart.
    if (title == QStringLiteral("Hakediş")) {
        QCOMPARE(above->objectName(), QStringLiteral("hakedisTotals"));
        QCOMPARE(root->itemAt(root->count() - 3)->widget()->findChild<QLabel *>()->text(), QStringLiteral("Hesap"));
        above = root->itemAt(root->count() - 4)->widget();
        QVERIFY(above->isAncestorOf(record_table_of(page)));
    }
    // The drawing's results share a splitter with the drawing.
    else if (title == drawing_page)
        QVERIFY(qobject_cast<QSplitter *>(above) && above->isAncestorOf(record_table_of(page)));
    else
        QCOMPARE(above, record_table_of(page));

    // Starts before the import, so the single box expected at the end also shows that importing
    // the drawing raised none.
    const BoxRecorder boxes;
    if (title == drawing_page)
        import_drawing(page, folder);

    const QString target = folder.filePath(name);
    const auto dialog = answer_next_file_dialog(target);
    button_labelled(page, QStringLiteral("Excel CSV Çıktı"))->click();
    QVERIFY(dialog->seen);
    QCOMPARE(dialog->caption, QStringLiteral("Excel CSV Olarak Kaydet"));
    QCOMPARE(dialog->proposed_name, name);
    // The file starts with the three bytes of the UTF-8 byte order mark, by which Excel recognises
    // the encoding; without it the Turkish letters could be misread. Comparing bytes also pins the
    // CRLF line ends.
    QCOMPARE(bytes_of(target), "\xEF\xBB\xBF" + csv);
    QCOMPARE(boxes.boxes().size(), 1);
    QCOMPARE(boxes.boxes()[0].text, QStringLiteral("Excel uyumlu CSV çıktı oluşturuldu."));
    QCOMPARE(boxes.boxes()[0].parent, &window);
}

void TestExportRows::every_table_prints_what_it_shows_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QList<QStringList>>("rows"); // the cells of the rows shown
    QTest::addColumn<QString>("hidden");          // a word of a row the search hides
    QTest::addColumn<QList<int>>("numbers");      // the right-aligned columns

    // The search is in lower case and the stored place is "Muğla; Bodrum", so the match must
    // ignore case. Cells are given in column order, with empty strings for fields the record
    // lacks.
    QTest::newRow("projects") << "Projeler"
                              << "projeler.pdf"
                              << "muğla"
                              << QList<QStringList>{{"Okul", "Milli Eğitim", "", "Muğla; Bodrum", "", "", "40"}}
                              << "Köprü" << QList<int>{};
    QTest::newRow("daily") << "Günlük Şantiye"
                           << "gunluk_santiye.pdf"
                           << "kalıp" << QList<QStringList>{{"1.1.2025", "Açık", "8", "", "Kalıp"}} << "Karlı"
                           << QList<int>{};
    // Columns 2 and 3, the two percentages, are absent from the numbers, so the test expects them
    // flush left while the three amounts stand flush right.
    QTest::newRow("hakedis") << "Hakediş"
                             << "hakedis.pdf"
                             << "mart" << QList<QStringList>{{"Mart", "1.250,00", "20", "6", "", "1.425,00"}} << "Nisan"
                             << QList<int>{1, 4, 5};
    // "beton" matches the first and third items, once inside and once at the start of the
    // description, and hides the second. Quantities and prices print with two decimals: the stored
    // "2,5" becomes "2,50" and "35,5" becomes "35,50".
    QTest::newRow("metraj") << "Keşif & Metraj"
                            << "kesif_metraj.pdf"
                            << "beton"
                            << QList<QStringList>{{"Y.16", "C25 beton", "m³", "2,50", "4,00", "10,00"},
                                                  {"Y.18", "Beton kalıbı", "m²", "12,00", "35,50", "426,00"}}
                            << "Demir" << QList<int>{3, 4, 5};
    // "1.850.000" is stored without decimals; its two dots can only group thousands, so it prints
    // as "1.850.000,00".
    QTest::newRow("offers") << "Teklifler"
                            << "teklifler.pdf"
                            << "çatı"
                            << QList<QStringList>{{"T-1", "Ay Yapı", "Çatı", "1.850.000,00", "Hazırlandı",
                                                   "05.06.2025"}}
                            << "Cephe" << QList<int>{3};
    // The telephone is digits but not an amount: it keeps its leading zero and stands flush left.
    QTest::newRow("personnel") << "Personel"
                               << "personel.pdf"
                               << "zeynep"
                               << QList<QStringList>{{"Zeynep Kaya", "Mühendis", "0533", "Merkez", "15.09.2024",
                                                      "Aktif"}}
                               << "Hasan" << QList<int>{};
    // Column 4 stays flush right even though its amount is printed unformatted.
    QTest::newRow("subcontractors") << "Taşeronlar"
                                    << "taseronlar.pdf"
                                    << "elektrik"
                                    // "960.000" reads two ways: printed as typed.
                                    << QList<QStringList>{{"Doğan Elektrik", "Serkan", "Tesisat", "0216", "960.000",
                                                           "Aktif"}}
                                    << "Akın" << QList<int>{4};
    // No search box: both layers, in the order of their names.
    QTest::newRow("dxf") << "AutoCAD DXF Metraj"
                         << "dxf_metraj.pdf"
                         << "" << QList<QStringList>{{"Doseme", "14,00", "12,00", "0"}, {"Duvar", "5,00", "0,00", "0"}}
                         << "" << QList<int>{1, 2, 3};
}

void TestExportRows::every_table_prints_what_it_shows()
{
    QFETCH(QString, title);
    QFETCH(QString, name);
    QFETCH(QString, search);
    QFETCH(QList<QStringList>, rows);
    QFETCH(QString, hidden);
    QFETCH(QList<int>, numbers);

    const ScratchDataFolder scratch;
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // Apart from the empty drawing register, each register has one record that its search must
    // hide. The company also has a contact name, which the expected lines leave out: the report
    // carries the firm's name alone.
    scratch.write_data_file(R"({
        "projects": [{"Proje Adı": "Okul", "İşveren": "Milli Eğitim", "Konum": "Muğla; Bodrum", "İlerleme %": "40"},
                     {"Proje Adı": "Köprü", "Konum": "Rize"}],
        "daily": [{"Tarih": "1.1.2025", "Hava": "Açık", "Personel": "8", "Yapılan İş": "Kalıp"},
                  {"Tarih": "2.1.2025", "Hava": "Karlı", "Personel": "3", "Yapılan İş": "Bekleme"}],
        "metraj": [{"Poz": "Y.16", "Tanım": "C25 beton", "Birim": "m³", "Miktar": "2,5", "Birim Fiyat": "4", "Toplam": 10.0},
                   {"Poz": "Y.17", "Tanım": "Demir", "Birim": "ton", "Miktar": "1,5", "Birim Fiyat": "20000", "Toplam": 30000.0},
                   {"Poz": "Y.18", "Tanım": "Beton kalıbı", "Birim": "m²", "Miktar": "12", "Birim Fiyat": "35,5", "Toplam": 426.0}],
        "hakedis": [{"Dönem": "Mart", "İmalat Tutarı": "1.250,00", "KDV %": "20", "Teminat %": "6", "Net Ödeme": "1.425,00"},
                    {"Dönem": "Nisan", "İmalat Tutarı": "900,00"}],
        "dxf": [],
        "offers": [{"Teklif No": "T-1", "Müşteri": "Ay Yapı", "İş Tanımı": "Çatı", "Tutar": "1.850.000",
                    "Durum": "Hazırlandı", "Tarih": "05.06.2025"},
                   {"Teklif No": "T-2", "Müşteri": "Bursa Tekstil", "İş Tanımı": "Cephe"}],
        "personnel": [{"Ad Soyad": "Zeynep Kaya", "Görev": "Mühendis", "Telefon": "0533", "Şantiye": "Merkez",
                       "Giriş Tarihi": "15.09.2024", "Durum": "Aktif"},
                      {"Ad Soyad": "Hasan Çelik", "Görev": "Usta"}],
        "subcontractors": [{"Firma": "Doğan Elektrik", "Yetkili": "Serkan", "İş Kapsamı": "Tesisat", "Telefon": "0216",
                            "Sözleşme Tutarı": "960.000", "Durum": "Aktif"},
                           {"Firma": "Akın Mekanik", "İş Kapsamı": "Isıtma"}],
        "company": {"Firma Adı": "Öz Çağ Yapı Ltd. Şti.", "Yetkili": "Ali"}})");
    Main window;
    QWidget *page = page_titled(window, title);
    QVERIFY(page);
    QTableView *table = record_table_of(page);
    QVERIFY(table);
    if (title == drawing_page)
        import_drawing(page, folder);
    // The filter must be set before printing, since the report lists the rows the table shows at
    // that moment.
    if (!search.isEmpty())
        input_for(page, QStringLiteral("Ara…"))->setText(search);

    // Differs on purpose from the name the page proposes, so the report is found here only if the
    // page writes to the path the dialog returned.
    const QString target = folder.filePath(QStringLiteral("tablo.pdf"));
    print_page(window, page, target, name);
    // The checks in print_page() end that function only. Without this return the test would go on
    // to read a report that may not exist.
    if (QTest::currentTestFailed())
        return;

    QString error;
    const QList<PdfPage> pages = pdf_pages(target, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(pages.size(), 1);
    // A search names itself under the title, with the rows it shows of all.
    QStringList expected = {QStringLiteral("Öz Çağ Yapı Ltd. Şti."), title};
    // For the bill this gives "Arama: “beton” · 2 / 3 satır"; the last number is how many records
    // the data file holds for the page, three in the bill and two in the other searched registers.
    if (!search.isEmpty())
        expected.append(
            QStringLiteral("Arama: “%1” · %2 / %3 satır").arg(search).arg(rows.size()).arg(title == bill ? 3 : 2));
    expected += {QStringLiteral("Rapor tarihi: ") + today(), headings(table).join(QLatin1Char(' '))};
    // Blank cells are dropped before joining, because they leave no words in the PDF and would
    // otherwise put double spaces into the expected line.
    for (const QStringList &cells : rows)
        expected.append(cells.filter(QRegularExpression(QStringLiteral("\\S"))).join(QLatin1Char(' ')));
    // All three items make 10 + 30.000 + 426 = 30.436; the two shown make 10 + 426 = 436.
    if (title == bill) {
        // The PDF's total is that of the rows it lists, never the grand total.
        QCOMPARE(grand_total(page), QStringLiteral("Genel Toplam: 30.436,00 · Gösterilen: 436,00"));
        expected.append(QStringLiteral("Gösterilen satırların toplamı: 436,00"));
    }
    // The Hakediş totals of the rows shown end its table too.
    if (const QLabel *totals = page->findChild<QLabel *>(QStringLiteral("hakedisTotals"))) {
        // Only the March record passes the search: 20 % of 1.250 is 250 of KDV, and April's 900,00
        // must not be added. Once checked, the label's own text serves as the expected line.
        QCOMPARE(totals->text(),
                 QStringLiteral("Toplam İmalat: 1.250,00 · Toplam KDV: 250,00 · Toplam Net Ödeme: 1.425,00"));
        expected.append(totals->text());
    }
    expected.append(QStringLiteral("Sayfa 1 / 1"));
    // Compares the whole page, so a missing, additional or misplaced line fails as well as a wrong
    // one.
    QCOMPARE(line_texts(pages[0]), expected);
    // Skipped for the drawing, which hides nothing: any text contains the empty string, so the
    // check would fail.
    if (!hidden.isEmpty())
        QVERIFY(!pdf_text(target).contains(hidden));

    // Each cell stands in its heading's column: flush right in the number
    // columns, flush left in the others.
    const qsizetype heading_line = expected.indexOf(headings(table).join(QLatin1Char(' ')));
    const QList<QList<PdfWord>> heads = words_of_cells(pages[0].lines[heading_line], headings(table));
    // A heading that did not match gives an empty list; stopping here keeps heads[column] below
    // within bounds.
    QCOMPARE(heads.size(), table->model()->columnCount());
    for (qsizetype row = 0; row < rows.size(); ++row) {
        // The rows follow the heading directly, one line per row.
        const QList<QList<PdfWord>> cells = words_of_cells(pages[0].lines[heading_line + 1 + row], rows[row]);
        QCOMPARE(cells.size(), table->model()->columnCount());
        for (int column = 0; column < table->model()->columnCount(); ++column) {
            // An empty cell has no words, and front() or back() of an empty list is undefined.
            if (cells[column].isEmpty())
                continue;
            const bool number = numbers.contains(column);
            // Edges come from the outer words of a cell: the right edge of the last word for
            // numbers, the left edge of the first otherwise. For "Muğla; Bodrum" that is the left
            // edge of "Muğla;".
            const double heading_edge = number ? heads[column].back().box.right() : heads[column].front().box.left();
            const double cell_edge = number ? cells[column].back().box.right() : cells[column].front().box.left();
            // Half a unit of tolerance absorbs rounding in the positions read back from the PDF.
            QVERIFY2(std::abs(heading_edge - cell_edge) < 0.5,
                     qPrintable(QStringLiteral("%1 in column %2").arg(rows[row][column]).arg(column)));
        }
    }
}

// Prints the same page twice from one window, with changes in between, to show that the report is
// put together when the button is pressed and not when the page is built.
void TestExportRows::bill_prints_the_company_and_total_of_the_moment()
{
    const ScratchDataFolder scratch;
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    scratch.write_data_file(R"({"projects": [], "daily": [], "hakedis": [], "dxf": [],
        "metraj": [{"Poz": "A", "Tanım": "Beton", "Birim": "m³", "Miktar": "2", "Birim Fiyat": "500", "Toplam": 1000.0}]})");
    Main window;
    QWidget *page = page_titled(window, bill);
    QWidget *company = page_titled(window, QStringLiteral("Firma Bilgileri"));
    // Both prints go to this path, so the second must replace the first file.
    const QString target = folder.filePath(QStringLiteral("kesif.pdf"));

    // Nothing stored: the report starts with its title.
    print_page(window, page, target, QStringLiteral("kesif_metraj.pdf"));
    QList<PdfPage> pages = pdf_pages(target);
    QCOMPARE(pages.size(), 1);
    QCOMPARE(pages[0].lines.front().text, bill);
    // With no search active the total line is the grand total, not the total of the rows shown.
    QVERIFY(pages[0].line_starting(QStringLiteral("Genel Toplam: 1.000,00")));

    // A name saved on the company page, one typed there but not saved, and a
    // bill item added since the page was built.
    {
        // The block ends this recorder before print_page() starts its own. Saving the company and
        // adding the item together may raise one box.
        const BoxRecorder boxes;
        type_into(company, {"Firma Adı=Işık İnşaat A.Ş."});
        button_labelled(company, QStringLiteral("Firma Bilgilerini Kaydet"))->click();
        // Typed after the save, so the field and the stored name now differ; the report must print
        // the stored one.
        type_into(company, {"Firma Adı=Henüz Kaydedilmedi"});
        // Adds 1000 x 1,25 = 1.250,00 to the 1.000,00 already there, which makes the 2.250,00
        // expected below. No unit is typed.
        type_into(page, {"Poz=B", "Tanım=Kalıp", "Miktar=1000", "Birim Fiyat=1,25"});
        button_labelled(page, QStringLiteral("Kalem Ekle"))->click();
        QCOMPARE(boxes.boxes().size(), 1);
    }
    QCOMPARE(grand_total(page), QStringLiteral("Genel Toplam: 2.250,00"));
    print_page(window, page, target, QStringLiteral("kesif_metraj.pdf"));
    pages = pdf_pages(target);
    QCOMPARE(pages.size(), 1);
    const QStringList lines = line_texts(pages[0]);
    QCOMPARE(lines.mid(0, 2), QStringList({QStringLiteral("Işık İnşaat A.Ş."), bill}));
    // With the unit empty, the quantity follows the description directly in the line's text.
    QVERIFY(lines.contains(QStringLiteral("B Kalıp 1.000,00 1,25 1.250,00")));
    QCOMPARE(lines.mid(lines.size() - 2),
             QStringList({QStringLiteral("Genel Toplam: 2.250,00"), QStringLiteral("Sayfa 1 / 1")}));
}

// The class with Q_OBJECT is defined in this .cpp, so its moc output has to be included here for
// the slots to be found and the program to link.
QTEST_MAIN(TestExportRows)
#include "test_export_rows.moc"
