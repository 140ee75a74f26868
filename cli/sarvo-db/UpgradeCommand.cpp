// sarvo-db upgrade PATH SCRIPT: runs an upgrade script through the SQL wrapper.
#include "cli/sarvo-db/DbCommands.h"

#include "store/FbConnection.h"
#include "store/TavDataBase.h"

#include <QFileInfo>
#include <cstdio>

int RunUpgrade(const QStringList &args) {
  if (args.size() != 2) return DbCommandError(QStringLiteral("upgrade takes two arguments: PATH SCRIPT"));
  if (!QFileInfo::exists(args[1])) return DbCommandError(QStringLiteral("no such script: ") + args[1]);
  QString user, password;
  DbCredentials(user, password);
  TFbConnection connection;
  TTavDataBase db(&connection);
  db.SetPath(args[0]);
  if (!db.Connect(user, password, false))
    return DbCommandError(
        QStringLiteral("cannot open %1: %2 %3").arg(args[0], db.ResultText(), db.LastError()));
  const QString error = db.UpgradeDBFromScript(args[1], false);
  if (!error.isEmpty()) return DbCommandError(QStringLiteral("script stopped: ") + error);
  std::printf("upgraded %s\n", args[0].toLocal8Bit().constData());
  return 0;
}
