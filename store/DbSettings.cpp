/*
 * Reads and writes the connection settings as one ini group through the owner-only helpers. Load
 * starts from the defaults, so keys missing from the file keep them, and it hands Save to
 * LoadOwnerOnlyIni as the way to write a missing file.
 */
#include "store/DbSettings.h"

#include "common/AppPaths.h"
#include "common/OwnerOnlyFile.h"

#include <QDir>
#include <QSettings>

const QString TDbSettings::kDefaultUser = QStringLiteral("SYSDBA");
const QString TDbSettings::kDefaultPassword = QStringLiteral("masterkey");

namespace {
const QString kGroup = QStringLiteral("Database");
}  // namespace

QString TDbSettings::DefaultFile() { return QDir(DataDir()).filePath(QStringLiteral("database.ini")); }

QString TDbSettings::DatabasePath() const {
  return Path.isEmpty() ? QDir(DataDir()).filePath(QStringLiteral("Data.fdb")) : Path;
}

bool TDbSettings::Save(const QString &file) const {
  return SaveOwnerOnlyIni(file, [this](QSettings &settings) {
    settings.beginGroup(kGroup);
    settings.setValue(QStringLiteral("Path"), Path);
    settings.setValue(QStringLiteral("User"), User);
    settings.setValue(QStringLiteral("Password"), Password);
    settings.endGroup();
  });
}

bool TDbSettings::Load(const QString &file) {
  *this = TDbSettings();
  return LoadOwnerOnlyIni(
      file, [&] { return Save(file); },
      [&](QSettings &settings) {
        settings.beginGroup(kGroup);
        Path = settings.value(QStringLiteral("Path"), QString()).toString();
        User = settings.value(QStringLiteral("User"), kDefaultUser).toString();
        Password = settings.value(QStringLiteral("Password"), kDefaultPassword).toString();
        // A present but empty User key would otherwise give an empty user name; an empty Password
        // stays empty.
        if (User.isEmpty()) User = kDefaultUser;
      });
}
