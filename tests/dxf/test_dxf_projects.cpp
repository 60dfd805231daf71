// The DXF page with projects: an import under a chosen project replaces
// only that project's take-off, each project shows its own when chosen, with
// every record shown an import is what it always was, and the results can be
// filed under a project from the table's menu.
#include "core/json.h"
#include "core/line_end.h"
#include "core/projects.h"
#include "dxf/layer_records.h"
#include "dxf/drawing/drawing_view.h"
#include "tests/support/page_probe.h"
#include "tests/support/test_support.h"
#include "window/main_window.h"

#include <QAction>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Drives the real main window through its DXF page and checks the rows on screen, the drawing view
// and the data file against one another. Each test writes a data file into a scratch folder,
// builds a window on it, has the page's widgets found and shown, then clicks, picks or presses
// keys as a user would. An answer to a dialog is armed before the action that opens it, as the
// checks right after that action expect the dialog to be over. Expected file texts are built from
// the same starting document the window was given, so collections an import shouldn't touch are
// compared too.
const QString page_title = QStringLiteral("AutoCAD DXF Metraj");

// A LINE 5 long on Duvar and an INSERT on Kapi.
const QByteArray drawing = "0\nLINE\n8\nDuvar\n10\n0\n20\n0\n11\n3\n21\n4\n0\nINSERT\n8\nKapi\n0\nEOF\n";

// Two projects with a take-off each and one without an id yet, one take-off
// of no project and one under a project that is gone.
const char *const document_text = R"({
  "projects": [
    {"Proje Adı": "Kadıköy Konut", "proje_id": "kdk1"},
    {"Proje Adı": "Ankara Okul", "proje_id": "ank2"},
    {"Proje Adı": "Bornova"}
  ],
  "daily": [],
  "metraj": [],
  "hakedis": [],
  "dxf": [
    {"Layer": "Eski", "Toplam Uzunluk": 1.0, "Kapalı Alan": 0.0, "Blok Adedi": 0, "proje_id": "kdk1"},
    {"Layer": "Aks", "Toplam Uzunluk": 2.0, "Kapalı Alan": 0.0, "Blok Adedi": 0, "proje_id": "ank2"},
    {"Layer": "Serbest", "Toplam Uzunluk": 3.0, "Kapalı Alan": 0.0, "Blok Adedi": 0},
    {"Layer": "Yetim", "Toplam Uzunluk": 4.0, "Kapalı Alan": 0.0, "Blok Adedi": 0, "proje_id": "gitti"}
  ],
  "company": {}
})";

// The records the drawing gives, filed under `id` (none: of no project).
QByteArray imported(const char *id)
{
    // The id goes in as the last member, since the file is compared byte for byte and member order
    // counts. Without an id the member is left out altogether, not written empty.
    QByteArray tail = id ? QByteArray(R"(, "proje_id": ")") + id + "\"" : QByteArray();
    // The LINE runs from (0, 0) to (3, 4), so its length is sqrt(9 + 16) = 5.0; the one INSERT
    // gives Kapi a count of 1. The two records are joined without brackets, so that more can be
    // put before them.
    return R"({"Layer": "Duvar", "Toplam Uzunluk": 5.0, "Kapalı Alan": 0.0, "Blok Adedi": 0)" + tail + "}, "
           + R"({"Layer": "Kapi", "Toplam Uzunluk": 0.0, "Kapalı Alan": 0.0, "Blok Adedi": 1)" + tail + "}";
}

QByteArray record_of(const char *layer, double length, const char *id)
{
    // One decimal is forced so that 2.0 comes out as "2.0", spelled as in document_text; number()
    // by default would give "2".
    QByteArray text = QByteArray(R"({"Layer": ")") + layer + R"(", "Toplam Uzunluk": )"
                      + QByteArray::number(length, 'f', 1) + R"(, "Kapalı Alan": 0.0, "Blok Adedi": 0)";
    // The same place and the same rule as in imported(): last member, or no member at all.
    if (id)
        text += QByteArray(R"(, "proje_id": ")") + id + "\"";
    return text + "}";
}

Json document_choosing(const char *choice)
{
    // A null choice leaves the whole "tarvelo" member out, which is the state of a document where
    // nothing was ever chosen. "kdk1" gives {"secili_proje": "kdk1"}. The choice is pasted in
    // unescaped, so it can't hold a quote or a backslash.
    Json document = fixture_json(document_text);
    if (choice)
        document.set("tarvelo", fixture_json(QByteArray(R"({"secili_proje": ")") + choice + "\"}"));
    return document;
}

// Uses the line end in force at the time of the call, so expected texts are to be built after
// init() has set it.
QByteArray file_of(const Json &document) { return QByteArray::fromStdString(write_json(document, line_end())); }

QByteArray file_with_dxf(Json document, const QByteArray &records)
{
    // The document came in by value, so the caller's own keeps its old take-off and can be used
    // again. The brackets missing from the record texts are added here.
    document.set("dxf", fixture_json("[" + records + "]"));
    return file_of(document);
}

QStringList layers_shown(const QTableView *table)
{
    // Rows come in table order, so comparing the result checks the order of the records as well as
    // which ones are shown.
    QStringList layers;
    for (const QStringList &row : all_rows(table))
        layers.append(row.value(0));
    return layers;
}

QStringList layer_fields()
{
    // A string view needn't end in a null character, so its length is passed along with the data.
    QStringList fields;
    for (std::string_view field : LAYER_RECORD_FIELDS)
        fields.append(QString::fromUtf8(field.data(), static_cast<qsizetype>(field.size())));
    return fields;
}

// The cells of the table's "Proje" column, row by row; none when it has
// no such column.
QStringList project_cells(const QTableView *table)
{
    QStringList cells;
    // The column is looked for right after the layer's own. value() gives an empty string past the
    // end, so a table without the column ends here with an empty list, which differs from a list
    // of empty cells: those are records of no project.
    if (headings(table).value(LAYER_RECORD_FIELDS.size()) != QStringLiteral("Proje"))
        return cells;
    for (const QStringList &row : all_rows(table))
        cells.append(row.last());
    return cells;
}

// The project id of each record of the document's `dxf` collection, the id
// `fresh` given this run shown as "<new>".
QStringList dxf_ids(const Main &window, const std::string &fresh)
{
    QStringList ids;
    for (const Json &record : window.d.find("dxf")->items()) {
        // A new id can't be known beforehand, hence the placeholder. The check for an empty
        // `fresh` matters: a record of no project has an empty id too, and would otherwise be
        // taken for one filed under the new project.
        const std::string id = project_id_of(record);
        ids.append(!fresh.empty() && id == fresh ? QStringLiteral("<new>") : QString::fromStdString(id));
    }
    return ids;
}

// The widgets belong to the window, so these pointers are good only as long as it lives. What
// wasn't found stays null, and the tests check the ones they use before going on.
struct ShownPage {
    QWidget *page = nullptr;
    QTableView *table = nullptr;
    DrawingView *view = nullptr;
    QPushButton *load = nullptr;
};

ShownPage show_page(Main &window)
{
    ShownPage shown;
    shown.page = page_titled(window, page_title);
    if (!shown.page)
        return shown;
    shown.table = record_table_of(shown.page);
    shown.view = shown.page->findChild<DrawingView *>();
    shown.load = button_labelled(shown.page, QStringLiteral("DXF Yükle ve Metraj Çıkar"));
    // The page is made the current one before the window is shown, as a user would have it in
    // front when clicking.
    window.change(window.stack->indexOf(shown.page));
    window.show();
    window.activateWindow();
    // QVERIFY can't be used in a function that returns a value, so a window that never becomes
    // active is reported as an empty result, on which the caller's check of the pointers fails.
    if (!QTest::qWaitForWindowActive(&window))
        return {};
    return shown;
}

} // namespace

// Qt Test runs init() and cleanup() around each data row as well as each test, so no row sees the
// file or the drawing left by another.
class TestDxfProjects : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void an_import_replaces_the_take_off_of_what_is_chosen_data();
    void an_import_replaces_the_take_off_of_what_is_chosen();
    void each_project_shows_its_own_take_off();
    void rows_follow_records_deleted_with_their_project();
    void a_document_read_again_shows_the_project_s_records_data();
    void a_document_read_again_shows_the_project_s_records();
    void project_column_while_every_record_is_shown_data();
    void project_column_while_every_record_is_shown();
    void assigning_is_one_change_undone_at_once_data();
    void assigning_is_one_change_undone_at_once();
    void assigning_can_be_called_off();

private:
    // Holds the data file. The windows are locals of the test functions, so they are gone before
    // cleanup() takes the folder away.
    std::unique_ptr<ScratchDataFolder> scratch;
    // Holds the plan.dxf to import, apart from the data file.
    std::unique_ptr<QTemporaryDir> drawings;
};

void TestDxfProjects::init()
{
    // Fixed for all platforms, because the tests compare whole files byte for byte.
    set_line_end("\n");
    scratch = std::make_unique<ScratchDataFolder>();
    drawings = std::make_unique<QTemporaryDir>();
}

void TestDxfProjects::cleanup()
{
    // Runs after a failed test too, as a failing check only returns from the test function.
    drawings.reset();
    scratch.reset();
}

void TestDxfProjects::an_import_replaces_the_take_off_of_what_is_chosen_data()
{
    // `dxf_after` is the collection's text without brackets. Records outside the choice keep their
    // order and the imported ones follow them: with "kdk1" chosen, Eski goes, Aks, Serbest and
    // Yetim stay, and Duvar and Kapi come last.
    QTest::addColumn<QString>("choice"); // empty: never chosen
    QTest::addColumn<QStringList>("shown_before");
    QTest::addColumn<QByteArray>("dxf_after");
    QTest::addColumn<QStringList>("shown_after");
    QTest::addColumn<QStringList>("first_row"); // after the import

    // Four cells, for the times when a project, or the records of none, are chosen and the table
    // has no "Proje" column.
    const QStringList duvar = {"Duvar", "5.0", "0.0", "0"};
    // With every record shown, the records' project after the layer's cells.
    const QStringList duvar_of_none = duvar + QStringList{""};
    QTest::newRow("a project") << "kdk1" << QStringList{"Eski"}
                               << record_of("Aks", 2.0, "ank2") + ", " + record_of("Serbest", 3.0, nullptr) + ", "
                                      + record_of("Yetim", 4.0, "gitti") + ", " + imported("kdk1")
                               << QStringList{"Duvar", "Kapi"} << duvar;
    QTest::newRow("another project") << "ank2" << QStringList{"Aks"}
                                     << record_of("Eski", 1.0, "kdk1") + ", " + record_of("Serbest", 3.0, nullptr)
                                            + ", " + record_of("Yetim", 4.0, "gitti") + ", " + imported("ank2")
                                     << QStringList{"Duvar", "Kapi"} << duvar;
    // An id of a project that is gone counts as no project's.
    QTest::newRow("records of no project")
        << "(projesiz)" << QStringList{"Serbest", "Yetim"}
        << record_of("Eski", 1.0, "kdk1") + ", " + record_of("Aks", 2.0, "ank2") + ", " + imported(nullptr)
        << QStringList{"Duvar", "Kapi"} << duvar;
    // Every record shown: the table empty until an import, which replaces
    // the whole collection, as it always has.
    QTest::newRow("never chosen") << "" << QStringList{} << imported(nullptr) << QStringList{"Duvar", "Kapi"}
                                  << duvar_of_none;
    // Yetim carries this very id, yet isn't shown for it: a choice that matches no project falls
    // back to every record, so the import replaces all four old records.
    QTest::newRow("a chosen project that is gone: every record")
        << "gitti" << QStringList{} << imported(nullptr) << QStringList{"Duvar", "Kapi"} << duvar_of_none;
}

void TestDxfProjects::an_import_replaces_the_take_off_of_what_is_chosen()
{
    QFETCH(QString, choice);
    QFETCH(QStringList, shown_before);
    QFETCH(QByteArray, dxf_after);
    QFETCH(QStringList, shown_after);
    QFETCH(QStringList, first_row);

    // Kept in a variable because the pointer handed on below points into it.
    const QByteArray id = choice.toUtf8();
    const Json start = document_choosing(choice.isEmpty() ? nullptr : id.constData());
    scratch->write_data_file(file_of(start));
    Main window;
    const ShownPage page = show_page(window);
    QVERIFY(page.table && page.load && page.view);
    QCOMPARE(layers_shown(page.table), shown_before);
    // Rows can come from the file, but a drawing only from an import made in this run.
    QVERIFY(!page.view->geometry());

    const auto dialog = answer_next_file_dialog(write_bytes(drawings->filePath("plan.dxf"), drawing));
    page.load->click();
    QVERIFY(dialog->seen);
    // The whole file is compared, so the projects, the stored choice and the other collections are
    // shown to be unchanged too.
    QCOMPARE(scratch->read_data_file(), file_with_dxf(start, dxf_after));
    QCOMPARE(layers_shown(page.table), shown_after);
    QCOMPARE(all_rows(page.table).first(), first_row);
    QVERIFY(page.view->geometry());
}

void TestDxfProjects::each_project_shows_its_own_take_off()
{
    scratch->write_data_file(file_of(document_choosing("kdk1")));
    Main window;
    const ShownPage page = show_page(window);
    QVERIFY(page.table && page.load && page.view);
    const auto dialog = answer_next_file_dialog(write_bytes(drawings->filePath("plan.dxf"), drawing));
    page.load->click();
    QVERIFY(dialog->seen);
    // Kept to compare the pointer later: coming back to the project must show the same geometry
    // object, not an equal one read anew.
    const DrawingGeometry *geometry = page.view->geometry();
    QVERIFY(geometry);

    // The other project: its own rows, no drawing of this run.
    QVERIFY(choose_project(window, QStringLiteral("Ankara Okul")));
    QCOMPARE(layers_shown(page.table), QStringList({"Aks"}));
    QVERIFY(!page.view->geometry());
    QVERIFY(choose_project(window, QStringLiteral("Projesiz kayıtlar")));
    QCOMPARE(layers_shown(page.table), QStringList({"Serbest", "Yetim"}));
    // Every record shown: nothing was imported so in this run.
    QVERIFY(choose_project(window, QStringLiteral("Tüm projeler")));
    // Empty although the file now holds five records: Aks, Serbest, Yetim, Duvar and Kapi.
    QCOMPARE(layers_shown(page.table), QStringList());
    QVERIFY(!page.view->geometry());
    // Back on the project: its take-off and the drawing it came from.
    QVERIFY(choose_project(window, QStringLiteral("Kadıköy Konut")));
    QCOMPARE(layers_shown(page.table), QStringList({"Duvar", "Kapi"}));
    QCOMPARE(page.view->geometry(), geometry);

    // After a restart the project shows its last take-off from the file.
    const QByteArray file = scratch->read_data_file();
    // Closed but not destroyed, so both windows exist until the test ends. The file was read
    // before this, so the last comparison covers closing the one and opening the other: neither
    // may alter it. The choice was last set back to Kadıköy Konut, which is why the new window
    // opens on its rows.
    window.close();
    Main again;
    const ShownPage restarted = show_page(again);
    QVERIFY(restarted.table);
    QCOMPARE(layers_shown(restarted.table), QStringList({"Duvar", "Kapi"}));
    QCOMPARE(scratch->read_data_file(), file);
}

void TestDxfProjects::rows_follow_records_deleted_with_their_project()
{
    scratch->write_data_file(file_of(document_choosing("(projesiz)")));
    Main window;
    const ShownPage page = show_page(window);
    QVERIFY(page.table);
    QCOMPARE(layers_shown(page.table), QStringList({"Serbest", "Yetim"}));

    // Ankara Okul deleted, its records kept: its row is one of no project.
    QWidget *projects = page_titled(window, QStringLiteral("Projeler"));
    // The DXF page is no longer the current one from here on, and its table must still follow the
    // change.
    window.change(window.stack->indexOf(projects));
    QTableView *table = record_table_of(projects);
    table->setFocus();
    // Row 1 is Ankara Okul, the second project of the document.
    select_rows(table, {1});
    const auto question = answer_next_message_box(QStringLiteral("Yalnızca Projeyi Sil"));
    QTest::keyClick(table, Qt::Key_Delete);
    QVERIFY(question->seen);
    // Aks is listed first and not last, since rows keep the order of the collection, where it
    // comes before Serbest.
    QCOMPARE(layers_shown(page.table), QStringList({"Aks", "Serbest", "Yetim"}));
    QCOMPARE(all_rows(page.table).first(), QStringList({"Aks", "2.0", "0.0", "0"}));
}

void TestDxfProjects::a_document_read_again_shows_the_project_s_records_data()
{
    QTest::addColumn<bool>("its_records_changed"); // by the other program
    QTest::newRow("another project's records changed") << false;
    QTest::newRow("its own records changed") << true;
}

// "Yeniden Yükle" after another program changed the data file, with a
// project chosen: its rows from the file read, the drawing only beside the
// very records measured from it.
void TestDxfProjects::a_document_read_again_shows_the_project_s_records()
{
    QFETCH(bool, its_records_changed);
    scratch->write_data_file(file_of(document_choosing("kdk1")));
    Main window;
    const ShownPage page = show_page(window);
    QVERIFY(page.table && page.load && page.view);
    const auto dialog = answer_next_file_dialog(write_bytes(drawings->filePath("plan.dxf"), drawing));
    page.load->click();
    QVERIFY(dialog->seen);
    const DrawingGeometry *drawn = page.view->geometry();
    QVERIFY(drawn);

    // A copy to play the other program with: changing it leaves the window's own document alone
    // until the file is read again.
    Json theirs = window.d;
    Json::Array &layers = theirs.find("dxf")->items();
    // Aks of Ankara Okul first; the project's Duvar and Kapi last.
    Json &changed = its_records_changed ? layers.back() : layers.front();
    // Either the project's Kapi goes from 1 to 9, or Aks of the other project from 0 to 9.
    changed.set("Blok Adedi", Json(9));
    scratch->write_data_file(file_of(theirs));

    QWidget *projects = page_titled(window, QStringLiteral("Projeler"));
    // Adding a project is only the occasion: trying to save it is what makes the window notice the
    // changed file and ask.
    type_into(projects, {"Proje Adı=Yol"});
    const auto question = answer_next_message_box(QStringLiteral("Yeniden Yükle"));
    button_labelled(projects, QStringLiteral("Kaydet"))->click();
    QVERIFY(question->seen);
    // Waits, as the new document needn't be in place when the click returns. Being equal to
    // `theirs` also means that the project typed in, Yol, was not added.
    QTRY_VERIFY(window.d == theirs);
    QCOMPARE(all_rows(page.table), QList<QStringList>({{"Duvar", "5.0", "0.0", "0"},
                                                       {"Kapi", "0.0", "0.0", its_records_changed ? "9" : "1"}}));
    // Kapi's count of 9 no longer is what the drawing gave, so the drawing must go. A change to
    // Aks doesn't concern this project, and the very same geometry stays.
    if (its_records_changed)
        QVERIFY(!page.view->geometry());
    else
        QCOMPARE(page.view->geometry(), drawn);
}

void TestDxfProjects::project_column_while_every_record_is_shown_data()
{
    QTest::addColumn<QByteArray>("projects");
    QTest::addColumn<bool>("column"); // after an import with every record shown
    QTest::newRow("projects with ids") << QByteArray(R"([{"Proje Adı": "Kadıköy Konut", "proje_id": "kdk1"}])")
                                       << true;
    // A document that never filed a record shows no column of projects.
    QTest::newRow("projects without ids") << QByteArray(R"([{"Proje Adı": "Kadıköy Konut"}])") << false;
}

// The column comes after the layer's, only while every record is shown,
// can't be edited and follows a rename at once.
void TestDxfProjects::project_column_while_every_record_is_shown()
{
    QFETCH(QByteArray, projects);
    QFETCH(bool, column);
    Json start = document_choosing(nullptr);
    // Only the projects are swapped. The fixture's take-offs may stay, because an import with
    // every record shown replaces them all.
    start.set("projects", fixture_json(projects));
    scratch->write_data_file(file_of(start));
    Main window;
    const ShownPage page = show_page(window);
    QVERIFY(page.table && page.load);
    const auto dialog = answer_next_file_dialog(write_bytes(drawings->filePath("plan.dxf"), drawing));
    page.load->click();
    QVERIFY(dialog->seen);
    const QStringList fields = layer_fields();
    QCOMPARE(headings(page.table), column ? fields + QStringList{"Proje"} : fields);
    // The fifth cell is there but empty: a record imported with every record shown is of no
    // project.
    QCOMPARE(all_rows(page.table).first(), column ? QStringList({"Duvar", "5.0", "0.0", "0", ""})
                                                  : QStringList({"Duvar", "5.0", "0.0", "0"}));
    if (!column)
        return;
    // Columns count from 0, so the number of layer fields is the index of the column right after
    // them.
    QVERIFY(!(page.table->model()->flags(page.table->model()->index(0, fields.size())) & Qt::ItemIsEditable));

    select_rows(page.table, {0});
    const auto picker = answer_next_picker(QStringLiteral("Kadıköy Konut"));
    menu_entry(page.table, QStringLiteral("Projeye Ata…"))->trigger();
    QVERIFY(picker->seen);
    // Only the selected row, Duvar, was filed; Kapi keeps its empty cell.
    QCOMPARE(project_cells(page.table), QStringList({"Kadıköy Konut", ""}));

    // Choosing the project takes the column away and leaves Duvar alone, as Kapi is still of no
    // project.
    QVERIFY(choose_project(window, QStringLiteral("Kadıköy Konut")));
    QCOMPARE(headings(page.table), fields);
    QCOMPARE(layers_shown(page.table), QStringList({"Duvar"}));
    QVERIFY(choose_project(window, QStringLiteral("Projesiz kayıtlar")));
    QCOMPARE(headings(page.table), fields);
    QVERIFY(choose_project(window, QStringLiteral("Tüm projeler")));
    QCOMPARE(headings(page.table), fields + QStringList{"Proje"});
    QCOMPARE(project_cells(page.table), QStringList({"Kadıköy Konut", ""}));

    // A rename shows at once.
    QWidget *register_page = page_titled(window, QStringLiteral("Projeler"));
    window.change(window.stack->indexOf(register_page));
    // Has to be in place before the edit, so that a message box raised by the rename is recorded
    // and fails the check at the end.
    BoxRecorder catcher(BoxRecorder::FileDialogs::Cancel);
    QVERIFY(edit_cell(record_table_of(register_page), 0, 0, QStringLiteral("Kadıköy Konut Projesi")));
    QCOMPARE(project_cells(page.table), QStringList({"Kadıköy Konut Projesi", ""}));
    QVERIFY2(catcher.boxes().isEmpty(), qPrintable(catcher.summary()));
}

void TestDxfProjects::assigning_is_one_change_undone_at_once_data()
{
    // `ids` covers the whole collection in its order, whatever is shown, while `shown` and `cells`
    // cover only the table. The cells are empty lists where a choice is made, for the column is
    // missing then.
    QTest::addColumn<QString>("choice");      // in the sidebar; empty: never chosen
    QTest::addColumn<bool>("import_first");   // the drawing imported before
    QTest::addColumn<QList<int>>("rows");     // selected
    QTest::addColumn<QString>("entry");       // picked
    QTest::addColumn<QString>("preselected"); // by the picker
    QTest::addColumn<QStringList>("ids");     // of the dxf records afterwards
    QTest::addColumn<QStringList>("shown");   // afterwards
    QTest::addColumn<QStringList>("cells");   // of the "Proje" column afterwards

    QTest::newRow("every record, one to a project")
        << "" << true << QList<int>{1} << "Ankara Okul"
        << "Projesiz" << QStringList{"", "ank2"} << QStringList{"Duvar", "Kapi"} << QStringList{"", "Ankara Okul"};
    QTest::newRow("every record, both to one without an id yet")
        << "" << true << QList<int>{0, 1} << "Bornova"
        << "Projesiz" << QStringList{"<new>", "<new>"} << QStringList{"Duvar", "Kapi"}
        << QStringList{"Bornova", "Bornova"};
    // Eski, the project's only record, loses its id and so leaves the table, which ends up empty;
    // the other three records keep theirs.
    QTest::newRow("a project's record to none")
        << "kdk1" << false << QList<int>{0} << "Projesiz"
        << "Kadıköy Konut" << QStringList{"", "ank2", "", "gitti"} << QStringList{} << QStringList{};
    // After the import the order is Aks, Serbest, Yetim, Duvar, Kapi, so the two rows selected are
    // the last two ids.
    QTest::newRow("a project's take-off to another project")
        << "kdk1" << true << QList<int>{0, 1} << "Ankara Okul"
        << "Kadıköy Konut" << QStringList{"ank2", "", "gitti", "ank2", "ank2"} << QStringList{} << QStringList{};
    // Yetim is selected along with Serbest, and its id of a project that is gone gives way to the
    // new one.
    QTest::newRow("no project's records to one without an id yet")
        << "(projesiz)" << false << QList<int>{0, 1} << "Bornova"
        << "Projesiz" << QStringList{"kdk1", "ank2", "<new>", "<new>"} << QStringList{} << QStringList{};
}

void TestDxfProjects::assigning_is_one_change_undone_at_once()
{
    QFETCH(QString, choice);
    QFETCH(bool, import_first);
    QFETCH(QList<int>, rows);
    QFETCH(QString, entry);
    QFETCH(QString, preselected);
    QFETCH(QStringList, ids);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, cells);

    const QByteArray id = choice.toUtf8();
    scratch->write_data_file(file_of(document_choosing(choice.isEmpty() ? nullptr : id.constData())));
    Main window;
    const ShownPage page = show_page(window);
    QVERIFY(page.table && page.load);
    if (import_first) {
        const auto dialog = answer_next_file_dialog(write_bytes(drawings->filePath("plan.dxf"), drawing));
        page.load->click();
        QVERIFY(dialog->seen);
    }
    // Taken after the import, if there was one, since that is the state a single undo has to bring
    // back.
    const Json before = *window.d.find("dxf");
    const QStringList shown_before = layers_shown(page.table);
    const QStringList cells_before = project_cells(page.table);

    select_rows(page.table, rows);
    const auto picker = answer_next_picker(entry);
    // Held by pointer so that it can be dropped before the import further down, whose file dialog
    // it would cancel.
    auto catcher = std::make_unique<BoxRecorder>(BoxRecorder::FileDialogs::Cancel);
    QAction *assign = menu_entry(page.table, QStringLiteral("Projeye Ata…"));
    QVERIFY(assign && assign->isEnabled());
    assign->trigger();
    QVERIFY(picker->seen);
    QCOMPARE(picker->title, QStringLiteral("Projeye Ata"));
    QCOMPARE(picker->entries, QStringList({"Projesiz", "Kadıköy Konut", "Ankara Okul", "Bornova"}));
    // The picker starts on the project the selected records are filed under. For Serbest and Yetim
    // together that is "Projesiz", as Yetim's project is gone.
    QCOMPARE(picker->preselected, preselected);

    // Read only after assigning, when Bornova may have been given its id. Where another entry was
    // picked it is still empty, which dxf_ids() allows for.
    const std::string bornova = project_id_of(window.d.find("projects")->items()[2]);
    QCOMPARE(dxf_ids(window, bornova), ids);
    // The id must stay the last member also where a record had one before or had none.
    for (const Json &record : window.d.find("dxf")->items())
        if (!project_id_of(record).empty())
            QCOMPARE(record.members().back().first, std::string(PROJECT_ID));
    QCOMPARE(layers_shown(page.table), shown);
    QCOMPARE(project_cells(page.table), cells);
    // Compared as parsed values, so this checks what was saved and not how it is spelled.
    std::optional<Json> on_file = json_of(scratch->read_data_file());
    QVERIFY(on_file && *on_file == window.d);

    // One undo takes the whole assignment back, one redo makes it again.
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    page.table->setFocus();
    QTest::keyClick(page.table, Qt::Key_Z, Qt::ControlModifier);
    // Only the take-off is compared with its earlier state; nothing is said here of the id Bornova
    // got.
    QVERIFY(*window.d.find("dxf") == before);
    QCOMPARE(layers_shown(page.table), shown_before);
    QCOMPARE(project_cells(page.table), cells_before);
    on_file = json_of(scratch->read_data_file());
    QVERIFY(on_file && *on_file == window.d);
    // No step is left after one undo, even with two rows assigned or an import made before: the
    // rows count as one change and the import as none.
    QVERIFY(!menu_entry(page.table, QStringLiteral("Geri Al"))->isEnabled());
    QTest::keyClick(page.table, Qt::Key_Y, Qt::ControlModifier);
    // `bornova` still holds the id read after the first assignment, so the redo has to file the
    // records under that same id, not under another new one.
    QCOMPARE(dxf_ids(window, bornova), ids);
    QCOMPARE(layers_shown(page.table), shown);
    QCOMPARE(project_cells(page.table), cells);
    on_file = json_of(scratch->read_data_file());
    QVERIFY(on_file && *on_file == window.d);
    QVERIFY2(catcher->boxes().isEmpty(), qPrintable(catcher->summary()));
    catcher.reset();

    // An import starts the history over: nothing of the drawing before is
    // undone into the new one.
    QTest::keyClick(page.table, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(menu_entry(page.table, QStringLiteral("Yinele"))->isEnabled());
    const auto dialog = answer_next_file_dialog(write_bytes(drawings->filePath("plan.dxf"), drawing));
    page.load->click();
    QVERIFY(dialog->seen);
    QVERIFY(!menu_entry(page.table, QStringLiteral("Geri Al"))->isEnabled());
    QVERIFY(!menu_entry(page.table, QStringLiteral("Yinele"))->isEnabled());
}

void TestDxfProjects::assigning_can_be_called_off()
{
    const QByteArray start = file_of(document_choosing("kdk1"));
    scratch->write_data_file(start);
    Main window;
    const ShownPage page = show_page(window);
    QVERIFY(page.table);
    QAction *assign = menu_entry(page.table, QStringLiteral("Projeye Ata…"));
    QVERIFY(assign);
    // With no row selected there is nothing to assign, so the entry is disabled until the
    // selection below.
    QVERIFY(!assign->isEnabled());
    select_rows(page.table, {0});
    QVERIFY(assign->isEnabled());
    const auto picker = answer_next_picker(QString());
    assign->trigger();
    QVERIFY(picker->seen);
    // The same bytes as before, and below the same row and nothing to undo: calling it off doesn't
    // leave an empty step in the history.
    QCOMPARE(scratch->read_data_file(), start);
    QCOMPARE(layers_shown(page.table), QStringList({"Eski"}));
    QVERIFY(!menu_entry(page.table, QStringLiteral("Geri Al"))->isEnabled());
}

// The test class is declared in a source file and not in a header, so the code moc generates for
// it has to be included here, after the class.
QTEST_MAIN(TestDxfProjects)
#include "test_dxf_projects.moc"
