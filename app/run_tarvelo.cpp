/*
 * Starts the window program in a fixed order: the data paths and folder, the application object
 * with its font, translation and style, the lock on the data folder, then the main window and its
 * event loop. The outcome of the lock decides whether the window may open, and a lock that was
 * obtained travels from may_open_window() through lock_for_start() into the window. A folder that
 * can't be created or a refused lock ends the process with status 1, a window that opens no store
 * with 0.
 */
#include "app/run_tarvelo.h"

#include "app/program_font.h"

#include "core/file_error.h"
#include "core/file_size_signal.h"
#include "core/files.h"
#include "core/identity.h"
#include "core/instance_lock.h"
#include "core/large_blocks.h"
#include "core/qt_translation.h"
#include "window/main_window.h"
#include "window/messages.h"
#include "window/style.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QTimer>

namespace {

// A message box needs an application object, and this runs before run_tarvelo() has made its own.
// Only one may exist at a time, so the caller must return the result at once and not go on to
// build another. `argc` is a reference because QApplication keeps referring to it while it lives.
int refuse_start(int &argc, char **argv, const QString &title, const QString &text)
{
    QApplication app(argc, argv);
    install_program_font();
    install_qt_turkish(app, QCoreApplication::applicationDirPath());
    app.setStyleSheet(STYLE);
    QMessageBox::critical(nullptr, title, text);
    return 1;
}

// Two computers on one network folder would each write their own data over
// the other's: the user, who knows whether the other one still runs, decides.
bool open_anyway(const QString &other_computer)
{
    // Both values go into one arg() call, so a percent sign in the computer's name is not taken
    // for a placeholder; %1 is filled in twice.
    return confirm(nullptr, QStringLiteral("Veri Klasörü Kullanımda"),
                   QStringLiteral("Bu veri klasörü başka bir bilgisayarda (%1) açık görünüyor:\n%2\n\n"
                                  "İki bilgisayar aynı verilerle birlikte çalışırsa biri ötekinin "
                                  "kayıtlarının üzerine yazar. Tarvelo %1 bilgisayarında kapalıysa "
                                  "\"Yine de Aç\" ile devam edebilirsiniz.")
                       .arg(other_computer, QDir::toNativeSeparators(DATA_DIR)),
                   QStringLiteral("Yine de Aç"), QStringLiteral("Çık"));
}

} // namespace

bool lock_for_start(std::unique_ptr<QLockFile> &lock)
{
    return may_open_window(lock_data_folder(DATA_DIR, open_anyway), lock);
}

bool may_open_window(DataFolderLock taken, std::unique_ptr<QLockFile> &lock)
{
    switch (taken.outcome) {
    case DataFolderLock::Outcome::Locked:
        // The only case that sets `lock`. The two warning cases below return true and leave it as
        // it came, so true does not mean that a lock is held.
        lock = std::move(taken.lock);
        // No save of another instance can be running now: what killed saves
        // left beside the data file goes.
        remove_leftover_replacements(DATA_FILE);
        return true;
    case DataFolderLock::Outcome::AlreadyRunning:
        QMessageBox::critical(nullptr, APP,
                              QStringLiteral("%1 bu veri klasörüyle zaten çalışıyor:\n%2\n\nAynı "
                                             "verilerle ikinci bir pencere açılamaz.")
                                  .arg(APP, DATA_DIR));
        return false;
    case DataFolderLock::Outcome::Declined:
        return false;
    case DataFolderLock::Outcome::Unwritable:
        QMessageBox::warning(nullptr, QStringLiteral("Veri Klasörü"),
                             QStringLiteral("Veri klasörüne yazılamıyor: %1\nNeden: %2\n\nProgram "
                                            "açılacak, ancak değişiklikler kaydedilemeyecek.")
                                 .arg(QDir::toNativeSeparators(DATA_DIR), taken.reason));
        return true;
    case DataFolderLock::Outcome::LockUnusable:
        QMessageBox::warning(nullptr, QStringLiteral("Veri Klasörü"),
                             QStringLiteral("Kilit dosyası kullanılamıyor: %1\nNeden: %2\n\nProgram açılacak "
                                            "ve değişiklikler kaydedilecek; ancak aynı verilerle ikinci bir "
                                            "pencerenin açılması engellenemeyecek.")
                                 .arg(QDir::toNativeSeparators(lock_file_path(DATA_DIR)), taken.reason));
        return true;
    }
    // Each case above returns, so this is reached only by a value outside them, and the window
    // then stays closed.
    return false;
}

int run_tarvelo(int argc, char **argv)
{
    ignore_file_size_signal();
    return_large_blocks_when_freed();
    init_data_paths();
    try {
        ensure();
    } catch (const FileError &error) {
        return refuse_start(argc, argv, QStringLiteral("Veri Klasörü"),
                            QStringLiteral("Veri klasörü oluşturulamadı: %1\nNeden: %2")
                                .arg(QDir::toNativeSeparators(error.path()), error.reason()));
    }

    // Declared before the lock and the window, so it is destroyed after both.
    QApplication app(argc, argv);
    install_program_font();
    init_program_paths(QCoreApplication::applicationDirPath());
    install_qt_turkish(app, QCoreApplication::applicationDirPath());
    app.setStyleSheet(STYLE);
    std::unique_ptr<QLockFile> lock;
    if (!lock_for_start(lock))
        return 1;

    Main window;
    // The window owns the lock before it opens the store. The pointer is null after a warning
    // about the folder or the lock file.
    window.keep_lock(std::move(lock));
    if (!window.open_configured_store())
        return 0;
    window.show();
    // The zero timer fires once exec() runs, so the box appears over a window already shown. The
    // text is captured by copy because `notice` ends with this statement, and naming the window as
    // context drops the call if the window is gone.
    if (const QString notice = window.startup_notice(); !notice.isEmpty())
        QTimer::singleShot(
            0, &window, [&window, notice] { QMessageBox::warning(&window, QStringLiteral("Veri Dosyası"), notice); });
    return app.exec();
}
