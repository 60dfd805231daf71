/*
 * Feeds hand-written HTTP responses to HttpResponseReader and checks the status, body and fault it
 * ends with. The two data tables, one of responses to accept and one of responses to refuse, go
 * through read_in_pieces, which gives a fresh reader the bytes in pieces of several sizes and
 * then, where the row says so, the end of the connection. A result that depends on where the bytes
 * are cut therefore fails. The last two tests drive a reader directly, to look at its state after
 * a fault and at its headers. Status and header lines at a cap or one byte over it are sized from
 * the limit constants, so they move with them.
 */
#include "update/http_response.h"

#include <QtTest>

#include <limits>

namespace {

// The chunked rows spell half of this as the hex size 80000 (524,288), so a change here needs new
// chunk sizes there.
constexpr std::size_t body_cap = 1024 * 1024;

QString fault_name(HttpResponseReader::Fault fault)
{
    // The enumerator's value is the index, so the names must stand in the order of the enum, and a
    // new fault needs its name at the same position. Comparing names instead of values keeps a
    // failed QCOMPARE readable.
    static const char *const names[] = {"None", "Malformed", "HeadTooLarge", "BodyTooLarge", "Truncated"};
    return QString::fromLatin1(names[static_cast<int>(fault)]);
}

// What a reader made of a response: its status, body and end.
struct Reading {
    QString fault;
    bool done = false;
    int status = 0;
    QByteArray body;
};

// Reads `bytes` in pieces of `piece` bytes, then the end of the connection
// when `closed`.
Reading read_in_pieces(const QByteArray &bytes, bool closed, qsizetype piece)
{
    HttpResponseReader reader(body_cap);
    // The last piece is cut to what is left: 5 bytes in pieces of 2 go in as 2, 2 and 1. Feeding
    // goes on after a fault or a finished response, so the reader has to ignore what follows
    // either. Empty input never enters the loop and leaves only take_end to act.
    for (qsizetype at = 0; at < bytes.size(); at += piece)
        reader.take(std::string_view(bytes.constData() + at, static_cast<std::size_t>(qMin(piece, bytes.size() - at))));
    if (closed)
        reader.take_end();
    return Reading{fault_name(reader.fault()), reader.done(), reader.status(),
                   QByteArray::fromStdString(reader.body())};
}

QByteArray line_of(qsizetype size, const QByteArray &start = {})
{
    // `size` counts `start` but no line end, which the callers add. It must be at least the length
    // of `start`.
    return start + QByteArray(size - start.size(), 'a');
}

const QByteArray ok = "HTTP/1.1 200 OK\r\n";

// Header lines of 1000 bytes each (CR LF included), `count` of them.
QByteArray header_lines(int count)
{
    QByteArray lines;
    // The running number gives each line a name of its own. line_of shortens the padding to match,
    // so X-9 and X-10 both come to 998 bytes before CR LF.
    for (int i = 0; i < count; ++i)
        lines += line_of(998, "X-" + QByteArray::number(i) + ": ") + "\r\n";
    return lines;
}

// A head of exactly `size` bytes, from the status line to the empty line.
QByteArray head_of_size(qsizetype size)
{
    // For a size of 5000: the status line takes 17 bytes, (5000 - 17) / 1000 is 4, so two full
    // lines are added and `head` holds 2017 bytes. Holding two lines back leaves 1996 to 2995
    // bytes for the closing line. That must stay within max_header_line, or the line's cap would
    // decide instead of the head's.
    QByteArray head = ok + header_lines(static_cast<int>((size - ok.size()) / 1000) - 2);
    // The 4 bytes taken off are the CR LF of this line and that of the empty line. For 5000 the
    // line is 5000 - 2017 - 4 = 2979 bytes, and 2017 + 2979 + 4 is 5000 again.
    return head + line_of(size - head.size() - 4, "X-End: ") + "\r\n\r\n";
}

// The pieces the same bytes are read in: they must read the same in all.
const qsizetype pieces[] = {1, 2, 7, 4096, std::numeric_limits<int>::max()};

} // namespace

class HttpResponseTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this before reads_response and hands over one row at a time by column name.
    // With `closed` false no take_end follows, so the reader must find the end of the response by
    // itself; true marks bodies that end with the connection.
    void reads_response_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");

        QTest::newRow("Content-Length") << ok + "Content-Length: 5\r\n\r\nhello" << false << 200 << QByteArray("hello");
        QTest::newRow("Content-Length, bytes after it ignored")
            << ok + "Content-Length: 2\r\n\r\n{}garbage" << false << 200 << QByteArray("{}");
        // The empty line has to finish the response at once, as no body byte will follow.
        QTest::newRow("Content-Length 0") << ok + "Content-Length: 0\r\n\r\n" << false << 200 << QByteArray();
        // A list in one line and a second line in other letter case count as one header. Equal
        // values pass; differing ones are in the table of refusals.
        QTest::newRow("equal Content-Length values")
            << ok + "Content-Length: 2, 2\r\ncontent-length: 2\r\n\r\n{}" << false << 200 << QByteArray("{}");
        QTest::newRow("to the end of the connection") << ok + "\r\n{\"a\":1}" << true << 200 << QByteArray("{\"a\":1}");
        // The sizes 4 and 3 give {"a" and :1}, joined to the 7 bytes of the expected body. What
        // follows the semicolon is an extension and no part of the size.
        QTest::newRow("chunked") << ok
                + "Transfer-Encoding: chunked\r\n\r\n4\r\n{\"a\"\r\n3;name=value\r\n:1}\r\n0\r\n\r\n"
                                 << false << 200 << QByteArray("{\"a\":1}");
        // A is hex for 10, the length of abcdefghij. The trailer line is read past and must not
        // reach the body.
        QTest::newRow("chunked, capital hex, trailer, bare line feeds")
            << ok + "Transfer-Encoding: Chunked\r\n\r\nA\nabcdefghij\n0\nX-Sum: 1\n\n"
            << false << 200 << QByteArray("abcdefghij");
        // Only the chunk framing is taken off; the two bytes stay in their gzip coding.
        QTest::newRow("chunked last of several codings")
            << ok + "Transfer-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n\r\n2\r\n\x1f\x8b\r\n0\r\n\r\n"
            << false << 200 << QByteArray("\x1f\x8b");
        // If the 100 counted, the reader would still be waiting for bytes and never be done.
        QTest::newRow("chunked over Content-Length")
            << ok + "Content-Length: 100\r\nTransfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n0\r\n\r\n"
            << false << 200 << QByteArray("{}");
        // Without chunked as the last coding only the close marks the end, so the Content-Length
        // of 1 must not cut the body to its first byte.
        QTest::newRow("other transfer coding: to the end")
            << ok + "Transfer-Encoding: gzip\r\nContent-Length: 1\r\n\r\nabc" << true << 200 << QByteArray("abc");
        QTest::newRow("content coding kept as it came")
            << ok + "Content-Encoding: gzip\r\nContent-Length: 3\r\n\r\n\x1f\x8b\x08" << false << 200
            << QByteArray("\x1f\x8b\x08");
        QTest::newRow("interim heads skipped")
            << "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 103 Early Hints\r\nLink: </a>\r\n\r\n" + ok
                + "Content-Length: 2\r\n\r\n{}"
            << false << 200 << QByteArray("{}");
        QTest::newRow("HTTP/1.0, no reason") << QByteArray("HTTP/1.0 203\r\n\r\n{}") << true << 203 << QByteArray("{}");
        // The declared 5 bytes never come and the connection stays open, so the status alone has
        // to end the response.
        QTest::newRow("204 has no body") << QByteArray("HTTP/1.1 204 No Content\r\nContent-Length: 5\r\n\r\n") << false
                                         << 204 << QByteArray();
        QTest::newRow("304 has no body") << QByteArray("HTTP/1.1 304 Not Modified\r\n\r\n") << false << 304
                                         << QByteArray();
        QTest::newRow("error status with its body")
            << QByteArray("HTTP/1.1 404 Not Found\r\nContent-Length: 3\r\n\r\nyok") << false << 404
            << QByteArray("yok");
        QTest::newRow("folded header line")
            << ok + "X-Long: a\r\n  b\r\nContent-Length: 1\r\n\r\nx" << false << 200 << QByteArray("x");
        // The line caps count a line without its CR LF: exactly max_status_line bytes pass here,
        // and one more is refused in the other table.
        QTest::newRow("status line of the cap")
            << line_of(max_status_line, "HTTP/1.1 200 ") + "\r\n\r\n{}" << true << 200 << QByteArray("{}");
        QTest::newRow("header line of the cap")
            << ok + line_of(max_header_line, "X-Pad: ") + "\r\n\r\n{}" << true << 200 << QByteArray("{}");
        // Unlike the line caps, the head's cap counts the line ends and the empty line too.
        QTest::newRow("head of the cap") << head_of_size(max_response_head) + "{}" << true << 200 << QByteArray("{}");
        QTest::newRow("body of the cap by length")
            << ok + "Content-Length: " + QByteArray::number(body_cap) + "\r\n\r\n" + QByteArray(body_cap, 'x') << false
            << 200 << QByteArray(body_cap, 'x');
        // Hex 80000 is 524,288, so the two chunks add up to 1,048,576, exactly body_cap. Size
        // lines and line ends do not count towards it.
        QTest::newRow("body of the cap in chunks") << ok + "Transfer-Encoding: chunked\r\n\r\n80000\r\n"
                + QByteArray(body_cap / 2, 'x') + "\r\n80000\r\n" + QByteArray(body_cap / 2, 'x')
                + "\r\n0\r\n\r\n" << false << 200 << QByteArray(body_cap, 'x');
    }

    void reads_response()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, closed);
        QFETCH(int, status);
        QFETCH(QByteArray, body);

        // The sizes run from single bytes, which split each CR LF, to one longer than any row,
        // which hands over everything in one call.
        for (const qsizetype piece : pieces) {
            const Reading reading = read_in_pieces(bytes, closed, piece);
            QCOMPARE(reading.fault, QStringLiteral("None"));
            QVERIFY(reading.done);
            QCOMPARE(reading.status, status);
            QCOMPARE(reading.body, body);
        }
    }

    // Where `closed` is false the fault must come from the bytes alone, with the connection still
    // open. The Truncated rows need the close, since more bytes could have completed them.
    void refuses_response_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<QString>("fault");

        const QString malformed = QStringLiteral("Malformed");
        const QString head = QStringLiteral("HeadTooLarge");
        const QString body = QStringLiteral("BodyTooLarge");
        const QString truncated = QStringLiteral("Truncated");
        const QByteArray chunked = ok + "Transfer-Encoding: chunked\r\n\r\n";

        QTest::newRow("HTTP/2 status line") << QByteArray("HTTP/2 200\r\n\r\n") << false << malformed;
        QTest::newRow("no HTTP at all") << QByteArray("ICY 200 OK\r\n\r\n") << false << malformed;
        QTest::newRow("two-digit status") << QByteArray("HTTP/1.1 20 OK\r\n\r\n") << false << malformed;
        QTest::newRow("four-digit status") << QByteArray("HTTP/1.1 2000 OK\r\n\r\n") << false << malformed;
        QTest::newRow("status below 100") << QByteArray("HTTP/1.1 099 OK\r\n\r\n") << false << malformed;
        QTest::newRow("empty line first") << "\r\n" + ok + "\r\n" << false << malformed;
        QTest::newRow("header without a colon") << ok + "Content-Length 2\r\n\r\n{}" << false << malformed;
        QTest::newRow("blank in a header name") << ok + "Content Length: 2\r\n\r\n{}" << false << malformed;
        // A line that starts with a blank continues the header before it, and here there is only
        // the status line before it.
        QTest::newRow("folded first header") << ok + " folded: x\r\n\r\n" << false << malformed;
        QTest::newRow("Content-Length values differ")
            << ok + "Content-Length: 2\r\nContent-Length: 3\r\n\r\n{}x" << false << malformed;
        QTest::newRow("Content-Length not a number") << ok + "Content-Length: 2a\r\n\r\n{}" << false << malformed;
        QTest::newRow("negative Content-Length") << ok + "Content-Length: -1\r\n\r\n{}" << false << malformed;
        QTest::newRow("chunk size no number") << chunked + "zz\r\n" << false << malformed;
        QTest::newRow("chunk size with junk") << chunked + "2x\r\n{}\r\n" << false << malformed;
        // After 2 bytes of data a line end is due, and the x stands in its place.
        QTest::newRow("chunk without its line end") << chunked + "2\r\n{}x\r\n0\r\n\r\n" << false << malformed;
        // 101 is not skipped as an interim head, unlike 100 and 103 in the other table.
        QTest::newRow("protocol switch") << QByteArray("HTTP/1.1 101 Switching Protocols\r\n\r\n") << false
                                         << malformed;

        QTest::newRow("status line over the cap") << line_of(max_status_line + 1, "HTTP/1.1 200 ") + "\r\n\r\n"
                                                  << false << head;
        // A line at the cap takes cap + 2 bytes with its CR LF, so after cap + 3 bytes without a
        // line feed nothing that follows could make it fit. The fault must not wait for a line
        // end.
        QTest::newRow("status line that never ends") << line_of(max_status_line + 3, "HTTP/1.1 200 ") << false << head;
        QTest::newRow("header line over the cap") << ok + line_of(max_header_line + 1, "X-Pad: ") + "\r\n\r\n"
                                                  << false << head;
        QTest::newRow("header line that never ends") << ok + line_of(max_header_line + 3, "X-Pad: ") << false << head;
        QTest::newRow("head one byte over the cap") << head_of_size(max_response_head + 1) + "{}" << true << head;
        // One such head is only 25 bytes, but 3000 of them make 75,000, so the cap has to hold for
        // the sum of all heads.
        QTest::newRow("interim heads over the cap")
            << QByteArray("HTTP/1.1 100 Continue\r\n\r\n").repeated(3000) + ok + "\r\n{}" << true << head;
        // Lines of 1000 bytes pass one by one; the 70,000 bytes together are what breaks the cap.
        QTest::newRow("trailer over the head's cap") << chunked + "0\r\n" + header_lines(70) + "\r\n" << false << head;
        // A chunk's size line, extension included, is held to the header line's cap and reports
        // the head's fault, though it stands in the body.
        QTest::newRow("chunk line that never ends") << chunked + line_of(max_header_line + 3, "1;") << false << head;

        QTest::newRow("body over the cap by length")
            << ok + "Content-Length: " + QByteArray::number(body_cap + 1) + "\r\n\r\n" + QByteArray(body_cap + 1, 'x')
            << false << body;
        QTest::newRow("body over the cap to the end") << ok + "\r\n" + QByteArray(body_cap + 1, 'x') << false << body;
        // Hex 80001 is 524,289, which with the first chunk's 524,288 is one byte over body_cap. No
        // data of the second chunk is sent, so its size line has to be enough for the fault.
        QTest::newRow("chunks over the cap") << chunked + "80000\r\n" + QByteArray(body_cap / 2, 'x') + "\r\n80001\r\n"
                                             << false << body;
        // Sixteen hex digits fill 64 bits and this size has more. It must count as too large,
        // neither wrapping round to a small size nor passing for malformed.
        QTest::newRow("chunk size too large for 64 bits") << chunked + "fffffffffffffffffffff\r\n" << false << body;

        QTest::newRow("nothing at all") << QByteArray() << true << truncated;
        QTest::newRow("closed in the status line") << QByteArray("HTTP/1.1 20") << true << truncated;
        QTest::newRow("closed in the head") << ok + "Content-Type: appl" << true << truncated;
        // An interim head is no answer, so even a complete one leaves the response truncated.
        QTest::newRow("closed after an interim head")
            << QByteArray("HTTP/1.1 100 Continue\r\n\r\n") << true << truncated;
        QTest::newRow("closed in a body of known length") << ok + "Content-Length: 5\r\n\r\nhell" << true << truncated;
        QTest::newRow("closed in a chunk") << chunked + "5\r\nhel" << true << truncated;
        QTest::newRow("closed before the last chunk") << chunked + "2\r\n{}\r\n" << true << truncated;
        // The last chunk has come, but not the empty line that ends the trailer, so the response
        // is still unfinished.
        QTest::newRow("closed in the trailer") << chunked + "0\r\nX-Sum: 1\r\n" << true << truncated;
    }

    void refuses_response()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, closed);
        QFETCH(QString, fault);

        for (const qsizetype piece : pieces) {
            const Reading reading = read_in_pieces(bytes, closed, piece);
            QCOMPARE(reading.fault, fault);
            QVERIFY(!reading.done);
            QVERIFY(reading.body.isEmpty()); // nothing of a failed response is kept
        }
    }

    // A refused response keeps no more than its caps, however much follows.
    void keeps_nothing_after_a_fault()
    {
        HttpResponseReader reader(body_cap);
        const QByteArray start = "HTTP/1.1 200 ";
        reader.take(std::string_view(start.constData(), static_cast<std::size_t>(start.size())));
        // The 100 pieces make 6,553,600 bytes without a line feed, so the status line begun above
        // never ends and has_head must stay false.
        const std::string flood(64 * 1024, 'O');
        for (int i = 0; i < 100; ++i)
            reader.take(flood);
        QCOMPARE(fault_name(reader.fault()), QStringLiteral("HeadTooLarge"));
        QVERIFY(!reader.has_head());
        QVERIFY(reader.body().empty());
    }

    void gives_headers_of_the_final_head()
    {
        HttpResponseReader reader(body_cap);
        // Both heads carry a Location in different letter case. Only that of the 302 may be left,
        // so headers of an interim head have to be dropped before the final head is read.
        const std::string_view bytes = "HTTP/1.1 103 Early Hints\r\nLocation: /early\r\n\r\n"
                                       "HTTP/1.1 302 Found\r\nlocation:   /version.json \r\n"
                                       "X-Folded: a\r\n\tb\r\nContent-Length: 99999999999999999999999\r\n\r\n";
        reader.take(bytes);

        QVERIFY(reader.has_head());
        QCOMPARE(reader.status(), 302);
        // QVERIFY leaves the test when the header is absent, so the dereference below is reached
        // only with a value. The lookup ignores case, and the blanks around the value are gone.
        QVERIFY(reader.header("LOCATION"));
        QCOMPARE(*reader.header("LOCATION"), std::string("/version.json"));
        QVERIFY(reader.header("x-folded"));
        // The line end and the tab of the folded line become a single blank.
        QCOMPARE(*reader.header("x-folded"), std::string("a b"));
        QVERIFY(!reader.header("Set-Cookie"));
        // The number does not fit 64 bits and is held at the largest value instead of wrapping. It
        // is far over body_cap, yet status and headers stay readable, so a redirect can be
        // followed whatever length its body declares.
        QCOMPARE(reader.declared_length(), std::optional<std::uint64_t>(std::numeric_limits<std::uint64_t>::max()));
        QVERIFY(!reader.done());
    }
};

// Runs the tests under a QCoreApplication, so no display is needed. As the Q_OBJECT class is
// defined in a .cpp file, moc's output has to be included after it.
QTEST_GUILESS_MAIN(HttpResponseTest)
#include "test_http_response.moc"
