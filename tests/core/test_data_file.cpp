#include "core/daily_copies.h"
#include "core/data_file.h"
#include "core/identity.h"
#include "core/line_end.h"
#include "core/store.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/test_files.h"

#include <QDir>
#include <QFileInfo>
#include <QtTest>

#include <memory>

namespace {

const QByteArray broken_data_file = "{\"projects\": [";
const QDate day(2026, 3, 5);

QStringList entries_of(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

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

private:
    std::unique_ptr<ScratchDataFolder> scratch;
    std::unique_ptr<DataFile> file;
    QString copies;
};

void TestDataFile::init()
{
    set_line_end("\n");
    scratch = std::make_unique<ScratchDataFolder>();
    copies = daily_copy_folder(DATA_DIR);
    file = std::make_unique<DataFile>(DATA_FILE, copies);
}

void TestDataFile::cleanup()
{
    file.reset();
    scratch.reset();
}

void TestDataFile::save_writes_the_document_and_load_reads_it_back()
{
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

    QCOMPARE(file->load().aside, aside);
    const Json document = document_with_projects(1);
    QVERIFY(file->save(document, day).saved());
    QCOMPARE(bytes_of(aside), broken_data_file);
    QVERIFY(load_json(DATA_FILE, Json()) == document);
    QVERIFY(file->unusable_aside().isEmpty());
    // The unusable file is not the day's copy: that one holds data.
    QVERIFY(!QFileInfo::exists(copies));

    QVERIFY(file->save(document_with_projects(2), day).saved());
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
    QCOMPARE(outcome.result, SaveOutcome::Result::AsideFailed);
    QVERIFY(outcome.error);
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
    big["projects"].push_back(Json(std::string(64 * 1024, 'x')));
    SaveOutcome outcome;
    {
        // Room for the small file that is set aside, none for the document.
        const FileSizeLimit limit(4096);
        QVERIFY(limit.active());
        outcome = file->save(big, day);
    }
    QCOMPARE(outcome.result, SaveOutcome::Result::Failed);
    QVERIFY(outcome.error);
    QCOMPARE(entries_of(DATA_DIR), QStringList{"data.json"});
    QCOMPARE(bytes_of(DATA_FILE), broken_data_file);
    // The next save sets it aside again.
    QCOMPARE(file->unusable_aside(), aside);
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
    write_bytes(DATA_FILE, restored);
    QVERIFY(!file->held());
    file->hold_until_restart();
    QVERIFY(file->held());

    for (const QDate &when : {day, day.addDays(1)}) {
        const SaveOutcome outcome = file->save(document_with_projects(3), when);
        QCOMPARE(outcome.result, SaveOutcome::Result::Held);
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
    QVERIFY(outcome.daily_copy_error->path().startsWith(copies));
    QVERIFY(!outcome.daily_copy_error->reason().isEmpty());
    QVERIFY(load_json(DATA_FILE, Json()) == document_with_projects(1));

    for (const QDate &when : {day, day.addDays(1)}) {
        outcome = file->save(document_with_projects(2), when);
        QVERIFY(outcome.saved());
        QVERIFY(!outcome.daily_copy_error);
    }

    // Tried again at each save: once the way is free, the copy is taken.
    QVERIFY(QFile::remove(copies));
    const QByteArray before = bytes_of(DATA_FILE);
    QVERIFY(file->save(document_with_projects(3), day.addDays(1)).saved());
    QCOMPARE(bytes_of(daily_copy_path(copies, day.addDays(1))), before);
}

QTEST_GUILESS_MAIN(TestDataFile)
#include "test_data_file.moc"
