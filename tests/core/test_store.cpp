/*
 * Exercises the JSON data file's whole life against real files in scratch folders: where it lives,
 * how it is loaded, saved, set aside and replaced, and how its bytes are read and hashed. A test
 * that touches the disk first builds a ScratchDataFolder, and DATA_DIR and DATA_FILE then lie
 * below its root. Most checks compare bytes on disk, so layout, member order and line ends are
 * part of what is fixed here. The line end is shared state outside the test class, which is why it
 * is reset before each test.
 */
#include "core/file_error.h"
#include "core/files.h"
#include "core/identity.h"
#include "core/line_end.h"
#include "core/store.h"
#include "tests/support/test_files.h"

#include <QDir>
#include <QFileInfo>
#include <QtTest>

namespace {

// Compared byte for byte with the saved file, so the order of the members, the two-space indent
// and the missing line break after the last brace all count.
const QByteArray default_bytes = "{\n"
                                 "  \"projects\": [],\n"
                                 "  \"daily\": [],\n"
                                 "  \"metraj\": [],\n"
                                 "  \"hakedis\": [],\n"
                                 "  \"dxf\": []\n"
                                 "}";

// A document of `records` daily records, of about 120 bytes of text each.
Json daily_document(int records)
{
    Json document = default_document();
    // The reference points into `document`, so the records land in the document that is returned
    // and not in a copy.
    Json::Array &daily = document["daily"].items();
    // The index goes into every record, so a lost, repeated or swapped record makes two documents
    // unequal. The floor alone would not do: records 1 and 13 both get "kat 1".
    for (int i = 0; i < records; ++i)
        daily.push_back(Json(Json::Object{{"Tarih", Json("01.02.2026")}, {"Personel", Json(std::to_string(i))},
                                          {"Yapılan İş", Json("Beton döküm, kat " + std::to_string(i % 12))}}));
    return document;
}

// The size is passed along because a string built from the pointer alone would end at the first
// zero byte.
std::string text_of(const QByteArray &bytes) { return std::string(bytes.constData(), std::size_t(bytes.size())); }

} // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in `_data` fills a table, and
// the slot of the same name without that ending runs once per row; `init` and `cleanupTestCase`
// are hooks, not tests.
class TestStore : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before every test and every data row, so a row that set CR LF can't
    // change the bytes a later one expects.
    void init() { set_line_end("\n"); }
    // Runs once after the last test, when no further init() would undo a line end that test had
    // set.
    void cleanupTestCase() { set_line_end("\n"); }

    void data_folder_rule_data();
    void data_folder_rule();
    void ensure_creates_every_missing_folder();
    void ensure_fails_where_a_file_stands();

    void default_document_is_written_as_seven_lines_data();
    void default_document_is_written_as_seven_lines();
    void save_keeps_unknown_members_and_their_place();
    void failed_save_throws_and_keeps_previous_file();

    void missing_file_gives_default_document_quietly();
    void usable_document_gets_missing_collections_at_the_end();
    void unusable_file_is_left_alone_until_the_first_save_data();
    void unusable_file_is_left_alone_until_the_first_save();
    void byte_order_mark_is_ignored_and_not_written_back();
    void setting_aside_a_file_that_is_gone_does_nothing();
    void failed_setting_aside_names_the_data_file();
    void load_json_falls_back_without_touching_the_file();
    void large_integers_survive_load_and_save();
    void large_files_are_read_whole_data();
    void large_files_are_read_whole();
    void large_document_loads_with_its_stamp();
    void large_document_saves_with_its_stamp_data();
    void large_document_saves_with_its_stamp();
    void hash_of_pieces_is_the_hash_of_the_whole_data();
    void hash_of_pieces_is_the_hash_of_the_whole();
    void replacement_in_pieces_data();
    void replacement_in_pieces();
    void leftover_replacements_are_removed_data();
    void leftover_replacements_are_removed();
};

void TestStore::data_folder_rule_data()
{
    QTest::addColumn<QString>("appdata");
    QTest::addColumn<QString>("home");
    QTest::addColumn<QString>("expected");
    // The expected paths go through toNativeSeparators() so that the same rows hold on Windows,
    // where the separators are backslashes.
    QTest::newRow("appdata") << "/srv/users/ayse"
                             << "/home/ayse" << QDir::toNativeSeparators("/srv/users/ayse/Brelvok/Tarvelo");
    // An empty first folder counts as not given, and the home folder takes its place.
    QTest::newRow("empty appdata") << ""
                                   << "/home/ayse" << QDir::toNativeSeparators("/home/ayse/Brelvok/Tarvelo");
    // The separator at the end must not be doubled: "/srv/x/" gives "/srv/x/Brelvok/Tarvelo".
    QTest::newRow("trailing separator") << "/srv/x/"
                                        << "/home/ayse" << QDir::toNativeSeparators("/srv/x/Brelvok/Tarvelo");
}

void TestStore::data_folder_rule()
{
    QFETCH(QString, appdata);
    QFETCH(QString, home);
    QFETCH(QString, expected);
    QCOMPARE(data_dir_for(appdata, home), expected);
}

void TestStore::ensure_creates_every_missing_folder()
{
    ScratchDataFolder folder;
    // Without this the test could pass on a folder that was there before ensure() ran.
    QVERIFY(!QFileInfo(DATA_DIR).exists());
    ensure();
    QVERIFY(QFileInfo(DATA_DIR).isDir());
    // Two levels are missing below the scratch root, so creating only the last one would not be
    // enough.
    QVERIFY(DATA_DIR.endsWith(QDir::toNativeSeparators("Brelvok/Tarvelo")));

    // An existing folder is used as it is, content included.
    const QString keep = write_bytes(QDir(DATA_DIR).filePath("keep.txt"), "x");
    ensure();
    QCOMPARE(bytes_of(keep), QByteArray("x"));
    // ensure() makes folders only; the data file first appears with a save.
    QVERIFY(!QFileInfo::exists(DATA_FILE));
}

void TestStore::ensure_fails_where_a_file_stands()
{
    ScratchDataFolder folder;
    // An empty file takes the name of the first folder to be created, so nothing can be made below
    // it.
    write_bytes(QDir(folder.root()).filePath("Brelvok"), {});
    try {
        ensure();
        QFAIL("ensure() did not fail");
    } catch (const FileError &error) {
        // The error names the folder that was wanted, not the file that stands in its way.
        QCOMPARE(error.path(), DATA_DIR);
        QVERIFY(!error.reason().isEmpty());
    }
}

void TestStore::default_document_is_written_as_seven_lines_data()
{
    QTest::addColumn<QByteArray>("eol");
    QTest::newRow("LF") << QByteArray("\n");
    QTest::newRow("CR LF") << QByteArray("\r\n");
}

void TestStore::default_document_is_written_as_seven_lines()
{
    QFETCH(QByteArray, eol);
    ScratchDataFolder folder;
    // Has to come before the save, which takes its line end from this setting and not from an
    // argument.
    set_line_end(eol.toStdString());
    save_data(default_document());
    QByteArray expected = default_bytes;
    expected.replace("\n", eol);
    QCOMPARE(bytes_of(DATA_FILE), expected);
    // Seven lines are joined by six breaks. For CR LF the pair is counted, so a bare LF among them
    // would lower the count.
    QCOMPARE(bytes_of(DATA_FILE).count(eol.constData()), 6);
}

void TestStore::save_keeps_unknown_members_and_their_place()
{
    ScratchDataFolder folder;
    // Already in the layout the writer uses, so loading and saving must give the same bytes.
    // "notlar" stands between two known collections: a writer that put unknown members last would
    // move it, and one that knew only the five collections would drop it.
    const QByteArray original = "{\n"
                                "  \"projects\": [\n"
                                "    {\n"
                                "      \"Proje Adı\": \"Köprü\",\n"
                                "      \"özel\": true\n"
                                "    }\n"
                                "  ],\n"
                                "  \"notlar\": {\n"
                                "    \"a\": [\n"
                                "      1,\n"
                                "      2.5\n"
                                "    ]\n"
                                "  },\n"
                                "  \"daily\": [],\n"
                                "  \"metraj\": [],\n"
                                "  \"hakedis\": [],\n"
                                "  \"dxf\": []\n"
                                "}";
    folder.write_data_file(original);
    LoadedDocument loaded = load_document(DATA_FILE);
    QCOMPARE(loaded.state, LoadedDocument::State::Loaded);
    save_data(loaded.document);
    QCOMPARE(bytes_of(DATA_FILE), original);
}

void TestStore::failed_save_throws_and_keeps_previous_file()
{
    ScratchDataFolder folder;
    save_data(default_document());
    Json changed = default_document();
    changed["projects"].push_back(Json::object());

    // A target that is a folder can't be replaced by a file, whoever runs.
    const QString blocked = QDir(DATA_DIR).filePath("blocked.json");
    QVERIFY(QDir().mkpath(blocked));
    QVERIFY_THROWS_EXCEPTION(FileError, save_json(blocked, changed));
    QVERIFY(QFileInfo(blocked).isDir());

    // A data folder that can't be created: nothing is written anywhere.
    ScratchDataFolder other;
    // The second scratch folder has moved DATA_DIR, and an empty file now stands where its first
    // folder should be made.
    const QString blocker = write_bytes(QDir(other.root()).filePath("Brelvok"), {});
    QVERIFY_THROWS_EXCEPTION(FileError, save_data(changed));
    // The blocker was written empty, so a size above 0 would mean that the save had written into
    // it.
    QCOMPARE(QFileInfo(blocker).size(), 0);
}

void TestStore::missing_file_gives_default_document_quietly()
{
    ScratchDataFolder folder;
    const LoadedDocument loaded = load_document(DATA_FILE);
    QCOMPARE(loaded.state, LoadedDocument::State::Missing);
    QVERIFY(loaded.document == default_document());
    // With no file there is nothing to set aside, so no name is proposed; this is what tells
    // Missing from Unusable for the caller, besides the state.
    QVERIFY(loaded.aside.isEmpty());
    // Loading must not create the file, even though it hands out a complete document.
    QVERIFY(!QFileInfo::exists(DATA_FILE));
    QVERIFY(data() == default_document());
}

void TestStore::usable_document_gets_missing_collections_at_the_end()
{
    ScratchDataFolder folder;
    folder.write_data_file(R"({"extra": 1, "daily": [{"Tarih": "01.02.2026"}]})");
    const LoadedDocument loaded = load_document(DATA_FILE);
    QCOMPARE(loaded.state, LoadedDocument::State::Loaded);
    // "extra" and "daily" keep their places, and the four absent collections follow in the order
    // of the default document.
    QCOMPARE(keys_of(loaded.document), QStringList({"extra", "daily", "projects", "metraj", "hakedis", "dxf"}));
    // The collection that was there keeps its record; only absent ones are filled in.
    QCOMPARE(loaded.document.find("daily")->size(), std::size_t{1});
}

void TestStore::unusable_file_is_left_alone_until_the_first_save_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("byte-order mark only") << QByteArray("\xEF\xBB\xBF");
    QTest::newRow("byte-order mark before a broken file") << QByteArray("\xEF\xBB\xBF{\"projects\": [");
    // One mark at the start is skipped; the second is then part of the text, where no JSON value
    // can begin with it.
    QTest::newRow("two byte-order marks") << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF{}");
    // \xC3 opens a two-byte sequence, but \x28 is a plain "(" and can't continue it.
    QTest::newRow("invalid UTF-8") << QByteArray("{\"projects\": [\"\xC3\x28\"]}");
    QTest::newRow("parse error") << QByteArray("{\"projects\": [}");
    // The first value is valid by itself; what follows it makes the file unusable.
    QTest::newRow("second value") << QByteArray("{} {}");
    QTest::newRow("top level list") << QByteArray("[]");
    // Valid JSON is not enough: a member with the name of a known collection has to be a list.
    QTest::newRow("collection not a list") << QByteArray("{\"projects\": {}}");
    QTest::newRow("collection a text") << QByteArray("{\"dxf\": \"x\"}");
}

void TestStore::unusable_file_is_left_alone_until_the_first_save()
{
    QFETCH(QByteArray, bytes);
    ScratchDataFolder folder;
    folder.write_data_file(bytes);
    // An old, fixed time shows a rewrite even if the same bytes were written back.
    set_modification_time(DATA_FILE, QDateTime(QDate(2025, 3, 4), QTime(5, 6, 7), Qt::UTC));

    // Reading changes nothing, however often: a start after a close without
    // saving finds the same file and the same state.
    QString aside;
    for (int start = 0; start < 2; ++start) {
        const LoadedDocument loaded = load_document(DATA_FILE);
        QCOMPARE(loaded.state, LoadedDocument::State::Unusable);
        QVERIFY(loaded.document == default_document());
        QVERIFY(!loaded.reason.isEmpty());
        // The name is only a proposal at this point: the next check finds no file under it, and
        // the move happens in set_unusable_file_aside().
        QVERIFY(loaded.aside.startsWith(DATA_FILE + ".unreadable-"));
        QVERIFY(!QFileInfo::exists(loaded.aside));
        QCOMPARE(bytes_of(DATA_FILE), bytes);
        QCOMPARE(modification_time(DATA_FILE), QDateTime(QDate(2025, 3, 4), QTime(5, 6, 7), Qt::UTC));
        QCOMPARE(QDir(DATA_DIR).entryList(QDir::Files | QDir::Hidden), QStringList{"data.json"});
        aside = loaded.aside;
    }

    // The first save sets the file aside whole, then writes a new one.
    set_unusable_file_aside(DATA_FILE, aside);
    QCOMPARE(bytes_of(aside), bytes);
    QVERIFY(!QFileInfo::exists(DATA_FILE));
    save_data(default_document());
    QCOMPARE(bytes_of(aside), bytes);
    QCOMPARE(bytes_of(DATA_FILE), default_bytes);
}

void TestStore::byte_order_mark_is_ignored_and_not_written_back()
{
    ScratchDataFolder folder;
    // One project makes the document differ from the default one, which a failed load would
    // return.
    Json with_a_project = default_document();
    Json project = Json::object();
    project.set("Proje Adı", Json("Köprü"));
    with_a_project["projects"].push_back(project);
    save_data(with_a_project);
    const QByteArray document = bytes_of(DATA_FILE);
    // The saved bytes with three more in front, so the mark is the only difference between the two
    // files.
    const QByteArray with_mark = "\xEF\xBB\xBF" + document;
    folder.write_data_file(with_mark);

    const LoadedDocument loaded = load_document(DATA_FILE);
    QCOMPARE(loaded.state, LoadedDocument::State::Loaded);
    QCOMPARE(loaded.document.find("projects")->size(), std::size_t{1});
    // The fallback is an empty Json, so equality shows that load_json() skipped the mark and
    // parsed the text too.
    QVERIFY(load_json(DATA_FILE, Json()) == loaded.document);
    QCOMPARE(bytes_of(DATA_FILE), with_mark);

    save_data(loaded.document);
    QCOMPARE(bytes_of(DATA_FILE), document);
}

void TestStore::setting_aside_a_file_that_is_gone_does_nothing()
{
    ScratchDataFolder folder;
    // Creates the folder without a data file, so it is the file that is missing and not the folder
    // around it.
    ensure();
    const QString aside = DATA_FILE + ".unreadable-x";
    set_unusable_file_aside(DATA_FILE, aside);
    QVERIFY(!QFileInfo::exists(aside));
    // Folders and hidden entries are listed too, so whatever the call had left behind would show.
    QVERIFY(QDir(DATA_DIR).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
}

void TestStore::failed_setting_aside_names_the_data_file()
{
    ScratchDataFolder folder;
    folder.write_data_file("{");
    // A name in a folder that is not there: no move, whoever runs.
    const QString aside = QDir(DATA_DIR).filePath("yok/data.json.unreadable-x");
    try {
        set_unusable_file_aside(DATA_FILE, aside);
        QFAIL("set_unusable_file_aside() did not fail");
    } catch (const FileError &error) {
        // The error carries the file that could not be moved, not the target name.
        QCOMPARE(error.path(), DATA_FILE);
        QVERIFY(!error.reason().isEmpty());
    }
    QCOMPARE(bytes_of(DATA_FILE), QByteArray("{"));
    // The listing includes folders, so it also shows that "yok" was not created to make the move
    // work.
    QCOMPARE(QDir(DATA_DIR).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{"data.json"});
}

void TestStore::load_json_falls_back_without_touching_the_file()
{
    ScratchDataFolder folder;
    folder.write_data_file("{\"a\": 1} x");
    // An array, while the file starts with an object: if the part before the stray "x" were
    // returned, it could not equal this.
    const Json fallback = Json::array();
    QVERIFY(load_json(DATA_FILE, fallback) == fallback);
    QCOMPARE(bytes_of(DATA_FILE), QByteArray("{\"a\": 1} x"));
    QVERIFY(load_json(QDir(DATA_DIR).filePath("none.json"), fallback) == fallback);
    // A folder can't be read as a file, and this too ends in the fallback rather than an
    // exception.
    QVERIFY(load_json(DATA_DIR, fallback) == fallback);
    // A list at the top is fine here, though load_document() calls such a file unusable. NaN is
    // read as well, which standard JSON does not allow.
    folder.write_data_file("[1, 2.0, NaN]");
    const Json read = load_json(DATA_FILE, fallback);
    QVERIFY(read.is_array());
    QVERIFY(read.items()[0].is_integer());
    QVERIFY(read.items()[1].is_double());
    // NaN is not equal to itself, so isnan() is the only check that can pass.
    QVERIFY(std::isnan(read.items()[2].as_double()));
}

void TestStore::large_integers_survive_load_and_save()
{
    ScratchDataFolder folder;
    // "k" is the largest signed 64-bit integer, "m" is one below the smallest and "n" has 30
    // digits. Going through a double would keep about 17 digits, so the last ones would change.
    const QByteArray original = "{\n"
                                "  \"projects\": [\n"
                                "    {\n"
                                "      \"n\": 123456789012345678901234567890,\n"
                                "      \"m\": -9223372036854775809,\n"
                                "      \"k\": 9223372036854775807\n"
                                "    }\n"
                                "  ],\n"
                                "  \"daily\": [],\n"
                                "  \"metraj\": [],\n"
                                "  \"hakedis\": [],\n"
                                "  \"dxf\": []\n"
                                "}";
    folder.write_data_file(original);
    save_data(load_document(DATA_FILE).document);
    QCOMPARE(bytes_of(DATA_FILE), original);
}

void TestStore::large_files_are_read_whole_data()
{
    QTest::addColumn<qsizetype>("size");
    // The first two rows lie on both sides of 4 MiB, at 4194303 and 4194304 bytes. The third has
    // 19922951, an odd number that no even count of pieces divides.
    QTest::newRow("below the pieces") << qsizetype{(4 << 20) - 1};
    QTest::newRow("two pieces exactly") << qsizetype{4 << 20};
    QTest::newRow("many pieces, odd size") << qsizetype{(19 << 20) + 7};
}

// A large file is read in pieces on several threads: every byte in its
// place, whatever the size.
void TestStore::large_files_are_read_whole()
{
    QFETCH(qsizetype, size);
    ScratchDataFolder folder;
    // The bytes start out undefined, which is fine only because the loop below sets each one
    // before any is read.
    QByteArray bytes(size, Qt::Uninitialized);
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    for (char &byte : bytes) {
        // Unsigned arithmetic wraps at 64 bits by rule. The top byte is taken because the low bits
        // of such a generator repeat after short periods, and a repeating pattern could hide
        // swapped pieces. The fixed start gives the same bytes in every run.
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        byte = static_cast<char>(state >> 56);
    }
    const QString path = write_bytes(QDir(folder.root()).filePath("large.bin"), bytes);
    QVERIFY(read_file(path) == bytes);
}

// A large data file loads as the one-thread reader reads it, with the stamp
// of the bytes read (taken beside the parse).
void TestStore::large_document_loads_with_its_stamp()
{
    ScratchDataFolder folder;
    Json document = default_document();
    Json::Array &daily = document["daily"].items();
    for (int i = 0; i < 40000; ++i)
        daily.push_back(Json(Json::Object{{"Tarih", Json("01.02.2026")}, {"Personel", Json(std::to_string(i))},
                                          {"Yapılan İş", Json("Beton döküm, kat " + std::to_string(i % 12))}}));
    const std::string text = write_json(document, "\n");
    // Guards the test itself: if shorter records brought the text down to 4 MiB or less, it would
    // fail here instead of quietly checking a small file.
    QVERIFY(text.size() > std::size_t{4} << 20);
    folder.write_data_file(QByteArray::fromStdString(text));
    const LoadedDocument loaded = load_document(DATA_FILE);
    QCOMPARE(loaded.state, LoadedDocument::State::Loaded);
    QVERIFY(loaded.document == document);
    QVERIFY(loaded.stamp.exists);
    QCOMPARE(loaded.stamp.size, static_cast<qint64>(text.size()));
    // The hash is that of the bytes in the file, not of the document parsed from them.
    QCOMPARE(loaded.stamp.hash, content_hash(text));
    QVERIFY(unchanged_since(DATA_FILE, loaded.stamp));
}

void TestStore::large_document_saves_with_its_stamp_data()
{
    QTest::addColumn<int>("records");
    QTest::addColumn<QByteArray>("line_end");
    // Four rows: a small and a large document, each with both line ends. The name spells the line
    // end out, since a raw break would split the row's name.
    for (const int records : {3, 40000})
        for (const char *end : {"\n", "\r\n"})
            QTest::addRow("%d records, %s", records, end[0] == '\r' ? "CRLF" : "LF") << records << QByteArray(end);
}

// The text goes to the file piece by piece: the file holds write_json's
// bytes, and the stamp the save returns is the one of the bytes on disk.
void TestStore::large_document_saves_with_its_stamp()
{
    QFETCH(int, records);
    QFETCH(QByteArray, line_end);
    ScratchDataFolder folder;
    // Must be the line end that write_json() is given below, or the two texts would differ at
    // every break.
    set_line_end(text_of(line_end));
    const Json document = daily_document(records);
    save_data(Json::object()); // an earlier file to replace
    const FileStamp stamp = save_json(DATA_FILE, document);
    const std::string on_disk = text_of(bytes_of(DATA_FILE));
    QVERIFY(on_disk == write_json(document, text_of(line_end)));
    QVERIFY(stamp.exists);
    QCOMPARE(stamp.size, static_cast<qint64>(on_disk.size()));
    QCOMPARE(stamp.hash, content_hash(on_disk));
    QVERIFY(unchanged_since(DATA_FILE, stamp));
    // Hidden files are listed too, so a temporary file left by either save would show.
    QCOMPARE(QDir(DATA_DIR).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(DATA_FILE).fileName()});
}

void TestStore::hash_of_pieces_is_the_hash_of_the_whole_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("piece");
    // Sixty rows. Sizes and pieces of 31, 32 and 33 put the cuts just before, on and just after a
    // multiple of 32, and size 0 adds no piece at all.
    for (const int size : {0, 1, 7, 8, 31, 32, 33, 64, 95, 1000})
        for (const int piece : {1, 3, 31, 32, 33, 100})
            QTest::addRow("%d bytes in pieces of %d", size, piece) << size << piece;
}

void TestStore::hash_of_pieces_is_the_hash_of_the_whole()
{
    QFETCH(int, size);
    QFETCH(int, piece);
    std::string bytes;
    // 37 is odd, so 256 bytes in a row all differ, and a piece hashed twice or out of order does
    // not look like its neighbour.
    for (int i = 0; i < size; ++i)
        bytes.push_back(static_cast<char>(i * 37 + 11));
    ContentHasher hasher;
    // substr() shortens the last piece: 95 bytes in pieces of 32 are added as 32, 32 and 31.
    for (int at = 0; at < size; at += piece)
        hasher.add(std::string_view(bytes).substr(std::size_t(at), std::size_t(piece)));
    QCOMPARE(hasher.value(), content_hash(bytes));
    if (size > 0) {
        // Any byte counts: one changed byte changes the hash.
        std::string changed = bytes;
        // Flips the lowest bit of the middle byte; for size 1 that is byte 0. The size check above
        // keeps an empty string out, as it has no byte to change.
        changed[std::size_t(size) / 2] ^= 1;
        QVERIFY(content_hash(changed) != content_hash(bytes));
    }
}

void TestStore::replacement_in_pieces_data()
{
    QTest::addColumn<int>("ending"); // 0: committed, 1: cancelled, 2: dropped
    QTest::newRow("committed") << 0;
    QTest::newRow("cancelled") << 1;
    QTest::newRow("dropped without a commit") << 2;
}

// Written in pieces, a replacement takes the file's place only when
// committed; otherwise the earlier file stays whole and nothing is left
// beside it.
void TestStore::replacement_in_pieces()
{
    QFETCH(int, ending);
    ScratchDataFolder folder;
    // The writer is used directly here, without a save that would call for the folder, so the
    // folder is made first.
    make_folder(DATA_DIR);
    const QString path = QDir(DATA_DIR).filePath(QStringLiteral("file.bin"));
    const QByteArray earlier = "earlier content";
    write_bytes(path, earlier);
    {
        // The braces end the writer's life before the checks. The third row calls neither commit()
        // nor cancel() and so depends on the destructor alone.
        AtomicFileWriter file(path);
        file.write("first, ");
        // An empty piece is allowed and adds nothing to the result.
        file.write("");
        file.write(std::string(100000, 'x'));
        file.write(", last");
        if (ending == 0)
            file.commit();
        else if (ending == 1)
            file.cancel();
    }
    const QByteArray expected = ending == 0 ? "first, " + QByteArray(100000, 'x') + ", last" : earlier;
    QCOMPARE(bytes_of(path), expected);
    QCOMPARE(QDir(DATA_DIR).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("file.bin")});
}

void TestStore::leftover_replacements_are_removed_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("removed");
    // What is removed has the data file's full name, a dot and exactly six ASCII letters in mixed
    // case. The rows below each break one part of that.
    QTest::newRow("a replacement's temporary file") << QStringLiteral("data.json.gMbdZy") << true;
    QTest::newRow("another one") << QStringLiteral("data.json.CUEPEi") << true;
    // Six letters as well, so only the single case keeps this file from being deleted.
    QTest::newRow("lower case: a person's name") << QStringLiteral("data.json.backup") << false;
    QTest::newRow("upper case: a person's name") << QStringLiteral("data.json.YEDEKI") << false;
    QTest::newRow("five letters") << QStringLiteral("data.json.gMbdZ") << false;
    QTest::newRow("seven letters") << QStringLiteral("data.json.gMbdZyX") << false;
    QTest::newRow("a digit") << QStringLiteral("data.json.gMb1Zy") << false;
    QTest::newRow("a non-ASCII letter") << QStringLiteral("data.json.gMbdZş") << false;
    QTest::newRow("an unusable file set aside") << QStringLiteral("data.json.unreadable-20261221-101500") << false;
    QTest::newRow("a conflict copy") << QStringLiteral("data.json.conflict-20261221-101500") << false;
    QTest::newRow("another file's") << QStringLiteral("sunucu.json.gMbdZy") << false;
    QTest::newRow("no dot") << QStringLiteral("data.jsonXgMbdZy") << false;
    QTest::newRow("in front") << QStringLiteral("gMbdZy.data.json") << false;
}

// What a killed save leaves beside the data file goes; nothing else does.
void TestStore::leftover_replacements_are_removed()
{
    QFETCH(QString, name);
    QFETCH(bool, removed);
    ScratchDataFolder folder;
    folder.write_data_file(default_bytes);
    const QString path = write_bytes(QDir(DATA_DIR).filePath(name), "{\n  \"projects\": [");
    // The result lists bare file names, not paths, and is empty when nothing was removed.
    QCOMPARE(remove_leftover_replacements(DATA_FILE), removed ? QStringList{name} : QStringList{});
    QCOMPARE(QFileInfo::exists(path), !removed);
    QCOMPARE(bytes_of(DATA_FILE), default_bytes);
}

// Supplies main() with a QCoreApplication, so the tests run without a display. The include after
// it is needed because a Q_OBJECT class defined in a .cpp file has its moc code compiled in that
// same file.
QTEST_GUILESS_MAIN(TestStore)
#include "test_store.moc"
