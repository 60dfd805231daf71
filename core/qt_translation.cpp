#include "core/qt_translation.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>

QStringList qt_translation_folders(const QString &program_dir)
{
    return {QDir(program_dir).filePath(QStringLiteral("translations")),
            QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
}

QString install_qt_turkish(QCoreApplication &app, const QString &program_dir)
{
    for (const QString &folder : qt_translation_folders(program_dir)) {
        auto *translator = new QTranslator(&app);
        if (translator->load(QStringLiteral("qtbase_tr"), folder) && QCoreApplication::installTranslator(translator))
            return translator->filePath();
        delete translator;
    }
    return {};
}
