#include "store/DbBackup.h"

#include "store/BackupFolder.h"
#include "store/DBMain.h"
#include "store/FbConnection.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

namespace DbBackup {

const QString kNotLocal = QStringLiteral("Резервные копии базы данных на сервере делаются на сервере: ");
const QString kNoDatabase = QStringLiteral("Нет файла базы данных: ");
const QString kFolderNotWritable = QStringLiteral("Папка резервных копий недоступна для записи: ");
const QString kBackupFailed = QStringLiteral("Не удалось сделать резервную копию базы данных: ");
const QString kNoBackupFile = QStringLiteral("Нет файла резервной копии: ");
const QString kTargetExists = QStringLiteral("База данных уже существует: ");
const QString kNotABackup = QStringLiteral("Файл повреждён или не является резервной копией базы данных: ");
const QString kNotSarvo = QStringLiteral("Копия не содержит базы данных SARVO: ");
const QString kRestoredUnusable = QStringLiteral("Восстановленная база данных не прошла проверку: ");
const QString kTargetInUse = QStringLiteral(
    "База данных открыта другой программой, восстановление невозможно. Закройте программу, "
    "которая работает с базой, и повторите восстановление: ");
const QString kReplaceFailed = QStringLiteral("Не удалось заменить файл базы данных: ");

namespace {

QString RandomSuffix() { return QString::number(QRandomGenerator::global()->generate(), 16); }

QString Native(const QString &path) { return QDir::toNativeSeparators(path); }

// The checks the program makes of its database at start, on a database nobody else uses yet: it
// opens, it holds the SARVO tables and it accepts writes. Empty when it passes.
QString CheckRestored(const QString &database, const TFbLogin &login) {
  TFbConnection connection;
  connection.SetPath(database);
  connection.SetUserName(login.User);
  connection.SetPassword(login.Password);
  try {
    connection.Open();
    const TDbRows tables =
        connection.Query(QStringLiteral("select count(*) N from RDB$RELATIONS where RDB$RELATION_NAME in "
                                        "('PATIENTS', 'MEASURES', 'MEASURINGS', 'CAT_NOSOLOGIES')"));
    if (tables.Value(0, QStringLiteral("N")).toInt() != 4) {
      connection.Close();
      return kNotSarvo;
    }
    connection.Query(TfdmMain::kWriteCheckSql, {}, TTrKind::Write);
    connection.Close();
    return QString();
  } catch (const TDbError &e) {
    connection.ForceClose();
    return kRestoredUnusable + e.message();
  }
}

}  // namespace

TBackupOutcome MakeBackup(const QString &database, const QString &dir, const TFbLogin &login,
                          const QDateTime &now) {
  TBackupOutcome out;
  QElapsedTimer timer;
  timer.start();
  if (!FbServices::IsLocalDatabasePath(database)) {
    out.Error = kNotLocal + database;
    return out;
  }
  const QFileInfo db(database);
  if (!db.isFile()) {
    out.Error = kNoDatabase + Native(database);
    return out;
  }
  // The folder holds everyone's results: only its owner may look in.
  if (!QFileInfo(dir).isDir()) {
    if (!QDir().mkpath(dir)) {
      out.Error = kFolderNotWritable + Native(dir);
      return out;
    }
    QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  const QString path = BackupFolder::NewBackupPath(dir, database, now);
  const QString part = path + BackupFolder::kPartSuffix;
  {
    QFile file(part);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
      out.Error =
          kFolderNotWritable + Native(dir) + QStringLiteral(" (") + file.errorString() + QLatin1Char(')');
      return out;
    }
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
  }
  out.DatabaseBytes = db.size();
  try {
    FbServices::Backup(db.absoluteFilePath(), part, login);
  } catch (const TDbError &e) {
    QFile::remove(part);
    out.Error = kBackupFailed + e.message();
    return out;
  }
  if (!QFile::rename(part, path)) {
    QFile::remove(part);
    out.Error = kBackupFailed + QStringLiteral("не удалось переименовать ") + Native(part);
    return out;
  }
  out.Ok = true;
  out.File = path;
  out.Bytes = QFileInfo(path).size();
  out.Ms = timer.elapsed();
  return out;
}

QString RestoreBeside(const QString &backup, const QString &target, const TFbLogin &login, QString &error) {
  error.clear();
  if (!FbServices::IsLocalDatabasePath(target)) {
    error = kNotLocal + target;
    return QString();
  }
  if (!QFileInfo(backup).isFile()) {
    error = kNoBackupFile + Native(backup);
    return QString();
  }
  const QString restored =
      QFileInfo(target).absoluteFilePath() + QStringLiteral(".restoring-") + RandomSuffix();
  try {
    FbServices::Restore(QFileInfo(backup).absoluteFilePath(), restored, login);
  } catch (const TDbError &e) {
    QFile::remove(restored);
    error = kNotABackup + Native(backup) + QStringLiteral("\r\n") + e.message();
    return QString();
  }
  error = CheckRestored(restored, login);
  if (!error.isEmpty()) {
    QFile::remove(restored);
    if (error == kNotSarvo) error += Native(backup);
    return QString();
  }
  return restored;
}

bool PutInPlace(const QString &restored, const QString &target, const TFbLogin &login, QString &error) {
  error.clear();
  auto refuse = [&](const QString &text) {
    QFile::remove(restored);
    error = text;
    return false;
  };
  const QString path = QFileInfo(target).absoluteFilePath();
  TDatabaseHold hold(path, login);
  if (hold.State() == TDatabaseHold::InUse) return refuse(kTargetInUse + Native(path));
  const bool exists = hold.State() != TDatabaseHold::Missing;
  if (exists) QFile::setPermissions(restored, QFile::permissions(path));
  // The old file moves aside while it is held (no other program can open it meanwhile); where the
  // system refuses to rename an open file, the hold is released first.
  const QString old = path + QStringLiteral(".replaced-") + RandomSuffix();
  if (exists && !QFile::rename(path, old)) {
    hold.Release();
    if (!QFile::rename(path, old)) return refuse(kReplaceFailed + Native(path));
  }
  if (!QFile::rename(restored, path)) {
    if (exists) QFile::rename(old, path);
    return refuse(kReplaceFailed + Native(path));
  }
  hold.Release();
  if (exists) QFile::remove(old);
  return true;
}

bool RestoreDatabase(const QString &backup, const QString &target, bool replace, const TFbLogin &login,
                     QString &error) {
  if (!replace && QFileInfo::exists(target)) {
    error = kTargetExists + Native(target);
    return false;
  }
  const QString restored = RestoreBeside(backup, target, login, error);
  if (restored.isEmpty()) return false;
  return PutInPlace(restored, target, login, error);
}

}  // namespace DbBackup
