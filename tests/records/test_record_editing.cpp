// Correcting records on the register pages: cell edits that are kept,
// deleting after a question, undo and redo, and the keyboard of the input
// frames.
#include "core/identity.h"
#include "core/json.h"
#include "core/line_end.h"
#include "tests/support/page_probe.h"
#include "tests/support/test_support.h"
#include "window/main_window.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <string>
#include <utility>

namespace {

// Drives the main window through real key, mouse and button events and checks what each change
// leaves behind. The usual path is: write a data file into the scratch folder, build a Main on it,
// show a page by its title, act on its table or inputs, then compare the table, the document in
// window.d and the file. The file has to be written before the window is built, and the folder is
// blocked only once the window is up. Message boxes are watched by a recorder or an answerer set
// up before the action that raises them. Slots ending in _data supply the rows for the test of the
// same name.
const QString projects = QStringLiteral("Projeler");
const QString daily = QStringLiteral("Günlük Şantiye");
const QString hakedis = QStringLiteral("Hakediş");
const QString metraj = QStringLiteral("Keşif & Metraj");
const QString offers = QStringLiteral("Teklifler");
const QString personnel = QStringLiteral("Personel");
const QString subcontractors = QStringLiteral("Taşeronlar");

// Finds the collection key by comparing titles one after the other. A title outside the table ends
// the run through qFatal, so a typing slip in a data row can't pass as a test of some other
// register.
const char *key_of(const QString &title)
{
    // Holds pointers to the title constants above, so building the table copies no strings. A
    // register added to the tests needs its constant and its entry here.
    const std::pair<const QString *, const char *> keys[] = {
        {&projects, "projects"},
        {&daily, "daily"},
        {&hakedis, "hakedis"},
        {&metraj, "metraj"},
        {&offers, "offers"},
        {&personnel, "personnel"},
        {&subcontractors, "subcontractors"},
    };
    for (const auto &[register_title, key] : keys)
        if (*register_title == title)
            return key;
    // qFatal does not return, which is why no value follows the loop.
    qFatal("no register %s", qPrintable(title));
}

// A data file in the program's own layout, so that its bytes can be told
// apart from what a save writes: the standard collections, the company
// details and `entries` under `key`.
QByteArray data_file_with(const char *key, const QByteArray &entries)
{
    // Offers, personnel and subcontractors are not among the standard collections here. For those
    // keys the call to set adds a member, for the others it replaces the empty array.
    Json document =
        fixture_json(R"({"projects": [], "daily": [], "metraj": [], "hakedis": [], "dxf": [], "company": {}})");
    document.set(key, fixture_json(entries));
    // The layout has to match a save byte for byte: undo_and_redo_step_by_step compares a file
    // written by the program after three undos with the bytes made here.
    return QByteArray::fromStdString(write_json(document, line_end()));
}

// Looks a collection up without failing when the key is missing: the caller then gets an empty
// Json, and its comparison fails instead of a null pointer being followed. The result refers into
// the document, so a temporary document may be passed only where the result is used within the
// same expression.
const Json &collection_of(const Json &document, const char *key)
{
    // Static because the function returns a reference; a plain local would be gone by the time the
    // caller reads it.
    static const Json none;
    const Json *found = document.find(key);
    return found ? *found : none;
}

// The search box above the page's table.
QLineEdit *search_box(QWidget *page) { return input_for(page, QStringLiteral("Ara…")); }

} // namespace

// Holds no state of its own: every test builds its own window and data, so the tests can run alone
// or in another order. The scratch folder and the page helpers come from outside this class.
class TestRecordEditing : public PageTest {
    Q_OBJECT

private Q_SLOTS:

    // Qt Test finds the rows by name, so a slot and its _data partner have to be renamed together.
    void edits_are_kept_across_a_restart_data();
    void edits_are_kept_across_a_restart();
    void refused_edits_show_the_stored_text_data();
    void refused_edits_show_the_stored_text();
    void escape_cancels_an_edit();
    void window_closed_while_a_cell_is_edited();
    void editing_starts_by_f2_typing_or_a_double_click();
    void totals_and_drawing_results_are_not_edited();
    void failed_save_leaves_the_record_as_it_was_data();
    void failed_save_leaves_the_record_as_it_was();

    void typing_on_a_row_the_search_hides_edits_nothing();
    void an_editor_left_unchanged_changes_nothing_data();
    void an_editor_left_unchanged_changes_nothing();
    void undo_keys_in_a_text_input_act_on_its_text_data();
    void undo_keys_in_a_text_input_act_on_its_text();
    void a_bill_item_is_repaired_field_by_field();
    void an_ambiguous_number_asks_each_time_the_total_is_computed();

    void delete_asks_first_data();
    void delete_asks_first();
    void delete_takes_only_the_rows_shown();

    void undo_and_redo_step_by_step();
    void undo_belongs_to_the_page_shown();
    void failed_undo_keeps_the_step();

    void enter_presses_the_frame_button_data();
    void enter_presses_the_frame_button();
    void tab_goes_through_the_inputs_then_the_button_data();
    void tab_goes_through_the_inputs_then_the_button();
};

// Each row is one edit. Rows and columns are counted as the table shows them, while the expected
// collection is in file order, so the cases also prove the way from a shown cell back to the
// stored member.
void TestRecordEditing::edits_are_kept_across_a_restart_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QByteArray>("entries");
    QTest::addColumn<QString>("search"); // typed into the search box first
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("key");             // that ends the edit
    QTest::addColumn<QByteArray>("expected"); // the collection afterwards

    // The column is declared as int and QFETCH wants exactly that type, so the key is kept as an
    // int here and cast back to Qt::Key in the test.
    const int enter = Qt::Key_Return;
    // Column 3 is Konum although the record has just two members: the columns follow the page's
    // fields, not the record. The blanks around the text are stored too.
    QTest::newRow("projects, text as typed")
        << projects << QByteArray(R"([{"Proje Adı": "Okul", "Konum": "Bodrum"}])") << QString() << 0 << 3 << " Datça "
        << enter << QByteArray(R"([{"Proje Adı": "Okul", "Konum": " Datça "}])");
    // Not and Ek are no columns of the page, yet they must keep their values and places. Makine
    // was missing, so it goes to the end, behind them.
    QTest::newRow("daily, a new field after the members, others in place")
        << daily << QByteArray(R"([{"Not": "gizli", "Tarih": "1.1.2025", "Ek": [1]}])") << QString() << 0 << 3 << "Vinç"
        << enter << QByteArray(R"([{"Not": "gizli", "Tarih": "1.1.2025", "Ek": [1], "Makine": "Vinç"}])");
    // Row 1 is the second record shown but the fourth entry of the array, because 42 and the text
    // "x" get no row. An edit that used the row as the array position would hit the wrong entry.
    QTest::newRow("hakedis, between entries that are no records")
        << hakedis << QByteArray(R"([42, {"Dönem": "A"}, "x", {"Dönem": "B"}, null])") << QString() << 1 << 0 << "C"
        << enter << QByteArray(R"([42, {"Dönem": "A"}, "x", {"Dönem": "C"}, null])");
    // The stored value changes its type: 12.0 was a number, and what is kept is the text with its
    // comma, not 12.5.
    QTest::newRow("a number becomes the typed text") << hakedis << QByteArray(R"([{"Dönem": 12.0}])") << QString() << 0
                                                     << 0 << "12,5" << enter << QByteArray(R"([{"Dönem": "12,5"}])");
    // The search ignores case, so the capital KÖPRÜ at array position 2 becomes row 0. The new
    // text still matches the search; otherwise the row would vanish before the test reads the cell
    // again.
    QTest::newRow("search hides the rows before")
        << projects << QByteArray(R"([{"Proje Adı": "Okul"}, {"Proje Adı": "Yol"}, {"Proje Adı": "KÖPRÜ"}])") << "köprü"
        << 0 << 0 << "Köprü 2" << enter
        << QByteArray(R"([{"Proje Adı": "Okul"}, {"Proje Adı": "Yol"}, {"Proje Adı": "Köprü 2"}])");
    // Blanks around a required field do not count as missing and are not trimmed away either. A
    // text of blanks alone is refused, as the rows of the refusal test show.
    QTest::newRow("offers, the required field with blanks around it")
        << offers << QByteArray(R"([{"Teklif No": "T-1", "Müşteri": "Ay"}])") << QString() << 0 << 0 << " T-2 " << enter
        << QByteArray(R"([{"Teklif No": " T-2 ", "Müşteri": "Ay"}])");
    // Leaving by Tab has to store the text just as Return does. Yetkili is column 1 and new to
    // this record, so it is added after Firma.
    QTest::newRow("subcontractors, Tab leaves the cell")
        << subcontractors << QByteArray(R"([{"Firma": "Doğan"}])") << QString() << 0 << 1 << "Serkan"
        << int(Qt::Key_Tab) << QByteArray(R"([{"Firma": "Doğan", "Yetkili": "Serkan"}])");
    // The comma is read as the decimal mark: 2,5 times 3 gives 7.5. The quantity stays the typed
    // text while the total is a number.
    QTest::newRow("metraj, the quantity computes the total")
        << metraj
        << QByteArray(R"([{"Poz": "A", "Tanım": "", "Birim": "m", "Miktar": "2", "Birim Fiyat": "3", "Toplam": 6.0}])")
        << QString() << 0 << 3 << "2,5" << enter
        << QByteArray(
               R"([{"Poz": "A", "Tanım": "", "Birim": "m", "Miktar": "2,5", "Birim Fiyat": "3", "Toplam": 7.5}])");
    // 2.5 times 1.25 is 3.125, which a double holds exactly, so this is a true tie. Rounding to
    // two places gives the even 3.12; rounding half up would give 3.13.
    QTest::newRow("metraj, the unit price, a tie to even")
        << metraj << QByteArray(R"([{"Poz": "A", "Miktar": "2,5", "Birim Fiyat": "4", "Toplam": 10.0}])") << QString()
        << 0 << 4 << "1,25" << enter
        << QByteArray(R"([{"Poz": "A", "Miktar": "2,5", "Birim Fiyat": "1,25", "Toplam": 3.12}])");
    // Column 1 takes no part in the total, so the infinite quantity and total stay as stored, no
    // box appears, and Tanım is added at the end.
    QTest::newRow("metraj, the description leaves the total")
        << metraj << QByteArray(R"([{"Poz": "A", "Miktar": "inf", "Birim Fiyat": "2", "Toplam": Infinity}])")
        << QString() << 0 << 1 << "Beton" << enter
        << QByteArray(R"([{"Poz": "A", "Miktar": "inf", "Birim Fiyat": "2", "Toplam": Infinity, "Tanım": "Beton"}])");
    // The record had no Toplam. Changing the quantity to 4 computes 4 times 3 and adds 12.0 as a
    // new last member.
    QTest::newRow("metraj, a missing total is added")
        << metraj << QByteArray(R"([{"Poz": "A", "Miktar": "2", "Birim Fiyat": "3"}])") << QString() << 0 << 3 << "4"
        << enter << QByteArray(R"([{"Poz": "A", "Miktar": "4", "Birim Fiyat": "3", "Toplam": 12.0}])");
}

// Checks one edit in four places: in memory, in the file, in the table, and in a second window
// that knows nothing but the file.
void TestRecordEditing::edits_are_kept_across_a_restart()
{
    QFETCH(QString, title);
    QFETCH(QByteArray, entries);
    QFETCH(QString, search);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QString, text);
    QFETCH(int, key);
    QFETCH(QByteArray, expected);
    const char *collection_key = key_of(title);

    scratch->write_data_file(data_file_with(collection_key, entries));
    // Declared outside the block because it has to outlive the first window and be compared with
    // the second.
    QList<QStringList> shown;
    {
        // The block ends the first window before the second is built, so the second can take its
        // rows from the file alone.
        Main window;
        QWidget *page = show_page_titled(window, title);
        QVERIFY(page);
        QTableView *table = record_table_of(page);
        // The search is set before the edit, since the row number counts the filtered rows.
        search_box(page)->setText(search);
        const BoxRecorder boxes;
        QVERIFY(edit_cell(table, row, column, text, static_cast<Qt::Key>(key)));
        QVERIFY2(boxes.boxes().isEmpty(), qPrintable(boxes.summary()));

        // The collection is compared with the expected entries, then the file with the whole
        // document. The second check also covers the other collections and the company details,
        // which the first does not look at.
        QVERIFY(collection_of(window.d, collection_key) == fixture_json(expected));
        const std::optional<Json> on_file = json_of(scratch->read_data_file());
        QVERIFY(on_file);
        QVERIFY(*on_file == window.d);
        QCOMPARE(cell_text(table, row, column), text);
        // The restarted window has no search text. Without clearing this one, the köprü case would
        // compare one row with three.
        search_box(page)->clear();
        shown = all_rows(table);
    }
    Main restarted;
    // The page is looked up without being shown, so its table has to be filled from the start and
    // not on the first visit.
    QCOMPARE(all_rows(record_table_of(page_titled(restarted, title))), shown);
}

// Each row gives a text that the field must not take, with the title, text and icon of the box
// that says so. Numbers are refused with an error, missing required fields with a warning.
void TestRecordEditing::refused_edits_show_the_stored_text_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("box_title");
    QTest::addColumn<QString>("box_text");
    QTest::addColumn<int>("icon");

    // Kept as int to match the type of the icon column, like the key in the rows above.
    const int critical = QMessageBox::Critical;
    const int warning = QMessageBox::Warning;
    // The refusal names the field that is no number.
    const QString quantity = QStringLiteral("Miktar sayısal olmalı.");
    const QString price = QStringLiteral("Birim Fiyat sayısal olmalı.");
    QTest::newRow("quantity with letters") << metraj << 3 << "iki"
                                           << "Hata" << quantity << critical;
    // A single comma is read as the decimal mark, as in 2,5; with a second one the text is no
    // number.
    QTest::newRow("quantity with two commas") << metraj << 3 << "1,250,50"
                                              << "Hata" << quantity << critical;
    QTest::newRow("empty unit price") << metraj << 4 << ""
                                      << "Hata" << price << critical;
    // Blanks are treated like an empty price, so they must not be read as zero.
    QTest::newRow("unit price of blanks") << metraj << 4 << "  "
                                          << "Hata" << price << critical;
    QTest::newRow("offers, empty number") << offers << 0 << ""
                                          << "Eksik"
                                          << "Teklif No giriniz." << warning;
    // The tab between the blanks shows that white space in general, not just the space character,
    // counts as empty.
    QTest::newRow("offers, blanks only") << offers << 0 << " \t "
                                         << "Eksik"
                                         << "Teklif No giriniz." << warning;
    QTest::newRow("personnel, empty name") << personnel << 0 << ""
                                           << "Eksik"
                                           << "Ad Soyad giriniz." << warning;
    QTest::newRow("personnel, blanks only") << personnel << 0 << "   "
                                            << "Eksik"
                                            << "Ad Soyad giriniz." << warning;
    QTest::newRow("subcontractors, empty firm") << subcontractors << 0 << ""
                                                << "Eksik"
                                                << "Firma adı giriniz." << warning;
}

// A refusal has to leave no trace: one box on the main window, then the cell, the document and the
// file as they were.
void TestRecordEditing::refused_edits_show_the_stored_text()
{
    QFETCH(QString, title);
    QFETCH(int, column);
    QFETCH(QString, text);
    QFETCH(QString, box_title);
    QFETCH(QString, box_text);
    QFETCH(int, icon);
    const char *key = key_of(title);

    // Every register's first six fields, whatever their names.
    const QByteArray entries = title == metraj
        ? QByteArray(R"([{"Poz": "A", "Tanım": "B", "Birim": "m", "Miktar": "2", "Birim Fiyat": "3", "Toplam": 6.0}])")
        : QByteArray("[")
            + (title == offers          ? R"({"Teklif No": "T-1"})"
                   : title == personnel ? R"({"Ad Soyad": "Ece"})"
                                        : R"({"Firma": "Akın"})")
            + "]";
    const QByteArray file = data_file_with(key, entries);
    scratch->write_data_file(file);
    Main window;
    QWidget *page = show_page_titled(window, title);
    QVERIFY(page);
    QTableView *table = record_table_of(page);
    // Read from the table before the edit, because the rows cover several columns and registers
    // and the stored text differs between them.
    const QString stored = cell_text(table, 0, column);
    // A copy, so that a change made to window.d by the edit would show up in the comparison below.
    const Json before = window.d;

    const BoxRecorder boxes;
    // edit_cell is true here although the text is refused: it tells that an editor could be opened
    // and used, not that the value was kept. Whether it was kept is checked separately.
    QVERIFY(edit_cell(table, 0, column, text));
    QCOMPARE(boxes.boxes().size(), 1);
    QCOMPARE(boxes.boxes()[0].title, box_title);
    QCOMPARE(boxes.boxes()[0].text, box_text);
    // Both sides of QCOMPARE need the same type, and the expected icon was carried as an int.
    QCOMPARE(int(boxes.boxes()[0].icon), icon);
    QCOMPARE(boxes.boxes()[0].parent, &window);
    QCOMPARE(cell_text(table, 0, column), stored);
    QVERIFY(window.d == before);
    QCOMPARE(scratch->read_data_file(), file);
}

// Escape ends the editor without a question or a refusal. The typed text is a valid name, so
// nothing but the key can be the reason that Okul stays.
void TestRecordEditing::escape_cancels_an_edit()
{
    const QByteArray file = data_file_with("projects", R"([{"Proje Adı": "Okul"}])");
    scratch->write_data_file(file);
    Main window;
    QWidget *page = show_page_titled(window, projects);
    QVERIFY(page);
    QTableView *table = record_table_of(page);
    const BoxRecorder boxes;
    QVERIFY(edit_cell(table, 0, 0, QStringLiteral("Yol"), Qt::Key_Escape));
    QVERIFY2(boxes.boxes().isEmpty(), qPrintable(boxes.summary()));
    QCOMPARE(cell_text(table, 0, 0), QStringLiteral("Okul"));
    QCOMPARE(scratch->read_data_file(), file);
}

void TestRecordEditing::window_closed_while_a_cell_is_edited()
{
    // Like a text typed into an input and never saved, an edit that was not
    // finished is not kept; the window goes without touching its pages.
    const QByteArray file = data_file_with("projects", R"([{"Proje Adı": "Okul"}])");
    scratch->write_data_file(file);
    {
        // The window is destroyed at the end of this block with the editor still open, which is
        // the situation under test.
        Main window;
        QWidget *page = show_page_titled(window, projects);
        QVERIFY(page);
        QTableView *table = record_table_of(page);
        table->edit(table->model()->index(0, 0));
        // Item views make their editors children of the viewport, so the search starts there and
        // can't pick up an input of the page.
        QLineEdit *editor = table->viewport()->findChild<QLineEdit *>();
        QVERIFY(editor && editor->isVisible());
        // Setting the text neither commits nor closes the editor. Lise therefore exists in the
        // editor alone when the window goes.
        editor->setText(QStringLiteral("Lise"));
    }
    // Events posted while the window was taken down get their turn now. A late commit would change
    // the file, or reach a page that is gone, before the check below.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCOMPARE(scratch->read_data_file(), file);
}

// Tries each way to open an editor on a different cell. The first and last are left by Escape and
// the middle one is kept, so it also shows that typing replaces the old text.
void TestRecordEditing::editing_starts_by_f2_typing_or_a_double_click()
{
    scratch->write_data_file(data_file_with("projects", R"([{"Proje Adı": "Okul", "Konum": "Bodrum"}])"));
    Main window;
    QWidget *page = show_page_titled(window, projects);
    QVERIFY(page);
    QTableView *table = record_table_of(page);
    // A closed editor can remain a hidden child until Qt deletes it, so being visible is what
    // tells an open editor from an old one.
    auto open_editor = [table]() -> QLineEdit * {
        for (QLineEdit *editor : table->viewport()->findChildren<QLineEdit *>())
            if (editor->isVisible())
                return editor;
        return nullptr;
    };
    const BoxRecorder boxes;

    table->setFocus();
    // F2 and typed letters act on the current cell, so it has to be set before the key is sent.
    table->setCurrentIndex(table->model()->index(0, 3));
    QTest::keyClick(table, Qt::Key_F2);
    QLineEdit *editor = open_editor();
    QVERIFY(editor);
    QCOMPARE(editor->text(), QStringLiteral("Bodrum"));
    QTest::keyClick(editor, Qt::Key_Escape);
    // Waits for the editor to go; the next step would otherwise find this one still open and take
    // it for its own.
    QTRY_VERIFY(!open_editor());

    // Typing on a selected cell starts over with what is typed.
    table->setCurrentIndex(table->model()->index(0, 0));
    // The first letter goes to the table, which opens the editor with it; the rest goes to the
    // editor. Lise without any part of Okul shows that the old text was replaced.
    QTest::keyClick(table, 'L');
    editor = open_editor();
    QVERIFY(editor);
    QTest::keyClicks(editor, QStringLiteral("ise"));
    QCOMPARE(editor->text(), QStringLiteral("Lise"));
    QTest::keyClick(editor, Qt::Key_Return);
    // Qt's delegates commit on Return through a queued call, so the cell may change only after the
    // event loop has run.
    QTRY_COMPARE(cell_text(table, 0, 0), QStringLiteral("Lise"));
    QCOMPARE(QString::fromStdString(window.d.find("projects")->items()[0].find("Proje Adı")->as_string()),
             QStringLiteral("Lise"));

    // visualRect is in viewport coordinates, which is why the clicks below go to the viewport and
    // not to the table.
    const QRect cell = table->visualRect(table->model()->index(0, 1));
    // The view takes a double click as one on a cell only if that cell was pressed before, so a
    // single click comes first.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    QTRY_VERIFY(open_editor());
    QTest::keyClick(open_editor(), Qt::Key_Escape);
    QVERIFY2(boxes.boxes().isEmpty(), qPrintable(boxes.summary()));
}

// Covers the two kinds of computed values: the total of a bill item, where no editor opens at all,
// and the results of a drawing, where what counts is that nothing is stored.
void TestRecordEditing::totals_and_drawing_results_are_not_edited()
{
    scratch->write_data_file(
        data_file_with("metraj", R"([{"Poz": "A", "Miktar": "2", "Birim Fiyat": "3", "Toplam": 6.0}])"));
    Main window;
    QWidget *bill = show_page_titled(window, metraj);
    QVERIFY(bill);
    // Column 5 is the total. False means that no edit could be made there, unlike a refused text,
    // for which edit_cell is true.
    QVERIFY(!edit_cell(record_table_of(bill), 0, 5, QStringLiteral("100")));
    QCOMPARE(cell_text(record_table_of(bill), 0, 5), QStringLiteral("6.0"));

    // The drawing's results stay what the import stored, whatever the
    // table shows.
    QTemporaryDir drawings;
    const QString drawing = drawings.filePath(QStringLiteral("plan.dxf"));
    // A minimal DXF of code and value lines: one LINE on the layer Duvar from (0, 0) to (5, 0).
    // Its length is 5, which is the 5.0 expected in the results below.
    write_bytes(drawing, "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\nDuvar\n10\n0\n20\n0\n11\n5\n21\n0\n0\nENDSEC\n0\nEOF\n");
    QWidget *dxf = show_page_titled(window, QStringLiteral("AutoCAD DXF Metraj"));
    QVERIFY(dxf);
    // The answer has to be waiting before the click, because the click does not return until the
    // file dialog is closed.
    const auto dialog = answer_next_file_dialog(drawing);
    button_labelled(dxf, QStringLiteral("DXF Yükle ve Metraj Çıkar"))->click();
    QVERIFY(dialog->seen);
    // Taken after the import, which writes the results itself. The edit attempt is measured
    // against this state.
    const QByteArray imported = scratch->read_data_file();
    QTableView *results = record_table_of(dxf);
    QCOMPARE(row_texts(results, 0), QStringList({"Duvar", "5.0", "0.0", "0"}));
    const BoxRecorder boxes;
    // The result is left unchecked on purpose of the rule above: the table may or may not open an
    // editor, but box, file and document must show no effect.
    edit_cell(results, 0, 1, QStringLiteral("99"));
    QVERIFY2(boxes.boxes().isEmpty(), qPrintable(boxes.summary()));
    QCOMPARE(scratch->read_data_file(), imported);
    // Compared as a number, so a result turned into the text "5.0" would fail too.
    QCOMPARE(*window.d.find("dxf")->items()[0].find("Toplam Uzunluk"), Json(5.0));
    // The menu's undo takes back filings under projects only: an edit of a
    // cell leaves it nothing to undo.
    const QAction *undo = menu_entry(results, QStringLiteral("Geri Al"));
    QVERIFY(undo && !undo->isEnabled());
}

void TestRecordEditing::failed_save_leaves_the_record_as_it_was_data()
{
    QTest::addColumn<bool>("blocked_folder"); // else saves are held after a restore
    QTest::newRow("data folder can't be made") << true;
    QTest::newRow("saves held") << false;
}

// The edit itself is valid and would give 5 times 3, so 15.0. As it can't be saved, quantity and
// total must both go back, in memory and in the table, and no undo step may remain.
void TestRecordEditing::failed_save_leaves_the_record_as_it_was()
{
    QFETCH(bool, blocked_folder);

    const QByteArray file =
        data_file_with("metraj", R"([{"Poz": "A", "Miktar": "2", "Birim Fiyat": "3", "Toplam": 6.0}])");
    scratch->write_data_file(file);
    Main window;
    QWidget *page = show_page_titled(window, metraj);
    QVERIFY(page);
    QTableView *table = record_table_of(page);
    // Copied before saving is made impossible, as the state the document has to return to.
    const Json before = window.d;
    if (blocked_folder) {
        // A regular file where the data folder must be.
        QVERIFY(QDir(scratch->data_dir()).removeRecursively());
        write_bytes(scratch->data_dir(), "in the way");
    } else {
        window.hold_saves_until_restart();
    }

    const BoxRecorder boxes;
    QVERIFY(edit_cell(table, 0, 3, QStringLiteral("5")));
    QVERIFY(!boxes.boxes().isEmpty());
    // Only the last box is judged, so an earlier one is allowed. A save that fails is an error, a
    // save that is held back is a warning.
    QCOMPARE(boxes.boxes().last().icon, blocked_folder ? QMessageBox::Critical : QMessageBox::Warning);
    QCOMPARE(boxes.boxes().last().parent, &window);
    QVERIFY(window.d == before);
    // The row shows the old 2 and 6.0 together; a new quantity beside the old total would mean
    // that only half of the change was taken back.
    QCOMPARE(row_texts(table, 0), QStringList({"A", "", "", "2", "3", "6.0"}));
    // Nothing to undo: the change never happened.
    QVERIFY(!menu_entry(table, QStringLiteral("Geri Al"))->isEnabled());
    // With the folder blocked there is no data file left to compare, so this check belongs to the
    // held saves alone.
    if (!blocked_folder)
        QCOMPARE(scratch->read_data_file(), file);
}

// Guards against an edit the user can't see: the current cell is on the row Yol when the search
// leaves only Okul on view.
void TestRecordEditing::typing_on_a_row_the_search_hides_edits_nothing()
{
    const QByteArray file = data_file_with("projects", R"([{"Proje Adı": "Okul"}, {"Proje Adı": "Yol"}])");
    scratch->write_data_file(file);
    Main window;
    QWidget *page = show_page_titled(window, projects);
    QVERIFY(page);
    QTableView *table = record_table_of(page);
    table->setFocus();
    table->setCurrentIndex(table->model()->index(1, 0));

    // The search hides the current row: the current cell goes with it.
    search_box(page)->setText(QStringLiteral("okul"));
    // Two outcomes are accepted: no current cell at all, or one on the row that is still shown.
    QVERIFY(!table->currentIndex().isValid() || cell_text(table, table->currentIndex().row(), 0) == "Okul");
    const BoxRecorder boxes;
    table->setFocus();
    QTest::keyClicks(table, QStringLiteral("Kopru"));
    // Return would commit an editor that the typing had opened, so an edit of the hidden record
    // would reach the file here.
    QTest::keyClick(table, Qt::Key_Return);
    QCoreApplication::processEvents();
    QVERIFY2(boxes.boxes().isEmpty(), qPrintable(boxes.summary()));
    QCOMPARE(scratch->read_data_file(), file);
    QCOMPARE(all_rows(table), QList<QStringList>({{"Okul", "", "", "", "", "", ""}}));
}

void TestRecordEditing::an_editor_left_unchanged_changes_nothing_data()
{
    QTest::addColumn<int>("length");
    QTest::newRow("short") << 4;
    // A QLineEdit takes 32767 characters by default. With 40000 an editor that kept this limit
    // would cut the text merely by being opened.
    QTest::newRow("beyond a line edit's default limit") << 40000;
}

// Opening and leaving an editor must not count as a change, even where the shown text differs in
// type from the stored value. The last part makes a real edit, to show that the long text is not
// cut on its way back.
void TestRecordEditing::an_editor_left_unchanged_changes_nothing()
{
    QFETCH(int, length);
    const QByteArray long_text(length, 'a');
    // Plain ASCII, so characters and UTF-8 bytes are equal in number. The size check at the end
    // relies on this when it compares the byte length of the stored string with length + 1.
    const QByteArray file = data_file_with("daily", "[{\"Yapılan İş\": \"" + long_text + "\", \"Tarih\": 12.0}]");
    scratch->write_data_file(file);
    Main window;
    QWidget *page = show_page_titled(window, daily);
    QVERIFY(page);
    QTableView *table = record_table_of(page);
    const BoxRecorder boxes;

    // Opened and left by Return or Tab: nothing changes, not even a number
    // turned into its text.
    for (int column : {4, 0}) {
        const QModelIndex cell = table->model()->index(0, column);
        table->setCurrentIndex(cell);
        table->edit(cell);
        // The editor may be deleted once it closes. The QPointer then turns null, and the wait
        // below can test it without touching freed memory.
        const QPointer<QLineEdit> editor = open_cell_editor(table);
        QVERIFY(editor);
        QCOMPARE(editor->text().size(), column == 4 ? length : 4);
        QTest::keyClick(editor, column == 4 ? Qt::Key_Return : Qt::Key_Tab);
        QTRY_VERIFY(!editor || !editor->isVisible());
        // Gives a queued commit the chance to run, so that the file is read after any save it
        // could cause.
        QCoreApplication::processEvents();
        // Storing the shown text would turn 12.0 into "12.0" in quotes, which this comparison of
        // bytes would notice.
        QCOMPARE(scratch->read_data_file(), file);
    }

    // A text longer still is kept whole.
    const QString longer = QString(length + 1, QLatin1Char('b'));
    QVERIFY(edit_cell(table, 0, 4, longer));
    QVERIFY2(boxes.boxes().isEmpty(), qPrintable(boxes.summary()));
    QCOMPARE(cell_text(table, 0, 4), longer);
    const std::optional<Json> on_file = json_of(scratch->read_data_file());
    QVERIFY(on_file);
    QCOMPARE(on_file->find("daily")->items()[0].find("Yapılan İş")->as_string().size(), std::size_t(length + 1));
}

void TestRecordEditing::undo_keys_in_a_text_input_act_on_its_text_data()
{
    QTest::addColumn<QString>("where"); // "cell", "input" or "search"
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("key");
    const int control = Qt::ControlModifier;
    const int control_shift = Qt::ControlModifier | Qt::ShiftModifier;
    // Three places and three keys make nine rows. Ctrl+Y and Ctrl+Shift+Z are both redo keys, so
    // each place has one undo case and two redo cases.
    for (const char *where : {"cell", "input", "search"}) {
        QTest::addRow("%s, Ctrl+Z", where) << where << control << int(Qt::Key_Z);
        QTest::addRow("%s, Ctrl+Y", where) << where << control << int(Qt::Key_Y);
        QTest::addRow("%s, Ctrl+Shift+Z", where) << where << control_shift << int(Qt::Key_Z);
    }
}

// With a step to undo and one to redo on the page, the keys inside a text
// input take back or make again its typing, and nothing else.
void TestRecordEditing::undo_keys_in_a_text_input_act_on_its_text()
{
    QFETCH(QString, where);
    QFETCH(int, modifiers);
    QFETCH(int, key);
    scratch->write_data_file(data_file_with("projects", R"([{"Proje Adı": "Okul"}, {"Proje Adı": "Yol"}])"));
    Main window;
    QWidget *page = show_page_titled(window, projects);
    QVERIFY(page);
    QTableView *table = record_table_of(page);
    // Two edits and one undo prepare the page: Okul to Lise can still be undone, Yol to Köprü can
    // be redone. Whichever key slipped through to the page would therefore change something.
    QVERIFY(edit_cell(table, 0, 0, QStringLiteral("Lise")));
    QVERIFY(edit_cell(table, 1, 0, QStringLiteral("Köprü")));
    window.activateWindow();
    // Shortcuts work in the active window only. Without the wait, the undo that prepares the redo
    // step could be lost.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    table->setFocus();
    QTest::keyClick(table, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(cell_text(table, 1, 0), QStringLiteral("Yol"));
    const QByteArray file = scratch->read_data_file();
    const Json document = window.d;

    // A cell editor can be closed and deleted by the table, so it is held by a pointer that
    // notices this.
    QPointer<QLineEdit> input;
    if (where == "cell") {
        table->setCurrentIndex(table->model()->index(0, 3));
        table->edit(table->model()->index(0, 3));
        input = open_cell_editor(table);
    } else {
        input = where == "input" ? input_for(page, QStringLiteral("Konum")) : search_box(page);
    }
    QVERIFY(input);
    input->setFocus();
    const BoxRecorder boxes;
    QTest::keyClicks(input, QStringLiteral("zz"));
    const auto modifier = static_cast<Qt::KeyboardModifiers>(modifiers);
    // Shift is what separates Ctrl+Shift+Z from the undo key Ctrl+Z.
    const bool redo = key == Qt::Key_Y || modifier & Qt::ShiftModifier;
    // Redo needs something to make again, so the typing is first taken back inside the input. The
    // key under test then has to bring back the full "zz".
    if (redo)
        QTest::keyClick(input, Qt::Key_Z, Qt::ControlModifier);
    const QString before_key = input->text();
    QTest::keyClick(input, static_cast<Qt::Key>(key), modifier);
    QCoreApplication::processEvents();

    // How many letters one undo takes back is left open: "z" and an empty input both pass, while
    // the unchanged "zz" or any other text fails.
    if (redo)
        QCOMPARE(input->text(), QStringLiteral("zz"));
    else
        QVERIFY2(input->text() != QStringLiteral("zz") && QStringLiteral("zz").startsWith(input->text()),
                 qPrintable(input->text()));
    // For the undo case the input must have held the whole "zz" before the key, or a shorter text
    // afterwards would prove nothing.
    QVERIFY(redo || before_key == QStringLiteral("zz"));
    QVERIFY2(boxes.boxes().isEmpty(), qPrintable(boxes.summary()));
    QCOMPARE(scratch->read_data_file(), file);
    QVERIFY(window.d == document);
    // The keys must not close the cell editor either, which a change of the table underneath it
    // could do.
    if (where == "cell")
        QVERIFY(input->isVisible());
}

// Starts from a record whose two numbers are both unreadable. If each edit needed both to be
// valid, neither could ever be corrected, so one is accepted while the other is still wrong.
void TestRecordEditing::a_bill_item_is_repaired_field_by_field()
{
    scratch->write_data_file(
        data_file_with("metraj", R"([{"Poz": "A", "Miktar": "iki", "Birim Fiyat": "üç", "Toplam": 0.0}])"));
    Main window;
    QWidget *page = show_page_titled(window, metraj);
    QVERIFY(page);
    QTableView *table = record_table_of(page);
    // Returns a copy read anew at each call, so every check sees the document as it is then, and
    // no reference is kept across an edit that may replace the entries.
    const auto item = [&window] { return window.d.find("metraj")->items()[0]; };

    // One fix is kept while the other awaits its own; the total stays.
    {
        // Each step has its own recorder in its own block, so its count starts at zero and does
        // not include boxes of another step.
        const BoxRecorder boxes;
        QVERIFY(edit_cell(table, 0, 3, QStringLiteral("2")));
        QVERIFY2(boxes.boxes().isEmpty(), qPrintable(boxes.summary()));
    }
    // With the price still "üç" there is nothing to multiply, so the total stays at 0.0 and no box
    // appears.
    QVERIFY(item() == fixture_json(R"({"Poz": "A", "Miktar": "2", "Birim Fiyat": "üç", "Toplam": 0.0})"));
    QCOMPARE(cell_text(table, 0, 3), QStringLiteral("2"));

    // A text that is still no number is refused by its name.
    {
        const BoxRecorder boxes;
        // The quantity is already readable here, so the refusal has to name the price, the field
        // just typed, and the stored "üç" comes back.
        QVERIFY(edit_cell(table, 0, 4, QStringLiteral("beş")));
        QCOMPARE(boxes.boxes().size(), 1);
        QCOMPARE(boxes.boxes()[0].title, QStringLiteral("Hata"));
        QCOMPARE(boxes.boxes()[0].text, QStringLiteral("Birim Fiyat sayısal olmalı."));
    }
    QCOMPARE(cell_text(table, 0, 4), QStringLiteral("üç"));

    // Both numbers: the total follows.
    const BoxRecorder boxes;
    QVERIFY(edit_cell(table, 0, 4, QStringLiteral("3,5")));
    QVERIFY2(boxes.boxes().isEmpty(), qPrintable(boxes.summary()));
    // 2 times 3,5 gives 7.0, the first total computed since the record was loaded.
    QVERIFY(item() == fixture_json(R"({"Poz": "A", "Miktar": "2", "Birim Fiyat": "3,5", "Toplam": 7.0})"));
    QCOMPARE(cell_text(table, 0, 5), QStringLiteral("7.0"));
    const std::optional<Json> on_file = json_of(scratch->read_data_file());
    QVERIFY(on_file && *on_file == window.d);
}

// "28.900" can mean 28900 or 28,9, so the user is asked. The answer serves one computation and is
// not stored; the record keeps the text as typed, and a later computation has to ask again.
void TestRecordEditing::an_ambiguous_number_asks_each_time_the_total_is_computed()
{
    scratch->write_data_file(
        data_file_with("metraj", R"([{"Poz": "A", "Tanım": "", "Miktar": "2", "Birim Fiyat": "3", "Toplam": 6.0}])"));
    Main window;
    QWidget *page = show_page_titled(window, metraj);
    QVERIFY(page);
    QTableView *table = record_table_of(page);
    const auto item = [&window] { return window.d.find("metraj")->items()[0]; };
    const QString question = QStringLiteral("\u201c28.900\u201d nasıl okunsun?");

    {
        BoxRecorder boxes;
        // The answer is set before the edit, because the question comes up while edit_cell is
        // still running.
        boxes.answer(QStringLiteral("Sayı Okunuşu"), QStringLiteral("28900"));
        QVERIFY(edit_cell(table, 0, 4, QStringLiteral("28.900")));
        QCOMPARE(boxes.boxes().size(), 1);
        QCOMPARE(boxes.boxes()[0].text, question);
    }
    // The text as typed, the total as answered.
    QVERIFY(item()
            == fixture_json(R"({"Poz": "A", "Tanım": "", "Miktar": "2", "Birim Fiyat": "28.900", "Toplam": 57800.0})"));
    // 2 times 28900 gives 57800.0, while the price cell still shows the text with its point.
    QCOMPARE(row_texts(table, 0), QStringList({"A", "", "", "2", "28.900", "57800.0"}));

    // The stored text is asked about again when the total is computed anew.
    {
        BoxRecorder boxes;
        boxes.answer(QStringLiteral("Sayı Okunuşu"), QStringLiteral("28,9"));
        // The quantity is what changes, but the question is about the stored price. Answered with
        // 28,9 this time, the total becomes 3 times 28.9, so 86.7.
        QVERIFY(edit_cell(table, 0, 3, QStringLiteral("3")));
        QCOMPARE(boxes.boxes().size(), 1);
        QCOMPARE(boxes.boxes()[0].text, question);
    }
    QVERIFY(item()
            == fixture_json(R"({"Poz": "A", "Tanım": "", "Miktar": "3", "Birim Fiyat": "28.900", "Toplam": 86.7})"));

    // Escape stores nothing; an edit that computes nothing asks nothing.
    const QByteArray file = scratch->read_data_file();
    {
        // No answer is prepared, so the question is left by its escape button, Vazgeç. The
        // quantity has to stay 3 although 4 is a valid number.
        BoxRecorder boxes;
        QVERIFY(edit_cell(table, 0, 3, QStringLiteral("4")));
        QCOMPARE(boxes.boxes().size(), 1);
        QCOMPARE(boxes.boxes()[0].escape, QStringLiteral("Vazgeç"));
    }
    QCOMPARE(scratch->read_data_file(), file);
    QCOMPARE(cell_text(table, 0, 3), QStringLiteral("3"));
    const BoxRecorder boxes;
    // The description does not enter the total. The unclear price is therefore not read, no
    // question appears, and 86.7 stays.
    QVERIFY(edit_cell(table, 0, 1, QStringLiteral("Beton")));
    QVERIFY2(boxes.boxes().isEmpty(), qPrintable(boxes.summary()));
    QCOMPARE(*item().find("Toplam"), Json(86.7));
}

void TestRecordEditing::delete_asks_first_data()
{
    QTest::addColumn<QString>("answer"); // a button's caption or "escape"
    QTest::addColumn<bool>("by_key");    // Delete, else the context menu
    QTest::addColumn<bool>("deleted");

    QTest::newRow("Sil, by the key") << "Sil" << true << true;
    QTest::newRow("Sil, from the menu") << "Sil" << false << true;
    QTest::newRow("Vazgeç") << "Vazgeç" << true << false;
    QTest::newRow("Escape") << "escape" << false << false;
}

// Deletes two neighbouring rows out of a collection mixed with entries that are not records, and
// checks the question itself as well as both outcomes.
void TestRecordEditing::delete_asks_first()
{
    QFETCH(QString, answer);
    QFETCH(bool, by_key);
    QFETCH(bool, deleted);

    // Rows 1 and 2 of the table are the records at positions 2 and 3.
    const QByteArray entries = R"([{"Dönem": "A"}, 7, {"Dönem": "B"}, {"Dönem": "C"}, "x", {"Dönem": "D"}])";
    const QByteArray file = data_file_with("hakedis", entries);
    scratch->write_data_file(file);
    Main window;
    QWidget *page = show_page_titled(window, hakedis);
    QVERIFY(page);
    QTableView *table = record_table_of(page);
    table->setFocus();
    select_rows(table, {1, 2});

    // Prepared before the key or the menu entry, since the box is modal and the call that opens it
    // returns only when it has been answered.
    const auto box = answer_next_message_box(answer);
    if (by_key)
        QTest::keyClick(table, Qt::Key_Delete);
    else
        menu_entry(table, QStringLiteral("Seçili Kayıtları Sil"))->trigger();
    QVERIFY(box->seen);
    QCOMPARE(box->title, QStringLiteral("Kayıt Sil"));
    QCOMPARE(box->text, QStringLiteral("2 kayıt silinecek. Emin misiniz?"));
    QCOMPARE(box->icon, QMessageBox::Question);
    QCOMPARE(box->parent, &window);
    QStringList buttons = box->buttons;
    // The order of buttons in a message box depends on the platform's style, so the captions are
    // sorted before they are compared.
    buttons.sort();
    QCOMPARE(buttons, QStringList({"Sil", "Vazgeç"}));
    QCOMPARE(box->escape, QStringLiteral("Vazgeç"));
    // Return and Escape both lead to Vazgeç, so a stray key deletes nothing.
    QCOMPARE(box->default_button, QStringLiteral("Vazgeç"));

    if (!deleted) {
        QCOMPARE(scratch->read_data_file(), file);
        // The collection has six entries but four rows, as 7 and "x" are not shown.
        QCOMPARE(table->model()->rowCount(), 4);
        return;
    }
    // The two entries without a row keep their places around the gap; only B and C are gone.
    const Json remaining = fixture_json(R"([{"Dönem": "A"}, 7, "x", {"Dönem": "D"}])");
    QVERIFY(collection_of(window.d, "hakedis") == remaining);
    const std::optional<Json> on_file = json_of(scratch->read_data_file());
    QVERIFY(on_file && *on_file == window.d);
    QCOMPARE(all_rows(table), QList<QStringList>({{"A", "", "", "", "", ""}, {"D", "", "", "", "", ""}}));
}

// Select all with a search active must mean the rows on view. Taking the whole collection would
// also delete Ali Çelik and İlker, which the user can't see at that moment.
void TestRecordEditing::delete_takes_only_the_rows_shown()
{
    scratch->write_data_file(data_file_with(
        "personnel",
        R"([{"Ad Soyad": "Işıl Ak"}, {"Ad Soyad": "Ali Çelik"}, {"Ad Soyad": "IŞIK Er"}, {"Ad Soyad": "İlker"}])"));
    Main window;
    QWidget *page = show_page_titled(window, personnel);
    QVERIFY(page);
    QTableView *table = record_table_of(page);
    // Turkish pairs the dotless ı with I, so "ışı" finds both "Işıl" and "IŞIK". İlker begins with
    // the dotted letter and does not match, which leaves two rows and the 2 in the question.
    search_box(page)->setText(QStringLiteral("ışı"));
    table->setFocus();
    table->selectAll();

    const auto box = answer_next_message_box(QStringLiteral("Sil"));
    QTest::keyClick(table, Qt::Key_Delete);
    QVERIFY(box->seen);
    QCOMPARE(box->text, QStringLiteral("2 kayıt silinecek. Emin misiniz?"));
    QVERIFY(collection_of(window.d, "personnel")
            == fixture_json(R"([{"Ad Soyad": "Ali Çelik"}, {"Ad Soyad": "İlker"}])"));
}

void TestRecordEditing::undo_and_redo_step_by_step()
{
    const QByteArray start = data_file_with("projects", R"([{"Proje Adı": "Okul"}, 5, {"Proje Adı": "Yol"}])");
    scratch->write_data_file(start);
    Main window;
    QWidget *page = show_page_titled(window, projects);
    QVERIFY(page);
    QTableView *table = record_table_of(page);
    // Keys reach the page's shortcuts while its window is the active one;
    // without a window manager nothing gives it back after a message box.
    auto press = [&](Qt::KeyboardModifiers modifiers, Qt::Key key) {
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        table->setFocus();
        QTest::keyClick(table, key, modifiers);
    };

    // Three changes: an add, an edit, a delete; the file after each.
    QList<QByteArray> files = {start};
    type_into(page, {"Proje Adı=Köprü", "Konum=Muğla"});
    button_labelled(page, QStringLiteral("Kaydet"))->click();
    files.append(scratch->read_data_file());
    QVERIFY(edit_cell(table, 0, 3, QStringLiteral("Datça")));
    files.append(scratch->read_data_file());
    // Row 1 is Yol, which stands at array position 2 behind the number 5. Undo has to put it back
    // there and not at the end.
    select_rows(table, {1});
    const auto question = answer_next_message_box(QStringLiteral("Sil"));
    QTest::keyClick(table, Qt::Key_Delete);
    QVERIFY(question->seen);
    files.append(scratch->read_data_file());
    // Begins after the question of the delete, so that its empty list at the end shows that undo,
    // redo and the later edit raise no box.
    const BoxRecorder boxes;
    QCOMPARE(all_rows(table),
             QList<QStringList>({{"Okul", "", "", "Datça", "", "", ""}, {"Köprü", "", "", "Muğla", "", "", ""}}));
    // The four states have to differ, otherwise a step that did nothing could pass the comparisons
    // below.
    QCOMPARE(QSet<QByteArray>(files.begin(), files.end()).size(), 4);

    // Back to the start, one step at a time, each written at once.
    press(Qt::ControlModifier, Qt::Key_Z);
    QCOMPARE(scratch->read_data_file(), files[2]);
    menu_entry(table, QStringLiteral("Geri Al"))->trigger();
    QCOMPARE(scratch->read_data_file(), files[1]);
    press(Qt::ControlModifier, Qt::Key_Z);
    QCOMPARE(scratch->read_data_file(), files[0]);
    QCOMPARE(all_rows(table), QList<QStringList>({{"Okul", "", "", "", "", "", ""}, {"Yol", "", "", "", "", "", ""}}));
    QVERIFY(!menu_entry(table, QStringLiteral("Geri Al"))->isEnabled());
    // One undo more than there are steps: the key has to be ignored, just as the menu entry is
    // disabled.
    press(Qt::ControlModifier, Qt::Key_Z);
    QCOMPARE(scratch->read_data_file(), files[0]);

    // And forward again, by both keys and the menu.
    press(Qt::ControlModifier, Qt::Key_Y);
    QCOMPARE(scratch->read_data_file(), files[1]);
    press(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z);
    QCOMPARE(scratch->read_data_file(), files[2]);
    menu_entry(table, QStringLiteral("Yinele"))->trigger();
    QCOMPARE(scratch->read_data_file(), files[3]);
    QVERIFY(!menu_entry(table, QStringLiteral("Yinele"))->isEnabled());

    // A new change after an undo: what was undone can't come back.
    press(Qt::ControlModifier, Qt::Key_Z);
    QCOMPARE(scratch->read_data_file(), files[2]);
    QVERIFY(edit_cell(table, 0, 0, QStringLiteral("Lise")));
    press(Qt::ControlModifier, Qt::Key_Y);
    QCOMPARE(row_texts(table, 0).first(), QStringLiteral("Lise"));
    // Three rows mean that Yol is still there. Had the redo key repeated the delete, there would
    // be two.
    QCOMPARE(table->model()->rowCount(), 3);
    // The new edit is itself a step: taking it back leads to the state from before it, files[2]
    // again.
    press(Qt::ControlModifier, Qt::Key_Z);
    QCOMPARE(scratch->read_data_file(), files[2]);
    QVERIFY2(boxes.boxes().isEmpty(), qPrintable(boxes.summary()));
}

// Makes a step on one page, presses the undo key on others, and returns. The step has to survive
// the visits and must not be triggered by them.
void TestRecordEditing::undo_belongs_to_the_page_shown()
{
    scratch->write_data_file(data_file_with("projects", "[]"));
    Main window;
    QWidget *page = show_page_titled(window, projects);
    QVERIFY(page);
    // Has to be alive for the company save below as well, which reports its success in a message
    // box.
    const BoxRecorder boxes;
    type_into(page, {"Proje Adı=Okul"});
    button_labelled(page, QStringLiteral("Kaydet"))->click();
    const QByteArray added = scratch->read_data_file();

    // Another register and the company page have their own keys: nothing of
    // this page is undone there, and the company details can't be undone.
    for (const QString &title : {daily, QStringLiteral("Firma Bilgileri")}) {
        QWidget *other = show_page_titled(window, title);
        QVERIFY(other);
        // Any button will do: focus inside the other page is what decides whose undo the key
        // reaches.
        QPushButton *button = other->findChildren<QPushButton *>().constFirst();
        button->setFocus();
        QTest::keyClick(button, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(scratch->read_data_file(), added);
    }
    QWidget *company_page = page_titled(window, QStringLiteral("Firma Bilgileri"));
    input_for(company_page, QStringLiteral("Firma Adı"))->setText(QStringLiteral("Yapı"));
    QPushButton *save_company = button_labelled(company_page, QStringLiteral("Firma Bilgilerini Kaydet"));
    save_company->click();
    // Read after the save, so the comparison below shows that the undo key takes back neither the
    // company details nor the project added earlier.
    const QByteArray company = scratch->read_data_file();
    save_company->setFocus();
    QTest::keyClick(save_company, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(scratch->read_data_file(), company);

    // Back on the page the add is undone.
    QVERIFY(show_page_titled(window, projects));
    QTableView *table = record_table_of(page);
    table->setFocus();
    QTest::keyClick(table, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(table->model()->rowCount(), 0);
    // Undoing the only add leaves an empty array under the key, not a missing member.
    QCOMPARE(collection_of(*json_of(scratch->read_data_file()), "projects"), Json::array());
    // The company name was saved after the add, yet stays when the add is undone. An undo that put
    // back the whole earlier document would lose it.
    QCOMPARE(QString::fromStdString(window.d.find("company")->find("Firma Adı")->as_string()), QStringLiteral("Yapı"));
}

// An undo is a save like any other and can fail. The step then has to stay available, and the
// document and table have to keep the edited state.
void TestRecordEditing::failed_undo_keeps_the_step()
{
    scratch->write_data_file(data_file_with("daily", R"([{"Tarih": "1.1"}])"));
    Main window;
    QWidget *page = show_page_titled(window, daily);
    QVERIFY(page);
    QTableView *table = record_table_of(page);
    {
        const BoxRecorder boxes;
        QVERIFY(edit_cell(table, 0, 0, QStringLiteral("2.1")));
        QVERIFY2(boxes.boxes().isEmpty(), qPrintable(boxes.summary()));
    }
    const QByteArray edited = scratch->read_data_file();
    // The state after the edit, which is what a failed undo has to leave in place.
    const Json before = window.d;

    QVERIFY(QDir(scratch->data_dir()).removeRecursively());
    // A file under the folder's name keeps the folder from being made, so the save of the undo
    // fails.
    write_bytes(scratch->data_dir(), "in the way");
    {
        const BoxRecorder boxes;
        menu_entry(table, QStringLiteral("Geri Al"))->trigger();
        QCOMPARE(boxes.boxes().size(), 1);
        QCOMPARE(boxes.boxes()[0].icon, QMessageBox::Critical);
    }
    QVERIFY(window.d == before);
    QCOMPARE(cell_text(table, 0, 0), QStringLiteral("2.1"));

    // Once the file can be written, the same step is undone, and the data
    // folder made again is said.
    QVERIFY(QFile::remove(scratch->data_dir()));
    const BoxRecorder boxes;
    menu_entry(table, QStringLiteral("Geri Al"))->trigger();
    QCOMPARE(boxes.boxes().size(), 1);
    QCOMPARE(boxes.boxes()[0].title, QStringLiteral("Veri Klasörü"));
    QCOMPARE(cell_text(table, 0, 0), QStringLiteral("1.1"));
    QVERIFY(collection_of(*json_of(scratch->read_data_file()), "daily") == fixture_json(R"([{"Tarih": "1.1"}])"));
    // Makes sure the undo really wrote something new and that the file is not the one from after
    // the edit.
    QVERIFY(edited != scratch->read_data_file());
}

// Every register has a row, and projects has two, for its first and last input, since Enter has to
// work wherever the focus is in the frame.
void TestRecordEditing::enter_presses_the_frame_button_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("field"); // where Enter is pressed
    QTest::addColumn<QString>("key");   // where the record goes; empty for the company details

    QTest::newRow("projects, first input") << projects << "Proje Adı"
                                           << "projects";
    QTest::newRow("projects, last input") << projects << "İlerleme %"
                                          << "projects";
    QTest::newRow("daily") << daily << "Yapılan İş"
                           << "daily";
    QTest::newRow("hakedis") << hakedis << "KDV %"
                             << "hakedis";
    QTest::newRow("metraj") << metraj << "Birim Fiyat"
                            << "metraj";
    QTest::newRow("offers") << offers << "Tutar"
                            << "offers";
    QTest::newRow("personnel") << personnel << "Ad Soyad"
                               << "personnel";
    QTest::newRow("subcontractors") << subcontractors << "Durum"
                                    << "subcontractors";
    QTest::newRow("company") << "Firma Bilgileri"
                             << "Adres"
                             << "";
}

// No data file is written first, so the record that appears can come only from the inputs.
void TestRecordEditing::enter_presses_the_frame_button()
{
    QFETCH(QString, title);
    QFETCH(QString, field);
    QFETCH(QString, key);

    Main window;
    QWidget *page = show_page_titled(window, title);
    QVERIFY(page);
    // Enough for every register's checks.
    for (QLineEdit *input : page->findChildren<QLineEdit *>())
        if (input != search_box(page))
            input->setText(QStringLiteral("7"));
    QLineEdit *input = input_for(page, field);
    QVERIFY(input);
    input->setFocus();

    const BoxRecorder boxes;
    QTest::keyClick(input, Qt::Key_Return);
    // The company details are one object and not a collection, so there is no record to count; the
    // box and the stored address are checked instead.
    if (key.isEmpty()) {
        QCOMPARE(boxes.boxes().size(), 1);
        QCOMPARE(boxes.boxes()[0].text, QStringLiteral("Firma bilgileri kaydedildi."));
        QCOMPARE(QString::fromStdString(window.d.find("company")->find("Adres")->as_string()), QStringLiteral("7"));
        return;
    }
    QVERIFY2(boxes.boxes().isEmpty(), qPrintable(boxes.summary()));
    // Exactly one record: none would mean that Enter did nothing, two that both the input and the
    // button had acted on it.
    QCOMPARE(collection_of(window.d, key.toUtf8().constData()).size(), std::size_t{1});
    QCOMPARE(record_table_of(page)->model()->rowCount(), 1);
    // An unreadable file gives an empty optional, which is never equal to the document, so that
    // case fails here too.
    QVERIFY(json_of(scratch->read_data_file()) == window.d);
}

// The captions are the placeholder texts of the inputs in the order of the frame. The total of a
// bill item is missing because it is computed and has no input.
void TestRecordEditing::tab_goes_through_the_inputs_then_the_button_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("order"); // the inputs, then the button's caption

    QTest::newRow("projects") << projects << QStringList{"Proje Adı", "İşveren", "Şantiye Şefi", "Konum",
                                                         "Başlangıç", "Bitiş",   "İlerleme %",   "Kaydet"};
    QTest::newRow("metraj") << metraj << QStringList{"Poz", "Tanım", "Birim", "Miktar", "Birim Fiyat", "Kalem Ekle"};
    QTest::newRow("offers") << offers << QStringList{"Teklif No", "Müşteri", "İş Tanımı",    "Tutar",
                                                     "Durum",     "Tarih",   "Teklif Kaydet"};
    QTest::newRow("company")
        << "Firma Bilgileri"
        << QStringList{"Firma Adı", "Yetkili", "Telefon", "E-posta", "Web", "Adres", "Firma Bilgilerini Kaydet"};
}

void TestRecordEditing::tab_goes_through_the_inputs_then_the_button()
{
    QFETCH(QString, title);
    QFETCH(QStringList, order);

    Main window;
    QWidget *page = show_page_titled(window, title);
    QVERIFY(page);
    // The walk starts from the first input explicitly, so it does not depend on where the page
    // puts the focus when it is shown.
    input_for(page, order.first())->setFocus();
    QStringList visited;
    // One stop is noted per expected entry, before Tab moves on. A search box in between would
    // appear with its own placeholder, and a widget of another kind adds nothing, which leaves the
    // list short; both fail the comparison.
    for (int i = 0; i < order.size(); ++i) {
        QWidget *focus = QApplication::focusWidget();
        QVERIFY(focus);
        if (auto *input = qobject_cast<QLineEdit *>(focus))
            visited.append(input->placeholderText());
        else if (auto *button = qobject_cast<QPushButton *>(focus))
            visited.append(button->text());
        QTest::keyClick(focus, Qt::Key_Tab);
    }
    QCOMPARE(visited, order);
}

// Supplies main with an application object and runs the slots. The moc file is included below
// because a Q_OBJECT class defined in a source file needs its generated code in the same unit.
QTEST_MAIN(TestRecordEditing)
#include "test_record_editing.moc"
