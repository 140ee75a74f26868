// Backups of a database of 200 stored sessions: the backup runs at 30 MB/s of database or more
// (counter MB_per_s: the database file's size over the backup's wall time), and the program's
// background backup never stalls the event loop (counter max_gap_ms: the longest gap between two
// ticks of a 1 ms timer while the backup runs; it must stay under 100 ms).
#include "store/BackupKeeper.h"
#include "store/DbBackup.h"
#include "tests/support/StoredSessions.h"
#include "tests/support/TestDb.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int kSessions = 200;
constexpr int kSamplesPerMeasurement = 2048;
const TFbLogin kLogin{QStringLiteral("SYSDBA"), QString()};

void EnsureApplication() {
  static int argc = 1;
  static char name[] = "bench_store";
  static char *argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
}

// The database of 200 stored sessions, made once for both benchmarks; null when it could not be.
const TTestDb *FilledDb(QString &error) {
  static std::unique_ptr<TTestDb> db;
  static QString failure;
  static bool made = false;
  if (!made) {
    made = true;
    try {
      auto fresh = std::make_unique<TTestDb>();
      auto c = fresh->Connection();
      c->Open();
      AddStoredSessions(*c, kSessions, kSamplesPerMeasurement, 2024);
      c->Close();
      db = std::move(fresh);
    } catch (const TDbError &e) {
      failure = QString::fromUtf8(e.what());
    }
  }
  error = failure;
  return db.get();
}

// Skips with a message kept alive for the rest of the run.
void Skip(benchmark::State &state, const QString &message) {
  static std::string kept;
  kept = message.toStdString();
  state.SkipWithError(kept.c_str());
}

double Megabytes(qint64 bytes) { return double(bytes) / 1e6; }

void BM_Backup(benchmark::State &state) {
  QString error;
  const TTestDb *db = FilledDb(error);
  if (!db) {
    Skip(state, error);
    return;
  }
  const qint64 databaseBytes = QFileInfo(db->Path()).size();
  double seconds = 0;
  qint64 backupBytes = 0;
  for (auto _ : state) {
    QTemporaryDir folder;
    const QString dir = QDir(folder.path()).filePath(QStringLiteral("Backups"));
    QElapsedTimer clock;
    clock.start();
    const TBackupOutcome outcome = DbBackup::MakeBackup(db->Path(), dir, kLogin);
    seconds += clock.nsecsElapsed() / 1e9;
    if (!outcome.Ok) {
      Skip(state, outcome.Error);
      return;
    }
    backupBytes = outcome.Bytes;
  }
  const double mbPerS = Megabytes(databaseBytes) * double(state.iterations()) / seconds;
  state.counters["MB_per_s"] = mbPerS;
  state.counters["database_MB"] = Megabytes(databaseBytes);
  state.counters["backup_MB"] = Megabytes(backupBytes);
  if (mbPerS < 30) state.SkipWithError("the backup ran slower than 30 MB/s of database");
}
BENCHMARK(BM_Backup)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_BackupEventLoopGap(benchmark::State &state) {
  EnsureApplication();
  QString error;
  const TTestDb *db = FilledDb(error);
  if (!db) {
    Skip(state, error);
    return;
  }
  double worstGapMs = 0;
  for (auto _ : state) {
    QTemporaryDir folder;
    TBackupKeeper keeper(db->Path(), kLogin, QDir(folder.path()).filePath(QStringLiteral("Backups")));
    TBackupOutcome outcome;
    QEventLoop loop;
    QObject::connect(&keeper, &TBackupKeeper::backupFinished, &loop,
                     [&](const TBackupOutcome &o, TBackupReason) { outcome = o; });
    QObject::connect(&keeper, &TBackupKeeper::busyChanged, &loop, [&](bool busy) {
      if (!busy) loop.quit();
    });
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 maxGapNs = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
      const qint64 now = clock.nsecsElapsed();
      maxGapNs = qMax(maxGapNs, now - last);
      last = now;
    });
    tick.start(1);
    clock.start();
    // As at start: the keeper's own call, from the event loop's thread (the call itself counts).
    const bool started = keeper.StartBackup(TBackupReason::Requested);
    if (started) loop.exec();
    maxGapNs = qMax(maxGapNs, clock.nsecsElapsed() - last);
    worstGapMs = qMax(worstGapMs, maxGapNs / 1e6);
    if (!started || !outcome.Ok) {
      Skip(state, started ? outcome.Error : QStringLiteral("the backup did not start"));
      return;
    }
  }
  state.counters["max_gap_ms"] = worstGapMs;
  if (worstGapMs >= 100) state.SkipWithError("the event loop stalled for 100 ms or more");
}
BENCHMARK(BM_BackupEventLoopGap)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
