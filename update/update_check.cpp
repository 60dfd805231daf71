#include "update/update_check.h"

#include "core/identity.h"
#include "core/text_convert.h"
#include "core/utf8.h"
#include "update/http_response.h"
#include "update/version.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkProxy>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QThread>
#include <QTimer>

#include <array>
#include <exception>

namespace {

using namespace std::chrono_literals;

constexpr int max_redirects = 10;
// The whole exchange may take this many step time-outs.
constexpr int steps_per_exchange = 4;
constexpr char user_agent[] = "BrelvokUpdater";
constexpr char standard_message[] = "Yeni güncelleme yayınlandı.";
// What the socket may hold of the response before the reader takes it.
constexpr qint64 socket_buffer_size = 64 * 1024;

UpdateCheck failed(UpdateFailure failure, const QString &error)
{
    UpdateCheck check;
    check.failure = failure;
    check.error = error;
    return check;
}

bool is_success(int status) { return status >= 200 && status <= 299; }

bool is_redirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool is_https_address(const QUrl &address)
{
    return address.isValid() && address.scheme() == QLatin1String("https") && !address.host().isEmpty();
}

bool is_tls_error(QAbstractSocket::SocketError error)
{
    return error == QAbstractSocket::SslHandshakeFailedError || error == QAbstractSocket::SslInternalError
        || error == QAbstractSocket::SslInvalidUserDataError;
}

Json member_or(const Json &object, std::string_view key, Json fallback)
{
    const Json *member = object.find(key);
    return member ? *member : std::move(fallback);
}

// The whole request. QUrl's encoded form escapes blanks and control
// characters, so nothing of the address can end a line early.
QByteArray request_for(const QUrl &address)
{
    QByteArray target = address.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
    if (!target.startsWith('/'))
        target.prepend('/');
    QByteArray host = address.host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':'))
        host = '[' + host + ']';
    if (address.port() != -1 && address.port() != 443)
        host += ':' + QByteArray::number(address.port());
    return "GET " + target + " HTTP/1.1\r\nHost: " + host + "\r\nUser-Agent: " + user_agent
        + "\r\nAccept-Encoding: identity\r\nConnection: close\r\n\r\n";
}

QSslConfiguration tls_configuration(const UpdateFeed &feed)
{
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    if (feed.trusted)
        tls.setCaCertificates(*feed.trusted);
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    tls.setAllowedNextProtocols({QSslConfiguration::NextProtocolHttp1_1});
    return tls;
}

UpdateCheck failed_response(HttpResponseReader::Fault fault)
{
    switch (fault) {
    case HttpResponseReader::Fault::HeadTooLarge:
        return failed(UpdateFailure::TooLarge, QStringLiteral("response head too large"));
    case HttpResponseReader::Fault::BodyTooLarge:
        return failed(UpdateFailure::TooLarge, QStringLiteral("body too large"));
    case HttpResponseReader::Fault::Truncated:
        return failed(UpdateFailure::Network, QStringLiteral("connection closed before the response ended"));
    case HttpResponseReader::Fault::Malformed:
    case HttpResponseReader::Fault::None:
        break;
    }
    return failed(UpdateFailure::Network, QStringLiteral("malformed response"));
}

// One check: a GET of the feed address, and of each address it redirects
// to, each on a connection of its own. Every wait runs a local event loop
// until a handler or a timer ends it; sockets are made and destroyed only
// outside their own signals. A timer bounds each step on its own and is
// restarted whenever the exchange moves on (a name lookup or a connection
// attempt starts, the connection is made, the handshake ends, data
// arrives); a second one bounds the whole exchange.
class FeedExchange {
public:
    explicit FeedExchange(const UpdateFeed &feed) : feed_(feed), tls_(tls_configuration(feed))
    {
        step_timer_.setSingleShot(true);
        QObject::connect(&step_timer_, &QTimer::timeout, &loop_, [this] {
            step_timed_out_ = true;
            end_wait();
        });
        // Each step on its own could be kept alive for ever by a server that
        // sends a byte now and then; the whole exchange gets a bound too.
        deadline_.setSingleShot(true);
        QObject::connect(&deadline_, &QTimer::timeout, &loop_,
                         [this] { finish(failed(UpdateFailure::TimedOut, QStringLiteral("exchange took too long"))); });
    }

    UpdateCheck run()
    {
        deadline_.start(feed_.step_timeout * steps_per_exchange);
        QUrl address = feed_.address;
        for (int redirects = 0; !outcome_; ++redirects) {
            const std::optional<QUrl> next = ask(address);
            if (outcome_)
                break;
            if (redirects == max_redirects)
                finish(failed(UpdateFailure::Redirect, QStringLiteral("more than %1 redirections").arg(max_redirects)));
            else if (!is_https_address(*next))
                finish(failed(UpdateFailure::Redirect,
                              QStringLiteral("redirected to an address that is no HTTPS address")));
            else
                address = *next;
        }
        step_timer_.stop();
        deadline_.stop();
        return *outcome_;
    }

private:
    void restart_step()
    {
        step_timed_out_ = false;
        step_timer_.start(feed_.step_timeout);
    }

    // Set `waiting_` before starting what the wait is for, so that a handler
    // that runs at once ends it too.
    void wait()
    {
        if (waiting_)
            loop_.exec();
        if (waiting_) { // the loop also ends when the application quits
            waiting_ = false;
            finish(failed(UpdateFailure::Network, QStringLiteral("interrupted")));
        }
    }

    void end_wait()
    {
        if (waiting_) {
            waiting_ = false;
            loop_.quit();
        }
    }

    void finish(UpdateCheck check)
    {
        if (!outcome_)
            outcome_ = std::move(check);
        end_wait();
    }

    // Asks `address` once. Either the answer ends the exchange (outcome_)
    // or it names where the feed has moved.
    std::optional<QUrl> ask(const QUrl &address)
    {
        const QList<QHostAddress> peers = look_up(address.host());
        for (qsizetype i = 0; i < peers.size() && !outcome_; ++i) {
            std::optional<QUrl> next = ask_at(address, peers[i], i + 1 == peers.size());
            if (next)
                return next;
        }
        if (!outcome_)
            finish(failed(UpdateFailure::Network, QStringLiteral("no address to connect to")));
        return std::nullopt;
    }

    QList<QHostAddress> look_up(const QString &host)
    {
        if (QHostAddress literal; literal.setAddress(host))
            return {literal};
        QHostInfo found;
        bool answered = false;
        QObject context; // a lookup that outlives the wait calls nothing
        waiting_ = true;
        restart_step();
        const int id = QHostInfo::lookupHost(host, &context, [&](const QHostInfo &info) {
            found = info;
            answered = true;
            end_wait();
        });
        wait();
        if (!answered) {
            QHostInfo::abortHostLookup(id);
            finish(failed(UpdateFailure::TimedOut, QStringLiteral("name lookup took too long")));
            return {};
        }
        if (found.error() != QHostInfo::NoError || found.addresses().isEmpty()) {
            finish(failed(UpdateFailure::Network, found.errorString()));
            return {};
        }
        return found.addresses();
    }

    // One connection to `peer` and, once it is made, the one request and
    // its answer. A connection that can't be made ends the exchange only for
    // the last address of the host.
    std::optional<QUrl> ask_at(const QUrl &address, const QHostAddress &peer, bool last_peer)
    {
        QSslSocket socket;
        socket.setProxy(QNetworkProxy::NoProxy);
        socket.setSslConfiguration(tls_);
        socket.setReadBufferSize(socket_buffer_size);
        HttpResponseReader response(static_cast<std::size_t>(max_feed_body));
        bool connected = false;
        bool encrypted = false;
        bool head_judged = false;
        bool wrong_host = false; // among the certificate's faults: another host's name
        std::optional<QUrl> redirect;
        QString unreachable;
        const QObject context; // declared last, so its connections end first

        const auto judge = [&] {
            if (response.has_head() && !head_judged) {
                head_judged = true;
                const int status = response.status();
                const std::string *location = response.header("Location");
                if (is_redirect(status) && location && !location->empty()) {
                    redirect = address.resolved(QUrl::fromEncoded(QByteArray::fromStdString(*location)));
                    end_wait();
                    return;
                }
                if (!is_success(status)) {
                    UpdateCheck refused = failed(UpdateFailure::HttpStatus, QStringLiteral("status %1").arg(status));
                    refused.status = status;
                    finish(std::move(refused));
                    return;
                }
                if (response.declared_length() && *response.declared_length() > std::uint64_t(max_feed_body)) {
                    finish(failed(UpdateFailure::TooLarge, QStringLiteral("declared body too large")));
                    return;
                }
            }
            if (response.fault() != HttpResponseReader::Fault::None)
                finish(failed_response(response.fault()));
            else if (response.done())
                finish(read_feed_body(response.body()));
        };
        const auto take_available = [&] {
            try {
                while (waiting_) {
                    const qint64 count = socket.read(buffer_.data(), static_cast<qint64>(buffer_.size()));
                    if (count <= 0)
                        break;
                    restart_step();
                    response.take(std::string_view(buffer_.data(), static_cast<std::size_t>(count)));
                    judge();
                }
            } catch (const std::exception &error) {
                finish(failed(UpdateFailure::Network, QString::fromLocal8Bit(error.what())));
            }
        };
        const auto closed = [&] {
            if (!waiting_)
                return;
            if (!encrypted) {
                finish(failed(UpdateFailure::Network, QStringLiteral("connection closed in the TLS handshake")));
                return;
            }
            take_available();
            if (waiting_) {
                response.take_end();
                judge();
            }
        };

        QObject::connect(&socket, &QAbstractSocket::connected, &context, [&] {
            connected = true;
            restart_step();
        });
        QObject::connect(&socket, &QSslSocket::encrypted, &context, [&] {
            encrypted = true;
            restart_step();
            socket.write(request_for(address));
        });
        QObject::connect(&socket, &QSslSocket::sslErrors, &context, [&](const QList<QSslError> &errors) {
            for (const QSslError &error : errors)
                wrong_host = wrong_host || error.error() == QSslError::HostNameMismatch;
        });
        QObject::connect(&socket, &QIODevice::readyRead, &context, take_available);
        QObject::connect(&socket, &QAbstractSocket::disconnected, &context, closed);
        QObject::connect(&socket, &QAbstractSocket::errorOccurred, &context, [&](QAbstractSocket::SocketError error) {
            if (!waiting_)
                return;
            if (!connected) {
                unreachable = socket.errorString();
                end_wait();
            } else if (error == QAbstractSocket::RemoteHostClosedError) {
                closed();
            } else {
                UpdateCheck broken =
                    failed(!encrypted && is_tls_error(error) ? UpdateFailure::Tls : UpdateFailure::Network,
                           socket.errorString());
                broken.wrong_host = broken.failure == UpdateFailure::Tls && wrong_host;
                finish(std::move(broken));
            }
        });

        waiting_ = true;
        restart_step();
        socket.connectToHostEncrypted(peer.toString(), static_cast<quint16>(address.port(443)),
                                      address.host(QUrl::FullyEncoded));
        wait();
        if (!outcome_ && !redirect) {
            if (connected)
                finish(failed(UpdateFailure::TimedOut, QStringLiteral("time-out")));
            else if (last_peer && step_timed_out_)
                finish(failed(UpdateFailure::TimedOut, QStringLiteral("connection took too long")));
            else if (last_peer)
                finish(failed(UpdateFailure::Network, unreachable));
        }
        return redirect;
    }

    const UpdateFeed &feed_;
    const QSslConfiguration tls_;
    QEventLoop loop_;
    QTimer step_timer_;
    QTimer deadline_;
    bool waiting_ = false;
    bool step_timed_out_ = false;
    std::optional<UpdateCheck> outcome_;
    std::array<char, 16 * 1024> buffer_{};
};

std::optional<UpdateFeed> &feed_for_testing()
{
    static std::optional<UpdateFeed> feed;
    return feed;
}

} // namespace

UpdateFeed::UpdateFeed() : address(UPDATE_URL), step_timeout(10s) {}

UpdateCheck read_feed_body(std::string_view body)
{
    const std::string text = drop_invalid_utf8(body);
    JsonError error;
    const std::optional<Json> value = parse_json(text, &error);
    if (!value)
        return failed(UpdateFailure::NotJson, QString::fromStdString(error.message));
    if (!value->is_object())
        return failed(UpdateFailure::NotObject, QStringLiteral("the feed is no JSON object"));

    const Json running(to_utf8(VERSION));
    UpdateInfo info;
    info.latest = member_or(*value, "latest_version", running);
    info.url = member_or(*value, "download_url", Json(""));
    info.msg = member_or(*value, "message", Json(standard_message));
    info.has = parse_ver(info.latest) > parse_ver(running);

    UpdateCheck check;
    check.info = std::move(info);
    return check;
}

UpdateCheck check_update(const UpdateFeed &feed)
{
    if (!is_https_address(feed.address))
        return failed(UpdateFailure::Network, QStringLiteral("the feed address is no HTTPS address"));
    try {
        FeedExchange exchange(feed);
        return exchange.run();
    } catch (const std::exception &error) {
        return failed(UpdateFailure::Network, QString::fromLocal8Bit(error.what()));
    }
}

QString update_failure_reason(const UpdateCheck &check)
{
    switch (check.failure) {
    case UpdateFailure::Tls:
        return check.wrong_host ? QStringLiteral("Sunucunun sertifikası başka bir ad için verilmiş.")
                                : QStringLiteral("Sunucunun sertifikası güvenilir değil.");
    case UpdateFailure::HttpStatus:
        return QStringLiteral("Sunucu %1 yanıtını verdi.").arg(check.status);
    case UpdateFailure::TooLarge:
        return QStringLiteral("Sunucunun yanıtı çok büyük.");
    case UpdateFailure::Redirect:
        return QStringLiteral("Sunucunun yönlendirmesi reddedildi.");
    case UpdateFailure::TimedOut:
        return QStringLiteral("Sunucu zamanında yanıt vermedi.");
    case UpdateFailure::NotJson:
    case UpdateFailure::NotObject:
        return QStringLiteral("Sunucunun yanıtı bir sürüm bilgisi değil.");
    case UpdateFailure::Network:
        return QStringLiteral("Sunucuya bağlanılamadı ya da bağlantı kesildi.");
    case UpdateFailure::None:
        break;
    }
    return {};
}

UpdateFeed window_update_feed() { return feed_for_testing().value_or(UpdateFeed()); }

void set_update_feed_for_testing(const UpdateFeed &feed) { feed_for_testing() = feed; }

UpdateCheckTask::UpdateCheckTask(QObject *parent) : QObject(parent) {}

UpdateCheckTask::~UpdateCheckTask() { stop(); }

void UpdateCheckTask::start(const UpdateFeed &feed)
{
    if (thread_)
        return;
    // The worker hands its result to this object's thread; the event is
    // dropped when the task is gone first (it waits for the worker, so the
    // worker never outlives it).
    const std::uint64_t run = ++runs_;
    // The TLS backend and the system's trusted certificates are set up here,
    // on this object's thread, not on the worker's. Set up on the worker, the
    // Windows build's worker crashed as it ended (in the free of the regular
    // expressions' per-thread JIT stack, whose thread-local storage MinGW had
    // already freed) and the program hung on exit.
    QSslConfiguration::defaultConfiguration();
    thread_ = QThread::create([this, feed, run] {
        UpdateCheck check = check_update(feed);
        QMetaObject::invokeMethod(
            this, [this, check = std::move(check), run] { take(check, run); }, Qt::QueuedConnection);
    });
    thread_->start();
}

void UpdateCheckTask::stop()
{
    if (!thread_)
        return;
    // Ends every event loop of the worker, and each one it would start: the
    // exchange ends as interrupted at once.
    thread_->exit();
    thread_->wait();
    delete thread_;
    thread_ = nullptr;
}

void UpdateCheckTask::take(const UpdateCheck &check, std::uint64_t run)
{
    if (!thread_ || run != runs_)
        return; // stopped after the worker had handed its result over
    thread_->wait();
    delete thread_;
    thread_ = nullptr;
    Q_EMIT finished(check);
}
