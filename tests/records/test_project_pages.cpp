// The register pages under the sidebar's project chooser: each lists only
// the chosen project's records, files a new record under it, and its
// search, grand total and exports work on the rows it shows.
#include "core/json.h"
#include "core/line_end.h"
#include "core/projects.h"
#include "records/hakedis_card.h"
#include "tests/reports/pdf_probe.h"
#include "tests/support/page_probe.h"
#include "tests/support/test_support.h"
#include "window/main_window.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// One row of the table that drives the tests over the filed pages. The title is used to find the
// page, the key to find its records in the document, and the button to save what was typed.
struct FiledPage {
    QString title;
    // Key of the page's collection in the document, used both to write the fixture and to look up
    // the saved records.
    const char *key;
    // Label of the button that saves the new record. It has to match the page's text exactly, as
    // the tests look the button up by it.
    QString button;
    QStringList typed; // "field=text" for a new record; its first field first
};

// Each first field is typed as "Yeni", so a new record can be recognised in the first column next
// to K1, A1 and the others. A page added here is picked up by the loops in the data functions, but
// the table of headings in project_column_while_every_record_is_shown_data() needs its own row.
const QList<FiledPage> filed_pages = {
    {"Günlük Şantiye", "daily", "Kaydet", {"Tarih=Yeni"}},
    {"Keşif & Metraj", "metraj", "Kalem Ekle", {"Poz=Yeni", "Miktar=2", "Birim Fiyat=3"}},
    {"Hakediş", "hakedis", "Kaydet", {"Dönem=Yeni"}},
    {"Teklifler", "offers", "Teklif Kaydet", {"Teklif No=Yeni"}},
    {"Personel", "personnel", "Personel Kaydet", {"Ad Soyad=Yeni"}},
    {"Taşeronlar", "subcontractors", "Taşeron Kaydet", {"Firma=Yeni"}},
};

// Looks a page up by title and returns a reference into filed_pages, which stays valid for the
// whole run. An unknown title ends the program through qFatal, so a misspelt title in a data row
// cannot pass unnoticed.
const FiledPage &filed_page(const QString &title)
{
    for (const FiledPage &page : filed_pages)
        if (page.title == title)
            return page;
    qFatal("no page %s", qPrintable(title));
}

// The tests rely on this order: row 0 is Kadıköy, 1 is Ataşehir, 2 is Bornova. Bornova has no
// "proje_id" on purpose, to cover a project that gets its id later, and no record of records_of()
// belongs to it.
const char projects[] = R"([{"Proje Adı": "Kadıköy Konut", "proje_id": "kdk"},
                           {"Proje Adı": "Ataşehir Ofis", "proje_id": "ats"},
                           {"Proje Adı": "Bornova"}])";

// Four records, each of the first field `field`: "K1" of Kadıköy, "A1" of
// Ataşehir, "N1" of no project and "G1" filed under a project that is gone,
// with "K2" of Kadıköy again last.
QByteArray records_of(const QString &field)
{
    // Field names such as "Dönem" hold letters outside ASCII, so the JSON text is put together as
    // UTF-8 bytes.
    const QByteArray name = field.toUtf8();
    QByteArray text = "[";
    const QList<std::pair<const char *, const char *>> records = {
        {"K1", "kdk"}, {"A1", "ats"}, {"N1", nullptr}, {"G1", "gone"}, {"K2", "kdk"}};
    for (const auto &[first, id] : records) {
        // A size of 1 means that just the opening bracket is there, so the first record gets no
        // comma before it.
        if (text.size() > 1)
            text += ", ";
        text += "{\"" + name + "\": \"" + first + "\"";
        // A null id leaves the key out of the record altogether, which is different from an id
        // that names no project. For "Tarih" the list starts {"Tarih": "K1", "proje_id": "kdk"},
        // while N1 becomes {"Tarih": "N1"}.
        if (id)
            text += QByteArray(", \"proje_id\": \"") + id + "\"";
        text += "}";
    }
    return text + "]";
}

// Builds a whole data file: a base document whose project list is replaced by the three projects
// above and whose collection `key` is replaced by `entries`. Collections such as "offers" are not
// in the base and come in through set(). The text uses the line end that init() has set, so init()
// has to run first.
QByteArray data_file_with(const char *key, const QByteArray &entries)
{
    Json document =
        fixture_json(R"({"projects": [], "daily": [], "metraj": [], "hakedis": [], "dxf": [], "company": {}})");
    document.set("projects", fixture_json(projects));
    document.set(key, fixture_json(entries));
    return QByteArray::fromStdString(write_json(document, line_end()));
}

// Reads what the table displays, top to bottom, so the result reflects the project filter, the
// search and the order of the rows. An empty table gives an empty list.
QStringList first_column(const QTableView *table)
{
    QStringList texts;
    for (const QStringList &row : all_rows(table))
        texts.append(row.value(0));
    return texts;
}

// Takes the part before the equals sign of the first typed entry: "Tarih=Yeni" gives "Tarih". This
// is the field in which records_of() puts K1, A1 and the rest.
QString first_field(const FiledPage &page) { return page.typed.front().section(QLatin1Char('='), 0, 0); }

// The search is made below the given page, so a box of the same name on another page is not picked
// up.
QLineEdit *search_box(QWidget *page) { return page->findChild<QLineEdit *>(QStringLiteral("search")); }

// Returns a reference into the window's live document, so it shows later changes; a test that
// needs the earlier state has to copy it. The key must exist in the document, because the result
// of find() is dereferenced directly.
const Json &collection_of(const Main &window, const char *key) { return *window.d.find(key); }

// Shows the window on the page, ready for the keyboard.
QWidget *show_page(Main &window, const QString &title)
{
    // Returns null when there is no such page or when the window does not become active in time.
    // Callers check this before they send keys or edit cells, since key events need a window that
    // can hold the focus.
    QWidget *page = page_titled(window, title);
    if (!page)
        return nullptr;
    window.change(window.stack->indexOf(page));
    window.show();
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window))
        return nullptr;
    return page;
}

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot with a partner ending in
// _data runs once for each row of that partner, and init() and cleanup() enclose each of those
// runs, so no row sees the files of the one before.
class TestProjectPages : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void each_page_lists_the_chosen_projects_records_data();
    void each_page_lists_the_chosen_projects_records();
    void new_record_is_filed_under_the_chosen_project_data();
    void new_record_is_filed_under_the_chosen_project();
    void search_looks_within_the_project();
    void grand_total_of_the_project_and_of_the_search();
    void hakedis_totals_and_chart_of_the_project();
    void hakedis_cumulative_figures_follow_the_projects_data();
    void hakedis_cumulative_figures_follow_the_projects();
    void csv_has_the_projects_rows_only();
    void deleting_a_project_moves_its_records_to_no_project();
    void projects_page_lists_every_project_and_marks_the_chosen_one();
    void project_column_while_every_record_is_shown_data();
    void project_column_while_every_record_is_shown();
    void no_project_column_in_a_document_without_projects();
    void assigning_is_one_change_undone_at_once_data();
    void assigning_is_one_change_undone_at_once();
    void assigning_can_be_called_off();
    void assigning_only_on_pages_of_filed_records();
    void exports_name_the_project_data();
    void exports_name_the_project();

private:
    // The folder of the current run. Each test's windows are local to the test function and are
    // gone before cleanup() removes it.
    std::unique_ptr<ScratchDataFolder> scratch;
};

void TestProjectPages::init()
{
    // Set before any fixture is built, since data_file_with() asks for the current line end when
    // it writes.
    set_line_end("\n");
    scratch = std::make_unique<ScratchDataFolder>();
}

// Resetting here, and not just at the next init(), also releases the folder of the last run.
void TestProjectPages::cleanup() { scratch.reset(); }

// Five choices for each of the six pages. G1 carries the id "gone", which no project has, so it is
// expected among the records without a project together with N1, not hidden from view.
void TestProjectPages::each_page_lists_the_chosen_projects_records_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QStringList>("rows"); // the first column
    for (const FiledPage &page : filed_pages) {
        const QByteArray name = page.title.toUtf8();
        QTest::newRow(name + ", every record")
            << page.title << "Tüm projeler" << QStringList{"K1", "A1", "N1", "G1", "K2"};
        QTest::newRow(name + ", a project") << page.title << "Kadıköy Konut" << QStringList{"K1", "K2"};
        QTest::newRow(name + ", another") << page.title << "Ataşehir Ofis" << QStringList{"A1"};
        QTest::newRow(name + ", one without records") << page.title << "Bornova" << QStringList{};
        QTest::newRow(name + ", no project") << page.title << "Projesiz kayıtlar" << QStringList{"N1", "G1"};
    }
}

void TestProjectPages::each_page_lists_the_chosen_projects_records()
{
    QFETCH(QString, title);
    QFETCH(QString, choice);
    QFETCH(QStringList, rows);
    const FiledPage &filed = filed_page(title);
    // The file has to be in place before the window is made, because the window takes its document
    // from it at the start.
    scratch->write_data_file(data_file_with(filed.key, records_of(first_field(filed))));
    Main window;
    QWidget *page = page_titled(window, title);
    QVERIFY(page);
    // The table pointer is fetched once and used after both choices, so the test also relies on a
    // page keeping its table when the project changes.
    QTableView *table = record_table_of(page);
    // Away to another project first, so that the choice is a change.
    QVERIFY(choose_project(window, choice == QStringLiteral("Bornova") ? "Kadıköy Konut" : "Bornova"));
    QVERIFY(choose_project(window, choice));
    QCOMPARE(first_column(table), rows);
    // Chosen again at the next start.
    Main again;
    // The second window is given no choice and must still show the same rows. The first window is
    // alive at this point, so the choice has to be stored when it is made, not when the window
    // closes.
    QCOMPARE(first_column(record_table_of(page_titled(again, title))), rows);
}

// The new record is expected last in each list. While every record is shown there is no project to
// file it under, so its id is expected to be empty, just as under "Projesiz kayıtlar".
void TestProjectPages::new_record_is_filed_under_the_chosen_project_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QString>("id"); // of the new record; empty for none
    QTest::addColumn<QStringList>("rows");
    for (const FiledPage &page : filed_pages) {
        const QByteArray name = page.title.toUtf8();
        QTest::newRow(name + ", a project") << page.title << "Ataşehir Ofis"
                                            << "ats" << QStringList{"A1", "Yeni"};
        QTest::newRow(name + ", no project")
            << page.title << "Projesiz kayıtlar" << QString() << QStringList{"N1", "G1", "Yeni"};
        QTest::newRow(name + ", every record")
            << page.title << "Tüm projeler" << QString() << QStringList{"K1", "A1", "N1", "G1", "K2", "Yeni"};
    }
    // The project gets its id when it is chosen, at the end of its record.
    QTest::newRow("a project without an id yet") << "Günlük Şantiye"
                                                 << "Bornova"
                                                 << "<new>" << QStringList{"Yeni"};
}

void TestProjectPages::new_record_is_filed_under_the_chosen_project()
{
    QFETCH(QString, title);
    QFETCH(QString, choice);
    QFETCH(QString, id);
    QFETCH(QStringList, rows);
    const FiledPage &filed = filed_page(title);
    scratch->write_data_file(data_file_with(filed.key, records_of(first_field(filed))));
    Main window;
    QWidget *page = page_titled(window, title);
    QTableView *table = record_table_of(page);
    // A window started on a fresh folder already shows every record, so for that row there is
    // nothing to choose.
    if (choice != QStringLiteral("Tüm projeler"))
        QVERIFY(choose_project(window, choice));
    // "<new>" stands for an id that is not known when the data row is written. It is read from
    // Bornova's record after choose_project(), which is what makes the window give the project an
    // id, and then replaces the placeholder for the comparisons below.
    if (id == QStringLiteral("<new>")) {
        const Json &bornova = collection_of(window, "projects").items()[2];
        // The id must be appended after the existing members, so that the order of the fields
        // already in the record does not change.
        QCOMPARE(bornova.members().back().first, std::string("proje_id"));
        id = QString::fromStdString(project_id_of(bornova));
        QVERIFY(!id.isEmpty());
    }
    type_into(page, filed.typed);
    // Made before the click, so that it can catch a box the save brings up. Saving is expected to
    // ask and report nothing; if a box does appear, its summary becomes the failure message.
    BoxRecorder catcher(BoxRecorder::FileDialogs::Cancel);
    button_labelled(page, filed.button)->click();
    QVERIFY2(catcher.boxes().isEmpty(), qPrintable(catcher.summary()));
    QCOMPARE(first_column(table), rows);

    // New records go to the end of the collection, so the last item is the one just saved.
    const Json &added = collection_of(window, filed.key).items().back();
    // project_id_of() gives an empty string for a record without the key, which is how the rows
    // with no expected id are checked.
    QCOMPARE(QString::fromStdString(project_id_of(added)), id);
    if (!id.isEmpty())
        QCOMPARE(added.members().back().first, std::string("proje_id"));
    const std::optional<Json> on_file = json_of(scratch->read_data_file());
    // Compares the parsed file with the document in memory: the save must have reached the disk by
    // now, without waiting for the window to close.
    QVERIFY(on_file && *on_file == window.d);
}

// The project and the search narrow the same list together, and each must survive a change of the
// other. The texts mix "Beton", "BETON" and "beton" to show that case does not matter.
void TestProjectPages::search_looks_within_the_project()
{
    scratch->write_data_file(data_file_with("daily", R"([{"Tarih": "1", "Yapılan İş": "Beton döküm", "proje_id": "kdk"},
                     {"Tarih": "2", "Yapılan İş": "BETON kalıp", "proje_id": "ats"},
                     {"Tarih": "3", "Yapılan İş": "Kazı", "proje_id": "kdk"},
                     {"Tarih": "4", "Yapılan İş": "beton perde", "proje_id": "kdk"}])"));
    Main window;
    QWidget *page = page_titled(window, QStringLiteral("Günlük Şantiye"));
    QTableView *table = record_table_of(page);
    search_box(page)->setText(QStringLiteral("beton"));
    // With every project shown, "beton" finds records 1, 2 and 4. Choosing Kadıköy then drops
    // record 2, which is Ataşehir's, while the search text stays in force.
    QCOMPARE(first_column(table), QStringList({"1", "2", "4"}));
    QVERIFY(choose_project(window, QStringLiteral("Kadıköy Konut")));
    QCOMPARE(first_column(table), QStringList({"1", "4"}));
    search_box(page)->setText(QStringLiteral("kazı"));
    QCOMPARE(first_column(table), QStringList({"3"}));
    search_box(page)->clear();
    // Clearing the search brings back the project's three records, not all four: record 2 must
    // stay out.
    QCOMPARE(first_column(table), QStringList({"1", "3", "4"}));
    QVERIFY(choose_project(window, QStringLiteral("Ataşehir Ofis")));
    search_box(page)->setText(QStringLiteral("kazı"));
    // The one "Kazı" record belongs to Kadıköy, so the same search that found it there finds
    // nothing under Ataşehir.
    QCOMPARE(first_column(table), QStringList());
}

// The label gives the total of the project, and adds the total of the rows shown when a search
// makes the two differ.
void TestProjectPages::grand_total_of_the_project_and_of_the_search()
{
    scratch->write_data_file(data_file_with(
        "metraj",
        R"([{"Poz": "1", "Tanım": "Beton", "Miktar": "2", "Birim Fiyat": "100", "Toplam": 200.0, "proje_id": "kdk"},
            {"Poz": "2", "Tanım": "Demir", "Miktar": "1", "Birim Fiyat": "5000", "Toplam": 5000.0, "proje_id": "ats"},
            {"Poz": "3", "Tanım": "Beton", "Miktar": "3", "Birim Fiyat": "10", "Toplam": 30.0, "proje_id": "kdk"},
            {"Poz": "4", "Tanım": "Kalıp", "Miktar": "1", "Birim Fiyat": "7", "Toplam": 7.0, "proje_id": "kdk"},
            {"Poz": "5", "Tanım": "Beton", "Miktar": "1", "Birim Fiyat": "1", "Toplam": 1.0}])"));
    Main window;
    QWidget *page = page_titled(window, QStringLiteral("Keşif & Metraj"));
    auto *total = page->findChild<QLabel *>(QStringLiteral("grandTotal"));
    QVERIFY(total);
    // All five items: 200 + 5.000 + 30 + 7 + 1 = 5.238.
    QCOMPARE(total->text(), QStringLiteral("Genel Toplam: 5.238,00"));
    QVERIFY(choose_project(window, QStringLiteral("Kadıköy Konut")));
    QCOMPARE(total->text(), QStringLiteral("Genel Toplam: 237,00"));
    search_box(page)->setText(QStringLiteral("beton"));
    // Kadıköy's items come to 200 + 30 + 7 = 237. The search leaves out the "Kalıp" item of 7, so
    // 230 is shown beside the total, which itself does not follow the search.
    QCOMPARE(total->text(), QStringLiteral("Genel Toplam: 237,00 · Gösterilen: 230,00"));
    QVERIFY(choose_project(window, QStringLiteral("Projesiz kayıtlar")));
    // The search for "beton" is still on, but the one item without a project matches it. Shown and
    // total are then equal, and the second figure is left off.
    QCOMPARE(total->text(), QStringLiteral("Genel Toplam: 1,00"));

    // An item added under the project counts in its total at once.
    search_box(page)->clear();
    QVERIFY(choose_project(window, QStringLiteral("Ataşehir Ofis")));
    type_into(page, {"Poz=6", "Miktar=2", "Birim Fiyat=0,5"});
    BoxRecorder catcher(BoxRecorder::FileDialogs::Cancel);
    button_labelled(page, QStringLiteral("Kalem Ekle"))->click();
    // The new item comes to 2 × 0,5 = 1, on top of Ataşehir's 5.000. The price is typed with a
    // decimal comma.
    QCOMPARE(total->text(), QStringLiteral("Genel Toplam: 5.001,00"));
}

// Unlike the grand total of the bill page, these totals follow the search as well as the project.
void TestProjectPages::hakedis_totals_and_chart_of_the_project()
{
    scratch->write_data_file(
        data_file_with("hakedis", R"([{"Dönem": "Ocak", "İmalat Tutarı": "1000", "KDV %": "20", "proje_id": "kdk"},
                       {"Dönem": "Ocak", "İmalat Tutarı": "5000", "KDV %": "20", "proje_id": "ats"},
                       {"Dönem": "Şubat", "İmalat Tutarı": "2000", "KDV %": "20", "proje_id": "kdk"}])"));
    Main window;
    QWidget *page = page_titled(window, QStringLiteral("Hakediş"));
    auto *totals = page->findChild<QLabel *>(QStringLiteral("hakedisTotals"));
    QVERIFY(totals);
    // 1.000 + 5.000 + 2.000 = 8.000, with 20 % KDV making 1.600. The comparisons use startsWith
    // because the label may go on with further figures that are not the subject here.
    QVERIFY(totals->text().startsWith(QStringLiteral("Toplam İmalat: 8.000,00 · Toplam KDV: 1.600,00")));
    QVERIFY(choose_project(window, QStringLiteral("Kadıköy Konut")));
    QVERIFY2(totals->text().startsWith(QStringLiteral("Toplam İmalat: 3.000,00 · Toplam KDV: 600,00")),
             qPrintable(totals->text()));
    search_box(page)->setText(QStringLiteral("şubat"));
    // Of Kadıköy's two records just Şubat is left by the search: 2.000, with 400 KDV.
    QVERIFY2(totals->text().startsWith(QStringLiteral("Toplam İmalat: 2.000,00 · Toplam KDV: 400,00")),
             qPrintable(totals->text()));
    QVERIFY(choose_project(window, QStringLiteral("Ataşehir Ofis")));
    // The search for "şubat" is still set and Ataşehir has a record for Ocak alone, so no row is
    // left. The totals must fall to zero and not keep the figures of the previous choice.
    QCOMPARE(record_table_of(page)->model()->rowCount(), 0);
    QVERIFY2(totals->text().startsWith(QStringLiteral("Toplam İmalat: 0,00")), qPrintable(totals->text()));
}

void TestProjectPages::hakedis_cumulative_figures_follow_the_projects_data()
{
    // Row in the projects table: 0 is Kadıköy, which has two of the records, and 1 is Ataşehir,
    // which has none here.
    QTest::addColumn<int>("project_row");
    QTest::addColumn<QString>("change");
    // The amount expected from earlier records. With Kadıköy deleted it is 4.000 + 1.000 = 5.000,
    // because its records then count with Aralık as records of no project.
    QTest::addColumn<QString>("before");

    // Şubat of Kadıköy after Ocak of Kadıköy (1.000,00), or after every
    // record of no project (Aralık's 4.000,00 and, once Kadıköy is gone,
    // Ocak's too).
    QTest::newRow("project renamed") << 0 << "rename" << "1.000,00";
    QTest::newRow("other project renamed") << 1 << "rename" << "1.000,00";
    QTest::newRow("project without records deleted") << 1 << "delete" << "1.000,00";
    QTest::newRow("project deleted, its records kept") << 0 << "delete" << "5.000,00";
    QTest::newRow("that deletion undone") << 0 << "delete, undo" << "1.000,00";
}

// The cumulative figures of a record count the records of its project
// before it, which a change of the projects may change.
void TestProjectPages::hakedis_cumulative_figures_follow_the_projects()
{
    QFETCH(int, project_row);
    QFETCH(QString, change);
    QFETCH(QString, before);

    scratch->write_data_file(
        data_file_with("hakedis", R"([{"Dönem": "Aralık", "İmalat Tutarı": "4000", "KDV %": "20"},
                       {"Dönem": "Ocak", "İmalat Tutarı": "1000", "KDV %": "20", "proje_id": "kdk"},
                       {"Dönem": "Şubat", "İmalat Tutarı": "2000", "KDV %": "20", "proje_id": "kdk"}])"));
    Main window;
    QWidget *hakedis = page_titled(window, QStringLiteral("Hakediş"));
    QTableView *payments = record_table_of(hakedis);
    auto *card = hakedis->findChild<HakedisCard *>();
    QVERIFY(payments && card);
    // No project is chosen, so the table has the three records in document order and row 2 is
    // Şubat.
    payments->setCurrentIndex(payments->model()->index(2, 0));
    // The first text joins its figures with "|": the amount of the earlier records, then the
    // record's own. Ocak's 1.000 counts here and Aralık's 4.000 does not, as it belongs to no
    // project.
    QVERIFY(card->cumulative_texts().value(0).startsWith(QStringLiteral("1.000,00|2.000,00|")));

    QWidget *projects = show_page(window, QStringLiteral("Projeler"));
    QVERIFY(projects);
    QTableView *table = record_table_of(projects);
    if (change == QLatin1String("rename")) {
        QVERIFY(edit_cell(table, project_row, 0, QStringLiteral("Yeni Ad")));
    } else {
        select_rows(table, {project_row});
        // Deleting a project that has records offers a button to delete just the project, while
        // one without records gets a plain "Sil". The answer must be prepared before trigger(),
        // which does not return while the box is open.
        const auto question = answer_next_message_box(
            project_row == 0 ? QStringLiteral("Yalnızca Projeyi Sil") : QStringLiteral("Sil"));
        menu_entry(table, QStringLiteral("Seçili Kayıtları Sil"))->trigger();
        QVERIFY(question->seen);
        // The row "delete, undo" goes through the same deletion first and then takes it back,
        // which must restore the records' project as well as the project itself.
        if (change.endsWith(QLatin1String("undo")))
            menu_entry(table, QStringLiteral("Geri Al"))->trigger();
    }
    // Şubat is selected again, so that the figures read are those of this record whatever the
    // change did to the selection. Its row is still 2, as all records are shown.
    payments->setCurrentIndex(payments->model()->index(2, 0));
    QVERIFY2(card->cumulative_texts().value(0).startsWith(before + QStringLiteral("|2.000,00|")),
             qPrintable(card->cumulative_texts().join(QLatin1Char('\n'))));
}

// The export is expected to contain the filtered rows, so of the five records just K1 and K2 may
// appear.
void TestProjectPages::csv_has_the_projects_rows_only()
{
    scratch->write_data_file(data_file_with("offers", records_of(QStringLiteral("Teklif No"))));
    Main window;
    QWidget *page = page_titled(window, QStringLiteral("Teklifler"));
    QVERIFY(choose_project(window, QStringLiteral("Kadıköy Konut")));
    QTemporaryDir folder;
    const QString target = QDir(folder.path()).filePath(QStringLiteral("teklifler.csv"));
    const BoxRecorder boxes;
    // Prepared before the click, since the file dialog opens while the click is being handled.
    const auto dialog = answer_next_file_dialog(target);
    button_labelled(page, QStringLiteral("Excel CSV Çıktı"))->click();
    QVERIFY(dialog->seen);
    const QList<QByteArray> lines = bytes_of(target).split('\n');
    // Splitting text that ends in a line end gives one more, empty piece: headings, K1, K2 and ""
    // make 4. A stray record would raise the count.
    QCOMPARE(lines.size(), 4); // the headings, two rows, the end of the last line
    QVERIFY(lines[1].startsWith("K1;"));
    QVERIFY(lines[2].startsWith("K2;"));
}

// The daily page stays on the records of no project during the deletion, so the test also checks
// that an open list takes in the freed record without a new choice.
void TestProjectPages::deleting_a_project_moves_its_records_to_no_project()
{
    scratch->write_data_file(data_file_with("daily", records_of(QStringLiteral("Tarih"))));
    Main window;
    QWidget *daily = page_titled(window, QStringLiteral("Günlük Şantiye"));
    QVERIFY(choose_project(window, QStringLiteral("Projesiz kayıtlar")));
    QCOMPARE(first_column(record_table_of(daily)), QStringList({"N1", "G1"}));

    QWidget *register_page = page_titled(window, QStringLiteral("Projeler"));
    QTableView *projects_table = record_table_of(register_page);
    // Row 1 is Ataşehir, whose one daily record is A1.
    select_rows(projects_table, {1});
    BoxRecorder catcher(BoxRecorder::FileDialogs::Cancel);
    // The answers are matched by the title of the box and must be registered before the menu entry
    // is triggered. The second one picks the button that keeps the project's records.
    catcher.answer(QStringLiteral("Kayıt Sil"), QStringLiteral("Sil"));
    catcher.answer(QStringLiteral("Proje Sil"), QStringLiteral("Yalnızca Projeyi Sil"));
    menu_entry(projects_table, QStringLiteral("Seçili Kayıtları Sil"))->trigger();
    QCOMPARE(collection_of(window, "projects").items().size(), std::size_t{2});
    // Ataşehir's record is one of no project now.
    QCOMPARE(first_column(record_table_of(daily)), QStringList({"A1", "N1", "G1"}));
    // A list showing A1 would not be enough proof, because G1 is listed there too while it still
    // carries an unknown id. The record's own id must be gone.
    QCOMPARE(project_id_of(collection_of(window, "daily").items()[1]), std::string());
}

// The project choice filters the record pages, but the projects page itself must go on listing all
// three projects.
void TestProjectPages::projects_page_lists_every_project_and_marks_the_chosen_one()
{
    scratch->write_data_file(data_file_with("daily", records_of(QStringLiteral("Tarih"))));
    Main window;
    QVERIFY(choose_project(window, QStringLiteral("Kadıköy Konut")));
    QTableView *table = record_table_of(page_titled(window, QStringLiteral("Projeler")));
    QCOMPARE(first_column(table), QStringList({"Kadıköy Konut", "Ataşehir Ofis", "Bornova"}));
    // The chosen project is marked.
    const auto marks = [table] {
        QStringList tips;
        for (int row = 0; row < table->model()->rowCount(); ++row)
            tips.append(table->model()->index(row, 0).data(Qt::ToolTipRole).toString());
        return tips;
    };
    QCOMPARE(marks(), QStringList({"Seçili proje", "", ""}));
    QVERIFY(choose_project(window, QStringLiteral("Bornova")));
    QCOMPARE(marks(), QStringList({"", "", "Seçili proje"}));
    // Showing every record means that no project is chosen, so the mark must go away and not stay
    // on Bornova.
    QVERIFY(choose_project(window, QStringLiteral("Tüm projeler")));
    QCOMPARE(marks(), QStringList({"", "", ""}));
}

void TestProjectPages::project_column_while_every_record_is_shown_data()
{
    QTest::addColumn<QString>("title");
    // The page's own headings in order, without the project column. The test adds "Proje" where it
    // expects it, so each list serves both cases.
    QTest::addColumn<QStringList>("fields");
    QTest::newRow("daily") << "Günlük Şantiye" << QStringList{"Tarih", "Hava", "Personel", "Makine", "Yapılan İş"};
    QTest::newRow("metraj") << "Keşif & Metraj"
                            << QStringList{"Poz", "Tanım", "Birim", "Miktar", "Birim Fiyat", "Toplam"};
    QTest::newRow("hakedis") << "Hakediş" << QStringList{"Dönem",     "İmalat Tutarı", "KDV %",
                                                         "Teminat %", "Diğer Kesinti", "Net Ödeme"};
    QTest::newRow("offers") << "Teklifler"
                            << QStringList{"Teklif No", "Müşteri", "İş Tanımı", "Tutar", "Durum", "Tarih"};
    QTest::newRow("personnel") << "Personel"
                               << QStringList{"Ad Soyad", "Görev", "Telefon", "Şantiye", "Giriş Tarihi", "Durum"};
    QTest::newRow("subcontractors") << "Taşeronlar" << QStringList{"Firma",   "Yetkili",         "İş Kapsamı",
                                                                   "Telefon", "Sözleşme Tutarı", "Durum"};
}

// The project column is of use while records of different projects stand together. It is expected
// to disappear once the list is narrowed, either to one project or to the records without any.
void TestProjectPages::project_column_while_every_record_is_shown()
{
    QFETCH(QString, title);
    QFETCH(QStringList, fields);
    const FiledPage &filed = filed_page(title);
    scratch->write_data_file(data_file_with(filed.key, records_of(first_field(filed))));
    Main window;
    QWidget *page = page_titled(window, title);
    QTableView *table = record_table_of(page);
    // In the order K1, A1, N1, G1, K2. G1's id belongs to no project, so its cell is as empty as
    // that of N1.
    const QStringList projects_shown = {"Kadıköy Konut", "Ataşehir Ofis", "", "", "Kadıköy Konut"};
    // Relies on the project column being the last one. While a project is chosen the last cell is
    // an ordinary field, so this is called with every record shown.
    const auto project_cells = [table] {
        QStringList cells;
        for (const QStringList &row : all_rows(table))
            cells.append(row.last());
        return cells;
    };
    QCOMPARE(headings(table), fields + QStringList{"Proje"});
    QCOMPARE(project_cells(), projects_shown);
    // Columns count from 0, so index fields.size() is the one right after the page's own fields.
    // The cell shows a project's name, whereas the record stores an id, so it must not be
    // editable.
    QVERIFY(!(table->model()->flags(table->model()->index(0, fields.size())) & Qt::ItemIsEditable));

    QVERIFY(choose_project(window, QStringLiteral("Kadıköy Konut")));
    QCOMPARE(headings(table), fields);
    QVERIFY(choose_project(window, QStringLiteral("Projesiz kayıtlar")));
    QCOMPARE(headings(table), fields);
    QVERIFY(choose_project(window, QStringLiteral("Tüm projeler")));
    QCOMPARE(headings(table), fields + QStringList{"Proje"});

    // A rename shows at once.
    QWidget *register_page = page_titled(window, QStringLiteral("Projeler"));
    window.change(window.stack->indexOf(register_page));
    window.show();
    // The window has to be on screen before a cell is edited on the projects page.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTableView *register_table = record_table_of(register_page);
    BoxRecorder catcher(BoxRecorder::FileDialogs::Cancel);
    QVERIFY(edit_cell(register_table, 0, 0, QStringLiteral("Kadıköy Konut Projesi")));
    // Both of Kadıköy's records show the new name, as they refer to the project by id and the name
    // is looked up.
    QCOMPARE(project_cells(), QStringList({"Kadıköy Konut Projesi", "Ataşehir Ofis", "", "", "Kadıköy Konut Projesi"}));
    QVERIFY2(catcher.boxes().isEmpty(), qPrintable(catcher.summary()));
}

// A project without an id does not bring the column by itself: nothing could be filed under it
// yet. The file also lacks most collections, which the window must accept.
void TestProjectPages::no_project_column_in_a_document_without_projects()
{
    scratch->write_data_file(QByteArray(R"({"projects": [{"Proje Adı": "Okul"}], "daily": [{"Tarih": "1"}]})"));
    Main window;
    QTableView *table = record_table_of(page_titled(window, QStringLiteral("Günlük Şantiye")));
    QCOMPARE(headings(table), QStringList({"Tarih", "Hava", "Personel", "Makine", "Yapılan İş"}));
    // Once a project was chosen, its id makes the document one with projects.
    QVERIFY(choose_project(window, QStringLiteral("Okul")));
    QVERIFY(choose_project(window, QStringLiteral("Tüm projeler")));
    // Choosing "Okul" gave it an id, and that stays when every record is shown again. The column
    // now appears although the one record is still without a project.
    QCOMPARE(headings(table), QStringList({"Tarih", "Hava", "Personel", "Makine", "Yapılan İş", "Proje"}));
}

void TestProjectPages::assigning_is_one_change_undone_at_once_data()
{
    // The selected rows count in the filtered list, while the expected ids cover all five stored
    // records. Under "Projesiz kayıtlar", rows 0 and 1 are N1 and G1, which are items 2 and 3 of
    // the document.
    QTest::addColumn<QString>("choice");  // in the sidebar
    QTest::addColumn<QList<int>>("rows"); // selected
    QTest::addColumn<QString>("entry");   // picked
    // The entry the picker starts on: the project of the selected records, or "Projesiz" for
    // records without one, and for G1, whose project is gone.
    QTest::addColumn<QString>("preselected");
    QTest::addColumn<QStringList>("ids");   // of the five records afterwards
    QTest::addColumn<QStringList>("shown"); // afterwards
    QTest::newRow("every record, two to a project")
        << "Tüm projeler" << QList<int>{2, 3} << "Ataşehir Ofis"
        << "Projesiz" << QStringList{"kdk", "ats", "ats", "ats", "kdk"} << QStringList{"K1", "A1", "N1", "G1", "K2"};
    QTest::newRow("a project's record to none")
        << "Kadıköy Konut" << QList<int>{0} << "Projesiz"
        << "Kadıköy Konut" << QStringList{"", "ats", "", "gone", "kdk"} << QStringList{"K2"};
    // Both records leave the filtered list, so nothing is shown afterwards. Both must get the same
    // new id, the one Bornova receives through the assignment.
    QTest::newRow("no project's records to one without an id yet")
        << "Projesiz kayıtlar" << QList<int>{0, 1} << "Bornova"
        << "Projesiz" << QStringList{"kdk", "ats", "<new>", "<new>", "kdk"} << QStringList{};
}

// Follows an assignment through the picker, the document, the table and the file, then takes it
// back and makes it again from the keyboard.
void TestProjectPages::assigning_is_one_change_undone_at_once()
{
    QFETCH(QString, choice);
    QFETCH(QList<int>, rows);
    QFETCH(QString, entry);
    QFETCH(QString, preselected);
    QFETCH(QStringList, ids);
    QFETCH(QStringList, shown);
    scratch->write_data_file(data_file_with("daily", records_of(QStringLiteral("Tarih"))));
    Main window;
    QWidget *page = show_page(window, QStringLiteral("Günlük Şantiye"));
    QVERIFY(page);
    QTableView *table = record_table_of(page);
    if (choice != QStringLiteral("Tüm projeler"))
        QVERIFY(choose_project(window, choice));
    // A copy, not a reference: the document changes below and this state is needed to check the
    // undo.
    const Json before = collection_of(window, "daily");
    const QStringList shown_before = first_column(table);

    select_rows(table, rows);
    // Prepared before the menu entry is triggered, because the picker opens inside trigger().
    const auto picker = answer_next_picker(entry);
    BoxRecorder catcher(BoxRecorder::FileDialogs::Cancel);
    menu_entry(table, QStringLiteral("Projeye Ata…"))->trigger();
    QVERIFY(picker->seen);
    QCOMPARE(picker->title, QStringLiteral("Projeye Ata"));
    // "Projesiz" comes first, then the projects in the order of the document. Bornova is offered
    // although it has no id yet.
    QCOMPARE(picker->entries, QStringList({"Projesiz", "Kadıköy Konut", "Ataşehir Ofis", "Bornova"}));
    QCOMPARE(picker->preselected, preselected);
    QVERIFY2(catcher.boxes().isEmpty(), qPrintable(catcher.summary()));

    // Read after the assignment, as Bornova may have received its id just now. In the other rows
    // it is still empty.
    const std::string bornova = project_id_of(collection_of(window, "projects").items()[2]);
    QStringList stored;
    for (const Json &record : collection_of(window, "daily").items()) {
        const std::string id = project_id_of(record);
        // The check for an empty id is needed because Bornova's own id may be empty too. Without
        // it, records of no project would compare equal to it and be reported as "<new>".
        stored.append(!id.empty() && id == bornova ? QStringLiteral("<new>") : QString::fromStdString(id));
        if (!id.empty())
            QCOMPARE(record.members().back().first, std::string("proje_id"));
    }
    QCOMPARE(stored, ids);
    QCOMPARE(first_column(table), shown);
    std::optional<Json> on_file = json_of(scratch->read_data_file());
    QVERIFY(on_file && *on_file == window.d);

    // One undo takes the whole assignment back, one redo makes it again.
    window.activateWindow();
    // The shortcuts below need an active window and the focus in the table, which the picker had
    // taken in the meantime.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    table->setFocus();
    QTest::keyClick(table, Qt::Key_Z, Qt::ControlModifier);
    // Two records may have been changed, yet a single undo must restore them all. The comparison
    // covers the records alone, not whether Bornova keeps the id it was given.
    QVERIFY(collection_of(window, "daily") == before);
    QCOMPARE(first_column(table), shown_before);
    on_file = json_of(scratch->read_data_file());
    // The undo must be written to the file as well, or the next start would bring the assignment
    // back.
    QVERIFY(on_file && *on_file == window.d);
    QTest::keyClick(table, Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(first_column(table), shown);
    // Comparing the rows shown would not be enough: while every record is listed, the first column
    // reads the same before and after an assignment.
    QVERIFY(!(collection_of(window, "daily") == before));
    QVERIFY2(catcher.boxes().isEmpty(), qPrintable(catcher.summary()));
}

// Leaving the picker without a choice must change nothing in the file and leave no step to undo.
void TestProjectPages::assigning_can_be_called_off()
{
    const QByteArray start = data_file_with("daily", records_of(QStringLiteral("Tarih")));
    scratch->write_data_file(start);
    Main window;
    QWidget *page = show_page(window, QStringLiteral("Günlük Şantiye"));
    QTableView *table = record_table_of(page);
    QAction *assign = menu_entry(table, QStringLiteral("Projeye Ata…"));
    QVERIFY(assign);
    // Nothing is selected yet, so there is no record to assign. The same action object is checked
    // again after a row is selected, so its state has to follow the selection.
    QVERIFY(!assign->isEnabled());
    select_rows(table, {2});
    QVERIFY(assign->isEnabled());
    const auto picker = answer_next_picker(QString());
    assign->trigger();
    QVERIFY(picker->seen);
    // Compared byte for byte, so a rewrite of the same data in another layout would fail too.
    QCOMPARE(scratch->read_data_file(), start);
    // Nothing to undo.
    QVERIFY(!menu_entry(table, QStringLiteral("Geri Al"))->isEnabled());
}

// menu_entry() gives null for an entry that is not in the menu, and that is what tells the
// projects page from the pages whose records can be filed.
void TestProjectPages::assigning_only_on_pages_of_filed_records()
{
    scratch->write_data_file(data_file_with("daily", records_of(QStringLiteral("Tarih"))));
    Main window;
    QVERIFY(
        !menu_entry(record_table_of(page_titled(window, QStringLiteral("Projeler"))), QStringLiteral("Projeye Ata…")));
    for (const FiledPage &filed : filed_pages)
        QVERIFY2(menu_entry(record_table_of(page_titled(window, filed.title)), QStringLiteral("Projeye Ata…")),
                 qPrintable(filed.title));
}

void TestProjectPages::exports_name_the_project_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("choice");
    // Expected without its extension, as the test adds ".csv" and ".pdf". The name is in lower
    // case with plain letters and underscores: "Keşif & Metraj" with "Kadıköy Konut" gives
    // kesif_metraj_kadikoy_konut. With every record shown there is no project part.
    QTest::addColumn<QString>("name");     // proposed for the CSV
    QTest::addColumn<QString>("heading");  // the PDF's title line
    QTest::addColumn<QStringList>("rows"); // the first cells of its rows
    QTest::newRow("bill of a project") << "Keşif & Metraj"
                                       << "Kadıköy Konut"
                                       << "kesif_metraj_kadikoy_konut"
                                       << "Keşif & Metraj — Kadıköy Konut" << QStringList{"K1", "K2"};
    QTest::newRow("daily log of no project") << "Günlük Şantiye"
                                             << "Projesiz kayıtlar"
                                             << "gunluk_santiye_projesiz_kayitlar"
                                             << "Günlük Şantiye — Projesiz kayıtlar" << QStringList{"N1", "G1"};
    QTest::newRow("offers of every project") << "Teklifler"
                                             << "Tüm projeler"
                                             << "teklifler"
                                             << "Teklifler" << QStringList{"K1", "A1", "N1", "G1", "K2"};
}

void TestProjectPages::exports_name_the_project()
{
    QFETCH(QString, title);
    QFETCH(QString, choice);
    QFETCH(QString, name);
    QFETCH(QString, heading);
    QFETCH(QStringList, rows);
    // Reading the PDF back needs tools that may not be installed. The check comes first, so
    // without them the whole row is skipped, the CSV part included.
    if (const QString missing = missing_pdf_tools(); !missing.isEmpty())
        QSKIP(qPrintable(missing));
    const FiledPage &filed = filed_page(title);
    scratch->write_data_file(data_file_with(filed.key, records_of(first_field(filed))));
    Main window;
    QWidget *page = page_titled(window, title);
    if (choice != QStringLiteral("Tüm projeler"))
        QVERIFY(choose_project(window, choice));
    QTemporaryDir folder;
    const BoxRecorder boxes;

    // Saved under a fixed name of the test's own; the name the program proposes is compared
    // separately below.
    const QString csv = QDir(folder.path()).filePath(QStringLiteral("tablo.csv"));
    const auto csv_dialog = answer_next_file_dialog(csv);
    button_labelled(page, QStringLiteral("Excel CSV Çıktı"))->click();
    QVERIFY(csv_dialog->seen);
    QCOMPARE(csv_dialog->proposed_name, name + QStringLiteral(".csv"));

    const QString pdf = QDir(folder.path()).filePath(QStringLiteral("tablo.pdf"));
    const auto pdf_dialog = answer_next_file_dialog(pdf);
    button_labelled(page, QStringLiteral("PDF Çıktı"))->click();
    QVERIFY(pdf_dialog->seen);
    QCOMPARE(pdf_dialog->proposed_name, name + QStringLiteral(".pdf"));
    QString error;
    // A failure to read the file is reported through `error`, which is checked before the pages so
    // that the message says what went wrong.
    const QList<PdfPage> pages = pdf_pages(pdf, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(!pages.isEmpty());
    QVERIFY2(pages[0].line_starting(heading), qPrintable(heading));
    QStringList firsts;
    for (const PdfLine &line : pages[0].lines)
        for (const QString first : {"K1", "K2", "A1", "N1", "G1"})
            if (line.text.startsWith(first + QLatin1Char(' ')) || line.text == first)
                firsts.append(first);
    QCOMPARE(firsts, rows);
}

// Supplies main() with the application object that the widgets need. The .moc file is included
// after it because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestProjectPages)
#include "test_project_pages.moc"
