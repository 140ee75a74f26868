// TMailSender: the mail goes out on the worker thread, the result comes back on the caller's.
#include "mail/MailSender.h"

#include "tests/mail/MailTestRelay.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QThread>

namespace {

class MailSenderTest : public TMailRelayTest {
protected:
  // The job goes to the loopback relay on PORT as the suite's test account and trusts the relay's
  // CA file. The 5 s connect and 20 s total limits keep a failing case short.
  static TMailJob Job(const QString &receiver, quint16 port) {
    TMailJob job;
    job.Text = QStringLiteral("<p>Привет</p>");
    job.Receiver = receiver;
    job.Subject = QStringLiteral("Тема");
    job.Account.Host = QStringLiteral("localhost");
    job.Account.Port = port;
    job.Account.Sender = kTestSender;
    job.Account.Password = kTestPassword;
    job.Account.CaFile = RelayPki().CaCert;
    job.ConnectTimeoutMs = 5000;
    job.TotalTimeoutMs = 20000;
    return job;
  }
};

// Three jobs are queued back to back: one the relay accepts, one whose recipient ends with the
// refused domain, and one with an empty receiver. Finished must fire once per job, in the order of
// submission, carrying the id that Send returned.
TEST_F(MailSenderTest, ResultsComeBackInOrderOnTheCallersThread) {
  TMailSender sender;
  QList<QPair<quint64, TMailOutcome>> results;
  QList<QThread *> threads;
  // The slot records the thread it runs on, so the test can check that every result arrives on the
  // test's own thread.
  QObject::connect(&sender, &TMailSender::Finished, [&](quint64 id, const TMailOutcome &outcome) {
    results << qMakePair(id, outcome);
    threads << QThread::currentThread();
  });
  QSignalSpy spy(&sender, &TMailSender::Finished);
  const quint64 sent = sender.Send(Job("a@b.test", FRelay->Port()));
  const quint64 refused = sender.Send(Job("x" + kRefusedDomain, FRelay->Port()));
  const quint64 empty = sender.Send(Job("", FRelay->Port()));
  EXPECT_TRUE(sender.Busy());
  // Each wait returns after one new signal and spins the event loop meanwhile, so the loop waits
  // up to 30 s per result until all three have arrived.
  while (spy.size() < 3 && spy.wait(30000)) {}
  ASSERT_EQ(results.size(), 3);
  EXPECT_FALSE(sender.Busy());

  EXPECT_EQ(results[0].first, sent);
  EXPECT_TRUE(results[0].second.Sent);
  EXPECT_FALSE(results[0].second.Failed());
  EXPECT_EQ(results[1].first, refused);
  EXPECT_FALSE(results[1].second.Sent);
  EXPECT_EQ(results[1].second.Error, TMailErrorKind::Recipient);
  EXPECT_TRUE(results[1].second.Detail.contains("550"));
  EXPECT_EQ(results[2].first, empty);
  // An empty receiver is reported as NothingToSend, which does not count as Failed.
  EXPECT_TRUE(results[2].second.NothingToSend);
  EXPECT_FALSE(results[2].second.Failed());
  for (QThread *thread : threads) EXPECT_EQ(thread, QThread::currentThread());
  // Only the first job stores a message: the refused recipient and the empty receiver leave
  // nothing at the relay.
  EXPECT_EQ(FRelay->Messages().size(), 1);
}

// The silent server completes the connection but never greets, so the worker stays blocked within
// its 60 s limits. The sender's destructor at the closing brace must end that send in under 3 s.
TEST_F(MailSenderTest, DestroyingTheSenderCancelsASendInProgress) {
  QTcpServer silent;
  ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
  QElapsedTimer clock;
  {
    TMailSender sender;
    TMailJob job = Job("a@b.test", silent.serverPort());
    job.ConnectTimeoutMs = 60000;
    job.TotalTimeoutMs = 60000;
    sender.Send(job);
    QThread::msleep(300);  // the worker is inside the transfer by now
    // The clock starts right before the scope closes, so it measures only the destruction.
    clock.start();
  }
  EXPECT_LT(clock.elapsed(), 3000);
}

}  // namespace
