#include "common/Delay.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <algorithm>

void Delay(unsigned ms) {
  if (!QCoreApplication::instance()) {
    QThread::msleep(ms);
    return;
  }
  if (ms == 0) {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return;
  }
  const QDeadlineTimer deadline(qint64(ms), Qt::PreciseTimer);
  QEventLoop loop;
  QTimer timer;
  timer.setSingleShot(true);
  timer.setTimerType(Qt::PreciseTimer);
  QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
  // A nested Delay started by a handler inside this one ends first; this loop then ends on its
  // own (later) deadline check. A timer never fires early, yet the loop is restarted until the
  // deadline has really passed.
  for (qint64 left = deadline.remainingTime(); left > 0; left = deadline.remainingTime()) {
    timer.start(int(std::min<qint64>(left, 24 * 3600 * 1000)));
    loop.exec(QEventLoop::AllEvents);
  }
}
