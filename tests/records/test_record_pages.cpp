/*
 * Drives the main window's record pages the way a user would, and compares what was typed with the
 * table, the window's document and the data file. Each test creates a scratch data folder before
 * it creates a window, so the window loads from that folder, and any starting file is written
 * before the window exists. Pages are looked up by title, then their inputs, button and table are
 * used through the page probe helpers. Later tests make saving fail, replace the file from
 * outside, or open a second window on the same folder, to check what survives.
 */
#include "core/identity.h"
#include "core/json.h"
#include "tests/support/page_probe.h"
#include "tests/support/test_support.h"
#include "window/main_window.h"

#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QtTest>

#include <utility>

namespace {

// The strings in fields serve three purposes at once: column headings, names by which inputs are
// found, and member names of the stored records. Their order is the column order, so changing it
// here changes what the tests expect of the table and of the form's grid.
struct Register {
    QString title;
    QStringList fields;
    const char *key;
};

// Seven fields fill one grid row of four and three places of the next, so the last input sits at
// column 2, row 1, directly before the button at column 3.
const Register projects = {QStringLiteral("Projeler"),
                           {"Proje Adı", "İşveren", "Şantiye Şefi", "Konum", "Başlangıç", "Bitiş", "İlerleme %"},
                           "projects"};
const Register daily = {
    QStringLiteral("Günlük Şantiye"), {"Tarih", "Hava", "Personel", "Makine", "Yapılan İş"}, "daily"};
const Register hakedis = {QStringLiteral("Hakediş"),
                          {"Dönem", "İmalat Tutarı", "KDV %", "Teminat %", "Diğer Kesinti", "Net Ödeme"},
                          "hakedis"};

// Lets data rows carry a plain title and look up the rest inside the test, so Register needs no
// registration as a Qt meta type. An unknown title ends the whole run through qFatal, which does
// not return; that is why no return follows it.
const Register &register_named(const QString &title)
{
    // The list holds pointers rather than copies, so the returned reference is to the lasting
    // namespace object and not to an element of a temporary list.
    for (const Register *entry : {&projects, &daily, &hakedis})
        if (entry->title == title)
            return *entry;
    qFatal("no register %s", qPrintable(title));
}

// The entries are raw JSON text, already separated by commas and without the outer brackets, so
// several records, or entries that are not objects, can be put in. A key that is not in the
// template leaves the text as it is.
QByteArray document_with(const char *key, const QByteArray &entries)
{
    QByteArray text = "{\"projects\": [], \"daily\": [], \"metraj\": [], \"hakedis\": [], \"dxf\": []}";
    // The quotes and the empty brackets are part of the pattern, so only a whole key matches. With
    // key daily and entries 42, the part "daily": [] becomes "daily": [42].
    return text.replace("\"" + QByteArray(key) + "\": []", "\"" + QByteArray(key) + "\": [" + entries + "]");
}

// Returns a reference into the given document, so the result must not be used after that document
// is gone or its collection has been changed.
const Json &collection(const Json &document, const char *key)
{
    // Static because a reference to it is returned; a local object would be gone by the time the
    // caller reads it.
    static const Json none;
    const Json *found = document.find(key);
    return found ? *found : none;
}

// Pairs fields and texts by position, so texts needs at least as many items as fields. A blank
// text still becomes a member with an empty string, which is how the tests expect the form to
// store an input left empty.
Json record_of(const QStringList &fields, const QStringList &texts)
{
    Json::Object members;
    for (int i = 0; i < fields.size(); ++i)
        members.emplace_back(fields[i].toStdString(), Json(texts[i].toStdString()));
    return Json(std::move(members));
}

// Reads the number cards of the home page in the order in which findChildren returns them, which
// the expected lists in the tests depend on.
QStringList home_counts(Main &window)
{
    QStringList values;
    QWidget *home = page_titled(window, "Ana Sayfa");
    // The cards are recognised by their exact style sheet. If that string changes in the window by
    // even one character, the list comes back empty and the comparisons fail.
    for (const QLabel *label : home->findChildren<QLabel *>())
        if (label->styleSheet() == QLatin1String("font-size:28px;font-weight:900;color:white"))
            values.append(label->text());
    return values;
}

// Uses value(0), which gives an empty string for a row without cells instead of failing on the
// index.
QStringList first_column(const QTableView *table)
{
    QStringList texts;
    for (const QStringList &row : all_rows(table))
        texts.append(row.value(0));
    return texts;
}

// Expects a document with a projects array whose entries are all objects with a text in "Proje
// Adı"; the results of find are used without a null check.
QStringList project_names(const Json &document)
{
    QStringList names;
    for (const Json &record : document.find("projects")->items())
        names.append(QString::fromStdString(record.find("Proje Adı")->as_string()));
    return names;
}

// Returns the position as x = column and y = row, the reverse of the order in which Qt's grid
// reports it. The expected points in the tests are written the same way, so QPoint(3, 1) means
// column 3 of row 1.
QPoint grid_cell(QGridLayout *grid, QWidget *widget)
{
    int row = -1, column = -1, rows = 0, columns = 0;
    const int index = grid->indexOf(widget);
    // A widget that is not in this grid gives (-1, -1), which equals no expected cell, so the
    // comparison fails and prints both points.
    if (index < 0)
        return {-1, -1};
    grid->getItemPosition(index, &row, &column, &rows, &columns);
    return {column, row};
}

} // namespace

// Qt Test pairs a slot with the one of the same name ending in _data and runs it once per row
// defined there. The tests share no window or folder; each run makes its own, so the order of the
// rows does not matter.
class TestRecordPages : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void page_shape_data();
    void page_shape();
    void grid_of_form_page_data();
    void grid_of_form_page();
    void saves_inputs_as_typed_data();
    void saves_inputs_as_typed();
    void cells_of_stored_entries_data();
    void cells_of_stored_entries();
    void edits_kept_and_refill_shows_the_records();
    void failed_add_takes_the_record_back_data();
    void failed_add_takes_the_record_back();
    void rows_and_counts_after_restart();
    void data_file_changed_outside_is_kept_data();
    void data_file_changed_outside_is_kept();
};

void TestRecordPages::page_shape_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("subtitle");
    QTest::newRow("projects") << projects.title << "Proje, işveren ve şantiye bilgileri.";
    QTest::newRow("daily") << daily.title << "Günlük yapılan işler ve saha kayıtları.";
    QTest::newRow("hakedis") << hakedis.title << "Hakediş kayıtları.";
}

// Checks an untouched page: subtitle, headings, an empty table, and a form with an empty input at
// the expected cell for each field.
void TestRecordPages::page_shape()
{
    QFETCH(QString, title);
    QFETCH(QString, subtitle);
    const Register &entry = register_named(title);

    ScratchDataFolder folder;
    Main window;
    QWidget *page = page_titled(window, title);
    QVERIFY(page);
    QStringList labels;
    for (const QLabel *label : page->findChildren<QLabel *>())
        labels.append(label->text());
    // The subtitle may be any label of the page. On failure the texts of all labels are printed,
    // which shows a changed wording at once.
    QVERIFY2(labels.contains(subtitle), qPrintable(labels.join('|')));

    QTableView *records = record_table_of(page);
    QVERIFY(records);
    QCOMPARE(headings(records), entry.fields);
    QCOMPARE(records->model()->rowCount(), 0);

    // Four inputs to a row, the button at column 3 of the row after the
    // last full one.
    QPushButton *save = button_labelled(page, QStringLiteral("Kaydet"));
    QVERIFY(save);
    // The button's direct parent has to be the card itself, since the next step takes the form's
    // grid from that parent's layout.
    QCOMPARE(save->parentWidget()->objectName(), QStringLiteral("card"));
    auto *grid = qobject_cast<QGridLayout *>(save->parentWidget()->layout());
    QVERIFY(grid);
    // One input per field, and the search box.
    QCOMPARE(page->findChildren<QLineEdit *>().size(), entry.fields.size() + 1);
    QVERIFY(input_for(page, QStringLiteral("Ara…")));
    for (int i = 0; i < entry.fields.size(); ++i) {
        QLineEdit *edit = input_for(page, entry.fields[i]);
        QVERIFY2(edit, qPrintable(entry.fields[i]));
        QVERIFY(edit->text().isEmpty());
        // Inputs run left to right, four to a row: i = 5 belongs at column 1 (5 % 4) of row 1 (5 /
        // 4).
        QCOMPARE(grid_cell(grid, edit), QPoint(i % 4, i / 4));
    }
    // One fixed cell is enough here because the three registers have five, six or seven fields,
    // and dividing any of these by 4 gives row 1.
    QCOMPARE(grid_cell(grid, save), QPoint(3, 1));
}

// The button's row is the field count divided by 4, rounded down. Three inputs leave column 3 of
// row 0 free for it; a fourth takes that place, so the button moves to row 1, and eight inputs
// push it to row 2.
void TestRecordPages::grid_of_form_page_data()
{
    QTest::addColumn<int>("fields");
    QTest::addColumn<QPoint>("button"); // column, row
    QTest::newRow("one") << 1 << QPoint(3, 0);
    QTest::newRow("three") << 3 << QPoint(3, 0);
    QTest::newRow("four") << 4 << QPoint(3, 1);
    QTest::newRow("five") << 5 << QPoint(3, 1);
    QTest::newRow("eight") << 8 << QPoint(3, 2);
}

void TestRecordPages::grid_of_form_page()
{
    QFETCH(int, fields);
    QFETCH(QPoint, button);

    ScratchDataFolder folder;
    Main window;
    QStringList names;
    for (int i = 0; i < fields; ++i)
        names.append(QStringLiteral("Alan %1").arg(i));
    // The test owns the page it asks for. The pointer is declared after the window, so the page is
    // destroyed first, while the window still exists.
    std::unique_ptr<QWidget> page(window.form_page("Deneme", "", names, "deneme"));
    QPushButton *save = button_labelled(page.get(), QStringLiteral("Kaydet"));
    QVERIFY(save);
    auto *grid = qobject_cast<QGridLayout *>(save->parentWidget()->layout());
    QVERIFY(grid);
    for (int i = 0; i < fields; ++i)
        QCOMPARE(grid_cell(grid, input_for(page.get(), names[i])), QPoint(i % 4, i / 4));
    QCOMPARE(grid_cell(grid, save), button);
    // The button never shares its row with an input when the inputs fill
    // whole rows.
    if (fields % 4 == 0)
        for (int column = 0; column < 3; ++column)
            QVERIFY(!grid->itemAtPosition(button.y(), column));
}

// The texts hold surrounding blanks, a tab, a lone dash, a percent sign and amounts with
// separators. The test expects them back unchanged, so trimming or converting a value on its way
// to the record would make these rows fail.
void TestRecordPages::saves_inputs_as_typed_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("texts"); // one per field; blank means empty

    // The length given to QStringList must equal the register's number of fields, because the test
    // reads the texts by field index.
    QTest::newRow("projects, all empty") << projects.title << QStringList(7, QString());
    QTest::newRow("projects, as typed") << projects.title << QStringList{" Köprü ", "İl Özel İdaresi", "Şükrü Çağlar",
                                                                         "Muğla",   "01.03.2025",      "",
                                                                         "%40"};
    QTest::newRow("daily, all empty") << daily.title << QStringList(5, QString());
    QTest::newRow("daily, as typed") << daily.title
                                     << QStringList{"12.05.2025", "Yağmurlu", "14", "2 ekskavatör", "Temel\tkazısı"};
    QTest::newRow("hakedis, all empty") << hakedis.title << QStringList(6, QString());
    QTest::newRow("hakedis, amounts") << hakedis.title
                                      << QStringList{"Mart", "1.250.000,50", "20", " 5 ", "-", "1.500.000,60"};
}

// Checks the same texts in four places after saving: the stored records, the inputs, the table and
// the data file.
void TestRecordPages::saves_inputs_as_typed()
{
    QFETCH(QString, title);
    QFETCH(QStringList, texts);
    const Register &entry = register_named(title);

    ScratchDataFolder folder;
    Main window;
    QWidget *page = page_titled(window, title);
    QVERIFY(page);
    for (int i = 0; i < entry.fields.size(); ++i)
        input_for(page, entry.fields[i])->setText(texts[i]);

    // Two presses without touching the inputs store two equal records.
    BoxRecorder catcher(BoxRecorder::FileDialogs::Cancel);
    QPushButton *save = button_labelled(page, QStringLiteral("Kaydet"));
    save->click();
    save->click();
    // The text for the failure message can be built even when the check passes. value(0) gives a
    // default entry for an empty list, where an index would be out of range.
    QVERIFY2(catcher.boxes().isEmpty(), qPrintable(catcher.boxes().value(0).text));

    const Json expected = record_of(entry.fields, texts);
    // Taken only after both presses, because it refers into the collection that the presses add
    // to.
    const Json &stored = collection(window.d, entry.key);
    QVERIFY(stored.is_array());
    QCOMPARE(stored.items().size(), std::size_t{2});
    QVERIFY(stored.items()[0] == expected);
    QVERIFY(stored.items()[1] == expected);
    // Saving leaves the inputs filled, which is why the second press could store an equal record.
    for (int i = 0; i < entry.fields.size(); ++i)
        QCOMPARE(input_for(page, entry.fields[i])->text(), texts[i]);

    QTableView *records = record_table_of(page);
    QCOMPARE(all_rows(records), QList<QStringList>({texts, texts}));

    const std::optional<Json> on_file = json_of(folder.read_data_file());
    QVERIFY(on_file);
    // Compares whole documents, so a change to one of the other collections would be noticed too.
    QVERIFY(*on_file == window.d);
}

// A row without cells stands for an entry that the table leaves out. A record whose fields are
// merely blank would have five empty strings instead, so the two cases cannot be confused.
void TestRecordPages::cells_of_stored_entries_data()
{
    QTest::addColumn<QByteArray>("entry");  // a collection entry on file
    QTest::addColumn<QStringList>("cells"); // its row; empty when left out

    QTest::newRow("complete") << QByteArray(
        R"({"Tarih": "1.1.2025", "Hava": "Açık", "Personel": "8", "Makine": "", "Yapılan İş": "Kalıp"})")
                              << QStringList{"1.1.2025", "Açık", "8", "", "Kalıp"};
    QTest::newRow("missing fields") << QByteArray(R"({"Hava": "Karlı", "Yapılan İş": "Bekleme"})")
                                    << QStringList{"", "Karlı", "", "", "Bekleme"};
    // Cells follow the order of the register's fields, not that of the members on file. The
    // members "Not" and "Ek" get no cell, yet must still be there after the next save.
    QTest::newRow("other order and extra fields")
        << QByteArray(R"({"Not": "gizli", "Hava": "Sisli", "Tarih": "2.1.2025", "Ek": {"a": [1, 2]}})")
        << QStringList{"2.1.2025", "Sisli", "", "", ""};
    // The kind of number has to survive: 12.0 keeps its fraction, while 20250101 gets none. Very
    // large and very small values show an exponent, such as 1.5e-05 for 0.000015.
    QTest::newRow("numbers") << QByteArray(
        R"({"Tarih": 20250101, "Hava": -3, "Personel": 12.0, "Makine": 1e16, "Yapılan İş": 0.000015})")
                             << QStringList{"20250101", "-3", "12.0", "1e+16", "1.5e-05"};
    // Thirty digits fit neither a 64-bit integer nor the precision of a double, so the digits are
    // only right if the number is not converted to either on the way.
    QTest::newRow("big integer") << QByteArray(R"({"Personel": 123456789012345678901234567890})")
                                 << QStringList{"", "", "123456789012345678901234567890", "", ""};
    // Values that are not text appear as JSON: true and null as words, lists and objects in
    // compact form without blanks.
    QTest::newRow("other kinds") << QByteArray(
        R"({"Tarih": true, "Hava": null, "Personel": [1, "iki", 3.5], "Makine": {"ad": "vinç", "adet": 2}, "Yapılan İş": false})")
                                 << QStringList{"true", "null", R"([1,"iki",3.5])", R"({"ad":"vinç","adet":2})",
                                                "false"};
    // From here on the entries are not objects. They get no row, but the test also requires that
    // saving does not drop them from the file.
    QTest::newRow("text entry") << QByteArray(R"("serbest not")") << QStringList();
    QTest::newRow("number entry") << QByteArray("42") << QStringList();
    QTest::newRow("list entry") << QByteArray(R"([{"Tarih": "3.1.2025"}])") << QStringList();
    QTest::newRow("null entry") << QByteArray("null") << QStringList();
}

void TestRecordPages::cells_of_stored_entries()
{
    QFETCH(QByteArray, entry);
    QFETCH(QStringList, cells);

    ScratchDataFolder folder;
    // This record follows the entry under test, so it shows that a skipped entry neither ends the
    // loading nor disturbs the rows after it.
    const QByteArray last = R"({"Tarih": "son"})";
    folder.write_data_file(document_with("daily", entry + ", " + last));
    // Parsed before the window exists, so the later comparison is with what was on file and not
    // with something the window has already rewritten.
    const std::optional<Json> original = json_of(folder.read_data_file());
    QVERIFY(original);

    BoxRecorder catcher(BoxRecorder::FileDialogs::Cancel);
    Main window;
    QWidget *page = page_titled(window, daily.title);
    QTableView *records = record_table_of(page);
    QList<QStringList> expected;
    if (!cells.isEmpty())
        expected.append(cells);
    expected.append({"son", "", "", "", ""});
    QCOMPARE(all_rows(records), expected);

    // The next save writes every entry back as it was, the new record after
    // them.
    input_for(page, "Tarih")->setText("yeni");
    button_labelled(page, "Kaydet")->click();
    QVERIFY2(catcher.boxes().isEmpty(), qPrintable(catcher.boxes().value(0).text));
    expected.append({"yeni", "", "", "", ""});
    QCOMPARE(all_rows(records), expected);

    const std::optional<Json> on_file = json_of(folder.read_data_file());
    QVERIFY(on_file);
    const Json &before = collection(*original, "daily");
    const Json &after = collection(*on_file, "daily");
    // Three entries are expected even when the table shows two rows: the tested entry, the one
    // after it and the new one. Rows and stored entries may therefore have different indexes.
    QCOMPARE(after.items().size(), std::size_t{3});
    QVERIFY(after.items()[0] == before.items()[0]);
    QVERIFY(after.items()[1] == before.items()[1]);
    // The new record has all five members, four of them empty, unlike the entry before it, which
    // was stored with a single member and keeps just that.
    QVERIFY(after.items()[2] == record_of(daily.fields, {"yeni", "", "", "", ""}));
}

void TestRecordPages::edits_kept_and_refill_shows_the_records()
{
    ScratchDataFolder folder;
    folder.write_data_file(document_with("projects", R"({"Proje Adı": "Okul"}, {"Proje Adı": "Yol"})"));
    Main window;
    QWidget *page = page_titled(window, projects.title);
    // The cell edit below needs a visible table, so the page is brought to the front and the
    // window is shown and exposed first.
    window.change(window.stack->indexOf(page));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTableView *records = record_table_of(page);

    // An edit in the cell's editor is the user's and is kept; the table
    // itself takes no text by other means.
    BoxRecorder catcher(BoxRecorder::FileDialogs::Cancel);
    QVERIFY(edit_cell(records, 1, 3, QStringLiteral("Datça")));
    // A direct setData call must return false and change nothing. The cell is read again
    // afterwards, and the file is searched for the refused text at the end.
    QVERIFY(!records->model()->setData(records->model()->index(0, 0), QStringLiteral("ekranda değişti")));
    QCOMPARE(cell_text(records, 0, 0), QStringLiteral("Okul"));
    button_labelled(page, "Kaydet")->click();
    QVERIFY2(catcher.boxes().isEmpty(), qPrintable(catcher.boxes().value(0).text));
    // The third row comes from the empty form. Column 3 of row 1 is "Konum", so "Datça" has to be
    // there after this save as well as in the file.
    QCOMPARE(records->model()->rowCount(), 3);
    QCOMPARE(row_texts(records, 0), QStringList({"Okul", "", "", "", "", "", ""}));
    QCOMPARE(row_texts(records, 1), QStringList({"Yol", "", "", "Datça", "", "", ""}));
    const QByteArray file = folder.read_data_file();
    QVERIFY(file.contains("Datça"));
    QVERIFY(!file.contains("ekranda"));
}

void TestRecordPages::failed_add_takes_the_record_back_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("typed");
    QTest::newRow("projects") << projects.title << "Kaydet"
                              << "projects" << QStringList{"Proje Adı=Hastane"};
    QTest::newRow("daily") << daily.title << "Kaydet"
                           << "daily" << QStringList{"Hava=Rüzgârlı"};
    QTest::newRow("hakedis") << hakedis.title << "Kaydet"
                             << "hakedis" << QStringList{"Dönem=Nisan"};
    // The bill page has no Register entry here and its button has another label, so the data rows
    // carry title, button and key themselves instead of using register_named.
    QTest::newRow("metraj") << "Keşif & Metraj"
                            << "Kalem Ekle"
                            << "metraj" << QStringList{"Poz=15.150", "Miktar=2", "Birim Fiyat=3"};
}

// Goes through three presses of the same button with the same inputs: one that succeeds, one that
// must fail and leave no trace, and one that succeeds again, followed by an undo.
void TestRecordPages::failed_add_takes_the_record_back()
{
    QFETCH(QString, title);
    QFETCH(QString, button);
    QFETCH(QString, key);
    QFETCH(QStringList, typed);
    const std::string collection_key = key.toStdString();

    ScratchDataFolder folder;
    Main window;
    QWidget *page = page_titled(window, title);
    QVERIFY(page);
    QTableView *records = record_table_of(page);
    type_into(page, typed);
    QPushButton *press = button_labelled(page, button);
    {
        // The recorder lives only for this block, so the box of the forced failure is left to
        // close_next_message_box.
        BoxRecorder catcher(BoxRecorder::FileDialogs::Cancel);
        press->click();
        QVERIFY2(catcher.boxes().isEmpty(), qPrintable(catcher.boxes().value(0).text));
    }
    QCOMPARE(records->model()->rowCount(), 1);
    const QByteArray saved = folder.read_data_file();
    QVERIFY(!saved.isEmpty());

    // A regular file where the data folder must be: the folder can't be
    // made, whatever the user's rights.
    QVERIFY(QDir(folder.data_dir()).removeRecursively());
    write_bytes(folder.data_dir(), {});
    const QList<QStringList> rows_before = all_rows(records);
    // A copy, so the comparison after the failed press is with the earlier state and not with the
    // document itself.
    const Json document_before = window.d;
    // Set up before the click, because the box appears while the click is still being handled.
    const auto seen = close_next_message_box();
    press->click();
    QVERIFY(seen->seen);
    QCOMPARE(seen->icon, QMessageBox::Critical);
    QCOMPARE(seen->parent, &window);
    QVERIFY2(seen->text.endsWith(QStringLiteral("Kayıt eklenmedi; hiçbir şey kaydedilmedi.")), qPrintable(seen->text));
    // Out of memory, the table and the history: undo has nothing of it.
    QCOMPARE(all_rows(records), rows_before);
    QVERIFY(window.d == document_before);

    // The next save that succeeds writes the two records pressed for then,
    // says that the data folder had to be made again, and the first undo
    // takes back the last of them alone.
    QVERIFY(QFile::remove(folder.data_dir()));
    BoxRecorder catcher(BoxRecorder::FileDialogs::Cancel);
    press->click();
    QCOMPARE(catcher.boxes().size(), 1);
    QCOMPARE(catcher.boxes()[0].title, QStringLiteral("Veri Klasörü"));
    QCOMPARE(catcher.boxes()[0].icon, QMessageBox::Warning);
    QCOMPARE(records->model()->rowCount(), 2);
    // One record from the first press, none from the failed one and one from this one make two.
    // They are equal because the inputs were not touched in between.
    QCOMPARE(all_rows(records), QList<QStringList>(2, rows_before[0]));
    const std::optional<Json> on_file = json_of(folder.read_data_file());
    QVERIFY(on_file);
    QCOMPARE(on_file->find(collection_key)->items().size(), std::size_t{2});
    QVERIFY(*on_file == window.d);
    window.change(window.stack->indexOf(page));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Ctrl+Z is sent to the table, so the table is given the focus once the window is showing.
    records->setFocus();
    QTest::keyClick(records, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(records->model()->rowCount(), 1);
    QCOMPARE(window.d.find(collection_key)->items().size(), std::size_t{1});
}

// Adds records on four pages, closes the window and opens another on the same folder. Rows and
// home cards must then be what they were before closing.
void TestRecordPages::rows_and_counts_after_restart()
{
    ScratchDataFolder folder;
    // Projects, bill items, daily reports, DXF rows; progress payments are
    // not counted. The cards follow each record as it is added.
    const QStringList home_values_after_adding = {"3", "2", "1", "0"};
    QMap<QString, QList<QStringList>> shown;
    auto card_values = [](Main &window) {
        QStringList values;
        QWidget *home = page_titled(window, "Ana Sayfa");
        for (const QLabel *label : home->findChildren<QLabel *>())
            if (label->styleSheet() == QLatin1String("font-size:28px;font-weight:900;color:white"))
                values.append(label->text());
        return values;
    };
    {
        // The first window lives only in this block. It is gone before the second one starts,
        // which can therefore have the records only from the data file.
        BoxRecorder catcher(BoxRecorder::FileDialogs::Cancel);
        Main window;
        const QList<std::pair<QString, QStringList>> presses = {
            {projects.title, {"Proje Adı=Okul", "Konum=Bodrum"}},
            {daily.title, {"Tarih=5.5.2025"}},
            {projects.title, {"Proje Adı=Yol", "İlerleme %=15"}},
            {hakedis.title, {"Dönem=1"}},
            {"Keşif & Metraj", {"Poz=A", "Miktar=2,5", "Birim Fiyat=4"}},
            {"Keşif & Metraj", {"Poz=B", "Miktar=3", "Birim Fiyat=0,1"}},
            {projects.title, {"Proje Adı=Köprü", "İlerleme %="}},
        };
        // Inputs keep their text from one press to the next on the same page. The last project
        // therefore sets "İlerleme %=" to clear the 15 left there by the second.
        for (const auto &[title, typed] : presses) {
            QWidget *page = page_titled(window, title);
            type_into(page, typed);
            button_labelled(page, title == "Keşif & Metraj" ? "Kalem Ekle" : "Kaydet")->click();
        }
        // Rows are collected after the last press, so they also show that adding on one page left
        // the rows of the others in place.
        for (const QString &title : {projects.title, daily.title, hakedis.title, QStringLiteral("Keşif & Metraj")})
            shown[title] = all_rows(record_table_of(page_titled(window, title)));
        QVERIFY2(catcher.boxes().isEmpty(), qPrintable(catcher.boxes().value(0).text));
        QCOMPARE(card_values(window), home_values_after_adding);
    }
    QCOMPARE(shown[projects.title].size(), 3);
    QCOMPARE(shown[projects.title][2][0], QStringLiteral("Köprü"));
    // Column 6 is "İlerleme %", so this is the value typed for the second project, unaffected by
    // the third one clearing the input.
    QCOMPARE(shown[projects.title][1][6], QStringLiteral("15"));

    Main restarted;
    for (auto it = shown.cbegin(); it != shown.cend(); ++it)
        QCOMPARE(all_rows(record_table_of(page_titled(restarted, it.key()))), it.value());
    QCOMPARE(card_values(restarted), home_values_after_adding);
}

void TestRecordPages::data_file_changed_outside_is_kept_data()
{
    QTest::addColumn<bool>("reload");
    QTest::newRow("Yeniden Yükle") << true;
    QTest::newRow("Sonra") << false;
}

// Another program (a sync client, a second computer) replaced the data file
// while the window ran: its records are never overwritten, the window's
// change is kept beside it, and the user may load the changed file.
void TestRecordPages::data_file_changed_outside_is_kept()
{
    QFETCH(bool, reload);
    // Both versions of the file end with the same empty collections, so they differ in their
    // projects alone.
    const QByteArray rest = R"("daily": [], "metraj": [], "hakedis": [], "dxf": [])";
    ScratchDataFolder folder;
    folder.write_data_file(R"({"projects": [{"Proje Adı": "Okul"}], )" + rest + "}");
    Main window;
    QWidget *page = page_titled(window, projects.title);
    QTableView *records = record_table_of(page);
    QCOMPARE(first_column(records), QStringList{"Okul"});
    const QByteArray theirs = R"({"projects": [{"Proje Adı": "Köprü"}, {"Proje Adı": "Tünel"}], )" + rest + "}";
    // Written after the window has loaded "Okul". The new content has neither that record nor the
    // one typed next, so each source can be recognised by its names.
    folder.write_data_file(theirs);

    type_into(page, {"Proje Adı=Yol"});
    const auto question = answer_next_message_box(reload ? QStringLiteral("Yeniden Yükle") : QStringLiteral("Sonra"));
    button_labelled(page, QStringLiteral("Kaydet"))->click();
    QVERIFY(question->seen);
    // The end of the file name is not known in advance, so the file is found by pattern; exactly
    // one match is required before its path is used.
    const QStringList beside = QDir(folder.data_dir()).entryList({"data.json.conflict-*"}, QDir::Files);
    QCOMPARE(beside.size(), 1);
    const QString beside_path = QDir(folder.data_dir()).filePath(beside.first());
    QCOMPARE(question->title, QStringLiteral("Veri Dosyası Değişti"));
    QCOMPARE(question->text,
             QStringLiteral("Veri dosyası bu program dışında değiştirildi. Sizin değişiklikleriniz "
                            "ayrı bir dosyaya kaydedildi: %1. Değiştirilmiş dosya şimdi açılsın mı?")
                 .arg(QDir::toNativeSeparators(beside_path)));
    QCOMPARE(question->parent, &window);
    // Compares bytes, so even rewriting the same records in another layout would fail.
    QCOMPARE(folder.read_data_file(), theirs);
    QCOMPARE(project_names(*json_of(bytes_of(beside_path))), QStringList({"Okul", "Yol"}));

    if (reload) {
        // Loaded once the handler that saved has returned.
        QTRY_COMPARE(first_column(records), QStringList({"Köprü", "Tünel"}));
        QCOMPARE(project_names(window.d), QStringList({"Köprü", "Tünel"}));
        QCOMPARE(home_counts(window), QStringList({"2", "0", "0", "0"}));
        // The "Yol" record that could have been undone is not part of the loaded file, so nothing
        // may be left to undo.
        QVERIFY(!menu_entry(records, QStringLiteral("Geri Al"))->isEnabled());
        // Now the file is this program's again.
        const BoxRecorder boxes;
        type_into(page, {"Proje Adı=Baraj"});
        button_labelled(page, QStringLiteral("Kaydet"))->click();
        QVERIFY2(boxes.boxes().isEmpty(), qPrintable(boxes.summary()));
        // No box and three names in the data file itself show that the reloaded content is now the
        // base for saving, and that the conflict is over.
        QCOMPARE(project_names(*json_of(folder.read_data_file())), QStringList({"Köprü", "Tünel", "Baraj"}));
    } else {
        QCOMPARE(first_column(records), QStringList({"Okul", "Yol"}));
        // Each later save goes beside the file again, and says so.
        type_into(page, {"Proje Adı=Baraj"});
        const auto again = answer_next_message_box(QStringLiteral("Sonra"));
        button_labelled(page, QStringLiteral("Kaydet"))->click();
        QVERIFY(again->seen);
        // The text contains the path of the file beside the data file, so equal texts mean that
        // the second save used the same file again.
        QCOMPARE(again->text, question->text);
        QCOMPARE(folder.read_data_file(), theirs);
        QCOMPARE(project_names(*json_of(bytes_of(beside_path))), QStringList({"Okul", "Yol", "Baraj"}));
        // The window's document, which the beside file holds.
        QCOMPARE(home_counts(window), QStringList({"3", "0", "0", "0"}));
    }
}

// The class is declared in this source file and not in a header, so moc's output has to be
// included after it, as the next line does.
QTEST_MAIN(TestRecordPages)
#include "test_record_pages.moc"
