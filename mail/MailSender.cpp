/*
 * Runs mail jobs on one dedicated thread. Send posts a queued call to a worker object living on
 * that thread; the call sends through SendMailJob and posts the outcome back to the sender's
 * thread, where Finished is emitted. A shared cancel flag, set by the destructor, makes queued
 * calls return at once and interrupts the transfer in progress. FPending counts jobs from Send
 * until their Finished.
 */
#include "mail/MailSender.h"

#include <QPointer>
#include <QThread>

TMailOutcome SendMailJob(const TMailJob &job, const std::atomic_bool *cancel) {
  TMailOutcome outcome;
  TMailTransport transport;
  transport.CaFile = job.Account.CaFile;
  transport.ConnectTimeoutMs = job.ConnectTimeoutMs;
  transport.TotalTimeoutMs = job.TotalTimeoutMs;
  transport.Cancel = cancel;
  try {
    outcome.Sent = TTavMailWork::SendEMail(job.Text, job.Account.Sender, job.Account.Password, job.Receiver,
                                           job.Subject, job.Account.Host, job.Account.Port, transport);
    // SendEMail returns false only at its empty-input check, so false without an exception means
    // nothing was sent.
    outcome.NothingToSend = !outcome.Sent;
  } catch (const EMailError &e) {
    outcome.Error = e.Kind();
    outcome.Detail = e.Detail();
  } catch (const std::exception &e) {
    outcome.Error = TMailErrorKind::Other;
    outcome.Detail = QString::fromUtf8(e.what());
  }
  return outcome;
}

TMailSender::TMailSender(QObject *parent)
    : QObject(parent),
      FThread(new QThread),
      FWorker(new QObject),
      FCancel(std::make_shared<std::atomic_bool>(false)) {
  qRegisterMetaType<TMailOutcome>();
  FThread->setObjectName(QStringLiteral("mail"));
  FWorker->moveToThread(FThread);
  connect(FThread, &QThread::finished, FWorker, &QObject::deleteLater);
  FThread->start();
}

TMailSender::~TMailSender() {
  FCancel->store(true);
  FThread->quit();
  FThread->wait();
  delete FThread;
}

quint64 TMailSender::Send(const TMailJob &job) {
  const quint64 id = ++FNextId;
  ++FPending;
  QPointer<TMailSender> self(this);
  // The lambda holds its own reference to the flag, so the flag outlives the sender object.
  std::shared_ptr<std::atomic_bool> cancel = FCancel;
  QMetaObject::invokeMethod(
      FWorker,
      [self, cancel, job, id] {
        if (cancel->load()) return;
        const TMailOutcome outcome = SendMailJob(job, cancel.get());
        // Back on the sender's thread; dropped when the sender is gone by then.
        if (self)
          QMetaObject::invokeMethod(
              self.data(),
              [self, id, outcome] {
                if (!self) return;
                --self->FPending;
                emit self->Finished(id, outcome);
              },
              Qt::QueuedConnection);
      },
      Qt::QueuedConnection);
  return id;
}
