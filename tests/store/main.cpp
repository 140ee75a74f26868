// Test runner of the store module: a QCoreApplication for the event-loop waits. Also serves as the
// helper process of the backup and crash tests:
//   test_store --hold-database PATH      attaches to the database as another program would, prints
//                                        "held" (or "failed: ..."), then waits for stdin to close
//   test_store --crash-import DB FILE N  imports FILE into DB as the program does (a new user) and
//                                        kills itself with SIGKILL after storing N records (N < 0:
//                                        never; the import then ends normally with exit code 0)
//   test_store --crash-session DB ID N   stores a test's raw rows and a result row for user ID as
//                                        the session does and kills itself with SIGKILL at the
//                                        N-th pause between two statements (N < 0: never)
#include "common/ScriptedDialogService.h"
#include "store/DataExchange.h"
#include "store/FbConnection.h"
#include "store/SessionStore.h"
#include "store/TavDataBase.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <unistd.h>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

namespace {

int HoldDatabase(const QString &path) {
  TFbConnection connection;
  connection.SetPath(path);
  try {
    connection.Open();
    connection.Query(QStringLiteral("select count(*) from PATIENTS"));
  } catch (const TDbError &e) {
    std::printf("failed: %s\n", e.what());
    std::fflush(stdout);
    return 3;
  }
  std::printf("held\n");
  std::fflush(stdout);
  std::string line;
  while (std::getline(std::cin, line)) {}
  connection.Close();
  return 0;
}

int CrashImport(const QString &database, const QString &file, int killAfter) {
  TScriptedDialogService dialogs;  // "create a new user?" yes; the closing message
  dialogs.answer(mrYes);
  dialogs.answer(mrOk);
  TFbConnection connection;
  TTavDataBase db(&connection);
  db.SetPath(database);
  if (!db.Connect(QStringLiteral("SYSDBA"), QString(), false)) return 3;
  TDataExchange exchange(db);
  exchange.OnRecordStored = [killAfter](int stored) {
    if (stored == killAfter) ::kill(::getpid(), SIGKILL);
  };
  return exchange.Import(file) == TExchangeOutcome::Done ? 0 : 4;
}

int CrashSession(const QString &database, int patientId, int killAt) {
  TFbConnection connection;
  TTavDataBase db(&connection);
  db.SetPath(database);
  if (!db.Connect(QStringLiteral("SYSDBA"), QString(), false)) return 3;
  TSessionStore store(db);
  int pauses = 0;
  store.BetweenStatements = [&pauses, killAt] {
    if (++pauses == killAt) ::kill(::getpid(), SIGKILL);
  };
  const QDateTime now(QDate(2026, 3, 4), QTime(10, 11, 12));
  TTestRecords records;
  for (size_t i = 0; i < records.size(); ++i) {
    records[i].Dt = now.addSecs(-60 + qint64(i));
    records[i].Step = i == 0 ? 0 : 1;
    records[i].Period = 1526;
    records[i].Points = 4096;
    records[i].Data = std::string(20000, char('A' + i));
  }
  const TRawRowsOutcome raw = store.StoreRawRows(patientId, records, now);
  TSessionRow row;
  row.NUM = 3;
  for (std::vector<int> *v : {&row.RES_0, &row.RES_1, &row.RES_X, &row.RES_Y}) v->assign(21, 1);
  const bool stored = store.StoreResult(patientId, row, now.addSecs(30));
  return raw.failedInserts == 0 && stored ? 0 : 4;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc == 3 && std::strcmp(argv[1], "--hold-database") == 0) {
    QCoreApplication app(argc, argv);
    return HoldDatabase(QString::fromLocal8Bit(argv[2]));
  }
  if (argc == 5 && std::strcmp(argv[1], "--crash-import") == 0) {
    QCoreApplication app(argc, argv);
    return CrashImport(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), std::atoi(argv[4]));
  }
  if (argc == 5 && std::strcmp(argv[1], "--crash-session") == 0) {
    QCoreApplication app(argc, argv);
    return CrashSession(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]));
  }
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
