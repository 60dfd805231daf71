/*
 * Drives the "Keşif & Metraj" page of a real main window against a scratch data folder, from its
 * form and table down to the bytes of the data file. The test rows supply a quantity and a price
 * as typed text; the add test types them, presses "Kalem Ekle" and then follows the item through
 * the window's document, the table and the file. Where a text can be read in two ways, a recorder
 * answers the question that comes up. A last test opens a second window on the same folder and
 * expects the same rows. The data file has to be written before the window is built.
 */
#include "core/identity.h"
#include "core/json.h"
#include "tests/support/page_probe.h"
#include "tests/support/test_files.h"
#include "window/main_window.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTableView>
#include <QtTest>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

const QString page_title = QStringLiteral("Keşif & Metraj");
// The order carries meaning three times: it is the order of the table's headings, the grid column
// of the first five inputs, and the order of the members in a stored item. "Toplam" comes last
// because it is worked out and not typed.
const QStringList all_fields = {QStringLiteral("Poz"),    QStringLiteral("Tanım"),       QStringLiteral("Birim"),
                                QStringLiteral("Miktar"), QStringLiteral("Birim Fiyat"), QStringLiteral("Toplam")};

// One item already on file, so that "nothing written" can be told by the
// file's bytes.
const QByteArray one_item_file = R"({
  "projects": [],
  "daily": [],
  "metraj": [
    {
      "Poz": "Y.16",
      "Tanım": "Beton",
      "Birim": "m3",
      "Miktar": "2",
      "Birim Fiyat": "3",
      "Toplam": 6.0
    }
  ],
  "hakedis": [],
  "dxf": []
})";

// Compares totals without any tolerance. QCOMPARE on doubles allows a small relative difference,
// which would hide a total that is off in its last bits.
bool same_total(double a, double b)
{
    // NaN is unequal even to itself, and its bit pattern may differ after a trip through the file,
    // so two NaNs of whatever pattern count as the same total.
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    // Comparing the bits also tells 0.0 from -0.0, which == takes for equal.
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// Gives the newest item, since additions go to the end of the array. The result is null when
// "metraj" is missing, is no array or is empty; otherwise it points into the document and must not
// outlive it.
const Json *last_item(const Json &document)
{
    const Json *items = document.find("metraj");
    return items && items->is_array() && !items->items().empty() ? &items->items().back() : nullptr;
}

} // namespace

// Qt Test runs the private slots as tests and feeds each one from the slot of the same name ending
// in _data, where there is one. Folder and window are locals of the tests, so no row sees what an
// earlier row stored.
class TestMetrajPage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void page_layout();
    void add_item_data();
    void add_item();
    void totals_survive_restart_data();
    void totals_survive_restart();
};

void TestMetrajPage::page_layout()
{
    // Declared before the window: the folder is in place when the window looks for its data, and
    // since locals go in reverse order it is still there when the window is destroyed.
    ScratchDataFolder folder;
    Main window;
    QWidget *page = page_titled(window, page_title);
    QVERIFY(page);
    QTableView *items = record_table_of(page);
    QVERIFY(items);
    QCOMPARE(headings(items), all_fields);
    // No data file was written here, so the page has to start with an empty table.
    QCOMPARE(items->model()->rowCount(), 0);

    QPushButton *add = button_labelled(page, QStringLiteral("Kalem Ekle"));
    QVERIFY(add);
    // The layout is reached through the button, so the checks below also show that the inputs
    // share the button's grid. The cast gives null for a layout of another type.
    auto *grid = qobject_cast<QGridLayout *>(add->parentWidget()->layout());
    QVERIFY(grid);
    QCOMPARE(add->parentWidget()->objectName(), QStringLiteral("card"));
    int row = -1, column = -1, rows = 0, columns = 0;
    // The five typed fields stand side by side: field i belongs in row 0, column i.
    for (int i = 0; i < 5; ++i) {
        QLineEdit *edit = input_for(page, all_fields[i]);
        QVERIFY2(edit, qPrintable(all_fields[i]));
        grid->getItemPosition(grid->indexOf(edit), &row, &column, &rows, &columns);
        QCOMPARE(row, 0);
        QCOMPARE(column, i);
    }
    // A total that could be typed might disagree with quantity times price, so the form must offer
    // no input for it.
    QVERIFY(!input_for(page, QStringLiteral("Toplam")));
    grid->getItemPosition(grid->indexOf(add), &row, &column, &rows, &columns);
    QCOMPARE(row, 0);
    QCOMPARE(column, 5);
}

// Each row gives the two texts as typed and what has to come of them. Where stored is false, the
// total, the cell and the file text are fillers that add_item doesn't compare.
void TestMetrajPage::add_item_data()
{
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<QString>("price");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<double>("total");
    QTest::addColumn<QString>("cell");    // the "Toplam" cell
    QTest::addColumn<QString>("on_file"); // how the file writes the total
    QTest::addColumn<QString>("answer");  // to the question how to read a number; empty: none asked

    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("decimal comma") << "2,5"
                                   << "4" << true << 10.0 << "10.0"
                                   << "10.0"
                                   << "";
    // 2.5 × 1.25 is 3.125, which a double holds exactly, so this is a true tie at two decimals. It
    // goes to the even digit, 3.12, where rounding half up would give 3.13.
    QTest::newRow("tie to even") << "2,5"
                                 << "1,25" << true << 3.12 << "3.12"
                                 << "3.12"
                                 << "";
    // Looks like a tie but isn't one: the double nearest to 2.675 lies slightly below it, so the
    // result is 2.67 and not 2.68.
    QTest::newRow("binary tie below") << "2,675"
                                      << "1" << true << 2.67 << "2.67"
                                      << "2.67"
                                      << "";
    // In doubles 0.1 × 3 is 0.30000000000000004; the rounding to two decimals has to remove the
    // tail before the total is shown and written.
    QTest::newRow("float noise") << "0,1"
                                 << "3" << true << 0.3 << "0.3"
                                 << "0.3"
                                 << "";
    // Blanks at the ends don't hinder the reading, yet the stored text keeps them: add_item
    // compares it with " 3 " as typed.
    QTest::newRow("blanks around") << " 3 "
                                   << "2" << true << 6.0 << "6.0"
                                   << "6.0"
                                   << "";
    QTest::newRow("exponent") << "1e3"
                              << "2" << true << 2000.0 << "2000.0"
                              << "2000.0"
                              << "";
    QTest::newRow("negative quantity") << "-2"
                                       << "3,5" << true << -7.0 << "-7.0"
                                       << "-7.0"
                                       << "";
    // An infinite total is accepted, and it is spelled in two ways: "inf" in the table, "Infinity"
    // in the file.
    QTest::newRow("infinite quantity") << "inf"
                                       << "2" << true << inf << "inf"
                                       << "Infinity"
                                       << "";
    QTest::newRow("negative infinity") << "-Infinity"
                                       << "2" << true << -inf << "-inf"
                                       << "-Infinity"
                                       << "";
    // Both factors are finite, but 1e400 is beyond the largest double, about 1.8e308, so the
    // product overflows to infinity and is stored as such.
    QTest::newRow("beyond double range") << "1e200"
                                         << "1e200" << true << inf << "inf"
                                         << "Infinity"
                                         << "";
    QTest::newRow("not a number") << "nan"
                                  << "1" << true << nan << "nan"
                                  << "NaN"
                                  << "";
    // Neither factor is NaN here; infinity times zero makes one by the rules of floating point.
    QTest::newRow("infinity times zero") << "inf"
                                         << "0" << true << nan << "nan"
                                         << "NaN"
                                         << "";
    // Turkish grouping; an ambiguous text asks, and the text is stored as
    // typed whichever reading the total follows.
    QTest::newRow("thousands and comma") << "1.250,50"
                                         << "2" << true << 2501.0 << "2501.0"
                                         << "2501.0"
                                         << "";
    QTest::newRow("grouped negative") << "-12.500,00"
                                      << "1" << true << -12500.0 << "-12500.0"
                                      << "-12500.0"
                                      << "";
    // Two points can't both be decimal points, so the text has one reading, and no question is
    // asked.
    QTest::newRow("grouped millions") << "1"
                                      << "2.349.197,55" << true << 2349197.55 << "2349197.55"
                                      << "2349197.55"
                                      << "";
    // One point before exactly three digits can group thousands or mark decimals: 28900 or 28,9.
    // With the first reading the total is 28900 × 2 = 57800.
    QTest::newRow("ambiguous read as thousands") << "28.900"
                                                 << "2" << true << 57800.0 << "57800.0"
                                                 << "57800.0"
                                                 << "28900";
    // The same text in the price field, answered the other way: 2 × 28.9 = 57.8.
    QTest::newRow("ambiguous read as a decimal") << "2"
                                                 << "28.900" << true << 57.8 << "57.8"
                                                 << "57.8"
                                                 << "28,9";
    // The chosen reading meets the rounding of "binary tie below" again, so 2.67 is right here
    // too.
    QTest::newRow("point before three digits, a tie") << "2.675"
                                                      << "1" << true << 2.67 << "2.67"
                                                      << "2.67"
                                                      << "2,675";
    // Calling off the question ends the addition without an error message, unlike the refused
    // texts that follow.
    QTest::newRow("ambiguous called off") << "1.250"
                                          << "2" << false << 0.0 << ""
                                          << ""
                                          << "Vazgeç";
    // A group of two digits before the comma fits neither reading, so the text is refused outright
    // instead of asked about.
    QTest::newRow("grouping out of threes") << "12.50,5"
                                            << "2" << false << 0.0 << ""
                                            << ""
                                            << "";
    // An empty field is refused and not taken as zero; the row with blanks alone shows that they
    // count as empty.
    QTest::newRow("empty quantity") << ""
                                    << "4" << false << 0.0 << ""
                                    << ""
                                    << "";
    QTest::newRow("empty price") << "2"
                                 << "" << false << 0.0 << ""
                                 << ""
                                 << "";
    QTest::newRow("blank price") << "2"
                                 << "  " << false << 0.0 << ""
                                 << ""
                                 << "";
    // Blanks are tolerated around a number but not within it: this is not read as 1000.
    QTest::newRow("inner blank") << "1 000"
                                 << "2" << false << 0.0 << ""
                                 << ""
                                 << "";
    QTest::newRow("letters") << "iki"
                             << "2" << false << 0.0 << ""
                             << ""
                             << "";
    QTest::newRow("hexadecimal") << "0x10"
                                 << "2" << false << 0.0 << ""
                                 << ""
                                 << "";
}

// Adds one item and follows one of three ends: the question called off, the texts refused, or the
// item stored. The first two return early after showing that file, document and table are as
// before.
void TestMetrajPage::add_item()
{
    QFETCH(QString, quantity);
    QFETCH(QString, price);
    QFETCH(bool, stored);
    QFETCH(double, total);
    QFETCH(QString, cell);
    QFETCH(QString, on_file);
    QFETCH(QString, answer);

    ScratchDataFolder folder;
    folder.write_data_file(one_item_file);
    Main window;
    QWidget *page = page_titled(window, page_title);
    QVERIFY(page);
    QTableView *items = record_table_of(page);
    QVERIFY(items);
    QCOMPARE(items->model()->rowCount(), 1);

    // The blanks at both ends are deliberate: the text must arrive in the document and in the
    // table untrimmed.
    const QString poz = QStringLiteral(" Y.16.050 ");
    type_into(page, {"Poz=" + poz, "Tanım=Beton dökümü", "Birim=", "Miktar=" + quantity, "Birim Fiyat=" + price});
    // Has to stand ready before the click, because the click runs the whole addition, boxes
    // included, before it returns.
    BoxRecorder catcher(BoxRecorder::FileDialogs::Cancel);
    catcher.answer(QStringLiteral("Sayı Okunuşu"), answer);
    button_labelled(page, QStringLiteral("Kalem Ekle"))->click();

    // Holds for the stored and for the called-off rows alike; what became of the item is checked
    // further down.
    if (!answer.isEmpty()) {
        // The question, then nothing else.
        QCOMPARE(catcher.boxes().size(), 1);
        const BoxRecorder::Box &asked = catcher.boxes()[0];
        QCOMPARE(asked.title, QStringLiteral("Sayı Okunuşu"));
        // In the rows with an answer just one of the two texts has a point, so the point tells
        // which field the question is about.
        const QString ambiguous = quantity.contains(QLatin1Char('.')) ? quantity : price;
        QCOMPARE(asked.text, QStringLiteral("\u201c%1\u201d nasıl okunsun?").arg(ambiguous));
        QCOMPARE(asked.icon, QMessageBox::Question);
        QCOMPARE(asked.parent, &window);
        // The decimal reading drops zeros at the end, so 28.900 is offered as 28,9 and 1.250 as
        // 1,25, while 2.675 keeps its three decimals.
        QStringList readings = ambiguous == QStringLiteral("28.900") ? QStringList{"28900", "28,9"}
            : ambiguous == QStringLiteral("2.675")                   ? QStringList{"2675", "2,675"}
                                                                     : QStringList{"1250", "1,25"};
        // Compared as sets because the order of the buttons may differ between platforms.
        QCOMPARE(QSet<QString>(asked.buttons.begin(), asked.buttons.end()),
                 QSet<QString>({readings[0], readings[1], QStringLiteral("Vazgeç")}));
        QCOMPARE(asked.escape, QStringLiteral("Vazgeç"));
    }
    if (!stored && answer == QStringLiteral("Vazgeç")) {
        QCOMPARE(folder.read_data_file(), one_item_file);
        QCOMPARE(window.d.find("metraj")->items().size(), std::size_t{1});
        QCOMPARE(items->model()->rowCount(), 1);
        return;
    }
    if (!stored) {
        QCOMPARE(catcher.boxes().size(), 1);
        QCOMPARE(catcher.boxes()[0].title, QStringLiteral("Hata"));
        QCOMPARE(catcher.boxes()[0].text, QStringLiteral("Miktar ve fiyat sayısal olmalı."));
        QCOMPARE(catcher.boxes()[0].icon, QMessageBox::Critical);
        QCOMPARE(catcher.boxes()[0].parent, &window);
        QCOMPARE(folder.read_data_file(), one_item_file);
        QCOMPARE(window.d.find("metraj")->items().size(), std::size_t{1});
        QCOMPARE(items->model()->rowCount(), 1);
        // The refused text stays in its input, so that it can be corrected instead of typed again.
        QCOMPARE(input_for(page, "Miktar")->text(), quantity);
        return;
    }

    // A stored item may bring up the question about the reading, but no other box.
    QVERIFY2(catcher.boxes().size() == (answer.isEmpty() ? 0 : 1), qPrintable(catcher.summary()));
    const Json *item = last_item(window.d);
    QVERIFY(item);
    QCOMPARE(window.d.find("metraj")->items().size(), std::size_t{2});
    QVERIFY(item->is_object());
    QStringList keys;
    for (const auto &[key, value] : item->members())
        keys.append(QString::fromStdString(key));
    // Comparing the lists fixes the order of the members and also rules out additional ones.
    QCOMPARE(keys, all_fields);
    QCOMPARE(QString::fromStdString(item->find("Poz")->as_string()), poz);
    // An empty unit is stored as an empty string; the member is not left out.
    QCOMPARE(QString::fromStdString(item->find("Birim")->as_string()), QString());
    // Quantity and price stay the typed texts, so "28.900" is kept as such even when the total
    // follows 28900. The total alone is a number.
    QCOMPARE(QString::fromStdString(item->find("Miktar")->as_string()), quantity);
    QCOMPARE(QString::fromStdString(item->find("Birim Fiyat")->as_string()), price);
    const Json *stored_total = item->find("Toplam");
    // The total has to be a floating-point value even when it is whole, so that it is written as
    // 6.0 and not as 6.
    QVERIFY(stored_total->is_double());
    QVERIFY2(same_total(stored_total->as_double(), total),
             qPrintable(QString::number(stored_total->as_double(), 'g', 17)));

    QCOMPARE(items->model()->rowCount(), 2);
    QCOMPARE(row_texts(items, 1), QStringList({poz, "Beton dökümü", "", quantity, price, cell}));
    QCOMPARE(input_for(page, "Miktar")->text(), quantity);

    const QByteArray file = folder.read_data_file();
    // Looks at the raw text, because parsing would hide the spelling: 2000.0 and 2e3 would read
    // back the same.
    QVERIFY2(file.contains(("\"Toplam\": " + on_file).toUtf8()), file.constData());
    const std::optional<Json> reread = json_of(file);
    QVERIFY(reread);
    QCOMPARE(reread->find("metraj")->items().size(), std::size_t{2});
    QVERIFY(same_total(last_item(*reread)->find("Toplam")->as_double(), total));
    // The item that was on file before must come through the rewriting of the file unchanged.
    QCOMPARE(*reread->find("metraj")->items().front().find("Toplam"), Json(6.0));
}

void TestMetrajPage::totals_survive_restart_data()
{
    QTest::addColumn<QStringList>("prices"); // one item per price, quantity 2,5
    QTest::addColumn<QStringList>("totals");

    // With the quantity 2.5 the products are 10, 3.125 and 0.3; the middle one is the tie that
    // goes to 3.12.
    QTest::newRow("finite") << QStringList{"4", "1,25", "0,12"} << QStringList{"10.0", "3.12", "0.3"};
    QTest::newRow("not finite") << QStringList{"inf", "-inf", "nan"} << QStringList{"inf", "-inf", "nan"};
}

// Compares the rows a window shows after the additions with those that a new window shows from the
// file, so a value that changes in writing or reading is noticed.
void TestMetrajPage::totals_survive_restart()
{
    QFETCH(QStringList, prices);
    QFETCH(QStringList, totals);

    ScratchDataFolder folder;
    // Declared outside the block because it has to outlast the first window.
    QList<QStringList> shown;
    {
        BoxRecorder catcher(BoxRecorder::FileDialogs::Cancel);
        Main window;
        QWidget *page = page_titled(window, page_title);
        for (const QString &price : prices) {
            // Description and unit are left untouched; the price doubles as "Poz", which makes the
            // rows easy to tell apart.
            type_into(page, {"Poz=" + price, "Miktar=2,5", "Birim Fiyat=" + price});
            button_labelled(page, QStringLiteral("Kalem Ekle"))->click();
        }
        shown = all_rows(record_table_of(page));
        QVERIFY2(catcher.boxes().isEmpty(), qPrintable(catcher.boxes().value(0).text));
    }
    QCOMPARE(shown.size(), prices.size());
    // The total is the last column of the table.
    for (int i = 0; i < prices.size(); ++i)
        QCOMPARE(shown[i].last(), totals[i]);

    // The first window is gone by now, so these rows can come from nowhere but the data file.
    Main restarted;
    QCOMPARE(all_rows(record_table_of(page_titled(restarted, page_title))), shown);
}

// Supplies main() with the application object that widgets need. The moc output is included below
// it because a class with Q_OBJECT is defined in this source file.
QTEST_MAIN(TestMetrajPage)
#include "test_metraj_page.moc"
