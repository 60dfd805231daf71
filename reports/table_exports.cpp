/*
 * Adds a table's CSV and PDF export buttons to a page and gathers what the PDF says around the
 * table. The callbacks of the description run only at a click, so title, total, picture, search
 * and file name follow the state of that moment. The main window and the table are captured by
 * reference and by pointer, so both must outlive the buttons' actions.
 */
#include "reports/table_exports.h"

#include "core/projects.h"
#include "reports/export.h"
#include "reports/pdf_report.h"
#include "window/export_row.h"
#include "window/main_window.h"

#include <QAbstractItemModel>
#include <QTableView>

#include <utility>

namespace {

// The indexes of the model's columns whose display heading is in `headings`, in model order. A
// heading that no column has is passed over, and a table without a model gives an empty list.
QList<int> columns_headed(const QTableView *table, const QStringList &headings)
{
    QList<int> columns;
    const QAbstractItemModel *model = table->model();
    for (int column = 0; model && column < model->columnCount(); ++column)
        if (headings.contains(model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString()))
            columns.append(column);
    return columns;
}

// "Arama: “beton” · 2 / 6 satır": the text searched for, the rows shown and
// all rows.
QString search_line(const PdfSearch &search, qsizetype shown)
{
    return QStringLiteral("Arama: “%1” · %2 / %3 satır").arg(search.text).arg(shown).arg(search.total_rows);
}

QString project_of(const PdfDescription &pdf) { return pdf.project ? pdf.project() : QString(); }

// "kesif_metraj.csv" of the project "Kadıköy Konut Projesi":
// "kesif_metraj_kadikoy_konut_projesi.csv".
QString name_with_project(const QString &file_name, const QString &project)
{
    const QString part = file_name_part(project);
    if (part.isEmpty())
        return file_name;
    // The project goes before the last dot only: "a.b.csv" with the part "x" becomes "a.b_x.csv".
    // A name without a dot gets it at its end.
    const qsizetype dot = file_name.lastIndexOf(QLatin1Char('.'));
    const qsizetype at = dot < 0 ? file_name.size() : dot;
    return file_name.left(at) + QLatin1Char('_') + part + file_name.mid(at);
}

// Fills in what surrounds the table; headings, rows and date are left unset here. `shown` is the
// number of rows being exported and appears only in the search line.
PdfReport report_of(const Main &main, const QTableView *table, const PdfDescription &pdf, qsizetype shown)
{
    PdfReport report;
    const QString project = project_of(pdf);
    report.title = project.isEmpty() ? pdf.title : pdf.title + QStringLiteral(" — ") + project;
    report.company = report_company_name(main.d);
    report.number_columns = columns_headed(table, pdf.number_columns);
    if (pdf.total_line)
        report.total_line = pdf.total_line();
    if (pdf.picture)
        report.picture = pdf.picture();
    // Two things can be missing: the callback itself, or a search in its answer. Either way
    // filter_line stays empty and the report has no such line.
    if (pdf.search)
        if (const std::optional<PdfSearch> search = pdf.search())
            report.filter_line = search_line(*search, shown);
    return report;
}

} // namespace

QHBoxLayout *add_table_exports(QVBoxLayout *layout, Main &main, QTableView *table, const QString &csv_name,
                               PdfDescription pdf)
{
    // Copied before `pdf` is moved into the second lambda. The order in which the two arguments
    // are made isn't fixed, so the first lambda must not read from `pdf` itself.
    const auto project = pdf.project;
    return add_export_row(
        layout,
        [&main, table, csv_name, project] {
            export_table_csv(&main, table, name_with_project(csv_name, project ? project() : QString()));
        },
        [&main, table, csv_name, pdf = std::move(pdf)] {
            // The rows are taken once per click, so the count in the search line matches the rows
            // handed to the export.
            const QList<int> rows = shown_rows(table);
            export_table_pdf(&main, table->model(), rows, report_of(main, table, pdf, rows.size()),
                             name_with_project(csv_name, project_of(pdf)));
        });
}
