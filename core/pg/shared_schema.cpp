#include "core/pg/shared_schema.h"

#include "core/pg/pg_connection.h"

#include <array>

namespace {

// One key for the advisory lock of the migrations (any number no other program of the database uses).
constexpr const char *migration_lock = "SELECT pg_advisory_xact_lock(84657286)";

// Migration 1: the document. Every change takes the one row of
// change_counter first, so that changes are numbered in the order they
// commit; a client that has seen change N reads the rows changed after it.
// Records are never removed: deleting marks them, and their history stays.
constexpr const char *migration_1[] = {
    "CREATE TABLE change_counter ("
    " only_row boolean PRIMARY KEY DEFAULT true CHECK (only_row),"
    " change bigint NOT NULL)",
    "INSERT INTO change_counter (change) VALUES (0)",
    "CREATE SEQUENCE record_place",
    // The document's top-level members in their order: a list holds records,
    // any other value (the company details, members no page knows) is kept
    // as its JSON text.
    "CREATE TABLE document_members ("
    " name text PRIMARY KEY,"
    " place bigint NOT NULL UNIQUE,"
    " is_list boolean NOT NULL,"
    " json text,"
    " revision bigint NOT NULL,"
    " change bigint NOT NULL,"
    " updated_by text NOT NULL DEFAULT session_user,"
    " updated_at timestamptz NOT NULL DEFAULT now())",
    "CREATE TABLE document_records ("
    " id bigserial PRIMARY KEY,"
    " collection text NOT NULL REFERENCES document_members (name),"
    " place bigint NOT NULL UNIQUE,"
    " json text NOT NULL,"
    " revision bigint NOT NULL,"
    " deleted boolean NOT NULL DEFAULT false,"
    " change bigint NOT NULL,"
    " updated_by text NOT NULL DEFAULT session_user,"
    " updated_at timestamptz NOT NULL DEFAULT now())",
    "CREATE INDEX document_records_by_change ON document_records (change)",
    "CREATE INDEX document_records_by_collection ON document_records (collection) WHERE NOT deleted",
    "CREATE TABLE record_history ("
    " id bigserial PRIMARY KEY,"
    " record bigint REFERENCES document_records (id),"
    " member text REFERENCES document_members (name),"
    " revision bigint NOT NULL,"
    " action text NOT NULL CHECK (action IN ('add', 'edit', 'delete', 'restore')),"
    " old_json text,"
    " new_json text,"
    " changed_by text NOT NULL DEFAULT session_user,"
    " changed_at timestamptz NOT NULL DEFAULT now(),"
    " change bigint NOT NULL,"
    " CHECK ((record IS NULL) <> (member IS NULL)))",
    "CREATE INDEX record_history_by_record ON record_history (record)",
    "CREATE INDEX record_history_by_member ON record_history (member)",
};

struct Migration {
    const char *const *statements;
    std::size_t count;
};

constexpr std::array migrations = {
    Migration{migration_1, std::size(migration_1)},
};

int applied_version(PgConnection &connection)
{
    const PgResult exists = connection.exec("SELECT to_regclass('schema_version') IS NOT NULL");
    if (!exists.boolean(0, 0))
        return 0;
    return static_cast<int>(connection.exec("SELECT coalesce(max(version), 0) FROM schema_version").integer(0, 0));
}

QString reason_of(const PgError &error)
{
    if (error.sqlstate() == "42501")
        return QStringLiteral("Veritabanının tablolarını oluşturma ya da güncelleme yetkiniz yok; "
                              "ilk bağlantıyı veritabanının yöneticisi yapmalı.");
    return QStringLiteral("Veritabanı hazırlanamadı: %1").arg(QString::fromUtf8(error.what()).trimmed());
}

} // namespace

int current_schema_version() { return static_cast<int>(migrations.size()); }

bool prepare_schema(PgConnection &connection, QString *reason)
{
    try {
        int version = applied_version(connection);
        if (version > current_schema_version()) {
            *reason = QStringLiteral("Veritabanı programın daha yeni bir sürümüyle hazırlanmış; programı güncelleyin.");
            return false;
        }
        while (version < current_schema_version()) {
            in_transaction(connection, "BEGIN", [&] {
                connection.exec(migration_lock);
                connection.exec("CREATE TABLE IF NOT EXISTS schema_version (version integer PRIMARY KEY)");
                version = applied_version(connection); // another program may have been first
                if (version >= current_schema_version())
                    return;
                const Migration &next = migrations[static_cast<std::size_t>(version)];
                for (std::size_t i = 0; i < next.count; ++i)
                    connection.exec(next.statements[i]);
                connection.exec("INSERT INTO schema_version (version) VALUES ($1)", {std::to_string(version + 1)});
                ++version;
            });
        }
        return true;
    } catch (const PgError &error) {
        *reason = reason_of(error);
        return false;
    }
}
