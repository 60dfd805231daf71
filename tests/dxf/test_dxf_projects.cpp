// The DXF page with projects: an import under a chosen project replaces
// only that project's take-off, each project shows its own when chosen, and
// with every record shown an import is what it always was.
#include "core/json.h"
#include "core/line_end.h"
#include "dxf/drawing/drawing_view.h"
#include "tests/support/page_probe.h"
#include "tests/support/test_support.h"
#include "window/main_window.h"

#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

const QString page_title = QStringLiteral("AutoCAD DXF Metraj");

// A LINE 5 long on Duvar and an INSERT on Kapi.
const QByteArray drawing = "0\nLINE\n8\nDuvar\n10\n0\n20\n0\n11\n3\n21\n4\n0\nINSERT\n8\nKapi\n0\nEOF\n";

// Two projects with a take-off each, one of no project and one under a
// project that is gone.
const char *const document_text = R"({
  "projects": [
    {"Proje Adı": "Kadıköy Konut", "proje_id": "kdk1"},
    {"Proje Adı": "Ankara Okul", "proje_id": "ank2"}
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
    QByteArray tail = id ? QByteArray(R"(, "proje_id": ")") + id + "\"" : QByteArray();
    return R"({"Layer": "Duvar", "Toplam Uzunluk": 5.0, "Kapalı Alan": 0.0, "Blok Adedi": 0)" + tail + "}, "
           + R"({"Layer": "Kapi", "Toplam Uzunluk": 0.0, "Kapalı Alan": 0.0, "Blok Adedi": 1)" + tail + "}";
}

QByteArray record_of(const char *layer, double length, const char *id)
{
    QByteArray text = QByteArray(R"({"Layer": ")") + layer + R"(", "Toplam Uzunluk": )"
                      + QByteArray::number(length, 'f', 1) + R"(, "Kapalı Alan": 0.0, "Blok Adedi": 0)";
    if (id)
        text += QByteArray(R"(, "proje_id": ")") + id + "\"";
    return text + "}";
}

Json document_choosing(const char *choice)
{
    Json document = fixture_json(document_text);
    if (choice)
        document.set("tarvelo", fixture_json(QByteArray(R"({"secili_proje": ")") + choice + "\"}"));
    return document;
}

QByteArray file_of(const Json &document) { return QByteArray::fromStdString(write_json(document, line_end())); }

QByteArray file_with_dxf(Json document, const QByteArray &records)
{
    document.set("dxf", fixture_json("[" + records + "]"));
    return file_of(document);
}

QStringList layers_shown(const QTableView *table)
{
    QStringList layers;
    for (const QStringList &row : all_rows(table))
        layers.append(row.value(0));
    return layers;
}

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
    window.change(window.stack->indexOf(shown.page));
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return {};
    return shown;
}

} // namespace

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

private:
    std::unique_ptr<ScratchDataFolder> scratch;
    std::unique_ptr<QTemporaryDir> drawings;
};

void TestDxfProjects::init()
{
    set_line_end("\n");
    scratch = std::make_unique<ScratchDataFolder>();
    drawings = std::make_unique<QTemporaryDir>();
}

void TestDxfProjects::cleanup()
{
    drawings.reset();
    scratch.reset();
}

void TestDxfProjects::an_import_replaces_the_take_off_of_what_is_chosen_data()
{
    QTest::addColumn<QString>("choice"); // empty: never chosen
    QTest::addColumn<QStringList>("shown_before");
    QTest::addColumn<QByteArray>("dxf_after");
    QTest::addColumn<QStringList>("shown_after");

    QTest::newRow("a project") << "kdk1" << QStringList{"Eski"}
                               << record_of("Aks", 2.0, "ank2") + ", " + record_of("Serbest", 3.0, nullptr) + ", "
                                      + record_of("Yetim", 4.0, "gitti") + ", " + imported("kdk1")
                               << QStringList{"Duvar", "Kapi"};
    QTest::newRow("another project") << "ank2" << QStringList{"Aks"}
                                     << record_of("Eski", 1.0, "kdk1") + ", " + record_of("Serbest", 3.0, nullptr)
                                            + ", " + record_of("Yetim", 4.0, "gitti") + ", " + imported("ank2")
                                     << QStringList{"Duvar", "Kapi"};
    // An id of a project that is gone counts as no project's.
    QTest::newRow("records of no project")
        << "(projesiz)" << QStringList{"Serbest", "Yetim"}
        << record_of("Eski", 1.0, "kdk1") + ", " + record_of("Aks", 2.0, "ank2") + ", " + imported(nullptr)
        << QStringList{"Duvar", "Kapi"};
    // Every record shown: the table empty until an import, which replaces
    // the whole collection, as it always has.
    QTest::newRow("never chosen") << "" << QStringList{} << imported(nullptr) << QStringList{"Duvar", "Kapi"};
    QTest::newRow("a chosen project that is gone: every record")
        << "gitti" << QStringList{} << imported(nullptr) << QStringList{"Duvar", "Kapi"};
}

void TestDxfProjects::an_import_replaces_the_take_off_of_what_is_chosen()
{
    QFETCH(QString, choice);
    QFETCH(QStringList, shown_before);
    QFETCH(QByteArray, dxf_after);
    QFETCH(QStringList, shown_after);

    const QByteArray id = choice.toUtf8();
    const Json start = document_choosing(choice.isEmpty() ? nullptr : id.constData());
    scratch->write_data_file(file_of(start));
    Main window;
    const ShownPage page = show_page(window);
    QVERIFY(page.table && page.load && page.view);
    QCOMPARE(layers_shown(page.table), shown_before);
    QVERIFY(!page.view->geometry());

    const auto dialog = answer_next_file_dialog(write_bytes(drawings->filePath("plan.dxf"), drawing));
    page.load->click();
    QVERIFY(dialog->seen);
    QCOMPARE(scratch->read_data_file(), file_with_dxf(start, dxf_after));
    QCOMPARE(layers_shown(page.table), shown_after);
    QCOMPARE(all_rows(page.table).first(), QStringList({"Duvar", "5.0", "0.0", "0"}));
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
    QCOMPARE(layers_shown(page.table), QStringList());
    QVERIFY(!page.view->geometry());
    // Back on the project: its take-off and the drawing it came from.
    QVERIFY(choose_project(window, QStringLiteral("Kadıköy Konut")));
    QCOMPARE(layers_shown(page.table), QStringList({"Duvar", "Kapi"}));
    QCOMPARE(page.view->geometry(), geometry);

    // After a restart the project shows its last take-off from the file.
    const QByteArray file = scratch->read_data_file();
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
    window.change(window.stack->indexOf(projects));
    QTableView *table = record_table_of(projects);
    table->setFocus();
    select_rows(table, {1});
    const auto question = answer_next_message_box(QStringLiteral("Yalnızca Projeyi Sil"));
    QTest::keyClick(table, Qt::Key_Delete);
    QVERIFY(question->seen);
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

    Json theirs = window.d;
    Json::Array &layers = theirs.find("dxf")->items();
    // Aks of Ankara Okul first; the project's Duvar and Kapi last.
    Json &changed = its_records_changed ? layers.back() : layers.front();
    changed.set("Blok Adedi", Json(9));
    scratch->write_data_file(file_of(theirs));

    QWidget *projects = page_titled(window, QStringLiteral("Projeler"));
    type_into(projects, {"Proje Adı=Yol"});
    const auto question = answer_next_message_box(QStringLiteral("Yeniden Yükle"));
    button_labelled(projects, QStringLiteral("Kaydet"))->click();
    QVERIFY(question->seen);
    QTRY_VERIFY(window.d == theirs);
    QCOMPARE(all_rows(page.table), QList<QStringList>({{"Duvar", "5.0", "0.0", "0"},
                                                       {"Kapi", "0.0", "0.0", its_records_changed ? "9" : "1"}}));
    if (its_records_changed)
        QVERIFY(!page.view->geometry());
    else
        QCOMPARE(page.view->geometry(), drawn);
}

QTEST_MAIN(TestDxfProjects)
#include "test_dxf_projects.moc"
