#include "app/run_tarvelo.h"
#include "core/identity.h"
#include "core/instance_lock.h"
#include "core/reasons.h"
#include "tests/support/page_probe.h"
#include "tests/support/test_support.h"

#include "window/main_window.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QtTest>

#include <memory>

// What a start shows and does for each outcome of the data folder lock. The
// lock's states themselves are the instance lock test's table.

namespace {

const QByteArray other_computer_lock = "4242\ntarvelo\nsantiye-ofisi\n";

// Takes the data folder's lock as a start does and gives it to the window.
bool keep_start_lock(Main &window)
{
    std::unique_ptr<QLockFile> lock;
    if (!lock_for_start(lock))
        return false;
    window.keep_lock(std::move(lock));
    return true;
}

// Saves a project of that name on the projects page.
void save_project(QWidget *projects, const QString &name)
{
    type_into(projects, {QStringLiteral("Proje Adı=") + name});
    button_labelled(projects, QStringLiteral("Kaydet"))->click();
}

} // namespace

class TestStartLock : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void free_folder_opens_without_a_word();
    void live_instance_is_refused();
    void other_computer_is_asked_about_data();
    void other_computer_is_asked_about();
    void unwritable_folder_opens_after_one_warning();
    void folder_in_place_of_the_lock_opens_after_one_warning();
    void save_refused_while_another_instance_holds_the_folder();
    void removed_data_folder_is_made_again_and_said();
    void start_removes_what_killed_saves_left();
    void refused_start_leaves_the_folder_alone();

private:
    std::unique_ptr<ScratchDataFolder> folder;
};

void TestStartLock::init()
{
    folder = std::make_unique<ScratchDataFolder>();
    ensure();
}

void TestStartLock::cleanup() { folder.reset(); }

void TestStartLock::free_folder_opens_without_a_word()
{
    const BoxRecorder boxes;
    std::unique_ptr<QLockFile> lock;
    QVERIFY(lock_for_start(lock));
    QVERIFY(lock && lock->isLocked());
    QVERIFY2(boxes.boxes().isEmpty(), qPrintable(boxes.summary()));
}

void TestStartLock::live_instance_is_refused()
{
    const DataFolderLock running = lock_data_folder(DATA_DIR, [](const QString &) { return false; });
    QCOMPARE(running.outcome, DataFolderLock::Outcome::Locked);

    const auto box = close_next_message_box();
    std::unique_ptr<QLockFile> lock;
    QVERIFY(!lock_for_start(lock));
    QVERIFY(!lock);
    QVERIFY(box->seen);
    QCOMPARE(box->icon, QMessageBox::Critical);
    QCOMPARE(box->title, APP);
    QCOMPARE(box->text,
             QStringLiteral("Tarvelo bu veri klasörüyle zaten çalışıyor:\n%1\n\nAynı verilerle "
                            "ikinci bir pencere açılamaz.")
                 .arg(DATA_DIR));
}

void TestStartLock::other_computer_is_asked_about_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("opens");
    QTest::newRow("Yine de Aç") << QStringLiteral("Yine de Aç") << true;
    QTest::newRow("Çık") << QStringLiteral("Çık") << false;
    QTest::newRow("Escape") << QStringLiteral("escape") << false;
    QTest::newRow("Enter: the default") << QStringLiteral("enter") << false;
}

void TestStartLock::other_computer_is_asked_about()
{
    QFETCH(QString, answer);
    QFETCH(bool, opens);
    const QString lock_path = lock_file_path(DATA_DIR);
    write_bytes(lock_path, other_computer_lock);

    const auto box = answer_next_message_box(answer);
    std::unique_ptr<QLockFile> lock;
    QCOMPARE(lock_for_start(lock), opens);

    QVERIFY(box->seen);
    QCOMPARE(box->icon, QMessageBox::Question);
    QCOMPARE(box->title, QStringLiteral("Veri Klasörü Kullanımda"));
    QVERIFY2(box->text.contains(QStringLiteral("santiye-ofisi")), qPrintable(box->text));
    QVERIFY2(box->text.contains(QDir::toNativeSeparators(DATA_DIR)), qPrintable(box->text));
    QCOMPARE(box->buttons, QStringList({QStringLiteral("Yine de Aç"), QStringLiteral("Çık")}));
    QCOMPARE(box->escape, QStringLiteral("Çık"));
    QCOMPARE(box->default_button, QStringLiteral("Çık"));
    if (opens) {
        QVERIFY(lock && lock->isLocked());
        qint64 pid = 0;
        QVERIFY(lock->getLockInfo(&pid, nullptr, nullptr));
        QCOMPARE(pid, QCoreApplication::applicationPid());
    } else {
        QVERIFY(!lock);
        QCOMPARE(bytes_of(lock_path), other_computer_lock);
    }
}

void TestStartLock::unwritable_folder_opens_after_one_warning()
{
    // The outcome of a folder that can't be written (the instance lock test
    // makes one); here, what the start does with it.
    DataFolderLock unwritable;
    unwritable.outcome = DataFolderLock::Outcome::Unwritable;
    unwritable.reason = reason_text(FileReason::ReadOnlyFileSystem);

    BoxRecorder boxes;
    std::unique_ptr<QLockFile> lock;
    QVERIFY(may_open_window(std::move(unwritable), lock));
    QVERIFY(!lock);
    QCOMPARE(boxes.boxes().size(), 1);
    QCOMPARE(boxes.boxes()[0].icon, QMessageBox::Warning);
    QCOMPARE(boxes.boxes()[0].title, QStringLiteral("Veri Klasörü"));
    QCOMPARE(boxes.boxes()[0].text,
             QStringLiteral("Veri klasörüne yazılamıyor: %1\nNeden: %2\n\nProgram açılacak, ancak "
                            "değişiklikler kaydedilemeyecek.")
                 .arg(QDir::toNativeSeparators(DATA_DIR), reason_text(FileReason::ReadOnlyFileSystem)));
}

// A folder named like the lock: saves work, only a second instance can't be
// kept out, and the warning says just that.
void TestStartLock::folder_in_place_of_the_lock_opens_after_one_warning()
{
    QVERIFY(QDir().mkpath(lock_file_path(DATA_DIR)));
    BoxRecorder boxes;
    std::unique_ptr<QLockFile> lock;
    QVERIFY(lock_for_start(lock));
    QVERIFY(!lock);
    QCOMPARE(boxes.boxes().size(), 1);
    QCOMPARE(boxes.boxes()[0].icon, QMessageBox::Warning);
    QCOMPARE(boxes.boxes()[0].title, QStringLiteral("Veri Klasörü"));
    const QString text = boxes.boxes()[0].text;
    QVERIFY2(text.startsWith(QStringLiteral("Kilit dosyası kullanılamıyor: ")
                             + QDir::toNativeSeparators(lock_file_path(DATA_DIR))),
             qPrintable(text));
    QVERIFY2(text.contains(reason_text(FileReason::FolderNotFile)), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("değişiklikler kaydedilecek")), qPrintable(text));
    QVERIFY2(!text.contains(QStringLiteral("kaydedilemeyecek")), qPrintable(text));
}

// While the window ran, its lock file was removed and another instance took
// the data folder: a save is refused with one box, and nothing is written
// over the other instance's data or its lock.
void TestStartLock::save_refused_while_another_instance_holds_the_folder()
{
#ifdef Q_OS_WIN
    QSKIP("Windows keeps a held lock file from being removed");
#endif
    Main window;
    QVERIFY(keep_start_lock(window));
    QVERIFY(QFile::remove(lock_file_path(DATA_DIR)));
    QProcess holder;
    holder.start(QStringLiteral(LOCK_HOLDER), {DATA_DIR, QStringLiteral("hold")});
    QVERIFY(holder.waitForStarted(30000) && holder.waitForReadyRead(30000));
    QVERIFY(holder.readAll().startsWith("locked"));
    const QByteArray theirs = bytes_of(lock_file_path(DATA_DIR));

    QWidget *page = page_titled(window, QStringLiteral("Projeler"));
    QVERIFY(page);
    const BoxRecorder boxes;
    save_project(page, QStringLiteral("Okul"));

    QCOMPARE(boxes.boxes().size(), 1);
    const auto &box = boxes.boxes().first();
    QCOMPARE(box.title, QStringLiteral("Kaydedilmedi"));
    QCOMPARE(box.icon, QMessageBox::Warning);
    QCOMPARE(box.parent, &window);
    QVERIFY2(box.text.startsWith(QStringLiteral("Veri klasörü şimdi başka bir Tarvelo tarafından kullanılıyor (")),
             qPrintable(box.text));
    QVERIFY2(box.text.contains(QStringLiteral("):\n") + QDir::toNativeSeparators(DATA_DIR)
                               + QStringLiteral("\n\nOnun kayıtlarının üzerine yazılmaması için değişiklik "
                                                "kaydedilmedi.")),
             qPrintable(box.text));
    QVERIFY(!QFileInfo::exists(DATA_FILE));
    QCOMPARE(bytes_of(lock_file_path(DATA_DIR)), theirs);
    holder.kill();
    holder.waitForFinished(30000);
}

// The whole data folder, lock and all, removed while the window ran: the
// next save makes it again, says so in one box, writes the whole document
// there and holds the lock again.
void TestStartLock::removed_data_folder_is_made_again_and_said()
{
#ifdef Q_OS_WIN
    QSKIP("Windows keeps a held lock file from being removed");
#endif
    Main window;
    QVERIFY(keep_start_lock(window));
    QWidget *page = page_titled(window, QStringLiteral("Projeler"));
    QVERIFY(page);
    save_project(page, QStringLiteral("Okul"));
    QVERIFY(QFileInfo::exists(DATA_FILE));
    QVERIFY(QDir(DATA_DIR).removeRecursively());

    const BoxRecorder boxes;
    save_project(page, QStringLiteral("Köprü"));

    QCOMPARE(boxes.boxes().size(), 1);
    const auto &box = boxes.boxes().first();
    QCOMPARE(box.title, QStringLiteral("Veri Klasörü"));
    QCOMPARE(box.icon, QMessageBox::Warning);
    QCOMPARE(box.parent, &window);
    QCOMPARE(box.text,
             QStringLiteral("Veri klasörü program çalışırken silinmiş; yeniden oluşturuldu ve veriler "
                            "oraya kaydedildi:\n%1")
                 .arg(QDir::toNativeSeparators(DATA_DIR)));
    const std::optional<Json> saved = json_of(bytes_of(DATA_FILE));
    QVERIFY(saved && *saved == window.d);
    QCOMPARE(saved->find("projects")->size(), std::size_t{2});
    QCOMPARE(lock_data_folder(DATA_DIR, [](const QString &) { return false; }).outcome,
             DataFolderLock::Outcome::AlreadyRunning);

    // Said once: the next save finds the folder where it was made.
    save_project(page, QStringLiteral("Tünel"));
    QCOMPARE(boxes.boxes().size(), 1);
}

namespace {

// What killed saves leave beside the data file, and files of a person's
// beside them.
const QStringList leftovers = {QStringLiteral("data.json.gMbdZy"), QStringLiteral("data.json.CuEPEI")};
const QStringList kept = {QStringLiteral("data.json.backup"), QStringLiteral("data.json.unreadable-20261221-101500")};

void leave_files(const QStringList &names)
{
    for (const QString &name : names)
        write_bytes(QDir(DATA_DIR).filePath(name), "{\n  \"projects\": [");
}

bool all_there(const QStringList &names)
{
    for (const QString &name : names)
        if (!QFileInfo::exists(QDir(DATA_DIR).filePath(name)))
            return false;
    return true;
}

bool none_there(const QStringList &names)
{
    for (const QString &name : names)
        if (QFileInfo::exists(QDir(DATA_DIR).filePath(name)))
            return false;
    return true;
}

} // namespace

void TestStartLock::start_removes_what_killed_saves_left()
{
    leave_files(leftovers + kept);
    std::unique_ptr<QLockFile> lock;
    QVERIFY(lock_for_start(lock));
    QVERIFY(lock && lock->isLocked());
    QVERIFY(none_there(leftovers));
    QVERIFY(all_there(kept));
}

// Another instance runs on the folder and may be in the middle of a save:
// its temporary file stays.
void TestStartLock::refused_start_leaves_the_folder_alone()
{
    const DataFolderLock running = lock_data_folder(DATA_DIR, [](const QString &) { return false; });
    QCOMPARE(running.outcome, DataFolderLock::Outcome::Locked);
    leave_files(leftovers + kept);
    const auto box = close_next_message_box();
    std::unique_ptr<QLockFile> lock;
    QVERIFY(!lock_for_start(lock));
    QVERIFY(box->seen);
    QVERIFY(all_there(leftovers + kept));
}

QTEST_MAIN(TestStartLock)
#include "test_start_lock.moc"
