#include "common/AppPaths.h"

#include <QCoreApplication>
#include <QDir>

namespace {
QString &Override() {
  static QString path;
  return path;
}
}  // namespace

QString AppDir() {
  if (!Override().isEmpty()) return Override();
  if (QCoreApplication::instance()) return QDir::cleanPath(QCoreApplication::applicationDirPath());
  return QDir::currentPath();
}

QString DataDir() { return QDir(AppDir()).filePath(QStringLiteral("Data")); }
QString LogsDir() { return QDir(AppDir()).filePath(QStringLiteral("Logs")); }
QString ResultsDir() { return QDir(AppDir()).filePath(QStringLiteral("Results")); }
QString SxSettingsPath() { return QDir(DataDir()).filePath(QStringLiteral("sx.dat")); }
QString SettingsIniPath() { return QDir(AppDir()).filePath(QStringLiteral("settings.ini")); }

void SetAppDirForTesting(const QString &path) {
  Override() = path.isEmpty() ? QString() : QDir::cleanPath(QDir(path).absolutePath());
}
