#pragma once

#include <QStringList>

class QCoreApplication;

// Qt's own texts in Russian, as the rest of the interface: the standard
// dialogs' buttons, the context menus of entries, --help's "Usage:" and
// "Options:", the serial port module's messages. Qt's catalogs are looked for
// in Qt's translations folder (QLibraryInfo): Debian's qt6-translations-l10n
// puts qtbase_ru.qm and qtserialport_ru.qm there; on Windows windeployqt
// makes one qt_ru.qm of them in the translations folder beside the program,
// which is where Qt's translations folder is for a program so deployed. Returns the catalogs
// installed on the application; empty when none was found.
QStringList install_qt_translations(QCoreApplication &app);
