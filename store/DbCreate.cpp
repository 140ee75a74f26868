/*
 * Creates a new database file and fills it from the built-in schema; when the schema fails, the
 * connection is dropped and a local half-built file is deleted.
 */
#include "store/DbCreate.h"

#include "store/FbConnection.h"

#include <QDir>
#include <QFileInfo>

void CreateSarvoDatabase(const QString &path, const QString &userName, const QString &password) {
  // A colon in a path the platform does not call absolute marks a server path, which skips the
  // local checks and clean-up.
  const bool remote = path.contains(QLatin1Char(':')) && !QFileInfo(path).isAbsolute();
  if (!remote && QFileInfo::exists(path))
    throw TDbError(QStringLiteral("Файл базы данных уже существует: ") + path);
  if (!remote) QDir().mkpath(QFileInfo(path).absolutePath());
  TFbConnection connection;
  connection.SetPath(path);
  connection.SetUserName(userName);
  connection.SetPassword(password);
  connection.CreateDatabase();
  try {
    connection.ExecuteScript(QString::fromUtf8(SchemaSqlText()));
    connection.Close();
  } catch (const TDbError &) {
    connection.ForceClose();
    if (!remote) QFile::remove(path);
    throw;
  }
}
