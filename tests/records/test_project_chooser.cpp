/*
 * Checks the project chooser in the side panel: where it stands, what it lists, and how a choice
 * is kept. Most tests write a data file into the scratch folder, build a window on it, and compare
 * the chooser's entries with the window's project filter and with the file. Choosing a project
 * gives it an id and stores the choice in the document, from which a later window takes it up
 * again. Renaming, adding, deleting, undo and reloading must then keep chooser, filter and file in
 * step. The chooser must write nothing until a choice is really made.
 */
#include "core/json.h"
#include "core/line_end.h"
#include "core/projects.h"
#include "tests/support/page_probe.h"
#include "tests/support/test_support.h"
#include "window/main_window.h"

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

namespace {

const QString projects_title = QStringLiteral("Projeler");
// What three_projects has to look like in the chooser: the entry for every record first, the entry
// for records of no project last, and the register between them. Entry n of the chooser is
// therefore the n-th listed project.
const QStringList every_filter_entry_of_three = {"Tüm projeler", "Kadıköy Konut", "(adsız proje 2)", "Ataşehir Ofis",
                                                 "Projesiz kayıtlar"};

// Builds a whole data file in which one collection is filled from JSON text. It goes through the
// program's own writer and line end, so its bytes can be compared with a file the program has
// written.
QByteArray data_file_with(const char *key, const QByteArray &entries)
{
    Json document =
        fixture_json(R"({"projects": [], "daily": [], "metraj": [], "hakedis": [], "dxf": [], "company": {}})");
    document.set(key, fixture_json(entries));
    return QByteArray::fromStdString(write_json(document, line_end()));
}

// Four elements but three projects: the name of the second is blank, and the third is a string
// that must be passed over. In the array the last project therefore stands at position 3.
const QByteArray three_projects =
    R"([{"Proje Adı": "Kadıköy Konut"}, {"Proje Adı": "  "}, "not a record", {"Proje Adı": "Ataşehir Ofis"}])";

// Needs a document that has "projects". The reference goes into the window's document, so it shows
// later changes.
const Json &projects_of(const Main &window) { return *window.d.find("projects"); }

// The position counts the elements of the array, also the one that is no record, so it can differ
// from the place in the chooser or the table. The result is empty for a project that has no id
// yet.
std::string id_at(const Main &window, std::size_t position)
{
    return project_id_of(projects_of(window).items()[position]);
}

} // namespace

class TestProjectChooser : public PageTest {
    Q_OBJECT

private Q_SLOTS:
    void stands_under_the_product_name();
    void lists_the_register_in_order();
    void unused_projects_leave_the_file_as_it_was();
    void choosing_a_project_gives_it_an_id_and_is_remembered_data();
    void choosing_a_project_gives_it_an_id_and_is_remembered();
    void stored_choice_of_no_project_shows_every_record_data();
    void stored_choice_of_no_project_shows_every_record();
    void follows_renames_additions_and_deletions();
    void undoing_an_earlier_rename_keeps_the_id();
    void choice_that_cannot_be_saved_is_taken_back();
    void a_new_document_is_followed();
};

// Finds the places of the product name, the chooser and the menu in the side panel's layout and
// compares them.
void TestProjectChooser::stands_under_the_product_name()
{
    Main window;
    auto *side = window.findChild<QFrame *>("side");
    QVERIFY(side);
    QComboBox *box = project_chooser(window);
    QVERIFY(box);
    QVERIFY(side->isAncestorOf(box));
    // Label and box share this parent, and it is the parent, not the box, that stands in the side
    // panel's layout.
    QWidget *chooser = box->parentWidget();
    const auto *label = chooser->findChild<QLabel *>();
    QVERIFY(label);
    QCOMPARE(label->text(), QStringLiteral("Proje:"));
    // The label's buddy is the widget that the label's shortcut would focus, so the two have to be
    // tied together and not just placed side by side.
    QCOMPARE(label->buddy(), box);

    // After the product name and the description, before the menu.
    auto *layout = qobject_cast<QVBoxLayout *>(side->layout());
    // -1 stands for "not found". Since the checks at the end form a chain that starts at name_at
    // >= 0, they also fail when the chooser or the menu was missed.
    int name_at = -1, chooser_at = -1, menu_at = -1;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        // Spacers and nested layouts have no widget; the cast turns that null into null, and they
        // are skipped.
        if (auto *text = qobject_cast<QLabel *>(item->widget()); text && text->text() == QStringLiteral("Tarvelo"))
            name_at = i;
        if (item->widget() == chooser)
            chooser_at = i;
        // The menu is a nested layout and not a widget, so it is recognised by its first widget
        // containing the first menu button.
        if (item->layout() && item->layout()->count() > 0 && item->layout()->itemAt(0)->widget()
            && item->layout()->itemAt(0)->widget()->isAncestorOf(window.btns.front()))
            menu_at = i;
    }
    QVERIFY(name_at >= 0);
    QVERIFY(chooser_at > name_at);
    QVERIFY(menu_at > chooser_at);
}

// Covers the list as first filled: the order of the register, a number in place of a blank name,
// no entry for the string, and every record shown when no choice is stored.
void TestProjectChooser::lists_the_register_in_order()
{
    scratch->write_data_file(data_file_with("projects", three_projects));
    Main window;
    QCOMPARE(project_choices(window), every_filter_entry_of_three);
    QCOMPARE(project_chooser(window)->currentText(), QStringLiteral("Tüm projeler"));
    QCOMPARE(window.project_filter().kind, ProjectFilter::Kind::All);
}

// Filling the chooser must not give out ids or store a choice, neither at the start nor when a
// rename fills it again.
void TestProjectChooser::unused_projects_leave_the_file_as_it_was()
{
    const QByteArray start = data_file_with("projects", three_projects);
    scratch->write_data_file(start);
    {
        // The inner block ends the window before the file is read, so anything written on closing
        // would be noticed too.
        Main window;
        QWidget *page = show_page_titled(window, projects_title);
        QVERIFY(page);
        // A rename refills the chooser without choosing anything.
        BoxRecorder catcher(BoxRecorder::FileDialogs::Cancel);
        QVERIFY(edit_cell(record_table_of(page), 0, 0, QStringLiteral("Kadıköy Konut Projesi")));
        // Entry 0 is the one for every record, so the first project is entry 1.
        QCOMPARE(project_choices(window).value(1), QStringLiteral("Kadıköy Konut Projesi"));
        QVERIFY2(catcher.boxes().isEmpty(), qPrintable(catcher.summary()));
    }
    QByteArray expected = start;
    // The expected file is the start with nothing but the name replaced; an added id or a stored
    // choice would make the bytes differ.
    expected.replace("Kadıköy Konut", "Kadıköy Konut Projesi");
    QCOMPARE(scratch->read_data_file(), expected);
}

void TestProjectChooser::choosing_a_project_gives_it_an_id_and_is_remembered_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("position"); // of the project chosen; -1 for none
    QTest::addColumn<int>("kind");
    // The position is 3 although this is the third project listed, because the string at position
    // 2 counts in the array.
    QTest::newRow("a project") << "Ataşehir Ofis" << 3 << int(ProjectFilter::Kind::Project);
    QTest::newRow("one without a name") << "(adsız proje 2)" << 1 << int(ProjectFilter::Kind::Project);
    QTest::newRow("records of no project") << "Projesiz kayıtlar" << -1 << int(ProjectFilter::Kind::Projectless);
    QTest::newRow("every record, shown already") << "Tüm projeler" << -1 << int(ProjectFilter::Kind::All);
}

// Makes one choice, checks its effect on the filter, the register and the file, and then opens a
// second window to see that the choice was remembered.
void TestProjectChooser::choosing_a_project_gives_it_an_id_and_is_remembered()
{
    QFETCH(QString, entry);
    QFETCH(int, position);
    QFETCH(int, kind);
    scratch->write_data_file(data_file_with("projects", three_projects));
    std::string id;
    {
        Main window;
        // Attached before the choice, because a spy counts just the signals sent after it was
        // made.
        QSignalSpy told(&window, &Main::project_filter_changed);
        BoxRecorder catcher(BoxRecorder::FileDialogs::Cancel);
        QVERIFY(choose_project(window, entry));
        QVERIFY2(catcher.boxes().isEmpty(), qPrintable(catcher.summary()));
        QCOMPARE(int(window.project_filter().kind), kind);
        QCOMPARE(told.size(), kind == int(ProjectFilter::Kind::All) ? 0 : 1);
        // Position 2 is left out: it holds the string, which can have no id.
        for (std::size_t at : {0, 1, 3}) {
            // Compared as int, so that -1 for "no project" matches none of the positions.
            if (int(at) == position) {
                id = id_at(window, at);
                QVERIFY(!id.empty());
                // The id is the project's last member.
                QCOMPARE(projects_of(window).items()[at].members().back().first, std::string("proje_id"));
            } else {
                // The projects that were not chosen must stay without an id.
                QVERIFY(id_at(window, at).empty());
            }
        }
        // For the two choices that name no project, id was never set, so the filter's id has to be
        // empty as well.
        QCOMPARE(window.project_filter().id, id);
        // Choosing what is shown already is no choice: nothing is written.
        if (kind == int(ProjectFilter::Kind::All)) {
            QCOMPARE(scratch->read_data_file(), data_file_with("projects", three_projects));
        } else {
            const std::optional<Json> on_file = json_of(scratch->read_data_file());
            QVERIFY(on_file);
            // File and document have to agree as a whole, which covers both the new id and the
            // stored choice.
            QVERIFY(*on_file == window.d);
            const Json *state = on_file->find("tarvelo");
            QVERIFY(state);
            QVERIFY(state->find("secili_proje"));
            // The member with the choice is added at the end, so the members before it keep their
            // order in the file.
            QCOMPARE(on_file->members().back().first, std::string("tarvelo"));
        }
    }
    Main again;
    QCOMPARE(project_chooser(again)->currentText(), entry);
    QCOMPARE(int(again.project_filter().kind), kind);
    QCOMPARE(again.project_filter().id, id);
}

void TestProjectChooser::stored_choice_of_no_project_shows_every_record_data()
{
    QTest::addColumn<QByteArray>("projects");
    // The register is sound, but the stored choice is "gone" and its one project has the id "abc",
    // so nothing matches.
    QTest::newRow("id of no project") << QByteArray(R"([{"Proje Adı": "A", "proje_id": "abc"}])");
    QTest::newRow("no register") << QByteArray("null");
}

// A stored choice that leads nowhere falls back to every record without a message. The fallback
// itself isn't saved: the file keeps its bytes, the stale choice included.
void TestProjectChooser::stored_choice_of_no_project_shows_every_record()
{
    QFETCH(QByteArray, projects);
    Json document = fixture_json(data_file_with("projects", projects));
    document.set("tarvelo", fixture_json(R"({"secili_proje": "gone"})"));
    const QByteArray start = QByteArray::fromStdString(write_json(document, line_end()));
    scratch->write_data_file(start);
    {
        Main window;
        QCOMPARE(project_chooser(window)->currentText(), QStringLiteral("Tüm projeler"));
        QCOMPARE(window.project_filter().kind, ProjectFilter::Kind::All);
    }
    QCOMPARE(scratch->read_data_file(), start);
}

// Keeps one project chosen while the register changes around it, and deletes it at the end. The
// steps build on one another, so their order matters.
void TestProjectChooser::follows_renames_additions_and_deletions()
{
    scratch->write_data_file(data_file_with("projects", three_projects));
    Main window;
    QWidget *page = show_page_titled(window, projects_title);
    QVERIFY(page);
    QTableView *table = record_table_of(page);
    BoxRecorder catcher(BoxRecorder::FileDialogs::Cancel);
    catcher.answer(QStringLiteral("Kayıt Sil"), QStringLiteral("Sil"));
    // The entries keep Qt's rules of item models through every change.
    QAbstractItemModelTester tester(project_chooser(window)->model(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    QVERIFY(choose_project(window, QStringLiteral("Ataşehir Ofis")));
    // Made after the choice, so that the choice's own signal isn't counted and the later checks
    // can start from zero.
    QSignalSpy told(&window, &Main::project_filter_changed);

    // The table has no row for the string in the register, so the project at position 3 of the
    // array is in row 2.
    QVERIFY(edit_cell(table, 2, 0, QStringLiteral("Ataşehir Plaza")));
    QCOMPARE(project_choices(window).value(3), QStringLiteral("Ataşehir Plaza"));
    QCOMPARE(project_chooser(window)->currentText(), QStringLiteral("Ataşehir Plaza"));
    QVERIFY(edit_cell(table, 0, 0, QString()));
    QCOMPARE(project_choices(window).value(1), QStringLiteral("(adsız proje 1)"));

    type_into(page, {QStringLiteral("Proje Adı=Üsküdar Okul")});
    button_labelled(page, QStringLiteral("Kaydet"))->click();
    QCOMPARE(project_choices(window),
             QStringList({"Tüm projeler", "(adsız proje 1)", "(adsız proje 2)", "Ataşehir Plaza", "Üsküdar Okul",
                          "Projesiz kayıtlar"}));
    QCOMPARE(project_chooser(window)->currentText(), QStringLiteral("Ataşehir Plaza"));
    // The same project stayed chosen through two renames and an addition, so nobody had to be told
    // of a new filter.
    QCOMPARE(told.size(), 0);

    // The chosen project deleted: every record is shown again.
    select_rows(table, {2});
    table->setFocus();
    menu_entry(table, QStringLiteral("Seçili Kayıtları Sil"))->trigger();
    QCOMPARE(project_choices(window),
             QStringList({"Tüm projeler", "(adsız proje 1)", "(adsız proje 2)", "Üsküdar Okul", "Projesiz kayıtlar"}));
    QCOMPARE(project_chooser(window)->currentText(), QStringLiteral("Tüm projeler"));
    QCOMPARE(window.project_filter().kind, ProjectFilter::Kind::All);
    // The fall back to every record is a change of the filter and is announced just once.
    QCOMPARE(told.size(), 1);
    QCOMPARE(catcher.boxes().size(), 1);
}

// The rename comes before the choice, so the record that the undo goes back to had no id. If the
// undo put the whole old record back, the id would be lost and the stored choice would point to no
// project.
void TestProjectChooser::undoing_an_earlier_rename_keeps_the_id()
{
    scratch->write_data_file(data_file_with("projects", R"([{"Proje Adı": "Okul", "Konum": "Bodrum"}])"));
    Main window;
    QWidget *page = show_page_titled(window, projects_title);
    QVERIFY(page);
    QTableView *table = record_table_of(page);
    BoxRecorder catcher(BoxRecorder::FileDialogs::Cancel);
    QVERIFY(edit_cell(table, 0, 0, QStringLiteral("Lise")));
    QVERIFY(choose_project(window, QStringLiteral("Lise")));
    const std::string id = id_at(window, 0);
    QVERIFY(!id.empty());

    window.activateWindow();
    // Key presses reach the table's shortcuts reliably just when its window is active, so the test
    // waits for that.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    table->setFocus();
    QTest::keyClick(table, Qt::Key_Z, Qt::ControlModifier);
    // The name is the old one again, while the id given in between is still there as the last
    // member.
    QVERIFY(
        projects_of(window).items()[0]
        == fixture_json(QByteArray(R"({"Proje Adı": "Okul", "Konum": "Bodrum", "proje_id": ")") + id.c_str() + "\"}"));
    QCOMPARE(project_chooser(window)->currentText(), QStringLiteral("Okul"));
    // The redo must keep the id in the same way.
    QTest::keyClick(table, Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(id_at(window, 0), id);
    QCOMPARE(project_chooser(window)->currentText(), QStringLiteral("Lise"));
    QCOMPARE(window.project_filter().id, id);
    const std::optional<Json> on_file = json_of(scratch->read_data_file());
    QVERIFY(on_file && *on_file == window.d);
    QVERIFY2(catcher.boxes().isEmpty(), qPrintable(catcher.summary()));
}

// When saving fails, the whole choice has to be undone: the chooser's entry, the filter and the id
// that the project was about to get.
void TestProjectChooser::choice_that_cannot_be_saved_is_taken_back()
{
    const QByteArray start = data_file_with("projects", three_projects);
    scratch->write_data_file(start);
    Main window;
    // A copy, because the comparison at the end needs the document from before the attempt.
    const Json before = window.d;
    // A regular file where the data folder must be: the folder can't be
    // made, whatever the user's rights.
    QVERIFY(QDir(scratch->data_dir()).removeRecursively());
    write_bytes(scratch->data_dir(), {});
    QSignalSpy told(&window, &Main::project_filter_changed);
    BoxRecorder catcher(BoxRecorder::FileDialogs::Cancel);
    QVERIFY(!choose_project(window, QStringLiteral("Kadıköy Konut")));
    QCOMPARE(catcher.boxes().size(), 1);
    QCOMPARE(catcher.boxes()[0].icon, QMessageBox::Critical);
    // Just the closing sentence is compared; what stands before it is left open.
    QVERIFY(catcher.boxes()[0].text.endsWith(QStringLiteral("Proje seçimi kaydedilmedi.")));
    QCOMPARE(project_chooser(window)->currentText(), QStringLiteral("Tüm projeler"));
    QCOMPARE(window.project_filter().kind, ProjectFilter::Kind::All);
    QVERIFY(window.d == before);
    // Listeners must not hear of a choice that didn't last, not even as a change and a change
    // back.
    QCOMPARE(told.size(), 0);
}

// The new file has the chosen id on another project: a different name, at position 1 instead of 0.
// The choice has to follow the id and neither the name nor the place.
void TestProjectChooser::a_new_document_is_followed()
{
    scratch->write_data_file(data_file_with("projects", three_projects));
    Main window;
    QVERIFY(choose_project(window, QStringLiteral("Kadıköy Konut")));
    const std::string id = id_at(window, 0);

    // The file replaced from outside (a restore) and read again.
    Json other = fixture_json(data_file_with(
        "projects",
        QByteArray(R"([{"Proje Adı": "Bornova"}, {"Proje Adı": "Kadıköy", "proje_id": ")") + id.c_str() + "\"}]"));
    other.set("tarvelo", fixture_json(QByteArray(R"({"secili_proje": ")") + id.c_str() + "\"}"));
    scratch->write_data_file(QByteArray::fromStdString(write_json(other, line_end())));
    // The same window reads the file again, so entries from the old document must not linger in
    // the chooser.
    window.reload_document();
    QCOMPARE(project_choices(window), QStringList({"Tüm projeler", "Bornova", "Kadıköy", "Projesiz kayıtlar"}));
    QCOMPARE(project_chooser(window)->currentText(), QStringLiteral("Kadıköy"));
    QCOMPARE(window.project_filter().id, id);
}

QTEST_MAIN(TestProjectChooser)
#include "test_project_chooser.moc"
