// The results window mails the multi view of five results to a relay that never answers: from
// "Отправить по почте" (the address typed at once) through tSendMail, the body, the worker, the
// timeout and its error dialog, the longest gap between two iterations of the window's event loop
// must stay under 100 ms (max_gap_ms). Offscreen, on a real database made from the schema.
#include "bench/support/BenchDb.h"
#include "common/AppPaths.h"
#include "common/ScriptedDialogService.h"
#include "mail/MailAccount.h"
#include "mail/MailSender.h"
#include "results/ResultsMailer.h"
#include "store/DBMain.h"
#include "ui/Conclusions.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

namespace {

// A user with five results a day apart.
struct TMailBenchDb : TBenchDb {
  TMailBenchDb() {
    AddUser(QStringLiteral("Иванов Иван"), QDate(1980, 2, 3), true);
    AddResults(5, QStringLiteral("dateadd(:i day to timestamp '2024-01-01 08:00')"),
               QStringLiteral("COMMENT, NUM, SEM, O_T, ADD_OR, ADD_NO, VAL, TAG"),
               QStringLiteral("'', 3, 2, 5, 0, 2, mod(:i, 5) + 1, mod(:i, 6) + 1"),
               {{QStringLiteral("RES_Y_"), QStringLiteral("3")},
                {QStringLiteral("RES_X_"), QStringLiteral("mod(:i + %1, 5) + 1")}});
  }
};

void BM_WindowMailsASilentRelay(benchmark::State &state) {
  TMailBenchDb db;
  if (!db.error.isEmpty()) return state.SkipWithError(db.error.toStdString().c_str());
  // Listening without ever accepting: the connection is made, the greeting never comes.
  QTcpServer silent;
  if (!silent.listen(QHostAddress::LocalHost, 0)) return state.SkipWithError("cannot listen on loopback");
  TMailAccount account;
  account.Host = QStringLiteral("localhost");
  account.Port = silent.serverPort();
  account.Sender = QStringLiteral("sender@sarvo.test");
  account.Password = QStringLiteral("password");
  const QString accountFile = QDir(db.dir.path()).filePath(QStringLiteral("Data/mail.ini"));
  if (!account.Save(accountFile)) return state.SkipWithError("cannot write the account");

  SetAppDirForTesting(db.dir.path());
  TScriptedDialogService dialogs;
  TMailSender sender;
  TResultsMailer mailer(sender, [](const QString &, bool) {});
  mailer.SetAccountFile(accountFile);
  mailer.SetTimeouts(1000, 1000);
  TResultsMailer *previous = SetProgramMailer(&mailer);
  {
    TfConclusions window(&db.dm, db.user, false);
    window.show();
    window.tCheckBadMeas->stop();
    QCoreApplication::processEvents();
    for (int r = 1; r < 5; ++r) window.Measures().SetChecked(r, true);
    QCoreApplication::processEvents();
    if (window.View().Kind() != TViewKind::Multi || window.View().Ids().size() != 5)
      state.SkipWithError("the multi view of five is not shown");

    double worstGapMs = 0;
    for (auto _ : state) {
      if (window.View().Kind() != TViewKind::Multi) break;
      dialogs.answerInput(QStringLiteral("ivan@example.test"));
      dialogs.answer(mrOk);  // the error dialog of the timeout
      QEventLoop loop;
      TMailOutcome outcome;
      QObject::connect(&mailer, &TResultsMailer::Finished, &loop, [&](const TMailOutcome &o) {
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
      window.actSendMail->trigger();  // the prompt and the action count: the first gap runs from here
      loop.exec();
      maxGapNs = qMax(maxGapNs, clock.nsecsElapsed() - last);
      worstGapMs = qMax(worstGapMs, maxGapNs / 1e6);
      if (outcome.Error != TMailErrorKind::Timeout) state.SkipWithError("the silent relay did not time out");
    }
    state.counters["max_gap_ms"] = worstGapMs;
    if (worstGapMs >= 100) state.SkipWithError("the event loop stalled for 100 ms or more");
  }
  SetProgramMailer(previous);
  SetAppDirForTesting(QString());
}
BENCHMARK(BM_WindowMailsASilentRelay)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
