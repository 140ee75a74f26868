// Test runner of the store module: a QCoreApplication for the event-loop waits. Also serves as the
// helper process of the backup and crash tests:
//   test_store --hold-database PATH      attaches to the database as another program would, prints
//                                        "held" (or "failed: ..."), then waits for stdin to close
//   test_store --crash-import DB FILE N  imports FILE into DB as the program does (a new user) and
//                                        kills itself with SIGKILL after storing N records (N < 0:
//                                        never; the import then ends normally with exit code 0)
#include "common/ScriptedDialogService.h"
#include "store/DataExchange.h"
#include "store/FbConnection.h"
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
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
