#pragma once

#include "core/json.h"

#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QString>
#include <QUrl>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

class QThread;

// What the version feed announced.
struct UpdateInfo {
    bool has = false; // latest is newer than the running VERSION
    Json latest;      // latest_version as received, or VERSION
    Json url;         // download_url as received, or ""
    Json msg;         // message as received, or the standard message
};

// Where the feed is asked and how long each step may take.
struct UpdateFeed {
    UpdateFeed(); // UPDATE_URL, 10 s, the system's certificates

    QUrl address;
    // Bound of each blocking step on its own: the name lookup, each
    // connection attempt, the TLS handshake, and every wait for response
    // data. The whole exchange is bounded by four steps.
    std::chrono::milliseconds step_timeout;
    // The certificate authorities the server's certificate must chain to;
    // without a list, the system's trusted certificates.
    std::optional<QList<QSslCertificate>> trusted;
};

enum class UpdateFailure {
    None,
    Network,    // no connection, refused, broken while reading
    Tls,        // handshake failed, certificate untrusted or for another host
    TimedOut,   // a step took longer than the step time-out
    Redirect,   // to an address that is no HTTPS address, or too many
    HttpStatus, // the final status was no 2xx
    TooLarge,   // the head or a line of it over its cap, the body over max_feed_body
    NotJson,    // the body is no JSON text
    NotObject,  // the JSON value is no object
};

// The outcome of one check: the information, or why there is none.
struct UpdateCheck {
    std::optional<UpdateInfo> info;
    UpdateFailure failure = UpdateFailure::None;
    QString error;           // a short description of the failure, for diagnostics
    int status = 0;          // HttpStatus: the status the server answered
    bool wrong_host = false; // Tls: the certificate names another host

    bool ok() const { return info.has_value(); }
};

// Why a check failed, in Turkish, for the detail line of the failure box:
// "Sunucunun sertifikası güvenilir değil.", "Sunucu 500 yanıtını verdi.", ...
QString update_failure_reason(const UpdateCheck &check);

// The feed is a small object; a larger body is refused as soon as it
// arrives.
inline constexpr std::int64_t max_feed_body = 1024 * 1024;

// One GET of the feed over HTTPS (HTTP/1.1 on a connection of its own,
// closed after the answer), following up to 10 redirections to HTTPS
// addresses; every request is sent once, never again. The request carries
// Host, User-Agent "BrelvokUpdater", Accept-Encoding "identity" and
// Connection "close", nothing else. Runs a local event loop on the calling
// thread until the exchange ends; the window runs it through
// UpdateCheckTask, on a thread of its own. Never throws.
UpdateCheck check_update(const UpdateFeed &feed = UpdateFeed());

// One check at a time in a thread of its own, so that the caller's event loop
// is never nested: the caller's events (a close, a click) are handled as
// they come while the check runs. The result comes back on the caller's
// thread through finished(). Destroying the task, or stop(), interrupts a
// running check and waits for its thread: the exchange then ends at its
// next wait, and nothing is delivered.
class UpdateCheckTask : public QObject {
    Q_OBJECT

public:
    explicit UpdateCheckTask(QObject *parent = nullptr);
    ~UpdateCheckTask() override;

    // Starts check_update(feed); does nothing while a check runs.
    void start(const UpdateFeed &feed);
    bool running() const { return thread_ != nullptr; }
    void stop();

Q_SIGNALS:
    void finished(const UpdateCheck &check);

private:
    void take(const UpdateCheck &check, std::uint64_t run);

    QThread *thread_ = nullptr;
    std::uint64_t runs_ = 0; // the checks started, the last one's number
};

// Reads a feed body: UTF-8 with invalid sequences dropped, one JSON object,
// absent keys replaced by their defaults.
UpdateCheck read_feed_body(std::string_view body);

// The feed the window's checks ask: UpdateFeed() unless a test pointed it
// elsewhere (a local server, a closed port), so that a window built in a
// test never reaches the network.
UpdateFeed window_update_feed();
void set_update_feed_for_testing(const UpdateFeed &feed);
