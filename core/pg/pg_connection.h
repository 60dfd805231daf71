#pragma once

#include "core/pg/server_address.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

struct pg_conn;
struct pg_result;

// A statement that the server refused or a connection that broke. `lost`
// tells the one from the other: a lost connection is reconnected.
class PgError : public std::runtime_error {
public:
    PgError(const std::string &message, std::string sqlstate, bool lost)
        : std::runtime_error(message), sqlstate_(std::move(sqlstate)), lost_(lost)
    {
    }
    const std::string &sqlstate() const { return sqlstate_; }
    bool lost() const { return lost_; }

private:
    std::string sqlstate_;
    bool lost_;
};

// One result of a statement, freed with the object.
class PgResult {
public:
    explicit PgResult(pg_result *result) : result_(result) {}
    PgResult(PgResult &&other) noexcept : result_(std::exchange(other.result_, nullptr)) {}
    PgResult &operator=(PgResult &&other) noexcept;
    ~PgResult();

    int rows() const;
    bool is_null(int row, int column) const;
    std::string_view text(int row, int column) const;
    std::int64_t integer(int row, int column) const;
    bool boolean(int row, int column) const;

private:
    friend class PgConnection;
    pg_result *result_;
};

// A statement parameter: a text, or SQL NULL.
using PgParam = std::optional<std::string>;

// One connection through libpq. Every statement goes with its values as
// parameters; no value is ever part of the statement's text.
class PgConnection {
public:
    // Connects at once (blocking, bounded by the connection time-out).
    // Null with a Turkish `reason` on failure.
    static std::unique_ptr<PgConnection> connect(const ServerAddress &address, const QString &password,
                                                 QString *reason);
    ~PgConnection();
    PgConnection(const PgConnection &) = delete;
    PgConnection &operator=(const PgConnection &) = delete;

    // Runs one statement; throws PgError when the server refuses it or the
    // connection breaks.
    PgResult exec(const char *sql, const std::vector<PgParam> &params = {});

    bool broken() const;
    // The socket, for waiting on notifications in the event loop.
    int socket() const;
    // Reads what arrived without blocking; false when the connection broke.
    bool consume_input();
    // The channel payloads of the notifications that arrived.
    std::vector<std::string> take_notifications();
    QString error_message() const;

    // A connection being made without blocking (PQconnectStart), polled
    // until it is ready or failed.
    class Attempt {
    public:
        Attempt(const ServerAddress &address, const QString &password);
        ~Attempt();
        enum class State { Pending, Ready, Failed };
        State poll();
        QString reason() const { return reason_; }
        // The connection, once Ready.
        std::unique_ptr<PgConnection> take();

    private:
        pg_conn *conn_ = nullptr;
        QString reason_;
        bool reading_ = false;
    };

private:
    explicit PgConnection(pg_conn *conn) : conn_(conn) {}
    pg_conn *conn_;
};

// Runs `work` in one transaction: committed when it returns, rolled back
// when it throws (and the exception passed on).
template <typename Work> auto in_transaction(PgConnection &connection, const char *begin, Work &&work)
{
    connection.exec(begin);
    try {
        if constexpr (std::is_void_v<decltype(work())>) {
            work();
            connection.exec("COMMIT");
        } else {
            auto result = work();
            connection.exec("COMMIT");
            return result;
        }
    } catch (...) {
        if (!connection.broken()) {
            try {
                connection.exec("ROLLBACK");
            } catch (const PgError &) {
            }
        }
        throw;
    }
}
