#include "reports/export.h"

#include "core/file_error.h"
#include "core/files.h"
#include "reports/csv_writer.h"
#include "reports/export_cells.h"
#include "reports/html_report.h"
#include "window/messages.h"
#include "window/table_roles.h"
#include "window/wait_cursor.h"

#include <QAbstractItemModel>
#include <QDate>
#include <QFileDialog>
#include <QMessageBox>
#include <QTableView>

#include <exception>
#include <functional>
#include <utility>
#include <variant>

namespace {

QStringList headings_of(const QAbstractItemModel &model)
{
    QStringList headings;
    for (int column = 0; column < model.columnCount(); ++column) {
        // A column without a heading of its own gets the column's number
        // from Qt, which is no text of the table's.
        const QVariant heading = model.headerData(column, Qt::Horizontal, Qt::DisplayRole);
        headings.append(heading.metaType().id() == QMetaType::QString ? heading.toString() : QString());
    }
    return headings;
}

ExportCell cell_of(const QModelIndex &index)
{
    const QVariant stored = index.data(StoredValueRole);
    std::variant<std::monostate, std::int64_t, double> number;
    if (stored.metaType().id() == QMetaType::LongLong)
        number = std::int64_t{stored.toLongLong()};
    else if (stored.metaType().id() == QMetaType::Double)
        number = stored.toDouble();
    return export_cell(index.data(Qt::DisplayRole).toString(), number);
}

ExportTable table_of(const QAbstractItemModel &model, const QList<int> &rows)
{
    ExportTable table;
    table.headings = headings_of(model);
    table.rows.reserve(rows.size());
    const int columns = model.columnCount();
    for (const int row : rows) {
        if (row < 0 || row >= model.rowCount())
            continue;
        QList<ExportCell> cells;
        cells.reserve(columns);
        for (int column = 0; column < columns; ++column)
            cells.append(cell_of(model.index(row, column)));
        table.rows.append(std::move(cells));
    }
    return table;
}

// The report's number columns and those whose cells all hold stored
// numbers (an empty cell aside): both are right-aligned.
QList<int> number_columns_of(const ExportTable &table, QList<int> columns)
{
    for (int column = 0; column < table.headings.size(); ++column) {
        if (columns.contains(column))
            continue;
        bool numbers = false;
        bool others = false;
        for (const QList<ExportCell> &row : table.rows) {
            if (column >= row.size())
                continue;
            const ExportCell &cell = row[column];
            if (cell.holds_number())
                numbers = true;
            else if (!cell.text.isEmpty())
                others = true;
        }
        if (numbers && !others)
            columns.append(column);
    }
    return columns;
}

// The cells as the PDF prints them; typed numbers in the money and quantity
// columns `amounts` too in Turkish form.
QList<QStringList> pdf_rows(const ExportTable &table, const QList<int> &amounts)
{
    QList<bool> amount(table.headings.size(), false);
    for (const int column : amounts)
        if (column >= 0 && column < amount.size())
            amount[column] = true;
    QList<QStringList> rows;
    rows.reserve(table.rows.size());
    for (const QList<ExportCell> &cells : table.rows) {
        QStringList row;
        row.reserve(cells.size());
        for (qsizetype column = 0; column < cells.size(); ++column) {
            const ExportCell &cell = cells[column];
            row.append(column < amount.size() && amount[column] ? pdf_amount_text(cell) : pdf_cell_text(cell));
        }
        rows.append(row);
    }
    return rows;
}

// Writes what `make_bytes` gives to `path`; reports a failure and returns
// false. Nothing escapes into the event loop.
bool write_export(QWidget *parent, const QString &path, const std::function<QByteArray()> &make_bytes)
{
    return run_reporting_file_errors(parent, path, [&] { write_file_atomically(path, make_bytes()); });
}

QString pdf_name_for(const QString &csv_name)
{
    QString name = csv_name;
    if (name.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive))
        name.chop(4);
    return name + QStringLiteral(".pdf");
}

} // namespace

void export_table_csv(QWidget *parent, const QAbstractItemModel *model, const QList<int> &rows,
                      const QString &default_name)
{
    const QString path = QFileDialog::getSaveFileName(parent, QStringLiteral("Excel CSV Olarak Kaydet"),
                                                      default_name, QStringLiteral("CSV Dosyası (*.csv)"));
    if (path.isEmpty())
        return;
    if (!write_export(parent, path, [&] {
            const ExportTable table = table_of(*model, rows);
            return csv_bytes(table.headings, csv_rows(table));
        }))
        return;
    QMessageBox::information(parent, QStringLiteral("Tamamlandı"),
                             QStringLiteral("Excel uyumlu CSV çıktı oluşturuldu."));
}

namespace {

// Asks for the PDF's target and writes the report that `make_report` gives.
void save_pdf(QWidget *parent, const QString &proposed_name, const std::function<PdfReport()> &make_report)
{
    const QString path = QFileDialog::getSaveFileName(parent, QStringLiteral("PDF Olarak Kaydet"), proposed_name,
                                                      QStringLiteral("PDF Dosyası (*.pdf)"));
    if (path.isEmpty())
        return;
    const WaitCursor wait;
    const bool written = write_export(parent, path, [&] {
        QByteArray bytes = pdf_report_bytes(make_report());
        if (bytes.isEmpty())
            throw FileError(path, QStringLiteral("PDF belgesi oluşturulamadı."));
        return bytes;
    });
    if (!written)
        return;
    QMessageBox::information(parent, QStringLiteral("Tamamlandı"), QStringLiteral("PDF dosyası oluşturuldu."));
}

} // namespace

void export_table_pdf(QWidget *parent, const QAbstractItemModel *model, const QList<int> &rows,
                      PdfReport report, const QString &csv_name)
{
    save_pdf(parent, pdf_name_for(csv_name), [&] {
        const ExportTable table = table_of(*model, rows);
        report.headings = table.headings;
        report.rows = pdf_rows(table, report.number_columns);
        report.number_columns = number_columns_of(table, report.number_columns);
        report.date = QDate::currentDate();
        return report;
    });
}

void export_pdf_report(QWidget *parent, const PdfReport &report, const QString &default_name)
{
    save_pdf(parent, default_name, [&] { return report; });
}

QList<int> shown_rows(const QTableView *view)
{
    QList<int> rows;
    const QAbstractItemModel *model = view->model();
    if (!model)
        return rows;
    rows.reserve(model->rowCount());
    for (int row = 0; row < model->rowCount(); ++row)
        if (!view->isRowHidden(row))
            rows.append(row);
    return rows;
}

void export_table_csv(QWidget *parent, const QTableView *view, const QString &default_name)
{
    export_table_csv(parent, view->model(), shown_rows(view), default_name);
}

void export_table_pdf(QWidget *parent, const QTableView *view, PdfReport report, const QString &csv_name)
{
    export_table_pdf(parent, view->model(), shown_rows(view), std::move(report), csv_name);
}

void export_simple_pdf(QWidget *parent, const QString &title, const QList<Json> &lines,
                       const QString &default_name)
{
    const QString path = QFileDialog::getSaveFileName(parent, QStringLiteral("PDF Rapor İçin HTML Kaydet"),
                                                      default_name, QStringLiteral("HTML Dosyası (*.html)"));
    if (path.isEmpty())
        return;
    if (!write_export(parent, path, [&] { return html_report_bytes(title, lines); }))
        return;
    QMessageBox::information(
        parent, QStringLiteral("Tamamlandı"),
        QStringLiteral("HTML rapor oluşturuldu. Dosyayı açıp Yazdır > PDF Kaydet yapabilirsiniz."));
}
