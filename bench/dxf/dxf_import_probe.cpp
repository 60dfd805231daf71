// The DXF page's import of one drawing, measured in the window program:
//   dxf_import_probe DRAWING.dxf [IMPORTS]
// builds the main window over an empty data folder of its own, presses the
// page's "DXF Yükle ve Metraj Çıkar", picks the drawing in the file dialog
// and prints how long the import took (reading, records, table, saving the
// data file) and how many rows the table shows; IMPORTS times (default
// once), each import over the one before, as a user imports a drawing again
// after changing it. The process's peak memory is that of the window with
// the imported rows (measure.sh takes it).

#include "core/identity.h"
#include "core/large_blocks.h"
#include "window/main_window.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {

// Answers the file dialog that the import opens with `path`.
void pick_in_next_file_dialog(const QString &path)
{
    auto *timer = new QTimer(qApp);
    timer->setInterval(1);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, path] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        timer->stop();
        timer->deleteLater();
        if (auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
            edit->setText(path);
        // done() rather than accept(), which might ask questions of its own.
        static_cast<QDialog *>(dialog)->done(QDialog::Accepted);
    });
    timer->start();
}

QPushButton *import_button(const Main &window)
{
    for (QPushButton *button : window.findChildren<QPushButton *>())
        if (button->text() == QStringLiteral("DXF Yükle ve Metraj Çıkar"))
            return button;
    return nullptr;
}

// The record table beside the button.
QTableView *record_table_beside(const QPushButton *button)
{
    return button->parentWidget() ? button->parentWidget()->findChild<QTableView *>() : nullptr;
}

} // namespace

int main(int argc, char **argv)
{
    const int imports = argc == 3 ? std::atoi(argv[2]) : 1;
    if ((argc != 2 && argc != 3) || imports < 1) {
        std::fprintf(stderr, "usage: dxf_import_probe DRAWING.dxf [IMPORTS]\n");
        return 2;
    }
    // As the program does.
    return_large_blocks_when_freed();
    QApplication application(argc, argv);
    const QString drawing = QDir::current().absoluteFilePath(QString::fromLocal8Bit(argv[1]));
    const QTemporaryDir data_folder;
    qputenv("APPDATA", QDir::toNativeSeparators(data_folder.path()).toLocal8Bit());
    init_data_paths();
    QDir().mkpath(DATA_DIR);

    Main window;
    QPushButton *button = import_button(window);
    QTableView *table = button ? record_table_beside(button) : nullptr;
    if (!table) {
        std::fprintf(stderr, "dxf_import_probe: the DXF page's button or table is missing\n");
        return 1;
    }
    for (int i = 0; i < imports; ++i) {
        pick_in_next_file_dialog(drawing);
        QElapsedTimer timer;
        timer.start();
        button->click();
        const qint64 elapsed = timer.elapsed();
        std::printf("import %lld ms, %d rows\n", static_cast<long long>(elapsed), table->model()->rowCount());
        std::fflush(stdout);
    }
    const int status = table->model()->rowCount() > 0 ? 0 : 1;
    // The window's teardown is not part of the import, but its data folder,
    // with a data file of every layer, goes all the same.
    QDir(data_folder.path()).removeRecursively();
    std::_Exit(status);
}
