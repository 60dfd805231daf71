/*
 * Builds a page's export buttons and wires them to the table exports. A click works on the table
 * as it then stands: the CSV button passes it straight on, while the PDF button first has
 * report_of assemble a fresh PdfReport from the description captured with the button. Headings,
 * rows and date are left for export_table_pdf to fill in.
 */
#include "reports/export_row.h"

#include "reports/export.h"
#include "reports/pdf_report.h"
#include "window/main_window.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <utility>

namespace {

QPushButton *csv_button(Main &main, QTableWidget *table, const QString &csv_name)
{
    auto *button = new QPushButton(QStringLiteral("Excel CSV Çıktı"));
    // `main` is the context object, so the connection ends with it; `table` is captured as a bare
    // pointer and must live as long as the button can be clicked.
    QObject::connect(button, &QPushButton::clicked, &main,
                     [&main, table, csv_name] { export_table_csv(&main, table, csv_name); });
    return button;
}

QList<int> columns_headed(const QTableWidget *table, const QStringList &headings)
{
    QList<int> columns;
    for (int column = 0; column < table->columnCount(); ++column) {
        // A column without a header item gives null and is passed over; a heading that no column
        // bears adds nothing.
        const QTableWidgetItem *heading = table->horizontalHeaderItem(column);
        if (heading && headings.contains(heading->text()))
            columns.append(column);
    }
    return columns;
}

PdfReport report_of(const Main &main, const QTableWidget *table, const PdfDescription &pdf)
{
    PdfReport report;
    report.title = pdf.title;
    report.company = report_company_name(main.d);
    report.number_columns = columns_headed(table, pdf.number_columns);
    // Both of these are callables that may be left unset; they run at each click, not when the
    // button is made.
    if (pdf.total_line)
        report.total_line = pdf.total_line();
    if (pdf.picture)
        report.picture = pdf.picture();
    return report;
}

QPushButton *pdf_button(Main &main, QTableWidget *table, const QString &csv_name, PdfDescription pdf)
{
    auto *button = new QPushButton(QStringLiteral("PDF Çıktı"));
    QObject::connect(button, &QPushButton::clicked, &main, [&main, table, csv_name, pdf = std::move(pdf)] {
        export_table_pdf(&main, table, report_of(main, table, pdf), csv_name);
    });
    return button;
}

} // namespace

QHBoxLayout *add_export_row(QVBoxLayout *layout, Main &main, QTableWidget *table, const QString &csv_name,
                            PdfDescription pdf)
{
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(csv_button(main, table, csv_name));
    row->addWidget(pdf_button(main, table, csv_name, std::move(pdf)));
    layout->addLayout(row);
    return row;
}
