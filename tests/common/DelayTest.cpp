#include "common/Delay.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <ctime>

TEST(Delay, ProcessesEventsAndWaitsTheWholeTime) {
  int fired = 0;
  QTimer::singleShot(20, [&] { ++fired; });
  QTimer::singleShot(60, [&] { ++fired; });
  QElapsedTimer t;
  t.start();
  Delay(150);
  EXPECT_GE(t.elapsed(), 150);
  EXPECT_EQ(fired, 2);
}

TEST(Delay, DoesNotSpinTheProcessor) {
  const std::clock_t cpu0 = std::clock();
  Delay(300);
  const double cpuMs = 1000.0 * double(std::clock() - cpu0) / CLOCKS_PER_SEC;
  EXPECT_LT(cpuMs, 100.0);
}

TEST(Delay, NestedDelayInsideAHandler) {
  QElapsedTimer t;
  t.start();
  qint64 innerEnd = -1;
  QTimer::singleShot(10, [&] {
    Delay(100);  // runs inside the outer wait
    innerEnd = t.elapsed();
  });
  Delay(50);
  EXPECT_GE(innerEnd, 110);          // the inner wait was complete
  EXPECT_GE(t.elapsed(), innerEnd);  // the outer one came back after it
}

TEST(Delay, ZeroOnlyProcessesPendingEvents) {
  bool posted = false;
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [&] { posted = true; }, Qt::QueuedConnection);
  QElapsedTimer t;
  t.start();
  Delay(0);
  EXPECT_TRUE(posted);
  EXPECT_LT(t.elapsed(), 50);
}
