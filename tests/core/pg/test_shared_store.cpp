/*
 * Checks the shared store against a real server: what an empty database reads as, which rights the
 * users have, how clashing changes are settled, what the history keeps, and whether a moved
 * document comes back byte for byte. A change names the revision its author saw; when the server
 * holds a later one the change is a conflict and nothing of it is kept. Clients learn of each
 * other's changes through catch_up or the event loop, and a test often opens one more store at the
 * end to see what the server really holds. Each test has a database of its own on one shared
 * server.
 */
#include "core/line_end.h"
#include "core/store.h"
#include "core/pg/shared_schema.h"
#include "core/pg/shared_store.h"
#include "tests/core/pg/office.h"
#include "tests/support/waits.h"
#include "tests/support/test_files.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

Json project(const char *name, const char *place = "Ankara")
{
    return Json(Json::Object{{"Proje Adı", name}, {"Konum", place}});
}

// A collection the store doesn't have gives an empty list. The records are expected to carry the
// name field, which is read without a check.
QStringList names_in(const SharedStore &store, std::string_view collection = "projects")
{
    QStringList out;
    if (const auto *records = store.collection(collection))
        for (const StoredRecord &record : *records)
            out.append(QString::fromStdString(record.value.find("Proje Adı")->as_string()));
    return out;
}

// Comparing the written bytes also checks the order of members and the way numbers are written.
// The line end is a setting of the whole program, so both sides of a comparison must be written
// under the same one.
QByteArray bytes_of_document(const Json &document)
{
    return QByteArray::fromStdString(write_json(document, line_end()));
}

// Waits until `store` has read a change it was told about.
bool sees_change(SharedStore &store)
{
    // Only signals sent after this point count, so nothing may run the event loop between the
    // other client's change and this call.
    QSignalSpy spy(&store, &SharedStore::document_changed);
    return spy.wait(program_wait_ms);
}

} // namespace

class TestSharedStore : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY2(office_.set_up(), qPrintable(office_.error())); }
    void init()
    {
        // The setting outlives a test, and the Windows row of the backup test changes it, so it is
        // put back before each one.
        set_line_end("\n");
        QVERIFY2(office_.new_database(), qPrintable(office_.error()));
    }

    void empty_database_reads_as_the_default_document();
    void schema_is_prepared_once_and_a_newer_one_refused();
    void group_has_no_right_beyond_what_the_program_needs();

    void second_edit_from_the_same_revision_is_a_conflict();
    void additions_from_two_clients_keep_one_order();
    void each_client_sees_the_others_change_live();
    void deleting_several_is_all_or_nothing();
    void undo_refuses_a_record_changed_since_data();
    void undo_refuses_a_record_changed_since();
    void company_details_conflict_like_records();
    void replacing_a_collection_is_one_change();
    void history_names_who_and_which_fields();

    void moving_in_refuses_a_database_that_holds_data();
    void moved_document_backs_up_byte_for_byte_data();
    void moved_document_backs_up_byte_for_byte();

private:
    std::unique_ptr<SharedStore> open(const char *user)
    {
        std::unique_ptr<SharedStore> store = office_.open(QString::fromLatin1(user));
        // The warning carries the office's message; a failed QVERIFY in the test would show only
        // that the pointer was null.
        if (!store)
            qWarning("%s", qPrintable(office_.error()));
        return store;
    }

    Office office_;
};

void TestSharedStore::empty_database_reads_as_the_default_document()
{
    auto ayse = open("ayse");
    QVERIFY(ayse);
    // Read by an ordinary user, so the administrator's preparation alone must be enough.
    QCOMPARE(bytes_of_document(ayse->document()), bytes_of_document(default_document()));
    // The first record brings the standard collections, in their order, and
    // a new collection after them.
    QVERIFY(ayse->add("offers", Json(Json::Object{{"Teklif No", "T-1"}})).done());
    QCOMPARE(keys_of(ayse->document()), (QStringList{"projects", "daily", "metraj", "hakedis", "dxf", "offers"}));
}

void TestSharedStore::schema_is_prepared_once_and_a_newer_one_refused()
{
    // A superuser's connection looks past the program, and may also write the version row further
    // down, which stands for a newer program's work.
    auto check = office_.server().superuser(office_.database());
    QVERIFY(check);
    // Each version leaves one row, so the number of rows and the highest version are both the
    // current version.
    QCOMPARE(check->exec("SELECT count(*), max(version) FROM schema_version").integer(0, 0),
             std::int64_t{current_schema_version()});
    auto ayse = open("ayse"); // prepares nothing more, with no right to
    QVERIFY(ayse);
    QCOMPARE(check->exec("SELECT count(*) FROM schema_version").integer(0, 0), std::int64_t{current_schema_version()});

    check->exec("INSERT INTO schema_version (version) VALUES ($1)", {std::to_string(current_schema_version() + 1)});
    // Opened directly and not through the helper, because this open has to fail and its reason is
    // what the test reads.
    SharedStore newer;
    QString reason;
    QVERIFY(!newer.open(office_.server().address(office_.database(), "ayse"), office_.password("ayse"), &reason));
    QVERIFY2(reason.contains(QStringLiteral("daha yeni")), qPrintable(reason));
}

void TestSharedStore::group_has_no_right_beyond_what_the_program_needs()
{
    QString reason;
    // A bare connection without the store in between, so it is the server that must refuse, not
    // the program's own checks.
    auto ayse =
        PgConnection::connect(office_.server().address(office_.database(), "ayse"), office_.password("ayse"), &reason);
    QVERIFY2(ayse, qPrintable(reason));
    // Even deleting a row is refused: the store marks records as deleted instead, which needs no
    // more than the right to update.
    for (const char *statement : {"DELETE FROM document_records", "DROP TABLE record_history",
                                  "CREATE TABLE extra (x integer)", "TRUNCATE change_counter"}) {
        try {
            ayse->exec(statement);
            // Reached only when the server let the statement through.
            QFAIL(statement);
        } catch (const PgError &error) {
            // PostgreSQL's code for insufficient privilege. Another error, such as a missing
            // table, would not prove that the right is withheld and fails the test.
            QCOMPARE(error.sqlstate(), std::string("42501"));
        }
    }
}

void TestSharedStore::second_edit_from_the_same_revision_is_a_conflict()
{
    auto ayse = open("ayse");
    auto mehmet = open("mehmet");
    QVERIFY(ayse && mehmet);
    const ChangeResult added = ayse->add("projects", project("Köprü"));
    QVERIFY(added.done());
    mehmet->catch_up();
    // The revision both clients start from. A new record has revision 1, so the first edit below
    // makes it 2 and the second, still naming 1, comes too late.
    const std::int64_t seen = mehmet->record(added.record)->revision;

    QVERIFY(ayse->edit(added.record, seen, project("Köprü", "İzmir")).done());
    const ChangeResult late = mehmet->edit(added.record, seen, project("Köprü", "Bursa"));
    QCOMPARE(late.outcome, ChangeResult::Outcome::Conflict);
    QCOMPARE(late.reason,
             QStringLiteral("Bu kaydı siz düzenlerken başka bir kullanıcı değiştirdi. Güncel hali gösteriliyor."));
    // The loser is shown the record as it stands; nothing of its edit is kept.
    QCOMPARE(mehmet->record(added.record)->value, project("Köprü", "İzmir"));
    // A new connection has seen none of this, so it shows what the server kept and not what either
    // client remembers.
    auto third = open("ayse");
    QCOMPARE(third->record(added.record)->value, project("Köprü", "İzmir"));
    // One step up and not two: the refused edit didn't count as a revision.
    QCOMPARE(third->record(added.record)->revision, seen + 1);
}

void TestSharedStore::additions_from_two_clients_keep_one_order()
{
    auto ayse = open("ayse");
    auto mehmet = open("mehmet");
    QVERIFY(ayse && mehmet);
    QVERIFY(ayse->add("projects", project("A1")).done());
    // Neither client catches up between the additions, so each adds without having been told of
    // the other's latest record.
    QVERIFY(mehmet->add("projects", project("M1")).done());
    QVERIFY(ayse->add("projects", project("A2")).done());
    QVERIFY(mehmet->add("projects", project("M2")).done());
    ayse->catch_up();
    const QStringList order{"A1", "M1", "A2", "M2"};
    QCOMPARE(names_in(*ayse), order);
    // Mehmet never catches up here. His own last addition has to bring in A2, which he had not
    // been told of, and put it before M2.
    QCOMPARE(names_in(*mehmet), order);
    auto later = open("ayse");
    QCOMPARE(names_in(*later), order);
    QCOMPARE(bytes_of_document(later->document()), bytes_of_document(ayse->document()));
}

void TestSharedStore::each_client_sees_the_others_change_live()
{
    auto ayse = open("ayse");
    auto mehmet = open("mehmet");
    QVERIFY(ayse && mehmet);
    QVERIFY(ayse->add("daily", Json(Json::Object{{"Tarih", "1.1.2027"}})).done());
    // Takes in the addition to the daily list before the spy is set up, so the signal awaited
    // below is about the project.
    mehmet->catch_up();
    QSignalSpy mehmet_told(mehmet.get(), &SharedStore::document_changed);
    const ChangeResult added = ayse->add("projects", project("Canlı"));
    QVERIFY(added.done());
    // Nothing but the event loop reads the notification.
    QVERIFY(mehmet_told.wait(program_wait_ms));
    // The signal names the members that changed; the daily list, taken in earlier, must not be
    // named again.
    QCOMPARE(mehmet_told.last().first().toStringList(), QStringList{"projects"});
    QCOMPARE(names_in(*mehmet), QStringList{"Canlı"});

    QVERIFY(mehmet->edit(added.record, 1, project("Canlı", "Sivas")).done());
    QVERIFY(sees_change(*ayse));
    QCOMPARE(ayse->record(added.record)->value, project("Canlı", "Sivas"));
    // Both have now read up to the same change, the one who made it as well as the one who was
    // told.
    QCOMPARE(ayse->seen_change(), mehmet->seen_change());
}

void TestSharedStore::deleting_several_is_all_or_nothing()
{
    auto ayse = open("ayse");
    auto mehmet = open("mehmet");
    QVERIFY(ayse && mehmet);
    const ChangeResult a = ayse->add("projects", project("A"));
    const ChangeResult b = ayse->add("projects", project("B"));
    const ChangeResult c = ayse->add("projects", project("C"));
    QVERIFY(a.done() && b.done() && c.done());
    mehmet->catch_up();
    // This takes B from revision 1 to 2, while Ayşe still knows it as 1.
    QVERIFY(mehmet->edit(b.record, 1, project("B", "Van")).done());

    // B changed since Ayşe saw it: neither A nor B goes.
    const ChangeResult stale = ayse->remove({{a.record, 1}, {b.record, 1}});
    QCOMPARE(stale.outcome, ChangeResult::Outcome::Conflict);
    QCOMPARE(names_in(*ayse), (QStringList{"A", "B", "C"}));

    // The same deletion with B's present revision goes through, so it was the stale number alone
    // that stopped the first attempt.
    QVERIFY(ayse->remove({{a.record, 1}, {b.record, 2}}).done());
    QCOMPARE(names_in(*ayse), QStringList{"C"});
    // Marked deleted, kept for the history, in the change's transaction.
    auto check = office_.server().superuser(office_.database());
    // Counts the rows marked deleted and the different change numbers on them: A and B make two
    // rows, and one number shows that they went in a single change.
    const PgResult rows = check->exec("SELECT count(*) FILTER (WHERE deleted), count(DISTINCT change) FILTER"
                                      " (WHERE deleted) FROM document_records");
    QCOMPARE(rows.integer(0, 0), std::int64_t{2});
    QCOMPARE(rows.integer(0, 1), std::int64_t{1});
}

void TestSharedStore::undo_refuses_a_record_changed_since_data()
{
    QTest::addColumn<QString>("undone");
    QTest::addColumn<bool>("changed_since");
    // Three kinds of change, each with and without an intervening change by Mehmet, make six rows.
    for (const char *undone : {"add", "edit", "delete"}) {
        QTest::addRow("%s, untouched", undone) << QString::fromLatin1(undone) << false;
        QTest::addRow("%s, changed since", undone) << QString::fromLatin1(undone) << true;
    }
}

void TestSharedStore::undo_refuses_a_record_changed_since()
{
    QFETCH(QString, undone);
    QFETCH(bool, changed_since);
    auto ayse = open("ayse");
    auto mehmet = open("mehmet");
    QVERIFY(ayse && mehmet);
    QVERIFY(ayse->add("projects", project("Önce")).done());
    // K has a neighbour on each side, so a record brought back at the end of the list instead of
    // in its place would show in the order.
    const std::int64_t k = ayse->add("projects", project("K")).record;
    QVERIFY(ayse->add("projects", project("Sonra")).done());
    const QStringList start = names_in(*ayse);

    // Ayşe's change, what Mehmet does to the record next, and Ayşe's undo.
    std::int64_t id = k;
    // The revision Ayşe's change leaves behind, which her undo later names: 1 after an addition, 2
    // after an edit or a deletion of K.
    std::int64_t after = 0;
    if (undone == "add") {
        const ChangeResult added = ayse->add("projects", project("Yeni"));
        id = added.record;
        after = added.revision;
    } else if (undone == "edit") {
        after = ayse->edit(k, 1, project("K", "Muş")).revision;
    } else {
        QVERIFY(ayse->remove({{k, 1}}).done());
        // A deletion counts as a revision too, so K goes from 1 to 2 although its contents stay
        // the same.
        after = 2;
    }
    // Stops here if Ayşe's change gave no revision, before the undo is tried with a meaningless
    // one.
    QVERIFY(after > 0);
    if (changed_since) {
        mehmet->catch_up();
        // A deleted record can't be edited, so in that case Mehmet brings it back himself. Its
        // revision moves past 2, and Ayşe's later attempt to bring it back from 2 has to be a
        // conflict.
        const ChangeResult meanwhile =
            undone == "delete" ? mehmet->bring_back(id, after) : mehmet->edit(id, after, project("Mehmet'in"));
        QVERIFY(meanwhile.done());
    }
    // Each undo is the opposite change, made as an ordinary one from the revision her own change
    // left: an addition is removed, an edit is written back, a deletion is brought back.
    const ChangeResult undo = undone == "add" ? ayse->remove({{id, after}})
        : undone == "edit"                    ? ayse->edit(id, after, project("K"))
                                              : ayse->bring_back(id, after);

    auto check = open("mehmet");
    QVERIFY(check);
    if (changed_since) {
        QCOMPARE(undo.outcome, ChangeResult::Outcome::Conflict);
        QVERIFY(check->record(id));
        // After the deletion case K stands as it was, because Mehmet only restored it; in the
        // other two his edit must have survived.
        QCOMPARE(check->record(id)->value, undone == "delete" ? project("K") : project("Mehmet'in"));
    } else {
        QVERIFY(undo.done());
        QCOMPARE(names_in(*check), start); // a record brought back is in its place again
        QCOMPARE(check->record(k)->value, project("K"));
    }
    // Ayşe is not asked to catch up, so her undo, kept or refused, must itself leave her document
    // as a new connection reads it.
    QCOMPARE(bytes_of_document(ayse->document()), bytes_of_document(check->document()));
}

void TestSharedStore::company_details_conflict_like_records()
{
    auto ayse = open("ayse");
    auto mehmet = open("mehmet");
    QVERIFY(ayse && mehmet);
    const Json first(Json::Object{{"Firma Adı", "Yapı A.Ş."}, {"Telefon", ""}});
    // Revision 0 means that the value isn't there yet, so this call creates it and leaves it at
    // revision 1.
    QVERIFY(ayse->set_value("company", first, 0).done());
    // A second creation from nothing is a conflict too.
    QCOMPARE(mehmet->set_value("company", first, 0).outcome, ChangeResult::Outcome::Conflict);
    // Mehmet never caught up; the conflict itself must have told him of the value that stands, so
    // that he can change it from there.
    QCOMPARE(mehmet->value_revision("company"), std::int64_t{1});
    const Json second(Json::Object{{"Firma Adı", "Yapı A.Ş."}, {"Telefon", "0312"}});
    QVERIFY(mehmet->set_value("company", second, 1).done());
    // The value is at revision 2 after Mehmet's change, so Ayşe's 1 is out of date. The next check
    // shows that her document took over his version.
    QCOMPARE(ayse->set_value("company", first, 1).outcome, ChangeResult::Outcome::Conflict);
    QCOMPARE(*ayse->document().find("company"), second);
    // A list is not replaced as a value.
    QCOMPARE(ayse->set_value("projects", first, 0).outcome, ChangeResult::Outcome::Refused);
}

void TestSharedStore::replacing_a_collection_is_one_change()
{
    auto ayse = open("ayse");
    QVERIFY(ayse);
    const auto layer = [](const char *name, std::int64_t blocks) {
        return Json(
            Json::Object{{"Layer", name}, {"Toplam Uzunluk", 1.5}, {"Kapalı Alan", 0.0}, {"Blok Adedi", blocks}});
    };
    // Gives the later replacement two rows to mark as deleted, besides those it adds.
    QVERIFY(ayse->replace_collection("dxf", {layer("A", 1), layer("B", 2)}).done());
    QVERIFY(ayse->add("projects", project("P")).done());
    Json::Array many;
    for (int i = 0; i < 1200; ++i) // more than one INSERT's rows
        many.push_back(layer(("L" + std::to_string(i)).c_str(), i));
    const ChangeResult replaced = ayse->replace_collection("dxf", many);
    QVERIFY(replaced.done());
    auto check = open("mehmet");
    // Compares the whole list, so all 1200 layers must also come back in the order they were
    // given, across the separate inserts.
    QCOMPARE(*check->document().find("dxf"), Json(many));
    // The project was added between the two replacements and belongs to another collection, so
    // neither may touch it.
    QCOMPARE(names_in(*check), QStringList{"P"});
    auto server = office_.server().superuser(office_.database());
    // Rows carry the number of the change that last touched them, so one number finds the marked
    // and the added rows alike: 2 + 1200 = 1202.
    const PgResult rows =
        server->exec("SELECT count(*) FROM document_records WHERE change = $1", {std::to_string(replaced.change)});
    QCOMPARE(rows.integer(0, 0), std::int64_t{1202}); // the two old ones marked, the new ones added
}

void TestSharedStore::history_names_who_and_which_fields()
{
    auto ayse = open("ayse");
    auto mehmet = open("mehmet");
    QVERIFY(ayse && mehmet);
    const ChangeResult added = ayse->add("projects", project("Tünel", "Rize"));
    // Mehmet must know the record before he edits it from revision 1; his edit makes it 2, the
    // revision Ayşe then deletes.
    mehmet->catch_up();
    QVERIFY(mehmet->edit(added.record, 1, project("Tünel", "Artvin")).done());
    QVERIFY(ayse->remove({{added.record, 2}}).done());

    QString reason;
    const auto history = ayse->history(added.record, &reason);
    QVERIFY2(history, qPrintable(reason));
    QCOMPARE(history->size(), std::size_t{3});
    // The entries come oldest first, in the order the three changes were made.
    const HistoryEntry &add = (*history)[0];
    const HistoryEntry &edit = (*history)[1];
    const HistoryEntry &remove = (*history)[2];
    QCOMPARE(add.action, QStringLiteral("add"));
    QCOMPARE(add.by, QStringLiteral("ayse"));
    // An addition lists each field of the new record, here the name and the place.
    QCOMPARE(add.fields.size(), std::size_t{2});
    QCOMPARE(edit.action, QStringLiteral("edit"));
    QCOMPARE(edit.by, QStringLiteral("mehmet"));
    QCOMPARE(edit.revision, std::int64_t{2});
    // The name was sent again with the same text, so only the place counts as changed.
    QCOMPARE(edit.fields.size(), std::size_t{1});
    QCOMPARE(edit.fields[0].field, std::string("Konum"));
    QCOMPARE(edit.fields[0].before, std::optional<std::string>("Rize"));
    QCOMPARE(edit.fields[0].after, std::optional<std::string>("Artvin"));
    QCOMPARE(remove.action, QStringLiteral("delete"));
    // A deletion leaves no value after it, so the field has none rather than an empty text.
    QVERIFY(!remove.fields[0].after);
    // The server's clock, not the desk's.
    auto server = office_.server().superuser(office_.database());
    // Asked for after the three changes, so no entry may be later than this. It is in milliseconds
    // since 1970 to match what toMSecsSinceEpoch gives.
    const std::int64_t now = server->exec("SELECT (extract(epoch FROM now()) * 1000)::bigint").integer(0, 0);
    QVERIFY(edit.at.isValid() && edit.at.toMSecsSinceEpoch() <= now && add.at <= edit.at);
}

void TestSharedStore::moving_in_refuses_a_database_that_holds_data()
{
    auto ayse = open("ayse");
    QVERIFY(ayse);
    QVERIFY(ayse->add("projects", project("Var")).done());
    // The local document has a record too, so a move that merged or overwrote would change the
    // names read at the end.
    Json local = default_document();
    local["projects"].push_back(project("Yerel"));
    const ChangeResult moved = ayse->move_in(local);
    QCOMPARE(moved.outcome, ChangeResult::Outcome::Refused);
    QVERIFY(moved.reason.contains(QStringLiteral("boş değil")));
    auto check = open("mehmet");
    // Read through a new connection, to see that the refused move left nothing behind on the
    // server.
    QCOMPARE(names_in(*check), QStringList{"Var"});
}

void TestSharedStore::moved_document_backs_up_byte_for_byte_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("line_end");
    // Gathers what a plain reading and writing of JSON could alter: escapes and a control
    // character, nested and empty values, NaN and the infinities, exponents, a negative zero,
    // integers too big for 64 bits, and unknown members standing between the standard ones. The
    // text ends without a line end.
    const QByteArray rich = "{\n"
                            "  \"projects\": [\n"
                            "    {\n"
                            "      \"Proje Adı\": \"Köprü \\\"A\\\" \\\\ yolu\\tşantiye/\\u0001\",\n"
                            "      \"Şantiye Şefi\": \"\",\n"
                            "      \"bilinmeyen\": {\n"
                            "        \"iç\": [\n"
                            "          1,\n"
                            "          true,\n"
                            "          null,\n"
                            "          {}\n"
                            "        ]\n"
                            "      }\n"
                            "    },\n"
                            "    {}\n"
                            "  ],\n"
                            "  \"daily\": [],\n"
                            "  \"metraj\": [\n"
                            "    {\n"
                            "      \"Miktar\": \"2,5\",\n"
                            "      \"Toplam\": 10.0\n"
                            "    },\n"
                            "    {\n"
                            "      \"Toplam\": NaN,\n"
                            "      \"eksi\": -Infinity,\n"
                            "      \"artı\": Infinity,\n"
                            "      \"küçük\": 1.5e-05,\n"
                            "      \"büyük\": 1e+16,\n"
                            "      \"sıfır\": -0.0\n"
                            "    }\n"
                            "  ],\n"
                            "  \"el ile\": 12345678901234567890123,\n"
                            "  \"hakedis\": [],\n"
                            "  \"dxf\": [\n"
                            "    {\n"
                            "      \"Layer\": \"0\",\n"
                            "      \"Kapalı Alan\": 0.0,\n"
                            "      \"Blok Adedi\": -9223372036854775808\n"
                            "    }\n"
                            "  ],\n"
                            "  \"company\": {\n"
                            "    \"Firma Adı\": \"Yapı\"\n"
                            "  },\n"
                            "  \"liste\": [\n"
                            "    1,\n"
                            "    -18446744073709551616,\n"
                            "    \"yazı\",\n"
                            "    []\n"
                            "  ],\n"
                            "  \"boş\": {}\n"
                            "}";
    QTest::newRow("default document") << QByteArray("{\n  \"projects\": [],\n  \"daily\": [],\n  \"metraj\": [],\n"
                                                    "  \"hakedis\": [],\n  \"dxf\": []\n}")
                                      << QByteArray("\n");
    QTest::newRow("unknown members, NaN, huge integers") << rich << QByteArray("\n");
    // The same text with only its line breaks changed. The tab and the control character are
    // written as escapes inside the strings, so the replacement leaves them alone.
    QByteArray windows = rich;
    windows.replace("\n", "\r\n");
    QTest::newRow("Windows line ends") << windows << QByteArray("\r\n");
}

void TestSharedStore::moved_document_backs_up_byte_for_byte()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, line_end);
    // Has to come before anything is written, since the comparisons below use this line end and so
    // would be wrong for the Windows row.
    set_line_end(line_end.toStdString());
    const std::optional<Json> local = json_of(file);
    QVERIFY(local);
    // If the fixture were not in the program's own form the comparison would fail here, before the
    // server could be blamed for the difference.
    QCOMPARE(bytes_of_document(*local), file); // the fixture is a data file as the program writes it

    auto ayse = open("ayse");
    QVERIFY(ayse);
    QVERIFY(ayse->move_in(*local).done());
    // Another desk, connected afterwards, backs it up.
    auto mehmet = open("mehmet");
    QVERIFY(mehmet);
    QString reason;
    // Mehmet connected after the move, so what he reads has come from the server and not from the
    // local document.
    const std::optional<Json> backup = mehmet->read_document(&reason);
    QVERIFY2(backup, qPrintable(reason));
    QCOMPARE(bytes_of_document(*backup), file);
    // The desk that did the move must hold the same document as the one that connected later.
    QCOMPARE(bytes_of_document(ayse->document()), file);

    // Written as a file, it is a data file a program opens as its own.
    ScratchDataFolder folder;
    // The file goes into a scratch folder, away from any real data folder.
    const QString path = folder.root() + QStringLiteral("/sunucu-yedek.json");
    QVERIFY2(mehmet->back_up_to(path, &reason), qPrintable(reason));
    QCOMPARE(bytes_of(path), file);
    const LoadedDocument opened = load_document(path);
    // The state is checked as well as the contents, so a file that opened in some other way than
    // as a normal data file would fail.
    QCOMPARE(opened.state, LoadedDocument::State::Loaded);
    QCOMPARE(bytes_of_document(opened.document), file);
}

QTEST_GUILESS_MAIN(TestSharedStore)
#include "test_shared_store.moc"
