// The results window mails the multi view of five results to a relay that never answers: from
// "Отправить по почте" (the address typed at once) through tSendMail, the body, the worker, the
// timeout and its error dialog, the longest gap between two iterations of the window's event loop
// must stay under 100 ms (max_gap_ms). Offscreen, on a real database made from the schema.
#include "common/AppPaths.h"
#include "common/ScriptedDialogService.h"
#include "mail/MailAccount.h"
#include "mail/MailSender.h"
#include "results/ResultsMailer.h"
#include "store/DBMain.h"
#include "store/DbCreate.h"
#include "store/DbSettings.h"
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
struct TMailBenchDb {
  QTemporaryDir dir;
  TfdmMain dm;
  TPatientData user;
  QString error;

  TMailBenchDb() {
    const QString path = QDir(dir.path()).filePath(QStringLiteral("Data.fdb"));
    try {
      CreateSarvoDatabase(path, QStringLiteral("SYSDBA"), QString());
    } catch (const TDbError &e) {
      error = e.message();
      return;
    }
    TDbSettings settings;
    settings.Path = path;
    settings.Password.clear();
    if (!dm.Start(settings)) {
      error = QStringLiteral("cannot open the database");
      return;
    }
    user.Id = 1;
    user.Name = QStringLiteral("Иванов Иван");
    user.BirthDay = QDate(1980, 2, 3);
    user.Sex = true;
    dm.Post(DataSets::qPatient.insert, {{QStringLiteral("ID_PATIENT"), 1},
                                        {QStringLiteral("PATIENT_NAME"), user.Name},
                                        {QStringLiteral("BIRTH_DAY"), user.BirthDay},
                                        {QStringLiteral("SEX"), 1},
                                        {QStringLiteral("LAST_MEAS"), QDateTime::currentDateTime()},
                                        {QStringLiteral("RECEIVER_EMAIL"), QString()},
                                        {QStringLiteral("PASS"), QString()}});
    QStringList columns;
    QStringList values;
    for (int k = 0; k <= 20; ++k) {
      columns << QStringLiteral("RES_Y_%1").arg(k) << QStringLiteral("RES_X_%1").arg(k);
      values << QStringLiteral("3") << QStringLiteral("mod(:i + %1, 5) + 1").arg(k);
    }
    dm.Post(QStringLiteral(
                "execute block as declare variable i integer = 0; begin while (:i < 5) do begin "
                "insert into MEASURES (ID_MEASURE, ID_PATIENT, DT_CREATE, COMMENT, NUM, SEM, O_T, ADD_OR, "
                "ADD_NO, VAL, TAG, %1) values (0, 1, dateadd(:i day to timestamp '2024-01-01 08:00'), "
                "'', 3, 2, 5, 0, 2, mod(:i, 5) + 1, mod(:i, 6) + 1, %2); i = :i + 1; end end")
                .arg(columns.join(QStringLiteral(", ")), values.join(QStringLiteral(", "))));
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
