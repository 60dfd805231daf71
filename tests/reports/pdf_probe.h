#pragma once

#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

// A written PDF as poppler's tools (pdfinfo, pdftotext, pdfimages) read it:
// what a reader of the file gets out of it. Each call returns empty results
// and says why in `error` when a tool is missing or fails.

// Which of the tools are missing, with a hint where they come from; empty
// when all are there.
QString missing_pdf_tools();

struct PdfInfo {
    int pages = 0;
    QSizeF page_size; // of the first page, in points
    QString title;
};
PdfInfo pdf_info(const QString &path, QString *error = nullptr);

// The text of one page (counted from 1), or of all pages when `page` is 0,
// laid out as it stands on the page (pdftotext -layout).
QString pdf_text(const QString &path, int page = 0, QString *error = nullptr);

// A word and its box on the page, in points from the top left corner.
struct PdfWord {
    QString text;
    QRectF box;
};

// The words of one page joined into lines: words whose boxes share their
// baseline, left to right, the lines from top to bottom. A table's row is one
// line holding the texts of all its cells.
struct PdfLine {
    QString text; // the words joined by single blanks
    QRectF box;
    QList<PdfWord> words;
};

struct PdfPage {
    QSizeF size;
    QList<PdfWord> words;
    QList<PdfLine> lines;
    // The first line whose text is `text` or starts with it; null when none.
    const PdfLine *line_starting(const QString &text) const;
    // The first word that is `text`; null when none.
    const PdfWord *word(const QString &text) const;
};
QList<PdfPage> pdf_pages(const QString &path, QString *error = nullptr);

// The number of images drawn on each page, first page first.
QList<int> pdf_images_per_page(const QString &path, QString *error = nullptr);
