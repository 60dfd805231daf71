#pragma once

#include "core/json.h"

#include <QByteArray>
#include <QDate>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

class WorkProgress;

// A table report as a PDF document.
struct PdfReport {
    QString title;
    QString company;           // the first line of the first page; none when empty
    QString filter_line;       // under the title: the search that chose the rows; none when empty
    QDate date;                // shown as "Rapor tarihi: dd.MM.yyyy"
    QStringList headings;      // one per column
    QList<QStringList> rows;   // cell texts, one per column; missing cells are empty
    QList<int> number_columns; // right-aligned columns, by index
    QString total_line;        // after the last row; none when empty
    QImage picture;            // on the first page above the table; none when null
    QStringList notes;         // lines under the report date, one each
    // After the total line, side by side: a box per role ("Hazırlayan") with
    // room for a name and a signature above its rule.
    QStringList signatures;
    // The rows are the lines of a running text (a draft), not a table: no
    // heading band, no stripes.
    bool plain_text = false;
};

// The PDF document of `report`: A4, portrait when the columns fit and
// landscape otherwise. The first page starts with the company name, the
// title, the filter line, the report date, the notes and the picture; the table's headings stand at the
// top of every page, long cells wrap (a word longer than its column breaks
// anywhere, a row taller than a page goes on over the next), and every page
// ends with "Sayfa k / n". The total line and the signature block stay
// together after the last row. The fonts are embedded, so every letter of the
// texts stays text in the document.
//
// Needs a QGuiApplication; may run on any thread. The table is measured and
// paginated once; the pages of a long table are then painted in parts on
// threads of their own, side by side, and joined into one document (see
// pdf_report_bytes_in_parts). Empty when Qt's painter can't make the document. With `progress`, three steps per row (measured,
// cut into lines, painted); a cancelled progress stops the work and gives
// empty bytes.
QByteArray pdf_report_bytes(const PdfReport &report, WorkProgress *progress = nullptr);

// The same document, its pages painted in `parts` parts side by side (no
// more parts than pages) and joined into one; each part has fonts of its
// own. pdf_report_bytes makes a part for every 40 pages, at most one per
// processor and at most four. `parts` 0 chooses so as well.
QByteArray pdf_report_bytes_in_parts(const PdfReport &report, int parts, WorkProgress *progress = nullptr);

// The company name a report carries: the stored "Firma Adı" of the document's
// "company" object as the company page shows it; empty when there is none or
// it holds blanks only.
QString report_company_name(const Json &document);
