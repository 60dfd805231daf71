/*
 * Drives the main window on a scratch data folder and checks its menu, page stack, layout, colours
 * and saving. Before a test, init supplies a new folder, the program paths and the style sheet;
 * cleanup removes the folder again. A page is built when it is first shown, or by idle work once
 * the event loop runs, so tests of the first case must look before events are processed. The save
 * tests put files in the way, then compare the document in memory, the message box and the bytes
 * on disk.
 */
#include "core/file_error.h"
#include "core/identity.h"
#include "core/store.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/test_support.h"
#include "window/main_window.h"
#include "window/messages.h"
#include "window/style.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// These are raw button texts: && is how a button writes one visible ampersand, so the page title
// for the same entry has a single &. The gear is one UTF-16 unit, which puts the space after it at
// index 1.
const QStringList menu_texts = {
    "🏠 Ana Sayfa",      "📁 Projeler",        "📒 Günlük Şantiye", "📐 Keşif && Metraj", "📏 AutoCAD DXF",
    "💰 Hakediş",        "📋 Şartname",        "📝 Sözleşmeler",    "🧾 Teklifler",    "👷 Personel",
    "🤝 Taşeronlar", "🏢 Firma Bilgileri", "💾 Yedekleme",      "\u2699 Ayarlar",
};

// The pages' header titles, in the menu's order.
const QStringList page_titles = {
    "Ana Sayfa", "Projeler", "Günlük Şantiye", "Keşif & Metraj", "AutoCAD DXF Metraj", "Hakediş", "Teknik Şartname",
    "Sözleşmeler", "Teklifler", "Personel",       "Taşeronlar",     "Firma Bilgileri", "Yedekleme", "Ayarlar",
};

// The title in a page's header; empty for a widget that has no header.
QString title_of(const QWidget *page)
{
    // The search goes through nested children too, and a null page or one without a "top" frame
    // gives an empty list of labels.
    const auto *top = page ? page->findChild<QFrame *>("top") : nullptr;
    const QList<QLabel *> labels = top ? top->findChildren<QLabel *>() : QList<QLabel *>();
    // The title is the first label in the header, ahead of an empty one and the version label.
    return labels.isEmpty() ? QString() : labels.front()->text();
}

// Gives one flag per page in menu order. The tests poll it until no false is left, which means
// that idle building has finished.
QList<bool> built_pages(const Main &window)
{
    QList<bool> built;
    for (int i = 0; i < window.page_count(); ++i)
        built << window.page_built(i);
    return built;
}

// The object name is the menu's mark: the style sheet colours a button by it, "active" for the
// page shown and "menu" for the others.
QStringList object_names(const QList<QPushButton *> &buttons)
{
    QStringList names;
    for (QPushButton *button : buttons)
        names << button->objectName();
    return names;
}

// For example, expected_names(1, 3) gives menu, active, menu. Comparing the whole list also
// catches an old mark that was not taken back.
QStringList expected_names(int active, int count)
{
    QStringList names;
    for (int n = 0; n < count; ++n)
        names << (n == active ? "active" : "menu");
    return names;
}

QFrame *sidebar_of(Main &window) { return window.findChild<QFrame *>("side"); }

// The colour near the lower edge of a widget, as the window paints it.
QColor colour_near_bottom(QWidget *window, QWidget *widget)
{
    // The grabbed image is measured in device pixels, mapTo in logical ones. At a ratio of 2 the
    // point (100, 50) is read at (200, 100).
    const QImage image = window->grab().toImage();
    const QPoint at = widget->mapTo(window, QPoint(widget->width() / 2, widget->height() - 4));
    return image.pixelColor(at * image.devicePixelRatio());
}

} // namespace

// Qt Test runs the private slots below in the order declared, with init and cleanup around each
// test and each data row. Windows are locals of the tests, so they are gone before cleanup takes
// the folder from under them.
class TestMainWindow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void menu_lists_every_entry_in_order();
    void home_page_is_selected_at_start();
    void change_moves_the_mark_data();
    void change_moves_the_mark();
    void clicking_a_button_selects_its_page();
    void only_the_home_page_is_built_with_the_window();
    void a_page_is_built_when_first_shown_data();
    void a_page_is_built_when_first_shown();
    void every_page_is_built_once_the_window_is_painted();
    void window_sizes();
    void menu_keeps_its_look_and_scrolls_only_when_short_data();
    void menu_keeps_its_look_and_scrolls_only_when_short();
    void every_entry_is_reachable_at_the_minimum_size();
    void sidebar_begins_with_the_logo_only_when_it_exists();
    void page_header_pieces();
    void record_table_shape();
    void summary_card_labels();
    void theme_colours_follow_object_names();
    void failed_save_is_reported_and_the_program_goes_on();
    void unusable_data_file_is_set_aside_at_the_first_save_only();
    void unusable_data_file_that_cannot_be_set_aside_holds_the_save();
    void unusable_data_file_goes_back_when_the_first_save_fails();

private:
    // Created by init and released by cleanup; the save tests also use it to place files before a
    // window is opened.
    std::unique_ptr<ScratchDataFolder> folder;
};

void TestMainWindow::init()
{
    folder = std::make_unique<ScratchDataFolder>();
    // The paths must be set before a Main is created, since its constructor already reads the data
    // file and the logo.
    init_program_paths(QStringLiteral(TARVELO_BIN_DIR));
    // Set on the application, so it also applies to windows that a test creates later.
    qApp->setStyleSheet(STYLE);
}

void TestMainWindow::cleanup() { folder.reset(); }

void TestMainWindow::menu_lists_every_entry_in_order()
{
    Main window;
    QStringList texts;
    for (QPushButton *button : window.btns)
        texts << button->text();
    QCOMPARE(texts, menu_texts);
    // The stack has an entry for each menu item from the start, although just the home page is
    // built by then; the rest are places held for later.
    QCOMPARE(window.stack->count(), int(menu_texts.size()));
    QCOMPARE(window.windowTitle(), QString("Tarvelo"));
    // The last symbol stands alone, with no variation selector after it.
    QCOMPARE(window.btns.last()->text().at(1), QChar(' '));
}

void TestMainWindow::home_page_is_selected_at_start()
{
    Main window;
    QCOMPARE(window.stack->currentIndex(), 0);
    QCOMPARE(object_names(window.btns), expected_names(0, int(window.btns.size())));
}

void TestMainWindow::change_moves_the_mark_data()
{
    QTest::addColumn<QList<int>>("clicks");
    QTest::addColumn<int>("selected");
    QTest::newRow("fourth entry") << QList<int>{3} << 3;
    // Choosing the page already shown must leave its mark in place, not clear it.
    QTest::newRow("same entry twice") << QList<int>{3, 3} << 3;
    QTest::newRow("away and back") << QList<int>{5, 0} << 0;
    QTest::newRow("last entry") << QList<int>{13} << 13;
}

void TestMainWindow::change_moves_the_mark()
{
    QFETCH(QList<int>, clicks);
    QFETCH(int, selected);
    Main window;
    // The window is not shown here: selecting a page works without painting or a running event
    // loop.
    for (int i : clicks)
        window.change(i);
    QCOMPARE(window.stack->currentIndex(), selected);
    QCOMPARE(object_names(window.btns), expected_names(selected, int(window.btns.size())));
}

void TestMainWindow::clicking_a_button_selects_its_page()
{
    Main window;
    window.show();
    // A simulated mouse click goes to a position in the window, so the window has to be on screen
    // and laid out first.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTest::mouseClick(window.btns[3], Qt::LeftButton);
    QWidget *shown = window.stack->currentWidget();
    QCOMPARE(shown, window.page(3));
    // The title has one ampersand where the button text has two.
    QCOMPARE(title_of(shown), QString("Keşif & Metraj"));
    QCOMPARE(window.btns[3]->objectName(), QString("active"));
    QCOMPARE(window.btns[0]->objectName(), QString("menu"));
}

void TestMainWindow::only_the_home_page_is_built_with_the_window()
{
    Main window;
    QCOMPARE(window.page_count(), int(menu_texts.size()));
    QCOMPARE(window.stack->count(), window.page_count());
    QList<bool> expected(window.page_count(), false);
    expected[0] = true;
    QCOMPARE(built_pages(window), expected);
    QCOMPARE(window.stack->currentWidget(), window.page(0));
    QCOMPARE(title_of(window.stack->currentWidget()), QString("Ana Sayfa"));
    // Indexes just outside the range, -1 and page_count(), give null.
    QVERIFY(!window.page(-1));
    QVERIFY(!window.page(window.page_count()));
}

void TestMainWindow::a_page_is_built_when_first_shown_data()
{
    QTest::addColumn<int>("entry");
    // Starts at 1 because entry 0, the home page, is built together with the window.
    for (int entry = 1; entry < int(page_titles.size()); ++entry)
        QTest::newRow(page_titles[entry].toUtf8()) << entry;
}

// Each page is reached before the idle building gets to it: the window is
// shown on it before the event loop has run once.
void TestMainWindow::a_page_is_built_when_first_shown()
{
    QFETCH(int, entry);
    Main window;
    window.show();
    // click() calls the handler directly, without going through the event loop, so idle building
    // has had no turn and exactly two pages may be built.
    window.btns[entry]->click();
    QList<bool> expected(window.page_count(), false);
    expected[0] = true;
    expected[entry] = true;
    QCOMPARE(built_pages(window), expected);
    QWidget *shown = window.stack->currentWidget();
    QCOMPARE(title_of(shown), page_titles[entry]);
    QCOMPARE(window.stack->count(), window.page_count());
    // The built page must take over the index of the place held for it. An insert without a
    // removal would shift the later pages and raise the count.
    QCOMPARE(window.stack->indexOf(shown), entry);
    QCOMPARE(object_names(window.btns), expected_names(entry, int(window.btns.size())));

    // The idle building builds the others and leaves this one as it is.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Keeps processing events until no page is left unbuilt or the time runs out; the idle
    // building needs those events to go on.
    QTRY_VERIFY_WITH_TIMEOUT(!built_pages(window).contains(false), program_wait_ms);
    QCOMPARE(window.stack->currentWidget(), shown);
    QCOMPARE(window.page(entry), shown);
}

void TestMainWindow::every_page_is_built_once_the_window_is_painted()
{
    Main window;
    // Kept to check at the end that building the other pages did not change which page is shown.
    QWidget *home = window.page(0);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY_WITH_TIMEOUT(!built_pages(window).contains(false), program_wait_ms);
    QStringList titles;
    QList<QWidget *> pages;
    for (int i = 0; i < window.page_count(); ++i) {
        // Read from the stack itself, so a later comparison with page(i) also shows that the two
        // agree on the order.
        pages << window.stack->widget(i);
        titles << title_of(pages.back());
    }
    QCOMPARE(titles, page_titles);
    // Nothing is built twice, and the page shown stays.
    window.build_pages();
    for (int i = 0; i < window.page_count(); ++i)
        QCOMPARE(window.page(i), pages[i]);
    QCOMPARE(window.stack->count(), window.page_count());
    QCOMPARE(window.stack->currentWidget(), home);
    QCOMPARE(window.btns[0]->objectName(), QString("active"));
}

void TestMainWindow::window_sizes()
{
    Main window;
    QCOMPARE(window.size(), QSize(1380, 820));
    QCOMPARE(window.minimumSize(), QSize(1180, 720));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The first size is below the minimum, so the window must stay at 1180 by 720 at least. The
    // sidebar keeps its 270 pixels whatever the window gains.
    for (const QSize size : {QSize(1000, 600), QSize(1180, 720), QSize(2200, 1300)}) {
        window.resize(size);
        QCoreApplication::processEvents();
        QVERIFY(window.width() >= 1180 && window.height() >= 720);
        QCOMPARE(sidebar_of(window)->width(), 270);
    }
}

void TestMainWindow::menu_keeps_its_look_and_scrolls_only_when_short_data()
{
    // QSize() is invalid and stands for the size the window opens with; the test then skips the
    // resize.
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("scrolls");
    // The project chooser under the description takes the room that the
    // last entries had at the initial height.
    QTest::newRow("initial size") << QSize() << true;
    QTest::newRow("taller") << QSize(1380, 1000) << false;
    QTest::newRow("minimum size") << QSize(1180, 720) << true;
}

// The buttons keep their height and the sidebar's spacing between them at
// any size; the menu scrolls only when the window is too short for it, and
// then the buttons give the scroll bar its width.
void TestMainWindow::menu_keeps_its_look_and_scrolls_only_when_short()
{
    QFETCH(QSize, size);
    QFETCH(bool, scrolls);
    Main window;
    if (size.isValid())
        window.resize(size);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Lets pending layout work finish, since the positions below are compared to the pixel.
    QCoreApplication::processEvents();
    QCOMPARE(window.size(), size.isValid() ? size : QSize(1380, 820));

    auto *area = window.findChild<QScrollArea *>();
    QVERIFY(area);
    QCOMPARE(area->verticalScrollBar()->isVisible(), scrolls);
    const QLayout *side = sidebar_of(window)->layout();
    QCOMPARE(side->contentsMargins(), QMargins(18, 18, 18, 18));
    // The sidebar's 270 pixels less the margins on both sides leave 234 for the menu.
    const int inner_width = 270 - 18 - 18;
    // With a scroll bar 10 pixels wide, for example, the buttons would be 224 wide.
    const int width = scrolls ? inner_width - area->verticalScrollBar()->width() : inner_width;
    for (int i = 0; i < window.btns.size(); ++i) {
        QPushButton *button = window.btns[i];
        QCOMPARE(button->width(), width);
        QCOMPARE(button->height(), button->sizeHint().height());
        // bottom() is the last row inside a button, y + height - 1, hence the extra 1. With a
        // button from y 0 and 40 high, bottom() is 39; the next one at 48 gives a gap of 48 - 39 -
        // 1 = 8.
        if (i > 0)
            QCOMPARE(button->y() - window.btns[i - 1]->geometry().bottom() - 1, side->spacing());
        // Mapped to the viewport, the rectangle takes the scroll position into account, so being
        // inside the viewport means being visible in full.
        const QRect on_screen(button->mapTo(area->viewport(), QPoint(0, 0)), button->size());
        if (!scrolls)
            QVERIFY2(area->viewport()->rect().contains(on_screen), qPrintable(button->text()));
    }

    // Above the menu the description, the project chooser, the sidebar's
    // spacing and the fixed 12 px; below it the footer, whole, on the
    // bottom margin.
    const QList<QLabel *> labels = sidebar_of(window)->findChildren<QLabel *>(Qt::FindDirectChildrenOnly);
    // Only direct children were collected, which leaves out labels inside the chooser and the
    // menu. The last two are the description and the footer; a logo label may come before them, so
    // they are counted from the end.
    QVERIFY(labels.size() >= 2);
    QLabel *description = labels[labels.size() - 2];
    QCOMPARE(description->text(), DESC);
    auto *chooser = sidebar_of(window)->findChild<QWidget *>("projectChooser", Qt::FindDirectChildrenOnly);
    QVERIFY(chooser);
    QCOMPARE(chooser->y(), description->geometry().bottom() + 1 + side->spacing());
    QCOMPARE(chooser->width(), inner_width);
    QCOMPARE(area->y(), chooser->geometry().bottom() + 1 + side->spacing() + 12);
    QLabel *footer = labels.last();
    QVERIFY(footer->text().endsWith(VERSION_LABEL));
    QCOMPARE(footer->height(), footer->sizeHint().height());
    // The footer ends 18 pixels above the window's lower edge, the sidebar's bottom margin.
    QCOMPARE(footer->geometry().bottom() + 1, window.height() - 18);
    QVERIFY(footer->y() > area->geometry().bottom());
}

void TestMainWindow::every_entry_is_reachable_at_the_minimum_size()
{
    Main window;
    window.resize(1180, 720);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *area = window.findChild<QScrollArea *>();
    QVERIFY(area);
    for (int i = 0; i < window.btns.size(); ++i) {
        // At this height the menu does not fit, so selecting an entry must also scroll its button
        // into view.
        window.change(i);
        // The scroll position and layout are settled before the button is measured.
        QCoreApplication::processEvents();
        QPushButton *button = window.btns[i];
        const QRect on_screen(button->mapTo(area->viewport(), QPoint(0, 0)), button->size());
        QVERIFY2(area->viewport()->rect().contains(on_screen), qPrintable(button->text()));
    }
}

void TestMainWindow::sidebar_begins_with_the_logo_only_when_it_exists()
{
    {
        Main window;
        // The logo is the first item of the sidebar's layout; the cast gives null if something
        // other than a label stands there.
        auto *first = qobject_cast<QLabel *>(sidebar_of(window)->layout()->itemAt(0)->widget());
        QVERIFY(first);
        QVERIFY(!first->pixmap().isNull());
        // The picture has to fit in 190 by 78 pixels.
        QVERIFY(first->pixmap().width() <= 190 && first->pixmap().height() <= 78);
    }
    // The path is read while a window is being built, so the change shows in the new Main below.
    // Nothing exists at this path, and the program's name must appear in place of the picture.
    LOGO = QDir(folder->root()).filePath("none/brelvok.png");
    Main window;
    auto *first = qobject_cast<QLabel *>(sidebar_of(window)->layout()->itemAt(0)->widget());
    QVERIFY(first);
    QCOMPARE(first->text(), QString("Tarvelo"));
    QCOMPARE(first->styleSheet(), QString("font-size:18px;font-weight:800;color:white"));
}

void TestMainWindow::page_header_pieces()
{
    Main window;
    auto [page, layout] = window.base("Başlık");
    // The page from base() is not yet in the stack, so the test owns it and deletes it; the layout
    // goes with it.
    std::unique_ptr<QWidget> owner(page);
    // A new page starts with its header alone; the contents are added to the layout after it.
    QCOMPARE(layout->count(), 1);
    auto *top = qobject_cast<QFrame *>(layout->itemAt(0)->widget());
    QVERIFY(top);
    QCOMPARE(top->objectName(), QString("top"));
    const QList<QLabel *> labels = top->findChildren<QLabel *>();
    QCOMPARE(labels.size(), 3);
    QCOMPARE(labels[0]->text(), QString("Başlık"));
    QCOMPARE(labels[1]->text(), QString());
    QCOMPARE(labels[2]->text(), QString("Beta 1.0.0"));
    QCOMPARE(labels[2]->alignment(), Qt::AlignRight);

    // Every page of the stack carries the same header.
    for (int i = 0; i < window.page_count(); ++i) {
        // The window is not shown in this test, so most pages are not built yet: page(i) has to
        // build the page it is asked for before it returns it.
        auto *header = window.page(i)->findChild<QFrame *>("top");
        QVERIFY(header);
        QCOMPARE(header->findChildren<QLabel *>().last()->text(), VERSION_LABEL);
    }
}

void TestMainWindow::record_table_shape()
{
    Main window;
    // The table comes back without an owner, so the test deletes it.
    std::unique_ptr<QTableWidget> table(window.table({"Poz", "Tanım", "Toplam"}));
    QCOMPARE(table->rowCount(), 0);
    QCOMPARE(table->columnCount(), 3);
    QCOMPARE(table->horizontalHeaderItem(1)->text(), QString("Tanım"));
    QCOMPARE(table->horizontalHeader()->sectionResizeMode(0), QHeaderView::Stretch);
    QVERIFY(table->verticalHeader()->isHidden());
    // Sorting is off, so rows stay where they were put and a row number keeps pointing to the same
    // record.
    QVERIFY(!table->isSortingEnabled());
}

void TestMainWindow::summary_card_labels()
{
    Main window;
    std::unique_ptr<QFrame> card(window.card("Aktif Projeler", "3", "Kayıtlı proje"));
    QCOMPARE(card->objectName(), QString("card"));
    const QList<QLabel *> labels = card->findChildren<QLabel *>();
    QCOMPARE(labels.size(), 3);
    // The value is the middle label, between the heading and the note.
    QCOMPARE(labels[1]->text(), QString("3"));
    QCOMPARE(labels[1]->styleSheet(), QString("font-size:28px;font-weight:900;color:white"));
}

void TestMainWindow::theme_colours_follow_object_names()
{
    Main window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The buttons were styled under their first names when the window appeared. The colours below
    // show that a changed name also restyles a button already on screen.
    window.change(2);
    QCoreApplication::processEvents();
    // These are painted pixels, not style text, so a rule that no longer matches its object name
    // fails here.
    QCOMPARE(colour_near_bottom(&window, window.btns[2]), QColor("#f97316"));
    QCOMPARE(colour_near_bottom(&window, window.btns[0]), QColor("#020617"));
    QCOMPARE(colour_near_bottom(&window, window.stack), QColor("#0f172a"));
}

void TestMainWindow::failed_save_is_reported_and_the_program_goes_on()
{
    Main window;
    window.d["projects"].push_back(Json::object());
    // A file where the data folder's parent should be: no folder, no save.
    const QString blocker = write_bytes(QDir(folder->root()).filePath("Brelvok"), {});
    // The watcher has to be set up before the save: the message box is modal and save_document
    // does not return until it is closed.
    auto box = close_next_message_box();
    QVERIFY(!window.save_document());
    QVERIFY(box->seen);
    QCOMPARE(box->icon, QMessageBox::Critical);
    QVERIFY(box->text.contains(DATA_DIR));
    QCOMPARE(box->parent, &window);
    // The failed save leaves the new record in memory, so it can be saved later.
    QCOMPARE(window.d.find("projects")->size(), std::size_t{1});

    QVERIFY(QFile::remove(blocker));
    // With the obstacle gone, the same window saves without a restart, and the file reads back
    // equal to the document.
    QVERIFY(window.save_document());
    QVERIFY(load_json(DATA_FILE, Json()) == window.d);
}

namespace {

// The array and the object are left open, so this does not parse as JSON. The tests look for
// exactly these bytes to prove that the user's file was kept.
const QByteArray broken_data_file = "{\"projects\": [";

QStringList data_folder_entries()
{
    // Hidden entries are listed too, so a leftover temporary file would show up. Sorting by name
    // puts data.json ahead of data.json.unreadable-.
    return QDir(DATA_DIR).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

// The name the start-up notice gives for the unusable file: its last line.
QString aside_name_in(const QString &notice) { return notice.section(QLatin1Char('\n'), -1); }

} // namespace

void TestMainWindow::unusable_data_file_is_set_aside_at_the_first_save_only()
{
    // Written before the window is created, because the file is read at start-up.
    folder->write_data_file(broken_data_file);

    // Closed without saving and started again: the same warning, and the
    // file is still there, untouched.
    for (int start = 0; start < 2; ++start) {
        Main window;
        QCOMPARE(window.d.find("projects")->size(), std::size_t{0});
        const QString notice = window.startup_notice();
        QVERIFY2(notice.startsWith(QStringLiteral("Veri dosyası okunamadı: ") + DATA_FILE), qPrintable(notice));
        QVERIFY2(notice.contains(QStringLiteral("boş verilerle açıldı")), qPrintable(notice));
        QVERIFY(aside_name_in(notice).startsWith(DATA_FILE + ".unreadable-"));
        // The notice already gives the new name, but the file must not be moved before something
        // is saved.
        QCOMPARE(bytes_of(DATA_FILE), broken_data_file);
        QCOMPARE(data_folder_entries(), QStringList{"data.json"});
    }

    Main window;
    // The first save has to use the very name that the notice announced.
    const QString aside = aside_name_in(window.startup_notice());
    window.d["projects"].push_back(Json::object());
    QVERIFY(window.save_document());
    QCOMPARE(bytes_of(aside), broken_data_file);
    QVERIFY(load_json(DATA_FILE, Json()) == window.d);
    // A second save writes over the good file and sets nothing aside: two entries remain, and the
    // old bytes are unchanged.
    QVERIFY(window.save_document());
    QCOMPARE(data_folder_entries(), QStringList({"data.json", QFileInfo(aside).fileName()}));
    QCOMPARE(bytes_of(aside), broken_data_file);

    // In a new folder without a data file, start-up gives no notice: a missing file is not an
    // unreadable one. This folder is released before the one that cleanup resets.
    ScratchDataFolder fresh;
    Main first_start;
    QVERIFY(first_start.startup_notice().isEmpty());
}

void TestMainWindow::unusable_data_file_that_cannot_be_set_aside_holds_the_save()
{
    folder->write_data_file(broken_data_file);
    Main window;
    const QString aside = aside_name_in(window.startup_notice());
    // Something in the way of the new name, whoever runs.
    QVERIFY(QDir().mkpath(aside));
    window.d["projects"].push_back(Json::object());

    auto box = close_next_message_box();
    QVERIFY(!window.save_document());
    QVERIFY(box->seen);
    // A warning, where a failed write gives a critical message: here the save was held back before
    // anything was written.
    QCOMPARE(box->icon, QMessageBox::Warning);
    QCOMPARE(box->parent, &window);
    QVERIFY2(box->text.contains(QStringLiteral("Dosya: ") + QDir::toNativeSeparators(DATA_FILE)),
             qPrintable(box->text));
    QVERIFY2(box->text.contains(QStringLiteral("Neden: ")), qPrintable(box->text));
    // Neither side may lose data: the unreadable file is still in its place and the new record is
    // still in memory.
    QCOMPARE(bytes_of(DATA_FILE), broken_data_file);
    QCOMPARE(window.d.find("projects")->size(), std::size_t{1});

    // Once the way is free, the next save sets the file aside and writes.
    QVERIFY(QDir().rmdir(aside));
    QVERIFY(window.save_document());
    QCOMPARE(bytes_of(aside), broken_data_file);
    QVERIFY(load_json(DATA_FILE, Json()) == window.d);
}

void TestMainWindow::unusable_data_file_goes_back_when_the_first_save_fails()
{
#ifdef Q_OS_UNIX
    folder->write_data_file(broken_data_file);
    {
        Main window;
        // The record makes the document larger than 64 KiB, far above the 4096-byte limit below,
        // while the unreadable file has 14 bytes.
        window.d["projects"].push_back(Json(std::string(64 * 1024, 'x')));
        auto box = close_next_message_box();
        // Starts as true so that the check below passes only if save_document really returned
        // false.
        bool saved = true;
        {
            // Room for the small file that is set aside, none for the document.
            const FileSizeLimit limit(4096);
            QVERIFY(limit.active());
            saved = window.save_document();
        }
        // Checked after the inner block, when the limit has been lifted and can no longer affect
        // what the test itself writes.
        QVERIFY(!saved);
        QVERIFY(box->seen);
        QCOMPARE(box->icon, QMessageBox::Critical);
        // A single entry means that the file was moved back under its old name and no half-written
        // document was left beside it.
        QCOMPARE(data_folder_entries(), QStringList{"data.json"});
        QCOMPARE(bytes_of(DATA_FILE), broken_data_file);
    }
    // The next start finds the file and warns again.
    Main again;
    QVERIFY2(again.startup_notice().startsWith(QStringLiteral("Veri dosyası okunamadı: ")),
             qPrintable(again.startup_notice()));
#else
    QSKIP("file size limits are a POSIX feature");
#endif
}

// Creates a QApplication, which widgets need before the first window is made.
QTEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
