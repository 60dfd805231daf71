#pragma once

#include "core/json.h"
#include "reports/pdf_report.h"

#include <QList>
#include <QString>

class QAbstractItemModel;
class QTableView;
class QWidget;

// The table exports read a model: the headings from its horizontal header
// data, each cell's text from Qt::DisplayRole and, where the model hands
// it out, the cell's stored number from StoredValueRole (window/table_roles.h),
// for the rows given by their numbers, in the order given.

// Asks for a target with the save-file dialog and writes the rows of the
// model as Excel-compatible CSV: stored numbers with a decimal comma, other
// cells as shown (edits included). A cancelled dialog ends it silently; a
// failed write is reported and leaves any earlier file whole.
void export_table_csv(QWidget *parent, const QAbstractItemModel *model, const QList<int> &rows,
                      const QString &default_name = QStringLiteral("rapor.csv"));

// Asks for a target, proposing `csv_name` (the name the table's CSV export
// proposes) with ".pdf" in place of ".csv", and writes the rows as a PDF
// report: `report` gives the title, the company name, the number columns,
// the total line and the picture; the model's headings, the rows and today's
// date take the place of the rest. Stored numbers are printed in Turkish form
// and right-aligned. The window shows the wait cursor while the report is
// made and written. Cancel and failure as above.
void export_table_pdf(QWidget *parent, const QAbstractItemModel *model, const QList<int> &rows, PdfReport report,
                      const QString &csv_name = QStringLiteral("rapor.csv"));

// Asks for a target, proposing `default_name`, and writes `report` as a PDF
// document as it stands. Wait cursor, cancel and failure as above.
void export_pdf_report(QWidget *parent, const PdfReport &report, const QString &default_name);

// The rows a view shows, top to bottom: every row of its model that is not
// hidden (by a search, say).
QList<int> shown_rows(const QTableView *view);

// The exports above of what `view` shows: its model's rows that it does not
// hide.
void export_table_csv(QWidget *parent, const QTableView *view,
                      const QString &default_name = QStringLiteral("rapor.csv"));
void export_table_pdf(QWidget *parent, const QTableView *view, PdfReport report,
                      const QString &csv_name = QStringLiteral("rapor.csv"));

// Asks for a target, proposing `default_name`, and writes `text` as a PDF
// of running text, one paragraph per line, under the title, company name
// and today's date that `report` gives (a draft kept as a file). Cancel and
// failure as above.
void export_text_pdf(QWidget *parent, PdfReport report, const QString &text, const QString &default_name);

// Asks for a target and writes the printable HTML report of `title` and
// `lines`, to be opened in a browser and printed to PDF. Cancel and failure
// as above.
void export_simple_pdf(QWidget *parent, const QString &title, const QList<Json> &lines,
                       const QString &default_name = QStringLiteral("rapor.html"));

// The save dialog for a file the user writes out: it opens in the folder
// that `kind` of file ("csv", "pdf", "html", "backup") was last written to
// while the program runs (while that folder is there), proposing `name`.
// Empty when the user cancels.
QString ask_for_target(QWidget *parent, const QString &caption, const QString &name, const QString &filter,
                       const QString &kind);
