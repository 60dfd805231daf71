// The home page with projects: a progress row per project while every
// record is shown, the chosen project's summary, and counts that follow
// every change while the program runs.
#include "core/json.h"
#include "core/line_end.h"
#include "core/projects.h"
#include "tests/support/page_probe.h"
#include "tests/support/test_support.h"
#include "window/main_window.h"
#include "window/project_rows.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QAbstractItemModelTester>
#include <QtTest>

#include <memory>

namespace {

const QString home_title = QStringLiteral("Ana Sayfa");

// The expected numbers come from how the records are spread. Project kdk1 has two daily reports,
// one bill item, two payments and one drawing row; ank2 has one daily report and one payment. One
// report and one bill item name no project, and bill item "C" names "eski", which is not in the
// register. The second project has an empty name and a progress that is no number, and the third
// has no proje_id.
const char *const document_text = R"({
  "projects": [
    {"Proje Adı": "Kadıköy Konut", "İlerleme %": "40", "proje_id": "kdk1"},
    {"Proje Adı": "", "İlerleme %": "yarısı", "proje_id": "ank2"},
    {"Proje Adı": "Bodrum Villa", "İlerleme %": "%62,5"}
  ],
  "daily": [
    {"Tarih": "01.12.2026", "Yapılan İş": "Kalıp", "proje_id": "kdk1"},
    {"Tarih": "02.12.2026", "Yapılan İş": "Döküm"},
    {"Tarih": "03.12.2026", "Yapılan İş": "Söküm", "proje_id": "kdk1"},
    {"Tarih": "04.12.2026", "Yapılan İş": "Demir", "proje_id": "ank2"}
  ],
  "metraj": [{"Poz": "A", "proje_id": "kdk1"}, {"Poz": "B"}, {"Poz": "C", "proje_id": "eski"}],
  "hakedis": [
    {"Dönem": "Kasım", "İmalat Tutarı": "100.000,00", "KDV %": "20", "Teminat %": "5", "Diğer Kesinti": "0",
     "Net Ödeme": "", "proje_id": "kdk1"},
    {"Dönem": "Kasım", "İmalat Tutarı": "7.000,00", "KDV %": "20", "Teminat %": "0", "Diğer Kesinti": "0",
     "Net Ödeme": "", "proje_id": "ank2"},
    {"Dönem": "Aralık", "İmalat Tutarı": "50.000,00", "KDV %": "20", "Teminat %": "5", "Diğer Kesinti": "1.000",
     "Net Ödeme": "", "proje_id": "kdk1"}
  ],
  "dxf": [{"Layer": "Duvar", "Toplam Uzunluk": 5.0, "Kapalı Alan": 0.0, "Blok Adedi": 0, "proje_id": "kdk1"}]
})";

// Adds the stored project choice to the document; with null the setting is left out altogether.
// The choice is pasted between JSON quotes without escaping, so it must hold no quote or
// backslash.
Json document_choosing(const char *choice)
{
    Json document = fixture_json(document_text);
    if (choice)
        document.set("tarvelo", fixture_json(QByteArray(R"({"secili_proje": ")") + choice + "\"}"));
    return document;
}

// Uses the line end in force at the time of the call, which init() sets to "\n" before each test.
QByteArray file_of(const Json &document) { return QByteArray::fromStdString(write_json(document, line_end())); }

// The values of the four summary cards, "-" for a hidden card.
QStringList card_values(QWidget *home)
{
    QStringList values;
    // Looks for the one grid whose first row holds four cards. A hidden card still occupies its
    // cell, so it is found and adds "-", which keeps the other values in their columns.
    for (QGridLayout *grid : home->findChildren<QGridLayout *>()) {
        for (int column = 0; column < 4; ++column) {
            QLayoutItem *item = grid->itemAtPosition(0, column);
            auto *frame = item ? qobject_cast<QFrame *>(item->widget()) : nullptr;
            if (!frame || frame->objectName() != QLatin1String("card"))
                break;
            // The label at index 1 is the value; the title comes before it and the note after.
            values.append(frame->isHidden() ? QStringLiteral("-") : frame->findChildren<QLabel *>().at(1)->text());
        }
        if (values.size() == 4)
            return values;
        // Drops what a grid with fewer than four cards has given, so values of two grids cannot
        // mix. If no grid fits, the empty list fails the caller's comparison.
        values.clear();
    }
    return values;
}

// A bar's "value/maximum text".
QString bar_text(int value, int maximum, const QString &text)
{
    // The text goes in last because it can itself hold a percent sign and digits. Put in earlier,
    // "%40" would be taken for a place marker by the next arg(). With 400, 1000 and "%40" the
    // result is "400/1000 %40".
    return QStringLiteral("%1/%2 %3").arg(value).arg(maximum).arg(text);
}

// The texts of the widgets named `name`, in the order they stand: a label's
// text, or a bar's "value/maximum text". The rows of projects stand on a
// model, a column per name: its cells' texts the same way.
QStringList texts_named(QWidget *home, const QString &name)
{
    QStringList texts;
    // This search includes hidden widgets, so an empty result means that no label or bar of that
    // name exists, not that it is out of sight.
    for (QWidget *widget : home->findChildren<QWidget *>(name)) {
        if (auto *bar = qobject_cast<QProgressBar *>(widget))
            texts.append(bar_text(bar->value(), bar->maximum(), bar->text()));
        else if (auto *label = qobject_cast<QLabel *>(widget))
            texts.append(label->text());
    }
    // A name that belongs to no column of the rows gives -1, and the widgets' texts found above
    // are then the whole answer.
    const int column = name == QLatin1String("projectName")       ? ProjectRowsModel::NAME_COLUMN
                       : name == QLatin1String("projectProgress") ? ProjectRowsModel::PROGRESS_COLUMN
                                                                   : -1;
    auto *rows = home->findChild<QTableView *>(QStringLiteral("projectRows"));
    if (column < 0 || !rows)
        return texts;
    // Reads the model and not the view, so rows scrolled out of sight are included.
    const QAbstractItemModel *model = rows->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex cell = model->index(row, column);
        const QString text = cell.data().toString();
        const QVariant value = cell.data(ProjectRowsModel::VALUE_ROLE);
        // A cell carries a value under VALUE_ROLE just when its progress can be read. Names, and
        // the "—" of an unreadable progress, come through as plain text.
        texts.append(value.isValid() ? bar_text(value.toInt(), ProjectProgress::PROGRESS_MAXIMUM, text) : text);
    }
    return texts;
}

} // namespace

// Qt Test calls init() and cleanup() around each test function, and around each data row of one,
// so every case starts with a fresh folder.
class TestHomeProjects : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void every_project_has_a_progress_row_data();
    void every_project_has_a_progress_row();
    void the_chosen_project_is_summed_up();
    void projectless_records_are_counted_under_their_filter();
    void counts_follow_every_change();
    void rows_are_a_model_data();
    void rows_are_a_model();
    void rows_take_the_labels_given_data();
    void rows_take_the_labels_given();
    void many_projects_cost_no_widgets();

private:
    // Set in init() and reset in cleanup(). The windows are locals of the test functions, so they
    // are gone before the folder is.
    std::unique_ptr<ScratchDataFolder> scratch;
};

void TestHomeProjects::init()
{
    // Fixed here so that file_of() does not depend on a line end left by an earlier test.
    set_line_end("\n");
    scratch = std::make_unique<ScratchDataFolder>();
}

void TestHomeProjects::cleanup() { scratch.reset(); }

void TestHomeProjects::every_project_has_a_progress_row_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown"); // the bar's "value/maximum text", or "—"

    // The bar counts tenths of a percent, which lets a decimal such as 62,5 stand as the whole
    // number 625 out of 1000.
    QTest::newRow("whole") << "40" << "400/1000 %40";
    QTest::newRow("decimal comma") << "62,5" << "625/1000 %62,5";
    QTest::newRow("percent sign before") << "%75" << "750/1000 %75";
    // Blanks and the percent sign are dropped on either side, and the shown text is put together
    // anew as "%80".
    QTest::newRow("percent sign after, blanks") << " 80 % " << "800/1000 %80";
    QTest::newRow("none done") << "0" << "0/1000 %0";
    QTest::newRow("finished") << "100" << "1000/1000 %100";
    // The point could mark thousands, but the value is taken as 12.5 percent, so the bar stands at
    // 125. The text keeps the digits as typed.
    QTest::newRow("an ambiguous point reads as decimals") << "12.500" << "125/1000 %12.500";
    // A number outside 0 to 100 gives no bar at all; it is not cut down to the nearest limit.
    QTest::newRow("past 100") << "150" << "—";
    QTest::newRow("negative") << "-5" << "—";
    QTest::newRow("words") << "yarısı" << "—";
    QTest::newRow("empty") << "" << "—";
    // Common number parsers accept "nan" and "inf" as numbers, so these two rows check that they
    // are turned away as well.
    QTest::newRow("not a number") << "nan" << "—";
    QTest::newRow("infinite") << "inf" << "—";
}

void TestHomeProjects::every_project_has_a_progress_row()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);

    // The 5 is not a record: it gets no row, and the numbering of nameless projects passes over
    // it, so the blank name in third place becomes "(adsız proje 2)". The projects' card still
    // counts it and shows 3.
    Json document = fixture_json(R"({"projects": [{"Proje Adı": "Okul"}, 5, {"Proje Adı": " "}]})");
    // Set as a JSON string value and not pasted into the text, so the typed input needs no
    // escaping.
    document.find("projects")->items()[0].set("İlerleme %", Json(typed.toStdString()));
    scratch->write_data_file(file_of(document));
    Main window;
    QWidget *home = show_page_titled(window, home_title);
    QVERIFY(home);
    QCOMPARE(texts_named(home, QStringLiteral("projectName")), QStringList({"Okul", "(adsız proje 2)"}));
    QCOMPARE(texts_named(home, QStringLiteral("projectProgress")), QStringList({shown, "—"}));
    // Every card counts every entry, as without projects.
    QCOMPARE(card_values(home), QStringList({"3", "0", "0", "0"}));
}

void TestHomeProjects::the_chosen_project_is_summed_up()
{
    scratch->write_data_file(file_of(document_choosing("kdk1")));
    Main window;
    QWidget *home = show_page_titled(window, home_title);
    QVERIFY(home);
    // Its bill items, daily reports and drawing rows; the projects' card
    // has nothing to count for one project.
    QCOMPARE(card_values(home), QStringList({"-", "1", "2", "1"}));
    QCOMPARE(texts_named(home, QStringLiteral("projectName")), QStringList({"Kadıköy Konut"}));
    QCOMPARE(texts_named(home, QStringLiteral("projectProgress")), QStringList({"400/1000 %40"}));
    // 150.000 of work, 20 % VAT, 5 % retention, 1.000 deducted.
    QCOMPARE(texts_named(home, QStringLiteral("projectPayments")),
             QStringList({"Toplam İmalat: 150.000,00 · Toplam KDV: 30.000,00 · Toplam Net Ödeme: 171.500,00"}));
    // Of kdk1's two reports this is the later one. The report of 04.12.2026 is newer still but
    // belongs to ank2, so it must not appear.
    QCOMPARE(texts_named(home, QStringLiteral("projectLatestDaily")), QStringList({"03.12.2026 — Söküm"}));

    // A project without a name, a progress or a payment that reads.
    scratch->write_data_file(file_of(document_choosing("ank2")));
    // The file was replaced under an open window, so the reload has to come before the checks. The
    // same page pointer is used afterwards: the reload must fill the page anew, not replace it.
    window.reload_document();
    QCOMPARE(card_values(home), QStringList({"-", "0", "1", "0"}));
    QCOMPARE(texts_named(home, QStringLiteral("projectName")), QStringList({"(adsız proje 2)"}));
    QCOMPARE(texts_named(home, QStringLiteral("projectProgress")), QStringList({"—"}));
    // One payment of 7.000 with 20 % VAT and neither retention nor deduction: 7.000 + 1.400 =
    // 8.400.
    QCOMPARE(texts_named(home, QStringLiteral("projectPayments")),
             QStringList({"Toplam İmalat: 7.000,00 · Toplam KDV: 1.400,00 · Toplam Net Ödeme: 8.400,00"}));
    QCOMPARE(texts_named(home, QStringLiteral("projectLatestDaily")), QStringList({"04.12.2026 — Demir"}));

    // Chosen in the sidebar: the page follows at once.
    QVERIFY(choose_project(window, QStringLiteral("Tüm projeler")));
    // With every record shown, the counts are the full lengths of the arrays, including records
    // that belong to no project, and the projects' card is back.
    QCOMPARE(card_values(home), QStringList({"3", "3", "4", "1"}));
    QCOMPARE(texts_named(home, QStringLiteral("projectName")),
             QStringList({"Kadıköy Konut", "(adsız proje 2)", "Bodrum Villa"}));
    QVERIFY(texts_named(home, QStringLiteral("projectPayments")).isEmpty());
    QVERIFY(choose_project(window, QStringLiteral("Kadıköy Konut")));
    QCOMPARE(card_values(home), QStringList({"-", "1", "2", "1"}));
    QCOMPARE(texts_named(home, QStringLiteral("projectLatestDaily")), QStringList({"03.12.2026 — Söküm"}));
}

void TestHomeProjects::projectless_records_are_counted_under_their_filter()
{
    // Of the bill items, "B" has no project and "C" names one that is not in the register, which
    // makes 2. One daily report has no project, and the only drawing row belongs to kdk1, which
    // leaves 0.
    scratch->write_data_file(file_of(document_choosing("(projesiz)")));
    Main window;
    QWidget *home = show_page_titled(window, home_title);
    QVERIFY(home);
    // A record under a project that is gone counts as one of no project.
    QCOMPARE(card_values(home), QStringList({"3", "2", "1", "0"}));
    // This filter chooses no single project, so the projects' card and a row for each project
    // remain.
    QCOMPARE(texts_named(home, QStringLiteral("projectName")),
             QStringList({"Kadıköy Konut", "(adsız proje 2)", "Bodrum Villa"}));
    QCOMPARE(texts_named(home, QStringLiteral("projectProgress")),
             QStringList({"400/1000 %40", "—", "625/1000 %62,5"}));

    // A chosen project that is no longer in the register: every record.
    scratch->write_data_file(file_of(document_choosing("silindi")));
    window.reload_document();
    // An id without a project behind it gives the same counts as no choice at all, not zeros.
    QCOMPARE(card_values(home), QStringList({"3", "3", "4", "1"}));
    QCOMPARE(texts_named(home, QStringLiteral("projectName")).size(), 3);
}

// No reload is called in this test: each count must follow from the change made in the window
// itself, while another page is in front. The steps build on one another, so their order matters
// for the numbers.
void TestHomeProjects::counts_follow_every_change()
{
    scratch->write_data_file(file_of(document_choosing(nullptr)));
    Main window;
    QWidget *home = show_page_titled(window, home_title);
    QVERIFY(home);
    QCOMPARE(card_values(home), QStringList({"3", "3", "4", "1"}));

    QWidget *daily = show_page_titled(window, QStringLiteral("Günlük Şantiye"));
    type_into(daily, {"Tarih=05.12.2026"});
    button_labelled(daily, QStringLiteral("Kaydet"))->click();
    // Saving a report that has just a date raises the daily count from 4 to 5.
    QCOMPARE(card_values(home), QStringList({"3", "3", "5", "1"}));

    // A project added and one whose progress is edited show at once.
    QWidget *projects = show_page_titled(window, QStringLiteral("Projeler"));
    type_into(projects, {"Proje Adı=Yeni Okul", "İlerleme %=10"});
    button_labelled(projects, QStringLiteral("Kaydet"))->click();
    // Column 6 of the projects' table is the progress. Row 0 is Kadıköy Konut, whose bar moves
    // from 400 to 450 below.
    QVERIFY(edit_cell(record_table_of(projects), 0, 6, QStringLiteral("45")));
    QCOMPARE(card_values(home), QStringList({"4", "3", "5", "1"}));
    QCOMPARE(texts_named(home, QStringLiteral("projectName")).last(), QStringLiteral("Yeni Okul"));
    QCOMPARE(texts_named(home, QStringLiteral("projectProgress")),
             QStringList({"450/1000 %45", "—", "625/1000 %62,5", "100/1000 %10"}));

    // Deleting the project and its records takes them off the cards.
    QTableView *table = record_table_of(projects);
    table->setFocus();
    select_rows(table, {0});
    // Arranged before the key press, since the question is expected to be answered by the time
    // keyClick() returns.
    const auto question = answer_next_message_box(QStringLiteral("Kayıtlarıyla Sil"));
    QTest::keyClick(table, Qt::Key_Delete);
    QVERIFY(question->seen);
    // Kadıköy Konut takes its records along: one of 4 projects, one of 3 bill items, two of 5
    // reports and the single drawing row.
    QCOMPARE(card_values(home), QStringList({"3", "2", "3", "0"}));
    QCOMPARE(texts_named(home, QStringLiteral("projectName")).first(), QStringLiteral("(adsız proje 1)"));
}

void TestHomeProjects::rows_are_a_model_data()
{
    QTest::addColumn<QByteArray>("projects");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("progress");

    QTest::newRow("none") << QByteArray("[]") << QStringList() << QStringList();
    // An object where the array should be is treated like an empty register.
    QTest::newRow("no register") << QByteArray("{}") << QStringList() << QStringList();
    // The string in the middle gives no row, and the nameless record after it is numbered 2,
    // although it is the third entry.
    QTest::newRow("entries that are no records count as positions")
        << QByteArray(R"([{"Proje Adı": "A", "İlerleme %": "5"}, "x", {"İlerleme %": 100}])")
        << QStringList({"A", "(adsız proje 2)"}) << QStringList({"50/1000 %5", "1000/1000 %100"});
    // A progress stored as a JSON number is written with a point, so 37.5 shows as "%37.5", while
    // typed text keeps its comma.
    QTest::newRow("a number stored as such, and none")
        << QByteArray(R"([{"Proje Adı": "B", "İlerleme %": 37.5}, {"Proje Adı": "C"}])")
        << QStringList({"B", "C"}) << QStringList({"375/1000 %37.5", "—"});
}

// The rows' model keeps Qt's rules through every change, and gives what the
// page shows.
void TestHomeProjects::rows_are_a_model()
{
    QFETCH(QByteArray, projects);
    QFETCH(QStringList, names);
    QFETCH(QStringList, progress);

    // Starts with one row so that the second show_register() has to replace content, not just fill
    // an empty model.
    Json shown = fixture_json(R"([{"Proje Adı": "Eski"}])");
    // The model asks this function for the register and gets a pointer to the local variable.
    // Assigning to the variable therefore changes what the model reads, and the variable must
    // outlive the model.
    ProjectRowsModel model([&shown] { return &shown; });
    // Attached before the first change, so it watches each insertion, removal or reset and reports
    // a breach of the model rules as a test failure.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.show_register(project_labels(shown));
    QCOMPARE(model.rowCount(), 1);
    shown = fixture_json(projects);
    model.show_register(project_labels(shown));
    QCOMPARE(model.columnCount(), 2);
    QStringList shown_names, shown_progress;
    for (int row = 0; row < model.rowCount(); ++row) {
        shown_names.append(model.index(row, ProjectRowsModel::NAME_COLUMN).data().toString());
        const QModelIndex cell = model.index(row, ProjectRowsModel::PROGRESS_COLUMN);
        const QVariant value = cell.data(ProjectRowsModel::VALUE_ROLE);
        shown_progress.append(value.isValid() ? bar_text(value.toInt(), ProjectProgress::PROGRESS_MAXIMUM,
                                                         cell.data().toString())
                                              : cell.data().toString());
        // The name carries no bar.
        QVERIFY(!model.index(row, ProjectRowsModel::NAME_COLUMN).data(ProjectRowsModel::VALUE_ROLE).isValid());
    }
    QCOMPARE(shown_names, names);
    QCOMPARE(shown_progress, progress);
    model.clear();
    QCOMPARE(model.rowCount(), 0);
}

void TestHomeProjects::rows_take_the_labels_given_data()
{
    QTest::addColumn<QList<qulonglong>>("positions");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("progress");

    QTest::newRow("every record") << QList<qulonglong>({0, 2}) << QStringList({"Birinci", "Üçüncü"})
                                  << QStringList({"%5", "—"});
    // Labels of a register since changed (a page still catching up): a
    // position that holds no record, or none at all, gives no row.
    QTest::newRow("a position without a record") << QList<qulonglong>({1, 2}) << QStringList({"Üçüncü"})
                                                 << QStringList({"—"});
    // The register has three entries, at positions 0 to 2, so 3 and 7 lie past its end and just
    // the first label gives a row.
    QTest::newRow("a position past the end") << QList<qulonglong>({0, 3, 7}) << QStringList({"Birinci"})
                                             << QStringList({"%5"});
}

// The labels come from the window, which reads them once for every page.
void TestHomeProjects::rows_take_the_labels_given()
{
    QFETCH(QList<qulonglong>, positions);
    QFETCH(QStringList, names);
    QFETCH(QStringList, progress);

    // The names here differ from the labels on purpose: a row showing "A" instead of "Birinci"
    // would mean that the model read the name itself.
    Json projects = fixture_json(R"([{"Proje Adı": "A", "İlerleme %": "5"}, "x", {"Proje Adı": "C"}])");
    // Indexed by position. The empty texts fill places 4 to 6 so that position 7 has a label of
    // its own.
    const QStringList labels = {"Birinci", "İkinci", "Üçüncü", "Dördüncü", "", "", "", "Sekizinci"};
    ProjectRowsModel::Labels given;
    for (qulonglong position : positions)
        given.emplace_back(position, labels[static_cast<qsizetype>(position)]);
    ProjectRowsModel model([&projects] { return &projects; });
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.show_register(given);
    QStringList shown_names, shown_progress;
    for (int row = 0; row < model.rowCount(); ++row) {
        shown_names.append(model.index(row, ProjectRowsModel::NAME_COLUMN).data().toString());
        shown_progress.append(model.index(row, ProjectRowsModel::PROGRESS_COLUMN).data().toString());
    }
    QCOMPARE(shown_names, names);
    QCOMPARE(shown_progress, progress);

    // The progress is read from the register as it is: a record gone
    // before the rows are shown anew has none.
    projects = fixture_json("[]");
    // The model has not been told of the change, so its rows may still point at positions that no
    // longer exist. Looking one up must give "—" and no bar value.
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex cell = model.index(row, ProjectRowsModel::PROGRESS_COLUMN);
        QCOMPARE(cell.data().toString(), QStringLiteral("—"));
        QVERIFY(!cell.data(ProjectRowsModel::VALUE_ROLE).isValid());
    }
}

// A register of thousands of projects gives the page as many widgets as one
// of three, and the window stays as small as it may be made.
void TestHomeProjects::many_projects_cost_no_widgets()
{
    QList<qsizetype> widgets;
    QList<int> heights;
    // Both counts go through the same steps, with a new window each time, so the figures gathered
    // at the end can be compared directly.
    for (int count : {3, 3000}) {
        Json projects = Json::array();
        for (int i = 0; i < count; ++i) {
            Json project = Json::object();
            project.set("Proje Adı", Json(QStringLiteral("Şantiye %1").arg(i + 1).toStdString()));
            // The remainder runs from 0 to 100, so each project has a progress that can be read,
            // however many there are.
            project.set("İlerleme %", Json(std::to_string(i % 101)));
            projects.push_back(std::move(project));
        }
        Json document = Json::object();
        document.set("projects", std::move(projects));
        scratch->write_data_file(file_of(document));
        Main window;
        QWidget *home = show_page_titled(window, home_title);
        QVERIFY(home);
        const QStringList names = texts_named(home, QStringLiteral("projectName"));
        QCOMPARE(names.size(), count);
        QCOMPARE(names.last(), QStringLiteral("Şantiye %1").arg(count));
        // For 3 projects the last has 2 % 101 = 2, shown as "20/1000 %2". For 3000 it has 2999 %
        // 101 = 70, shown as "700/1000 %70". In "%%1" the first sign stays and "%1" is replaced.
        QCOMPARE(texts_named(home, QStringLiteral("projectProgress")).last(),
                 bar_text((count - 1) % 101 * 10, ProjectProgress::PROGRESS_MAXIMUM,
                          QStringLiteral("%%1").arg((count - 1) % 101)));
        // The names stand whole beside their bars.
        auto *rows = home->findChild<QTableView *>(QStringLiteral("projectRows"));
        QVERIFY(rows);
        // The last name has the most digits, so a column wider than its text has room for the
        // numbers before it too.
        QVERIFY(rows->columnWidth(ProjectRowsModel::NAME_COLUMN) > rows->fontMetrics().horizontalAdvance(names.last()));
        // findChildren() goes down through all levels, so even one widget per project would add
        // thousands to the second figure.
        widgets.append(home->findChildren<QWidget *>().size());
        heights.append(window.minimumSizeHint().height());
        QVERIFY(window.height() >= window.minimumSizeHint().height());
    }
    // Equality is required, not a limit: neither the number of widgets nor the window's least
    // height may depend on the number of projects.
    QCOMPARE(widgets.last(), widgets.first());
    QCOMPARE(heights.last(), heights.first());
}

QTEST_MAIN(TestHomeProjects)
#include "test_home_projects.moc"
