#include "common/SpecialFolders.h"

#include <QDir>
#include <QStandardPaths>

QString GetSpecialFolder(int folder) {
  QStandardPaths::StandardLocation location;
  switch (folder) {
    case sfDesktop: location = QStandardPaths::DesktopLocation; break;
    case sfPersonal: location = QStandardPaths::DocumentsLocation; break;
    case sfAppData: location = QStandardPaths::GenericDataLocation; break;
    case sfLocalAppData: location = QStandardPaths::GenericCacheLocation; break;
    case sfTemp: location = QStandardPaths::TempLocation; break;
    default: return QString();
  }
  const QString path = QStandardPaths::writableLocation(location);
  if (path.isEmpty()) return QString();
  return QDir::cleanPath(path);
}
