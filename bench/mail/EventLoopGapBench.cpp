// While a mail goes to a relay that never answers, the caller's event loop keeps turning: the
// longest gap between two of its iterations must stay under 100 ms (reported as max_gap_ms).
#include "mail/MailSender.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTcpServer>
#include <QTimer>

#include <benchmark/benchmark.h>

static void BM_EventLoopGapWhileMailingASilentRelay(benchmark::State &state) {
  // Listening without ever accepting: the connection is made, the greeting never comes.
  QTcpServer silent;
  if (!silent.listen(QHostAddress::LocalHost, 0)) {
    state.SkipWithError("cannot listen on loopback");
    return;
  }
  TMailSender sender;
  TMailJob job;
  job.Text = QStringLiteral("<p>Результаты</p>");
  job.Receiver = QStringLiteral("ivan@example.test");
  job.Subject = QStringLiteral("Тестирование от Иванов Иван");
  job.Account.Host = QStringLiteral("localhost");
  job.Account.Port = silent.serverPort();
  job.Account.Sender = QStringLiteral("sender@sarvo.test");
  job.Account.Password = QStringLiteral("password");
  job.ConnectTimeoutMs = 1000;
  job.TotalTimeoutMs = 1000;

  double worstGapMs = 0;
  for (auto _ : state) {
    QEventLoop loop;
    TMailOutcome outcome;
    QObject::connect(&sender, &TMailSender::Finished, &loop, [&](quint64, const TMailOutcome &o) {
      outcome = o;
      loop.quit();
    });
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 maxGapNs = 0;
    QTimer tick;  // fires on every pass of the event loop
    QObject::connect(&tick, &QTimer::timeout, [&] {
      const qint64 now = clock.nsecsElapsed();
      maxGapNs = qMax(maxGapNs, now - last);
      last = now;
    });
    tick.start(0);
    clock.start();
    sender.Send(job);  // the call itself counts: the first gap runs from here
    loop.exec();
    maxGapNs = qMax(maxGapNs, clock.nsecsElapsed() - last);
    worstGapMs = qMax(worstGapMs, maxGapNs / 1e6);
    if (outcome.Error != TMailErrorKind::Timeout) state.SkipWithError("the silent relay did not time out");
  }
  state.counters["max_gap_ms"] = worstGapMs;
  if (worstGapMs >= 100) state.SkipWithError("the event loop stalled for 100 ms or more");
}
BENCHMARK(BM_EventLoopGapWhileMailingASilentRelay)->Unit(benchmark::kMillisecond)->Iterations(3);

// Own main: the sender reports through the event loop of a QCoreApplication.
int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
