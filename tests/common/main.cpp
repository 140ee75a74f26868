// Test runner of the common routines. Creates a QCoreApplication and a private runtime folder for
// instance locks. Also serves as the helper process of the single-instance tests:
//   test_common --hold-instance NAME   takes the lock, prints "held" or "running", then waits for
//                                      stdin to close (the test may also kill it to simulate a crash)
#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "common/SingleInstance.h"

int main(int argc, char **argv) {
  if (argc == 3 && std::strcmp(argv[1], "--hold-instance") == 0) {
    QCoreApplication app(argc, argv);
    const bool running = IsAlreadyRunning(QString::fromLocal8Bit(argv[2]));
    std::printf("%s\n", running ? "running" : "held");
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) {}
    return running ? 3 : 0;
  }
  // Instance locks of the tests go to a folder of their own (children inherit it). Static, so it
  // outlives the locks this process holds until its very end.
  static QTemporaryDir runtime;
  if (runtime.isValid()) qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
