/*
 * Drives the DXF import page of the main window the way a user would, by its button and the file
 * dialog, and checks what comes out. An import is judged in several places: the rows of the table,
 * the `dxf` collection in `window.d`, the data file on disk, and the drawing held by the view. The
 * drawings are small texts of alternating group codes and values, written to a temporary folder. A
 * test creates its data folder before the window, finds the page's widgets, arms the answer to the
 * file dialog, and then clicks. Most of what follows is read straight after the click, while
 * message boxes are waited for.
 */
#include "core/json.h"
#include "dxf/drawing/drawing_renderer.h"
#include "dxf/drawing/drawing_view.h"
#include "tests/reports/pdf_probe.h"
#include "tests/support/page_probe.h"
#include "tests/support/test_support.h"
#include "window/main_window.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <string>

namespace {

// Serves both to find the page in the window and to find the title line on the printed PDF page.
const QString page_title = QStringLiteral("AutoCAD DXF Metraj");
const QString button_text = QStringLiteral("DXF Yükle ve Metraj Çıkar");
// Table headings in column order. `record()` spells the same four words again as keys of the
// stored entries, so a renamed column has to change in both places.
const QStringList columns = {QStringLiteral("Layer"), QStringLiteral("Toplam Uzunluk"), QStringLiteral("Kapalı Alan"),
                             QStringLiteral("Blok Adedi")};

// A LINE on Duvar from (0, 0) to (3, 4), a closed rectangle 4 x 3 on Doseme,
// an INSERT on Kapi and a CIRCLE on Daire.
const QByteArray first_example = "0\nLINE\n8\nDuvar\n10\n0\n20\n0\n11\n3\n21\n4\n"
                                 "0\nLWPOLYLINE\n8\nDoseme\n70\n1\n10\n0\n20\n0\n10\n4\n20\n0\n"
                                 "10\n4\n20\n3\n10\n0\n20\n3\n"
                                 "0\nINSERT\n8\nKapi\n"
                                 "0\nCIRCLE\n8\nDaire\n10\n0\n20\n0\n40\n1\n0\nEOF\n";

// One INSERT on each named layer.
QByteArray inserts_on(const QStringList &layers)
{
    // Neither sections nor an EOF marker are written, so the reader has to take bare entities. A
    // name listed twice gives two INSERTs on one layer: Kapi, Pencere, Kapi ends as a count of 2
    // and a count of 1.
    QByteArray text;
    for (const QString &layer : layers)
        text += "0\nINSERT\n8\n" + layer.toUtf8() + "\n";
    return text;
}

// A LINE of the given length along the X axis on the layer.
QByteArray line_of_length(const QString &layer, const char *length)
{
    // The length is passed as text so that values such as 12.345, 1e16 or inf reach the reader
    // exactly as spelled. The line starts at x 0 and stays at y 0, which makes its end x its
    // length.
    return "0\nLINE\n8\n" + layer.toUtf8() + "\n10\n0\n20\n0\n11\n" + length + "\n21\n0\n";
}

// Two walls crossing, on layers the LAYER table colours red and green, and
// a column on a layer without an entry.
const QByteArray walls = "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n"
                         "0\nLAYER\n2\nDuvar\n70\n0\n62\n1\n0\nLAYER\n2\nAks\n70\n0\n62\n3\n"
                         "0\nENDTAB\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n"
                         "0\nLINE\n8\nDuvar\n10\n-40\n20\n0\n11\n40\n21\n0\n"
                         "0\nLINE\n8\nAks\n10\n0\n20\n-30\n11\n0\n21\n30\n"
                         "0\nINSERT\n8\nKolon\n10\n40\n20\n30\n0\nENDSEC\n0\nEOF\n";

// The view's background, which the tests compare with exactly on screen and within a small
// tolerance in the rendered PDF. A change of the view's colour has to be repeated here.
const QColor BACKGROUND(0x11, 0x18, 0x27);

// The widgets the tests work with, pointing into a window's own widget tree. They are good only
// while that window lives, and a null member means the widget was not found.
struct DxfPage {
    QWidget *page = nullptr;
    QPushButton *load = nullptr;
    QTableView *table = nullptr;
    DrawingView *view = nullptr;
};

// Looks the widgets up below the page, not below the window, so a button or table of another page
// can't be picked by mistake. Without the page the other members stay null too, and the callers
// check the ones they use.
DxfPage find_page(const Main &window)
{
    DxfPage found;
    found.page = page_titled(window, page_title);
    if (found.page) {
        found.load = button_labelled(found.page, button_text);
        found.table = record_table_of(found.page);
        found.view = found.page->findChild<DrawingView *>();
    }
    return found;
}

// The window shown on the DXF page.
DxfPage show_page(Main &window)
{
    // A failure is reported through null members, because a helper that returns a value can't use
    // QVERIFY, which returns without one.
    const DxfPage page = find_page(window);
    if (!page.page)
        return page;
    window.change(window.stack->indexOf(page.page));
    window.show();
    // Positions, sizes and pixel colours mean something only once the window has been laid out on
    // screen. If it does not show in time, the empty result makes the caller's checks of the
    // members fail first.
    if (!QTest::qWaitForWindowExposed(&window))
        return {};
    return page;
}

// The colour the view shows at a point of the drawing.
QColor colour_at(DrawingView *view, double x, double y)
{
    // The point goes through the view's current viewport, so the answer follows the scale and
    // position in use. `grab()` renders the widget afresh, so a changed selection shows without
    // waiting for a paint event.
    const QPointF pixel = view->viewport().to_pixel(x, y, view->size());
    return view->grab().toImage().pixelColor(static_cast<int>(pixel.x()), static_cast<int>(pixel.y()));
}

QString write_drawing(const QTemporaryDir &folder, const QString &name, const QByteArray &bytes)
{
    // The returned path is what the tests hand to `import()`.
    return write_bytes(folder.filePath(name), bytes);
}

// Picks `path` in the page's file dialog; returns what the dialog showed.
std::shared_ptr<SeenDialog> import(const DxfPage &page, const QString &path)
{
    // The answer has to be armed before the click, since the dialog opens and closes within it.
    // When `click()` returns, the rows and the stored collection can be checked at once.
    const auto dialog = answer_next_file_dialog(path);
    page.load->click();
    return dialog;
}

// A window on a data folder of its own, shown on the DXF page, and a
// folder for drawings.
struct ShownPage {
    // The order of the members matters: they are built from top to bottom and destroyed in
    // reverse. The data folder therefore exists before the window and outlives it, and `page`
    // comes last because its initializer needs the finished window.
    ScratchDataFolder folder;
    QTemporaryDir drawings;
    Main window;
    DxfPage page = show_page(window);

    // Leaves three rows: Aks with length 60 (y from -30 to 30), Duvar with 80 (x from -40 to 40)
    // and Kolon with one block.
    void import_walls() { import(page, write_drawing(drawings, QStringLiteral("duvarlar.dxf"), walls)); }
};

// An entry as the import stores it. Length and area are given as doubles and the count as an
// integer, the same kinds `first_example_import` checks in the stored entry.
Json record(const char *layer, double length, double area, int count)
{
    Json::Object members;
    members.emplace_back("Layer", Json(layer));
    members.emplace_back("Toplam Uzunluk", Json(length));
    members.emplace_back("Kapalı Alan", Json(area));
    members.emplace_back("Blok Adedi", Json(count));
    return Json(std::move(members));
}

// Gives nested braces a type inside QCOMPARE. The preprocessor splits macro arguments at commas
// within bare braces, but not at those within the parentheses of this call.
QList<QStringList> rows(std::initializer_list<QStringList> list) { return QList<QStringList>(list); }

// Reads the names in the order the table shows them, so a comparison checks the sorting as well as
// the content.
QStringList layer_column(const QTableView *table)
{
    QStringList layers;
    for (const QStringList &row : all_rows(table))
        layers << row.value(0);
    return layers;
}

bool wait_cursor_shown()
{
    // The pointer is null while no override cursor is set, so it is tested before its shape is
    // read.
    const QCursor *cursor = QApplication::overrideCursor();
    return cursor && cursor->shape() == Qt::WaitCursor;
}

// Whether the wait cursor showed at each message box the watch saw open.
QList<bool> waiting_at(const CursorAtBoxes &boxes)
{
    QList<bool> waiting;
    // An empty optional is unequal to any shape, so a box with no recorded cursor counts as not
    // waiting.
    for (const std::optional<Qt::CursorShape> &shape : boxes.seen())
        waiting.append(shape == Qt::WaitCursor);
    return waiting;
}

} // namespace

// Qt Test runs the private slots in the order declared, and a slot ending in `_data` supplies the
// rows for the test of the same name. Each test builds its own data folder and window, so none
// relies on what another left behind.
class TestDxfPage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void page_layout();
    void first_example_import();
    void rows_in_code_point_order();
    void totals_rounded_to_two_decimals_data();
    void totals_rounded_to_two_decimals();
    void second_import_replaces_everything();
    void drawing_without_entities_empties_the_collection_data();
    void drawing_without_entities_empties_the_collection();
    void unreadable_file_changes_nothing_data();
    void unreadable_file_changes_nothing();
    void cancel_changes_nothing();
    void wait_cursor_lasts_the_import_and_gives_way_to_boxes();
    void view_asks_for_a_drawing_before_an_import();
    void import_shows_the_drawing_beside_the_results();
    void layer_column_not_cut_at_the_default_split();
    void unit_above_and_unmeasured_curves_below_the_table_data();
    void unit_above_and_unmeasured_curves_below_the_table();
    void selected_rows_drawn_in_full_the_others_dimmed();
    void results_pdf_shows_the_drawing_on_its_first_page();
    void reloaded_document_shows_its_own_results_data();
    void reloaded_document_shows_its_own_results();
};

void TestDxfPage::page_layout()
{
    ScratchDataFolder folder;
    // Records of an earlier import stay in the file but are not shown.
    folder.write_data_file(R"({"projects": [], "daily": [], "metraj": [], "hakedis": [],
        "dxf": [{"Layer": "Eski", "Toplam Uzunluk": 1.0, "Kapalı Alan": 0.0, "Blok Adedi": 0}]})");
    // Created after the data file is written, because the window reads the file as it starts: the
    // old entry is in `window.d` below without any further call.
    Main window;
    const DxfPage page = find_page(window);
    QVERIFY(page.page);
    QVERIFY(page.load);
    QVERIFY(page.table);
    QCOMPARE(headings(page.table), columns);
    // The table stays empty although the collection holds one entry; the page shows results of an
    // import made in this window, not those found at the start.
    QCOMPARE(page.table->model()->rowCount(), 0);
    QVERIFY(window.d.find("dxf")->size() == 1);

    bool has_subtitle = false;
    // The loop collects with "or", so one label with the exact text is enough, wherever it stands
    // on the page.
    for (const QLabel *label : page.page->findChildren<QLabel *>())
        has_subtitle =
            has_subtitle || label->text() == QStringLiteral("DWG dosyasını DXF kaydedip buradan içe aktarın.");
    QVERIFY(has_subtitle);
}

void TestDxfPage::first_example_import()
{
    ScratchDataFolder folder;
    QTemporaryDir drawings;
    // The file name has a space and a letter outside ASCII, so the path is also tested on its way
    // from the dialog to the reader.
    const QString path = write_drawing(drawings, QStringLiteral("kat planı.dxf"), first_example);
    Main window;
    const DxfPage page = find_page(window);
    QVERIFY(page.load && page.table);

    const auto dialog = import(page, path);
    QVERIFY(dialog->seen);
    QCOMPARE(dialog->caption, QStringLiteral("DXF Seç"));
    QCOMPARE(dialog->filters, QStringList{QStringLiteral("DXF Files (*.dxf)")});
    // The override cursor has to be gone by the time the click returns; one left behind would
    // cover the whole application.
    QVERIFY(!QApplication::overrideCursor());

    // Doseme: 4 + 3 + 4 + 3 = 14, the last side counted because the polyline is flagged closed,
    // and 4 x 3 = 12 for the area. Duvar: the root of 3² + 4² is 5. Kapi counts one block. Daire
    // holds just a circle, which is not measured, so it gets no row.
    QCOMPARE(all_rows(page.table),
             rows({{"Doseme", "14.0", "12.0", "0"}, {"Duvar", "5.0", "0.0", "0"}, {"Kapi", "0.0", "0.0", "1"}}));

    const Json expected =
        Json(Json::Array{record("Doseme", 14.0, 12.0, 0), record("Duvar", 5.0, 0.0, 0), record("Kapi", 0.0, 0.0, 1)});
    QVERIFY(*window.d.find("dxf") == expected);
    // The first entry is Doseme. Its length and area are whole numbers, the case where a double
    // could slip into being stored as an integer.
    const Json &stored = window.d.find("dxf")->items().front();
    QVERIFY(stored.find("Toplam Uzunluk")->is_double());
    QVERIFY(stored.find("Kapalı Alan")->is_double());
    QVERIFY(stored.find("Blok Adedi")->is_integer());

    // The file is read back without any save in between, so the import itself has to have written
    // it.
    const std::optional<Json> on_file = json_of(folder.read_data_file());
    QVERIFY(on_file);
    QVERIFY(*on_file->find("dxf") == expected);
    // Written as doubles and an integer.
    QVERIFY(folder.read_data_file().contains("\"Toplam Uzunluk\": 14.0"));
    QVERIFY(folder.read_data_file().contains("\"Blok Adedi\": 0"));
}

void TestDxfPage::rows_in_code_point_order()
{
    ScratchDataFolder folder;
    QTemporaryDir drawings;
    const QStringList layers = {"Duvar", "duvar", "Zemin", "a", "9", "10", "Çatı", "İskele", ""};
    const QString path = write_drawing(drawings, QStringLiteral("a.dxf"), inserts_on(layers));
    Main window;
    const DxfPage page = find_page(window);
    import(page, path);

    // Digits come before capitals and capitals before small letters, so 10 precedes 9 and Zemin
    // precedes a. Ç (U+00C7) and İ (U+0130) lie beyond ASCII and come last. Sorting by the rules
    // of a language would put Çatı near the front instead.
    const QStringList order = {"", "10", "9", "Duvar", "Zemin", "a", "duvar", "Çatı", "İskele"};
    QCOMPARE(layer_column(page.table), order);
    // The stored collection must have the same order as the table, so sorting in the table alone
    // would not do.
    QStringList stored;
    for (const Json &entry : window.d.find("dxf")->items())
        stored << QString::fromStdString(entry.find("Layer")->as_string());
    QCOMPARE(stored, order);
}

void TestDxfPage::totals_rounded_to_two_decimals_data()
{
    QTest::addColumn<QByteArray>("length");
    QTest::addColumn<double>("stored");
    QTest::addColumn<QString>("shown");
    // The double nearest to 12.345 lies slightly above it, so it rounds up to 12.35.
    QTest::newRow("12.345") << QByteArray("12.345") << 12.35 << QStringLiteral("12.35");
    // The double nearest to 2.675 lies slightly below it, so the result is 2.67. Multiplying by
    // 100 before rounding can lose that difference and give 2.68.
    QTest::newRow("2.675") << QByteArray("2.675") << 2.67 << QStringLiteral("2.67");
    // A total that rounds to nothing keeps its row and is shown as 0.0, not as 0.
    QTest::newRow("0.004") << QByteArray("0.004") << 0.0 << QStringLiteral("0.0");
    // 3.125 is exact in binary and so a true tie, which goes to the even digit: 3.12, not 3.13.
    QTest::newRow("3.125") << QByteArray("3.125") << 3.12 << QStringLiteral("3.12");
    // Very large totals pass through unchanged and are shown with an exponent, as is infinity in
    // the next row by its name.
    QTest::newRow("1e16") << QByteArray("1e16") << 1e16 << QStringLiteral("1e+16");
    QTest::newRow("inf") << QByteArray("inf") << std::numeric_limits<double>::infinity() << QStringLiteral("inf");
}

void TestDxfPage::totals_rounded_to_two_decimals()
{
    QFETCH(QByteArray, length);
    QFETCH(double, stored);
    QFETCH(QString, shown);
    ScratchDataFolder folder;
    QTemporaryDir drawings;
    const QString path = write_drawing(drawings, QStringLiteral("a.dxf"), line_of_length("L", length.constData()));
    Main window;
    const DxfPage page = find_page(window);
    import(page, path);

    // The text and the stored value are checked apart: the shown form could look right while the
    // stored number was left unrounded.
    QCOMPARE(all_rows(page.table), rows({{"L", shown, "0.0", "0"}}));
    const Json &entry = window.d.find("dxf")->items().at(0);
    QVERIFY(entry.find("Toplam Uzunluk")->is_double());
    QCOMPARE(entry.find("Toplam Uzunluk")->as_double(), stored);
}

void TestDxfPage::second_import_replaces_everything()
{
    ScratchDataFolder folder;
    QTemporaryDir drawings;
    const QString first = write_drawing(drawings, QStringLiteral("1.dxf"), first_example);
    const QString second = write_drawing(drawings, QStringLiteral("2.dxf"), inserts_on({"Kapi", "Pencere", "Kapi"}));
    Main window;
    const DxfPage page = find_page(window);
    import(page, first);
    // Makes sure there is something to replace: Doseme, Duvar and Kapi.
    QCOMPARE(page.table->model()->rowCount(), 3);
    import(page, second);

    // Kapi is in both drawings. Its count is 2, from the second drawing alone; adding to the first
    // import would give 3. Doseme and Duvar are gone.
    QCOMPARE(all_rows(page.table), rows({{"Kapi", "0.0", "0.0", "2"}, {"Pencere", "0.0", "0.0", "1"}}));
    const Json expected = Json(Json::Array{record("Kapi", 0.0, 0.0, 2), record("Pencere", 0.0, 0.0, 1)});
    QVERIFY(*window.d.find("dxf") == expected);
    const std::optional<Json> on_file = json_of(folder.read_data_file());
    QVERIFY(on_file && *on_file->find("dxf") == expected);
}

void TestDxfPage::drawing_without_entities_empties_the_collection_data()
{
    QTest::addColumn<QByteArray>("drawing");
    // A circle is read but not measured, so this drawing leaves as few results as the empty file
    // below.
    QTest::newRow("a circle alone") << QByteArray("0\nCIRCLE\n8\nDaire\n0\nEOF\n");
    // The file exists with no bytes in it, which counts as a drawing without results. A missing
    // file is an error instead, see `unreadable_file_changes_nothing`.
    QTest::newRow("an empty file") << QByteArray();
}

// Nothing measured is a valid empty result, saved, and then said in an
// information box.
void TestDxfPage::drawing_without_entities_empties_the_collection()
{
    QFETCH(QByteArray, drawing);
    ScratchDataFolder folder;
    QTemporaryDir drawings;
    const QString first = write_drawing(drawings, QStringLiteral("1.dxf"), first_example);
    const QString empty = write_drawing(drawings, QStringLiteral("2.dxf"), drawing);
    Main window;
    const DxfPage page = find_page(window);
    // Both watchers start before the first import, so they also show that an import with results
    // opens no box.
    const BoxRecorder boxes;
    const CursorAtBoxes cursors;
    import(page, first);
    QVERIFY2(boxes.boxes().isEmpty(), qPrintable(boxes.summary()));
    import(page, empty);
    QCOMPARE(page.table->model()->rowCount(), 0);
    // The collection is an empty array, not a missing key, both in memory and in the file.
    QVERIFY(*window.d.find("dxf") == Json::array());
    const std::optional<Json> on_file = json_of(folder.read_data_file());
    QVERIFY(on_file && *on_file->find("dxf") == Json::array());

    // The emptied table and the saved file were checked before this wait, so they must not depend
    // on the box being closed. The box itself may open after the click has returned.
    QTRY_COMPARE_WITH_TIMEOUT(boxes.boxes().size(), 1, program_wait_ms);
    const BoxRecorder::Box &box = boxes.boxes().front();
    QCOMPARE(box.title, QStringLiteral("Sonuç Yok"));
    QCOMPARE(box.text, QStringLiteral("Çizimde ölçülen çizgi, çoklu çizgi ya da blok bulunamadı."));
    QCOMPARE(box.icon, QMessageBox::Information);
    QCOMPARE(box.parent, &window);
    // One box, and the wait cursor was already withdrawn when it opened.
    QCOMPARE(waiting_at(cursors), QList<bool>{false});
    QVERIFY(!QApplication::overrideCursor());
}

void TestDxfPage::unreadable_file_changes_nothing_data()
{
    // Says whether x.dxf is created as a directory. With this false and no bytes, nothing is
    // created at that path.
    QTest::addColumn<bool>("folder");
    QTest::addColumn<QByteArray>("bytes"); // of the file, when there is one
    QTest::addColumn<QString>("reason");
    QTest::newRow("a folder named x.dxf") << true << QByteArray() << QString();
    QTest::newRow("a file that is gone") << false << QByteArray() << QString();
    // The size is given because the bytes contain NULs; without it the array would end at the
    // first one, after 21 bytes. The 28 are 18 characters of text, CR and LF, 0x1A, three NULs and
    // LINE.
    QTest::newRow("a binary DXF") << false << QByteArray("AutoCAD Binary DXF\r\n\x1a\0\0\0LINE\0", 28)
                                  << QStringLiteral("İkili (binary) DXF okunamıyor; çizimi ASCII DXF olarak kaydedin.");
}

void TestDxfPage::unreadable_file_changes_nothing()
{
    QFETCH(bool, folder);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    ScratchDataFolder data;
    QTemporaryDir drawings;
    const QString first = write_drawing(drawings, QStringLiteral("1.dxf"), first_example);
    const QString unreadable = drawings.filePath(QStringLiteral("x.dxf"));
    if (folder)
        QVERIFY(QDir().mkpath(unreadable));
    if (!bytes.isEmpty())
        write_bytes(unreadable, bytes);
    Main window;
    const DxfPage page = find_page(window);
    import(page, first);
    // The three states are taken after a successful import, so "unchanged" means that real results
    // survived, not that an empty page stayed empty.
    const QList<QStringList> rows_before = all_rows(page.table);
    const Json collection_before = *window.d.find("dxf");
    const QByteArray file_before = data.read_data_file();
    // Guards the comparison at the end: two failed reads of the file would be equal as well.
    QVERIFY(!file_before.isEmpty());

    // The dialog's answer and the closing of the box after it are both set up before the click,
    // since the click starts the chain they have to answer.
    const auto dialog = answer_next_file_dialog(unreadable);
    const auto box = close_box_after(dialog);
    page.load->click();
    QTRY_VERIFY_WITH_TIMEOUT((*box)->seen, program_wait_ms);

    QCOMPARE((*box)->icon, QMessageBox::Warning);
    QCOMPARE((*box)->title, QStringLiteral("DXF Okunamadı"));
    // The box belongs to the main window, not to the page.
    QCOMPARE((*box)->parent, &window);
    // An empty reason is contained in any text, so the exact wording is pinned just for the binary
    // file. The path and the "Neden:" part are required in each case.
    QVERIFY2((*box)->text.contains(reason), qPrintable((*box)->text));
    QVERIFY2((*box)->text.contains(QDir::toNativeSeparators(unreadable)), qPrintable((*box)->text));
    QVERIFY2((*box)->text.contains(QStringLiteral("Neden:")), qPrintable((*box)->text));
    QVERIFY(!QApplication::overrideCursor());
    QCOMPARE(all_rows(page.table), rows_before);
    QVERIFY(*window.d.find("dxf") == collection_before);
    QCOMPARE(data.read_data_file(), file_before);
    // A file that opened took the drawing before with it, which the page
    // then no longer holds; one that did not open leaves it shown.
    const bool opened = !bytes.isEmpty();
    QCOMPARE(page.view->geometry() == nullptr, opened);
    // Announces a change of the collection although nothing changed. The page must neither bring
    // back a drawing it gave up nor drop one it still shows, and the rows stay.
    Q_EMIT window.collections_changed(QStringList{QStringLiteral("dxf")});
    QCOMPARE(page.view->geometry() == nullptr, opened);
    QCOMPARE(all_rows(page.table), rows_before);
}

void TestDxfPage::cancel_changes_nothing()
{
    ScratchDataFolder data;
    QTemporaryDir drawings;
    const QString first = write_drawing(drawings, QStringLiteral("1.dxf"), first_example);
    Main window;
    const DxfPage page = find_page(window);
    import(page, first);
    const QList<QStringList> rows_before = all_rows(page.table);
    const QByteArray file_before = data.read_data_file();

    // An empty path stands for a dialog closed without a choice.
    const auto dialog = answer_next_file_dialog(QString());
    const auto box = close_box_after(dialog);
    page.load->click();
    QVERIFY(dialog->seen);
    // A box may open after the click has returned, so its absence can be judged only after giving
    // it some time.
    QTest::qWait(100);
    QVERIFY(!(*box)->seen);
    QCOMPARE(all_rows(page.table), rows_before);
    QCOMPARE(data.read_data_file(), file_before);
}

void TestDxfPage::wait_cursor_lasts_the_import_and_gives_way_to_boxes()
{
    ScratchDataFolder data;
    QTemporaryDir drawings;
    const QString first = write_drawing(drawings, QStringLiteral("1.dxf"), first_example);
    Main window;
    const DxfPage page = find_page(window);
    // Whether the wait cursor shows while the table is emptied and filled.
    QList<bool> waiting_at_table;
    // Notes the cursor at the moment of each signal. The slot runs directly within the import, as
    // a check after the click would come too late: the cursor is restored by then.
    const auto note = [&waiting_at_table] { waiting_at_table.append(wait_cursor_shown()); };
    connect(page.table->model(), &QAbstractItemModel::rowsRemoved, page.table, note);
    connect(page.table->model(), &QAbstractItemModel::rowsInserted, page.table, note);
    const CursorAtBoxes boxes;

    // An import that saves.
    import(page, first);
    // The table was empty before, so nothing was removed and the three rows arrived in a single
    // insertion: one note.
    QCOMPARE(waiting_at_table, QList<bool>{true});
    QVERIFY(boxes.seen().isEmpty());
    QVERIFY(!QApplication::overrideCursor());

    // An import whose save fails: a file stands where the data folder was.
    QVERIFY(QDir(data.data_dir()).removeRecursively());
    write_bytes(data.data_dir(), "in the way");
    // Drops the note of the first import, so the list below belongs to this one.
    waiting_at_table.clear();
    const auto dialog = answer_next_file_dialog(first);
    const auto box = close_box_after(dialog);
    page.load->click();
    QTRY_VERIFY_WITH_TIMEOUT((*box)->seen, program_wait_ms);
    QCOMPARE((*box)->icon, QMessageBox::Critical);
    // Two notes this time: the old rows going out and the new ones coming in, both still under the
    // wait cursor.
    QCOMPARE(waiting_at_table, QList<bool>({true, true}));
    // The cursor gives way before the box opens, since a user has to answer it. `boxes` keeps its
    // list through the test, so the warning further down makes it two entries.
    QCOMPARE(waiting_at(boxes), QList<bool>{false});
    QVERIFY(!QApplication::overrideCursor());

    // An import whose drawing can't be read.
    const auto unreadable = answer_next_file_dialog(drawings.filePath(QStringLiteral("yok.dxf")));
    const auto warning = close_box_after(unreadable);
    page.load->click();
    QTRY_VERIFY_WITH_TIMEOUT((*warning)->seen, program_wait_ms);
    QCOMPARE((*warning)->icon, QMessageBox::Warning);
    QCOMPARE(waiting_at(boxes), QList<bool>({false, false}));
    QVERIFY(!QApplication::overrideCursor());
}

void TestDxfPage::view_asks_for_a_drawing_before_an_import()
{
    const ShownPage shown;
    const DxfPage &page = shown.page;
    QVERIFY(page.view && page.table);
    QVERIFY(!page.view->geometry());

    // The table on the left, about a third of the width, the view on the
    // right, side by side in a splitter below the button.
    auto *sides = page.page->findChild<QSplitter *>();
    QVERIFY(sides);
    QVERIFY(sides->widget(0)->isAncestorOf(page.table));
    QVERIFY(sides->widget(1)->isAncestorOf(page.view));
    const int table_width = page.table->width();
    const int view_width = page.view->width();
    // Holds the table's share between 30 % and 45 % in whole numbers. With widths of 350 and 650
    // the first test reads 3500 >= 3000 and the second 3500 <= 4500.
    QVERIFY2(table_width * 10 >= (table_width + view_width) * 3
                 && table_width * 10 <= (table_width + view_width) * 45 / 10,
             qPrintable(QStringLiteral("%1 and %2").arg(table_width).arg(view_width)));
    // The two widgets have different parents, so their corners are mapped to the page before they
    // are compared.
    QVERIFY(page.view->mapTo(page.page, QPoint()).x() > page.table->mapTo(page.page, QPoint()).x() + table_width);
    QVERIFY(page.view->mapTo(page.page, QPoint()).y() > page.load->mapTo(page.page, QPoint()).y());

    // The centred text and nothing else.
    const QImage image = page.view->grab().toImage();
    // Works out where the centred text falls from the view's own font, then widens the box by two
    // pixels for glyph edges that reach past the measured rectangle.
    QRect text = QFontMetrics(page.view->font())
                     .boundingRect(page.view->rect(), Qt::AlignCenter, QStringLiteral("Bir DXF dosyası yükleyin."));
    text.adjust(-2, -2, 2, 2);
    // Counts the pixels that differ from the background. The text must leave a fair number inside
    // the box, and a single one outside it fails the test.
    int inside = 0, outside = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            (text.contains(x, y) ? inside : outside) += image.pixelColor(x, y) != BACKGROUND ? 1 : 0;
    QVERIFY2(inside > 50, qPrintable(QString::number(inside)));
    QCOMPARE(outside, 0);
}

void TestDxfPage::import_shows_the_drawing_beside_the_results()
{
    ShownPage shown;
    const DxfPage &page = shown.page;
    QVERIFY(page.view && page.table);
    shown.import_walls();

    QCOMPARE(all_rows(page.table),
             rows({{"Aks", "60.0", "0.0", "0"}, {"Duvar", "80.0", "0.0", "0"}, {"Kolon", "0.0", "0.0", "1"}}));
    const DrawingGeometry *geometry = page.view->geometry();
    QVERIFY(geometry);
    // The two LINEs give one segment each, and the INSERT gives a marker at its insertion point.
    QCOMPARE(geometry->segment_count(), std::size_t{2});
    QCOMPARE(geometry->marker_count(), std::size_t{1});
    // Fitted: the walls' ends inside the view, near its edges.
    const DrawingViewport fitted = fitted_viewport(geometry->bounds(), page.view->size());
    QCOMPARE(page.view->viewport().scale, fitted.scale);
    // The points avoid the crossing at (0, 0), where the two lines would cover each other: (-20,
    // 0) lies on Duvar alone and (0, 15) on Aks alone.
    QCOMPARE(colour_at(page.view, -20, 0), QColor(Qt::red));
    QCOMPARE(colour_at(page.view, 0, 15), QColor(Qt::green));
    // Each row's swatch, in its name's cell, is the colour its layer is
    // drawn in: Aks green, Duvar red, Kolon one of the palette.
    const QImage table = page.table->viewport()->grab().toImage();
    // Counts pixels of exactly this colour in the row's first cell, so blended edges of the name's
    // letters do not add to a swatch.
    const auto pixels_of = [&](int row, const QColor &colour) {
        const QRect cell = page.table->visualRect(page.table->model()->index(row, 0));
        int count = 0;
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x)
                count += table.pixelColor(x, y) == colour ? 1 : 0;
        return count;
    };
    QVERIFY(pixels_of(0, QColor(Qt::green)) >= 64);
    QCOMPARE(pixels_of(0, QColor(Qt::red)), 0);
    QVERIFY(pixels_of(1, QColor(Qt::red)) >= 64);
    QCOMPARE(pixels_of(2, QColor(Qt::red)) + pixels_of(2, QColor(Qt::green)), 0);
    // Kolon has no entry in the LAYER table, so its colour is asked of the same function instead
    // of being written down here.
    const QColor kolon = layer_line_colour(*geometry, *geometry->find_layer("Kolon"));
    QVERIFY(pixels_of(2, kolon) >= 64);

    // A drawing that can't be read leaves the drawing shown.
    const auto dialog = answer_next_file_dialog(shown.drawings.filePath(QStringLiteral("yok.dxf")));
    const auto box = close_box_after(dialog);
    page.load->click();
    QTRY_VERIFY_WITH_TIMEOUT((*box)->seen, program_wait_ms);
    // Compares pointers: the view must keep the very same geometry, not an equal one built again.
    QCOMPARE(page.view->geometry(), geometry);
}

// At the window's first size, the table's default share of the page shows
// the heading of the layer column and names of a usual length whole, beside
// the numbers' columns.
void TestDxfPage::layer_column_not_cut_at_the_default_split()
{
    ShownPage shown;
    const DxfPage &page = shown.page;
    QVERIFY(page.table);
    const QString name = QStringLiteral("A-DUVAR-BETONARME-250");
    import(page, write_drawing(shown.drawings, QStringLiteral("katman.dxf"), inserts_on({name, "Aks"})));
    QCOMPARE(page.table->model()->rowCount(), 2);
    QHeaderView *header = page.table->horizontalHeader();
    // The name, its swatch and the cell's margins.
    const int needed = QFontMetrics(page.table->font()).horizontalAdvance(name) + 16 + 3 * 6;
    QVERIFY2(header->sectionSize(0) >= needed,
             qPrintable(QStringLiteral("%1 < %2").arg(header->sectionSize(0)).arg(needed)));
    QVERIFY2(header->sectionSize(0) >= header->sectionSizeHint(0),
             qPrintable(QStringLiteral("%1 < %2").arg(header->sectionSize(0)).arg(header->sectionSizeHint(0))));
    // The numbers' columns whole beside it.
    for (int column = 1; column < 4; ++column)
        QVERIFY(header->sectionSize(column) >= header->sectionSizeHint(column));
    // The four columns together must fit the visible width. Otherwise the first column could pass
    // by pushing the numbers out of sight.
    QVERIFY(header->length() <= page.table->viewport()->width());
}

void TestDxfPage::unit_above_and_unmeasured_curves_below_the_table_data()
{
    const QByteArray line = line_of_length("Duvar", "5");
    // Two arcs, one circle and an open polyline of three vertices. Its two segments both carry a
    // bulge, 1 and -0.5, which makes the "2" of the expected note; the sign does not matter. One
    // arc lies on Duvar, whose total must still be 5.0.
    const QByteArray curves = "0\nARC\n8\nDuvar\n10\n0\n20\n0\n40\n1\n50\n0\n51\n90\n"
                              "0\nARC\n8\nAks\n10\n0\n20\n0\n40\n1\n50\n0\n51\n90\n"
                              "0\nCIRCLE\n8\nAks\n10\n0\n20\n0\n40\n1\n"
                              "0\nLWPOLYLINE\n8\nAks\n10\n0\n20\n0\n42\n1\n10\n1\n20\n0\n42\n-0.5\n"
                              "10\n2\n20\n0\n";
    // Opens the ENTITIES section and leaves it open, so a row that uses it has to append ENDSEC
    // and EOF after its entities.
    const auto header = [](const char *units) {
        return "0\nSECTION\n2\nHEADER\n9\n$INSUNITS\n70\n" + QByteArray(units)
            + "\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n";
    };
    QTest::addColumn<QByteArray>("drawing");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("curves"); // empty: no note below the table
    QTest::newRow("millimetres, arcs, a circle and bulges")
        << header("4") + line + curves + "0\nENDSEC\n0\nEOF\n"
        << QStringLiteral("Çizim birimi: milimetre")
        << QStringLiteral("Ölçülmeyen eğri: 2 yay, 1 daire, 2 kavisli çoklu çizgi parçası (kiriş olarak ölçüldü)");
    QTest::newRow("metres, nothing left out") << header("6") + line + "0\nENDSEC\n0\nEOF\n"
                                              << QStringLiteral("Çizim birimi: metre") << QString();
    // Bare entities without a HEADER section still get the line about the unit, which then says
    // that none is given.
    QTest::newRow("no header") << line << QStringLiteral("Çizim birimi: birim belirtilmemiş") << QString();
}

// The drawing's unit stands above the table and the curves the totals
// leave out, or measure as chords, below it; the totals are as measured.
void TestDxfPage::unit_above_and_unmeasured_curves_below_the_table()
{
    QFETCH(QByteArray, drawing);
    QFETCH(QString, unit);
    QFETCH(QString, curves);
    ShownPage shown;
    const DxfPage &page = shown.page;
    QVERIFY(page.table);
    // Finds a label by the start of its text, since the rest depends on the drawing. The result is
    // null as long as no label carries such a text, so the search is repeated after the import.
    const auto label = [&page](const QString &start) -> QLabel * {
        for (QLabel *found : page.page->findChildren<QLabel *>())
            if (found->text().startsWith(start))
                return found;
        return nullptr;
    };
    QVERIFY(!label(QStringLiteral("Çizim birimi")));
    const BoxRecorder boxes;
    import(page, write_drawing(shown.drawings, QStringLiteral("plan.dxf"), drawing));
    // Curves that were left out are told by the label alone, not by a message box.
    QVERIFY2(boxes.boxes().isEmpty(), qPrintable(boxes.summary()));
    QVERIFY(all_rows(page.table).contains(QStringList{"Duvar", "5.0", "0.0", "0"}));

    QLabel *unit_label = label(QStringLiteral("Çizim birimi"));
    QVERIFY(unit_label && unit_label->isVisible());
    QCOMPARE(unit_label->text(), unit);
    const int table_top = page.table->mapTo(page.page, QPoint()).y();
    const int table_left = page.table->mapTo(page.page, QPoint()).x();
    // The label's lower edge lies at or above the table's top, both measured from the page's
    // corner.
    QVERIFY(unit_label->mapTo(page.page, QPoint()).y() + unit_label->height() <= table_top);
    QCOMPARE(unit_label->mapTo(page.page, QPoint()).x(), table_left);
    QLabel *curve_label = label(QStringLiteral("Ölçülmeyen eğri"));
    if (curves.isEmpty()) {
        // Without curves the label may be absent or hidden; the page is free to do either.
        QVERIFY(!curve_label || !curve_label->isVisible());
        return;
    }
    QVERIFY(curve_label && curve_label->isVisible());
    QCOMPARE(curve_label->text(), curves);
    QVERIFY(curve_label->mapTo(page.page, QPoint()).y() >= table_top + page.table->height());
    QCOMPARE(curve_label->mapTo(page.page, QPoint()).x(), table_left);

    // A drawing without curves after it takes the note away.
    import(page, write_drawing(shown.drawings, QStringLiteral("duz.dxf"), line_of_length("Duvar", "5")));
    // Asks the label found earlier, so it has to outlive the second import and be hidden, not left
    // with the old text.
    QVERIFY(!curve_label->isVisible());
    QCOMPARE(unit_label->text(), QStringLiteral("Çizim birimi: birim belirtilmemiş"));
}

void TestDxfPage::selected_rows_drawn_in_full_the_others_dimmed()
{
    ShownPage shown;
    const DxfPage &page = shown.page;
    QVERIFY(page.view && page.table);
    shown.import_walls();
    QCOMPARE(page.table->model()->rowCount(), 3);
    // Both are functions, so each use takes a new picture of the view after the selection has
    // changed.
    const auto wall = [&] { return colour_at(page.view, -20, 0); };
    const auto axis = [&] { return colour_at(page.view, 0, 15); };

    // The row of Duvar: the wall in full, the axis dimmed.
    select_rows(page.table, {1});
    QCOMPARE(wall(), QColor(Qt::red));
    const QColor dimmed_axis = axis();
    // Dimmed means still visible: the green has dropped from 255 to below 120 but stays above the
    // background's 24, and little red is mixed in.
    QVERIFY2(dimmed_axis.green() < 120 && dimmed_axis.green() > BACKGROUND.green() && dimmed_axis.red() < 60,
             qPrintable(dimmed_axis.name()));

    // Both walls' rows: both in full; no selection: all in full.
    select_rows(page.table, {0, 1});
    QCOMPARE(wall(), QColor(Qt::red));
    QCOMPARE(axis(), QColor(Qt::green));
    // Kolon's row alone. Its layer has no line, so both lines are dimmed at once.
    select_rows(page.table, {2});
    QVERIFY(wall().red() < 120);
    QVERIFY(axis().green() < 120);
    page.table->clearSelection();
    QCOMPARE(wall(), QColor(Qt::red));
    QCOMPARE(axis(), QColor(Qt::green));

    // A row stands for its layer, whatever its cell shows after an edit.
    QVERIFY(edit_cell(page.table, 0, 0, QStringLiteral("Duvar")));
    select_rows(page.table, {0});
    QCOMPARE(axis(), QColor(Qt::green));
    const QColor dimmed_wall = wall();
    QVERIFY2(dimmed_wall.red() < 120 && dimmed_wall.red() > BACKGROUND.red(), qPrintable(dimmed_wall.name()));
}

// The results' PDF: before any import the table alone; after one the
// picture of the whole drawing above the table on the first page.
void TestDxfPage::results_pdf_shows_the_drawing_on_its_first_page()
{
    // The checks read the PDF with external programs, so missing ones fail the test here with
    // their names instead of further down with a puzzling result.
    QVERIFY2(missing_pdf_tools().isEmpty(), qPrintable(missing_pdf_tools()));
    ShownPage shown;
    const DxfPage &page = shown.page;
    QVERIFY(page.page && page.view);
    // Returns an empty path when no file dialog appeared, so the reading of the PDF that follows
    // fails instead of looking at an older file.
    const auto print = [&](const QString &name) {
        const QString target = shown.drawings.filePath(name);
        const BoxRecorder boxes;
        const auto dialog = answer_next_file_dialog(target);
        button_labelled(page.page, QStringLiteral("PDF Çıktı"))->click();
        return dialog->seen ? target : QString();
    };
    QString error;
    const QString empty = print(QStringLiteral("bos.pdf"));
    // The list has one entry per page: a single page without an image. After the import below it
    // is still a single page, now with one image.
    QCOMPARE(pdf_images_per_page(empty, &error), QList<int>{0});
    QVERIFY2(error.isEmpty(), qPrintable(error));

    shown.import_walls();
    const QString printed = print(QStringLiteral("duvarlar.pdf"));
    QCOMPARE(pdf_images_per_page(printed, &error), QList<int>{1});
    const QList<PdfPage> pages = pdf_pages(printed, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(pages.size(), 1);
    // These two lines mark the strip in which the picture has to lie, below the title and above
    // the headings.
    const PdfLine *heading = pages[0].line_starting(QStringLiteral("Layer"));
    const PdfLine *title = pages[0].line_starting(page_title);
    QVERIFY(heading && title);
    // In print the numbers have two decimals and a decimal comma, 80,00, where the table on screen
    // shows 80.0.
    QVERIFY(pages[0].line_starting(QStringLiteral("Duvar 80,00 0,00 0")));

    // Between the title and the table's headings: the drawing on its dark
    // background, the red wall across it.
    QProcess pdftoppm;
    const QString prefix = shown.drawings.filePath(QStringLiteral("sayfa"));
    // `-singlefile` writes one page and adds no page number, so the result is the prefix with
    // `.png` after it.
    pdftoppm.start(QStringLiteral("pdftoppm"),
                   {QStringLiteral("-r"), QStringLiteral("150"), QStringLiteral("-png"), QStringLiteral("-singlefile"),
                    printed, prefix});
    QVERIFY(pdftoppm.waitForFinished(60000) && pdftoppm.exitCode() == 0);
    const QImage rendered = QImage(prefix + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
    QVERIFY(!rendered.isNull());
    // Turns page units into pixels of the picture. A page 595 wide rendered 1240 pixels wide gives
    // about 2.08.
    const double to_pixels = rendered.width() / pages[0].size.width();
    // Rows mostly of the drawing's background (text in the report's ink,
    // the same colour, never fills half a row), and red pixels.
    int dark_rows_above = 0, dark_rows_elsewhere = 0, red_above = 0;
    for (int y = 0; y < rendered.height(); ++y) {
        // Both edges are scaled to the picture first; a row counts as above when it lies strictly
        // between them.
        const bool above = y > title->box.bottom() * to_pixels && y < heading->box.top() * to_pixels;
        int dark = 0;
        for (int x = 0; x < rendered.width(); ++x) {
            const QColor colour = rendered.pixelColor(x, y);
            // A tolerance of 8 in red and blue allows for small shifts of colour on the way
            // through the PDF and the renderer.
            dark += std::abs(colour.red() - BACKGROUND.red()) < 8 && std::abs(colour.blue() - BACKGROUND.blue()) < 8
                ? 1
                : 0;
            // Red has to lead both other channels by more than 60, which leaves out greys and the
            // background while accepting softened edges of the wall.
            red_above += above && colour.red() > colour.green() + 60 && colour.red() > colour.blue() + 60 ? 1 : 0;
        }
        if (dark > rendered.width() / 2)
            (above ? dark_rows_above : dark_rows_elsewhere) += 1;
    }
    // At 150 pixels to the inch, 200 rows are a picture more than 3 cm tall, so a thin dark stripe
    // would not pass.
    QVERIFY2(dark_rows_above > 200, qPrintable(QString::number(dark_rows_above)));
    QCOMPARE(dark_rows_elsewhere, 0);
    QVERIFY2(red_above > 40, qPrintable(QString::number(red_above)));
}

void TestDxfPage::reloaded_document_shows_its_own_results_data()
{
    QTest::addColumn<bool>("imported");
    QTest::addColumn<bool>("same_results");
    QTest::newRow("other results") << true << false;
    QTest::newRow("the same results") << true << true;
    // The file still gets other results in this case, which shows that the page stays empty even
    // when there would be something to list.
    QTest::newRow("no import shown") << false << false;
}

// "Yeniden Yükle" after another program changed the data file: the page
// shows the DXF results of the file read, never rows of the document
// before, and keeps the drawing and its notes only beside the results
// measured from it. A page that showed no import stays empty, as at a start.
void TestDxfPage::reloaded_document_shows_its_own_results()
{
    QFETCH(bool, imported);
    QFETCH(bool, same_results);
    ShownPage shown;
    const DxfPage &page = shown.page;
    QVERIFY(page.view && page.table);
    if (imported)
        shown.import_walls();
    // Kept to compare pointers after the reload; it is not read through, as the drawing may be
    // gone by then.
    const DrawingGeometry *drawn = page.view->geometry();
    QCOMPARE(drawn != nullptr, imported);
    const QList<QStringList> walls_rows =
        rows({{"Aks", "60.0", "0.0", "0"}, {"Duvar", "80.0", "0.0", "0"}, {"Kolon", "0.0", "0.0", "1"}});

    // Another program writes the file: a project of its own, and the walls'
    // results or results of its own.
    Json theirs = shown.window.d;
    Json::Object project;
    project.emplace_back("Proje Adı", Json("Köprü"));
    theirs["projects"].push_back(Json(std::move(project)));
    if (!same_results)
        theirs.set("dxf", Json(Json::Array{record("Zemin", 7.0, 0.0, 0), record("Çatı", 1.5, 2.25, 3)}));
    const std::string text = write_json(theirs, "\n");
    shown.folder.write_data_file(QByteArray(text.data(), static_cast<qsizetype>(text.size())));

    QWidget *projects = page_titled(shown.window, QStringLiteral("Projeler"));
    QVERIFY(projects);
    // A save is what makes the window notice the changed file: it asks first, and the armed answer
    // chooses to reload.
    type_into(projects, {"Proje Adı=Yol"});
    const auto question = answer_next_message_box(QStringLiteral("Yeniden Yükle"));
    button_labelled(projects, QStringLiteral("Kaydet"))->click();
    QVERIFY(question->seen);
    QCOMPARE(question->title, QStringLiteral("Veri Dosyası Değişti"));
    // Equal projects show that the reload is through. The list then holds Köprü from the file and
    // not Yol, which was typed but not saved.
    QTRY_VERIFY_WITH_TIMEOUT(*shown.window.d.find("projects") == *theirs.find("projects"), program_wait_ms);

    QLabel *unit = nullptr;
    for (QLabel *label : page.page->findChildren<QLabel *>())
        if (label->text().startsWith(QStringLiteral("Çizim birimi")))
            unit = label;
    if (!imported) {
        // The reloaded document does hold results under `dxf`, but a page that showed no import
        // does not begin to list them.
        QCOMPARE(page.table->model()->rowCount(), 0);
        QVERIFY(!page.view->geometry());
        QVERIFY(!unit || !unit->isVisible());
        return;
    }
    QVERIFY(unit);
    if (same_results) {
        QCOMPARE(all_rows(page.table), walls_rows);
        // Same results, so the view keeps the same geometry object, and the unit stays beside it.
        QCOMPARE(page.view->geometry(), drawn);
        QVERIFY(unit->isVisible());
    } else {
        QCOMPARE(all_rows(page.table), rows({{"Zemin", "7.0", "0.0", "0"}, {"Çatı", "1.5", "2.25", "3"}}));
        // The new rows were not measured from this drawing, so it goes, and the line about its
        // unit is hidden with it.
        QVERIFY(!page.view->geometry());
        QVERIFY(!unit->isVisible());
    }
    // The rows are the document's: selecting one draws its layer, and the
    // next import replaces them as always.
    page.table->selectRow(0);
    // Imports while a row is selected, so replacing the rows has to cope with a selection that
    // points at the old ones.
    shown.import_walls();
    QCOMPARE(all_rows(page.table), walls_rows);
    QVERIFY(*shown.window.d.find("dxf") == *json_of(shown.folder.read_data_file())->find("dxf"));
}

// Supplies `main()` with a QApplication, which widgets need. The include after it brings in the
// meta-object code for the class, which has to be there because the class is declared in a source
// file and not in a header.
QTEST_MAIN(TestDxfPage)
#include "test_dxf_page.moc"
