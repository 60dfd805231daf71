/*
 * Holds a copy of the server's document in memory and changes it only by reading the server. A
 * change runs in one transaction that takes the next number of change_counter, writes rows and
 * history, and announces the number. After the commit catch_up() fetches the rows numbered above
 * seen_, so this program's changes and those of others enter the copy by the same path. A lost
 * connection leaves the copy readable while two timers try to connect again, and a new session
 * loads everything afresh. Refusals leave the transaction as an Abandon exception carrying the
 * result for the caller.
 */
#include "core/pg/shared_store.h"

#include "core/files.h"
#include "core/line_end.h"
#include "core/pg/shared_schema.h"
#include "core/store.h"

#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <charconv>

namespace {

// The channel every change is announced on; the payload is its number.
constexpr const char *channel_listen = "LISTEN tarvelo_changes";
constexpr const char *channel_notify = "SELECT pg_notify('tarvelo_changes', $1)";

// Each change of one program waits here for the change before it to commit.
constexpr const char *take_change_number = "UPDATE change_counter SET change = change + 1 RETURNING change";

// The pause between two attempts; the interval below is how often a running attempt is polled, so
// that connecting does not hold up the event loop.
constexpr int reconnect_interval_ms = 1000;
constexpr int attempt_poll_ms = 20;
// Rows per INSERT when many records are written in one change.
constexpr std::size_t rows_per_insert = 500;

std::string number(std::int64_t value) { return std::to_string(value); }

std::string text_of(const Json &value) { return write_json_compact(value); }

Json json_of(std::string_view text)
{
    // The rows hold what this program wrote; a row that no longer parses
    // (edited by hand on the server) stands as its text.
    std::optional<Json> value = parse_json(text);
    return value ? std::move(*value) : Json(std::string(text));
}

ChangeResult conflict()
{
    ChangeResult result;
    result.outcome = ChangeResult::Outcome::Conflict;
    result.reason =
        QStringLiteral("Bu kaydı siz düzenlerken başka bir kullanıcı değiştirdi. Güncel hali gösteriliyor.");
    return result;
}

ChangeResult refused(const QString &reason)
{
    ChangeResult result;
    result.outcome = ChangeResult::Outcome::Refused;
    result.reason = reason;
    return result;
}

QString not_connected()
{
    return QStringLiteral(
        "Sunucuyla bağlantı yok; değişiklik yazılmadı. Program sunucuya kendiliğinden yeniden bağlanacak.");
}

bool is_standard_collection(std::string_view name) { return default_document().find(name) != nullptr; }

} // namespace

SharedStore::SharedStore(QObject *parent)
    : QObject(parent), reconnect_timer_(new QTimer(this)), attempt_timer_(new QTimer(this))
{
    // Both timers call try_reconnect, which tells by attempt_ whether to begin an attempt or to
    // look after the running one.
    reconnect_timer_->setInterval(reconnect_interval_ms);
    connect(reconnect_timer_, &QTimer::timeout, this, &SharedStore::try_reconnect);
    attempt_timer_->setInterval(attempt_poll_ms);
    connect(attempt_timer_, &QTimer::timeout, this, &SharedStore::try_reconnect);
}

SharedStore::~SharedStore() = default;

// Address and password are kept for later reconnecting. If this first connection fails, no timer
// is started: the caller gets the reason and decides.
bool SharedStore::open(const ServerAddress &address, const QString &password, QString *reason)
{
    address_ = address;
    password_ = password;
    std::unique_ptr<PgConnection> connection = PgConnection::connect(address, password, reason);
    return connection && start_session(std::move(connection), reason);
}

bool SharedStore::connected() const { return connection_ != nullptr; }

// Used for the first connection and for each new one. LISTEN comes before the load, so a change
// committed after the load's snapshot is still announced to this session; the other way round it
// could pass unnoticed. connection_ is set before load_all, which reads through it, and is cleared
// again if that fails.
bool SharedStore::start_session(std::unique_ptr<PgConnection> connection, QString *reason)
{
    if (!prepare_schema(*connection, reason))
        return false;
    try {
        connection->exec(channel_listen);
    } catch (const PgError &error) {
        *reason = connection_failure_reason(QString::fromUtf8(error.what()));
        return false;
    }
    connection_ = std::move(connection);
    if (!load_all(reason)) {
        connection_.reset();
        return false;
    }
    notifier_ = std::make_unique<QSocketNotifier>(connection_->socket(), QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &SharedStore::on_socket);
    return true;
}

// The counter, the members and the records are read from one snapshot. seen_ therefore names
// exactly the state in memory, and the next catch_up neither misses a change nor finds a record
// without its list.
bool SharedStore::load_all(QString *reason)
{
    try {
        in_transaction(*connection_, "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY", [&] {
            const std::int64_t change = connection_->exec("SELECT change FROM change_counter").integer(0, 0);
            const PgResult member_rows =
                connection_->exec("SELECT name, place, is_list, json, revision FROM document_members ORDER BY place");
            const PgResult record_rows =
                connection_->exec("SELECT id, collection, place, json, revision, false FROM document_records"
                                  " WHERE NOT deleted ORDER BY place");
            // Cleared only once both queries have answered, so a query that fails leaves the
            // earlier copy in place.
            members_.clear();
            collection_of_.clear();
            apply_members(member_rows);
            // Rows come in their order: each one goes at the end.
            for (int row = 0; row < record_rows.rows(); ++row) {
                Member *list = member(record_rows.text(row, 1));
                if (!list)
                    continue;
                StoredRecord record{record_rows.integer(row, 0), record_rows.integer(row, 4),
                                    record_rows.integer(row, 2), json_of(record_rows.text(row, 3))};
                collection_of_.emplace(record.id, list->name);
                list->records.push_back(std::move(record));
            }
            seen_ = change;
        });
        return true;
    } catch (const PgError &error) {
        *reason = connection_failure_reason(QString::fromUtf8(error.what()));
        return false;
    }
}

// The pointer goes stale when apply_members inserts a member or load_all clears the list.
SharedStore::Member *SharedStore::member(std::string_view name)
{
    for (Member &m : members_)
        if (m.name == name)
            return &m;
    return nullptr;
}

const SharedStore::Member *SharedStore::member(std::string_view name) const
{
    return const_cast<SharedStore *>(this)->member(name);
}

// Existing members are updated where they stand, with their records untouched. A new one is put in
// by its place, because the query of catch_up gives no order: with places 0, 1, 4 a member of
// place 3 goes before the last.
QStringList SharedStore::apply_members(const PgResult &rows)
{
    QStringList changed;
    for (int row = 0; row < rows.rows(); ++row) {
        const std::string name(rows.text(row, 0));
        Member *m = member(name);
        if (!m) {
            Member added;
            added.name = name;
            added.place = rows.integer(row, 1);
            const auto at = std::upper_bound(members_.begin(), members_.end(), added.place,
                                             [](std::int64_t place, const Member &x) { return place < x.place; });
            m = &*members_.insert(at, std::move(added));
        }
        m->is_list = rows.boolean(row, 2);
        m->revision = rows.integer(row, 4);
        m->value = m->is_list || rows.is_null(row, 3) ? Json() : json_of(rows.text(row, 3));
        changed.push_back(QString::fromStdString(name));
    }
    return changed;
}

// Records are kept sorted by place, which is unique, so a binary search finds either the record or
// the spot for it. Among places 3, 5, 9 a row of place 7 goes in at index 2. A record brought back
// keeps its place and so returns to where it stood. One added and deleted since the last look is
// not present, and only its list is named as changed.
QStringList SharedStore::apply_records(const PgResult &rows)
{
    QStringList changed;
    const auto by_place = [](const StoredRecord &record, std::int64_t place) { return record.place < place; };
    for (int row = 0; row < rows.rows(); ++row) {
        const std::int64_t id = rows.integer(row, 0);
        const std::int64_t place = rows.integer(row, 2);
        const bool deleted = rows.boolean(row, 5);
        Member *list = member(rows.text(row, 1));
        if (!list)
            continue;
        auto &records = list->records;
        const auto at = std::lower_bound(records.begin(), records.end(), place, by_place);
        const bool present = at != records.end() && at->id == id;
        if (deleted) {
            if (present) {
                records.erase(at);
                collection_of_.erase(id);
            }
        } else if (present) {
            at->revision = rows.integer(row, 4);
            at->value = json_of(rows.text(row, 3));
        } else {
            records.insert(at, StoredRecord{id, rows.integer(row, 4), place, json_of(rows.text(row, 3))});
            collection_of_.emplace(id, list->name);
        }
        const QString name = QString::fromStdString(list->name);
        if (!changed.contains(name))
            changed.push_back(name);
    }
    return changed;
}

// A call made while another is running returns at once. The flag is cleared before the signal is
// raised, so a handler may change the store and come through here again.
void SharedStore::catch_up()
{
    if (!connection_ || catching_up_)
        return;
    catching_up_ = true;
    QStringList changed;
    try {
        in_transaction(*connection_, "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY", [&] {
            const std::int64_t change = connection_->exec("SELECT change FROM change_counter").integer(0, 0);
            if (change == seen_)
                return;
            const std::vector<PgParam> since{number(seen_)};
            // Members go first: a record of a list created since the last look would otherwise
            // find no list and be skipped.
            changed = apply_members(connection_->exec(
                "SELECT name, place, is_list, json, revision FROM document_members WHERE change > $1", since));
            for (const QString &name : apply_records(
                     connection_->exec("SELECT id, collection, place, json, revision, deleted FROM document_records"
                                       " WHERE change > $1 ORDER BY change",
                                       since)))
                if (!changed.contains(name))
                    changed.push_back(name);
            seen_ = change;
        });
    } catch (const PgError &error) {
        catching_up_ = false;
        if (error.lost() || connection_->broken())
            lose_connection(connection_failure_reason(QString::fromUtf8(error.what())));
        return;
    }
    catching_up_ = false;
    // Notifications that arrived along with the answers to these queries are already inside libpq
    // and no longer wake the socket notifier, so they are looked through here.
    drain_notifications();
    if (!changed.isEmpty())
        Q_EMIT document_changed(changed);
}

void SharedStore::drain_notifications()
{
    if (!connection_)
        return;
    // With seen_ at 42, a payload of "42" or less needs nothing, which also covers this program's
    // own changes once fetched. "43" or a text that does not start with a number asks for a look.
    bool newer = false;
    for (const std::string &payload : connection_->take_notifications()) {
        // Anything on the channel that is no change number asks for a look.
        std::int64_t change = 0;
        const auto [end, error] = std::from_chars(payload.data(), payload.data() + payload.size(), change);
        newer = newer || error != std::errc() || change > seen_;
    }
    // Left to the event loop, because catch_up itself calls this method and a direct call would
    // nest.
    if (newer)
        QTimer::singleShot(0, this, &SharedStore::catch_up);
}

// The socket also becomes readable when the server closes it, which is how a loss is noticed while
// no query is running.
void SharedStore::on_socket()
{
    if (!connection_)
        return;
    if (!connection_->consume_input()) {
        lose_connection(connection_failure_reason(connection_->error_message()));
        return;
    }
    drain_notifications();
}

// The notifier goes first, as it watches the socket that the connection owns. members_ stays, so
// the document can still be read, and connected() is already false when the signal goes out.
void SharedStore::lose_connection(const QString &reason)
{
    notifier_.reset();
    connection_.reset();
    reconnect_timer_->start();
    Q_EMIT connection_lost(reason);
}

// Runs once per tick of either timer. The first call starts an attempt and swaps the slow timer
// for the fast one; later calls poll until the attempt is ready or has failed. After a failure,
// also one of start_session, the slow timer runs again and the next tick starts from the
// beginning.
void SharedStore::try_reconnect()
{
    if (!attempt_) {
        attempt_ = std::make_unique<PgConnection::Attempt>(address_, password_);
        reconnect_timer_->stop();
        attempt_timer_->start();
    }
    const PgConnection::Attempt::State state = attempt_->poll();
    if (state == PgConnection::Attempt::State::Pending)
        return;
    attempt_timer_->stop();
    std::unique_ptr<PgConnection> connection;
    if (state == PgConnection::Attempt::State::Ready)
        connection = attempt_->take();
    attempt_.reset();
    QString reason;
    if (!connection || !start_session(std::move(connection), &reason)) {
        reconnect_timer_->start();
        return;
    }
    Q_EMIT reconnected();
    // What changed during the break is not known, and load_all replaced the whole copy, so all
    // members are announced.
    QStringList all;
    for (const Member &m : members_)
        all.push_back(QString::fromStdString(m.name));
    Q_EMIT document_changed(all);
}

// A database without members reads as the standard document; the rows of its lists are created
// with the first change.
Json SharedStore::document() const
{
    if (members_.empty())
        return default_document();
    Json out = Json::object();
    for (const Member &m : members_) {
        if (!m.is_list) {
            out.members().emplace_back(m.name, m.value);
            continue;
        }
        Json::Array items;
        items.reserve(m.records.size());
        for (const StoredRecord &record : m.records)
            items.push_back(record.value);
        out.members().emplace_back(m.name, Json(std::move(items)));
    }
    return out;
}

// None means there is no such member, unlike a member whose value is JSON null.
std::optional<Json> SharedStore::member_value(std::string_view name) const
{
    const Member *m = member(name);
    if (!m)
        return std::nullopt;
    if (!m->is_list)
        return m->value;
    Json::Array items;
    items.reserve(m->records.size());
    for (const StoredRecord &record : m->records)
        items.push_back(record.value);
    return Json(std::move(items));
}

// Points into the store's own copy, so it must not be kept across a change or a return to the
// event loop.
const std::vector<StoredRecord> *SharedStore::collection(std::string_view name) const
{
    const Member *m = member(name);
    return m && m->is_list ? &m->records : nullptr;
}

// collection_of_ gives the list, which is then searched in turn. The list is certain to exist,
// since members leave members_ only when both are cleared. The pointer is as short-lived as that
// of collection().
const StoredRecord *SharedStore::record(std::int64_t id) const
{
    const auto where = collection_of_.find(id);
    if (where == collection_of_.end())
        return nullptr;
    for (const StoredRecord &r : member(where->second)->records)
        if (r.id == id)
            return &r;
    return nullptr;
}

// 0 for a missing member is what set_value expects for creating one: if another user has created
// it meanwhile, the server's revision is 1 and the change is a conflict.
std::int64_t SharedStore::value_revision(std::string_view name) const
{
    const Member *m = member(name);
    return m && !m->is_list ? m->revision : 0;
}

// ---------------------------------------------------------------------------
// Changes
// ---------------------------------------------------------------------------

template <typename Work> ChangeResult SharedStore::run_change(Work &&work)
{
    // The frame of each change: `work` gets the change's number and writes the rows. A result that
    // is not done is thrown as Abandon, because only an exception makes in_transaction roll back
    // what was already written. `work` itself leaves members_ alone.
    if (!connection_)
        return ChangeResult{ChangeResult::Outcome::Failed, not_connected()};
    bool committing = false;
    ChangeResult result;
    try {
        result = in_transaction(*connection_, "BEGIN", [&] {
            // Taken before anything else, as the counter's row stays locked until the transaction
            // ends and makes other programs' changes wait. The number is no sequence value: if
            // change 42 is rolled back, the next one is 42 again and no gap appears.
            const std::int64_t change = next_change();
            ChangeResult done = work(change);
            if (!done.done())
                throw Abandon{std::move(done)};
            done.change = change;
            // PostgreSQL delivers this only when the transaction commits, so others are not told
            // of a change they cannot read yet.
            connection_->exec(channel_notify, {number(change)});
            if (before_commit_)
                before_commit_();
            // From here on an error may mean that the commit succeeded and only its answer was
            // lost, so failure() words the reason differently.
            committing = true;
            return done;
        });
    } catch (const Abandon &abandoned) {
        // Rolled back: the page is shown what the server holds now.
        catch_up();
        return abandoned.result;
    } catch (const PgError &error) {
        return failure(error, committing);
    }
    // Brings the new rows into members_ and raises document_changed before the caller has its
    // result. If the connection breaks in here, the result is still done, because the change was
    // committed.
    catch_up();
    return result;
}

ChangeResult SharedStore::failure(const PgError &error, bool committing)
{
    ChangeResult result;
    result.outcome = ChangeResult::Outcome::Failed;
    if (error.lost() || !connection_ || connection_->broken()) {
        result.reason = committing
            ? QStringLiteral("Sunucuyla bağlantı değişiklik kaydedilirken koptu; kaydedilip kaydedilmediği "
                             "bağlantı yeniden kurulunca sunucudaki güncel halde görünecek.")
            : QStringLiteral("Sunucuyla bağlantı koptu; değişiklik yazılmadı. Program sunucuya kendiliğinden "
                             "yeniden bağlanacak.");
        lose_connection(connection_failure_reason(QString::fromUtf8(error.what())));
    } else if (error.sqlstate() == "42501") {
        result.reason = QStringLiteral("Bu değişiklik için veritabanında yetkiniz yok; değişiklik yazılmadı.");
    } else {
        result.reason = QStringLiteral("Sunucu değişikliği kabul etmedi; değişiklik yazılmadı. (%1)")
                            .arg(QString::fromUtf8(error.what()).trimmed());
    }
    return result;
}

std::int64_t SharedStore::next_change() { return connection_->exec(take_change_number).integer(0, 0); }

void SharedStore::create_member(std::string_view name, bool is_list, const std::optional<std::string> &json,
                                std::int64_t change)
{
    // max() over an empty table still gives one row, so the first member gets place 0 and a later
    // one the highest place plus one. Two programs cannot compute the same place, as the change
    // counter is locked.
    connection_->exec("INSERT INTO document_members (name, place, is_list, json, revision, change)"
                      " SELECT $1, coalesce(max(place) + 1, 0), $2, $3, 1, $4 FROM document_members",
                      {std::string(name), is_list ? "true" : "false", json, number(change)});
}

void SharedStore::create_standard_members(std::int64_t change)
{
    // The first member of an empty database: the standard collections
    // come first, in their order, as in a new data file.
    if (connection_->exec("SELECT count(*) FROM document_members").integer(0, 0) != 0)
        return;
    const Json standard = default_document();
    for (const auto &[name, empty] : standard.members())
        create_member(name, true, std::nullopt, change);
}

void SharedStore::ensure_list(std::string_view name, std::int64_t change)
{
    const PgResult found =
        connection_->exec("SELECT is_list FROM document_members WHERE name = $1", {std::string(name)});
    // A value under this name ends the whole change; the exception also undoes the number already
    // taken.
    if (found.rows() == 1) {
        if (!found.boolean(0, 0))
            throw Abandon{refused(QStringLiteral("Bu bölüm kayıt listesi değil; kayıt eklenemez."))};
        return;
    }
    create_standard_members(change);
    // On an empty database the call above has just made the standard names, and inserting one
    // again would break the primary key.
    if (!is_standard_collection(name))
        create_member(name, true, std::nullopt, change);
}

void SharedStore::insert_records(std::string_view collection, const Json::Array &records, std::int64_t change)
{
    if (records.empty())
        return;
    // Places reserved in one go, in the records' order (the change counter
    // keeps other changes out meanwhile).
    const std::int64_t first = connection_->exec("SELECT nextval('record_place')").integer(0, 0);
    // Moves the sequence past the whole block. With nextval giving 10 and three records, the
    // places are 10, 11, 12 and the next record gets 13. A rollback does not return them, but only
    // the order of places matters.
    connection_->exec("SELECT setval('record_place', $1)",
                      {number(first + static_cast<std::int64_t>(records.size()) - 1)});
    // 1200 records make three statements, of 500, 500 and 200 rows.
    for (std::size_t start = 0; start < records.size(); start += rows_per_insert) {
        const std::size_t end = std::min(records.size(), start + rows_per_insert);
        // The statement's text holds parameter numbers only.
        std::string sql = "INSERT INTO document_records (collection, place, json, revision, change) VALUES ";
        std::vector<PgParam> params{std::string(collection), number(change)};
        for (std::size_t i = start; i < end; ++i) {
            // $1 and $2 are shared by all rows, and each row adds two parameters. The first row
            // starts with n = 2 and uses $3 and $4, the second $5 and $6; a full statement has
            // 1002.
            const std::size_t n = params.size();
            sql += i == start ? "" : ",";
            sql += "($1,$" + std::to_string(n + 1) + "::bigint,$" + std::to_string(n + 2) + ",1,$2::bigint)";
            params.push_back(number(first + static_cast<std::int64_t>(i)));
            params.push_back(text_of(records[i]));
        }
        connection_->exec(sql.c_str(), params);
    }
    // The new rows are found by number, list and revision 1. Rows that replace_collection deleted
    // in the same change carry its number too, but are marked deleted and so stay out.
    connection_->exec("INSERT INTO record_history (record, revision, action, new_json, change)"
                      " SELECT id, 1, 'add', json, change FROM document_records"
                      " WHERE change = $1 AND collection = $2 AND revision = 1 AND NOT deleted",
                      {number(change), std::string(collection)});
}

ChangeResult SharedStore::add(std::string_view collection, const Json &record)
{
    return run_change([&](std::int64_t change) {
        ensure_list(collection, change);
        const PgResult added =
            connection_->exec("INSERT INTO document_records (collection, place, json, revision, change)"
                              " VALUES ($1, nextval('record_place'), $2, 1, $3) RETURNING id",
                              {std::string(collection), text_of(record), number(change)});
        // The row id and revision 1 go back to the caller, who needs them to edit or delete this
        // record later. run_change fills in the number of the change.
        ChangeResult done{ChangeResult::Outcome::Done, {}, 0, added.integer(0, 0), 1};
        connection_->exec("INSERT INTO record_history (record, revision, action, new_json, change)"
                          " VALUES ($1, 1, 'add', $2, $3)",
                          {number(done.record), text_of(record), number(change)});
        return done;
    });
}

namespace {

// The record row as it stands, locked; the change goes on only where it is
// still at `revision` and `deleted` as expected.
void expect_record(PgConnection &connection, std::int64_t id, std::int64_t revision, bool deleted)
{
    // A page that saw revision 3 fails here once another user has saved 4; so does a missing row,
    // or one deleted or brought back meanwhile. FOR UPDATE holds the row until the transaction
    // ends. The callers turn the exception into an Abandon with conflict().
    const PgResult row =
        connection.exec("SELECT revision, deleted FROM document_records WHERE id = $1 FOR UPDATE", {number(id)});
    if (row.rows() != 1 || row.integer(0, 0) != revision || row.boolean(0, 1) != deleted)
        throw std::logic_error("conflict");
}

} // namespace

ChangeResult SharedStore::edit(std::int64_t id, std::int64_t revision, const Json &record)
{
    return run_change([&](std::int64_t change) {
        try {
            expect_record(*connection_, id, revision, false);
        } catch (const std::logic_error &) {
            throw Abandon{conflict()};
        }
        // Comes before the UPDATE because it copies the old JSON out of the row; afterwards the
        // history would show the new text on both sides.
        connection_->exec("INSERT INTO record_history (record, revision, action, old_json, new_json, change)"
                          " SELECT id, revision + 1, 'edit', json, $2, $3 FROM document_records WHERE id = $1",
                          {number(id), text_of(record), number(change)});
        connection_->exec("UPDATE document_records SET json = $2, revision = revision + 1, change = $3,"
                          " updated_by = session_user, updated_at = now() WHERE id = $1",
                          {number(id), text_of(record), number(change)});
        return ChangeResult{ChangeResult::Outcome::Done, {}, 0, id, revision + 1};
    });
}

ChangeResult SharedStore::remove(const std::vector<std::pair<std::int64_t, std::int64_t>> &records)
{
    return run_change([&](std::int64_t change) {
        // All or none: a conflict at the third record also undoes the first two. An id given twice
        // is a conflict as well, since its row is already marked deleted the second time.
        for (const auto &[id, revision] : records) {
            try {
                expect_record(*connection_, id, revision, false);
            } catch (const std::logic_error &) {
                throw Abandon{conflict()};
            }
            connection_->exec("INSERT INTO record_history (record, revision, action, old_json, change)"
                              " SELECT id, revision + 1, 'delete', json, $2 FROM document_records WHERE id = $1",
                              {number(id), number(change)});
            connection_->exec("UPDATE document_records SET deleted = true, revision = revision + 1, change = $2,"
                              " updated_by = session_user, updated_at = now() WHERE id = $1",
                              {number(id), number(change)});
        }
        return ChangeResult{ChangeResult::Outcome::Done, {}, 0, 0, 0};
    });
}

ChangeResult SharedStore::bring_back(std::int64_t id, std::int64_t revision)
{
    // The list form reports no row, so id and revision are added for the one record.
    ChangeResult result = bring_back({{id, revision}});
    if (result.done()) {
        result.record = id;
        result.revision = revision + 1;
    }
    return result;
}

ChangeResult SharedStore::bring_back(const std::vector<std::pair<std::int64_t, std::int64_t>> &records)
{
    return run_change([&](std::int64_t change) {
        for (const auto &[id, revision] : records) {
            try {
                expect_record(*connection_, id, revision, true);
            } catch (const std::logic_error &) {
                throw Abandon{conflict()};
            }
            // The row kept its JSON while it was deleted, so only the mark is taken off. old_json
            // stays null and the history shows the record as coming from nothing.
            connection_->exec("INSERT INTO record_history (record, revision, action, new_json, change)"
                              " SELECT id, revision + 1, 'restore', json, $2 FROM document_records WHERE id = $1",
                              {number(id), number(change)});
            connection_->exec("UPDATE document_records SET deleted = false, revision = revision + 1, change = $2,"
                              " updated_by = session_user, updated_at = now() WHERE id = $1",
                              {number(id), number(change)});
        }
        return ChangeResult{ChangeResult::Outcome::Done, {}, 0, 0, 0};
    });
}

ChangeResult SharedStore::set_value(std::string_view name, const Json &value, std::int64_t revision)
{
    return run_change([&](std::int64_t change) {
        const std::string key(name);
        const PgResult row =
            connection_->exec("SELECT revision, is_list FROM document_members WHERE name = $1 FOR UPDATE", {key});
        if (row.rows() == 1 && row.boolean(0, 1))
            throw Abandon{refused(QStringLiteral("Bu bölüm bir kayıt listesi; bütünüyle değiştirilemez."))};
        // A missing member counts as revision 0, so a caller that knows of none passes the check
        // and one that last saw 2 gets a conflict. FOR UPDATE locks nothing when there is no row;
        // the change counter keeps others from creating it.
        const std::int64_t now = row.rows() == 1 ? row.integer(0, 0) : 0;
        if (now != revision)
            throw Abandon{conflict()};
        if (now == 0) {
            create_standard_members(change);
            create_member(name, false, text_of(value), change);
            // Fills `member` and leaves `record` null, as the table allows exactly one of the two.
            connection_->exec("INSERT INTO record_history (member, revision, action, new_json, change)"
                              " VALUES ($1, 1, 'add', $2, $3)",
                              {key, text_of(value), number(change)});
        } else {
            connection_->exec("INSERT INTO record_history (member, revision, action, old_json, new_json, change)"
                              " SELECT name, revision + 1, 'edit', json, $2, $3 FROM document_members"
                              " WHERE name = $1",
                              {key, text_of(value), number(change)});
            connection_->exec("UPDATE document_members SET json = $2, revision = revision + 1, change = $3,"
                              " updated_by = session_user, updated_at = now() WHERE name = $1",
                              {key, text_of(value), number(change)});
        }
        return ChangeResult{ChangeResult::Outcome::Done, {}, 0, 0, now + 1};
    });
}

ChangeResult SharedStore::replace_collection(std::string_view name, const Json::Array &records)
{
    return run_change([&](std::int64_t change) {
        ensure_list(name, change);
        const std::vector<PgParam> params{std::string(name), number(change)};
        // No revisions are asked for: the records live at this moment are marked deleted, also
        // those this program has not fetched yet. This has to come before insert_records, or the
        // new rows would be marked too. Even a record with the same content gets a new row, so
        // keys from before name deleted ones.
        connection_->exec("INSERT INTO record_history (record, revision, action, old_json, change)"
                          " SELECT id, revision + 1, 'delete', json, $2 FROM document_records"
                          " WHERE collection = $1 AND NOT deleted",
                          params);
        connection_->exec("UPDATE document_records SET deleted = true, revision = revision + 1, change = $2,"
                          " updated_by = session_user, updated_at = now() WHERE collection = $1 AND NOT deleted",
                          params);
        insert_records(name, records, change);
        return ChangeResult{ChangeResult::Outcome::Done, {}, 0, 0, 0};
    });
}

ChangeResult SharedStore::move_in(const Json &document)
{
    if (!document.is_object())
        return refused(QStringLiteral("Aktarılacak veri bir JSON nesnesi değil."));
    return run_change([&](std::int64_t change) {
        // Checked after the counter is locked, so of two programs moving data in at once the
        // second finds the first one's members. Records marked deleted count as well.
        const PgResult held = connection_->exec(
            "SELECT EXISTS (SELECT 1 FROM document_members) OR EXISTS (SELECT 1 FROM document_records)");
        if (held.boolean(0, 0))
            throw Abandon{refused(QStringLiteral("Sunucudaki veritabanı boş değil; veriler yalnızca boş bir "
                                                 "veritabanına aktarılabilir. Hiçbir şey değiştirilmedi."))};
        for (const auto &[name, value] : document.members()) {
            if (value.is_array()) {
                create_member(name, true, std::nullopt, change);
                insert_records(name, value.items(), change);
            } else {
                create_member(name, false, text_of(value), change);
            }
        }
        return ChangeResult{ChangeResult::Outcome::Done, {}, 0, 0, 0};
    });
}

// ---------------------------------------------------------------------------
// Reading
// ---------------------------------------------------------------------------

std::optional<Json> SharedStore::read_document(QString *reason)
{
    if (!connection_) {
        *reason = QStringLiteral("Sunucuyla bağlantı yok.");
        return std::nullopt;
    }
    // Fetches what is still outstanding; this may lose the connection, hence the second check.
    catch_up();
    if (!connection_) {
        *reason = QStringLiteral("Sunucuyla bağlantı koptu.");
        return std::nullopt;
    }
    return document();
}

bool SharedStore::back_up_to(const QString &path, QString *reason)
{
    const std::optional<Json> held = read_document(reason);
    if (!held)
        return false;
    // A failed write is not put into `reason`: the exception passes on to the caller.
    write_file_atomically(path, QByteArray::fromStdString(write_json(*held, line_end())));
    return true;
}

// Reads the columns by number, so the statements of both callers must keep the same order. The key
// is sent as a parameter and is no part of the statement.
std::optional<std::vector<HistoryEntry>> SharedStore::history_where(const char *sql, const std::string &key,
                                                                    QString *reason)
{
    if (!connection_) {
        *reason = QStringLiteral("Sunucuyla bağlantı yok.");
        return std::nullopt;
    }
    try {
        const PgResult rows = connection_->exec(sql, {key});
        std::vector<HistoryEntry> out;
        for (int row = 0; row < rows.rows(); ++row) {
            HistoryEntry entry;
            entry.revision = rows.integer(row, 0);
            entry.action = QString::fromUtf8(rows.text(row, 1));
            entry.by = QString::fromUtf8(rows.text(row, 4));
            entry.at = QDateTime::fromMSecsSinceEpoch(rows.integer(row, 5), Qt::UTC);
            const std::optional<Json> before =
                rows.is_null(row, 2) ? std::nullopt : std::optional<Json>(json_of(rows.text(row, 2)));
            const std::optional<Json> after =
                rows.is_null(row, 3) ? std::nullopt : std::optional<Json>(json_of(rows.text(row, 3)));
            // A null side stands for "no record": before an add or a restore, and after a
            // deletion.
            entry.fields = field_changes(before ? &*before : nullptr, after ? &*after : nullptr);
            out.push_back(std::move(entry));
        }
        return out;
    } catch (const PgError &error) {
        *reason = connection_failure_reason(QString::fromUtf8(error.what()));
        if (error.lost() || connection_->broken())
            lose_connection(*reason);
        return std::nullopt;
    }
}

std::optional<std::vector<HistoryEntry>> SharedStore::history(std::int64_t id, QString *reason)
{
    // Oldest entry first. The time is turned into whole milliseconds since 1970, as
    // fromMSecsSinceEpoch takes it.
    return history_where("SELECT revision, action, old_json, new_json, changed_by,"
                         " (extract(epoch FROM changed_at) * 1000)::bigint FROM record_history"
                         " WHERE record = $1 ORDER BY id",
                         number(id), reason);
}

std::optional<std::vector<HistoryEntry>> SharedStore::value_history(std::string_view name, QString *reason)
{
    return history_where("SELECT revision, action, old_json, new_json, changed_by,"
                         " (extract(epoch FROM changed_at) * 1000)::bigint FROM record_history"
                         " WHERE member = $1 ORDER BY id",
                         std::string(name), reason);
}
