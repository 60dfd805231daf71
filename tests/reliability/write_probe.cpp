// Runs one write of the program in a process of its own, so that the test
// can start it under a file size limit or as a user who may not write the
// folder:
//   write_probe save_json TARGET
//   write_probe write_file_atomically TARGET
//   write_probe copy_file_with_metadata SOURCE TARGET
//   write_probe save_document              (the data file of APPDATA)
//   write_probe backup_data TARGET         (the data file of APPDATA)
//   write_probe restore_data SOURCE        (onto the data file of APPDATA)
//   write_probe export_table_csv TARGET
//   write_probe export_simple_pdf TARGET
// Prints what happened, one fact a line:
//   error <path>          a FileError was thrown, for that path
//   reason <text>         and the reason it gave
//   written               the operation returned without an error
//   returned <0|1>        what save_document or restore_data returned
//   box <icon> <text>     a message box (icon as QMessageBox::Icon)
//   unchanged | changed   whether the value in memory is still the one given

#include "core/file_error.h"
#include "core/files.h"
#include "core/identity.h"
#include "core/store.h"
#include "reports/backup.h"
#include "reports/export.h"
#include "tests/reliability/growing_document.h"
#include "tests/support/test_support.h"
#include "window/main_window.h"

#include <QApplication>
#include <QTableWidget>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

// Big enough that no write of it fits under the test's file size limit.
constexpr std::size_t big_document_records = 40;

void print_error(const FileError &error)
{
    std::printf("error %s\n", qPrintable(error.path()));
    std::printf("reason %s\n", error.reason().toUtf8().constData());
    std::fprintf(stderr, "%s\n", error.what());
}

int run_throwing(const std::function<void()> &write)
{
    try {
        write();
        std::printf("written\n");
    } catch (const FileError &error) {
        print_error(error);
    }
    return 0;
}

void print_box(const SeenBox &box)
{
    if (box.seen)
        std::printf("box %d %s\n", static_cast<int>(box.icon), qPrintable(QString(box.text).replace('\n', ' ')));
}

int save_document()
{
    Main window;
    Json record = Json::object();
    record.set("Proje Adı", std::string(8192, 'x'));
    window.d["projects"].push_back(record);
    const Json before = window.d;
    const auto box = close_next_message_box();
    const bool saved = window.save_document();
    std::printf("returned %d\n", saved ? 1 : 0);
    print_box(*box);
    std::printf("%s\n", window.d == before ? "unchanged" : "changed");
    return 0;
}

int backup_or_restore(bool restore, const QString &path)
{
    const auto dialog = answer_next_file_dialog(path);
    const auto box = close_box_after(dialog);
    if (restore)
        std::printf("returned %d\n", restore_data(nullptr) ? 1 : 0);
    else
        backup_data(nullptr);
    QApplication::processEvents();
    print_box(**box);
    return 0;
}

// A table and a report too large for the test's file size limit.
int export_report(bool table, const QString &path)
{
    const auto dialog = answer_next_file_dialog(path);
    const auto box = close_box_after(dialog);
    if (table) {
        QTableWidget cells(40, 2);
        cells.setHorizontalHeaderLabels({QStringLiteral("Teklif No"), QStringLiteral("Müşteri")});
        for (int row = 0; row < cells.rowCount(); ++row) {
            cells.setItem(row, 0, new QTableWidgetItem(QString::number(row)));
            cells.setItem(row, 1, new QTableWidgetItem(QString(200, QChar(u'ş'))));
        }
        export_table_csv(nullptr, &cells);
    } else {
        QList<Json> lines;
        for (int i = 0; i < 40; ++i)
            lines.append(Json(std::string(200, 'x')));
        export_simple_pdf(nullptr, QStringLiteral("Teklif Raporu"), lines);
    }
    QApplication::processEvents();
    print_box(**box);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    init_data_paths();
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const QString operation = arguments.value(1);

    if (operation == QLatin1String("save_json") && arguments.size() == 3) {
        const Json document = growing_document(big_document_records);
        const Json before = document;
        run_throwing([&] { save_json(arguments[2], document); });
        std::printf("%s\n", document == before ? "unchanged" : "changed");
        return 0;
    }
    if (operation == QLatin1String("write_file_atomically") && arguments.size() == 3) {
        const QByteArray bytes(64 * 1024, 'b');
        return run_throwing([&] { write_file_atomically(arguments[2], bytes); });
    }
    if (operation == QLatin1String("copy_file_with_metadata") && arguments.size() == 4)
        return run_throwing([&] { copy_file_with_metadata(arguments[2], arguments[3]); });
    if (operation == QLatin1String("save_document") && arguments.size() == 2)
        return save_document();
    if (operation == QLatin1String("backup_data") && arguments.size() == 3)
        return backup_or_restore(false, arguments[2]);
    if (operation == QLatin1String("restore_data") && arguments.size() == 3)
        return backup_or_restore(true, arguments[2]);

    if (operation == QLatin1String("export_table_csv") && arguments.size() == 3)
        return export_report(true, arguments[2]);
    if (operation == QLatin1String("export_simple_pdf") && arguments.size() == 3)
        return export_report(false, arguments[2]);

    std::fprintf(stderr, "write_probe: unknown operation\n");
    return 2;
}
