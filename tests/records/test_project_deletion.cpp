// Deleting a project on the Projeler page: the question about the records
// filed under it, what each answer does to them and to the data file, and
// undoing the deletion as one step.
#include "core/json.h"
#include "core/line_end.h"
#include "tests/support/page_probe.h"
#include "tests/support/test_support.h"
#include "window/main_window.h"

#include <QAction>
#include <QStackedWidget>
#include <QTableView>
#include <QtTest>

#include <memory>

namespace {

const QString projects_title = QStringLiteral("Projeler");
const QString daily_title = QStringLiteral("Günlük Şantiye");

// Two projects, each with records on several pages, records of no project,
// and one under a project that is gone; the ids sit where the program puts
// them, at the end of each record.
const char *const document_text = R"({
  "projects": [
    {"Proje Adı": "Kadıköy Konut", "İlerleme %": "40", "proje_id": "kdk1"},
    {"Proje Adı": "Ankara Okul", "proje_id": "ank2"},
    {"Proje Adı": "Bodrum Villa"}
  ],
  "daily": [
    {"Tarih": "01.12.2026", "Yapılan İş": "Kalıp", "proje_id": "kdk1"},
    {"Tarih": "02.12.2026", "Yapılan İş": "Döküm"},
    {"Tarih": "03.12.2026", "Yapılan İş": "Demir", "proje_id": "ank2"},
    {"Tarih": "04.12.2026", "Yapılan İş": "Söküm", "proje_id": "kdk1"}
  ],
  "metraj": [{"Poz": "A", "Toplam": 6.0, "proje_id": "eski"}],
  "hakedis": [{"Dönem": "Kasım 2026", "Net Ödeme": "100", "proje_id": "kdk1"}],
  "dxf": [{"Layer": "Duvar", "Toplam Uzunluk": 5.0, "Kapalı Alan": 0.0, "Blok Adedi": 0, "proje_id": "kdk1"}],
  "company": {}
})";

// Turns a document into the bytes the program would write for it. The result depends on the line
// end set at the time, which init() fixes before each test.
QByteArray file_of(const Json &document) { return QByteArray::fromStdString(write_json(document, line_end())); }

// Parses the text above and writes it again, because its own spacing is not the writer's. Without
// this step the comparisons after an undo would differ in layout alone.
QByteArray start_file() { return file_of(fixture_json(document_text)); }

// Deletes the projects in `rows` by the Delete key, the question answered
// with `answer`; returns the question seen.
std::shared_ptr<SeenBox> delete_rows(Main &window, QTableView *table, const QList<int> &rows, const QString &answer)
{
    // The Delete key has to reach the table, so the window is made active and the table gets the
    // focus first.
    window.activateWindow();
    QTest::qWaitForWindowActive(&window);
    table->setFocus();
    select_rows(table, rows);
    // Set up before the key press: the question holds up the key press until it is answered, so no
    // later line could answer it. The returned object is shared with the helper that fills it in,
    // and its seen flag tells whether a question came at all.
    auto box = answer_next_message_box(answer);
    QTest::keyClick(table, Qt::Key_Delete);
    return box;
}

// Ctrl+Z by default; with Key_Y the same steps press redo.
void press_undo(Main &window, QTableView *table, Qt::Key key = Qt::Key_Z)
{
    window.activateWindow();
    QTest::qWaitForWindowActive(&window);
    table->setFocus();
    QTest::keyClick(table, key, Qt::ControlModifier);
}

} // namespace

// Tests deletion through the Delete key, as a user would do it, and compares whole files instead
// of single fields, so a side effect anywhere in the document is noticed. Qt Test calls init() and
// cleanup() around each test and each row of data, which gives every run its own folder.
class TestProjectDeletion : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void the_question_names_the_records_data();
    void the_question_names_the_records();
    void each_answer_does_what_it_says_data();
    void each_answer_does_what_it_says();
    void undo_brings_back_the_file_byte_for_byte_data();
    void undo_brings_back_the_file_byte_for_byte();
    void the_other_pages_show_the_records_at_once();
    void an_undo_after_the_records_changed_elsewhere_changes_nothing();

private:
    // Lives from init() to cleanup(). The windows are locals of the tests, so they are gone before
    // the folder is.
    std::unique_ptr<ScratchDataFolder> scratch;
};

void TestProjectDeletion::init()
{
    // Fixes the line end before any file is made, so the expected bytes are the same on each
    // platform.
    set_line_end("\n");
    scratch = std::make_unique<ScratchDataFolder>();
}

void TestProjectDeletion::cleanup() { scratch.reset(); }

void TestProjectDeletion::the_question_names_the_records_data()
{
    QTest::addColumn<QList<int>>("rows");
    QTest::addColumn<QString>("title"); // of the question asked
    QTest::addColumn<QString>("text");

    // Counted over the start document, the id "kdk1" is on two daily records, one in "hakedis" and
    // one in "dxf": 4. The metraj record has the id "eski" and doesn't count.
    QTest::newRow("records on four pages") << QList<int>{0} << "Proje Sil" << "Bu projeye bağlı 4 kayıt var.";
    QTest::newRow("one record") << QList<int>{1} << "Proje Sil" << "Bu projeye bağlı 1 kayıt var.";
    // The counts of both projects are added up in one question: 4 + 1 = 5.
    QTest::newRow("two projects together") << QList<int>{0, 1} << "Proje Sil" << "Bu projeye bağlı 5 kayıt var.";
    // Without an id no record can be filed under the project, so the page asks the plain question
    // it also asks for other records.
    QTest::newRow("a project without an id: the usual question")
        << QList<int>{2} << "Kayıt Sil" << "1 kayıt silinecek. Emin misiniz?";
}

void TestProjectDeletion::the_question_names_the_records()
{
    QFETCH(QList<int>, rows);
    QFETCH(QString, title);
    QFETCH(QString, text);

    scratch->write_data_file(start_file());
    Main window;
    QWidget *page = show_page_titled(window, projects_title);
    QVERIFY(page);
    // Answered with Escape, so the box can be looked at while the file has to stay as it was.
    const auto box = delete_rows(window, record_table_of(page), rows, QStringLiteral("escape"));
    QVERIFY(box->seen);
    QCOMPARE(box->title, title);
    QCOMPARE(box->text, text);
    QCOMPARE(box->parent, &window);
    QCOMPARE(box->escape, QStringLiteral("Vazgeç"));
    // Escape and Enter both lead to "Vazgeç", so a key pressed by accident deletes nothing.
    QCOMPARE(box->default_button, QStringLiteral("Vazgeç"));
    if (title == QStringLiteral("Proje Sil")) {
        QStringList buttons = box->buttons;
        // Sorted so that the check doesn't depend on the order in which the platform places the
        // buttons.
        buttons.sort();
        QCOMPARE(buttons, QStringList({"Kayıtlarıyla Sil", "Vazgeç", "Yalnızca Projeyi Sil"}));
    }
    QCOMPARE(scratch->read_data_file(), start_file());
}

// Builds the expected documents by copying the start and replacing the collections that change.
// "metraj" is replaced in neither, since its record belongs to another id.
void TestProjectDeletion::each_answer_does_what_it_says_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QByteArray>("expected"); // the document afterwards; empty: the start

    Json with_records = fixture_json(document_text);
    with_records.set("projects", fixture_json(R"([{"Proje Adı": "Ankara Okul", "proje_id": "ank2"},
                                                   {"Proje Adı": "Bodrum Villa"}])"));
    with_records.set("daily", fixture_json(R"([{"Tarih": "02.12.2026", "Yapılan İş": "Döküm"},
                                               {"Tarih": "03.12.2026", "Yapılan İş": "Demir", "proje_id": "ank2"}])"));
    // A collection that loses its last record stays in the file as an empty array.
    with_records.set("hakedis", Json::array());
    with_records.set("dxf", Json::array());

    // The records stay, each without the member, as one that never had it.
    Json projectless = fixture_json(document_text);
    // Both deleting answers leave the same two projects; they differ in what happens to the
    // records.
    projectless.set("projects", *with_records.find("projects"));
    // The four records keep their places, and the one under "ank2" keeps its id.
    projectless.set("daily", fixture_json(R"([
        {"Tarih": "01.12.2026", "Yapılan İş": "Kalıp"},
        {"Tarih": "02.12.2026", "Yapılan İş": "Döküm"},
        {"Tarih": "03.12.2026", "Yapılan İş": "Demir", "proje_id": "ank2"},
        {"Tarih": "04.12.2026", "Yapılan İş": "Söküm"}])"));
    projectless.set("hakedis", fixture_json(R"([{"Dönem": "Kasım 2026", "Net Ödeme": "100"}])"));
    projectless.set("dxf",
                    fixture_json(R"([{"Layer": "Duvar", "Toplam Uzunluk": 5.0, "Kapalı Alan": 0.0, "Blok Adedi": 0}])"));

    QTest::newRow("Kayıtlarıyla Sil") << "Kayıtlarıyla Sil" << file_of(with_records);
    QTest::newRow("Yalnızca Projeyi Sil") << "Yalnızca Projeyi Sil" << file_of(projectless);
    // The empty value stands for "as at the start"; the three rows reach that by the button, by
    // Escape and by Enter.
    QTest::newRow("Vazgeç") << "Vazgeç" << QByteArray();
    QTest::newRow("Escape") << "escape" << QByteArray();
    QTest::newRow("Enter, the default") << "enter" << QByteArray();
}

void TestProjectDeletion::each_answer_does_what_it_says()
{
    QFETCH(QString, answer);
    QFETCH(QByteArray, expected);

    scratch->write_data_file(start_file());
    Main window;
    QWidget *page = show_page_titled(window, projects_title);
    QVERIFY(page);
    QTableView *table = record_table_of(page);
    QVERIFY(delete_rows(window, table, {0}, answer)->seen);

    const QByteArray after = expected.isEmpty() ? start_file() : expected;
    QCOMPARE(scratch->read_data_file(), after);
    // The window's document is written out and compared as well, so that file and memory can't
    // drift apart unnoticed.
    QCOMPARE(file_of(window.d), after);
    QCOMPARE(table->model()->rowCount(), expected.isEmpty() ? 3 : 2);
}

void TestProjectDeletion::undo_brings_back_the_file_byte_for_byte_data()
{
    QTest::addColumn<QString>("answer");
    QTest::newRow("Kayıtlarıyla Sil") << "Kayıtlarıyla Sil";
    QTest::newRow("Yalnızca Projeyi Sil") << "Yalnızca Projeyi Sil";
}

// Goes from deletion to undo to redo and compares the file's bytes at each stop.
void TestProjectDeletion::undo_brings_back_the_file_byte_for_byte()
{
    QFETCH(QString, answer);

    scratch->write_data_file(start_file());
    Main window;
    QWidget *page = show_page_titled(window, projects_title);
    QVERIFY(page);
    QTableView *table = record_table_of(page);
    QVERIFY(delete_rows(window, table, {0}, answer)->seen);
    const QByteArray deleted = scratch->read_data_file();
    // Makes sure the deletion did change the file; otherwise the comparison after the undo would
    // prove nothing.
    QVERIFY(deleted != start_file());

    // Made after the deletion's question has been answered; from here on no box may come up.
    const BoxRecorder boxes;
    // One step takes back the project and every record with it.
    press_undo(window, table);
    QCOMPARE(scratch->read_data_file(), start_file());
    QCOMPARE(table->model()->rowCount(), 3);
    // With nothing left to undo, the deletion can't have been recorded as several steps.
    QVERIFY(!menu_entry(table, QStringLiteral("Geri Al"))->isEnabled());
    press_undo(window, table, Qt::Key_Y);
    QCOMPARE(scratch->read_data_file(), deleted);
    QCOMPARE(table->model()->rowCount(), 2);
    QVERIFY2(boxes.boxes().isEmpty(), qPrintable(boxes.summary()));
}

void TestProjectDeletion::the_other_pages_show_the_records_at_once()
{
    scratch->write_data_file(start_file());
    Main window;
    QWidget *page = show_page_titled(window, projects_title);
    QVERIFY(page);
    QTableView *projects_table = record_table_of(page);
    // This page is looked up but not brought to the front, so its table has to follow while the
    // projects page is the one in use.
    QTableView *daily_table = record_table_of(page_titled(window, daily_title));
    QVERIFY(daily_table);
    QCOMPARE(daily_table->model()->rowCount(), 4);

    QVERIFY(delete_rows(window, projects_table, {0}, QStringLiteral("Kayıtlarıyla Sil"))->seen);
    // Two of the four daily records were filed under the deleted project, the first and the last,
    // so the one of 02.12.2026 moves up to row 0.
    QCOMPARE(daily_table->model()->rowCount(), 2);
    QCOMPARE(row_texts(daily_table, 0).first(), QStringLiteral("02.12.2026"));
    press_undo(window, projects_table);
    QCOMPARE(daily_table->model()->rowCount(), 4);
    // The last record is back in row 3, where it was before.
    QCOMPARE(row_texts(daily_table, 3).first(), QStringLiteral("04.12.2026"));
}

// The deletion's undo puts records back at their old places; once another
// page has changed that collection, those places no longer hold, and the
// undo is refused with the document as it is.
void TestProjectDeletion::an_undo_after_the_records_changed_elsewhere_changes_nothing()
{
    // The same collection is changed twice, first by deleting the project and then on the daily
    // page, before the first change is to be undone.
    scratch->write_data_file(start_file());
    Main window;
    QWidget *page = show_page_titled(window, projects_title);
    QVERIFY(page);
    QTableView *projects_table = record_table_of(page);
    QVERIFY(delete_rows(window, projects_table, {0}, QStringLiteral("Kayıtlarıyla Sil"))->seen);

    QWidget *daily_page = show_page_titled(window, daily_title);
    QTableView *daily_table = record_table_of(daily_page);
    // The daily page's own undo started over with the deletion.
    QVERIFY(!menu_entry(daily_table, QStringLiteral("Geri Al"))->isEnabled());
    // Takes the first of the two daily records that are left. It goes by the plain question, whose
    // deleting button is "Sil".
    QVERIFY(delete_rows(window, daily_table, {0}, QStringLiteral("Sil"))->seen);
    // The state after both deletions, which the refused undo has to leave as it is.
    const QByteArray changed = scratch->read_data_file();

    show_page_titled(window, projects_title);
    // Set up before the undo, because the refusal's box has to be closed for the key press to
    // return.
    const auto refusal = close_next_message_box();
    press_undo(window, projects_table);
    QVERIFY(refusal->seen);
    QCOMPARE(refusal->title, QStringLiteral("Geri Alınamadı"));
    QCOMPARE(refusal->icon, QMessageBox::Warning);
    QCOMPARE(scratch->read_data_file(), changed);
    QCOMPARE(file_of(window.d), changed);
    // The project itself doesn't come back either: the step is refused as a whole and not carried
    // out in part.
    QCOMPARE(projects_table->model()->rowCount(), 2);
    // Nothing is left to undo on the page.
    QVERIFY(!menu_entry(projects_table, QStringLiteral("Geri Al"))->isEnabled());
}

QTEST_MAIN(TestProjectDeletion)
#include "test_project_deletion.moc"
