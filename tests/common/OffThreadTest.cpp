#include "common/OffThread.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <stdexcept>

TEST(OffThread, WorkRunsElsewhereWhileTheEventLoopTurns) {
  const QThread *caller = QThread::currentThread();
  const QThread *worker = nullptr;
  int ticks = 0;
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
  tick.start(10);
  RunOffThread([&] {
    worker = QThread::currentThread();
    QThread::msleep(200);
  });
  EXPECT_NE(worker, caller);
  EXPECT_NE(worker, nullptr);
  EXPECT_GE(ticks, 5);  // the timer kept firing during the 200 ms
}

TEST(OffThread, QuickWorkAndItsException) {
  int done = 0;
  RunOffThread([&] { ++done; });  // ends before the wait begins
  EXPECT_EQ(done, 1);
  EXPECT_THROW(RunOffThread([] { throw std::runtime_error("сбой"); }), std::runtime_error);
}
