// Acting on the modal dialog that a call under test shows (the call blocks in its own event loop).
#pragma once

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <functional>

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
