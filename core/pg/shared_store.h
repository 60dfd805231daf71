#pragma once

#include "core/json.h"
#include "core/pg/field_changes.h"
#include "core/pg/pg_connection.h"
#include "core/pg/server_address.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

class QSocketNotifier;
class QTimer;

// A record as the server holds it: its row, its revision (raised by every
// change) and its value.
struct StoredRecord {
    std::int64_t id = 0;
    std::int64_t revision = 0;
    std::int64_t place = 0; // order within its collection
    Json value;
};

// What became of one change.
struct ChangeResult {
    enum class Outcome {
        Done,     // committed
        Conflict, // someone else changed the record since; nothing written
        Refused,  // not possible in this state (a database that holds data)
        Failed,   // the server refused it or the connection broke
    };
    Outcome outcome = Outcome::Failed;
    QString reason;            // Turkish, for every outcome but Done
    std::int64_t change = 0;   // the change's number, when Done
    std::int64_t record = 0;   // the record added, edited or brought back
    std::int64_t revision = 0; // its revision after the change
    bool done() const { return outcome == Outcome::Done; }
};

// One step of a record's history.
struct HistoryEntry {
    std::int64_t revision = 0;
    QString action; // "add", "edit", "delete", "restore"
    QString by;     // the database role
    QDateTime at;
    std::vector<FieldChange> fields;
};

// The data document shared on a PostgreSQL server. Keeps the document as
// the server last told it, changes it one transaction per change with
// optimistic concurrency (an edit or delete names the revision it started
// from), and follows the other programs' changes live: the server's
// notifications are read through the connection's socket in the event loop.
// A broken connection refuses every change until it is made again, which
// happens by itself.
class SharedStore : public QObject {
    Q_OBJECT

public:
    explicit SharedStore(QObject *parent = nullptr);
    ~SharedStore() override;

    // Connects, prepares the tables and reads the document. The password
    // stays in memory for reconnecting and is never written anywhere.
    bool open(const ServerAddress &address, const QString &password, QString *reason);
    bool connected() const;
    const ServerAddress &address() const { return address_; }
    // The password it connects with, for the keyring when the user asks to
    // remember it.
    const QString &password() const { return password_; }

    // The document as a data file would hold it (the default document for
    // an empty database).
    Json document() const;
    // One member as a data file would hold it; none when the database has
    // no such member.
    std::optional<Json> member_value(std::string_view name) const;
    // The records of a list member, in their order; null when there is none.
    const std::vector<StoredRecord> *collection(std::string_view name) const;
    const StoredRecord *record(std::int64_t id) const;
    // The revision of a member that is no list (0 when absent).
    std::int64_t value_revision(std::string_view name) const;
    // Whether the database held anything when last read (a document can be
    // moved in only while it holds nothing).
    bool holds_data() const { return !members_.empty(); }
    // The number of the last change read from the server.
    std::int64_t seen_change() const { return seen_; }

    // Adding never conflicts; a missing collection is created at the end.
    ChangeResult add(std::string_view collection, const Json &record);
    ChangeResult edit(std::int64_t id, std::int64_t revision, const Json &record);
    // Deletes records (each with the revision it was seen at) all or none.
    ChangeResult remove(const std::vector<std::pair<std::int64_t, std::int64_t>> &records);
    // Undoes a deletion: the record comes back in its place.
    ChangeResult bring_back(std::int64_t id, std::int64_t revision);
    // Undoes the deletion of several records (each with the revision it was
    // deleted at), all or none.
    ChangeResult bring_back(const std::vector<std::pair<std::int64_t, std::int64_t>> &records);
    // Replaces a member that is no list (the company details); revision 0
    // for a member not there yet.
    ChangeResult set_value(std::string_view name, const Json &value, std::int64_t revision);
    // Replaces a list's records whole (a DXF import).
    ChangeResult replace_collection(std::string_view name, const Json::Array &records);
    // Copies a whole document into the database, which must hold nothing.
    ChangeResult move_in(const Json &document);

    // Reads the whole document afresh from the server, for a backup.
    std::optional<Json> read_document(QString *reason);
    // Writes the document the server holds as a data file at `path` (the
    // data file's layout and line ends, replaced atomically), which a
    // program opens as its own data file. Throws FileError when the file
    // can't be written; false with `reason` when the server can't be read.
    bool back_up_to(const QString &path, QString *reason);
    // A record's history, oldest first.
    std::optional<std::vector<HistoryEntry>> history(std::int64_t id, QString *reason);
    std::optional<std::vector<HistoryEntry>> value_history(std::string_view name, QString *reason);

    // Reads the changes committed since the last one seen.
    void catch_up();

    // For tests: runs just before a change commits.
    void set_before_commit(std::function<void()> hook) { before_commit_ = std::move(hook); }

Q_SIGNALS:
    // Members whose content changed (by this program or another).
    void document_changed(const QStringList &members);
    void connection_lost(const QString &reason);
    void reconnected();

private:
    struct Member {
        std::string name;
        std::int64_t place = 0;
        bool is_list = true;
        std::int64_t revision = 0;
        Json value;
        std::vector<StoredRecord> records;
    };
    struct Abandon {
        ChangeResult result;
    };

    template <typename Work> ChangeResult run_change(Work &&work);
    std::int64_t next_change();
    void create_standard_members(std::int64_t change);
    void ensure_list(std::string_view name, std::int64_t change);
    void create_member(std::string_view name, bool is_list, const std::optional<std::string> &json,
                       std::int64_t change);
    void insert_records(std::string_view collection, const Json::Array &records, std::int64_t change);
    ChangeResult failure(const PgError &error, bool committing);

    bool start_session(std::unique_ptr<PgConnection> connection, QString *reason);
    bool load_all(QString *reason);
    QStringList apply_members(const PgResult &rows);
    QStringList apply_records(const PgResult &rows);
    Member *member(std::string_view name);
    const Member *member(std::string_view name) const;
    void drain_notifications();
    void on_socket();
    void lose_connection(const QString &reason);
    void try_reconnect();
    std::optional<std::vector<HistoryEntry>> history_where(const char *sql, const std::string &key, QString *reason);

    ServerAddress address_;
    QString password_;
    std::unique_ptr<PgConnection> connection_;
    std::unique_ptr<QSocketNotifier> notifier_;
    QTimer *reconnect_timer_;
    std::unique_ptr<PgConnection::Attempt> attempt_;
    QTimer *attempt_timer_;
    std::vector<Member> members_; // in their order
    std::unordered_map<std::int64_t, std::string> collection_of_;
    std::int64_t seen_ = 0;
    bool catching_up_ = false;
    std::function<void()> before_commit_;
};
