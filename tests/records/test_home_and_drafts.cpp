/*
 * Drives the main window over a scratch data folder and checks the home page's count cards and
 * layout, and two draft pages whose text can be edited but does not reach the data file. A test
 * sets up the folder first, writes a data file if the case has one, and then builds the window, so
 * the window starts on that content. Pages are looked up by title and examined through their child
 * widgets and layouts. Tests with several cases take their rows from the slot of the same name
 * ending in _data. A draft leaves the program as a PDF, and closing after typing in one raises a
 * question whose answer decides whether the window closes.
 */
#include "core/identity.h"
#include "tests/reports/pdf_probe.h"
#include "tests/support/page_probe.h"
#include "tests/support/test_support.h"
#include "tests/support/test_files.h"
#include "window/main_window.h"

#include <QFile>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QUrl>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// The collections differ in length (3, 1, 2, 4, 5 and 9), so a card that counted the wrong one
// would show a number that fails the comparison. The empty third project still counts. No card
// shows the 4 of "hakedis" or the 9 of "notes".
const QByteArray prepared_file = R"({
  "projects": [{"Proje Adı": "A"}, {"Proje Adı": "B"}, {}],
  "daily": [{"Tarih": "1"}],
  "metraj": [{"Poz": "1"}, {"Poz": "2"}],
  "hakedis": [{"Dönem": "1"}, {"Dönem": "2"}, {"Dönem": "3"}, {"Dönem": "4"}],
  "dxf": [{"Layer": "0"}, {"Layer": "A"}, {"Layer": "B"}, {"Layer": "C"}, {"Layer": "D"}],
  "notes": [1, 2, 3, 4, 5, 6, 7, 8, 9]
})";

// Filled by position from the frame's labels, so it relies on the card creating them in the order
// title, value, note.
struct CardTexts {
    QString title, value, note;
};

// The labels of the summary card at row 0, `column` of the page's grid.
std::optional<CardTexts> card_at(QWidget *page, int column)
{
    // The page may hold other grids, so the search goes on past one whose cell is empty, holds a
    // nested layout instead of a widget, or holds a frame with another object name.
    for (QGridLayout *grid : page->findChildren<QGridLayout *>()) {
        QLayoutItem *item = grid->itemAtPosition(0, column);
        auto *frame = item ? qobject_cast<QFrame *>(item->widget()) : nullptr;
        if (!frame || frame->objectName() != QLatin1String("card"))
            continue;
        const QList<QLabel *> labels = frame->findChildren<QLabel *>();
        // A card with a different number of labels ends the search without a result, which fails
        // the caller's check instead of indexing past the list.
        if (labels.size() != 3)
            return std::nullopt;
        return CardTexts{labels[0]->text(), labels[1]->text(), labels[2]->text()};
    }
    return std::nullopt;
}

} // namespace

class TestHomeAndDrafts : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void home_counts_data();
    void home_counts();
    void home_layout();
    void draft_page_data();
    void draft_page();
    void draft_prints_as_pdf_data();
    void draft_prints_as_pdf();
    void closing_after_typing_in_a_draft_asks_data();
    void closing_after_typing_in_a_draft_asks();
};

void TestHomeAndDrafts::home_counts_data()
{
    QTest::addColumn<QByteArray>("file"); // empty: no data file
    QTest::addColumn<QStringList>("values");
    QTest::newRow("no data file") << QByteArray() << QStringList{"0", "0", "0", "0"};
    QTest::newRow("prepared") << prepared_file << QStringList{"3", "2", "1", "5"};
    // Cards show the length of an array, whatever its entries are: a number, a string, null and an
    // empty object make 4 projects, and a single nested empty array makes 1 bill item. The values
    // stand in card order: projects, metraj, daily, dxf.
    QTest::newRow("entries of any kind count")
        << QByteArray(R"({"projects": [1, "x", null, {}], "metraj": [[]], "daily": [], "hakedis": [], "dxf": [{}]})")
        << QStringList{"4", "1", "0", "1"};
    QTest::newRow("collections missing") << QByteArray(R"({"metraj": [{}], "other": {}})")
                                         << QStringList{"0", "1", "0", "0"};
}

void TestHomeAndDrafts::home_counts()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, values);

    // Declared before the window so that it also outlives it: locals are destroyed in reverse
    // order.
    ScratchDataFolder folder;
    if (!file.isEmpty())
        folder.write_data_file(file);
    Main window;
    QWidget *home = page_titled(window, QStringLiteral("Ana Sayfa"));
    QVERIFY(home);
    const QStringList titles = {"Aktif Projeler", "Metraj Kalemi", "Günlük Rapor", "DXF Kayıt"};
    const QStringList notes = {"Kayıtlı proje", "Keşif satırı", "Şantiye kayıtları", "Layer sonucu"};
    for (int column = 0; column < 4; ++column) {
        const std::optional<CardTexts> card = card_at(home, column);
        // The message gives the column that failed. A failed QVERIFY2 returns from the test, so
        // the optional is dereferenced below just when it holds a card.
        QVERIFY2(card, qPrintable(QString::number(column)));
        QCOMPARE(card->title, titles[column]);
        QCOMPARE(card->value, values[column]);
        QCOMPARE(card->note, notes[column]);
    }
}

void TestHomeAndDrafts::home_layout()
{
    ScratchDataFolder folder;
    Main window;
    QWidget *home = page_titled(window, QStringLiteral("Ana Sayfa"));
    QVERIFY(home);
    auto *layout = qobject_cast<QVBoxLayout *>(home->layout());
    QVERIFY(layout);
    // Header, cards, the projects' progress (none without projects), the
    // feature card, then a stretch that keeps them at the top.
    QCOMPARE(layout->count(), 5);
    auto *cards = qobject_cast<QGridLayout *>(layout->itemAt(1)->layout());
    QVERIFY(cards);
    QCOMPARE(cards->spacing(), 14);
    QCOMPARE(cards->count(), 4);
    auto *projects = qobject_cast<QFrame *>(layout->itemAt(2)->widget());
    QVERIFY(projects);
    QVERIFY(projects->isHidden());
    QVERIFY(layout->itemAt(4)->spacerItem());

    auto *features = qobject_cast<QFrame *>(layout->itemAt(3)->widget());
    QVERIFY(features);
    QCOMPARE(features->objectName(), QStringLiteral("card"));
    QCOMPARE(features->layout()->contentsMargins(), QMargins(20, 18, 20, 18));
    const QList<QLabel *> labels = features->findChildren<QLabel *>();
    QCOMPARE(labels.size(), 2);
    QCOMPARE(labels[0]->text(), QStringLiteral("V3 Özellikleri"));
    QVERIFY(labels[0]->styleSheet().isEmpty());
    // The expected text is built from the same constant as the update address, so changing the
    // host needs no change here. An empty host is ruled out first, as the comparison could
    // otherwise pass with a line that names no server.
    const QString host = QUrl(UPDATE_URL).host();
    QVERIFY(!host.isEmpty());
    QVERIFY(!host.contains('/'));
    QCOMPARE(labels[1]->text(), "• " + host + " güncelleme kontrolü\n• Proje / metraj / hakediş / DXF modülleri");
    QVERIFY(!labels[1]->wordWrap());
    QCOMPARE(labels[1]->styleSheet(), QStringLiteral("color:#cbd5e1;font-size:14px"));
}

void TestHomeAndDrafts::draft_page_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("subtitle");
    QTest::addColumn<QString>("outline");
    QTest::newRow("specification")
        << "Teknik Şartname"
        << "Şartname taslağı."
        << "TEKNİK ŞARTNAME TASLAĞI\n\n1. İşin Kapsamı\n2. Malzemeler\n3. Uygulama Esasları\n4. Kalite Kontrol\n";
    QTest::newRow("contract") << "Sözleşmeler"
                              << "Sözleşme taslakları."
                              << "SÖZLEŞME TASLAĞI\n\nTaraflar:\nİşin Konusu:\nİş Bedeli:\nÖdeme Planı:\n";
}

void TestHomeAndDrafts::draft_page()
{
    QFETCH(QString, title);
    QFETCH(QString, subtitle);
    QFETCH(QString, outline);

    // Each pass has its own folder and windows, so the edits of the pass without a data file
    // cannot reach the pass with one.
    for (const QByteArray &file : {QByteArray(), prepared_file}) {
        ScratchDataFolder folder;
        if (!file.isEmpty())
            folder.write_data_file(file);
        Main window;
        QWidget *page = page_titled(window, title);
        QVERIFY(page);
        // The subtitle may stand in any label of the page; its place is not checked.
        bool has_subtitle = false;
        for (const QLabel *label : page->findChildren<QLabel *>())
            has_subtitle = has_subtitle || label->text() == subtitle;
        QVERIFY(has_subtitle);

        const QList<QTextEdit *> editors = page->findChildren<QTextEdit *>();
        QCOMPARE(editors.size(), 1);
        QTextEdit *editor = editors.first();
        QCOMPARE(editor->toPlainText(), outline);
        QVERIFY(!editor->isReadOnly());
        // Under the editor, which takes the page's height, the row of its
        // one button at the right end.
        auto *root = qobject_cast<QVBoxLayout *>(page->layout());
        QVERIFY(root);
        // Counted from the end, so the number of items above the editor does not matter.
        QCOMPARE(root->itemAt(root->count() - 2)->widget(), editor);
        auto *row = qobject_cast<QHBoxLayout *>(root->itemAt(root->count() - 1)->layout());
        QVERIFY(row);
        QCOMPARE(row->count(), 2);
        QVERIFY(row->itemAt(0)->spacerItem());
        const QList<QPushButton *> buttons = page->findChildren<QPushButton *>();
        QCOMPARE(buttons.size(), 1);
        QCOMPARE(buttons[0]->text(), QStringLiteral("PDF Çıktı"));
        QCOMPARE(row->itemAt(1)->widget(), buttons[0]);

        // Editing stores nothing: no file appears, a file there keeps its bytes.
        editor->setFocus();
        QTest::keyClicks(editor, "Ek madde");
        editor->moveCursor(QTextCursor::Start);
        // textCursor() returns a copy, but inserting through it changes the editor's document. The
        // check that follows proves the edit arrived; without it, finding nothing stored would
        // mean little.
        editor->textCursor().insertText("X");
        QVERIFY(editor->toPlainText().startsWith('X'));
        // Lets events already queued run, so that a save posted by the edit would show in the
        // checks below.
        QCoreApplication::processEvents();
        QCOMPARE(QFile::exists(folder.data_file()), !file.isEmpty());
        QCOMPARE(folder.read_data_file(), file);

        // The next start shows the outline again.
        Main restarted;
        // The edited window is still alive here, so this also shows that a second window does not
        // take over its draft.
        QCOMPARE(page_titled(restarted, title)->findChild<QTextEdit *>()->toPlainText(), outline);
    }
}

// The proposed name is not simply the page title with other letters: "Sözleşmeler" proposes
// sozlesme.pdf, in the singular.
void TestHomeAndDrafts::draft_prints_as_pdf_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("name");
    QTest::newRow("specification") << "Teknik Şartname"
                                   << "teknik_sartname.pdf";
    QTest::newRow("contract") << "Sözleşmeler"
                              << "sozlesme.pdf";
}

void TestHomeAndDrafts::draft_prints_as_pdf()
{
    QFETCH(QString, title);
    QFETCH(QString, name);

    ScratchDataFolder folder;
    folder.write_data_file(R"({"company": {"Firma Adı": "Öz Çağ Yapı Ltd. Şti."}})");
    // Read back after writing, so the last check compares the file with what was really on disk
    // before the window opened.
    const QByteArray stored = folder.read_data_file();
    Main window;
    QWidget *page = page_titled(window, title);
    QTextEdit *editor = page->findChild<QTextEdit *>();
    // The blank line between the two paragraphs yields no entry in the list of PDF lines expected
    // below.
    editor->setPlainText(QStringLiteral("Madde 1: Beton C30\n\nMadde 2: İşçilik dahildir"));

    const QString target = folder.root() + QStringLiteral("/taslak.pdf");
    const BoxRecorder boxes;
    // The answer has to be arranged before the click, because click() runs the button's handler
    // before it returns, and the dialog is expected to have come and gone by then.
    const auto dialog = answer_next_file_dialog(target);
    button_labelled(page, QStringLiteral("PDF Çıktı"))->click();

    QVERIFY(dialog->seen);
    QCOMPARE(dialog->caption, QStringLiteral("PDF Olarak Kaydet"));
    QCOMPARE(dialog->proposed_name, name);
    QCOMPARE(boxes.boxes().size(), 1);
    QCOMPARE(boxes.boxes()[0].text, QStringLiteral("PDF dosyası oluşturuldu."));
    QString error;
    const QList<PdfPage> pages = pdf_pages(target, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(pages.size(), 1);
    QStringList lines;
    for (const PdfLine &line : pages[0].lines)
        lines.append(line.text);
    QCOMPARE(
        lines,
        (QStringList{QStringLiteral("Öz Çağ Yapı Ltd. Şti."), title,
                     QStringLiteral("Rapor tarihi: ") + QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")),
                     QStringLiteral("Madde 1: Beton C30"), QStringLiteral("Madde 2: İşçilik dahildir"),
                     QStringLiteral("Sayfa 1 / 1")}));
    // In points, 210 mm / 25.4 * 72 = 595.28 and 297 mm / 25.4 * 72 = 841.89; toSize() rounds them
    // to 595 and 842.
    QCOMPARE(pdf_info(target).page_size.toSize(), QSize(595, 842)); // A4 portrait
    // The draft reaches the PDF only: the data file is as it was.
    QCOMPARE(folder.read_data_file(), stored);
}

// An empty answer means that no question is expected, which goes with nothing typed. Escape must
// act as "Vazgeç" does and keep the window open.
void TestHomeAndDrafts::closing_after_typing_in_a_draft_asks_data()
{
    QTest::addColumn<QString>("typed_in"); // the draft typed in, none when empty
    QTest::addColumn<QString>("answer");   // to the question
    QTest::addColumn<bool>("closed");

    QTest::newRow("nothing typed") << QString() << QString() << true;
    QTest::newRow("specification, Kapat") << "Teknik Şartname"
                                          << "Kapat" << true;
    QTest::newRow("contract, Kapat") << "Sözleşmeler"
                                     << "Kapat" << true;
    QTest::newRow("specification, Vazgeç") << "Teknik Şartname"
                                           << "Vazgeç" << false;
    QTest::newRow("contract, Escape") << "Sözleşmeler"
                                      << "escape" << false;
}

void TestHomeAndDrafts::closing_after_typing_in_a_draft_asks()
{
    QFETCH(QString, typed_in);
    QFETCH(QString, answer);
    QFETCH(bool, closed);

    ScratchDataFolder folder;
    Main window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    if (!typed_in.isEmpty()) {
        QTextEdit *editor = page_titled(window, typed_in)->findChild<QTextEdit *>();
        editor->setFocus();
        QTest::keyClicks(editor, "Ek madde");
    }
    // Stays null when no question is expected, and the checks on the box are then skipped.
    std::shared_ptr<SeenBox> question;
    if (!answer.isEmpty())
        question = answer_next_message_box(answer);
    // close() returns false when the window refuses the close event, so the return value and the
    // visibility checked next must tell the same story.
    QCOMPARE(window.close(), closed);

    QCOMPARE(window.isVisible(), !closed);
    if (question) {
        QVERIFY(question->seen);
        QCOMPARE(question->title, QStringLiteral("Taslaklar Kaydedilmedi"));
        QCOMPARE(question->text,
                 QStringLiteral("Taslaklarda yaptığınız değişiklikler kaydedilmez. Yine de kapatılsın mı?"));
        QCOMPARE(question->buttons.size(), 2);
        QVERIFY(question->buttons.contains(QStringLiteral("Kapat")));
        QVERIFY(question->buttons.contains(QStringLiteral("Vazgeç")));
        QCOMPARE(question->escape, QStringLiteral("Vazgeç"));
    }
    // Holds for both answers: neither closing nor staying writes the typed draft to a data file.
    QVERIFY(!QFile::exists(folder.data_file()));
}

// Supplies main() with a QApplication, which widgets need. The moc include after it is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestHomeAndDrafts)
#include "test_home_and_drafts.moc"
