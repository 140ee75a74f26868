// Acting on the modal dialog that a call under test shows (the call blocks in its own event loop).
#pragma once

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// Runs ACTION once on the active modal dialog as soon as it is shown.
inline void OnModal(std::function<void(QDialog *)> action) {
  auto *poll = new QTimer(qApp);
  poll->setInterval(2);
  QObject::connect(poll, &QTimer::timeout, poll, [poll, action] {
    auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
    if (!dialog || !dialog->isVisible()) return;
    poll->stop();
    poll->deleteLater();
    action(dialog);
  });
  poll->start();
}

// Runs ACTION, which opens a modal dialog of type TDialog, and WORK on that dialog once its event
// loop runs; the test fails when no such dialog was shown.
template <class TDialog>
void WithDialog(const std::function<void()> &action, const std::function<void(TDialog &)> &work) {
  auto seen = std::make_shared<bool>(false);
  QTimer::singleShot(0, [seen, work] {
    auto *dialog = qobject_cast<TDialog *>(QApplication::activeModalWidget());
    if (!dialog) return;
    *seen = true;
    work(*dialog);
  });
  action();
  QCoreApplication::processEvents();  // a timer left over runs here, while the test's data lives
  EXPECT_TRUE(*seen) << "the dialog was not shown";
}
