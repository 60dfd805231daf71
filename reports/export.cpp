#include "reports/export.h"

#include "core/file_error.h"
#include "core/files.h"
#include "reports/csv_writer.h"
#include "reports/html_report.h"
#include "window/messages.h"
#include "window/wait_cursor.h"

#include <QDate>
#include <QFileDialog>
#include <QMessageBox>
#include <QAbstractItemModel>
#include <QTableWidget>

#include <exception>
#include <functional>

namespace {

QStringList headings_of(const QTableView *table)
{
    const QAbstractItemModel *model = table->model();
    // A table widget's model numbers a column without a heading item; the
    // export leaves its heading empty.
    const auto *widget = qobject_cast<const QTableWidget *>(table);
    QStringList headings;
    for (int column = 0; column < model->columnCount(); ++column) {
        if (widget) {
            const QTableWidgetItem *item = widget->horizontalHeaderItem(column);
            headings.append(item ? item->text() : QString());
        } else {
            headings.append(model->headerData(column, Qt::Horizontal).toString());
        }
    }
    return headings;
}

QList<QStringList> rows_of(const QTableView *table)
{
    const QAbstractItemModel *model = table->model();
    QList<QStringList> rows;
    rows.reserve(model->rowCount());
    for (int row = 0; row < model->rowCount(); ++row) {
        if (table->isRowHidden(row))
            continue;
        QStringList cells;
        for (int column = 0; column < model->columnCount(); ++column)
            cells.append(model->index(row, column).data().toString());
        rows.append(cells);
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

void export_table_csv(QWidget *parent, QTableView *table, const QString &default_name)
{
    const QString path = QFileDialog::getSaveFileName(parent, QStringLiteral("Excel CSV Olarak Kaydet"),
                                                      default_name, QStringLiteral("CSV Dosyası (*.csv)"));
    if (path.isEmpty())
        return;
    if (!write_export(parent, path, [table] { return csv_bytes(headings_of(table), rows_of(table)); }))
        return;
    QMessageBox::information(parent, QStringLiteral("Tamamlandı"),
                             QStringLiteral("Excel uyumlu CSV çıktı oluşturuldu."));
}

void export_table_pdf(QWidget *parent, QTableView *table, PdfReport report, const QString &csv_name)
{
    const QString path = QFileDialog::getSaveFileName(parent, QStringLiteral("PDF Olarak Kaydet"),
                                                      pdf_name_for(csv_name),
                                                      QStringLiteral("PDF Dosyası (*.pdf)"));
    if (path.isEmpty())
        return;
    const WaitCursor wait;
    const bool written = write_export(parent, path, [&] {
        report.headings = headings_of(table);
        report.rows = rows_of(table);
        report.date = QDate::currentDate();
        QByteArray bytes = pdf_report_bytes(report);
        if (bytes.isEmpty())
            throw FileError(path, QStringLiteral("PDF belgesi oluşturulamadı."));
        return bytes;
    });
    if (!written)
        return;
    QMessageBox::information(parent, QStringLiteral("Tamamlandı"), QStringLiteral("PDF dosyası oluşturuldu."));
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
