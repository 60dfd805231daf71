#include "update/update_check.h"

#include "core/identity.h"
#include "core/text_convert.h"
#include "core/utf8.h"
#include "update/version.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QTimer>

#include <exception>
#include <string_view>

namespace {

using namespace std::chrono_literals;

constexpr int max_redirects = 10;
// The whole exchange may take this many step time-outs.
constexpr int steps_per_exchange = 4;
constexpr char user_agent[] = "BrelvokUpdater";
constexpr char standard_message[] = "Yeni güncelleme yayınlandı.";

UpdateCheck failed(UpdateFailure failure, const QString &error)
{
    UpdateCheck check;
    check.failure = failure;
    check.error = error;
    return check;
}

bool is_success(int status)
{
    return status >= 200 && status <= 299;
}

Json member_or(const Json &object, std::string_view key, Json fallback)
{
    const Json *member = object.find(key);
    return member ? *member : std::move(fallback);
}

// Takes no cookie, so that a cookie set along a redirection adds no header
// to the next request.
class NoCookies : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    bool setCookiesFromUrl(const QList<QNetworkCookie> &, const QUrl &) override { return false; }
};

QNetworkRequest feed_request(const UpdateFeed &feed)
{
    QNetworkRequest request(feed.address);
    request.setHeader(QNetworkRequest::UserAgentHeader, QString::fromLatin1(user_agent));
    // Without an Accept-Encoding of the request's own, Qt asks for gzip and
    // deflate and unpacks the body; identity keeps the body as it arrives.
    request.setRawHeader("Accept-Encoding", "identity");
    // HTTP/1.1 only, so that the request carries a known set of headers.
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(max_redirects);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);

    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    if (feed.trusted)
        tls.setCaCertificates(*feed.trusted);
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    request.setSslConfiguration(tls);
    return request;
}

// One GET of the feed, driven by a local event loop. A watchdog bounds each
// step on its own: it is restarted whenever the exchange moves on (a
// connection attempt starts, the handshake ends, the request is sent,
// headers or data arrive, a redirection is taken).
class FeedExchange {
public:
    explicit FeedExchange(const UpdateFeed &feed) : feed_(feed) {}

    UpdateCheck run()
    {
        manager_.setCookieJar(new NoCookies(&manager_));
        reply_ = manager_.get(feed_request(feed_));
        watch_progress();
        QObject::connect(reply_, &QNetworkReply::readyRead, reply_, [this] { take_data(); });
        QObject::connect(reply_, &QNetworkReply::metaDataChanged, reply_,
                         [this] { refuse_declared_oversize(); });
        QObject::connect(reply_, &QNetworkReply::redirected, reply_, [this] { body_.clear(); });
        QObject::connect(reply_, &QNetworkReply::finished, &loop_, &QEventLoop::quit);

        watchdog_.setSingleShot(true);
        QObject::connect(&watchdog_, &QTimer::timeout, &loop_, [this] {
            give_up(UpdateFailure::TimedOut, QStringLiteral("time-out"));
        });
        watchdog_.start(feed_.step_timeout);
        // Each step on its own could be kept alive for ever by a server that
        // sends a byte now and then; the whole exchange gets a bound too.
        deadline_.setSingleShot(true);
        QObject::connect(&deadline_, &QTimer::timeout, &loop_, [this] {
            give_up(UpdateFailure::TimedOut, QStringLiteral("exchange took too long"));
        });
        deadline_.start(feed_.step_timeout * steps_per_exchange);

        if (!reply_->isFinished())
            loop_.exec();
        watchdog_.stop();
        deadline_.stop();
        // The loop also ends when the application quits.
        if (!reply_->isFinished())
            give_up(UpdateFailure::Network, QStringLiteral("interrupted"));
        if (outcome_)
            return *outcome_;
        take_data();
        if (outcome_)
            return *outcome_;
        return finish();
    }

private:
    void watch_progress()
    {
        const auto restart = [this] { watchdog_.start(feed_.step_timeout); };
        QObject::connect(reply_, &QNetworkReply::socketStartedConnecting, &watchdog_, restart);
        QObject::connect(reply_, &QNetworkReply::encrypted, &watchdog_, restart);
        QObject::connect(reply_, &QNetworkReply::requestSent, &watchdog_, restart);
        QObject::connect(reply_, &QNetworkReply::metaDataChanged, &watchdog_, restart);
        QObject::connect(reply_, &QNetworkReply::redirected, &watchdog_, restart);
        QObject::connect(reply_, &QNetworkReply::downloadProgress, &watchdog_, restart);
    }

    int status() const
    {
        const QVariant code = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        return code.isValid() ? code.toInt() : 0;
    }

    void refuse_declared_oversize()
    {
        const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
        if (is_success(status()) && length.isValid() && length.toLongLong() > max_feed_body)
            give_up(UpdateFailure::TooLarge, QStringLiteral("declared body too large"));
    }

    void take_data()
    {
        if (outcome_)
            return;
        if (body_.size() + reply_->bytesAvailable() > max_feed_body) {
            give_up(UpdateFailure::TooLarge, QStringLiteral("body too large"));
            return;
        }
        body_ += reply_->readAll();
    }

    void give_up(UpdateFailure failure, const QString &error)
    {
        if (!outcome_)
            outcome_ = failed(failure, error);
        if (!reply_->isFinished())
            reply_->abort();
    }

    UpdateCheck finish() const
    {
        const QString error = reply_->errorString();
        switch (reply_->error()) {
        case QNetworkReply::NoError:
            break;
        case QNetworkReply::SslHandshakeFailedError:
            return failed(UpdateFailure::Tls, error);
        case QNetworkReply::InsecureRedirectError:
        case QNetworkReply::TooManyRedirectsError:
            return failed(UpdateFailure::Redirect, error);
        case QNetworkReply::TimeoutError:
            return failed(UpdateFailure::TimedOut, error);
        default:
            if (status() != 0 && !is_success(status()))
                return failed(UpdateFailure::HttpStatus, QStringLiteral("status %1").arg(status()));
            return failed(UpdateFailure::Network, error);
        }
        if (!is_success(status()))
            return failed(UpdateFailure::HttpStatus, QStringLiteral("status %1").arg(status()));
        return read_feed_body(body_);
    }

    const UpdateFeed &feed_;
    QNetworkAccessManager manager_;
    QNetworkReply *reply_ = nullptr;
    QTimer watchdog_;
    QTimer deadline_;
    QEventLoop loop_;
    QByteArray body_;
    std::optional<UpdateCheck> outcome_;
};

std::optional<UpdateFeed> &feed_for_testing()
{
    static std::optional<UpdateFeed> feed;
    return feed;
}

} // namespace

UpdateFeed::UpdateFeed() : address(UPDATE_URL), step_timeout(10s) {}

UpdateCheck read_feed_body(const QByteArray &body)
{
    const std::string text =
        drop_invalid_utf8(std::string_view(body.constData(), static_cast<std::size_t>(body.size())));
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
    if (feed.address.scheme() != QLatin1String("https") || feed.address.host().isEmpty())
        return failed(UpdateFailure::Network, QStringLiteral("the feed address is no HTTPS address"));
    try {
        FeedExchange exchange(feed);
        return exchange.run();
    } catch (const std::exception &error) {
        return failed(UpdateFailure::Network, QString::fromLocal8Bit(error.what()));
    }
}

UpdateFeed window_update_feed()
{
    return feed_for_testing().value_or(UpdateFeed());
}

void set_update_feed_for_testing(const UpdateFeed &feed)
{
    feed_for_testing() = feed;
}
