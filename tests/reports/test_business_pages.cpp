/*
 * Checks the register pages (offers, personnel, subcontractors) and the company page of a real
 * Main window, working their inputs and buttons as a user would. The register tests share one
 * table of rows, registers_data(), which describes each page; a test fetches the columns it needs
 * and runs once per register. Most follow one path: write a data file, build the window so that it
 * loads the file, type texts, press a button, then compare the message boxes, the table and the
 * file on disk. The data file has to be written before Main is constructed, and a BoxRecorder has
 * to exist before a press that may open a box.
 */
#include "core/display_text.h"
#include "core/identity.h"
#include "core/line_end.h"
#include "core/text_convert.h"
#include "tests/support/page_probe.h"
#include "tests/support/test_support.h"
#include "window/main_window.h"

#include <QDate>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

namespace {

// Day and month have two digits, as in 05.04.2021. The date input of the offers page and the date
// line of the offers report are compared with this text.
QString today() { return QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")); }

// The order matters: it is the order of the inputs down the page and of the keys in the saved
// object.
const QStringList company_fields = {QStringLiteral("Firma Adı"), QStringLiteral("Yetkili"), QStringLiteral("Telefon"),
                                    QStringLiteral("E-posta"),   QStringLiteral("Web"),     QStringLiteral("Adres")};

// "Field=text" pairs; "Tarih=today" stands for today's date.
QString prefilled_text(const QStringList &prefilled, const QString &field)
{
    for (const QString &entry : prefilled) {
        // The entry is split at its first equals sign: in "Durum=Aktif" it stands at 5, so the
        // first 5 characters are the field and the text starts at 6. An equals sign inside the
        // text would stay part of it.
        const qsizetype at = entry.indexOf(QLatin1Char('='));
        if (entry.left(at) == field) {
            const QString text = entry.mid(at + 1);
            return text == QStringLiteral("today") ? today() : text;
        }
    }
    // A field without an entry gives a null string, which Qt compares as equal to the empty text
    // of an input that isn't pre-filled.
    return {};
}

// Sets the inputs of a page by their placeholders. `texts` needs an entry for each field; a null
// one leaves its input as it is, so pre-filled texts survive, while one that is empty but not null
// would clear it.
void type_texts(QWidget *page, const QStringList &fields, const QStringList &texts)
{
    for (int i = 0; i < fields.size(); ++i)
        if (!texts[i].isNull())
            input_for(page, fields[i])->setText(texts[i]);
}

// Reads the inputs back in the order of `fields`, so that the result can be compared with the list
// that was typed.
QStringList input_texts(QWidget *page, const QStringList &fields)
{
    QStringList texts;
    for (const QString &field : fields)
        texts.append(input_for(page, field)->text());
    return texts;
}

// Gives the values of a record in the order they are stored, without their keys. Each goes through
// display_text(), so the number 7 and the text "7" look the same here; a test that cares about the
// type has to check it separately.
QStringList texts_of(const Json &record)
{
    QStringList texts;
    for (const auto &member : record.members())
        texts.append(display_text(member.second));
    return texts;
}

// Reads the file from disk and not window.d, so that a test sees what was really saved. The result
// has no value when the bytes can't be read as JSON, so check it before use.
std::optional<Json> data_file_json() { return json_of(bytes_of(DATA_FILE)); }

// Has neither "company" nor one of the register keys tested here, so a test can see when and where
// they are added. "zeta" is a key that no page here uses; it must survive a save at its place
// between the others.
const QByteArray standard_with_extra_key =
    "{\n  \"projects\": [],\n  \"zeta\": {\n    \"x\": 1\n  },\n  \"daily\": [],\n  \"metraj\": [],\n"
    "  \"hakedis\": [],\n  \"dxf\": []\n}";

} // namespace

// One data function serves all the register tests: QtTest looks for a slot with the test's name
// and _data at the end, so each test has a small one that passes the call on.
class TestBusinessPages : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    // QtTest doesn't run a slot whose name ends in _data as a test, so this shared one may stand
    // among them.
    void registers_data();
    void builds_the_register_form_data() { registers_data(); }
    void builds_the_register_form();
    void shows_the_stored_records_data() { registers_data(); }
    void shows_the_stored_records();
    void refuses_an_empty_required_field_data() { registers_data(); }
    void refuses_an_empty_required_field();
    void stores_each_press_after_the_existing_keys_data() { registers_data(); }
    void stores_each_press_after_the_existing_keys();
    void failed_save_leaves_the_table_data() { registers_data(); }
    void failed_save_leaves_the_table();
    void exports_the_register_table_data() { registers_data(); }
    void exports_the_register_table();
    void offers_report_counts_the_table_rows();
    void offers_report_counts_the_offers_a_search_shows();

    void company_page_without_stored_details();
    void company_save_replaces_the_whole_object();
    void company_save_that_fails_reports_no_success();

private:
    std::unique_ptr<ScratchDataFolder> scratch;
};

void TestBusinessPages::init()
{
    // Fixed for each test, because the report tests split the written file at this character and
    // compare whole lines, which a carriage return left at their ends would spoil.
    set_line_end("\n");
    scratch = std::make_unique<ScratchDataFolder>();
}

void TestBusinessPages::cleanup() { scratch.reset(); }

// One row per register. The tests rely on six fields each, the first of which is the required one;
// a register with another number would need other grid positions and other typed texts.
void TestBusinessPages::registers_data()
{
    // The names and types of the columns must match the QFETCH calls in the tests. A test may
    // leave out the columns it has no use for.
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("subtitle");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QStringList>("prefilled");
    QTest::addColumn<QString>("warning");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("csv_name");

    // The only register with a pre-filled date. The word "today" is replaced when the test
    // compares, not when the row is made.
    QTest::newRow("offers") << QStringLiteral("Teklifler")
                            << QStringLiteral("Müşteri teklifleri, iş tanımı, tutar ve durum takibi.")
                            << QStringList{QStringLiteral("Teklif No"), QStringLiteral("Müşteri"),
                                           QStringLiteral("İş Tanımı"), QStringLiteral("Tutar"),
                                           QStringLiteral("Durum"),     QStringLiteral("Tarih")}
                            << QStringList{QStringLiteral("Durum=Hazırlandı"), QStringLiteral("Tarih=today")}
                            << QStringLiteral("Teklif No giriniz.") << QStringLiteral("Teklif Kaydet")
                            << QStringLiteral("offers") << QStringLiteral("teklifler.csv");
    QTest::newRow("personnel") << QStringLiteral("Personel")
                               << QStringLiteral("Personel, görev, telefon ve şantiye takibi.")
                               << QStringList{QStringLiteral("Ad Soyad"),     QStringLiteral("Görev"),
                                              QStringLiteral("Telefon"),      QStringLiteral("Şantiye"),
                                              QStringLiteral("Giriş Tarihi"), QStringLiteral("Durum")}
                               << QStringList{QStringLiteral("Durum=Aktif")} << QStringLiteral("Ad Soyad giriniz.")
                               << QStringLiteral("Personel Kaydet") << QStringLiteral("personnel")
                               << QStringLiteral("personel.csv");
    // The warning says "Firma adı" although the field is called "Firma", which is why the warnings
    // stand in a column of their own and aren't built from the field's name.
    QTest::newRow("subcontractors") << QStringLiteral("Taşeronlar")
                                    << QStringLiteral("Taşeron firma, iş kapsamı, sözleşme ve ödeme takibi.")
                                    << QStringList{QStringLiteral("Firma"),           QStringLiteral("Yetkili"),
                                                   QStringLiteral("İş Kapsamı"),      QStringLiteral("Telefon"),
                                                   QStringLiteral("Sözleşme Tutarı"), QStringLiteral("Durum")}
                                    << QStringList{QStringLiteral("Durum=Aktif")}
                                    << QStringLiteral("Firma adı giriniz.") << QStringLiteral("Taşeron Kaydet")
                                    << QStringLiteral("subcontractors") << QStringLiteral("taseronlar.csv");
}

void TestBusinessPages::builds_the_register_form()
{
    QFETCH(QString, title);
    QFETCH(QString, subtitle);
    QFETCH(QStringList, fields);
    QFETCH(QStringList, prefilled);
    QFETCH(QString, button);

    // No data file was written, so the window starts without records and the table has to be empty
    // further down.
    Main window;
    QWidget *page = page_titled(window, title);
    QVERIFY(page);
    // The header frame holds the title first, so label 1 is the subtitle.
    QCOMPARE(page->findChild<QFrame *>(QStringLiteral("top"))->findChildren<QLabel *>()[1]->text(), subtitle);

    // Header, input frame, search box, table and the export row: nothing
    // after it.
    auto *root = qobject_cast<QVBoxLayout *>(page->layout());
    QVERIFY(root);
    QCOMPARE(root->count(), 5);
    auto *frame = qobject_cast<QFrame *>(root->itemAt(1)->widget());
    QVERIFY(frame);
    QCOMPARE(frame->objectName(), QStringLiteral("card"));
    auto *grid = qobject_cast<QGridLayout *>(frame->layout());
    QVERIFY(grid);
    QCOMPARE(grid->contentsMargins(), QMargins(18, 18, 18, 18));
    for (int i = 0; i < fields.size(); ++i) {
        // Three inputs to a row: field 4, for example, stands in row 1, column 1. Six fields fill
        // rows 0 and 1.
        auto *input = qobject_cast<QLineEdit *>(grid->itemAtPosition(i / 3, i % 3)->widget());
        QVERIFY(input);
        QCOMPARE(input->placeholderText(), fields[i]);
        QCOMPARE(input->text(), prefilled_text(prefilled, fields[i]));
    }
    // The third row holds only the save button, in its last column.
    QVERIFY(!grid->itemAtPosition(2, 0));
    QVERIFY(!grid->itemAtPosition(2, 1));
    auto *save = qobject_cast<QPushButton *>(grid->itemAtPosition(2, 2)->widget());
    QVERIFY(save);
    QCOMPARE(save->text(), button);

    auto *search = qobject_cast<QLineEdit *>(root->itemAt(2)->widget());
    QVERIFY(search);
    QCOMPARE(search->placeholderText(), QStringLiteral("Ara…"));
    QVERIFY(search->text().isEmpty());

    auto *table = qobject_cast<QTableView *>(root->itemAt(3)->widget());
    QVERIFY(table);
    // One column per field, in the order of the inputs; the headings are compared next.
    QCOMPARE(table->model()->columnCount(), fields.size());
    for (int c = 0; c < fields.size(); ++c)
        QCOMPARE(headings(table)[c], fields[c]);
    QCOMPARE(table->model()->rowCount(), 0);

    // Every register has the same export row: a stretch, then the buttons
    // at the right end; the offers page adds its report.
    auto *row = qobject_cast<QHBoxLayout *>(root->itemAt(4)->layout());
    QVERIFY(row);
    const bool offers = title == QStringLiteral("Teklifler");
    // The stretch counts as an item, so two buttons make 3 and the report button of the offers
    // page makes 4.
    QCOMPARE(row->count(), offers ? 4 : 3);
    QVERIFY(row->itemAt(0)->spacerItem());
    QCOMPARE(qobject_cast<QPushButton *>(row->itemAt(1)->widget())->text(), QStringLiteral("Excel CSV Çıktı"));
    QCOMPARE(qobject_cast<QPushButton *>(row->itemAt(2)->widget())->text(), QStringLiteral("PDF Çıktı"));
    if (offers)
        QCOMPARE(qobject_cast<QPushButton *>(row->itemAt(3)->widget())->text(), QStringLiteral("PDF Rapor Taslağı"));
}

void TestBusinessPages::shows_the_stored_records()
{
    QFETCH(QString, title);
    QFETCH(QStringList, fields);
    QFETCH(QString, key);

    // A full record, then one that lacks fields, holds a number and a field
    // of no column.
    const QByteArray f0 = fields[0].toUtf8(), f2 = fields[2].toUtf8(), f5 = fields[5].toUtf8();
    // Builds the list as text, because the order of the keys and the spelling of the numbers
    // matter. For the offers the first record starts as {"Teklif No": "v0", "Müşteri": "v1".
    QByteArray record_list = "[{";
    for (int i = 0; i < fields.size(); ++i)
        record_list += (i ? ", \"" : "\"") + fields[i].toUtf8() + "\": \"v" + QByteArray::number(i) + "\"";
    // The second record names its fields in another order than the columns: the last field, an
    // unknown one, the first and the third. Cells must be found by key and not by position.
    record_list += "}, {\"" + f5 + "\": \"son\", \"başka\": \"x\", \"" + f0 + "\": 12.0, \"" + f2 + "\": 7}]";
    scratch->write_data_file("{\"projects\": [], \"daily\": [], \"metraj\": [], \"hakedis\": [], \"dxf\": [], \""
                             + key.toUtf8() + "\": " + record_list + "}");

    Main window;
    QTableView *table = record_table_of(page_titled(window, title));
    QVERIFY(table);
    // In the second row the missing fields give empty cells, the unknown one is left out, and 12.0
    // keeps its decimal while 7 has none.
    const QList<QStringList> expected = {
        {QStringLiteral("v0"), QStringLiteral("v1"), QStringLiteral("v2"), QStringLiteral("v3"), QStringLiteral("v4"),
         QStringLiteral("v5")},
        {QStringLiteral("12.0"), QString(), QStringLiteral("7"), QString(), QString(), QStringLiteral("son")},
    };
    QCOMPARE(all_rows(table), expected);
}

void TestBusinessPages::refuses_an_empty_required_field()
{
    QFETCH(QString, title);
    QFETCH(QStringList, fields);
    QFETCH(QString, warning);
    QFETCH(QString, button);
    QFETCH(QString, key);

    scratch->write_data_file(standard_with_extra_key);
    Main window;
    QWidget *page = page_titled(window, title);
    // Empty, or blanks alone: nothing that is a text once trimmed.
    for (const QString &first : {QString(), QStringLiteral("   "), QStringLiteral(" \t ")}) {
        // The null string has to come first: type_texts() skips it, which leaves the input empty
        // as it is only in the first round. Later it would leave the blanks of the round before.
        QStringList typed = {first,
                             QStringLiteral("b"),
                             QStringLiteral("c"),
                             QStringLiteral("d"),
                             QStringLiteral("e"),
                             QStringLiteral("f")};
        type_texts(page, fields, typed);

        // A new recorder in each round, so that the count starts from zero again.
        const BoxRecorder boxes;
        button_labelled(page, button)->click();

        QCOMPARE(boxes.boxes().size(), 1);
        QCOMPARE(boxes.boxes()[0].icon, QMessageBox::Warning);
        QCOMPARE(boxes.boxes()[0].title, QStringLiteral("Eksik"));
        QCOMPARE(boxes.boxes()[0].text, warning);
        QCOMPARE(boxes.boxes()[0].parent, &window);
        QCOMPARE(scratch->read_data_file(), standard_with_extra_key);
        // The refusal comes before anything is stored: even in memory the register's key must not
        // appear, or the next save of another page would write it.
        QVERIFY(!window.d.find(to_utf8(key)));
        QCOMPARE(record_table_of(page)->model()->rowCount(), 0);
        // The other texts stay in their inputs, so the user has to add only the missing one.
        QCOMPARE(input_texts(page, fields), typed);
    }
}

void TestBusinessPages::stores_each_press_after_the_existing_keys()
{
    QFETCH(QString, title);
    QFETCH(QStringList, fields);
    QFETCH(QStringList, prefilled);
    QFETCH(QString, button);
    QFETCH(QString, key);

    scratch->write_data_file(standard_with_extra_key);
    Main window;
    QWidget *page = page_titled(window, title);
    // Texts are stored as typed, blanks around them included; the
    // pre-filled inputs are left as they are.
    QStringList typed = {QStringLiteral("  Birinci "),
                         QStringLiteral(" İkinci "),
                         QStringLiteral("Üçüncü; \"alan\""),
                         QString(),
                         QString(),
                         QString()};
    // The last three are null and so not typed; their inputs keep what the page filled in.
    type_texts(page, fields, typed);
    // Now the list is completed with what those inputs should hold, so that it can serve as the
    // expected record. For the offers that is nothing, "Hazırlandı" and today's date.
    for (int i = 3; i < fields.size(); ++i)
        typed[i] = prefilled_text(prefilled, fields[i]);

    const BoxRecorder boxes;
    QPushButton *save = button_labelled(page, button);
    // Pressed twice without typing again: the inputs aren't cleared, so each press adds another
    // record with the same texts.
    save->click();
    save->click();
    QVERIFY2(boxes.boxes().isEmpty(), qPrintable(boxes.summary()));

    const std::optional<Json> stored = data_file_json();
    QVERIFY(stored);
    // The old keys keep their order, "zeta" included. "company" comes before the register's key
    // because the window adds it when it is built, and the register is added at the first press.
    QCOMPARE(keys_of(*stored),
             (QStringList{QStringLiteral("projects"), QStringLiteral("zeta"), QStringLiteral("daily"),
                          QStringLiteral("metraj"), QStringLiteral("hakedis"), QStringLiteral("dxf"),
                          QStringLiteral("company"), key}));
    const Json *records = stored->find(to_utf8(key));
    QVERIFY(records && records->is_array());
    QCOMPARE(records->size(), std::size_t{2});
    for (const Json &record : records->items()) {
        // The keys are stored in the order of the form, not sorted.
        QCOMPARE(keys_of(record), fields);
        QCOMPARE(texts_of(record), typed);
        // texts_of() can't tell a number from a text, so the type is checked here: the page stores
        // only texts.
        for (const auto &member : record.members())
            QVERIFY(member.second.is_string());
    }
    QCOMPARE(all_rows(record_table_of(page)), (QList<QStringList>{typed, typed}));
    QCOMPARE(input_texts(page, fields), typed);
}

void TestBusinessPages::failed_save_leaves_the_table()
{
    QFETCH(QString, title);
    QFETCH(QStringList, fields);
    QFETCH(QString, button);

    scratch->write_data_file(standard_with_extra_key);
    Main window;
    // Makes the save in the press below fail without touching the file system.
    window.hold_saves_until_restart();
    QWidget *page = page_titled(window, title);
    // The required field is filled, so the one warning can't be the page's own about a missing
    // text.
    input_for(page, fields[0])->setText(QStringLiteral("x"));

    const BoxRecorder boxes;
    button_labelled(page, button)->click();

    // The window tells why; the page adds nothing and shows no record that
    // the file doesn't hold.
    QCOMPARE(boxes.boxes().size(), 1);
    QCOMPARE(boxes.boxes()[0].icon, QMessageBox::Warning);
    QCOMPARE(record_table_of(page)->model()->rowCount(), 0);
    QCOMPARE(scratch->read_data_file(), standard_with_extra_key);
}

void TestBusinessPages::exports_the_register_table()
{
    QFETCH(QString, title);
    QFETCH(QStringList, fields);
    QFETCH(QString, button);
    QFETCH(QString, csv_name);

    Main window;
    QWidget *page = page_titled(window, title);
    const QStringList typed = {QStringLiteral("A-1"), QStringLiteral("Ç;1"), QStringLiteral("c"),
                               QStringLiteral("d"),   QStringLiteral("e"),   QStringLiteral("f")};
    // Types over the pre-filled inputs too, so the expected line doesn't depend on the date.
    type_texts(page, fields, typed);
    button_labelled(page, button)->click();

    const QString target = scratch->root() + QStringLiteral("/tablo.csv");
    const BoxRecorder boxes;
    const auto dialog = answer_next_file_dialog(target);
    button_labelled(page, QStringLiteral("Excel CSV Çıktı"))->click();

    QVERIFY(dialog->seen);
    QCOMPARE(dialog->proposed_name, csv_name);
    // The file starts with a UTF-8 byte-order mark, uses semicolons between cells and ends its
    // lines with carriage return and line feed, whatever init() has set. "Ç;1" holds the separator
    // and so is quoted; the other cells are not. C3 87 is the UTF-8 form of "Ç".
    QCOMPARE(bytes_of(target),
             "\xEF\xBB\xBF" + fields.join(QLatin1Char(';')).toUtf8() + "\r\nA-1;\"\xC3\x87;1\";c;d;e;f\r\n");
    QCOMPARE(boxes.boxes().size(), 1);
    QCOMPARE(boxes.boxes()[0].text, QStringLiteral("Excel uyumlu CSV çıktı oluşturuldu."));
    QCOMPARE(boxes.boxes()[0].parent, &window);
}

void TestBusinessPages::offers_report_counts_the_table_rows()
{
    // Three entries, of which the table can show two, and one more added on
    // the page: the report counts what the table shows.
    scratch->write_data_file("{\"projects\": [], \"daily\": [], \"metraj\": [], \"hakedis\": [], \"dxf\": [], "
                             "\"offers\": [{\"Teklif No\": \"T-1\"}, 42, {\"Teklif No\": \"T-2\"}]}");
    Main window;
    QWidget *page = page_titled(window, QStringLiteral("Teklifler"));
    input_for(page, QStringLiteral("Teklif No"))->setText(QStringLiteral("T-3"));
    button_labelled(page, QStringLiteral("Teklif Kaydet"))->click();
    // The entry 42 isn't an object and gets no row, so T-1, T-2 and the new T-3 make three. A
    // report that counted the entries of the list instead would give four.
    QCOMPARE(record_table_of(page)->model()->rowCount(), 3);

    const QString target = scratch->root() + QStringLiteral("/rapor.html");
    const BoxRecorder boxes;
    const auto dialog = answer_next_file_dialog(target);
    button_labelled(page, QStringLiteral("PDF Rapor Taslağı"))->click();

    QVERIFY(dialog->seen);
    QCOMPARE(dialog->caption, QStringLiteral("PDF Rapor İçin HTML Kaydet"));
    QCOMPARE(dialog->proposed_name, QStringLiteral("teklif_raporu.html"));
    const QList<QByteArray> lines = bytes_of(target).split('\n');
    // Splitting gives one piece more than there are line ends, so 17 line ends make 18. The
    // indexes below count from 0.
    QCOMPARE(lines.size(), 18);
    QCOMPARE(lines[4], QByteArray("<title>Teklif Raporu</title>"));
    QCOMPARE(lines[13], QByteArray("<h1>Teklif Raporu</h1>"));
    QCOMPARE(QString::fromUtf8(lines[14]),
             QStringLiteral("<div class=\"box\">Toplam teklif sayısı: 3<br>Rapor tarihi: ") + today()
                 + QStringLiteral("</div>"));
    QCOMPARE(boxes.boxes().size(), 1);
    QCOMPARE(boxes.boxes()[0].parent, &window);
}

void TestBusinessPages::offers_report_counts_the_offers_a_search_shows()
{
    scratch->write_data_file("{\"offers\": [{\"Teklif No\": \"T-1\", \"Müşteri\": \"Ay Yapı\"}, "
                             "{\"Teklif No\": \"T-2\", \"Müşteri\": \"Öz İnşaat\"}, "
                             "{\"Teklif No\": \"T-3\", \"Müşteri\": \"Ay Yapı\"}]}");
    Main window;
    QWidget *page = page_titled(window, QStringLiteral("Teklifler"));
    // Typed in lower case although the records say "Ay Yapı", so the search must not depend on
    // case. T-1 and T-3 match, T-2 doesn't.
    input_for(page, QStringLiteral("Ara…"))->setText(QStringLiteral("ay yapı"));
    // Checked directly after the typing, without waiting: the table has to be filtered by the time
    // setText() returns.
    QCOMPARE(record_table_of(page)->model()->rowCount(), 2);

    const QString target = scratch->root() + QStringLiteral("/rapor.html");
    const BoxRecorder boxes;
    answer_next_file_dialog(target);
    button_labelled(page, QStringLiteral("PDF Rapor Taslağı"))->click();

    const QList<QByteArray> lines = bytes_of(target).split('\n');
    QCOMPARE(lines.size(), 18);
    // Compares only up to the count; the date after it is covered by the test above.
    QVERIFY(QString::fromUtf8(lines[14]).startsWith(QStringLiteral("<div class=\"box\">Toplam teklif sayısı: 2<br>")));
}

void TestBusinessPages::company_page_without_stored_details()
{
    scratch->write_data_file(standard_with_extra_key);
    Main window;
    // The file has no such key, so the window itself has added an empty object for the page to
    // work with.
    const Json *company = window.d.find("company");
    QVERIFY(company);
    QCOMPARE(*company, Json::object());
    // Only in memory until the next save.
    QCOMPARE(scratch->read_data_file(), standard_with_extra_key);

    QWidget *page = page_titled(window, QStringLiteral("Firma Bilgileri"));
    QVERIFY(page);
    QCOMPARE(page->findChild<QFrame *>(QStringLiteral("top"))->findChildren<QLabel *>()[1]->text(),
             QStringLiteral("Rapor ve tekliflerde kullanılacak firma bilgileri."));
    auto *root = qobject_cast<QVBoxLayout *>(page->layout());
    // Header, card and a stretch below them. Unlike the register pages this one has no search box,
    // table or export row.
    QCOMPARE(root->count(), 3);
    QVERIFY(root->itemAt(2)->spacerItem());
    auto *frame = qobject_cast<QFrame *>(root->itemAt(1)->widget());
    QCOMPARE(frame->objectName(), QStringLiteral("card"));
    auto *grid = qobject_cast<QGridLayout *>(frame->layout());
    QCOMPARE(grid->contentsMargins(), QMargins(18, 18, 18, 18));
    for (int i = 0; i < company_fields.size(); ++i) {
        // One input to a row, all in column 0. The six fields take rows 0 to 5, which puts the
        // button in row 6.
        auto *input = qobject_cast<QLineEdit *>(grid->itemAtPosition(i, 0)->widget());
        QVERIFY(input);
        QCOMPARE(input->placeholderText(), company_fields[i]);
        QCOMPARE(input->text(), QString());
    }
    auto *save = qobject_cast<QPushButton *>(grid->itemAtPosition(6, 0)->widget());
    QVERIFY(save);
    QCOMPARE(save->text(), QStringLiteral("Firma Bilgilerini Kaydet"));

    const BoxRecorder boxes;
    // Pressed with all inputs empty: no field is required here, so this has to succeed.
    save->click();
    QCOMPARE(boxes.boxes().size(), 1);
    QCOMPARE(boxes.boxes()[0].icon, QMessageBox::Information);
    QCOMPARE(boxes.boxes()[0].title, QStringLiteral("Tamamlandı"));
    QCOMPARE(boxes.boxes()[0].text, QStringLiteral("Firma bilgileri kaydedildi."));
    QCOMPARE(boxes.boxes()[0].parent, &window);

    const std::optional<Json> stored = data_file_json();
    QVERIFY(stored);
    // The new key is added at the end, after those the file already had.
    QCOMPARE(keys_of(*stored).last(), QStringLiteral("company"));
    const Json *saved = stored->find("company");
    QCOMPARE(keys_of(*saved), company_fields);
    // Empty inputs are stored as empty texts, not left out, so the object has all six keys.
    QCOMPARE(texts_of(*saved), QStringList(6, QString()));
}

void TestBusinessPages::company_save_replaces_the_whole_object()
{
    scratch->write_data_file("{\"company\": {\"Web\": \"eski.com\", \"Vergi No\": \"123\", \"Firma Adı\": \"Eski\", "
                             "\"Telefon\": 5}, \"projects\": [], \"daily\": [], \"metraj\": [], \"hakedis\": [], "
                             "\"dxf\": []}");
    Main window;
    QWidget *page = page_titled(window, QStringLiteral("Firma Bilgileri"));
    // "Vergi No" has no input and isn't shown, the number 5 appears as text, and fields that
    // aren't stored are empty.
    QCOMPARE(input_texts(page, company_fields),
             (QStringList{QStringLiteral("Eski"), QString(), QStringLiteral("5"), QString(), QStringLiteral("eski.com"),
                          QString()}));
    // The blanks around the name are there on purpose: the text has to be stored as typed.
    input_for(page, QStringLiteral("Firma Adı"))->setText(QStringLiteral(" Yeni Yapı "));
    input_for(page, QStringLiteral("Adres"))->setText(QStringLiteral("Kadıköy, İstanbul"));

    const BoxRecorder boxes;
    button_labelled(page, QStringLiteral("Firma Bilgilerini Kaydet"))->click();
    QCOMPARE(boxes.boxes().size(), 1);

    const std::optional<Json> stored = data_file_json();
    QVERIFY(stored);
    // The object is replaced but its key stays where it was, at the front of the file.
    QCOMPARE(keys_of(*stored).first(), QStringLiteral("company"));
    const Json *saved = stored->find("company");
    // Exactly the six fields in the order of the form: "Vergi No" is gone, and the old order,
    // which began with "Web", isn't kept.
    QCOMPARE(keys_of(*saved), company_fields);
    QCOMPARE(texts_of(*saved),
             (QStringList{QStringLiteral(" Yeni Yapı "), QString(), QStringLiteral("5"), QString(),
                          QStringLiteral("eski.com"), QStringLiteral("Kadıköy, İstanbul")}));
}

void TestBusinessPages::company_save_that_fails_reports_no_success()
{
    scratch->write_data_file(standard_with_extra_key);
    Main window;
    window.hold_saves_until_restart();
    QWidget *page = page_titled(window, QStringLiteral("Firma Bilgileri"));

    const BoxRecorder boxes;
    button_labelled(page, QStringLiteral("Firma Bilgilerini Kaydet"))->click();

    // A single box, the warning about the save. A second one would mean that the page reported
    // success all the same.
    QCOMPARE(boxes.boxes().size(), 1);
    QCOMPARE(boxes.boxes()[0].icon, QMessageBox::Warning);
    QCOMPARE(scratch->read_data_file(), standard_with_extra_key);
}

QTEST_MAIN(TestBusinessPages)
#include "test_business_pages.moc"
