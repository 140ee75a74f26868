#include "common/OffThread.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <exception>
#include <memory>

void RunOffThread(const std::function<void()> &work) {
  if (!QCoreApplication::instance()) {
    work();
    return;
  }
  std::exception_ptr error;
  std::unique_ptr<QThread> thread(QThread::create([&work, &error] {
    try {
      work();
    } catch (...) {
      error = std::current_exception();
    }
  }));
  QEventLoop loop;
  // Queued to this thread: the loop quits once it runs, also when the work ended before exec().
  QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
  thread->start();
  loop.exec();
  thread->wait();
  if (error) std::rethrow_exception(error);
}
