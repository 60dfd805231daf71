#include "app/run_tarvelo.h"

#include "core/file_error.h"
#include "core/identity.h"
#include "core/instance_lock.h"
#include "window/main_window.h"
#include "window/style.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QTimer>

namespace {

int refuse_start(int &argc, char **argv, const QString &title, const QString &text)
{
    QApplication app(argc, argv);
    app.setStyleSheet(STYLE);
    QMessageBox::critical(nullptr, title, text);
    return 1;
}

} // namespace

int run_tarvelo(int argc, char **argv)
{
    init_data_paths();
    try {
        ensure();
    } catch (const FileError &error) {
        return refuse_start(argc, argv, QStringLiteral("Veri Klasörü"),
                            QStringLiteral("Veri klasörü oluşturulamadı: %1\nNeden: %2")
                                .arg(QDir::toNativeSeparators(error.path()), error.reason()));
    }
    const std::unique_ptr<QLockFile> lock = lock_data_folder(DATA_DIR);
    if (!lock)
        return refuse_start(argc, argv, APP,
                            QStringLiteral("%1 bu veri klasörüyle zaten çalışıyor:\n%2\n\nAynı "
                                           "verilerle ikinci bir pencere açılamaz.")
                                .arg(APP, DATA_DIR));

    QApplication app(argc, argv);
    init_program_paths(QCoreApplication::applicationDirPath());
    app.setStyleSheet(STYLE);

    Main window;
    window.show();
    if (const QString notice = window.startup_notice(); !notice.isEmpty())
        QTimer::singleShot(0, &window, [&window, notice] {
            QMessageBox::warning(&window, QStringLiteral("Veri Dosyası"), notice);
        });
    return app.exec();
}
