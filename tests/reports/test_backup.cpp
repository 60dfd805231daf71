/*
 * Checks backup_data() and restore_data(), both called directly with a bare widget as parent and
 * through the buttons of the "Yedekleme" page. The two functions wait for dialogs, so a test first
 * prepares the data file, then arms the answer to the file dialog and something to deal with the
 * message boxes, and only then makes the call. Afterwards it compares boxes, bytes, times and
 * folder contents. BoxRecorder is enough where a box only has to be closed; answer_boxes_after()
 * presses a chosen button where restore_data() asks a question. Each test and each data row works
 * in a scratch folder of its own.
 */
#include "core/identity.h"
#include "reports/backup.h"
#include "tests/support/page_probe.h"
#include "tests/support/test_support.h"
#include "tests/support/unprivileged.h"
#include "window/main_window.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

namespace {

// Holds registers as lists, so restore_data() takes it for a data document and asks no question.
// The tests compare it byte for byte, so layout and the absence of a final line end count too.
const QByteArray data_bytes = "{\n  \"projects\": [],\n  \"daily\": [],\n  \"metraj\": [],\n  \"hakedis\": [],\n"
                              "  \"dxf\": [],\n  \"offers\": [\n    {\n      \"Teklif No\": \"T-7\"\n    }\n  ]\n}";
// A fixed time in the past, in whole seconds. A file that is written again gets the current time,
// so finding this one afterwards shows that the file was left alone or that the copy took the time
// along.
const QDateTime long_ago = QDateTime(QDate(2021, 4, 5), QTime(6, 7, 8), Qt::UTC);
// Qt has separate flags for the owner of a file and for the current user, so both are named here.
const QFileDevice::Permissions owner_rw_group_r = QFileDevice::ReadOwner | QFileDevice::WriteOwner
    | QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ReadGroup;

// The permission bits of a file that was given owner_rw_group_r, as the
// platform keeps them: all of them on POSIX, only "read-only or not" on
// Windows, where the copy must carry the same.
QFileDevice::Permissions kept_permissions(const QString &path) { return QFile::permissions(path); }

// Answers the box that follows the file dialog behind `dialog` with
// `action` (a button's caption or "escape"), then closes the box after it
// with its Escape button; both are kept.
struct TwoBoxes {
    // Both start as boxes that were not seen, so a test can read them even when no such box ever
    // opened. The watchers below put other objects in their place.
    std::shared_ptr<SeenBox> first = std::make_shared<SeenBox>();
    std::shared_ptr<SeenBox> second = std::make_shared<SeenBox>();
};
// Must be called before restore_data(), which doesn't return until its dialogs are closed. The
// result is filled in while that call runs, so read the boxes through the returned pointer
// afterwards and don't copy `first` or `second` out beforehand.
std::shared_ptr<TwoBoxes> answer_boxes_after(std::shared_ptr<SeenDialog> dialog, const QString &action)
{
    auto boxes = std::make_shared<TwoBoxes>();
    // The lambdas run after this function has returned, so they hold the shared pointers by value.
    // A reference to a local would be dangling by then.
    watch_during_test(5, [dialog, boxes, action] {
        // The answer to the box is armed only once the file dialog has been seen; until then the
        // check reports that it isn't done.
        if (!dialog->seen)
            return false;
        boxes->first = answer_next_message_box(action);
        // A second stage, again waiting for the one before it: the closer for the second box is
        // armed after the first box was seen, so that it can't take the first one itself.
        watch_during_test(5, [boxes] {
            if (!boxes->first->seen)
                return false;
            boxes->second = close_next_message_box();
            return true;
        });
        return true;
    });
    return boxes;
}

QStringList kept_copies(const QString &data_dir)
{
    // Lists bare names, not paths, and regular files only. A folder without such copies gives an
    // empty list, which is what the tests for refused and failed restores expect.
    return QDir(data_dir).entryList({QStringLiteral("data.json.before-restore-*")}, QDir::Files);
}

} // namespace

// QtTest runs the private slots as tests, calls init() and cleanup() around each of them and
// around each data row, and takes the rows from the slot of the same name ending in _data.
class TestBackup : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void backup_copies_bytes_times_and_permissions();
    void the_next_backup_opens_in_the_folder_of_the_last();
    void backup_without_a_data_file_warns();
    void backup_onto_the_data_file_itself_is_refused();
    void cancelled_dialogs_copy_and_show_nothing_data();
    void cancelled_dialogs_copy_and_show_nothing();
    void failed_backup_is_reported();
    void restore_copies_any_file_and_keeps_the_old_one();
    void restore_without_a_data_file_yet();
    void restore_of_the_data_file_itself_is_refused();
    void restore_of_a_read_only_backup_leaves_the_data_file_writable();
    void failed_restore_leaves_the_data_file_alone();
    void page_holds_later_saves_after_a_restore();
    void page_layout();
    void restore_of_what_is_no_data_document_asks_first_data();
    void restore_of_what_is_no_data_document_asks_first();
    void declined_restore_copies_nothing_data();
    void declined_restore_copies_nothing();

private:
    // Made anew in init(). The tests reach the same data file through it and through DATA_FILE, so
    // nothing may touch DATA_FILE while it is null.
    std::unique_ptr<ScratchDataFolder> scratch;
    // Never shown; its address is what the parent of a message box is compared with.
    QWidget parent;
};

void TestBackup::init() { scratch = std::make_unique<ScratchDataFolder>(); }

// Destroys the old folder object before init() makes the next one. Assigning in init() alone would
// construct the new object first and destroy the old one after it.
void TestBackup::cleanup() { scratch.reset(); }

void TestBackup::backup_copies_bytes_times_and_permissions()
{
    scratch->write_data_file(data_bytes);
    // The bits are read back on the next line instead of being compared with the constant, because
    // a platform may keep fewer of them than were asked for.
    QVERIFY(QFile::setPermissions(DATA_FILE, owner_rw_group_r));
    const QFileDevice::Permissions kept_bits = kept_permissions(DATA_FILE);
    // Comes after the writing, which would set the time to now.
    set_modification_time(DATA_FILE, long_ago);
    // The target exists already, so the copy has to replace a file and not merely create one.
    const QString target = scratch->root() + QStringLiteral("/yedek.json");
    write_bytes(target, "an older, longer backup that is replaced whole by the new one");

    const BoxRecorder boxes;
    // Armed before the call, since backup_data() comes back only after the dialog has been
    // answered.
    const auto dialog = answer_next_file_dialog(target);
    backup_data(&parent);

    QVERIFY(dialog->seen);
    QCOMPARE(dialog->caption, QStringLiteral("Yedek Dosyası Kaydet"));
    QCOMPARE(dialog->filters, QStringList{QStringLiteral("JSON Yedek (*.json)")});
    QCOMPARE(dialog->proposed_name, QStringLiteral("tarvelo_yedek.json"));
    QCOMPARE(bytes_of(target), data_bytes);
    QCOMPARE(modification_time(target), long_ago);
    QCOMPARE(QFile::permissions(target), kept_bits);
    QCOMPARE(boxes.boxes().size(), 1);
    QCOMPARE(boxes.boxes()[0].icon, QMessageBox::Information);
    QCOMPARE(boxes.boxes()[0].title, QStringLiteral("Tamamlandı"));
    QCOMPARE(boxes.boxes()[0].text, QStringLiteral("Yedek oluşturuldu."));
    QCOMPARE(boxes.boxes()[0].parent, &parent);
    // The source is not touched.
    QCOMPARE(scratch->read_data_file(), data_bytes);
    QCOMPARE(modification_time(DATA_FILE), long_ago);
}

void TestBackup::the_next_backup_opens_in_the_folder_of_the_last()
{
    scratch->write_data_file(data_bytes);
    const QString stick = scratch->root() + QStringLiteral("/usb bellek");
    QVERIFY(QDir().mkpath(stick));
    const QString first = stick + QStringLiteral("/pazartesi.json");
    {
        // The inner block ends this recorder before the next backup, so the one below holds only
        // what the second call shows.
        const BoxRecorder boxes;
        const auto dialog = answer_next_file_dialog(first);
        backup_data(&parent);
        QVERIFY(dialog->seen);
    }
    QCOMPARE(bytes_of(first), data_bytes);

    const BoxRecorder boxes;
    // An empty path cancels the dialog. It has opened by then, and that is enough to read the
    // folder and the name it proposed.
    const auto again = answer_next_file_dialog(QString());
    backup_data(&parent);
    QVERIFY(again->seen);
    // Canonical paths resolve symbolic links, so a temporary folder reached through a link still
    // compares equal. They are empty for a path that doesn't exist, but `stick` was made above.
    QCOMPARE(QFileInfo(again->folder).canonicalFilePath(), QFileInfo(stick).canonicalFilePath());
    QCOMPARE(again->proposed_name, QStringLiteral("tarvelo_yedek.json"));
    QVERIFY(boxes.boxes().isEmpty()); // cancelled: nothing said
}

void TestBackup::backup_without_a_data_file_warns()
{
    // Nothing to copy: the user is told so before being asked for a target.
    const BoxRecorder boxes(BoxRecorder::FileDialogs::Cancel);
    backup_data(&parent);

    // Zero shows that the warning came without a file dialog; one that had opened would have been
    // cancelled and counted.
    QCOMPARE(boxes.cancelled_file_dialogs(), 0);
    QCOMPARE(boxes.boxes().size(), 1);
    QCOMPARE(boxes.boxes()[0].icon, QMessageBox::Warning);
    QCOMPARE(boxes.boxes()[0].parent, &parent);
    QVERIFY2(boxes.boxes()[0].text.contains(QStringLiteral("yedeklenecek veri yok")), qPrintable(boxes.summary()));
    // The failed attempt must not leave an empty data file behind either.
    QVERIFY(!QFileInfo::exists(DATA_FILE));
}

void TestBackup::backup_onto_the_data_file_itself_is_refused()
{
    scratch->write_data_file(data_bytes);
    set_modification_time(DATA_FILE, long_ago);

    const BoxRecorder boxes;
    const auto dialog = answer_next_file_dialog(DATA_FILE);
    backup_data(&parent);

    QVERIFY(dialog->seen);
    QCOMPARE(boxes.boxes().size(), 1);
    QCOMPARE(boxes.boxes()[0].icon, QMessageBox::Warning);
    QVERIFY2(boxes.boxes()[0].text.contains(QStringLiteral("veri dosyası")), qPrintable(boxes.summary()));
    QCOMPARE(scratch->read_data_file(), data_bytes);
    // A file copied onto itself could end up with the same bytes, so the bytes alone prove little;
    // the old time shows that it wasn't written.
    QCOMPARE(modification_time(DATA_FILE), long_ago);
    // Hidden files are listed too, so that a temporary file left next to the data file would be
    // noticed.
    QCOMPARE(QDir(DATA_DIR).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("data.json")});
}

void TestBackup::cancelled_dialogs_copy_and_show_nothing_data()
{
    QTest::addColumn<bool>("restore");
    QTest::newRow("backup") << false;
    QTest::newRow("restore") << true;
}

void TestBackup::cancelled_dialogs_copy_and_show_nothing()
{
    QFETCH(bool, restore);

    scratch->write_data_file(data_bytes);
    set_modification_time(DATA_FILE, long_ago);
    // Listed before the call to be compared afterwards. The listing doesn't go into subfolders, so
    // DATA_DIR is checked on its own below.
    const QStringList before = QDir(scratch->root()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    const BoxRecorder boxes;
    const auto dialog = answer_next_file_dialog(QString());
    if (restore)
        QCOMPARE(restore_data(&parent), false);
    else
        backup_data(&parent);

    QVERIFY(dialog->seen);
    QVERIFY2(boxes.boxes().isEmpty(), qPrintable(boxes.summary()));
    QCOMPARE(QDir(scratch->root()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    QCOMPARE(QDir(DATA_DIR).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("data.json")});
    QCOMPARE(scratch->read_data_file(), data_bytes);
    QCOMPARE(modification_time(DATA_FILE), long_ago);
}

void TestBackup::failed_backup_is_reported()
{
    scratch->write_data_file(data_bytes);
    // A plain file stands where the target's folder would have to be. Creating a file below it
    // fails for every user, the superuser included, which taking away permissions would not
    // achieve.
    write_bytes(scratch->root() + QStringLiteral("/plain"), "a file, not a folder");
    const QString target = scratch->root() + QStringLiteral("/plain/yedek.json");

    const BoxRecorder boxes;
    answer_next_file_dialog(target);
    backup_data(&parent);

    QCOMPARE(boxes.boxes().size(), 1);
    QCOMPARE(boxes.boxes()[0].icon, QMessageBox::Critical);
    // The message shows the path as the platform writes it, with backslashes on Windows, so the
    // expected text is converted in the same way.
    QVERIFY2(boxes.boxes()[0].text.contains(QDir::toNativeSeparators(target)), qPrintable(boxes.summary()));
    QCOMPARE(bytes_of(scratch->root() + QStringLiteral("/plain")), QByteArray("a file, not a folder"));
}

void TestBackup::restore_copies_any_file_and_keeps_the_old_one()
{
    scratch->write_data_file(data_bytes);
    set_modification_time(DATA_FILE, long_ago);
    // The length is given because the text holds a null byte, at which the constructor would
    // otherwise stop: 2 bytes, 15 characters of text, 2 for the line end, the null and 4 for
    // "tail" make 24.
    const QByteArray not_json("\xFF\xFEnot JSON at all\r\n\0tail", 24);
    const QString source = scratch->root() + QStringLiteral("/eski yedek.json");
    write_bytes(source, not_json);
    QVERIFY(QFile::setPermissions(source, owner_rw_group_r));
    const QFileDevice::Permissions kept_bits = kept_permissions(source);
    // Earlier than long_ago, so that the two files can be told apart by time: after the restore
    // the data file must carry 2019 and the kept copy 2021.
    const QDateTime source_time = QDateTime(QDate(2019, 1, 2), QTime(3, 4, 5), Qt::UTC);
    set_modification_time(source, source_time);

    // A file that is no data document is copied once the user says so.
    const auto dialog = answer_next_file_dialog(source);
    // No BoxRecorder here: it would close the question, while this test needs it answered with the
    // button that goes on.
    const auto boxes = answer_boxes_after(dialog, QStringLiteral("Geri Yükle"));
    QCOMPARE(restore_data(&parent), true);

    QVERIFY(dialog->seen);
    QCOMPARE(dialog->caption, QStringLiteral("Yedek Dosyası Seç"));
    QCOMPARE(dialog->filters, QStringList{QStringLiteral("JSON Yedek (*.json)")});
    QCOMPARE(scratch->read_data_file(), not_json);
    QCOMPARE(modification_time(DATA_FILE), source_time);
    QCOMPARE(QFile::permissions(DATA_FILE), kept_bits);
    QCOMPARE(bytes_of(source), not_json);
    QCOMPARE(boxes->first->title, QStringLiteral("Geçersiz Yedek"));
    QCOMPARE(boxes->second->icon, QMessageBox::Information);
    QCOMPARE(boxes->second->title, QStringLiteral("Tamamlandı"));
    QCOMPARE(boxes->second->text, QStringLiteral("Yedek geri yüklendi. Programı kapatıp yeniden açınız."));
    QCOMPARE(boxes->second->parent, &parent);

    const QStringList kept = kept_copies(DATA_DIR);
    QCOMPARE(kept.size(), 1);
    // Stricter than the wildcard in kept_copies(), which accepts any ending: exactly eight digits,
    // a dash and six digits must follow, as in "data.json.before-restore-12345678-123456".
    QVERIFY2(
        QRegularExpression(QStringLiteral("^data\\.json\\.before-restore-\\d{8}-\\d{6}$")).match(kept[0]).hasMatch(),
        qPrintable(kept[0]));
    const QString kept_path = DATA_DIR + QLatin1Char('/') + kept[0];
    QCOMPARE(bytes_of(kept_path), data_bytes);
    QCOMPARE(modification_time(kept_path), long_ago);
}

void TestBackup::restore_without_a_data_file_yet()
{
    const QString source = scratch->root() + QStringLiteral("/yedek.json");
    // data_bytes is a data document, so no question comes first and the recorder sees the final
    // message alone.
    write_bytes(source, data_bytes);

    const BoxRecorder boxes;
    answer_next_file_dialog(source);
    QCOMPARE(restore_data(&parent), true);

    QCOMPARE(scratch->read_data_file(), data_bytes);
    // Without an old data file there is nothing to set aside, so no copy may appear.
    QCOMPARE(kept_copies(DATA_DIR), QStringList{});
    QCOMPARE(boxes.boxes().size(), 1);
    QCOMPARE(boxes.boxes()[0].icon, QMessageBox::Information);
}

void TestBackup::restore_of_the_data_file_itself_is_refused()
{
    scratch->write_data_file(data_bytes);
    set_modification_time(DATA_FILE, long_ago);

    const BoxRecorder boxes;
    answer_next_file_dialog(DATA_FILE);
    QCOMPARE(restore_data(&parent), false);

    QCOMPARE(boxes.boxes().size(), 1);
    QCOMPARE(boxes.boxes()[0].icon, QMessageBox::Warning);
    QCOMPARE(scratch->read_data_file(), data_bytes);
    QCOMPARE(modification_time(DATA_FILE), long_ago);
    // The refusal has to come before the old file is set aside, otherwise a copy would be found
    // here.
    QCOMPARE(kept_copies(DATA_DIR), QStringList{});
}

void TestBackup::restore_of_a_read_only_backup_leaves_the_data_file_writable()
{
#ifdef Q_OS_UNIX
    // Qt reports every file as writable for the superuser, and so copies it.
    if (running_as_root())
        QSKIP("the superuser's copy is writable anyway");
#endif
    scratch->write_data_file(data_bytes);
    const QString source = scratch->root() + QStringLiteral("/salt okunur.json");
    write_bytes(source, "{\"projects\": []}");
    // A copy that merely took over these bits would leave a data file that the program can't save
    // to.
    QVERIFY(QFile::setPermissions(source, QFileDevice::ReadOwner | QFileDevice::ReadUser | QFileDevice::ReadGroup));

    const BoxRecorder boxes;
    answer_next_file_dialog(source);
    QCOMPARE(restore_data(&parent), true);

    QCOMPARE(scratch->read_data_file(), QByteArray("{\"projects\": []}"));
    // The owner's write bit is added, while the group's read bit still comes from the backup.
    QVERIFY(QFile::permissions(DATA_FILE).testFlag(QFileDevice::WriteOwner));
    QVERIFY(QFile::permissions(DATA_FILE).testFlag(QFileDevice::ReadGroup));
}

void TestBackup::failed_restore_leaves_the_data_file_alone()
{
    scratch->write_data_file(data_bytes);
    // A file that is gone by the time it is copied.
    const QString source = scratch->root() + QStringLiteral("/silinmiş.json");
    const auto dialog = answer_next_file_dialog(source);

    const BoxRecorder boxes;
    QCOMPARE(restore_data(&parent), false);

    QVERIFY(dialog->seen);
    QCOMPARE(boxes.boxes().size(), 1);
    QCOMPARE(boxes.boxes()[0].icon, QMessageBox::Critical);
    QCOMPARE(scratch->read_data_file(), data_bytes);
    // A restore that fails must not leave a kept copy either.
    QCOMPARE(kept_copies(DATA_DIR), QStringList{});
}

void TestBackup::page_holds_later_saves_after_a_restore()
{
    scratch->write_data_file(data_bytes);
    const QString source = scratch->root() + QStringLiteral("/yedek.json");
    // Has a register that is a list, so the page asks nothing and the first box is the final
    // message. It differs from data_bytes, so a later save from the old data would show.
    const QByteArray restored = "{\"restored\": true, \"daily\": []}";
    write_bytes(source, restored);

    // Built after the data file was written, so the window starts with the old data, not with what
    // is restored below.
    Main window;
    QWidget *backup_page = page_titled(window, QStringLiteral("Yedekleme"));
    QWidget *offers_page = page_titled(window, QStringLiteral("Teklifler"));
    QVERIFY(backup_page && offers_page);

    BoxRecorder boxes;
    answer_next_file_dialog(source);
    button_labelled(backup_page, QStringLiteral("Yedekten Geri Yükle"))->click();
    QCOMPARE(boxes.boxes().size(), 1);
    QCOMPARE(boxes.boxes()[0].text, QStringLiteral("Yedek geri yüklendi. Programı kapatıp yeniden açınız."));
    QCOMPARE(boxes.boxes()[0].parent, &window);
    QVERIFY(window.saves_held());

    // The window still holds the data from before the restore. Saving it would overwrite the
    // restored file, which is why saves are held until the program is started again.
    input_for(offers_page, QStringLiteral("Teklif No"))->setText(QStringLiteral("T-8"));
    button_labelled(offers_page, QStringLiteral("Teklif Kaydet"))->click();
    // The recorder goes on collecting: box 0 is the message of the restore, box 1 the warning
    // about the save that was held.
    QCOMPARE(boxes.boxes().size(), 2);
    QCOMPARE(boxes.boxes()[1].icon, QMessageBox::Warning);
    QCOMPARE(scratch->read_data_file(), restored);
}

void TestBackup::page_layout()
{
    Main window;
    QWidget *page = page_titled(window, QStringLiteral("Yedekleme"));
    QVERIFY(page);
    const QList<QLabel *> header = page->findChild<QFrame *>(QStringLiteral("top"))->findChildren<QLabel *>();
    QCOMPARE(header[1]->text(),
             QStringLiteral("Program verilerini yedekleyin veya daha önce alınmış yedeği geri yükleyin."));

    auto *root = qobject_cast<QVBoxLayout *>(page->layout());
    QVERIFY(root);
    // Header, card and a stretch that keeps both at the top.
    QCOMPARE(root->count(), 3);
    auto *box = qobject_cast<QFrame *>(root->itemAt(1)->widget());
    QVERIFY(box);
    QCOMPARE(box->objectName(), QStringLiteral("card"));
    QVERIFY(root->itemAt(2)->spacerItem());

    auto *inner = qobject_cast<QVBoxLayout *>(box->layout());
    QVERIFY(inner);
    QCOMPARE(inner->contentsMargins(), QMargins(18, 18, 18, 18));
    QCOMPARE(inner->count(), 4);
    auto *note = qobject_cast<QLabel *>(inner->itemAt(0)->widget());
    QVERIFY(note);
    QCOMPARE(note->text(),
             QStringLiteral("Tüm veriler yerel JSON dosyasında saklanır. Düzenli yedek almanız önerilir."));
    QVERIFY(note->wordWrap());
    QCOMPARE(note->styleSheet(), QStringLiteral("color:#cbd5e1;"));
    QCOMPARE(qobject_cast<QPushButton *>(inner->itemAt(1)->widget())->text(), QStringLiteral("Yedek Al"));
    QCOMPARE(qobject_cast<QPushButton *>(inner->itemAt(2)->widget())->text(), QStringLiteral("Yedekten Geri Yükle"));
    auto *copies = qobject_cast<QLabel *>(inner->itemAt(3)->widget());
    QVERIFY(copies);
    QCOMPARE(copies->text(), QStringLiteral("Otomatik yedek henüz yok."));

    // "Yedek Al" backs up with the window as parent.
    scratch->write_data_file(data_bytes);
    // The data file was written after the window was built, so equal bytes in the target show that
    // the button copies the file on disk and not what the window holds.
    const QString target = scratch->root() + QStringLiteral("/yedek.json");
    const BoxRecorder boxes;
    answer_next_file_dialog(target);
    qobject_cast<QPushButton *>(inner->itemAt(1)->widget())->click();
    QCOMPARE(bytes_of(target), data_bytes);
    QCOMPARE(boxes.boxes().size(), 1);
    QCOMPARE(boxes.boxes()[0].parent, &window);
    // Only a restore holds back saves; after a backup the window and the file still agree.
    QVERIFY(!window.saves_held());
}

void TestBackup::restore_of_what_is_no_data_document_asks_first_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("asks");

    // The rows that ask nothing are objects with at least one known register that is a list. Other
    // keys such as "x" don't matter, nor does a byte-order mark in front.
    QTest::newRow("a backup") << data_bytes << false;
    QTest::newRow("one register of the business pages") << QByteArray("{\"offers\": []}") << false;
    QTest::newRow("a byte-order mark first") << QByteArray("\xEF\xBB\xBF{\"dxf\": [], \"x\": 1}") << false;
    QTest::newRow("not JSON") << QByteArray("Proje Adı;İşveren\r\nOkul;MEB\r\n") << true;
    QTest::newRow("empty") << QByteArray() << true;
    // A register inside an outer list doesn't count; the document itself has to be the object.
    QTest::newRow("JSON, not an object") << QByteArray("[{\"projects\": []}]") << true;
    QTest::newRow("an object without a register") << QByteArray("{\"latest_version\": \"2.0.0\"}") << true;
    // The key is a register's, but its value is an object, so the name alone isn't enough.
    QTest::newRow("a register that is no list") << QByteArray("{\"projects\": {\"Proje Adı\": \"Okul\"}}") << true;
}

void TestBackup::restore_of_what_is_no_data_document_asks_first()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, asks);

    scratch->write_data_file("{\"projects\": []}");
    const QString source = write_bytes(scratch->root() + QStringLiteral("/secilen.json"), bytes);
    const auto dialog = answer_next_file_dialog(source);
    const auto boxes = answer_boxes_after(dialog, QStringLiteral("Geri Yükle"));
    QCOMPARE(restore_data(&parent), true);

    // Once confirmed, the file is copied as it is, even when it is empty or isn't JSON.
    QCOMPARE(scratch->read_data_file(), bytes);
    // A backup is restored at once: the first box is the one that says so.
    const SeenBox &done = asks ? *boxes->second : *boxes->first;
    QCOMPARE(done.title, QStringLiteral("Tamamlandı"));
    if (asks) {
        const SeenBox &question = *boxes->first;
        QCOMPARE(question.title, QStringLiteral("Geçersiz Yedek"));
        QCOMPARE(question.text,
                 QStringLiteral("Seçilen dosya bir Tarvelo veri dosyasına benzemiyor. Yine de geri yüklensin mi?"));
        QCOMPARE(question.parent, &parent);
        QVERIFY(question.buttons.contains(QStringLiteral("Geri Yükle")));
        QVERIFY(question.buttons.contains(QStringLiteral("Vazgeç")));
        QCOMPARE(question.buttons.size(), 2);
        // Refusing is both the default and the Escape button, so a key pressed without reading
        // can't replace the data.
        QCOMPARE(question.default_button, QStringLiteral("Vazgeç"));
        QCOMPARE(question.escape, QStringLiteral("Vazgeç"));
    }
}

void TestBackup::declined_restore_copies_nothing_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("Vazgeç") << QStringLiteral("Vazgeç");
    QTest::newRow("Escape") << QStringLiteral("escape");
    QTest::newRow("Enter, on the default") << QStringLiteral("enter");
}

void TestBackup::declined_restore_copies_nothing()
{
    QFETCH(QString, action);

    scratch->write_data_file(data_bytes);
    set_modification_time(DATA_FILE, long_ago);
    const QString source = write_bytes(scratch->root() + QStringLiteral("/tablo.csv"), "Poz;Tanım\r\n");
    const auto dialog = answer_next_file_dialog(source);
    const auto boxes = answer_boxes_after(dialog, action);
    QCOMPARE(restore_data(&parent), false);

    QCOMPARE(boxes->first->title, QStringLiteral("Geçersiz Yedek"));
    // After a refusal nothing more is said: `second` is still unseen once restore_data() has
    // returned.
    QVERIFY(!boxes->second->seen);
    QCOMPARE(scratch->read_data_file(), data_bytes);
    QCOMPARE(modification_time(DATA_FILE), long_ago);
    QCOMPARE(kept_copies(DATA_DIR), QStringList{});
}

// The class with Q_OBJECT is declared in a .cpp file, so the code that moc generates for it is
// included below; without it the program wouldn't link.
QTEST_MAIN(TestBackup)
#include "test_backup.moc"
