// The search box above the register tables, and the bill's grand total that
// follows the table.
#include "core/json.h"
#include "core/line_end.h"
#include "core/search_text.h"
#include "records/record_model.h"
#include "tests/support/page_probe.h"
#include "tests/support/test_support.h"
#include "window/main_window.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QtTest>

#include <memory>

namespace {

// Takes a complete JSON array as entries and replaces the whole collection with it. The document
// is written with the line end in force at the time, which init sets before a test calls this.
QByteArray data_file_with(const char *key, const QByteArray &entries)
{
    Json document = fixture_json(R"({"projects": [], "daily": [], "metraj": [], "hakedis": [], "dxf": []})");
    document.set(key, fixture_json(entries));
    return QByteArray::fromStdString(write_json(document, line_end()));
}

QLineEdit *search_box(QWidget *page) { return input_for(page, QStringLiteral("Ara…")); }

// The first column of the rows that the table shows.
QStringList shown_first_cells(const QTableView *table)
{
    QStringList cells;
    // The model's row count covers only the rows that pass the search, so the loop needs no check
    // for hidden rows.
    for (int row = 0; row < table->model()->rowCount(); ++row)
        cells.append(cell_text(table, row, 0));
    return cells;
}

// Gives null when the table's model is of another class, for example when a proxy model is put in
// between, so callers check the result first.
const RecordTableModel *model_of(const QTableView *table)
{
    return qobject_cast<const RecordTableModel *>(table->model());
}

// A missing label gives a recognisable text, so the comparison fails with a readable message
// instead of the test crashing on a null pointer.
QString grand_total(QWidget *page)
{
    const auto *label = page->findChild<QLabel *>(QStringLiteral("grandTotal"));
    return label ? label->text() : QStringLiteral("<no label>");
}

// Six entries but five records: the bare 7 is not an object and gets no row. The names and places
// mix İ, I, i and ı, and some words occur only outside the first column.
const QByteArray people = R"([
    {"Proje Adı": "İSTANBUL Metro", "Konum": "Avrupa"},
    {"Proje Adı": "Işık Sitesi", "Konum": "Ankara"},
    {"Proje Adı": "istinat duvarı", "Konum": "IĞDIR"},
    {"Proje Adı": "Okul", "Konum": "İzmir"},
    7,
    {"Proje Adı": "Çağlayan Adliye", "Şantiye Şefi": "Şükrü Öztürk"}
])";

} // namespace

// Qt Test calls init before and cleanup after each test function, and for each data row as well,
// so no run sees the files of another.
class TestRecordSearch : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void folding_follows_turkish_rules_data();
    void folding_follows_turkish_rules();
    void search_shows_the_matching_rows_data();
    void search_shows_the_matching_rows();
    void search_follows_typing_and_changes();
    void export_writes_the_rows_shown();
    void grand_total_follows_every_change();

private:
    // Held by pointer so that init can make a new folder for each run. The windows are local to
    // the tests and are gone before cleanup removes the folder object.
    std::unique_ptr<ScratchDataFolder> scratch;
};

void TestRecordSearch::init()
{
    // The line end is shared state outside this class, so it is set again for each run instead of
    // relying on an earlier value.
    set_line_end("\n");
    scratch = std::make_unique<ScratchDataFolder>();
}

void TestRecordSearch::cleanup() { scratch.reset(); }

void TestRecordSearch::folding_follows_turkish_rules_data()
{
    QTest::addColumn<QString>("needle");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("found");

    QTest::newRow("i finds İ") << "istanbul"
                               << "İSTANBUL" << true;
    QTest::newRow("ı finds I") << "ışık"
                               << "IŞIK" << true;
    QTest::newRow("İ finds i") << "İSTİNAT"
                               << "istinat" << true;
    QTest::newRow("I finds ı") << "IĞDIR"
                               << "ığdır" << true;
    QTest::newRow("i does not find I") << "istanbul"
                                       << "ISTANBUL" << false;
    QTest::newRow("ı does not find İ") << "ıstanbul"
                                       << "İSTANBUL" << false;
    QTest::newRow("other letters") << "çağlayan şükrü öz"
                                   << "ÇAĞLAYAN ŞÜKRÜ ÖZTÜRK" << true;
    QTest::newRow("inside a word") << "ŞIK"
                                   << "Işıklı" << true;
    QTest::newRow("digits and signs") << "%40"
                                      << "İlerleme %40" << true;
    QTest::newRow("nothing missing") << "okul"
                                     << "Okullar" << true;
    // Folding changes case only; ö and ü are not reduced to o and u.
    QTest::newRow("not there") << "köprü"
                               << "Kopru" << false;
    // These two characters are the lower and upper case of one letter, and each takes two UTF-16
    // units. Folding unit by unit would leave them different.
    QTest::newRow("beyond the first plane") << QStringLiteral("\U00010428") << QStringLiteral("a\U00010400b") << true;
}

void TestRecordSearch::folding_follows_turkish_rules()
{
    QFETCH(QString, needle);
    QFETCH(QString, text);
    QFETCH(bool, found);
    // Both sides go through the same fold, then a plain substring search decides. "ŞIK" becomes
    // "şık", which is inside "ışıklı".
    QCOMPARE(fold_for_search(text).contains(fold_for_search(needle)), found);
}

void TestRecordSearch::search_shows_the_matching_rows_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("shown");

    const QStringList all = {"İSTANBUL Metro", "Işık Sitesi", "istinat duvarı", "Okul", "Çağlayan Adliye"};
    QTest::newRow("empty shows all") << "" << all;
    QTest::newRow("lower case dotted i") << "ist" << QStringList{"İSTANBUL Metro", "istinat duvarı"};
    QTest::newRow("dotless ı") << "ışık" << QStringList{"Işık Sitesi"};
    // The match is in "Konum", while the expected list names the record by its first column.
    QTest::newRow("any column") << "ığdır" << QStringList{"istinat duvarı"};
    QTest::newRow("another column, capitals") << "ŞÜKRÜ" << QStringList{"Çağlayan Adliye"};
    QTest::newRow("blank inside") << "metro" << QStringList{"İSTANBUL Metro"};
    QTest::newRow("no match") << "köprü" << QStringList{};
    // A single blank is searched for as it is, not trimmed away. "Okul" with "İzmir" has no blank
    // in any field, so it is the one record left out.
    QTest::newRow("blanks are text") << " "
                                     << QStringList{"İSTANBUL Metro", "Işık Sitesi", "istinat duvarı",
                                                    "Çağlayan Adliye"};
}

void TestRecordSearch::search_shows_the_matching_rows()
{
    QFETCH(QString, text);
    QFETCH(QStringList, shown);

    scratch->write_data_file(data_file_with("projects", people));
    Main window;
    QWidget *page = page_titled(window, QStringLiteral("Projeler"));
    QTableView *table = record_table_of(page);
    search_box(page)->setText(text);
    QCOMPARE(shown_first_cells(table), shown);
    QVERIFY(model_of(table));
    // The count stays at five whatever the search hides, and it does not include the entry that is
    // no object.
    QCOMPARE(model_of(table)->record_count(), std::size_t{5});
}

void TestRecordSearch::search_follows_typing_and_changes()
{
    scratch->write_data_file(data_file_with("projects", people));
    Main window;
    QWidget *page = page_titled(window, QStringLiteral("Projeler"));
    window.change(window.stack->indexOf(page));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTableView *table = record_table_of(page);
    QLineEdit *search = search_box(page);

    // Letter by letter, and back.
    search->setFocus();
    // A single i matches all five records because any column counts; "Okul" is found through
    // "İzmir". The second letter already leaves two.
    const QList<QPair<QString, QStringList>> typed = {
        {"i", {"İSTANBUL Metro", "Işık Sitesi", "istinat duvarı", "Okul", "Çağlayan Adliye"}},
        {"is", {"İSTANBUL Metro", "istinat duvarı"}},
        {"ist", {"İSTANBUL Metro", "istinat duvarı"}},
        {"isti", {"istinat duvarı"}},
    };
    for (const auto &[text, rows] : typed) {
        // toLatin1 is enough because the letters typed here are plain ASCII.
        QTest::keyClick(search, text.back().toLatin1());
        QCOMPARE(search->text(), text);
        QCOMPARE(shown_first_cells(table), rows);
    }
    // Two steps back turn "isti" into "is", so the rows must be those of the second step again.
    QTest::keyClick(search, Qt::Key_Backspace);
    QTest::keyClick(search, Qt::Key_Backspace);
    QCOMPARE(shown_first_cells(table), typed[1].second);

    // A record added while searching is shown, matching or not, until the
    // search text changes.
    const BoxRecorder boxes;
    type_into(page, {"Proje Adı=Tuzla İskelesi"});
    button_labelled(page, QStringLiteral("Kaydet"))->click();
    type_into(page, {"Proje Adı=Köprü"});
    button_labelled(page, QStringLiteral("Kaydet"))->click();
    // "Tuzla İskelesi" contains "is" after folding and "Köprü" does not, yet both new rows are
    // shown.
    QCOMPARE(shown_first_cells(table), QStringList({"İSTANBUL Metro", "istinat duvarı", "Tuzla İskelesi", "Köprü"}));
    // An edit that no longer matches hides its row; the row below it keeps
    // its record.
    QVERIFY(edit_cell(table, 2, 0, QStringLiteral("Tuzla Limanı")));
    // Only the edited row is checked again: "Köprü" does not match either, but stays. It moves up
    // to row 2, the place of the hidden row.
    QCOMPARE(shown_first_cells(table), QStringList({"İSTANBUL Metro", "istinat duvarı", "Köprü"}));
    QVERIFY(edit_cell(table, 0, 1, QStringLiteral("Metro AŞ")));
    QCOMPARE(QString::fromStdString(window.d.find("projects")->items()[0].find("İşveren")->as_string()),
             QStringLiteral("Metro AŞ"));
    QVERIFY2(boxes.boxes().isEmpty(), qPrintable(boxes.summary()));

    // A changed search text filters all rows anew, so "Köprü" goes now.
    QTest::keyClick(search, 't');
    QCOMPARE(shown_first_cells(table), QStringList({"İSTANBUL Metro", "istinat duvarı"}));
    search->clear();
    // Five records from the file and two added make seven; the number entry still has no row.
    QCOMPARE(shown_first_cells(table).size(), 7);
}

void TestRecordSearch::export_writes_the_rows_shown()
{
    scratch->write_data_file(data_file_with("projects", people));
    Main window;
    QWidget *page = page_titled(window, QStringLiteral("Projeler"));
    search_box(page)->setText(QStringLiteral("ist"));

    const QString target = scratch->root() + QStringLiteral("/projeler.csv");
    const BoxRecorder boxes;
    const auto dialog = answer_next_file_dialog(target);
    button_labelled(page, QStringLiteral("Excel CSV Çıktı"))->click();
    QVERIFY(dialog->seen);
    // The file starts with a UTF-8 byte order mark, separates with semicolons and ends lines with
    // CR LF, although init set a plain line feed as line end. Seven columns give six semicolons,
    // also where cells are empty.
    QCOMPARE(bytes_of(target),
             QByteArray("\xEF\xBB\xBF"
                        "Proje Adı;İşveren;Şantiye Şefi;Konum;Başlangıç;Bitiş;İlerleme %\r\n"
                        "İSTANBUL Metro;;;Avrupa;;;\r\n"
                        "istinat duvarı;;;IĞDIR;;;\r\n"));
    QCOMPARE(boxes.boxes().size(), 1);
}

void TestRecordSearch::grand_total_follows_every_change()
{
    scratch->write_data_file(data_file_with("metraj", R"([
        {"Poz": "A", "Tanım": "Beton", "Miktar": "2", "Birim Fiyat": "500", "Toplam": 1000.0},
        {"Poz": "B", "Tanım": "Demir", "Miktar": "1", "Birim Fiyat": "inf", "Toplam": Infinity},
        {"Poz": "C", "Tanım": "Beton pompası", "Miktar": "3", "Birim Fiyat": "0,1", "Toplam": 0.3}
    ])"));
    Main window;
    QWidget *page = page_titled(window, QStringLiteral("Keşif & Metraj"));
    window.change(window.stack->indexOf(page));
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTableView *table = record_table_of(page);
    // 1000 and 0.30 are added; the infinite total is left out of the sum and reported as one item
    // not counted.
    QCOMPARE(grand_total(page), QStringLiteral("Genel Toplam: 1.000,30 (1 kalem hesaba katılmadı)"));

    {
        // The recorder ends with this block, before the deletion below asks its question, which is
        // answered separately.
        const BoxRecorder boxes;
        type_into(page, {"Poz=D", "Tanım=Kalıp", "Miktar=1000", "Birim Fiyat=1,25"});
        button_labelled(page, QStringLiteral("Kalem Ekle"))->click();
        // 1000 times 1.25 adds 1250 to the 1000.30 from before. The comma is read as the decimal
        // separator.
        QCOMPARE(grand_total(page), QStringLiteral("Genel Toplam: 2.250,30 (1 kalem hesaba katılmadı)"));

        search_box(page)->setText(QStringLiteral("beton"));
        QCOMPARE(grand_total(page),
                 QStringLiteral("Genel Toplam: 2.250,30 (1 kalem hesaba katılmadı) · Gösterilen: 1.000,30"));

        // Row 1 is counted among the rows shown, so it is item C here. 3 times 0.2 makes 0.60
        // instead of 0.30, and both sums rise by 0.30.
        QVERIFY(edit_cell(table, 1, 4, QStringLiteral("0,2")));
        QCOMPARE(grand_total(page),
                 QStringLiteral("Genel Toplam: 2.250,60 (1 kalem hesaba katılmadı) · Gösterilen: 1.000,60"));

        search_box(page)->clear();
        QCOMPARE(grand_total(page), QStringLiteral("Genel Toplam: 2.250,60 (1 kalem hesaba katılmadı)"));
        // Without the search, row 1 is item B. Its price changes from inf to 7, so 7 joins the sum
        // and the note about an uncounted item disappears.
        QVERIFY(edit_cell(table, 1, 4, QStringLiteral("7")));
        QCOMPARE(grand_total(page), QStringLiteral("Genel Toplam: 2.257,60"));
        QVERIFY2(boxes.boxes().isEmpty(), qPrintable(boxes.summary()));
    }

    // Rows 0 and 3 are items A and D, worth 1000 and 1250. What remains is 7 for B and 0.60 for C.
    select_rows(table, {0, 3});
    answer_next_message_box(QStringLiteral("Sil"));
    table->setFocus();
    QTest::keyClick(table, Qt::Key_Delete);
    QCOMPARE(grand_total(page), QStringLiteral("Genel Toplam: 7,60"));

    // The question box may have taken the activation from the window, so it is activated again
    // before the undo keys are sent.
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    table->setFocus();
    QTest::keyClick(table, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(grand_total(page), QStringLiteral("Genel Toplam: 2.257,60"));
    // The first undo brought back both deleted rows in one step. This one takes back the price
    // edit of item B, so its total is infinite and uncounted again.
    QTest::keyClick(table, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(grand_total(page), QStringLiteral("Genel Toplam: 2.250,60 (1 kalem hesaba katılmadı)"));
}

QTEST_MAIN(TestRecordSearch)
#include "test_record_search.moc"
