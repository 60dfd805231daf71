/*
 * Wraps libpq so that connections and results are freed by their owning objects. A connection is
 * made either at once by connect or step by step by an Attempt, which hands it over when ready;
 * both take their settings from connection_keywords. Statements run through exec, which turns
 * failures into PgError, while notifications are first read from the socket and then collected.
 */
#include "core/pg/pg_connection.h"

#include <libpq-fe.h>

#include <charconv>

#ifdef _WIN32
#include <winsock2.h>
#else
#include <poll.h>
#endif

namespace {

// Holds pointers into the strings of a ConnectionKeywords, which must stay alive and unchanged as
// long as these arrays are used.
struct KeywordArrays {
    std::vector<const char *> keys;
    std::vector<const char *> values;
};

KeywordArrays arrays_of(const ConnectionKeywords &keywords)
{
    KeywordArrays out;
    for (std::size_t i = 0; i < keywords.keys.size(); ++i) {
        out.keys.push_back(keywords.keys[i].c_str());
        out.values.push_back(keywords.values[i].c_str());
    }
    // libpq takes no count: a null keyword ends the list.
    out.keys.push_back(nullptr);
    out.values.push_back(nullptr);
    return out;
}

QString message_of(const pg_conn *conn) { return QString::fromUtf8(PQerrorMessage(conn)).trimmed(); }

// Whether the socket is ready, without waiting.
bool socket_ready(int socket, bool for_reading)
{
#ifdef _WIN32
    fd_set set;
    FD_ZERO(&set);
    FD_SET(static_cast<SOCKET>(socket), &set);
    timeval none{0, 0};
    return select(0, for_reading ? &set : nullptr, for_reading ? nullptr : &set, nullptr, &none) > 0;
#else
    // poll also returns above 0 for an error or a hang-up, so a failed socket counts as ready and
    // PQconnectPoll gets to report the failure.
    pollfd one{socket, static_cast<short>(for_reading ? POLLIN : POLLOUT), 0};
    return ::poll(&one, 1, 0) > 0;
#endif
}

// Notices (warnings of the server) are not printed.
void ignore_notice(void *, const char *) {}

} // namespace

PgResult &PgResult::operator=(PgResult &&other) noexcept
{
    // Without this check, assigning a result to itself would free it and keep nothing. PQclear
    // accepts null, so a moved-from target is fine.
    if (this != &other) {
        PQclear(result_);
        result_ = std::exchange(other.result_, nullptr);
    }
    return *this;
}

PgResult::~PgResult() { PQclear(result_); }

int PgResult::rows() const { return PQntuples(result_); }

bool PgResult::is_null(int row, int column) const { return PQgetisnull(result_, row, column) != 0; }

// The view points into the result's memory and ends with this object. SQL NULL reads as an empty
// text; only is_null tells the two apart.
std::string_view PgResult::text(int row, int column) const
{
    return {PQgetvalue(result_, row, column), static_cast<std::size_t>(PQgetlength(result_, row, column))};
}

// Reads the leading digits: "42" gives 42, while NULL, a text without a number or one out of range
// leaves 0.
std::int64_t PgResult::integer(int row, int column) const
{
    const std::string_view digits = text(row, column);
    std::int64_t value = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return value;
}

bool PgResult::boolean(int row, int column) const { return text(row, column) == "t"; }

std::unique_ptr<PgConnection> PgConnection::connect(const ServerAddress &address, const QString &password,
                                                    QString *reason)
{
    const ConnectionKeywords keywords = connection_keywords(address, password);
    const KeywordArrays arrays = arrays_of(keywords);
    // The last argument, 0, keeps libpq from reading a database name that contains "=" as a whole
    // connection string.
    pg_conn *conn = PQconnectdbParams(arrays.keys.data(), arrays.values.data(), 0);
    if (PQstatus(conn) != CONNECTION_OK) {
        if (reason)
            *reason = connection_failure_reason(message_of(conn));
        // A failed connection must be freed too, but only after its message has been read.
        PQfinish(conn);
        return nullptr;
    }
    PQsetNoticeProcessor(conn, ignore_notice, nullptr);
    return std::unique_ptr<PgConnection>(new PgConnection(conn));
}

PgConnection::~PgConnection() { PQfinish(conn_); }

PgResult PgConnection::exec(const char *sql, const std::vector<PgParam> &params)
{
    // These pointers borrow the texts of `params`, which outlive the call. A null pointer sends
    // SQL NULL, whereas an empty text stays an empty text.
    std::vector<const char *> values;
    values.reserve(params.size());
    for (const PgParam &param : params)
        values.push_back(param ? param->c_str() : nullptr);
    // The final 0 asks for results as text, which `integer` and `boolean` rely on ("t" for true).
    // PQexecParams accepts one statement per call.
    PgResult result(
        PQexecParams(conn_, sql, static_cast<int>(values.size()), nullptr, values.data(), nullptr, nullptr, 0));
    pg_result *raw = result.result_;
    const ExecStatusType status = PQresultStatus(raw);
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK)
        return result;
    // Without a result, as after a lost connection, there is no SQLSTATE and the error carries an
    // empty one. `result` is freed as the exception leaves.
    const char *state = raw ? PQresultErrorField(raw, PG_DIAG_SQLSTATE) : nullptr;
    throw PgError(PQerrorMessage(conn_), state ? state : "", broken());
}

bool PgConnection::broken() const { return PQstatus(conn_) != CONNECTION_OK; }

int PgConnection::socket() const { return PQsocket(conn_); }

bool PgConnection::consume_input() { return PQconsumeInput(conn_) == 1 && !broken(); }

// PQnotifies does not read the socket, so call consume_input first. Each payload is copied before
// its notification is freed.
std::vector<std::string> PgConnection::take_notifications()
{
    std::vector<std::string> out;
    while (PGnotify *note = PQnotifies(conn_)) {
        out.emplace_back(note->extra);
        PQfreemem(note);
    }
    return out;
}

QString PgConnection::error_message() const { return message_of(conn_); }

PgConnection::Attempt::Attempt(const ServerAddress &address, const QString &password)
{
    const ConnectionKeywords keywords = connection_keywords(address, password);
    const KeywordArrays arrays = arrays_of(keywords);
    conn_ = PQconnectStartParams(arrays.keys.data(), arrays.values.data(), 0);
    // The reason is taken before PQfinish frees the message; the null `conn_` then makes every
    // later poll return Failed.
    if (!conn_ || PQstatus(conn_) == CONNECTION_BAD) {
        reason_ = connection_failure_reason(conn_ ? message_of(conn_) : QString());
        PQfinish(conn_);
        conn_ = nullptr;
    }
}

PgConnection::Attempt::~Attempt() { PQfinish(conn_); }

// Call it again while Pending. PQconnectPoll does not apply connect_timeout, so a limit on the
// whole attempt is up to the caller.
PgConnection::Attempt::State PgConnection::Attempt::poll()
{
    if (!conn_)
        return State::Failed;
    // PQconnectPoll is called only once the socket it waits on is ready (at
    // first for writing); a zero-time poll tells without blocking.
    for (;;) {
        // The socket is asked for anew in each round, as libpq may change it between steps, for
        // instance when it tries another address.
        if (!socket_ready(PQsocket(conn_), reading_))
            return State::Pending;
        const PostgresPollingStatusType status = PQconnectPoll(conn_);
        if (status == PGRES_POLLING_OK) {
            PQsetNoticeProcessor(conn_, ignore_notice, nullptr);
            return State::Ready;
        }
        if (status == PGRES_POLLING_FAILED) {
            reason_ = connection_failure_reason(message_of(conn_));
            PQfinish(conn_);
            conn_ = nullptr;
            return State::Failed;
        }
        // Not finished yet: note which way to wait and go round again, so one call takes as many
        // steps as the socket allows.
        reading_ = status == PGRES_POLLING_READING;
    }
}

// Ownership moves to the returned object: the destructor then frees nothing, and a later poll
// would return Failed. Call it once, after Ready.
std::unique_ptr<PgConnection> PgConnection::Attempt::take()
{
    return std::unique_ptr<PgConnection>(new PgConnection(std::exchange(conn_, nullptr)));
}
