/*
 * Builds each user's export folder path under a common parent and renames or empties that folder.
 * ExportFolderName turns a user name into one file-system name. ExportParentFolder picks the root:
 * the test override first, then the documents folder, then home. Rename and remove work on the
 * path without its trailing slash.
 */
#include "store/ExportFolders.h"

#include "common/SpecialFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
QString g_rootForTesting;

constexpr int kMaxNameBytes = 255;

// The user's export folder without its closing separator (the form QDir's rename and rmdir take).
QString FolderPath(const QString &userName, qint64 idPatient) {
  QString folder = ExportFolder(userName, idPatient);
  while (folder.endsWith(QLatin1Char('/'))) folder.chop(1);
  return folder;
}
}  // namespace

QString ExportFolderName(const QString &userName, qint64 idPatient) {
  static const QString forbidden = QStringLiteral("/\\|<>\":*?");
  QString name;
  name.reserve(userName.size());
  for (QChar c : userName)
    if (!forbidden.contains(c) && c.unicode() >= 0x20 && c.unicode() != 0x7F) name += c;
  name = name.trimmed();
  // cut whole characters (never half a surrogate pair) until the UTF-8 form fits one name
  while (name.toUtf8().size() > kMaxNameBytes) {
    // A name ending in an emoji ends in a low surrogate, so both UTF-16 units go at once; trimming
    // again removes a space the cut exposed.
    name.chop(name.size() >= 2 && name.at(name.size() - 1).isLowSurrogate() ? 2 : 1);
    name = name.trimmed();
  }
  if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
      name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
      QDir::fromNativeSeparators(name).contains(QLatin1Char('/')))
    return QStringLiteral("Пользователь %1").arg(idPatient);
  return name;
}

QString ExportParentFolder() {
  QString root = g_rootForTesting;
  if (root.isEmpty()) root = GetSpecialFolder(sfPersonal);
  if (root.isEmpty()) root = QDir::homePath();
  return QDir::fromNativeSeparators(QDir::cleanPath(root)) + QStringLiteral("/Sarvo/");
}

QString ExportFolder(const QString &userName, qint64 idPatient) {
  return ExportParentFolder() + ExportFolderName(userName, idPatient) + QLatin1Char('/');
}

bool RenameExportFolder(const QString &oldName, const QString &newName, qint64 idPatient) {
  return QDir().rename(FolderPath(oldName, idPatient), FolderPath(newName, idPatient));
}

bool RemoveExportFolder(const QString &userName, qint64 idPatient) {
  const QString folder = FolderPath(userName, idPatient);
  const QDir dir(folder);
  if (!dir.exists()) return true;
  // A failed file deletion is not checked here; rmdir fails on any leftover file or subfolder, and
  // that failure is the result.
  for (const QFileInfo &file : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System))
    QFile::remove(file.absoluteFilePath());
  return QDir().rmdir(folder);
}

void SetExportRootForTesting(const QString &root) { g_rootForTesting = root; }
