#include "reports/table_exports.h"

#include "reports/export.h"
#include "reports/pdf_report.h"
#include "window/export_row.h"
#include "window/main_window.h"

#include <QAbstractItemModel>
#include <QTableView>

#include <utility>

namespace {

QList<int> columns_headed(const QTableView *table, const QStringList &headings)
{
    QList<int> columns;
    const QAbstractItemModel *model = table->model();
    for (int column = 0; model && column < model->columnCount(); ++column)
        if (headings.contains(model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString()))
            columns.append(column);
    return columns;
}

PdfReport report_of(const Main &main, const QTableView *table, const PdfDescription &pdf)
{
    PdfReport report;
    report.title = pdf.title;
    report.company = report_company_name(main.d);
    report.number_columns = columns_headed(table, pdf.number_columns);
    if (pdf.total_line)
        report.total_line = pdf.total_line();
    if (pdf.picture)
        report.picture = pdf.picture();
    return report;
}

} // namespace

QHBoxLayout *add_table_exports(QVBoxLayout *layout, Main &main, QTableView *table, const QString &csv_name,
                               PdfDescription pdf)
{
    return add_export_row(
        layout, [&main, table, csv_name] { export_table_csv(&main, table, csv_name); },
        [&main, table, csv_name, pdf = std::move(pdf)] {
            export_table_pdf(&main, table, report_of(main, table, pdf), csv_name);
        });
}
