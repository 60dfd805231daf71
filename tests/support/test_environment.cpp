// Linked into every test program: what Qt writes to the user's standard
// folders (a file dialog's QtProject.conf, say) goes to Qt's test folders
// inside a home folder of the test's own, removed when the test ends; the
// user's real home is never touched. File dialogs are Qt's own.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

void use_test_folders()
{
    static QTemporaryDir home(QDir::tempPath() + QStringLiteral("/tarvelo-test-home-XXXXXX"));
    if (home.isValid()) {
        qputenv("HOME", QFile::encodeName(home.path()));
        qputenv("USERPROFILE", QFile::encodeName(QDir::toNativeSeparators(home.path())));
    }
    QStandardPaths::setTestModeEnabled(true);
    // Qt's own file dialogs, which the tests answer, in place of the
    // platform's (Windows has native ones that no test can reach).
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(use_test_folders)
