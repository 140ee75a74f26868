#include "store/DbSettings.h"

#include "common/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

const QString TDbSettings::kDefaultUser = QStringLiteral("SYSDBA");
const QString TDbSettings::kDefaultPassword = QStringLiteral("masterkey");

namespace {
const QFile::Permissions kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner;
const QString kGroup = QStringLiteral("Database");
}  // namespace

QString TDbSettings::DefaultFile() { return QDir(DataDir()).filePath(QStringLiteral("database.ini")); }

QString TDbSettings::DatabasePath() const {
  return Path.isEmpty() ? QDir(DataDir()).filePath(QStringLiteral("Data.fdb")) : Path;
}

bool TDbSettings::Save(const QString &file) const {
  QDir().mkpath(QFileInfo(file).absolutePath());
  if (!QFileInfo::exists(file)) {
    QFile created(file);
    if (!created.open(QIODevice::WriteOnly, kOwnerOnly)) return false;
    created.close();
  }
  if (!QFile::setPermissions(file, kOwnerOnly)) return false;
  {
    QSettings settings(file, QSettings::IniFormat);
    settings.beginGroup(kGroup);
    settings.setValue(QStringLiteral("Path"), Path);
    settings.setValue(QStringLiteral("User"), User);
    settings.setValue(QStringLiteral("Password"), Password);
    settings.endGroup();
    settings.sync();
    if (settings.status() != QSettings::NoError) return false;
  }
  return QFile::setPermissions(file, kOwnerOnly);
}

bool TDbSettings::Load(const QString &file) {
  *this = TDbSettings();
  if (!QFileInfo::exists(file)) return Save(file);
  QFile::setPermissions(file, kOwnerOnly);
  QFile probe(file);
  if (!probe.open(QIODevice::ReadOnly)) return false;
  probe.close();
  QSettings settings(file, QSettings::IniFormat);
  if (settings.status() != QSettings::NoError) return false;
  settings.beginGroup(kGroup);
  Path = settings.value(QStringLiteral("Path"), QString()).toString();
  User = settings.value(QStringLiteral("User"), kDefaultUser).toString();
  Password = settings.value(QStringLiteral("Password"), kDefaultPassword).toString();
  if (User.isEmpty()) User = kDefaultUser;
  return true;
}
