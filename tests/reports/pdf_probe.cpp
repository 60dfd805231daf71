/*
 * Reads PDF files back for tests by running the poppler command-line tools and parsing what they
 * print. Each query goes through one runner, which hands back the tool's output, or nothing plus a
 * message in the caller's error string. Plain text is searched line by line for document facts and
 * image counts, while the XHTML word list becomes pages of positioned words that are then grouped
 * into lines. Errors don't stop the parsing: a failed run yields default or empty results, so
 * callers have to look at the error string.
 */
#include "tests/reports/pdf_probe.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <algorithm>

namespace {

// A tool started through run_tool has to be listed here. Its absence is reported by
// missing_pdf_tools(), which would return an empty message for an unlisted one, and the failure
// would look like a success.
const QStringList tools = {QStringLiteral("pdfinfo"), QStringLiteral("pdftotext"), QStringLiteral("pdfimages")};

// The tool's standard output; empty with `error` set when it can't run or
// fails. The output goes to a file of its own, read once the tool has ended:
// nothing of it stays behind in a pipe. The run is waited for however long
// it takes on a busy machine (the test's own time-out bounds it): a tool
// stopped at a deadline leaves a cut-off document.
QByteArray run_tool(const QString &tool, const QStringList &arguments, QString *error)
{
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty()) {
        if (error)
            *error = missing_pdf_tools();
        return {};
    }
    // The directory is deleted on return, so the output has to be read into memory before then.
    QTemporaryDir scratch;
    const QString output = scratch.filePath(QStringLiteral("output"));
    QProcess process;
    process.setStandardOutputFile(output);
    process.start(program, arguments);
    const bool finished = process.waitForStarted(-1) && process.waitForFinished(-1);
    if (!finished || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        // Only standard output was redirected, so what the tool wrote to standard error is still
        // held by the process and can go into the message.
        if (error)
            *error = tool
                + QStringLiteral(" failed (%1, exit code %2): ").arg(process.errorString()).arg(process.exitCode())
                + QString::fromLocal8Bit(process.readAllStandardError());
        return {};
    }
    QFile file(output);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = tool + QStringLiteral(": its output can't be read: ") + file.errorString();
        return {};
    }
    return file.readAll();
}

// Page 3 gives "-f 3 -l 3"; zero or a negative number gives no arguments, which means the whole
// document.
QStringList page_range(int page)
{
    if (page <= 0)
        return {};
    return {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"), QString::number(page)};
}

QList<PdfLine> lines_of(QList<PdfWord> words)
{
    // Grouping below compares a word with the last line only, so words of one baseline must be
    // neighbours first.
    std::stable_sort(words.begin(), words.end(),
                     [](const PdfWord &a, const PdfWord &b) { return a.box.bottom() < b.box.bottom(); });
    QList<PdfLine> lines;
    for (const PdfWord &word : words) {
        // Boxes of one font size on one baseline end within a fraction of a
        // point of each other.
        if (lines.isEmpty() || std::abs(lines.back().box.bottom() - word.box.bottom()) > 0.5)
            lines.append(PdfLine{});
        // The united box's bottom is that of the latest word, so bottoms of 100.0, 100.4 and 100.8
        // share a line, and 101.4 starts another.
        lines.back().words.append(word);
        lines.back().box = lines.back().box.isNull() ? word.box : lines.back().box.united(word.box);
    }
    for (PdfLine &line : lines) {
        std::stable_sort(line.words.begin(), line.words.end(),
                         [](const PdfWord &a, const PdfWord &b) { return a.box.left() < b.box.left(); });
        QStringList texts;
        for (const PdfWord &word : line.words)
            texts.append(word.text);
        line.text = texts.join(QLatin1Char(' '));
    }
    // Lines were made in order of their bottoms. One spanning 10 to 30 came after one spanning 15
    // to 25, but starts higher and so moves before it.
    std::stable_sort(lines.begin(), lines.end(),
                     [](const PdfLine &a, const PdfLine &b) { return a.box.top() < b.box.top(); });
    return lines;
}

// A missing or malformed attribute counts as 0.
double number_attribute(const QXmlStreamReader &xml, const char *name)
{
    return xml.attributes().value(QLatin1String(name)).toDouble();
}

} // namespace

QString missing_pdf_tools()
{
    QStringList missing;
    for (const QString &tool : tools)
        if (QStandardPaths::findExecutable(tool).isEmpty())
            missing.append(tool);
    if (missing.isEmpty())
        return {};
    return missing.join(QStringLiteral(", "))
        + QStringLiteral(" not found: poppler-utils is missing (tools/setup.sh test installs it)");
}

PdfInfo pdf_info(const QString &path, QString *error)
{
    const QString text = QString::fromUtf8(run_tool(QStringLiteral("pdfinfo"), {path}, error));
    PdfInfo info;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        // Cuts at the first colon only, so a title such as "A: B" stays whole.
        const QString value = line.section(QLatin1Char(':'), 1).trimmed();
        if (line.startsWith(QStringLiteral("Pages:")))
            info.pages = value.toInt();
        else if (line.startsWith(QStringLiteral("Title:")))
            info.title = value;
        else if (line.startsWith(QStringLiteral("Page size:"))) {
            // From "595.276 x 841.89 pts (A4)" this takes 595.276 and 841.89; without a match the
            // size keeps its default.
            const QRegularExpressionMatch size =
                QRegularExpression(QStringLiteral("([0-9.]+) x ([0-9.]+) pts")).match(value);
            if (size.hasMatch())
                info.page_size = QSizeF(size.captured(1).toDouble(), size.captured(2).toDouble());
        }
    }
    return info;
}

QString pdf_text(const QString &path, int page, QString *error)
{
    // The final "-" sends the text to standard output, where run_tool collects it.
    const QStringList arguments =
        QStringList{QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8")} + page_range(page)
        + QStringList{path, QStringLiteral("-")};
    return QString::fromUtf8(run_tool(QStringLiteral("pdftotext"), arguments, error));
}

// Pass an empty error string: a parsing error is not written over text already there. Pages read
// before such an error are still returned.
QList<PdfPage> pdf_pages(const QString &path, QString *error)
{
    const QByteArray xhtml = run_tool(
        QStringLiteral("pdftotext"),
        {QStringLiteral("-bbox"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")}, error);
    QList<PdfPage> pages;
    QXmlStreamReader xml(xhtml);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("page")) {
            pages.append(PdfPage{});
            pages.back().size = QSizeF(number_attribute(xml, "width"), number_attribute(xml, "height"));
        } else if (xml.name() == QLatin1String("word") && !pages.isEmpty()) {
            // The box is read before the text, because readElementText() moves on to the end tag,
            // where these attributes are gone.
            const QPointF top_left(number_attribute(xml, "xMin"), number_attribute(xml, "yMin"));
            const QPointF bottom_right(number_attribute(xml, "xMax"), number_attribute(xml, "yMax"));
            pages.back().words.append({xml.readElementText(), QRectF(top_left, bottom_right)});
        }
    }
    // A failed run has said why already; its empty output is no reason.
    if (xml.hasError() && error && error->isEmpty())
        *error = QStringLiteral("pdftotext -bbox gave no readable page list: ") + xml.errorString();
    // lines_of sorts a copy, so the page's words keep the order pdftotext gave them.
    for (PdfPage &page : pages)
        page.lines = lines_of(page.words);
    return pages;
}

// Words are joined by single spaces, so the prefix may span several. The topmost match wins, and
// the pointer is good only as long as the page's lines are left alone.
const PdfLine *PdfPage::line_starting(const QString &text) const
{
    for (const PdfLine &line : lines)
        if (line.text.startsWith(text))
            return &line;
    return nullptr;
}

// Matches a whole word exactly; of duplicates, the first in pdftotext's order is returned.
const PdfWord *PdfPage::word(const QString &text) const
{
    for (const PdfWord &candidate : words)
        if (candidate.text == text)
            return &candidate;
    return nullptr;
}

QList<int> pdf_images_per_page(const QString &path, QString *error)
{
    const int pages = pdf_info(path, error).pages;
    const QString list =
        QString::fromUtf8(run_tool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), path}, error));
    // Index 0 is page 1, and a page without images keeps its 0. If pdfinfo failed there are no
    // pages and the list is empty.
    QList<int> counts(pages, 0);
    // Two heading lines, then one line per image starting with its page.
    const QStringList lines = list.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (qsizetype i = 2; i < lines.size(); ++i) {
        // The columns are padded with blanks; without simplified() a leading one would make the
        // first field empty. Text that is no number becomes 0 and is dropped by the range check.
        const int page = lines[i].simplified().section(QLatin1Char(' '), 0, 0).toInt();
        if (page >= 1 && page <= pages)
            ++counts[page - 1];
    }
    return counts;
}
