#include "reports/export.h"

#include "core/file_error.h"
#include "core/files.h"
#include "core/work_progress.h"
#include "reports/csv_writer.h"
#include "reports/export_cells.h"
#include "reports/html_report.h"
#include "window/messages.h"
#include "window/table_roles.h"
#include "window/wait_cursor.h"

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QEventLoop>
#include <QHash>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>
#include <QDate>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QTableView>

#include <algorithm>
#include <exception>
#include <memory>
#include <optional>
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

// Exports of more rows than this are made off the GUI thread under a
// progress dialog; smaller ones under the wait cursor.
constexpr qsizetype rows_in_the_background = 5000;
// Rows read from the model between two turns of the event loop: a few
// milliseconds' work.
constexpr qsizetype rows_per_turn = 1000;
// How often the progress dialog's bar follows the work.
constexpr int progress_interval_ms = 50;

void read_rows(const QAbstractItemModel &model, const QList<int> &rows, qsizetype from, qsizetype to,
               ExportTable &table)
{
    const int columns = model.columnCount();
    for (qsizetype i = from; i < to; ++i) {
        const int row = rows[i];
        if (row < 0 || row >= model.rowCount())
            continue;
        QList<ExportCell> cells;
        cells.reserve(columns);
        for (int column = 0; column < columns; ++column)
            cells.append(cell_of(model.index(row, column)));
        table.rows.append(std::move(cells));
    }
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

// What an export of a table makes on its worker thread: the file's bytes
// from the rows read, empty when its progress was cancelled.
using MakeBytes = std::function<QByteArray(ExportTable table, WorkProgress &progress)>;

// The progress dialog of a large export: `label`, a bar, and "İptal", which
// cancels `progress`.
std::unique_ptr<QProgressDialog> progress_dialog(QWidget *parent, const QString &label, WorkProgress &progress)
{
    auto dialog = std::make_unique<QProgressDialog>(label, QStringLiteral("İptal"), 0, 1000, parent);
    dialog->setWindowTitle(QStringLiteral("Dışa Aktarma"));
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setMinimumDuration(0);
    dialog->setAutoClose(false);
    dialog->setAutoReset(false);
    QObject::connect(dialog.get(), &QProgressDialog::canceled, dialog.get(), [&progress] { progress.cancel(); });
    dialog->setValue(0);
    dialog->show();
    return dialog;
}

void show_progress(QProgressDialog *dialog, const WorkProgress &progress)
{
    if (!dialog || progress.cancelled())
        return;
    const std::int64_t total = std::max<std::int64_t>(progress.total(), 1);
    dialog->setValue(static_cast<int>(std::min<std::int64_t>(progress.done(), total) * 1000 / total));
}

enum class Outcome { Written, CalledOff, Failed };

// Reads `rows` of `model`, makes the file's bytes with `make` on a worker
// thread and writes them to `path` atomically there; the event loop runs
// meanwhile, so the window repaints. A large export shows the progress
// dialog `label`, and its "İptal" stops the work and leaves no file; a
// small one keeps the user's input out and shows the wait cursor. A file
// error is reported the shared way. No exception leaves.
Outcome run_export(QWidget *parent, const QString &path, const QAbstractItemModel &model, const QList<int> &rows,
                   const QString &label, const MakeBytes &make)
{
    WorkProgress progress;
    progress.add_steps(rows.size());
    const bool background = rows.size() > rows_in_the_background;
    std::optional<WaitCursor> wait;
    std::unique_ptr<QProgressDialog> dialog;
    if (background)
        dialog = progress_dialog(parent, label, progress);
    else
        wait.emplace();

    // The model lives on this thread: its rows are read here, a slice at a
    // time between turns of the event loop.
    ExportTable table;
    table.headings = headings_of(model);
    table.rows.reserve(rows.size());
    for (qsizetype from = 0; from < rows.size(); from += rows_per_turn) {
        const qsizetype to = std::min(from + rows_per_turn, rows.size());
        read_rows(model, rows, from, to, table);
        progress.step(to - from);
        if (background) {
            show_progress(dialog.get(), progress);
            QCoreApplication::processEvents();
            if (progress.cancelled())
                return Outcome::CalledOff;
        }
    }

    std::optional<FileError> error;
    bool written = false;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        try {
            const QByteArray bytes = make(std::move(table), progress);
            if (progress.cancelled())
                return;
            written = write_file_atomically_unless_called_off(path, bytes, [&] { return progress.cancelled(); });
        } catch (const FileError &failure) {
            error = failure;
        } catch (const std::exception &failure) {
            error = FileError(path, QString::fromLocal8Bit(failure.what()));
        }
    }));
    QEventLoop loop;
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    QTimer ticks;
    QObject::connect(&ticks, &QTimer::timeout, &loop, [&] { show_progress(dialog.get(), progress); });
    ticks.start(progress_interval_ms);
    worker->start();
    loop.exec(background ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    worker->wait();
    ticks.stop();
    dialog.reset();
    wait.reset();

    if (error) {
        report_file_error(parent, *error);
        return Outcome::Failed;
    }
    return written ? Outcome::Written : Outcome::CalledOff;
}

// Writes what `make_bytes` gives to `path`; reports a failure and returns
// false. Nothing escapes into the event loop.
bool write_export(QWidget *parent, const QString &path, const std::function<QByteArray()> &make_bytes)
{
    return run_reporting_file_errors(parent, path, [&] { write_file_atomically(path, make_bytes()); });
}

// A PDF's name typed without an extension gets ".pdf"; a name with one of
// its own keeps it.
QString with_pdf_extension(const QString &path)
{
    if (path.isEmpty() || !QFileInfo(path).suffix().isEmpty())
        return path;
    return path + QStringLiteral(".pdf");
}

QString pdf_name_for(const QString &csv_name)
{
    QString name = csv_name;
    if (name.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive))
        name.chop(4);
    return name + QStringLiteral(".pdf");
}

} // namespace

namespace {

// The folder each kind of file ("csv", "pdf", "html", "backup") was last
// written to while the program runs.
QHash<QString, QString> &last_folders()
{
    static QHash<QString, QString> folders;
    return folders;
}

} // namespace

QString ask_for_target(QWidget *parent, const QString &caption, const QString &name, const QString &filter,
                       const QString &kind)
{
    const QString folder = last_folders().value(kind);
    const QString start = !folder.isEmpty() && QFileInfo(folder).isDir() ? QDir(folder).filePath(name) : name;
    const QString path = QFileDialog::getSaveFileName(parent, caption, start, filter);
    if (!path.isEmpty())
        last_folders().insert(kind, QFileInfo(path).absolutePath());
    return path;
}

void export_table_csv(QWidget *parent, const QAbstractItemModel *model, const QList<int> &rows,
                      const QString &default_name)
{
    const QString path = ask_for_target(parent, QStringLiteral("Excel CSV Olarak Kaydet"), default_name,
                                        QStringLiteral("CSV Dosyası (*.csv)"), QStringLiteral("csv"));
    if (path.isEmpty())
        return;
    const Outcome outcome = run_export(parent, path, *model, rows, QStringLiteral("CSV oluşturuluyor…"),
                                       [](ExportTable table, WorkProgress &progress) {
                                           return csv_bytes(table.headings, csv_rows(table), &progress);
                                       });
    if (outcome != Outcome::Written)
        return;
    QMessageBox::information(parent, QStringLiteral("Tamamlandı"),
                             QStringLiteral("Excel uyumlu CSV çıktı oluşturuldu."));
}

void export_table_pdf(QWidget *parent, const QAbstractItemModel *model, const QList<int> &rows, PdfReport report,
                      const QString &csv_name)
{
    const QString path =
        with_pdf_extension(ask_for_target(parent, QStringLiteral("PDF Olarak Kaydet"), pdf_name_for(csv_name),
                                          QStringLiteral("PDF Dosyası (*.pdf)"), QStringLiteral("pdf")));
    if (path.isEmpty())
        return;
    report.date = QDate::currentDate();
    const Outcome outcome = run_export(parent, path, *model, rows, QStringLiteral("PDF oluşturuluyor…"),
                                       [&report, &path](ExportTable table, WorkProgress &progress) {
                                           report.headings = table.headings;
                                           report.rows = pdf_rows(table, report.number_columns);
                                           report.number_columns = number_columns_of(table, report.number_columns);
                                           table.rows.clear();
                                           QByteArray bytes = pdf_report_bytes(report, &progress);
                                           if (bytes.isEmpty() && !progress.cancelled())
                                               throw FileError(path, QStringLiteral("PDF belgesi oluşturulamadı."));
                                           return bytes;
                                       });
    if (outcome != Outcome::Written)
        return;
    QMessageBox::information(parent, QStringLiteral("Tamamlandı"), QStringLiteral("PDF dosyası oluşturuldu."));
}

void export_pdf_report(QWidget *parent, const PdfReport &report, const QString &default_name)
{
    const QString path =
        with_pdf_extension(ask_for_target(parent, QStringLiteral("PDF Olarak Kaydet"), default_name,
                                          QStringLiteral("PDF Dosyası (*.pdf)"), QStringLiteral("pdf")));
    if (path.isEmpty())
        return;
    const WaitCursor wait;
    const bool written = write_export(parent, path, [&] {
        QByteArray bytes = pdf_report_bytes(report);
        if (bytes.isEmpty())
            throw FileError(path, QStringLiteral("PDF belgesi oluşturulamadı."));
        return bytes;
    });
    if (!written)
        return;
    QMessageBox::information(parent, QStringLiteral("Tamamlandı"), QStringLiteral("PDF dosyası oluşturuldu."));
}

void export_text_pdf(QWidget *parent, PdfReport report, const QString &text, const QString &default_name)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    if (lines.size() > 1 && lines.back().isEmpty())
        lines.removeLast(); // the line feed that ends the last line
    report.plain_text = true;
    report.headings = {QString()};
    report.rows.clear();
    for (const QString &line : lines)
        report.rows.append({line});
    report.date = QDate::currentDate();
    export_pdf_report(parent, report, default_name);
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

void export_simple_pdf(QWidget *parent, const QString &title, const QList<Json> &lines, const QString &default_name)
{
    const QString path = ask_for_target(parent, QStringLiteral("PDF Rapor İçin HTML Kaydet"), default_name,
                                        QStringLiteral("HTML Dosyası (*.html)"), QStringLiteral("html"));
    if (path.isEmpty())
        return;
    if (!write_export(parent, path, [&] { return html_report_bytes(title, lines); }))
        return;
    QMessageBox::information(
        parent, QStringLiteral("Tamamlandı"),
        QStringLiteral("HTML rapor oluşturuldu. Dosyayı açıp Yazdır > PDF Kaydet yapabilirsiniz."));
}
