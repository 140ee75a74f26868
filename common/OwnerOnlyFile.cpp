#include "common/OwnerOnlyFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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
