/*
 * Drives the main window's "Hakediş" page with simulated keys and clicks, against a scratch data
 * folder holding two records. init() writes the data, opens the window and looks up the table,
 * card and chart; a slot then acts on them and compares what they show, or what stored() reads
 * back from the file. init() and cleanup() rebuild and drop the window and folder around each
 * slot. The expected net is work plus KDV, less the withheld KDV, the Teminat share and the other
 * deduction.
 */
#include "core/json.h"
#include "records/hakedis_card.h"
#include "records/hakedis_chart.h"
#include "tests/reports/pdf_probe.h"
#include "tests/support/page_probe.h"
#include "tests/support/test_support.h"
#include "window/main_window.h"

#include <QComboBox>
#include <QStackedWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The sample data's periods; April's typed net is 9.000,00 TL too high.
const QByteArray DOCUMENT = R"({"projects": [], "daily": [], "metraj": [], "hakedis": [
  {"Dönem": "Mart 2025", "İmalat Tutarı": "1.250.000,00", "KDV %": "20", "Teminat %": "6",
   "Diğer Kesinti": "12.500,00", "Net Ödeme": "1.412.500,00"},
  {"Dönem": "Nisan 2025", "İmalat Tutarı": "2.180.400,00", "KDV %": "20", "Teminat %": "6",
   "Diğer Kesinti": "0", "Net Ödeme": "2.494.656,00"}
], "dxf": []})";

// The result refers into `document`, so the document must outlive it. A temporary from stored()
// will do within one statement, not beyond it.
const Json &records_of(const Json &document)
{
    static const Json none = Json::array();
    const Json *records = document.find("hakedis");
    return records ? *records : none;
}

// A member's text, or "<none>".
QString member(const Json &record, const char *key)
{
    const Json *value = record.find(key);
    return value && value->is_string() ? QString::fromStdString(value->as_string()) : QStringLiteral("<none>");
}

} // namespace

class TestHakedisPage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void card_follows_the_selected_row_and_the_inputs();
    void rows_whose_net_differs_are_marked();
    void fill_button_puts_the_computed_net_into_its_input();
    void withholding_of_a_record_is_stored_and_undone();
    void withholding_chosen_for_the_inputs_goes_with_the_new_record();
    void totals_line_and_chart_follow_the_search();
    void report_of_the_selected_record();

private:
    // Reads the file anew on each call, so comparisons see what has reached the disk and not what
    // the window holds in memory.
    Json stored() const { return json_of(folder->read_data_file()).value_or(Json()); }
    void select_row(int row);

    // Declared before the window and so destroyed after it, the same order as in cleanup().
    std::unique_ptr<ScratchDataFolder> folder;
    std::unique_ptr<Main> window;
    // Borrowed from the window, as are the pointers below: they dangle once cleanup() drops it,
    // until init() sets them again.
    QWidget *page = nullptr;
    QTableView *table = nullptr;
    HakedisCard *card = nullptr;
    HakedisChart *chart = nullptr;
};

void TestHakedisPage::init()
{
    folder = std::make_unique<ScratchDataFolder>();
    // The records have to be in place before Main is built, so that the window can find them when
    // it loads.
    folder->write_data_file(DOCUMENT);
    window = std::make_unique<Main>();
    page = page_titled(*window, QStringLiteral("Hakediş"));
    QVERIFY(page);
    table = record_table_of(page);
    card = page->findChild<HakedisCard *>();
    chart = page->findChild<HakedisChart *>();
    QVERIFY(table && card && chart);
    window->change(window->stack->indexOf(page));
    window->show();
    window->activateWindow();
    // The slots set focus and send keys, which needs an active window.
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
}

void TestHakedisPage::cleanup()
{
    window.reset();
    folder.reset();
}

// Rows count from 0 in the table's own model. Making a cell current is what turns the card to that
// record.
void TestHakedisPage::select_row(int row) { table->setCurrentIndex(table->model()->index(row, 0)); }

void TestHakedisPage::card_follows_the_selected_row_and_the_inputs()
{
    QCOMPARE(card->check_line(), QStringLiteral("Net ödeme girilmedi."));
    select_row(1);
    QCOMPARE(card->check_line(), QStringLiteral("⚠ Girilen net ödeme hesaplanandan 9.000,00 TL farklı."));
    QCOMPARE(card->line_texts().back(), QStringLiteral("Hesaplanan Net Ödeme=2.485.656,00"));
    // An entry reads before|this record|sum, first for work, then for net: 1.250.000,00 +
    // 2.180.400,00 = 3.430.400,00. The net uses the computed 2.485.656,00, not the typed
    // 2.494.656,00.
    QCOMPARE(card->cumulative_texts(),
             (QStringList{"1.250.000,00|2.180.400,00|3.430.400,00", "1.412.500,00|2.485.656,00|3.898.156,00"}));
    select_row(0);
    QCOMPARE(card->check_line(), QStringLiteral("✓ Girilen net ödeme hesaplananla aynı."));
    // Typing shows the inputs, without cumulative figures.
    QLineEdit *work = input_for(page, QStringLiteral("İmalat Tutarı"));
    QTest::keyClicks(work, QStringLiteral("1.000,00"));
    QCOMPARE(card->line_texts().front(), QStringLiteral("İmalat Tutarı=1.000,00"));
    QVERIFY(card->cumulative_texts().isEmpty());
}

void TestHakedisPage::rows_whose_net_differs_are_marked()
{
    const QAbstractItemModel *model = table->model();
    QVERIFY(!model->data(model->index(0, 0), Qt::DecorationRole).isValid());
    QVERIFY(model->data(model->index(1, 0), Qt::DecorationRole).value<QIcon>().isNull() == false);
    QCOMPARE(model->data(model->index(1, 0), Qt::ToolTipRole).toString(),
             QStringLiteral("Girilen net ödeme hesaplanandan 9.000,00 TL farklı."));
    // The cell keeps the text as stored.
    QCOMPARE(cell_text(table, 1, 5), QStringLiteral("2.494.656,00"));
    // Mended in its cell, the mark goes.
    QVERIFY(edit_cell(table, 1, 5, QStringLiteral("2.485.656,00")));
    // The edited net now equals the computed one, 2.180.400,00 + 436.080,00 - 130.824,00 =
    // 2.485.656,00, so the decoration must go without a reload.
    QVERIFY(!model->data(model->index(1, 0), Qt::DecorationRole).isValid());
}

void TestHakedisPage::fill_button_puts_the_computed_net_into_its_input()
{
    // The rate typed as "%20" counts like a bare 20: 1.250.000,00 + 250.000,00 - 75.000,00 -
    // 12.500,00 = 1.412.500,00.
    type_into(page, {"İmalat Tutarı=1.250.000,00", "KDV %=%20", "Teminat %=6", "Diğer Kesinti=12.500,00"});
    QPushButton *fill = button_labelled(page, QStringLiteral("Net Ödemeyi Hesapla"));
    QVERIFY(fill);
    // Beside "Kaydet" in the input frame.
    QCOMPARE(fill->parentWidget(), button_labelled(page, QStringLiteral("Kaydet"))->parentWidget());
    const QByteArray before = folder->read_data_file();
    fill->click();
    QCOMPARE(input_for(page, QStringLiteral("Net Ödeme"))->text(), QStringLiteral("1.412.500,00"));
    QCOMPARE(card->check_line(), QStringLiteral("✓ Girilen net ödeme hesaplananla aynı."));
    QCOMPARE(folder->read_data_file(), before); // the user still saves

    // Created before the click that raises the box. A failed calculation must leave the earlier
    // net in its input.
    BoxRecorder boxes;
    type_into(page, {"KDV %=yirmi"});
    fill->click();
    QTRY_COMPARE(boxes.boxes().size(), 1);
    QCOMPARE(boxes.boxes().front().text, QStringLiteral("KDV % okunamadı."));
    QCOMPARE(input_for(page, QStringLiteral("Net Ödeme"))->text(), QStringLiteral("1.412.500,00"));
}

void TestHakedisPage::withholding_of_a_record_is_stored_and_undone()
{
    select_row(0);
    QComboBox *chooser = card->withholding_chooser();
    chooser->setFocus();
    // The record has no withholding yet, so the chooser starts at "yok" and three steps down reach
    // "4/10".
    QTest::keyClick(chooser, Qt::Key_Down); // 2/10
    QTest::keyClick(chooser, Qt::Key_Down); // 3/10
    QTest::keyClick(chooser, Qt::Key_Down); // 4/10
    const Json march = records_of(stored()).items().at(0);
    QCOMPARE(march.members().back().first, std::string("KDV Tevkifatı"));
    QCOMPARE(member(march, "KDV Tevkifatı"), QStringLiteral("4/10"));
    // 4/10 of the 250.000,00 KDV is 100.000,00, which lowers the computed net from 1.412.500,00;
    // the typed net stays as it was, hence the difference.
    QCOMPARE(card->line_texts().back(), QStringLiteral("Hesaplanan Net Ödeme=1.312.500,00"));
    QCOMPARE(card->check_line(), QStringLiteral("⚠ Girilen net ödeme hesaplanandan 100.000,00 TL farklı."));

    // "yok" takes the member away: the record has the register's fields only.
    QTest::keyClick(chooser, Qt::Key_Home);
    QCOMPARE(member(records_of(stored()).items()[0], "KDV Tevkifatı"), QStringLiteral("<none>"));
    QCOMPARE(records_of(stored()).items()[0].members().size(), std::size_t(6));

    // Undone on the table like any edit.
    table->setFocus();
    // One undo takes back the last choice alone, so the rate returns to "4/10" and not to the
    // state before the first key press.
    QTest::keyClick(table, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(member(records_of(stored()).items()[0], "KDV Tevkifatı"), QStringLiteral("4/10"));
    QCOMPARE(chooser->currentText(), QStringLiteral("4/10"));
}

void TestHakedisPage::withholding_chosen_for_the_inputs_goes_with_the_new_record()
{
    type_into(page, {"Dönem=Mayıs 2025", "İmalat Tutarı=1.000.000,00", "KDV %=20", "Teminat %=6"});
    QComboBox *chooser = card->withholding_chooser();
    chooser->setFocus();
    QTest::keyClick(chooser, Qt::Key_End); // tamamı
    QCOMPARE(card->line_texts()[2], QStringLiteral("KDV Tevkifatı (tamamı)=200.000,00"));
    button_labelled(page, QStringLiteral("Kaydet"))->click();
    // Kept in a variable because `added` below refers into it.
    const Json document = stored();
    QCOMPARE(records_of(document).size(), std::size_t(3));
    const Json &added = records_of(document).items().back();
    QCOMPARE(added.members().size(), std::size_t(7));
    QCOMPARE(added.members().back().first, std::string("KDV Tevkifatı"));
    QCOMPARE(member(added, "KDV Tevkifatı"), QStringLiteral("tamamı"));
    QCOMPARE(member(added, "Net Ödeme"), QString());
}

void TestHakedisPage::totals_line_and_chart_follow_the_search()
{
    const QLabel *totals = page->findChild<QLabel *>(QStringLiteral("hakedisTotals"));
    QVERIFY(totals);
    // The net total adds the computed nets; the typed ones would give 3.907.156,00.
    QCOMPARE(totals->text(),
             QStringLiteral("Toplam İmalat: 3.430.400,00 · Toplam KDV: 686.080,00 · Toplam Net Ödeme: 3.898.156,00"));
    QCOMPARE(chart->periods().size(), 2);
    // Amounts are counted in hundredths: 389815600 is 3.898.156,00.
    QCOMPARE(chart->periods()[1].cumulative_net, Kurus{389815600});

    QTest::keyClicks(input_for(page, QStringLiteral("Ara…")), QStringLiteral("nisan"));
    QTRY_COMPARE(chart->periods().size(), 1);
    QCOMPARE(chart->periods()[0].label, QStringLiteral("Nisan 2025"));
    // The running sum starts again from the rows the search leaves, so April stands alone without
    // March's 1.412.500,00.
    QCOMPARE(chart->periods()[0].cumulative_net, Kurus{248565600});
    QCOMPARE(totals->text(),
             QStringLiteral("Toplam İmalat: 2.180.400,00 · Toplam KDV: 436.080,00 · Toplam Net Ödeme: 2.485.656,00"));
}

void TestHakedisPage::report_of_the_selected_record()
{
    QVERIFY2(missing_pdf_tools().isEmpty(), qPrintable(missing_pdf_tools()));
    QPushButton *report = button_labelled(page, QStringLiteral("Hakediş Raporu"));
    QVERIFY(report);
    {
        // The enclosing braces end this recorder before the second one below is created.
        BoxRecorder boxes(BoxRecorder::FileDialogs::Cancel);
        report->click();
        QTRY_COMPARE(boxes.boxes().size(), 1);
        QCOMPARE(boxes.boxes().front().text, QStringLiteral("Önce tablodan bir hakediş kaydı seçin."));
        // No file dialog was there to cancel: the missing selection is reported before a path is
        // asked for.
        QCOMPARE(boxes.cancelled_file_dialogs(), 0);
    }
    select_row(1);
    QTemporaryDir target;
    const QString path = target.filePath(QStringLiteral("rapor.pdf"));
    // The answer has to be waiting before the click opens the dialog.
    const auto dialog = answer_next_file_dialog(path);
    BoxRecorder boxes;
    report->click();
    QTRY_COMPARE(boxes.boxes().size(), 1);
    QCOMPARE(boxes.boxes().front().text, QStringLiteral("PDF dosyası oluşturuldu."));
    const QString text = pdf_text(path);
    QVERIFY2(text.contains(QStringLiteral("Hakediş Raporu")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("Dönem: Nisan 2025")));
    // The number counts from 1, so table row 1 is reported as 2.
    QVERIFY(text.contains(QStringLiteral("Hakediş No: 2")));
    QVERIFY(text.contains(QStringLiteral("Onaylayan")));
}

QTEST_MAIN(TestHakedisPage)
#include "test_hakedis_page.moc"
