#include "tests/support/quiet_update_feed.h"
#include "tests/update/feed_server.h"
#include "update/update_check.h"

#include <QSslSocket>
#include <QtTest>

#include <array>
#include <chrono>
#include <cstdint>

using namespace std::chrono_literals;

Q_DECLARE_METATYPE(Json)
Q_DECLARE_METATYPE(Route)
Q_DECLARE_METATYPE(UpdateFailure)

namespace {

QString compact(const Json &value)
{
    return QString::fromStdString(write_json_compact(value));
}

QString failure_name(UpdateFailure failure)
{
    static const char *const names[] = {"None",     "Network",    "Tls",      "TimedOut", "Redirect",
                                        "HttpStatus", "TooLarge", "NotJson", "NotObject"};
    return QString::fromLatin1(names[static_cast<int>(failure)]);
}

QByteArray json_bytes(const char *utf8)
{
    return QByteArray(utf8);
}

// An object of exactly `size` bytes announcing 1.0.1.
QByteArray object_of_size(qsizetype size)
{
    const QByteArray head = R"({"latest_version":"1.0.1","pad":")";
    const QByteArray tail = R"("})";
    return head + QByteArray(size - head.size() - tail.size(), 'x') + tail;
}

std::uint32_t crc32(const QByteArray &bytes)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= static_cast<unsigned char>(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void append_le(QByteArray &bytes, std::uint32_t value, int count)
{
    for (int i = 0; i < count; ++i)
        bytes.append(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// `data` as a gzip member holding one stored (uncompressed) deflate block.
QByteArray gzip_stored(const QByteArray &data)
{
    QByteArray bytes("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\xff", 10);
    bytes.append('\x01');
    const auto length = static_cast<std::uint32_t>(data.size());
    append_le(bytes, length, 2);
    append_le(bytes, ~length & 0xFFFFu, 2);
    bytes += data;
    append_le(bytes, crc32(data), 4);
    append_le(bytes, length, 4);
    return bytes;
}

const QByteArray newer_feed =
    R"({"latest_version":"1.0.1","download_url":"https://example.com/Tarvelo.exe","message":"Yeni sürüm hazır."})";

} // namespace

class UpdateCheckTest : public QObject {
    Q_OBJECT

private:
    TestCertificates certs;

    UpdateFeed trusted_feed(const QUrl &address, std::chrono::milliseconds step = 5s) const
    {
        UpdateFeed feed;
        feed.address = address;
        feed.step_timeout = step;
        feed.trusted = certs.ca;
        return feed;
    }

    std::unique_ptr<FeedServer> local_server() const
    {
        return std::make_unique<FeedServer>(FeedServer::Mode::Tls, certs.local_certificate,
                                            certs.local_key);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(QSslSocket::supportsSsl(), "Qt has no TLS backend");
        const QString error = certs.make();
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    void reads_feed_data()
    {
        QTest::addColumn<QByteArray>("response");
        QTest::addColumn<bool>("has");
        QTest::addColumn<Json>("latest");
        QTest::addColumn<Json>("url");
        QTest::addColumn<Json>("msg");

        QTest::newRow("newer, all keys") << http_response(200, newer_feed) << true << Json("1.0.1")
                                         << Json("https://example.com/Tarvelo.exe")
                                         << Json("Yeni sürüm hazır.");
        QTest::newRow("no keys: defaults")
            << http_response(200, R"({"other":[1,2]})") << false << Json("1.0.0") << Json("")
            << Json("Yeni güncelleme yayınlandı.");
        QTest::newRow("same version") << http_response(200, R"({"latest_version":"1.0.0"})")
                                      << false << Json("1.0.0") << Json("")
                                      << Json("Yeni güncelleme yayınlandı.");
        QTest::newRow("empty message stays empty")
            << http_response(200, R"({"latest_version":"1.0.1","message":""})") << true
            << Json("1.0.1") << Json("") << Json("");
        QTest::newRow("null values kept")
            << http_response(200, R"({"latest_version":null,"download_url":null,"message":null})")
            << false << Json() << Json() << Json();
        QTest::newRow("number version") << http_response(200, R"({"latest_version":2})") << true
                                        << Json(2) << Json("") << Json("Yeni güncelleme yayınlandı.");
        QTest::newRow("invalid UTF-8 dropped")
            << http_response(200, json_bytes("{\"latest_version\":\"1.0.\xff"
                                             "1\",\"message\":\"G\xc3\xbc\xff"
                                             "ncel\xc0\xafle\xed\xa0\x80me\"}"))
            << true << Json("1.0.1") << Json("") << Json("Güncelleme");
        QTest::newRow("declared charset ignored")
            << http_response(200, R"({"message":"Güncelleme hazır"})",
                             {{"Content-Type", "application/json; charset=iso-8859-9"}})
            << false << Json("1.0.0") << Json("") << Json("Güncelleme hazır");
        QTest::newRow("another success status")
            << http_response(203, newer_feed) << true << Json("1.0.1")
            << Json("https://example.com/Tarvelo.exe") << Json("Yeni sürüm hazır.");
        QTest::newRow("body ends with the connection")
            << http_response(200, newer_feed, {}, false) << true << Json("1.0.1")
            << Json("https://example.com/Tarvelo.exe") << Json("Yeni sürüm hazır.");
        QTest::newRow("body of exactly the cap")
            << http_response(200, object_of_size(max_feed_body)) << true << Json("1.0.1") << Json("")
            << Json("Yeni güncelleme yayınlandı.");
    }

    void reads_feed()
    {
        QFETCH(QByteArray, response);
        QFETCH(bool, has);
        QFETCH(Json, latest);
        QFETCH(Json, url);
        QFETCH(Json, msg);

        auto server = local_server();
        server->route("/version.json", Route{{response}});
        const UpdateCheck check = check_update(trusted_feed(server->url("/version.json")));

        QVERIFY2(check.ok(), qPrintable(check.error));
        QCOMPARE(check.failure, UpdateFailure::None);
        QCOMPARE(check.info->has, has);
        QCOMPARE(compact(check.info->latest), compact(latest));
        QCOMPARE(compact(check.info->url), compact(url));
        QCOMPARE(compact(check.info->msg), compact(msg));
    }

    void refuses_feed_data()
    {
        QTest::addColumn<Route>("route");
        QTest::addColumn<UpdateFailure>("failure");

        QTest::newRow("404") << answer(404, newer_feed) << UpdateFailure::HttpStatus;
        QTest::newRow("500") << answer(500, newer_feed) << UpdateFailure::HttpStatus;
        QTest::newRow("redirect status without a location")
            << answer(302, newer_feed) << UpdateFailure::HttpStatus;
        QTest::newRow("not modified") << answer(304, "") << UpdateFailure::HttpStatus;
        QTest::newRow("not JSON") << answer(200, "latest_version=1.0.1") << UpdateFailure::NotJson;
        QTest::newRow("empty body") << answer(200, "") << UpdateFailure::NotJson;
        QTest::newRow("byte-order mark") << answer(200, "\xEF\xBB\xBF" + newer_feed)
                                         << UpdateFailure::NotJson;
        QTest::newRow("JSON array") << answer(200, "[" + newer_feed + "]") << UpdateFailure::NotObject;
        QTest::newRow("JSON text") << answer(200, "\"1.0.1\"") << UpdateFailure::NotObject;
        QTest::newRow("JSON null") << answer(200, "null") << UpdateFailure::NotObject;
        QTest::newRow("declared length over the cap")
            << answer(200, object_of_size(max_feed_body + 1)) << UpdateFailure::TooLarge;
        QTest::newRow("undeclared length over the cap")
            << Route{{http_response(200, object_of_size(2 * max_feed_body), {}, false)}}
            << UpdateFailure::TooLarge;
        QTest::newRow("gzip body is not unpacked")
            << answer(200, gzip_stored(newer_feed), {{"Content-Encoding", "gzip"}})
            << UpdateFailure::NotJson;
        QTest::newRow("connection breaks in the body")
            << Route{{http_response(200, newer_feed).chopped(20)}} << UpdateFailure::Network;
    }

    void refuses_feed()
    {
        QFETCH(Route, route);
        QFETCH(UpdateFailure, failure);

        auto server = local_server();
        server->route("/version.json", route);
        const UpdateCheck check = check_update(trusted_feed(server->url("/version.json")));

        QVERIFY(!check.ok());
        QCOMPARE(failure_name(check.failure), failure_name(failure));
        QCOMPARE(server->requests().size(), 1);
    }

    void sends_only_its_user_agent()
    {
        auto server = local_server();
        server->route("/version.json", answer(200, newer_feed));
        QVERIFY(check_update(trusted_feed(server->url("/version.json"))).ok());

        QCOMPARE(server->requests().size(), 1);
        const SeenRequest &request = server->requests().first();
        QCOMPARE(request.method, QByteArray("GET"));
        QCOMPARE(request.target, QByteArray("/version.json"));
        QCOMPARE(request.values("User-Agent"), QList<QByteArray>{"BrelvokUpdater"});
        // Besides the user agent, only what Qt's HTTP client adds itself;
        // identity keeps it from asking for a compressed body.
        QCOMPARE(request.values("Accept-Encoding"), QList<QByteArray>{"identity"});
        const QList<QByteArray> allowed = {"host", "connection", "accept-encoding",
                                           "accept-language", "user-agent"};
        for (const auto &[name, value] : request.headers)
            QVERIFY2(allowed.contains(name.toLower()), name.constData());
    }

    void follows_redirect_data()
    {
        QTest::addColumn<int>("status");
        for (const int status : {301, 302, 303, 307, 308})
            QTest::addRow("%d", status) << status;
    }

    void follows_redirect()
    {
        QFETCH(int, status);

        auto server = local_server();
        server->route("/version.json", answer(200, newer_feed));
        server->route("/old", redirect(status, server->url("/version.json").toEncoded()));
        const UpdateCheck check = check_update(trusted_feed(server->url("/old")));

        QVERIFY2(check.ok(), qPrintable(check.error));
        QCOMPARE(compact(check.info->latest), compact(Json("1.0.1")));
        QCOMPARE(server->requests().size(), 2);
        const SeenRequest &followed = server->requests().last();
        QCOMPARE(followed.target, QByteArray("/version.json"));
        QCOMPARE(followed.values("User-Agent"), QList<QByteArray>{"BrelvokUpdater"});
        QVERIFY(followed.values("Cookie").isEmpty());
    }

    void refuses_redirect_to_http()
    {
        FeedServer plain(FeedServer::Mode::Plain);
        plain.route("/version.json", answer(200, newer_feed));
        auto server = local_server();
        server->route("/old", redirect(302, plain.url("/version.json").toEncoded()));

        const UpdateCheck check = check_update(trusted_feed(server->url("/old")));

        QVERIFY(!check.ok());
        QCOMPARE(failure_name(check.failure), failure_name(UpdateFailure::Redirect));
        QCOMPARE(plain.connections(), 0);
    }

    void stops_redirect_loop()
    {
        auto server = local_server();
        server->route("/loop", redirect(302, server->url("/loop").toEncoded()));

        const UpdateCheck check = check_update(trusted_feed(server->url("/loop")));

        QVERIFY(!check.ok());
        QCOMPARE(failure_name(check.failure), failure_name(UpdateFailure::Redirect));
        // Ten redirections are followed: eleven requests. Under load Qt may
        // also send a request again when the kept-alive connection it chose
        // was closed meanwhile, up to three times each.
        QVERIFY(server->requests().size() > 1);
        QVERIFY2(server->requests().size() <= 11 * 4, qPrintable(QString::number(server->requests().size())));
    }

    void refuses_untrusted_certificate()
    {
        auto server = local_server();
        server->route("/version.json", answer(200, newer_feed));
        UpdateFeed feed = trusted_feed(server->url("/version.json"));
        feed.trusted.reset(); // the system's store knows no test CA

        const UpdateCheck check = check_update(feed);

        QVERIFY(!check.ok());
        QCOMPARE(failure_name(check.failure), failure_name(UpdateFailure::Tls));
        QVERIFY(server->requests().isEmpty());
    }

    void refuses_certificate_for_other_host()
    {
        FeedServer server(FeedServer::Mode::Tls, certs.other_host_certificate, certs.other_host_key);
        server.route("/version.json", answer(200, newer_feed));

        const UpdateCheck check = check_update(trusted_feed(server.url("/version.json")));

        QVERIFY(!check.ok());
        QCOMPARE(failure_name(check.failure), failure_name(UpdateFailure::Tls));
        QVERIFY(server.requests().isEmpty());
    }

    void gives_up_after_step_timeout_data()
    {
        QTest::addColumn<bool>("handshake");
        QTest::addColumn<Route>("route");

        QTest::newRow("no TLS handshake") << false << Route{};
        QTest::newRow("no response") << true << Route{{}, 0, false};
        QTest::newRow("body stalls")
            << true << Route{{http_response(200, newer_feed).chopped(20)}, 0, false};
    }

    void gives_up_after_step_timeout()
    {
        QFETCH(bool, handshake);
        QFETCH(Route, route);

        FeedServer server(handshake ? FeedServer::Mode::Tls : FeedServer::Mode::AcceptOnly,
                          certs.local_certificate, certs.local_key);
        server.route("/version.json", route);
        const UpdateCheck check = check_update(trusted_feed(server.url("/version.json"), 1s));

        QVERIFY(!check.ok());
        QCOMPARE(failure_name(check.failure), failure_name(UpdateFailure::TimedOut));
        QCOMPARE(server.connections(), 1);
    }

    // Each piece arrives well within the step time-out, the whole body only
    // after it: the time-out bounds every wait, not the exchange.
    void timeout_bounds_each_wait()
    {
        const QByteArray response = http_response(200, newer_feed);
        const qsizetype body_start = response.indexOf("\r\n\r\n") + 4;
        Route trickle{{response.left(body_start)}, 400, true};
        const qsizetype piece = newer_feed.size() / 6 + 1;
        for (qsizetype at = body_start; at < response.size(); at += piece)
            trickle.pieces.append(response.mid(at, piece));
        QCOMPARE(trickle.pieces.size(), 7);

        auto server = local_server();
        server->route("/version.json", trickle);
        QElapsedTimer clock;
        clock.start();
        const UpdateCheck check = check_update(trusted_feed(server->url("/version.json"), 1500ms));

        QVERIFY2(check.ok(), qPrintable(check.error));
        QCOMPARE(compact(check.info->latest), compact(Json("1.0.1")));
        QVERIFY(clock.elapsed() >= 2400); // the body alone outlasted one step
    }

    void refused_connection()
    {
        UpdateFeed feed = trusted_feed(closed_feed_address());

        const UpdateCheck check = check_update(feed);

        QVERIFY(!check.ok());
        QCOMPARE(failure_name(check.failure), failure_name(UpdateFailure::Network));
    }

    void asks_only_over_https()
    {
        FeedServer plain(FeedServer::Mode::Plain);
        plain.route("/version.json", answer(200, newer_feed));

        const UpdateCheck check = check_update(trusted_feed(plain.url("/version.json")));

        QVERIFY(!check.ok());
        QCOMPARE(plain.connections(), 0);
    }
};

QTEST_GUILESS_MAIN(UpdateCheckTest)
#include "test_update_check.moc"
