#include "common/OwnerOnlyFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

bool PrepareOwnerOnlyFile(const QString &file) {
  const QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner;
  if (!QDir().mkpath(QFileInfo(file).absolutePath())) return false;
  if (!QFileInfo::exists(file)) {
    // Created with the owner-only mode, so the file is never readable by others, not even
    // between its creation and the first write.
    QFile created(file);
    if (!created.open(QIODevice::WriteOnly, ownerOnly)) return false;
    created.close();
  }
  return QFile::setPermissions(file, ownerOnly);
}

bool SaveOwnerOnlyIni(const QString &file, const std::function<void(QSettings &)> &write) {
  if (!PrepareOwnerOnlyFile(file)) return false;
  {
    QSettings settings(file, QSettings::IniFormat);
    write(settings);
    settings.sync();
    if (settings.status() != QSettings::NoError) return false;
  }
  return PrepareOwnerOnlyFile(file);
}

bool LoadOwnerOnlyIni(const QString &file, const std::function<bool()> &create,
                      const std::function<void(QSettings &)> &read) {
  if (!QFileInfo::exists(file)) return create();
  PrepareOwnerOnlyFile(file);  // a file that cannot be tightened is still read (see the header)
  // QSettings takes a file it cannot open for an empty one: the probe tells them apart.
  QFile probe(file);
  if (!probe.open(QIODevice::ReadOnly)) return false;
  probe.close();
  QSettings settings(file, QSettings::IniFormat);
  if (settings.status() != QSettings::NoError) return false;
  read(settings);
  return true;
}
