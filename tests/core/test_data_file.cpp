/*
 * Runs DataFile against real files in a scratch folder and checks both the SaveOutcome it reports
 * and the bytes left on disk. A test sets the scene (no file, a broken one, one changed or removed
 * from outside, a full size limit), saves with a date it passes in, then reads the result back.
 * The DataFile carries state from load to save and from one save to the next, so the order of
 * calls within a test is part of what is tested. init() gives each test a new folder and a
 * DataFile that has loaded nothing yet.
 */
#include "core/daily_copies.h"
#include "core/data_file.h"
#include "core/file_size_signal.h"
#include "core/identity.h"
#include "core/instance_lock.h"
#include "core/line_end.h"
#include "core/reasons.h"
#include "core/store.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/held_lock.h"
#include "tests/support/test_files.h"

#include <QDir>
#include <QFileInfo>
#include <QtTest>

#include <csignal>
#include <memory>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

namespace {

// JSON cut off inside the array, so it can't be parsed. Tests compare these 14 bytes exactly, to
// show that the user's file survives unchanged.
const QByteArray broken_data_file = "{\"projects\": [";
// A fixed date keeps the names of the daily copies independent of the clock; day.addDays(1) stands
// for the next day.
const QDate day(2026, 3, 5);

// Hidden entries are listed too, so a leftover temporary file makes an exact comparison fail. The
// names come without their folder, sorted by name.
QStringList entries_of(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

// The count tells documents apart: 2 adds "Proje 0" and "Proje 1" to the default document, so a
// test can see which save a file came from.
Json document_with_projects(int count)
{
    Json document = default_document();
    for (int i = 0; i < count; ++i) {
        Json project = Json::object();
        project.set("Proje Adı", Json(std::string("Proje ") + std::to_string(i)));
        document["projects"].push_back(std::move(project));
    }
    return document;
}

} // namespace

// Qt Test runs the private slots as tests, with init() before and cleanup() after each run, once
// per row where a slot has a _data partner.
class TestDataFile : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void save_writes_the_document_and_load_reads_it_back();
    void unusable_file_is_set_aside_by_the_first_save_only();
    void unusable_file_that_cannot_be_set_aside_holds_the_save();
    void unusable_file_goes_back_when_the_first_save_fails();
    void failed_write_names_the_data_file();
    void held_saves_write_nothing();
    void daily_copy_keeps_the_file_as_it_was_before_the_days_first_save();
    void failed_daily_copy_is_told_once_and_the_save_goes_on();
    void outside_change_is_saved_beside_data();
    void outside_change_is_saved_beside();
    void file_that_came_while_there_was_none_is_not_overwritten();
    void removed_file_is_written_again();
    void removed_folder_is_made_again_and_said();
    void lock_removed_meanwhile_is_taken_again();
    void failed_save_is_told_alone();
    void write_past_the_file_size_limit_fails_with_a_reason();

private:
    // Declared before the DataFile, so that even without cleanup() the folder would be destroyed
    // after it.
    std::unique_ptr<ScratchDataFolder> scratch;
    std::unique_ptr<DataFile> file;
    QString copies;
};

void TestDataFile::init()
{
    // The saved bytes are compared with write_json(document, "\n"), so the save must use that line
    // end on every platform.
    set_line_end("\n");
    scratch = std::make_unique<ScratchDataFolder>();
    copies = daily_copy_folder(DATA_DIR);
    file = std::make_unique<DataFile>(DATA_FILE, copies);
}

void TestDataFile::cleanup()
{
    // The DataFile goes first: it may own a RunLock, whose file lies in the folder that the next
    // line gives up.
    file.reset();
    scratch.reset();
}

void TestDataFile::save_writes_the_document_and_load_reads_it_back()
{
    // A missing file is a state of its own, not an error, and loading must not create the file.
    LoadedDocument first = file->load();
    QCOMPARE(first.state, LoadedDocument::State::Missing);
    QVERIFY(!QFileInfo::exists(DATA_FILE));

    const Json document = document_with_projects(2);
    const SaveOutcome outcome = file->save(document, day);
    QVERIFY(outcome.saved());
    QVERIFY(!outcome.error);
    QVERIFY(!outcome.daily_copy_error);
    QCOMPARE(bytes_of(DATA_FILE), QByteArray::fromStdString(write_json(document, "\n")));
    // No data file before the first save: nothing to copy.
    QVERIFY(!QFileInfo::exists(daily_copy_path(copies, day)));

    // A second DataFile has no memory of the save, so what it loads must come from the disk.
    DataFile again(DATA_FILE, copies);
    const LoadedDocument loaded = again.load();
    QCOMPARE(loaded.state, LoadedDocument::State::Loaded);
    QVERIFY(loaded.document == document);
}

void TestDataFile::unusable_file_is_set_aside_by_the_first_save_only()
{
    scratch->write_data_file(broken_data_file);
    // Loading twice (two starts closed without saving) changes nothing.
    QString aside;
    // Each round is a new DataFile, as at a new start. load() only announces the name for setting
    // aside; the folder must still hold data.json alone.
    for (int start = 0; start < 2; ++start) {
        DataFile started(DATA_FILE, copies);
        const LoadedDocument loaded = started.load();
        QCOMPARE(loaded.state, LoadedDocument::State::Unusable);
        QVERIFY(loaded.document == default_document());
        QVERIFY(loaded.aside.startsWith(DATA_FILE + ".unreadable-"));
        QCOMPARE(started.unusable_aside(), loaded.aside);
        QCOMPARE(entries_of(DATA_DIR), QStringList{"data.json"});
        aside = loaded.aside;
    }

    // Another load of the unchanged file gives the same name, so the test knows before the save
    // where the broken bytes will go.
    QCOMPARE(file->load().aside, aside);
    const Json document = document_with_projects(1);
    QVERIFY(file->save(document, day).saved());
    QCOMPARE(bytes_of(aside), broken_data_file);
    QVERIFY(load_json(DATA_FILE, Json()) == document);
    // The pending name is cleared once the file has been moved; otherwise the next save would set
    // aside a good file.
    QVERIFY(file->unusable_aside().isEmpty());
    // The unusable file is not the day's copy: that one holds data.
    QVERIFY(!QFileInfo::exists(copies));

    QVERIFY(file->save(document_with_projects(2), day).saved());
    // Exactly two entries: the second save made no further file aside. data.json sorts first
    // because the other name begins with it.
    QCOMPARE(entries_of(DATA_DIR), QStringList({"data.json", QFileInfo(aside).fileName()}));
    QCOMPARE(bytes_of(aside), broken_data_file);
}

void TestDataFile::unusable_file_that_cannot_be_set_aside_holds_the_save()
{
    scratch->write_data_file(broken_data_file);
    const QString aside = file->load().aside;
    // Something in the way of the new name, whoever runs.
    QVERIFY(QDir().mkpath(aside));

    SaveOutcome outcome = file->save(document_with_projects(1), day);
    // AsideFailed differs from Failed: the document was not written because that would have
    // destroyed the only copy of the unreadable bytes.
    QCOMPARE(outcome.result, SaveOutcome::Result::AsideFailed);
    QVERIFY(outcome.error);
    // The error names the data file, which the user knows, and not the new name that was in the
    // way.
    QCOMPARE(outcome.error->path(), DATA_FILE);
    QVERIFY(!outcome.error->reason().isEmpty());
    QCOMPARE(bytes_of(DATA_FILE), broken_data_file);
    QVERIFY(!QFileInfo::exists(copies));

    // Once the way is free, the next save sets the file aside and writes.
    QVERIFY(QDir().rmdir(aside));
    outcome = file->save(document_with_projects(1), day);
    QVERIFY(outcome.saved());
    QCOMPARE(bytes_of(aside), broken_data_file);
    QVERIFY(load_json(DATA_FILE, Json()) == document_with_projects(1));
}

void TestDataFile::unusable_file_goes_back_when_the_first_save_fails()
{
#ifdef Q_OS_UNIX
    scratch->write_data_file(broken_data_file);
    const QString aside = file->load().aside;
    Json big = default_document();
    // 65536 characters, sixteen times the limit of 4096 bytes set below, while the broken file
    // needs only 14.
    big["projects"].push_back(Json(std::string(64 * 1024, 'x')));
    // Declared outside the block so that the limit is lifted before the outcome is checked.
    SaveOutcome outcome;
    {
        // Room for the small file that is set aside, none for the document.
        const FileSizeLimit limit(4096);
        QVERIFY(limit.active());
        outcome = file->save(big, day);
    }
    QCOMPARE(outcome.result, SaveOutcome::Result::Failed);
    QVERIFY(outcome.error);
    // The exact list shows two things: the file is back under its own name, and no half-written
    // document stays beside it.
    QCOMPARE(entries_of(DATA_DIR), QStringList{"data.json"});
    QCOMPARE(bytes_of(DATA_FILE), broken_data_file);
    // The next save sets it aside again.
    QCOMPARE(file->unusable_aside(), aside);
    // The same document fits now that the limit has ended with its block, so only the limit made
    // the first save fail.
    QVERIFY(file->save(big, day).saved());
    QCOMPARE(bytes_of(aside), broken_data_file);
#else
    QSKIP("file size limits are a POSIX feature");
#endif
}

void TestDataFile::failed_write_names_the_data_file()
{
    // A folder where the data file must be: no write, whoever runs.
    QVERIFY(QDir().mkpath(DATA_FILE));
    const SaveOutcome outcome = file->save(document_with_projects(1), day);
    QCOMPARE(outcome.result, SaveOutcome::Result::Failed);
    QVERIFY(!outcome.saved());
    QVERIFY(outcome.error);
    QCOMPARE(outcome.error->path(), DATA_FILE);
    QVERIFY(!outcome.error->reason().isEmpty());
    QVERIFY(QFileInfo(DATA_FILE).isDir());
}

void TestDataFile::held_saves_write_nothing()
{
    const Json before = document_with_projects(1);
    QVERIFY(file->save(before, day).saved());
    const QByteArray restored = "{\"projects\": [], \"restored\": 1}";
    // An outside change like this would normally send the save to a file beside it; the hold must
    // come before that rule.
    write_bytes(DATA_FILE, restored);
    QVERIFY(!file->held());
    file->hold_until_restart();
    QVERIFY(file->held());

    // The first date has already had its save, the second would be due a daily copy: the hold must
    // stop both kinds.
    for (const QDate &when : {day, day.addDays(1)}) {
        const SaveOutcome outcome = file->save(document_with_projects(3), when);
        QCOMPARE(outcome.result, SaveOutcome::Result::Held);
        // Held is an answer, not a failure, so it carries no error.
        QVERIFY(!outcome.error);
        QCOMPARE(bytes_of(DATA_FILE), restored);
    }
    // Not even the next day's copy: the restored file stays as it came.
    QVERIFY(!QFileInfo::exists(daily_copy_path(copies, day.addDays(1))));
}

void TestDataFile::daily_copy_keeps_the_file_as_it_was_before_the_days_first_save()
{
    const QByteArray yesterdays = "{\"projects\": [{\"Proje Adı\": \"dün\"}]}";
    scratch->write_data_file(yesterdays);
    file->load();
    QVERIFY(file->save(document_with_projects(1), day).saved());
    QCOMPARE(bytes_of(daily_copy_path(copies, day)), yesterdays);

    // Later saves of the day leave the copy alone, even when it was removed.
    QVERIFY(QFile::remove(daily_copy_path(copies, day)));
    QVERIFY(file->save(document_with_projects(2), day).saved());
    QVERIFY(!QFileInfo::exists(daily_copy_path(copies, day)));

    // The state after the second save, with two projects. The first save of the next day must copy
    // this, not the three projects it writes.
    const QByteArray at_midnight = bytes_of(DATA_FILE);
    QVERIFY(file->save(document_with_projects(3), day.addDays(1)).saved());
    QCOMPARE(bytes_of(daily_copy_path(copies, day.addDays(1))), at_midnight);
}

void TestDataFile::failed_daily_copy_is_told_once_and_the_save_goes_on()
{
    scratch->write_data_file("{}");
    file->load();
    // A regular file where the folder of the copies must be.
    write_bytes(copies, "not a folder");

    SaveOutcome outcome = file->save(document_with_projects(1), day);
    QVERIFY(outcome.saved());
    QVERIFY(outcome.daily_copy_error);
    // Only the beginning is compared, so the error may name the folder or the copy inside it.
    QVERIFY(outcome.daily_copy_error->path().startsWith(copies));
    QVERIFY(!outcome.daily_copy_error->reason().isEmpty());
    QVERIFY(load_json(DATA_FILE, Json()) == document_with_projects(1));

    // The error is told once for as long as it lasts, not once a day: the next day's save stays
    // silent too.
    for (const QDate &when : {day, day.addDays(1)}) {
        outcome = file->save(document_with_projects(2), when);
        QVERIFY(outcome.saved());
        QVERIFY(!outcome.daily_copy_error);
    }

    // Tried again at each save: once the way is free, the copy is taken.
    QVERIFY(QFile::remove(copies));
    // An earlier save of this day already went through without a copy, so the copy holds the file
    // as it is before this save, with two projects.
    const QByteArray before = bytes_of(DATA_FILE);
    QVERIFY(file->save(document_with_projects(3), day.addDays(1)).saved());
    QCOMPARE(bytes_of(daily_copy_path(copies, day.addDays(1))), before);
}

void TestDataFile::outside_change_is_saved_beside_data()
{
    QTest::addColumn<QByteArray>("theirs");
    QTest::addColumn<bool>("same_size_and_time");
    QTest::newRow("rewritten, other size") << QByteArray("{\"projects\": [{\"Proje Adı\": \"Köprü\"}]}") << false;
    // The bytes are empty here because the test makes them from what it has just saved.
    QTest::newRow("same size and time, other bytes") << QByteArray() << true;
}

void TestDataFile::outside_change_is_saved_beside()
{
    QFETCH(QByteArray, theirs);
    QFETCH(bool, same_size_and_time);
    QVERIFY(file->save(document_with_projects(1), day).saved());
    const QByteArray ours = bytes_of(DATA_FILE);
    if (same_size_and_time) {
        // A sync client that keeps the size and puts the time back.
        theirs = ours;
        // One digit for another keeps the length, so only the content can give the change away.
        theirs.replace("Proje 0", "Proje 9");
        QCOMPARE(theirs.size(), ours.size());
        // Read before the write, which would move the time forward, and put back after it.
        const QDateTime written = modification_time(DATA_FILE);
        write_bytes(DATA_FILE, theirs);
        set_modification_time(DATA_FILE, written);
    } else {
        write_bytes(DATA_FILE, theirs);
    }

    const Json mine = document_with_projects(2);
    SaveOutcome outcome = file->save(mine, day);
    QCOMPARE(outcome.result, SaveOutcome::Result::SavedBeside);
    // stored() says the work is on disk somewhere, saved() that it is in the data file. Beside the
    // file, only the first holds.
    QVERIFY(outcome.stored());
    QVERIFY(!outcome.saved());
    QVERIFY2(outcome.beside.startsWith(DATA_FILE + ".conflict-"), qPrintable(outcome.beside));
    QCOMPARE(bytes_of(DATA_FILE), theirs);
    QVERIFY(load_json(outcome.beside, Json()) == mine);

    // Until the file is read again, every save goes to the same file beside it.
    const Json more = document_with_projects(3);
    const QString beside = outcome.beside;
    outcome = file->save(more, day);
    QCOMPARE(outcome.result, SaveOutcome::Result::SavedBeside);
    // The same name again: repeated saves overwrite one conflict file instead of leaving a new one
    // each time.
    QCOMPARE(outcome.beside, beside);
    QVERIFY(load_json(beside, Json()) == more);
    QCOMPARE(bytes_of(DATA_FILE), theirs);

    // Read again, the changed file is this program's to write.
    const LoadedDocument reloaded = file->load();
    // Loading ends the conflict, so the next save goes to the data file again.
    QVERIFY(file->beside().isEmpty());
    QVERIFY(file->save(reloaded.document, day).saved());
    QVERIFY(load_json(DATA_FILE, Json()) == reloaded.document);
}

void TestDataFile::file_that_came_while_there_was_none_is_not_overwritten()
{
    // The load records that there was no file; one that appears afterwards is therefore someone
    // else's and must be kept.
    QCOMPARE(file->load().state, LoadedDocument::State::Missing);
    const QByteArray theirs = "{\"projects\": []}";
    scratch->write_data_file(theirs);
    const SaveOutcome outcome = file->save(document_with_projects(1), day);
    QCOMPARE(outcome.result, SaveOutcome::Result::SavedBeside);
    QCOMPARE(bytes_of(DATA_FILE), theirs);
}

void TestDataFile::removed_file_is_written_again()
{
    QVERIFY(file->save(document_with_projects(1), day).saved());
    QVERIFY(QFile::remove(DATA_FILE));
    // A removed file is no conflict, unlike a changed one: there are no foreign bytes to lose, so
    // the save writes in place.
    const SaveOutcome outcome = file->save(document_with_projects(2), day);
    QVERIFY(outcome.saved());
    QVERIFY(!outcome.folder_recreated);
    QVERIFY(load_json(DATA_FILE, Json()) == document_with_projects(2));
}

void TestDataFile::removed_folder_is_made_again_and_said()
{
    QVERIFY(file->save(document_with_projects(1), day).saved());
    QVERIFY(QDir(DATA_DIR).removeRecursively());
    SaveOutcome outcome = file->save(document_with_projects(2), day);
    QVERIFY(outcome.saved());
    QVERIFY(outcome.folder_recreated);
    QVERIFY(load_json(DATA_FILE, Json()) == document_with_projects(2));
    // The flag belongs to the one save that made the folder; the next save finds it there and must
    // not repeat the notice.
    outcome = file->save(document_with_projects(3), day);
    QVERIFY(!outcome.folder_recreated);
}

void TestDataFile::lock_removed_meanwhile_is_taken_again()
{
    ensure();
    DataFolderLock taken = lock_data_folder(DATA_DIR, [](const QString &) { return false; });
    QCOMPARE(taken.outcome, DataFolderLock::Outcome::Locked);
    // The lock moves into the RunLock and that into the DataFile, which can then check it at a
    // save.
    file->keep_lock(std::make_unique<RunLock>(DATA_DIR, std::move(taken.lock)));
    // Where a held lock file can't be removed, the save finds it as it was.
    QCOMPARE(QFile::remove(lock_file_path(DATA_DIR)), held_lock_can_be_removed);

    QVERIFY(file->save(document_with_projects(1), day).saved());
    QVERIFY(QFileInfo::exists(lock_file_path(DATA_DIR)));
    // The file's existence alone would not prove a held lock; a second attempt that is refused
    // does.
    QCOMPARE(lock_data_folder(DATA_DIR, [](const QString &) { return false; }).outcome,
             DataFolderLock::Outcome::AlreadyRunning);
}

void TestDataFile::failed_save_is_told_alone()
{
#ifdef Q_OS_UNIX
    scratch->write_data_file("{}");
    file->load();
    // Two faults at once: the copies have no folder, and the document will not fit under the
    // limit.
    write_bytes(copies, "not a folder");
    Json big = default_document();
    big["projects"].push_back(Json(std::string(64 * 1024, 'x')));
    SaveOutcome outcome;
    {
        const FileSizeLimit limit(4096);
        QVERIFY(limit.active());
        outcome = file->save(big, day);
    }
    QCOMPARE(outcome.result, SaveOutcome::Result::Failed);
    // The failure says it all: no word that the record is saved "yine de".
    QVERIFY(!outcome.daily_copy_error);
    // The copy's failure is told with the next save that gets through.
    outcome = file->save(document_with_projects(1), day);
    QVERIFY(outcome.saved());
    // The failed save did not use up the single notice about the copy.
    QVERIFY(outcome.daily_copy_error);
#else
    QSKIP("file size limits are a POSIX feature");
#endif
}

void TestDataFile::write_past_the_file_size_limit_fails_with_a_reason()
{
#ifdef Q_OS_UNIX
    // As the program starts: the signal that would end it at once ignored.
    const auto before = std::signal(SIGXFSZ, SIG_DFL);
    ignore_file_size_signal();
    // std::signal returns the handler it replaces, so this check also puts the default back. That
    // is why the signal is ignored again on the next line.
    QVERIFY(std::signal(SIGXFSZ, SIG_DFL) == SIG_IGN);
    ignore_file_size_signal();
    rlimit saved{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit limit = saved;
    // Only the soft limit is lowered. The hard one stays, so the process may raise the soft limit
    // again without privileges.
    limit.rlim_cur = 4096;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &limit), 0);
    Json big = default_document();
    big["projects"].push_back(Json(std::string(64 * 1024, 'x')));
    const SaveOutcome outcome = file->save(big, day);
    // Limit and handler are restored before the checks, since a failing check returns from the
    // test at once and would leave them to later tests.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, before);
    QCOMPARE(outcome.result, SaveOutcome::Result::Failed);
    QVERIFY(outcome.error);
    // With the signal ignored, the write fails with an error instead of ending the process, and
    // that error must arrive as the file-too-large reason.
    QCOMPARE(outcome.error->reason(), reason_text(FileReason::FileTooLarge));
    QVERIFY(!QFileInfo::exists(DATA_FILE));
#else
    QSKIP("file size limits are a POSIX feature");
#endif
}

QTEST_GUILESS_MAIN(TestDataFile)
#include "test_data_file.moc"
