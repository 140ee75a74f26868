// Opening the database of a command, and what sarvo-db says when it cannot.
#include "cli/sarvo-db/DbCommands.h"

#include "common/SingleInstance.h"
#include "store/DBMain.h"
#include "store/DbSettings.h"
#include "store/FbConnection.h"
#include "store/TavDataBase.h"

#include <QDir>
#include <QFileInfo>

QString DbOpenError(const QString &path, const TTavDataBase &db) {
  const QString shown = QDir::toNativeSeparators(path);
  const QString firebird = db.LastError().trimmed();
  const QString lower = firebird.toLower();
  // The embedded engine of another process (the program) holds the file. Firebird reports it only
  // after the login's text, which would send the operator after a password that is right.
  if (lower.contains(QStringLiteral("already opened"))) {
    if (IsInstanceRunning(QString::fromLatin1(kProgramInstanceName)))
      return QStringLiteral(
                 "база данных %1 открыта работающей программой SARVO: закройте программу и повторите "
                 "команду")
          .arg(shown);
    return QStringLiteral("база данных %1 открыта другим процессом: закройте его и повторите команду")
        .arg(shown);
  }
  if (lower.contains(QStringLiteral("user name and password are not defined")))
    return QStringLiteral("не удалось открыть базу данных %1: %2").arg(shown, TTavDataBase::kBadLogin);
  return QStringLiteral("не удалось открыть базу данных %1: %2").arg(shown, firebird);
}

bool OpenDbModule(TfdmMain &dm, const QString &path, QString &error) {
  if (!QFileInfo::exists(path) && !path.contains(QLatin1Char(':'))) {
    error = QStringLiteral("нет такой базы данных: ") + QDir::toNativeSeparators(path);
    return false;
  }
  TDbSettings settings;
  DbCredentials(settings.User, settings.Password);
  settings.Path = path;
  {
    // A database that cannot be opened is reported here, before the data module would report
    // it with the login's text.
    TFbConnection connection;
    TTavDataBase probe(&connection);
    probe.SetPath(path);
    if (!probe.Connect(settings.User, settings.Password, false)) {
      error = DbOpenError(path, probe);
      return false;
    }
  }
  if (dm.Start(settings)) return true;
  error = QStringLiteral("не удалось открыть базу данных ") + QDir::toNativeSeparators(path);
  return false;
}
