// sarvo-db backup / restore: Firebird's own backup of a database through its services API (never a
// copy of the database file) and the restore that replaces a database only when the restored one is
// sound and nobody has the old one open.
#include "cli/sarvo-db/DbCommands.h"

#include "store/BackupFolder.h"
#include "store/DbBackup.h"

#include <QFileInfo>
#include <cstdio>

namespace {

TFbLogin Login() {
  TFbLogin login;
  DbCredentials(login.User, login.Password);
  return login;
}

}  // namespace

int RunBackup(const QStringList &args) {
  QStringList positional;
  QString dir = BackupFolder::DefaultDir();
  bool dirGiven = false;
  for (int i = 0; i < args.size(); ++i) {
    if (args[i] == QLatin1String("--to")) {
      if (i + 1 >= args.size() || dirGiven) return DbCommandError(QStringLiteral("--to needs one folder"));
      dir = args[++i];
      dirGiven = true;
    } else if (args[i].startsWith(QLatin1String("--"))) {
      return DbCommandError(QStringLiteral("unknown option ") + args[i]);
    } else {
      positional << args[i];
    }
  }
  if (positional.size() != 1)
    return DbCommandError(QStringLiteral("backup takes one database: PATH [--to DIR]"));
  const TBackupOutcome outcome = DbBackup::MakeBackup(positional[0], dir, Login());
  if (!outcome.Ok) return DbCommandError(outcome.Error);
  const double seconds = std::max<qint64>(outcome.Ms, 1) / 1000.0;
  std::printf("%s\n%lld bytes from a database of %lld bytes in %.2f s (%.1f MB/s of database)\n",
              outcome.File.toLocal8Bit().constData(), static_cast<long long>(outcome.Bytes),
              static_cast<long long>(outcome.DatabaseBytes), seconds, outcome.DatabaseBytes / 1e6 / seconds);
  return 0;
}

int RunRestore(const QStringList &args) {
  QStringList positional;
  bool replace = false;
  for (const QString &a : args) {
    if (a == QLatin1String("--replace"))
      replace = true;
    else if (a.startsWith(QLatin1String("--")))
      return DbCommandError(QStringLiteral("unknown option ") + a);
    else
      positional << a;
  }
  if (positional.size() != 2)
    return DbCommandError(QStringLiteral("restore takes two arguments: BACKUP PATH [--replace]"));
  const QString &backup = positional[0];
  const QString &target = positional[1];
  if (!replace && QFileInfo::exists(target))
    return DbCommandError(DbBackup::kTargetExists + target + QStringLiteral(" (--replace replaces it)"));
  QString error;
  if (!DbBackup::RestoreDatabase(backup, target, replace, Login(), error)) return DbCommandError(error);
  std::printf("restored %s from %s\n", target.toLocal8Bit().constData(), backup.toLocal8Bit().constData());
  return 0;
}
