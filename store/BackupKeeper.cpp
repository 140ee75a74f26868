/*
 * Runs backups and restores of one database on worker threads while the keeper's thread stays
 * free. Run starts a step on a new thread and, when that thread finishes, runs its continuation on
 * the keeper's thread; a continuation may start the next step, which is how the restore chains its
 * three steps. FThread is the only busy flag, so every Start call refuses while a step runs. The
 * outcome objects are shared pointers held by both the worker and the continuation.
 */
#include "store/BackupKeeper.h"

#include "store/DBMain.h"
#include "store/TavDataBase.h"
#include "store/TavLogs.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QLocale>
#include <QThread>
#include <memory>

namespace {

// The program-wide keeper registered by SetProgram; a keeper clears it when destroyed.
TBackupKeeper *gProgramKeeper = nullptr;

const QString kSafetyFailed =
    QStringLiteral("Не удалось сделать резервную копию текущей базы данных, восстановление отменено.\r\n");
const QString kNotReconnected =
    QStringLiteral("Не удалось снова подключиться к базе данных после восстановления: ");

QString ReasonText(TBackupReason reason) {
  switch (reason) {
    case TBackupReason::Daily: return QStringLiteral("ежедневная");
    case TBackupReason::Requested: return QStringLiteral("по запросу");
    case TBackupReason::BeforeRestore: return QStringLiteral("перед восстановлением");
  }
  return QString();
}

}  // namespace

TBackupKeeper::TBackupKeeper(const QString &database, const TFbLogin &login, const QString &dir,
                             QObject *parent)
    : QObject(parent), FDatabase(database), FLogin(login), FDir(dir) {}

TBackupKeeper::~TBackupKeeper() {
  if (gProgramKeeper == this) gProgramKeeper = nullptr;
  if (FThread) {
    // A running step is waited for so its work never outlives the keeper it captured.
    FThread->wait();
    delete FThread;
  }
}

TBackupKeeper *TBackupKeeper::Program() { return gProgramKeeper; }
void TBackupKeeper::SetProgram(TBackupKeeper *keeper) { gProgramKeeper = keeper; }

void TBackupKeeper::Run(std::function<void()> work, std::function<void()> then) {
  FThread = QThread::create(std::move(work));
  QThread *thread = FThread;
  connect(thread, &QThread::finished, this, [this, thread, then = std::move(then)] {
    // FThread is cleared before the continuation so a step started there can set it again. Busy is
    // reported only afterwards, so busyChanged does not flicker between chained steps.
    if (FThread == thread) FThread = nullptr;
    thread->deleteLater();
    then();  // may start the next step of a job
    ReportBusy();
  });
  thread->start();
  ReportBusy();
}

void TBackupKeeper::ReportBusy() {
  // Only changes are emitted: a Run from inside a continuation leaves busy true and emits nothing.
  if (Busy() == FReportedBusy) return;
  FReportedBusy = Busy();
  emit busyChanged(FReportedBusy);
}

void TBackupKeeper::WaitForIdle() {
  while (Busy()) {
    QEventLoop loop;
    connect(this, &TBackupKeeper::busyChanged, &loop, &QEventLoop::quit);
    // Busy is tested again before exec. The loop quits on every change, and the outer while
    // repeats until no job is left.
    if (Busy()) loop.exec();
  }
}

void TBackupKeeper::LogOutcome(const TBackupOutcome &outcome, TBackupReason reason) {
  if (outcome.Ok) {
    AddToLog(QStringLiteral("Резервная копия базы (%1): %2, %3 байт, %4 мс")
                 .arg(ReasonText(reason), QDir::toNativeSeparators(outcome.File))
                 .arg(outcome.Bytes)
                 .arg(outcome.Ms),
             rtDataBase);
  } else {
    AddToLog(
        QStringLiteral("Резервная копия базы (%1) не сделана: %2").arg(ReasonText(reason), outcome.Error),
        rtError);
  }
}

bool TBackupKeeper::StartIfDue(const QDateTime &now) {
  if (Busy()) return false;
  // A database on a server is logged and never backed up from here.
  if (!FbServices::IsLocalDatabasePath(FDatabase)) {
    AddToLog(DbBackup::kNotLocal + FDatabase, rtDataBase);
    return false;
  }
  if (!BackupFolder::BackupDue(Backups(), now)) return false;
  return StartBackup(TBackupReason::Daily);
}

bool TBackupKeeper::StartBackup(TBackupReason reason) {
  if (Busy()) return false;
  auto outcome = std::make_shared<TBackupOutcome>();
  Run(
      [=] {
        *outcome = DbBackup::MakeBackup(FDatabase, FDir, FLogin);
        // Pruning runs only after a successful backup, on the worker thread.
        if (outcome->Ok) BackupFolder::Prune(FDir, FDatabase, QDateTime::currentDateTime());
      },
      [=] {
        LogOutcome(*outcome, reason);
        emit backupFinished(*outcome, reason);
        // Only a failed daily backup raises autoBackupFailed; requested backups report through
        // backupFinished alone.
        if (!outcome->Ok && reason == TBackupReason::Daily) emit autoBackupFailed(outcome->Error);
      });
  return true;
}

bool TBackupKeeper::StartRestore(const QString &backup, TTavDataBase *db) {
  if (Busy() || !db) return false;
  auto outcome = std::make_shared<TRestoreOutcome>();
  auto safety = std::make_shared<TBackupOutcome>();
  auto restored = std::make_shared<QString>();
  AddToLog(QStringLiteral("Восстановление базы из копии ") + QDir::toNativeSeparators(backup), rtDataBase);
  // 1. the database as it is now, and the backup restored beside it and checked
  Run(
      [=] {
        *safety = DbBackup::MakeBackup(FDatabase, FDir, FLogin);
        // Without a safety backup nothing is restored; the continuation turns this into a refused
        // restore.
        if (!safety->Ok) return;
        QString error;
        *restored = DbBackup::RestoreBeside(backup, FDatabase, FLogin, error);
        outcome->Error = error;
      },
      [=] {
        LogOutcome(*safety, TBackupReason::BeforeRestore);
        if (!safety->Ok) {
          outcome->Error = kSafetyFailed + safety->Error;
          FinishRestore(*outcome);
          return;
        }
        outcome->SafetyBackup = safety->File;
        // An empty restored path means restoring beside the database failed; outcome->Error
        // already holds the reason, and the database is untouched.
        if (restored->isEmpty()) {
          FinishRestore(*outcome);
          return;
        }
        // 2. the program lets go of its database; the restored file takes its place
        db->Disconnect(true);
        Run(
            [=] {
              QString error;
              outcome->Ok = DbBackup::PutInPlace(*restored, FDatabase, FLogin, error);
              outcome->Error = error;
            },
            [=] {
              // 3. connected again (to the restored database, or to the one kept after a refusal)
              const bool connected = db->Connect(QString(), QString(), true) &&
                                     db->ExecSQL(TfdmMain::kWriteCheckSql, QString(), ertBoolean).toBool();
              if (!connected) {
                outcome->Reconnected = false;
                outcome->Ok = false;
                // A put-in-place error and a reconnect error are joined on separate lines.
                if (!outcome->Error.isEmpty()) outcome->Error += QStringLiteral("\r\n");
                outcome->Error += kNotReconnected + db->ResultText() + QLatin1Char(' ') + db->LastError();
              }
              BackupFolder::Prune(FDir, FDatabase, QDateTime::currentDateTime());
              FinishRestore(*outcome);
            });
      });
  return true;
}

void TBackupKeeper::DatabaseCounts(TTavDataBase *db, int &users, int &results) {
  // Both start at -1, so a null db leaves the -1 that means unreadable.
  users = results = -1;
  if (!db) return;
  db->NoLogsThisQuery();
  users = db->ExecSQL(QStringLiteral("select count(*) N from PATIENTS where ID_PATIENT>0"),
                      QStringLiteral("N"), ertInteger)
              .toInt();
  db->NoLogsThisQuery();
  results =
      db->ExecSQL(QStringLiteral("select count(*) N from MEASURES"), QStringLiteral("N"), ertInteger).toInt();
}

void TBackupKeeper::FinishRestore(const TRestoreOutcome &outcome) {
  if (outcome.Ok)
    AddToLog(QStringLiteral("База восстановлена; прежняя база сохранена в копии ") +
                 QDir::toNativeSeparators(outcome.SafetyBackup),
             rtDataBase);
  else
    AddToLog(QStringLiteral("Восстановление базы не выполнено: ") + outcome.Error, rtError);
  emit restoreFinished(outcome);
}
