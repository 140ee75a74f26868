// TBackupKeeper: the program's backups of its database, off the user-interface thread: at start when
// the newest backup is a day old, on request, and the restore with the program's one connection
// released around the moment the file is replaced.
#pragma once

#include "store/BackupFolder.h"
#include "store/DbBackup.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <functional>

class QThread;
class TTavDataBase;

// Why a backup was made (its log record says so).
enum class TBackupReason { Daily, Requested, BeforeRestore };

// How a restore went.
struct TRestoreOutcome {
  bool Ok = false;
  QString SafetyBackup;     // the backup of the database as it was before (empty when none was made)
  QString Error;            // for the operator, Russian
  bool Reconnected = true;  // false: the program has no usable connection afterwards
};

// One job at a time runs on a thread of its own; its end is reported by a signal on the keeper's
// thread. Every backup ends with the folder's retention (BackupFolder::Prune). Each backup and its
// failure are logged; telling the operator is the window's part (autoBackupFailed).
class TBackupKeeper : public QObject {
  Q_OBJECT
public:
  // The keeper of a local database (a database on a server gets no backups: StartIfDue logs that
  // once and does nothing).
  TBackupKeeper(const QString &database, const TFbLogin &login,
                const QString &dir = BackupFolder::DefaultDir(), QObject *parent = nullptr);
  // Waits for a running job.
  ~TBackupKeeper() override;

  QString Database() const { return FDatabase; }
  QString Dir() const { return FDir; }
  bool Busy() const { return FThread != nullptr; }
  QList<TBackupFile> Backups() const { return BackupFolder::List(FDir, FDatabase); }

  // At start: a backup in the background when none is younger than a day. True when one started.
  bool StartIfDue(const QDateTime &now = QDateTime::currentDateTime());
  // A backup in the background; false when another job runs.
  bool StartBackup(TBackupReason reason);
  // Restores a backup in place of the program's database that `db` is connected to: a backup of the
  // current database first, then the backup restored beside it and checked (both in the
  // background); then db's connection is released, the file put in place (in the background) and
  // db connects again and makes its write check. A refusal at any step leaves the database as it
  // was and db connected to it. False when another job runs.
  bool StartRestore(const QString &backup, TTavDataBase *db);
  // Runs the event loop until no job runs.
  void WaitForIdle();

  // What a restore would replace: the users and results of the database db is connected to (-1
  // each when they cannot be read).
  static void DatabaseCounts(TTavDataBase *db, int &users, int &results);

  // The program-wide keeper (set by the program; null in tools and tests).
  static TBackupKeeper *Program();
  static void SetProgram(TBackupKeeper *keeper);

signals:
  void busyChanged(bool busy);
  void backupFinished(const TBackupOutcome &outcome, TBackupReason reason);
  // A backup at start that failed (logged already); the window tells the operator.
  void autoBackupFailed(const QString &error);
  void restoreFinished(const TRestoreOutcome &outcome);

private:
  // Runs work on a new thread; then runs `then` on the keeper's thread.
  void Run(std::function<void()> work, std::function<void()> then);
  void LogOutcome(const TBackupOutcome &outcome, TBackupReason reason);
  void FinishRestore(const TRestoreOutcome &outcome);
  void ReportBusy();

  QString FDatabase;
  TFbLogin FLogin;
  QString FDir;
  QThread *FThread = nullptr;
  bool FReportedBusy = false;
};

Q_DECLARE_METATYPE(TBackupOutcome)
Q_DECLARE_METATYPE(TRestoreOutcome)
