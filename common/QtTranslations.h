// InstallQtTranslations: Qt's own texts in Russian, like the program's. Qt's standard buttons and
// dialogs (QDialogButtonBox, file and print dialogs, the print preview's tool tips, the context
// menus of edit fields) and the command-line parser's help of the tools come from Qt's
// translation files "qtbase_ru.qm" and "qtserialport_ru.qm" in Qt's translation folder
// (QLibraryInfo::TranslationsPath; Debian package qt6-translations-l10n).
#pragma once

#include <QStringList>

// Loads the files into the application (a QCoreApplication must exist) and keeps them for the
// whole run. Returns the names of the files that could not be loaded (empty when all were);
// Qt then shows its English texts for those.
QStringList InstallQtTranslations();
