// sarvo-db upgrade PATH SCRIPT: runs an upgrade script through the SQL wrapper.
#include "cli/sarvo-db/DbCommands.h"

#include "store/FbConnection.h"
#include "store/TavDataBase.h"

#include <QFileInfo>
#include <cstdio>

int RunUpgrade(const QStringList &args) {
  if (args.size() != 2) return DbCommandError(QStringLiteral("upgrade: нужны два аргумента, БАЗА СКРИПТ"));
  if (!QFileInfo::exists(args[1])) return DbCommandError(QStringLiteral("нет такого скрипта: ") + args[1]);
  QString user, password;
  DbCredentials(user, password);
  TFbConnection connection;
  TTavDataBase db(&connection);
  db.SetPath(args[0]);
  if (!db.Connect(user, password, false)) return DbCommandError(DbOpenError(args[0], db));
  const QString error = db.UpgradeDBFromScript(args[1], false);
  if (!error.isEmpty()) return DbCommandError(QStringLiteral("скрипт остановлен: ") + error);
  std::printf("База данных %s обновлена\n", args[0].toLocal8Bit().constData());
  return 0;
}
