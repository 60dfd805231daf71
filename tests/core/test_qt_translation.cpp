/*
 * Checks that `install_qt_turkish` makes Qt's standard buttons Turkish, and which `qtbase_tr.qm`
 * it picks. The caption test installs the translation once for all its rows and reads the button
 * texts from a real message box. The other two tests compare the path the call returns, once with
 * a copy under the given folder and once without.
 */
#include "core/qt_translation.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

// Qt's own texts turn Turkish once its translation is installed, whatever
// language the system speaks (the test runs under the C locale).
class TestQtTranslation : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void standard_buttons_speak_turkish_data();
    void standard_buttons_speak_turkish();
    void the_copy_beside_the_program_comes_first();
    void without_a_copy_beside_the_program_qt_s_own_is_taken();

private:
    void install_once();
    // Qt Test runs the rows on one object, so this flag lets them share a single installation.
    bool installed_ = false;
};

void TestQtTranslation::install_once()
{
    if (installed_)
        return;
    // An empty result means that no translation was installed; the flag then stays false.
    QVERIFY2(!install_qt_turkish(*qApp, QDir::tempPath()).isEmpty(),
             "qtbase_tr.qm not found: is qt6-translations-l10n installed?");
    installed_ = true;
}

void TestQtTranslation::standard_buttons_speak_turkish_data()
{
    QTest::addColumn<QMessageBox::StandardButton>("button");
    QTest::addColumn<QString>("caption");
    QTest::newRow("OK") << QMessageBox::Ok << QStringLiteral("Tamam");
    QTest::newRow("Yes") << QMessageBox::Yes << QStringLiteral("Evet");
    QTest::newRow("No") << QMessageBox::No << QStringLiteral("Hayır");
    QTest::newRow("Cancel") << QMessageBox::Cancel << QStringLiteral("İptal");
}

void TestQtTranslation::standard_buttons_speak_turkish()
{
    QFETCH(QMessageBox::StandardButton, button);
    QFETCH(QString, caption);
    // Comes before the box is built, since the buttons take their captions as they are created.
    install_once();
    QMessageBox box;
    box.setStandardButtons(button);
    // Qt marks the shortcut letter with an ampersand: "&Evet" has to compare equal to "Evet".
    QCOMPARE(box.button(button)->text().remove(QLatin1Char('&')), caption);
}

namespace {

QString qt_own_translation()
{
    return QDir(QLibraryInfo::path(QLibraryInfo::TranslationsPath)).filePath(QStringLiteral("qtbase_tr.qm"));
}

} // namespace

void TestQtTranslation::the_copy_beside_the_program_comes_first()
{
    QVERIFY(QFile::exists(qt_own_translation()));
    QTemporaryDir program;
    QVERIFY(QDir(program.path()).mkdir(QStringLiteral("translations")));
    const QString beside = program.filePath(QStringLiteral("translations/qtbase_tr.qm"));
    QVERIFY(QFile::copy(qt_own_translation(), beside));
    // Canonical paths resolve links, so a temporary folder reached through a link still compares
    // equal.
    QCOMPARE(QFileInfo(install_qt_turkish(*qApp, program.path())).canonicalFilePath(),
             QFileInfo(beside).canonicalFilePath());
}

void TestQtTranslation::without_a_copy_beside_the_program_qt_s_own_is_taken()
{
    QTemporaryDir program;
    QCOMPARE(QFileInfo(install_qt_turkish(*qApp, program.path())).canonicalFilePath(),
             QFileInfo(qt_own_translation()).canonicalFilePath());
}

// `QMessageBox` needs a `QApplication`, which this main creates.
QTEST_MAIN(TestQtTranslation)
#include "test_qt_translation.moc"
