// The automatic daily copies of the data file and what the backup page
// shows of them.
#include "core/daily_copies.h"
#include "core/file_error.h"
#include "core/identity.h"
#include "tests/support/page_probe.h"
#include "tests/support/test_support.h"
#include "window/main_window.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QtTest>

#include <memory>

namespace {

// A fixed date keeps the tests that pass it on independent of the clock. Those that save through
// the window get the real date instead.
const QDate day(2026, 3, 5);

// Hidden entries are listed as well, so a leftover of any kind shows up in the comparisons. Names
// carry the date as year, month, day, so sorting by name also sorts copies by date.
QStringList names_in(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

QString copy_name(const QDate &date) { return QFileInfo(daily_copy_path(QString(), date)).fileName(); }

// When the label is missing, the returned text equals no expected line, so the comparison fails
// with a readable message instead of a crash on a null pointer.
QString copies_line(QWidget *backup_page)
{
    const auto *label = backup_page->findChild<QLabel *>(QStringLiteral("dailyCopies"));
    return label ? label->text() : QStringLiteral("<no line>");
}

} // namespace

// Most tests call the copy functions directly; the last three go through the main window and its
// buttons. Each run, and each row of a data table, starts with a fresh scratch folder from init.
class TestDailyCopies : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void copy_of_the_file_as_it_stood();
    void one_copy_a_day();
    void no_copy_before_the_first_data_file();
    void newest_copies_are_kept_data();
    void newest_copies_are_kept();
    void failed_copy_throws_and_leaves_no_folder();
    void clock_set_back_keeps_todays_copy_and_the_future_ones();
    void names_in_other_letters_are_the_users_files();
    void line_of_the_backup_page_data();
    void line_of_the_backup_page();

    void first_save_of_the_day_copies_the_file();
    void failed_copy_is_told_once_and_saves_go_on();
    void backup_page_shows_the_copies_and_restores_from_them();

private:
    std::unique_ptr<ScratchDataFolder> scratch;
    // Only a path: init does not create the folder, and some tests check that it is still absent
    // afterwards.
    QString folder;
};

void TestDailyCopies::init()
{
    // The scratch folder has to come first, because the path of the copies is built from its data
    // folder.
    scratch = std::make_unique<ScratchDataFolder>();
    folder = daily_copy_folder(scratch->data_dir());
}

// Qt Test calls this after a failed test as well, so nothing is carried into the next one.
void TestDailyCopies::cleanup() { scratch.reset(); }

void TestDailyCopies::copy_of_the_file_as_it_stood()
{
    // The same folder, whichever separators each side writes (Windows).
    QCOMPARE(QDir::fromNativeSeparators(folder),
             QDir::fromNativeSeparators(scratch->data_dir() + QStringLiteral("/yedekler")));
    // The name is spelled out here once. The other tests build it with copy_name and would not
    // notice a changed format.
    QCOMPARE(copy_name(day), QStringLiteral("data-2026-03-05.json"));

    scratch->write_data_file("{\"projects\": []}");
    // The data file is dated the evening before, so a copy stamped with the time of copying would
    // fail the last check.
    const QDateTime written(QDate(2026, 3, 4), QTime(18, 30));
    set_modification_time(scratch->data_file(), written);
    QVERIFY(make_daily_copy(scratch->data_file(), folder, day));
    QCOMPARE(names_in(folder), QStringList{QStringLiteral("data-2026-03-05.json")});
    const QString copy = folder + QStringLiteral("/data-2026-03-05.json");
    QCOMPARE(bytes_of(copy), QByteArray("{\"projects\": []}"));
    QCOMPARE(modification_time(copy), written);
}

void TestDailyCopies::one_copy_a_day()
{
    scratch->write_data_file("morning");
    QVERIFY(make_daily_copy(scratch->data_file(), folder, day));
    scratch->write_data_file("noon");
    // False means that no copy was made. The day's copy keeps the morning's content, so later
    // saves cannot overwrite the older state.
    QVERIFY(!make_daily_copy(scratch->data_file(), folder, day));
    QCOMPARE(bytes_of(daily_copy_path(folder, day)), QByteArray("morning"));

    QVERIFY(make_daily_copy(scratch->data_file(), folder, day.addDays(1)));
    QCOMPARE(bytes_of(daily_copy_path(folder, day.addDays(1))), QByteArray("noon"));
    QCOMPARE(names_in(folder).size(), 2);
}

void TestDailyCopies::no_copy_before_the_first_data_file()
{
    // A missing data file is no error: the call returns false instead of throwing, and it creates
    // no folder.
    QVERIFY(!make_daily_copy(scratch->data_file(), folder, day));
    QVERIFY(!QFileInfo::exists(folder));
}

void TestDailyCopies::newest_copies_are_kept_data()
{
    QTest::addColumn<QList<int>>("earlier"); // copies there before, days before `day`
    QTest::addColumn<QList<int>>("kept");    // days before `day` kept afterwards, 0 the new one

    // Fourteen copies are kept, the new one included, so at most thirteen earlier ones survive.
    QList<int> thirteen, fourteen, twenty, newest_thirteen;
    for (int i = 1; i <= 13; ++i) {
        thirteen.append(i);
        newest_thirteen.append(i);
    }
    for (int i = 1; i <= 14; ++i)
        fourteen.append(i);
    for (int i = 1; i <= 20; ++i)
        twenty.append(i);
    QTest::newRow("none before") << QList<int>{} << QList<int>{0};
    QTest::newRow("thirteen before: all stay") << thirteen << (QList<int>{0} + thirteen);
    // Days 1 to 14 and the new copy make fifteen, one too many, so day 14 is removed.
    QTest::newRow("fourteen before: the oldest goes") << fourteen << (QList<int>{0} + newest_thirteen);
    QTest::newRow("twenty before") << twenty << (QList<int>{0} + newest_thirteen);
    // The order is mixed on purpose, and the rule goes by rank, not by age. Fifteen earlier copies
    // and today's make sixteen, so 400 and 365 go while the copy 180 days old stays.
    QTest::newRow("gaps between the days") << QList<int>{400, 3, 90, 1, 30, 7, 365, 2, 60, 14, 21, 28, 180, 5, 6}
                                           << QList<int>{0, 1, 2, 3, 5, 6, 7, 14, 21, 28, 30, 60, 90, 180};
}

void TestDailyCopies::newest_copies_are_kept()
{
    QFETCH(QList<int>, earlier);
    QFETCH(QList<int>, kept);

    QVERIFY(QDir().mkpath(folder));
    for (int days : earlier)
        write_bytes(daily_copy_path(folder, day.addDays(-days)), "old");
    // Files of other names are no copies: neither counted nor removed.
    write_bytes(folder + QStringLiteral("/notlar.txt"), "mine");
    // This name has the form of a copy, but 30 February is no date, so the file must be left
    // alone.
    write_bytes(folder + QStringLiteral("/data-2026-02-30.json"), "no such day");
    scratch->write_data_file("today");

    QVERIFY(make_daily_copy(scratch->data_file(), folder, day));
    QStringList expected = {QStringLiteral("data-2026-02-30.json"), QStringLiteral("notlar.txt")};
    for (int days : kept)
        expected.append(copy_name(day.addDays(-days)));
    // names_in returns sorted names, so the expected list is sorted to match.
    expected.sort();
    QCOMPARE(names_in(folder), expected);
    QCOMPARE(bytes_of(daily_copy_path(folder, day)), QByteArray("today"));
    const DailyCopies copies = daily_copies_in(folder);
    // The two foreign files lie in the folder but are not in the count. QCOMPARE wants the same
    // type on both sides, hence the cast.
    QCOMPARE(copies.count, int(kept.size()));
    QCOMPARE(copies.newest, day);
}

void TestDailyCopies::failed_copy_throws_and_leaves_no_folder()
{
    scratch->write_data_file("data");
    // A regular file where the folder of the copies must be.
    const QString blocked = scratch->data_dir() + QStringLiteral("/engel/yedekler");
    // No folder can be created below a regular file, so the copy fails before anything is written.
    write_bytes(scratch->data_dir() + QStringLiteral("/engel"), "a file");
    QVERIFY_THROWS_EXCEPTION(FileError, make_daily_copy(scratch->data_file(), blocked, day));

    // The data file is a folder: its copy fails after the folder was made,
    // which is then taken away again.
    const QString odd_data_file = scratch->root() + QStringLiteral("/klasor.json");
    QVERIFY(QDir().mkpath(odd_data_file));
    QVERIFY_THROWS_EXCEPTION(FileError, make_daily_copy(odd_data_file, folder, day));
    QVERIFY(!QFileInfo::exists(folder));
}

void TestDailyCopies::clock_set_back_keeps_todays_copy_and_the_future_ones()
{
    // Fourteen copies written while the clock ran a year ahead.
    QVERIFY(QDir().mkpath(folder));
    // These run from 6 to 19 March 2027. If they took up the fourteen places, today's copy would
    // be the oldest of all and would be removed as soon as it was made.
    QStringList future;
    for (int i = 1; i <= 14; ++i) {
        write_bytes(daily_copy_path(folder, day.addYears(1).addDays(i)), "ahead");
        future.append(copy_name(day.addYears(1).addDays(i)));
    }
    for (int i = 1; i <= 20; ++i)
        write_bytes(daily_copy_path(folder, day.addDays(-i)), "old");
    scratch->write_data_file("today");

    QVERIFY(make_daily_copy(scratch->data_file(), folder, day));
    QCOMPARE(bytes_of(daily_copy_path(folder, day)), QByteArray("today"));
    const QStringList names = names_in(folder);
    for (const QString &name : future)
        QVERIFY2(names.contains(name), qPrintable(name));
    // Today's copy and the newest thirteen before it: fourteen dated up to today.
    QCOMPARE(names.size(), 14 + 14);
    // Both sides of the limit are checked: thirteen days back is the last one kept, fourteen days
    // back is the first one gone.
    QVERIFY(names.contains(copy_name(day.addDays(-13))));
    QVERIFY(!names.contains(copy_name(day.addDays(-14))));

    // Given a day, later copies are listed apart in future, oldest first, and affect neither count
    // nor newest.
    const DailyCopies copies = daily_copies_in(folder, day);
    QCOMPARE(copies.count, 14);
    QCOMPARE(copies.newest, day);
    QCOMPARE(copies.future, future);
    const QString line = daily_copies_line(copies);
    // The line break after the date shows that a further part follows, which names the future
    // copies.
    QVERIFY2(line.startsWith(QStringLiteral("Otomatik yedekler: 14 kopya, en yenisi 05.03.2026\n")), qPrintable(line));
    QVERIFY2(line.contains(future.first()) && line.contains(future.last()), qPrintable(line));
}

void TestDailyCopies::names_in_other_letters_are_the_users_files()
{
    QVERIFY(QDir().mkpath(folder));
    const QStringList users = {QStringLiteral("DATA-2020-01-01.JSON"), QStringLiteral("Data-2020-01-02.json"),
                               QStringLiteral("data-2020-01-03.Json")};
    for (const QString &name : users)
        write_bytes(folder + QLatin1Char('/') + name, "mine");
    scratch->write_data_file("today");

    // The limit of one makes this strict: if any of the 2020 files were taken for a copy, it would
    // be older than today's and would be removed.
    QVERIFY(make_daily_copy(scratch->data_file(), folder, day, 1));
    for (const QString &name : users)
        QCOMPARE(bytes_of(folder + QLatin1Char('/') + name), QByteArray("mine"));
    QCOMPARE(daily_copies_in(folder, day).count, 1);
}

void TestDailyCopies::line_of_the_backup_page_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QDate>("newest");
    QTest::addColumn<QString>("line");
    // With a count of 0 the date is null and must not appear in the text.
    QTest::newRow("none") << 0 << QDate() << "Otomatik yedek henüz yok.";
    QTest::newRow("one") << 1 << QDate(2026, 3, 5) << "Otomatik yedekler: 1 kopya, en yenisi 05.03.2026";
    QTest::newRow("fourteen") << 14 << QDate(2025, 12, 31) << "Otomatik yedekler: 14 kopya, en yenisi 31.12.2025";
}

void TestDailyCopies::line_of_the_backup_page()
{
    QFETCH(int, count);
    QFETCH(QDate, newest);
    QFETCH(QString, line);
    // The braces fill count, newest and future in that order. With no future copies the text is a
    // single line.
    QCOMPARE(daily_copies_line({count, newest, {}}), line);
}

void TestDailyCopies::first_save_of_the_day_copies_the_file()
{
    // Kept in a variable because the day's copy is compared with these exact bytes at the end.
    const QByteArray before = "{\"projects\": [], \"daily\": [], \"metraj\": [], \"hakedis\": [], \"dxf\": []}";
    scratch->write_data_file(before);
    // Twenty copies of long ago: after the save the newest thirteen of them
    // and today's remain.
    for (int i = 1; i <= 20; ++i)
        write_bytes(daily_copy_path(folder, QDate(2001, 1, 1).addDays(i)), "old");

    Main window;
    QWidget *page = page_titled(window, QStringLiteral("Projeler"));
    // Set up before the first click, so that a message box raised by either save is recorded.
    const BoxRecorder boxes;
    type_into(page, {"Proje Adı=Okul"});
    button_labelled(page, QStringLiteral("Kaydet"))->click();
    // Kept to prove at the end that the second save really changed the data file, while the copy
    // stayed as it was.
    const QByteArray first = scratch->read_data_file();
    button_labelled(page, QStringLiteral("Kaydet"))->click();
    QVERIFY2(boxes.boxes().isEmpty(), qPrintable(boxes.summary()));

    // One copy for the day, holding the file as it was before the day's
    // first save, whatever was saved after.
    QStringList expected;
    // Twenty old copies and the new one make twenty-one, so the seven oldest go. Those of 9 to 21
    // January 2001 remain.
    for (int i = 8; i <= 20; ++i)
        expected.append(copy_name(QDate(2001, 1, 1).addDays(i)));
    const QStringList names = names_in(folder);
    QCOMPARE(names.size(), 14);
    QCOMPARE(names.mid(0, 13), expected);
    // Yesterday is accepted too, since midnight may pass between the save and this check.
    // Comparing the names as text works because the date in them runs from year to day.
    QVERIFY(names.last() >= copy_name(QDate::currentDate().addDays(-1)));
    QCOMPARE(bytes_of(folder + QLatin1Char('/') + names.last()), before);
    QVERIFY(scratch->read_data_file() != first);
}

void TestDailyCopies::failed_copy_is_told_once_and_saves_go_on()
{
    scratch->write_data_file("{\"projects\": [], \"daily\": [], \"metraj\": [], \"hakedis\": [], \"dxf\": []}");
    // A regular file on the folder's path makes each attempt at a copy fail, while the data file
    // itself can still be written.
    write_bytes(folder, "a file where the folder of the copies goes");
    Main window;
    QWidget *page = page_titled(window, QStringLiteral("Günlük Şantiye"));
    const BoxRecorder boxes;
    type_into(page, {"Tarih=5.3.2026"});
    QPushButton *save = button_labelled(page, QStringLiteral("Kaydet"));
    save->click();
    QCOMPARE(boxes.boxes().size(), 1);
    QCOMPARE(boxes.boxes()[0].icon, QMessageBox::Warning);
    QCOMPARE(boxes.boxes()[0].title, QStringLiteral("Otomatik Yedek"));
    QVERIFY2(boxes.boxes()[0].text.contains(QDir::toNativeSeparators(folder)), qPrintable(boxes.summary()));
    QCOMPARE(boxes.boxes()[0].parent, &window);
    // The entry was saved in spite of the warning: a failed copy must not cost the user the save.
    QCOMPARE(json_of(scratch->read_data_file())->find("daily")->size(), std::size_t{1});

    save->click();
    // Still one box in total, so the second save gave no warning, although it failed to make a
    // copy as well and added its own entry.
    QCOMPARE(boxes.boxes().size(), 1);
    QCOMPARE(json_of(scratch->read_data_file())->find("daily")->size(), std::size_t{2});
    // The file in the way belongs to the user and must not be removed or replaced to make room for
    // the folder.
    QCOMPARE(bytes_of(folder), QByteArray("a file where the folder of the copies goes"));
}

void TestDailyCopies::backup_page_shows_the_copies_and_restores_from_them()
{
    scratch->write_data_file("{\"projects\": [], \"daily\": [], \"metraj\": [], \"hakedis\": [], \"dxf\": []}");
    Main window;
    QWidget *backup = page_titled(window, QStringLiteral("Yedekleme"));
    QVERIFY(backup);
    QCOMPARE(copies_line(backup), QStringLiteral("Otomatik yedek henüz yok."));

    // Until there are copies the restore dialog opens where it likes.
    {
        // The answer has to be arranged before the click, because the click is what opens the
        // dialog.
        const auto dialog = answer_next_file_dialog(QString());
        button_labelled(backup, QStringLiteral("Yedekten Geri Yükle"))->click();
        // Checked before the folder: a dialog that never opened would also differ from the path of
        // the copies and let the next check pass for nothing.
        QVERIFY(dialog->seen);
        QVERIFY(dialog->folder != QDir(folder).absolutePath());
    }

    const BoxRecorder boxes;
    QWidget *projects = page_titled(window, QStringLiteral("Projeler"));
    // The save is made on another page and the backup page is opened again afterwards, so the line
    // is compared after the page has been shown anew.
    window.change(window.stack->indexOf(projects));
    button_labelled(projects, QStringLiteral("Kaydet"))->click();
    QVERIFY2(boxes.boxes().isEmpty(), qPrintable(boxes.summary()));
    window.change(window.stack->indexOf(backup));
    QCOMPARE(copies_line(backup),
             QStringLiteral("Otomatik yedekler: 1 kopya, en yenisi ")
                 + daily_copies_in(folder).newest.toString(QStringLiteral("dd.MM.yyyy")));
    // The line above is compared with the folder's own newest date, which alone would accept any
    // day. This ties it to the present, with one day's room for midnight.
    QVERIFY(daily_copies_in(folder).newest >= QDate::currentDate().addDays(-1));

    const auto dialog = answer_next_file_dialog(QString());
    button_labelled(backup, QStringLiteral("Yedekten Geri Yükle"))->click();
    QVERIFY(dialog->seen);
    QCOMPARE(dialog->caption, QStringLiteral("Yedek Dosyası Seç"));
    // Now that a copy exists, the dialog has to open in the folder of the copies, unlike the first
    // time.
    QCOMPARE(dialog->folder, QDir(folder).absolutePath());
}

// These tests build real windows, so they need the application object that this macro creates.
QTEST_MAIN(TestDailyCopies)
#include "test_daily_copies.moc"
