#pragma once

#include <QString>
#include <QStringList>

class QCoreApplication;

// The folders searched, in order, for Qt's Turkish translation of its own
// texts: `translations` beside the program (where the Windows package puts
// it), then Qt's translations folder (where Debian's qt6-translations-l10n
// puts it).
QStringList qt_translation_folders(const QString &program_dir);

// Qt's own texts (the standard buttons of message boxes, the file dialogs,
// the inputs' context menus) in Turkish, whatever the system's language:
// installs qtbase_tr.qm from the first of qt_translation_folders() that holds
// it, owned by `app`, and returns the file it loaded. Empty when no folder
// has it; Qt's texts stay English then.
QString install_qt_turkish(QCoreApplication &app, const QString &program_dir);
