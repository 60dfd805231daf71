#pragma once

#include "core/json.h"
#include "reports/pdf_report.h"

#include <QList>
#include <QString>

class QTableView;
class QWidget;

// Asks for a target with the save-file dialog and writes the table as it
// stands on screen (headings and cells, edits included) as Excel-compatible
// CSV. A cancelled dialog ends it silently; a failed write is reported and
// leaves any earlier file whole.
void export_table_csv(QWidget *parent, QTableView *table,
                      const QString &default_name = QStringLiteral("rapor.csv"));

// Asks for a target, proposing `csv_name` (the name the table's CSV export
// proposes) with ".pdf" in place of ".csv", and writes the table as it stands
// on screen as a PDF report: `report` gives the title, the company name, the
// number columns, the total line and the picture; the table's headings, its
// rows and today's date take the place of the rest. Rows hidden by a search
// are left out, as in the CSV. The window shows the wait cursor while the
// report is made and written. Cancel and failure as above.
void export_table_pdf(QWidget *parent, QTableView *table, PdfReport report,
                      const QString &csv_name = QStringLiteral("rapor.csv"));

// Asks for a target and writes the printable HTML report of `title` and
// `lines`, to be opened in a browser and printed to PDF. Cancel and failure
// as above.
void export_simple_pdf(QWidget *parent, const QString &title, const QList<Json> &lines,
                       const QString &default_name = QStringLiteral("rapor.html"));
