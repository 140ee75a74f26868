// InstallProgramLocale: the program's widgets speak Russian whatever the system's locale is.
// - Qt's own texts (standard buttons, file and print dialogs, context menus) from Qt's Russian
//   translation (common/QtTranslations.h).
// - Every calendar and Qt date or time field (QCalendarWidget, QDateTimeEdit and QDateEdit) takes
//   the program's Russian locale (ProgramLocale) when it is first polished: month and day names,
//   the first day of the week. The program's own date field (TDateField) writes its dates in
//   that locale itself. Other widgets keep the system's locale, so numbers typed or shown
//   follow the system's number format.
#pragma once

#include <QStringList>

class QApplication;

// Returns the Qt translation files that could not be loaded (see InstallQtTranslations).
QStringList InstallProgramLocale(QApplication &app);
