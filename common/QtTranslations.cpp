#include "common/QtTranslations.h"

#include "common/DisplayFormats.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

QStringList InstallQtTranslations() {
  QStringList missing;
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  for (const char *name : {"qtbase", "qtserialport"}) {
    // owned by the application object, so they live as long as it does
    auto *translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(ProgramLocale(), QString::fromLatin1(name), QStringLiteral("_"), folder) &&
        QCoreApplication::installTranslator(translator)) {
      continue;
    }
    missing << QString::fromLatin1(name) + QStringLiteral("_ru.qm");
    delete translator;
  }
  return missing;
}
