/*
 * Builds the HTML report as one string and turns it into bytes at the end. Stored values become
 * display texts first, then each line is escaped, joined into the box of the fixed page, encoded
 * as UTF-8 and given the wanted line ends. Both public overloads take this one path, so they
 * differ only in how a line gets its text.
 */
#include "reports/html_report.h"

#include "core/display_text.h"
#include "core/identity.h"
#include "core/line_end.h"

namespace {

// Both arguments go in as markup: `body` must arrive escaped, with its "<br>" tags already in
// place.
QString report_page(const QString &title, const QString &body)
{
    const QStringList page = {
        QStringLiteral("<!doctype html>"),
        QStringLiteral("<html lang=\"tr\">"),
        QStringLiteral("<head>"),
        QStringLiteral("<meta charset=\"utf-8\">"),
        QStringLiteral("<title>") + title + QStringLiteral("</title>"),
        QStringLiteral("<style>"),
        QStringLiteral("body { font-family: Arial, sans-serif; padding: 32px; color: #111827; }"),
        QStringLiteral("h1 { color: #f97316; }"),
        QStringLiteral(".box { border:1px solid #ddd; padding:16px; border-radius:10px; margin:12px 0; }"),
        QStringLiteral(".footer { margin-top:40px; color:#666; font-size:12px; }"),
        QStringLiteral("</style>"),
        QStringLiteral("</head>"),
        QStringLiteral("<body>"),
        QStringLiteral("<h1>") + title + QStringLiteral("</h1>"),
        QStringLiteral("<div class=\"box\">") + body + QStringLiteral("</div>"),
        QStringLiteral("<div class=\"footer\">") + COMPANY + QStringLiteral(" \u2022 ") + APP
            + QStringLiteral("</div>"),
        QStringLiteral("</body>"),
        QStringLiteral("</html>"),
    };
    return page.join(QLatin1Char('\n'));
}

// CR LF, a lone CR and a lone LF each count as one line break, so a text
// that already holds CR LF doesn't come out with a doubled CR.
QByteArray with_line_ends(const QByteArray &utf8, std::string_view line_end)
{
    QByteArray out;
    out.reserve(utf8.size());
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const char c = utf8[i];
        if (c == '\r' || c == '\n') {
            // Steps over the LF of a pair: "a\r\nb" gives one line end, "a\n\rb" two. The bounds
            // test covers a CR as the last byte.
            if (c == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n')
                ++i;
            out.append(line_end.data(), static_cast<qsizetype>(line_end.size()));
        } else {
            out.append(c);
        }
    }
    return out;
}

} // namespace

QString escape_html_text(const QString &text)
{
    QString escaped = text;
    // The ampersand has to go first; after the others it would turn the "&lt;" made from "<" into
    // "&amp;lt;".
    escaped.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
    escaped.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
    escaped.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
    return escaped;
}

QByteArray html_report_bytes(const QString &title, const QStringList &lines)
{
    QStringList escaped;
    escaped.reserve(lines.size());
    for (const QString &line : lines)
        escaped.append(escape_html_text(line));
    // Joined after escaping, so the "<br>" tags stay markup while one typed in a line shows as
    // text. No lines leave an empty box.
    const QString page = report_page(title, escaped.join(QStringLiteral("<br>")));
    // Line ends are replaced in the encoded bytes; in UTF-8 no byte of a multi-byte character
    // equals CR or LF, so letters such as "ş" aren't split.
    return with_line_ends(page.toUtf8(), line_end());
}

QByteArray html_report_bytes(const QString &title, const QList<Json> &lines)
{
    QStringList texts;
    texts.reserve(lines.size());
    for (const Json &line : lines)
        texts.append(display_text(line));
    return html_report_bytes(title, texts);
}
