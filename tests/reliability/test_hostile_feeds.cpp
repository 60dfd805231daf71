// The update check against feeds that misbehave on purpose: each exchange
// must end in a failure within a bounded time, with one request to the
// server, and without the client's memory growing with what the server
// sends.

#include "tests/reliability/hostile_server.h"
#include "tests/support/test_files.h"
#include "tests/update/feed_server.h"
#include "update/update_check.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QSslSocket>
#include <QtTest>

#include <functional>
#include <optional>

using Source = std::function<QByteArray(qint64)>;

Q_DECLARE_METATYPE(UpdateFailure)
Q_DECLARE_METATYPE(Source)

namespace {

constexpr qint64 hundred_mb = 100LL * 1024 * 1024;
// Generous bounds: the point is that the exchange ends, not how fast.
constexpr qint64 time_bound_ms = 30000;
// How much more a hostile feed may make the probe's peak memory grow than
// an ordinary check does.
constexpr qint64 memory_bound_kb = 32 * 1024;
constexpr int step_timeout_ms = 1000;
// Where the server never pauses, a longer step keeps a slow (instrumented)
// client from timing out while it is still busy with what it received.
constexpr int flood_step_timeout_ms = 5000;
// The probe is killed after this long, so that no case can hang the suite.
constexpr int probe_limit_ms = 60000;

QString failure_name(UpdateFailure failure)
{
    static const char *const names[] = {"None",       "Network",  "Tls",     "TimedOut", "Redirect",
                                        "HttpStatus", "TooLarge", "NotJson", "NotObject"};
    return QString::fromLatin1(names[static_cast<int>(failure)]);
}

// What the probe process reported about its one check.
struct ProbeOutcome {
    QString failure;
    qint64 elapsed_ms = -1;
    std::optional<qint64> growth_kb; // peak resident size after the check less before it
    QString error;
};

ProbeOutcome read_probe_output(const QByteArray &output)
{
    ProbeOutcome outcome;
    qint64 before = -1;
    qint64 after = -1;
    for (const QByteArray &line : output.split('\n')) {
        const qsizetype blank = line.indexOf(' ');
        const QByteArray key = line.left(blank);
        const QByteArray value = blank < 0 ? QByteArray() : line.mid(blank + 1);
        if (key == "failure")
            outcome.failure = QString::fromLatin1(value);
        else if (key == "elapsed_ms")
            outcome.elapsed_ms = value.toLongLong();
        else if (key == "peak_kb_before")
            before = value.toLongLong();
        else if (key == "peak_kb_after")
            after = value.toLongLong();
        else if (key == "error")
            outcome.error = QString::fromUtf8(value);
    }
    if (before >= 0 && after >= 0)
        outcome.growth_kb = after - before;
    return outcome;
}

QByteArray status_line(const QByteArray &extra_headers)
{
    return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n" + extra_headers;
}

// `size` bytes of an object that would announce 1.0.1 if it ever ended.
Source endless_object(qint64 size, qint64 piece = 64 * 1024)
{
    return [size, piece](qint64 sent) -> QByteArray {
        if (sent >= size)
            return {};
        if (sent == 0)
            return "{\"latest_version\":\"1.0.1\",\"pad\":\"";
        return QByteArray(static_cast<qsizetype>(qMin(piece, size - sent)), 'x');
    };
}

Source repeated(const QByteArray &piece, qint64 size)
{
    return [piece, size](qint64 sent) { return sent < size ? piece : QByteArray(); };
}

QByteArray chunked_head() { return status_line("Transfer-Encoding: chunked\r\n\r\n"); }

// The same body in HTTP chunks of 64 KiB.
Source chunked(qint64 size)
{
    return [size](qint64 sent) -> QByteArray {
        if (sent >= size)
            return {};
        const QByteArray data(64 * 1024, ' ');
        return QByteArray::number(data.size(), 16) + "\r\n" + data + "\r\n";
    };
}

} // namespace

class TestHostileFeeds : public QObject {
    Q_OBJECT

private:
    TestCertificates certs;

    QTemporaryDir scratch;
    QString ca_file;

    // What an ordinary check makes the probe's peak grow by: the TLS
    // library, its certificates, one connection.
    qint64 ordinary_growth_kb = 0;

    // Runs one check against `server` in a probe process, serving it from
    // this thread's event loop meanwhile.
    ProbeOutcome run_probe(HostileServer &server, int step_ms)
    {
        QProcess probe;
        probe.setProgram(QStringLiteral(FEED_PROBE));
        probe.setArguments({server.url().toString(), ca_file, QString::number(step_ms)});
        probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QEventLoop loop;
        connect(&probe, &QProcess::finished, &loop, &QEventLoop::quit);
        connect(&probe, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
        QTimer::singleShot(probe_limit_ms, &loop, &QEventLoop::quit);
        QElapsedTimer clock;
        clock.start();
        probe.start();
        loop.exec();
        const qint64 wall_ms = clock.elapsed();
        if (probe.state() != QProcess::NotRunning) {
            probe.kill();
            probe.waitForFinished(5000);
            qWarning("the check still ran after %lld ms", static_cast<long long>(wall_ms));
            return {};
        }
        if (probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0) {
            qWarning("the probe failed: %s", qPrintable(probe.errorString()));
            return {};
        }
        return read_probe_output(probe.readAllStandardOutput());
    }

    // Runs one check against `server` in a probe process and verifies that
    // it failed as expected, in time and within the memory bound.
    void expect_bounded_failure(HostileServer &server, UpdateFailure expected, int step_ms = step_timeout_ms)
    {
        const ProbeOutcome outcome = run_probe(server, step_ms);
        qInfo("%s after %lld ms (%s), peak memory +%lld kB; the server sent %lld bytes", qPrintable(outcome.failure),
              static_cast<long long>(outcome.elapsed_ms), qPrintable(outcome.error),
              static_cast<long long>(outcome.growth_kb.value_or(-1)), static_cast<long long>(server.bytes_sent()));

        QVERIFY2(!outcome.failure.isEmpty(), "the probe reported no outcome");
        QVERIFY2(outcome.failure != failure_name(UpdateFailure::None), "a hostile feed was taken as a valid answer");
        QCOMPARE(outcome.failure, failure_name(expected));
        QVERIFY(outcome.elapsed_ms >= 0);
        QVERIFY2(outcome.elapsed_ms < time_bound_ms, qPrintable(QStringLiteral("took %1 ms").arg(outcome.elapsed_ms)));
#ifdef Q_OS_LINUX
        QVERIFY2(outcome.growth_kb, "the probe could not measure its memory");
#endif
        if (outcome.growth_kb)
            QVERIFY2(*outcome.growth_kb <= ordinary_growth_kb + memory_bound_kb,
                     qPrintable(QStringLiteral("peak memory grew by %1 kB, an ordinary check by %2 kB")
                                    .arg(*outcome.growth_kb)
                                    .arg(ordinary_growth_kb)));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(QSslSocket::supportsSsl(), "Qt has no TLS backend");
        const QString error = certs.make();
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY(scratch.isValid());
        QByteArray pems;
        for (const QSslCertificate &certificate : certs.ca)
            pems += certificate.toPem();
        ca_file = write_bytes(scratch.filePath(QStringLiteral("ca.pem")), pems);

        // The largest of a few ordinary checks, so that the bound never
        // rests on one lucky measurement.
        for (int i = 0; i < 3; ++i) {
            HostileServer server(certs.local_certificate, certs.local_key);
            const QByteArray feed = R"({"latest_version":"1.0.0"})";
            server.behave(Behaviour{
                status_line("Content-Length: " + QByteArray::number(feed.size()) + "\r\n\r\n") + feed, {}, 0});
            const ProbeOutcome outcome = run_probe(server, flood_step_timeout_ms);
            QCOMPARE(outcome.failure, failure_name(UpdateFailure::None));
            QCOMPARE(server.requests(), 1);
#ifdef Q_OS_LINUX
            QVERIFY2(outcome.growth_kb, "the probe could not measure its memory");
#endif
            ordinary_growth_kb = qMax(ordinary_growth_kb, outcome.growth_kb.value_or(0));
        }
        qInfo("an ordinary check: peak memory +%lld kB", static_cast<long long>(ordinary_growth_kb));
    }

    void fails_within_bounds_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<Source>("more");
        QTest::addColumn<int>("gap_ms");
        QTest::addColumn<UpdateFailure>("failure");
        QTest::addColumn<int>("step_ms");

        const QByteArray length = "Content-Length: " + QByteArray::number(hundred_mb) + "\r\n";
        QTest::newRow("100 MB body of declared length") << status_line(length + "\r\n") << endless_object(hundred_mb)
                                                        << 0 << UpdateFailure::TooLarge << flood_step_timeout_ms;
        QTest::newRow("100 MB body up to the end of the connection")
            << status_line("Connection: close\r\n\r\n") << endless_object(hundred_mb) << 0 << UpdateFailure::TooLarge
            << flood_step_timeout_ms;
        QTest::newRow("100 MB body in chunks")
            << chunked_head() << chunked(hundred_mb) << 0 << UpdateFailure::TooLarge << flood_step_timeout_ms;
        QTest::newRow("connection closed in the body")
            << status_line("Content-Length: 4096\r\n\r\n") << endless_object(2048) << 0 << UpdateFailure::Network
            << flood_step_timeout_ms;
        QTest::newRow("connection closed in the headers")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Type: appl") << Source() << 0 << UpdateFailure::Network
            << flood_step_timeout_ms;
        QTest::newRow("headers trickling a byte every 500 ms")
            << QByteArray("HTTP/1.1 200 OK\r\n") << repeated("a", 1000) << 500 << UpdateFailure::TimedOut
            << step_timeout_ms;
        // Nesting deep enough to exhaust any stack if the reader recursed.
        QTest::newRow("1 MiB of open brackets")
            << status_line("Content-Length: " + QByteArray::number(max_feed_body) + "\r\n\r\n")
            << repeated(QByteArray(64 * 1024, '['), max_feed_body) << 0 << UpdateFailure::NotJson
            << flood_step_timeout_ms;
        QTest::newRow("100 MB header line")
            << QByteArray("HTTP/1.1 200 OK\r\nX-Pad: ") << repeated(QByteArray(64 * 1024, 'a'), hundred_mb) << 0
            << UpdateFailure::TooLarge << flood_step_timeout_ms;
        QTest::newRow("100 MB of header lines")
            << QByteArray("HTTP/1.1 200 OK\r\n") << repeated(QByteArray(4096, 'a') + ": b\r\n", hundred_mb) << 0
            << UpdateFailure::TooLarge << flood_step_timeout_ms;
        QTest::newRow("100 MB status line")
            << QByteArray("HTTP/1.1 200 ") << repeated(QByteArray(64 * 1024, 'O'), hundred_mb) << 0
            << UpdateFailure::TooLarge << flood_step_timeout_ms;
        QTest::newRow("100 MB of interim answers")
            << QByteArray() << repeated(QByteArray("HTTP/1.1 100 Continue\r\n\r\n").repeated(1000), hundred_mb) << 0
            << UpdateFailure::TooLarge << flood_step_timeout_ms;
        QTest::newRow("100 MB chunk extension")
            << chunked_head() + "1;x=" << repeated(QByteArray(64 * 1024, 'a'), hundred_mb) << 0
            << UpdateFailure::TooLarge << flood_step_timeout_ms;
        QTest::newRow("100 MB trailer") << chunked_head() + "2\r\n{}\r\n0\r\n"
                                        << repeated(QByteArray(4096, 'a') + ": b\r\n", hundred_mb) << 0
                                        << UpdateFailure::TooLarge << flood_step_timeout_ms;
    }

    void fails_within_bounds()
    {
        QFETCH(QByteArray, head);
        QFETCH(Source, more);
        QFETCH(int, gap_ms);
        QFETCH(UpdateFailure, failure);
        QFETCH(int, step_ms);

        HostileServer server(certs.local_certificate, certs.local_key);
        server.behave(Behaviour{head, more, gap_ms});
        expect_bounded_failure(server, failure, step_ms);
        QCOMPARE(server.requests(), 1);
    }

    // Each byte comes well within the step time-out, so only a bound on the
    // whole exchange can end it. The server keeps trickling for 45 s, longer
    // than the bound this test allows.
    void body_trickling_a_byte_every_500_ms()
    {
        HostileServer server(certs.local_certificate, certs.local_key, 50000);
        const QByteArray start = "{\"latest_version\":\"1.0.1\",\"pad\":\"";
        server.behave(Behaviour{status_line("Content-Length: 1000\r\n\r\n") + start, repeated("x", 90), 500});
        expect_bounded_failure(server, UpdateFailure::TimedOut);
    }

    void redirect_loop()
    {
        HostileServer server(certs.local_certificate, certs.local_key);
        server.behave(Behaviour{"HTTP/1.1 302 Found\r\nLocation: " + server.url().toEncoded()
                                    + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n",
                                {},
                                0});
        // A long step, so that eleven handshakes on a slow machine still end
        // in the redirection limit, not in a time-out.
        expect_bounded_failure(server, UpdateFailure::Redirect, flood_step_timeout_ms);
        QCOMPARE(server.requests(), 11);
    }

    void certificate_for_another_host()
    {
        HostileServer server(certs.other_host_certificate, certs.other_host_key);
        server.behave(Behaviour{status_line("Content-Length: 2\r\n\r\n{}"), {}, 0});
        // A long step, so that a slow machine's handshake ends in the
        // certificate's refusal, not in a time-out.
        expect_bounded_failure(server, UpdateFailure::Tls, flood_step_timeout_ms);
        QCOMPARE(server.requests(), 0);
    }
};

QTEST_GUILESS_MAIN(TestHostileFeeds)
#include "test_hostile_feeds.moc"
