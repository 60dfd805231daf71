/*
 * Runs check_update against servers on the local machine and checks both what it returns and what
 * the servers saw of it. Certificates are made once, before the tests. A typical test then starts
 * a FeedServer, gives it a Route for a path, builds an UpdateFeed that trusts the test CA and
 * points at the server, and makes the call. The resulting UpdateCheck holds either the feed's
 * values or the kind of failure, while the server's lists of requests and connections show whether
 * something was sent that should not have been. Routes have to be set before the call.
 */
#include "core/identity.h"
#include "tests/support/quiet_update_feed.h"
#include "tests/update/feed_server.h"
#include "update/update_check.h"

#include <QSslSocket>
#include <QtTest>

#include <array>
#include <chrono>
#include <cstdint>

using namespace std::chrono_literals;

// The data tables keep their values in QVariant, which needs these types known to Qt's meta-type
// system. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(Json)
Q_DECLARE_METATYPE(Route)
Q_DECLARE_METATYPE(UpdateFailure)

namespace {

// Comparing the written JSON keeps the types apart: null, the number 2 and the text "2" all come
// out differently. A failed QCOMPARE then shows both values.
QString compact(const Json &value) { return QString::fromStdString(write_json_compact(value)); }

QString failure_name(UpdateFailure failure)
{
    // Indexed by the enumerator's value, so the names must keep the order of the enum and a new
    // failure needs its name at the same position.
    static const char *const names[] = {"None",       "Network",  "Tls",     "TimedOut", "Redirect",
                                        "HttpStatus", "TooLarge", "NotJson", "NotObject"};
    return QString::fromLatin1(names[static_cast<int>(failure)]);
}

QByteArray json_bytes(const char *utf8) { return QByteArray(utf8); }

// An object of exactly `size` bytes announcing 1.0.1.
QByteArray object_of_size(qsizetype size)
{
    // Head and tail take 33 and 2 bytes, so a size of 100 gets 65 times x. The size must be at
    // least 35.
    const QByteArray head = R"({"latest_version":"1.0.1","pad":")";
    const QByteArray tail = R"("})";
    return head + QByteArray(size - head.size() - tail.size(), 'x') + tail;
}

std::uint32_t crc32(const QByteArray &bytes)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        // Where char is signed, a byte such as 0xC3 would widen to 0xFFFFFFC3 and change the upper
        // 24 bits of the sum as well. The cast keeps it to the low 8 bits, which matters for the
        // UTF-8 text in the feed.
        crc ^= static_cast<unsigned char>(c);
        // Each round shifts one bit out. 0u - (crc & 1u) is all ones when that bit was set and
        // zero when not, so the constant is mixed in only for a set bit, without a branch.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void append_le(QByteArray &bytes, std::uint32_t value, int count)
{
    // The lowest byte goes first: 0x1234 with a count of 2 appends 34 and then 12. A count over 4
    // would shift by 32 bits or more, which is undefined for this type.
    for (int i = 0; i < count; ++i)
        bytes.append(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// `data` as a gzip member holding one stored (uncompressed) deflate block.
QByteArray gzip_stored(const QByteArray &data)
{
    // The length is given because the text holds zero bytes: without it the array would end before
    // the first of them, after 3 bytes instead of 10.
    QByteArray bytes("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\xff", 10);
    // The lowest bit marks the last block, and the two zero bits above it say that the data is
    // stored as it is.
    bytes.append('\x01');
    const auto length = static_cast<std::uint32_t>(data.size());
    // A stored block gives its length in 16 bits and then the complement of it: 5 is written as 05
    // 00 FA FF. The data can therefore be at most 65,535 bytes.
    append_le(bytes, length, 2);
    append_le(bytes, ~length & 0xFFFFu, 2);
    bytes += data;
    // The member ends with the checksum and the length of the unpacked data, 4 bytes each. With
    // both correct, a client that did unpack the body would find a valid feed, and the gzip row
    // would fail.
    append_le(bytes, crc32(data), 4);
    append_le(bytes, length, 4);
    return bytes;
}

// Has all three keys and text beyond ASCII, so a wrong decoding shows in the message.
// timeout_bounds_each_wait cuts this text into pieces and depends on its length of 108 bytes.
const QByteArray newer_feed =
    R"({"latest_version":"1.0.1","download_url":"https://example.com/Tarvelo.exe","message":"Yeni sürüm hazır."})";

} // namespace

class UpdateCheckTest : public QObject {
    Q_OBJECT

private:
    // Shared by all tests and filled in initTestCase; the two helpers below are of use only after
    // that.
    TestCertificates certs;

    // The default step leaves a local server ample time, so only the time-out tests pass a shorter
    // one.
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
        return std::make_unique<FeedServer>(FeedServer::Mode::Tls, certs.local_certificate, certs.local_key);
    }

private Q_SLOTS:
    // Qt Test calls this before the other slots and runs none of them if it fails, so a missing
    // TLS backend or certificate is reported once and not as a failure of each test.
    void initTestCase()
    {
        QVERIFY2(QSslSocket::supportsSsl(), "Qt has no TLS backend");
        const QString error = certs.make();
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    // The columns after `response` are the expected values. They are Json and not text because a
    // value of the feed keeps its own type, even null or a number.
    void reads_feed_data()
    {
        QTest::addColumn<QByteArray>("response");
        QTest::addColumn<bool>("has");
        QTest::addColumn<Json>("latest");
        QTest::addColumn<Json>("url");
        QTest::addColumn<Json>("msg");

        QTest::newRow("newer, all keys") << http_response(200, newer_feed) << true << Json("1.0.1")
                                         << Json("https://example.com/Tarvelo.exe") << Json("Yeni sürüm hazır.");
        // A missing key gets its default. The next rows show that a key which is present keeps its
        // value, even when that is an empty text or null.
        QTest::newRow("no keys: defaults") << http_response(200, R"({"other":[1,2]})") << false << Json("1.0.0")
                                           << Json("") << Json("Yeni güncelleme yayınlandı.");
        QTest::newRow("same version") << http_response(200, R"({"latest_version":"1.0.0"})") << false << Json("1.0.0")
                                      << Json("") << Json("Yeni güncelleme yayınlandı.");
        QTest::newRow("empty message stays empty") << http_response(200, R"({"latest_version":"1.0.1","message":""})")
                                                   << true << Json("1.0.1") << Json("") << Json("");
        // A null version is kept as null but announces nothing.
        QTest::newRow("null values kept")
            << http_response(200, R"({"latest_version":null,"download_url":null,"message":null})") << false << Json()
            << Json() << Json();
        // A version of another type than text still counts as newer, and stays the number 2.
        QTest::newRow("number version") << http_response(200, R"({"latest_version":2})") << true << Json(2) << Json("")
                                        << Json("Yeni güncelleme yayınlandı.");
        // The literal is split after \xff because the digit 1 would otherwise be read as part of
        // the hex escape. A stray FF, the overlong pair C0 AF and the encoded surrogate ED A0 80
        // must vanish without a replacement character, leaving 1.0.1 and Güncelleme.
        QTest::newRow("invalid UTF-8 dropped") << http_response(200,
                                                                json_bytes("{\"latest_version\":\"1.0.\xff"
                                                                           "1\",\"message\":\"G\xc3\xbc\xff"
                                                                           "ncel\xc0\xafle\xed\xa0\x80me\"}"))
                                               << true << Json("1.0.1") << Json("") << Json("Güncelleme");
        // The body is UTF-8 whatever the header says; read as the declared charset, the ü would
        // turn into two other characters.
        QTest::newRow("declared charset ignored") << http_response(
            200, R"({"message":"Güncelleme hazır"})", {{"Content-Type", "application/json; charset=iso-8859-9"}})
                                                  << false << Json("1.0.0") << Json("") << Json("Güncelleme hazır");
        QTest::newRow("another success status") << http_response(203, newer_feed) << true << Json("1.0.1")
                                                << Json("https://example.com/Tarvelo.exe") << Json("Yeni sürüm hazır.");
        // The last argument, false, leaves the length undeclared, so the close of the connection
        // ends the body.
        QTest::newRow("body ends with the connection")
            << http_response(200, newer_feed, {}, false) << true << Json("1.0.1")
            << Json("https://example.com/Tarvelo.exe") << Json("Yeni sürüm hazır.");
        QTest::newRow("body of exactly the cap") << http_response(200, object_of_size(max_feed_body)) << true
                                                 << Json("1.0.1") << Json("") << Json("Yeni güncelleme yayınlandı.");
        // Hex 11 is 17, the length of {"latest_version", and 9 is the length of :"1.0.1"}. The cut
        // falls between key and value, so the JSON is whole only once the chunks are joined.
        QTest::newRow("chunked body") << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                                                    "11\r\n{\"latest_version\"\r\n9;x=y\r\n:\"1.0.1\"}\r\n0\r\n\r\n")
                                      << true << Json("1.0.1") << Json("") << Json("Yeni güncelleme yayınlandı.");
        QTest::newRow("interim answer first")
            << "HTTP/1.1 100 Continue\r\n\r\n" + http_response(200, newer_feed) << true << Json("1.0.1")
            << Json("https://example.com/Tarvelo.exe") << Json("Yeni sürüm hazır.");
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

        // `info` may be read only after a successful check. QVERIFY2 leaves the test otherwise,
        // with the error text as its message.
        QVERIFY2(check.ok(), qPrintable(check.error));
        QCOMPARE(check.failure, UpdateFailure::None);
        QCOMPARE(check.info->has, has);
        QCOMPARE(compact(check.info->latest), compact(latest));
        QCOMPARE(compact(check.info->url), compact(url));
        QCOMPARE(compact(check.info->msg), compact(msg));
    }

    // Where the HTTP status is at fault the body is a valid feed, except for 304, so a check that
    // looked only at the body would wrongly succeed.
    void refuses_feed_data()
    {
        QTest::addColumn<Route>("route");
        QTest::addColumn<UpdateFailure>("failure");

        QTest::newRow("404") << answer(404, newer_feed) << UpdateFailure::HttpStatus;
        QTest::newRow("500") << answer(500, newer_feed) << UpdateFailure::HttpStatus;
        // Without a Location there is nothing to follow, so this counts as a plain bad status and
        // not as a Redirect failure.
        QTest::newRow("redirect status without a location") << answer(302, newer_feed) << UpdateFailure::HttpStatus;
        QTest::newRow("not modified") << answer(304, "") << UpdateFailure::HttpStatus;
        QTest::newRow("not JSON") << answer(200, "latest_version=1.0.1") << UpdateFailure::NotJson;
        QTest::newRow("empty body") << answer(200, "") << UpdateFailure::NotJson;
        // The three bytes before the brace are not skipped, so a feed saved with a byte-order mark
        // is refused.
        QTest::newRow("byte-order mark") << answer(200, "\xEF\xBB\xBF" + newer_feed) << UpdateFailure::NotJson;
        QTest::newRow("JSON array") << answer(200, "[" + newer_feed + "]") << UpdateFailure::NotObject;
        QTest::newRow("JSON text") << answer(200, "\"1.0.1\"") << UpdateFailure::NotObject;
        QTest::newRow("JSON null") << answer(200, "null") << UpdateFailure::NotObject;
        QTest::newRow("declared length over the cap")
            << answer(200, object_of_size(max_feed_body + 1)) << UpdateFailure::TooLarge;
        // With no declared length the cap can only be applied while the body comes in.
        QTest::newRow("undeclared length over the cap")
            << Route{{http_response(200, object_of_size(2 * max_feed_body), {}, false)}} << UpdateFailure::TooLarge;
        QTest::newRow("gzip body is not unpacked")
            << answer(200, gzip_stored(newer_feed), {{"Content-Encoding", "gzip"}}) << UpdateFailure::NotJson;
        // The head still declares the full length, so the 20 missing bytes show that the body is
        // incomplete. The same bytes on a connection held open give TimedOut in
        // gives_up_after_step_timeout.
        QTest::newRow("connection breaks in the body")
            << Route{{http_response(200, newer_feed).chopped(20)}} << UpdateFailure::Network;
        QTest::newRow("connection closed before the answer") << Route{{QByteArray()}} << UpdateFailure::Network;
        QTest::newRow("connection closed in the headers")
            << Route{{QByteArray("HTTP/1.1 200 OK\r\nContent-Ty")}} << UpdateFailure::Network;
        QTest::newRow("no HTTP answer") << Route{{QByteArray("SSH-2.0-OpenSSH\r\n\r\n")}} << UpdateFailure::Network;
        QTest::newRow("header line over its cap")
            << answer(200, newer_feed, {{"X-Pad", QByteArray(20 * 1024, 'a')}}) << UpdateFailure::TooLarge;
        // Each line is short enough by itself; the 80 of them come to over 80,000 bytes and break
        // the cap for the whole head.
        QTest::newRow("headers over their cap")
            << answer(200, newer_feed, HeaderList(80, {"X-Pad", QByteArray(1000, 'a')})) << UpdateFailure::TooLarge;
        // The chunk size is written out: hex 100001 is 1,048,577, which equals max_feed_body + 1
        // only while the cap is 1,048,576. A change of the cap needs a new size here.
        QTest::newRow("chunks over the cap") << Route{{"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n100001\r\n"
                                                       + object_of_size(max_feed_body + 1) + "\r\n0\r\n\r\n"}}
                                             << UpdateFailure::TooLarge;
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
        // A failure is final: the address is asked once and not tried again.
        QCOMPARE(server->requests().size(), 1);
    }

    // The user agent, and only what HTTP/1.1 needs besides: identity keeps
    // the body as it is sent, and the connection carries this one request.
    void sends_only_its_user_agent_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("target");

        QTest::newRow("path") << QByteArray("/version.json") << QByteArray("/version.json");
        QTest::newRow("query kept, fragment not sent")
            << QByteArray("/version.json?kanal=beta#son") << QByteArray("/version.json?kanal=beta");
        QTest::newRow("blank escaped") << QByteArray("/a b") << QByteArray("/a%20b");
    }

    // The route is set under `target`, the form expected in the request line, while the check is
    // given `path`.
    void sends_only_its_user_agent()
    {
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, target);

        auto server = local_server();
        server->route(target, answer(200, newer_feed));
        // `path` is joined in encoded form, so the ? and # in it keep their meaning as the start
        // of query and fragment instead of being escaped.
        const QUrl address = QUrl::fromEncoded(server->url("").toEncoded() + path);
        const UpdateCheck check = check_update(trusted_feed(address));
        QVERIFY2(check.ok(), qPrintable(check.error));

        QCOMPARE(server->requests().size(), 1);
        const SeenRequest &request = server->requests().first();
        QCOMPARE(request.method, QByteArray("GET"));
        QCOMPARE(request.target, target);
        const HeaderList expected = {
            {"Host", "127.0.0.1:" + QByteArray::number(server->serverPort())},
            {"User-Agent", "BrelvokUpdater"},
            {"Accept-Encoding", "identity"},
            {"Connection", "close"},
        };
        // The lists are compared whole, so an additional header, a missing one or another order
        // fails.
        QCOMPARE(request.headers, expected);
    }

    // The address the program asks when no test points it elsewhere.
    void feed_address_is_version_json_over_https()
    {
        const QUrl address = UpdateFeed().address;
        QCOMPARE(address.toString(), UPDATE_URL);
        QCOMPARE(address.scheme(), QStringLiteral("https"));
        QCOMPARE(address.host(), QStringLiteral("guncelleme.brelvok.com.tr"));
        QCOMPARE(address.path(), QStringLiteral("/version.json"));
        QVERIFY(!address.hasQuery());
        QVERIFY(!address.hasFragment());
        // QUrl gives -1 when the address names no port, which leaves the default one of the
        // scheme.
        QCOMPARE(address.port(), -1);
        QVERIFY(address.userInfo().isEmpty());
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
        // One request for the old address and one for the new, in that order, so last() is the one
        // made after the redirect.
        QCOMPARE(server->requests().size(), 2);
        const SeenRequest &followed = server->requests().last();
        QCOMPARE(followed.target, QByteArray("/version.json"));
        QCOMPARE(followed.values("User-Agent"), QList<QByteArray>{"BrelvokUpdater"});
        QVERIFY(followed.values("Cookie").isEmpty());
    }

    void follows_relative_redirect()
    {
        auto server = local_server();
        server->route("/version.json", answer(200, newer_feed));
        // The location is resolved against the address that was asked: from /eski/yer the
        // directory is /eski/, and ../version.json leads to /version.json.
        server->route("/eski/yer", redirect(301, "../version.json"));

        const UpdateCheck check = check_update(trusted_feed(server->url("/eski/yer")));

        QVERIFY2(check.ok(), qPrintable(check.error));
        QCOMPARE(server->requests().size(), 2);
        QCOMPARE(server->requests().last().target, QByteArray("/version.json"));
    }

    // A host name is looked up and each of its addresses tried in turn
    // (localhost may name ::1 first, where nothing listens); the
    // certificate is checked against the name.
    void follows_redirect_to_host_name()
    {
        auto server = local_server();
        const QByteArray by_name = "https://localhost:" + QByteArray::number(server->serverPort()) + "/version.json";
        server->route("/version.json", answer(200, newer_feed));
        server->route("/old", redirect(302, by_name));

        const UpdateCheck check = check_update(trusted_feed(server->url("/old")));

        QVERIFY2(check.ok(), qPrintable(check.error));
        QCOMPARE(server->requests().size(), 2);
        QCOMPARE(server->requests().last().values("Host"),
                 QList<QByteArray>{"localhost:" + QByteArray::number(server->serverPort())});
    }

    void refuses_redirect_to_http()
    {
        // This server would answer with a good feed, so a check that followed the redirect would
        // succeed. No connection at all shows that the scheme is judged before connecting.
        FeedServer plain(FeedServer::Mode::Plain);
        plain.route("/version.json", answer(200, newer_feed));
        auto server = local_server();
        server->route("/old", redirect(302, plain.url("/version.json").toEncoded()));

        const UpdateCheck check = check_update(trusted_feed(server->url("/old")));

        QVERIFY(!check.ok());
        QCOMPARE(failure_name(check.failure), failure_name(UpdateFailure::Redirect));
        QCOMPARE(plain.connections(), 0);
    }

    // Schemes other than https and addresses that name no usable host; the last one lacks the
    // closing bracket of its host.
    void refuses_redirect_elsewhere_data()
    {
        QTest::addColumn<QByteArray>("location");

        QTest::newRow("ftp") << QByteArray("ftp://127.0.0.1/version.json");
        QTest::newRow("file") << QByteArray("file:///etc/passwd");
        QTest::newRow("no host") << QByteArray("https:///version.json");
        QTest::newRow("broken address") << QByteArray("https://[bozuk/version.json");
    }

    void refuses_redirect_elsewhere()
    {
        QFETCH(QByteArray, location);

        auto server = local_server();
        server->route("/old", redirect(302, location));
        const UpdateCheck check = check_update(trusted_feed(server->url("/old")));

        QVERIFY(!check.ok());
        QCOMPARE(failure_name(check.failure), failure_name(UpdateFailure::Redirect));
        // The single request is the one for /old, so the location was refused without asking
        // further.
        QCOMPARE(server->requests().size(), 1);
    }

    void stops_redirect_loop()
    {
        auto server = local_server();
        server->route("/loop", redirect(302, server->url("/loop").toEncoded()));

        const UpdateCheck check = check_update(trusted_feed(server->url("/loop")));

        QVERIFY(!check.ok());
        QCOMPARE(failure_name(check.failure), failure_name(UpdateFailure::Redirect));
        // Ten redirections are followed: eleven requests, each on a
        // connection of its own.
        QCOMPARE(server->requests().size(), 11);
        QCOMPARE(server->connections(), 11);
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
        // The check must fail during the handshake, before a request is sent.
        QVERIFY(server->requests().isEmpty());
    }

    void refuses_certificate_for_other_host()
    {
        // The certificate comes from the same test CA, which the feed trusts, so only the host
        // name in it can be the reason for the refusal.
        FeedServer server(FeedServer::Mode::Tls, certs.other_host_certificate, certs.other_host_key);
        server.route("/version.json", answer(200, newer_feed));

        const UpdateCheck check = check_update(trusted_feed(server.url("/version.json")));

        QVERIFY(!check.ok());
        QCOMPARE(failure_name(check.failure), failure_name(UpdateFailure::Tls));
        QVERIFY(server.requests().isEmpty());
    }

    // One row for each wait that can run out: for the handshake, for the first byte of the answer
    // and for the rest of the body. The false at the end of the routes keeps the connection open,
    // since a close would give Network instead.
    void gives_up_after_step_timeout_data()
    {
        QTest::addColumn<bool>("handshake");
        QTest::addColumn<Route>("route");

        QTest::newRow("no TLS handshake") << false << Route{};
        QTest::newRow("no response") << true << Route{{}, 0, false};
        QTest::newRow("body stalls") << true << Route{{http_response(200, newer_feed).chopped(20)}, 0, false};
    }

    void gives_up_after_step_timeout()
    {
        QFETCH(bool, handshake);
        QFETCH(Route, route);

        FeedServer server(handshake ? FeedServer::Mode::Tls : FeedServer::Mode::AcceptOnly, certs.local_certificate,
                          certs.local_key);
        server.route("/version.json", route);
        // A step of 1 s keeps the test short, as each row has to wait it out in full.
        const UpdateCheck check = check_update(trusted_feed(server.url("/version.json"), 1s));

        QVERIFY(!check.ok());
        QCOMPARE(failure_name(check.failure), failure_name(UpdateFailure::TimedOut));
        // Running out of time does not lead to a second attempt.
        QCOMPARE(server.connections(), 1);
    }

    // Each piece arrives well within the step time-out, the whole body only
    // after it: the time-out bounds every wait, not the exchange.
    void timeout_bounds_each_wait()
    {
        const QByteArray response = http_response(200, newer_feed);
        // The 4 steps over the empty line, so the head goes out as a piece of its own and the rest
        // is body alone.
        const qsizetype body_start = response.indexOf("\r\n\r\n") + 4;
        Route trickle{{response.left(body_start)}, 400, true};
        // Rounded up so that six pieces cover the body: 108 / 6 + 1 is 19, which gives five pieces
        // of 19 bytes and one of 13.
        const qsizetype piece = newer_feed.size() / 6 + 1;
        for (qsizetype at = body_start; at < response.size(); at += piece)
            trickle.pieces.append(response.mid(at, piece));
        // The head and six body pieces have six pauses of 400 ms between them, 2400 ms in all.
        // With fewer pieces the body could arrive within one step and the test would prove
        // nothing.
        QCOMPARE(trickle.pieces.size(), 7);

        auto server = local_server();
        server->route("/version.json", trickle);
        QElapsedTimer clock;
        clock.start();
        // The step of 1500 ms is well over one pause of 400 ms and well under the 2400 ms of all
        // six, so a limit on the whole exchange would fail here.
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
        // A refused connection is reported as Network, distinct from the TimedOut of a server that
        // accepts and stays silent.
        QCOMPARE(failure_name(check.failure), failure_name(UpdateFailure::Network));
    }

    // The rule for redirects holds for the first address too: the server would give a good feed,
    // but must not even be connected to. Which failure is reported is left open here.
    void asks_only_over_https()
    {
        FeedServer plain(FeedServer::Mode::Plain);
        plain.route("/version.json", answer(200, newer_feed));

        const UpdateCheck check = check_update(trusted_feed(plain.url("/version.json")));

        QVERIFY(!check.ok());
        QCOMPARE(plain.connections(), 0);
    }
};

// check_update is tested without a display, under a QCoreApplication. The moc output below needs
// the full class, so it has to come after it.
QTEST_GUILESS_MAIN(UpdateCheckTest)
#include "test_update_check.moc"
