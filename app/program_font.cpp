#include "app/program_font.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QStringList>

namespace {

const char *const program_faces[] = {":/fonts/DejaVuSans.ttf", ":/fonts/DejaVuSans-Bold.ttf"};

// The families that the style sheet's first rule names.
const char *const sheet_families[] = {"Segoe UI", "Arial"};

} // namespace

bool install_program_font()
{
    bool loaded = true;
    for (const char *face : program_faces)
        loaded = QFontDatabase::addApplicationFont(QString::fromLatin1(face)) >= 0 && loaded;

    const QString family = QString::fromLatin1(PROGRAM_FONT_FAMILY);
    // A family the system has is still used: the substitute only serves
    // where it is missing.
    for (const char *sheet_family : sheet_families)
        QFont::insertSubstitution(QString::fromLatin1(sheet_family), family);
    QFont font = QApplication::font();
    font.setFamilies({family});
    QApplication::setFont(font);
    return loaded;
}
