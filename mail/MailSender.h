// TMailSender: sends mails on a worker thread of its own and reports each result on its own
// thread by a signal, so the user interface never waits on the network.
#pragma once

#include "mail/MailAccount.h"
#include "mail/MailError.h"
#include "mail/TavMailWork.h"

#include <QMetaType>
#include <QObject>
#include <QString>
#include <atomic>
#include <memory>

class QThread;

// One mail to send.
struct TMailJob {
  QString Text;  // HTML
  QString Receiver;
  QString Subject;
  TMailAccount Account;
  int ConnectTimeoutMs = TMailTransport::kDefaultConnectTimeoutMs;
  int TotalTimeoutMs = TMailTransport::kDefaultTotalTimeoutMs;
};

// What became of one mail.
struct TMailOutcome {
  bool Sent = false;           // the relay accepted the message
  bool NothingToSend = false;  // an empty text, receiver, subject, account field or port 0
  TMailErrorKind Error = TMailErrorKind::None;
  QString Detail;  // EMailError::Detail()
  bool Failed() const { return Error != TMailErrorKind::None; }
};
Q_DECLARE_METATYPE(TMailOutcome)

// Runs TTavMailWork::SendEMail for one job and catches its error into the outcome.
TMailOutcome SendMailJob(const TMailJob &job, const std::atomic_bool *cancel = nullptr);

class TMailSender : public QObject {
  Q_OBJECT
public:
  explicit TMailSender(QObject *parent = nullptr);
  // Cancels the mail in progress (it ends within about a second), drops the queued ones and
  // waits for the worker thread.
  ~TMailSender() override;

  // Queues a mail and returns at once with its number; Finished(number, outcome) follows on the
  // thread this object lives in. Mails are sent one after another, in order.
  quint64 Send(const TMailJob &job);
  // True while a mail is queued or being sent.
  bool Busy() const { return FPending > 0; }

signals:
  void Finished(quint64 id, const TMailOutcome &outcome);

private:
  QThread *FThread = nullptr;
  QObject *FWorker = nullptr;  // lives in FThread
  std::shared_ptr<std::atomic_bool> FCancel;
  quint64 FNextId = 0;
  int FPending = 0;
};
