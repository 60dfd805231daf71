/*
 * Checks the HTML report byte for byte. A data row supplies a title and lines, html_report_bytes
 * builds the page, and the result is compared with one assembled here from page_lines and joined.
 * The line end is a process-wide setting that the page builder picks up, so a test sets it before
 * building the page and init puts it back before the next row. The escaping tests look at the box
 * line alone, which they find by its fixed place in the page.
 */
#include "core/line_end.h"
#include "reports/html_report.h"

#include <QtTest>

#include <string>

namespace {

// The report page, line by line, for a title and the contents of the box.
QList<QByteArray> page_lines(const QByteArray &title, const QByteArray &box)
{
    // The title goes in twice, in the head and as the heading. The box stands at index 14 of 18
    // entries, and the tests that split a page count on both numbers, so a line added here changes
    // them too. Letters outside ASCII are spelled as UTF-8 bytes because the comparison is between
    // raw bytes.
    return {
        "<!doctype html>",
        "<html lang=\"tr\">",
        "<head>",
        "<meta charset=\"utf-8\">",
        "<title>" + title + "</title>",
        "<style>",
        "body { font-family: Arial, sans-serif; padding: 32px; color: #111827; }",
        "h1 { color: #f97316; }",
        ".box { border:1px solid #ddd; padding:16px; border-radius:10px; margin:12px 0; }",
        ".footer { margin-top:40px; color:#666; font-size:12px; }",
        "</style>",
        "</head>",
        "<body>",
        "<h1>" + title + "</h1>",
        "<div class=\"box\">" + box + "</div>",
        "<div class=\"footer\">Brelvok \xE2\x80\xA2 Tarvelo</div>",
        "</body>",
        "</html>",
    };
}

// Puts the line end between lines only, so three lines get two line ends and the expected page
// stops right after its last tag, with no break at the end.
QByteArray joined(const QList<QByteArray> &lines, const QByteArray &line_end)
{
    QByteArray out;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            out += line_end;
        out += lines[i];
    }
    return out;
}

} // namespace

class TestHtmlReport : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each data row, so a CRLF left by one row can't reach the next. The
    // tests that split the page at '\n' depend on it.
    void init() { set_line_end("\n"); }
    void cleanupTestCase() { set_line_end("\n"); }

    void writes_the_whole_page_with_platform_line_ends_data();
    void writes_the_whole_page_with_platform_line_ends();
    void escapes_and_joins_the_lines_data();
    void escapes_and_joins_the_lines();
    void shows_stored_values_as_text();
};

void TestHtmlReport::writes_the_whole_page_with_platform_line_ends_data()
{
    QTest::addColumn<QByteArray>("line_end");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QList<QByteArray>>("expected");

    for (const QByteArray &eol : {QByteArray("\n"), QByteArray("\r\n")}) {
        // The line end goes into the row name because both passes add the same five cases, and a
        // failure should tell which pass it came from.
        const QByteArray tag = eol == "\n" ? "LF" : "CRLF";
        QTest::newRow(tag + ": report of two lines")
            << eol << QStringLiteral("Teklif Raporu")
            << QStringList{QStringLiteral("Toplam teklif sayısı: 3"), QStringLiteral("Rapor tarihi: 05.03.2026")}
            << page_lines("Teklif Raporu", "Toplam teklif say\xC4\xB1s\xC4\xB1: 3<br>Rapor tarihi: 05.03.2026");
        QTest::newRow(tag + ": no lines leave the box empty")
            << eol << QStringLiteral("Boş") << QStringList{} << page_lines("Bo\xC5\x9F", "");
        QTest::newRow(tag + ": title is not escaped")
            << eol << QStringLiteral("A < B & \"C\" > D") << QStringList{QStringLiteral("x")}
            << page_lines("A < B & \"C\" > D", "x");
        // Each break inside the title or a line, whatever its form, comes
        // out as the platform's one line end.
        QTest::newRow(tag + ": breaks inside title and lines")
            << eol << QStringLiteral("Üst\nAlt")
            << QStringList{QStringLiteral("bir\r\niki"), QStringLiteral("\r\ndört")}
            << page_lines("\xC3\x9Cst" + eol + "Alt", "bir" + eol + "iki<br>" + eol + "d\xC3\xB6rt");
        QTest::newRow(tag + ": a lone CR is a line break too")
            << eol << QStringLiteral("T") << QStringList{QStringLiteral("a\rb")} << page_lines("T", "a" + eol + "b");
    }
}

void TestHtmlReport::writes_the_whole_page_with_platform_line_ends()
{
    QFETCH(QByteArray, line_end);
    QFETCH(QString, title);
    QFETCH(QStringList, lines);
    QFETCH(QList<QByteArray>, expected);

    // The size is passed on explicitly, so the string takes exactly the bytes of the column: one
    // for LF, two for CRLF. It has to be set before the page is built on the next line.
    set_line_end(std::string(line_end.constData(), static_cast<std::size_t>(line_end.size())));
    const QByteArray page = html_report_bytes(title, lines);
    QCOMPARE(page, joined(expected, line_end));
    QVERIFY(!page.startsWith("\xEF\xBB\xBF"));
}

void TestHtmlReport::escapes_and_joins_the_lines_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QByteArray>("box");

    QTest::newRow("less, ampersand, greater")
        << QStringList{QStringLiteral("a < b & c > d")} << QByteArray("a &lt; b &amp; c &gt; d");
    // An ampersand is escaped whatever follows it, so text that already looks like an entity reads
    // on the page just as it was typed.
    QTest::newRow("an existing entity is escaped again")
        << QStringList{QStringLiteral("&amp; &lt;")} << QByteArray("&amp;amp; &amp;lt;");
    QTest::newRow("quotes stay") << QStringList{QStringLiteral("\"x\" 'y'")} << QByteArray("\"x\" 'y'");
    QTest::newRow("a markup line is shown, not run") << QStringList{QStringLiteral("<script>alert(1)</script>")}
                                                     << QByteArray("&lt;script&gt;alert(1)&lt;/script&gt;");
    QTest::newRow("joined without a break before or after")
        << QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")} << QByteArray("a<br>b<br>c");
    // Two empty lines still give one separator, as n lines give n - 1 of them.
    QTest::newRow("empty lines keep their place") << QStringList{QString(), QString()} << QByteArray("<br>");
    QTest::newRow("a literal <br> in a line is escaped")
        << QStringList{QStringLiteral("a<br>b")} << QByteArray("a&lt;br&gt;b");
}

void TestHtmlReport::escapes_and_joins_the_lines()
{
    QFETCH(QStringList, lines);
    QFETCH(QByteArray, box);

    // None of the inputs holds a break, so cutting at '\n' gives exactly the page's own lines. The
    // size is checked first, which keeps index 14 in range and on the box.
    const QList<QByteArray> page = html_report_bytes(QStringLiteral("R"), lines).split('\n');
    QCOMPARE(page.size(), 18);
    QCOMPARE(page[14], "<div class=\"box\">" + box + "</div>");
}

void TestHtmlReport::shows_stored_values_as_text()
{
    // Stored values come in as Json here, not as strings. The whole number 3 stays "3", the
    // floating 12.0 keeps its decimal, and strings appear without quotes but still escaped.
    const QList<Json> lines = {Json(3), Json(12.0), Json(0.1), Json("a<b"), Json("Tutar: 1.250")};
    const QList<QByteArray> page = html_report_bytes(QStringLiteral("R"), lines).split('\n');
    QCOMPARE(page.size(), 18);
    QCOMPARE(page[14], QByteArray("<div class=\"box\">3<br>12.0<br>0.1<br>a&lt;b<br>Tutar: 1.250</div>"));
}

QTEST_APPLESS_MAIN(TestHtmlReport)
#include "test_html_report.moc"
