// A whole session as the operator runs it: the users window's Тестирование, three tests against the
// device emulator on a real pseudo-terminal at the session's own pace (3 s and 10 s pauses), the
// results window's entry point after it. The stored result row is compared column by column with
// what sarvo-analyze makes of the three stored test texts. Reports the longest gap between two
// turns of the event loop and the session's wall time.
#include "common/AppPaths.h"
#include "common/SxSettings.h"
#include "device/MiPribor.h"
#include "engine/OrganNames.h"
#include "engine/SharedRoutines.h"
#include "store/DBMain.h"
#include "store/DbSettings.h"
#include "tests/support/EmulatorProcess.h"
#include "tests/support/TestDb.h"
#include "tests/support/TestDialogs.h"
#include "ui/DlgMeasuring.h"
#include "ui/Patients.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <nlohmann/json.hpp>

namespace {

TEST(SessionEndToEnd, ThreeTestsFromTheUsersWindowStoredAsTheCommandLineAnalysesThem) {
  TTestDialogs dialogs;
  TTestDb db;
  SetAppDirForTesting(db.Dir());
  QDir(db.Dir()).mkpath(QStringLiteral("Data"));
  TfMeasuring::ResetTimings();  // the session's own pauses
  TDbSettings settings;
  settings.Path = db.Path();
  settings.Password.clear();
  TfdmMain dm;
  ASSERT_TRUE(dm.Start(settings));
  const QDate birthDay(1975, 6, 7);
  const qint64 id = dm.NextKey(QStringLiteral("GEN_PATIENTS_ID"));
  dm.Post(DataSets::qPatient.insert,
          {{QStringLiteral("ID_PATIENT"), id},
           {QStringLiteral("PATIENT_NAME"), QStringLiteral("Сквозной Тест")},
           {QStringLiteral("BIRTH_DAY"), birthDay},
           {QStringLiteral("SEX"), 1},
           {QStringLiteral("LAST_MEAS"), QDateTime(QDate(2000, 1, 1), QTime(0, 0))},
           {QStringLiteral("RECEIVER_EMAIL"), QString()},
           {QStringLiteral("PASS"), QString()}});

  // The device: the emulator at full speed, its device function answering ResOrgan 1, ResNos 2.
  TEmulatorProcess emulator({"--seed", "12", "--func", "1,2"});
  ASSERT_TRUE(emulator.started());
  TSxSettings sx;
  sx.port = emulator.link();
  ASSERT_TRUE(sx.Save(SxSettingsPath()));
  TPribor device;
  const QString trace = QDir(db.Dir()).filePath(QStringLiteral("trace.txt"));
  ASSERT_TRUE(device.SetTraceFile(trace));

  TfPatients w(&dm, &device);
  QList<QPair<int, bool>> results;
  w.Hooks().ShowResults = [&](const TPatientData &data, bool afterSession, QWidget *) {
    results.append({data.Id, afterSession});
  };
  w.Start();
  w.show();
  ASSERT_TRUE(w.Ready());
  ASSERT_TRUE(w.ClickUserButton(int(id)));

  // The longest gap between two turns of the event loop, the session's inner loops included.
  QElapsedTimer clock;
  qint64 last = 0;
  qint64 maxGapNs = 0;
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, [&] {
    const qint64 now = clock.nsecsElapsed();
    maxGapNs = qMax(maxGapNs, now - last);
    last = now;
  });
  dialogs.answer(mrOk);  // the first test's information
  dialogs.answer(mrOk);  // take the device off
  tick.start(0);
  clock.start();
  w.actMeasure->trigger();
  const qint64 wallMs = clock.elapsed();
  tick.stop();
  const double maxGapMs = double(maxGapNs) / 1e6;
  std::printf("session wall time %.1f s, longest event-loop gap %.1f ms\n", double(wallMs) / 1000.0,
              maxGapMs);
  ::testing::Test::RecordProperty("session_wall_ms", int(wallMs));
  ::testing::Test::RecordProperty("max_event_loop_gap_us", int(maxGapNs / 1000));

  ASSERT_EQ(dialogs.records().size(), 2) << dialogs.texts().join("|").toStdString();
  EXPECT_TRUE(dialogs.records()[0].message.text.startsWith(QStringLiteral("Для увеличения достоверности")));
  EXPECT_EQ(dialogs.records()[1].message.text,
            QStringLiteral("Тестирование закончено. Необходимо снять прибор с руки."));
  EXPECT_EQ(results, (QList<QPair<int, bool>>{{int(id), true}}));
  // One device-function exchange per test.
  QFile traceFile(trace);
  ASSERT_TRUE(traceFile.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromLatin1(traceFile.readAll()).count(QStringLiteral(" TX 463: ")), 3);

  // The raw rows: per test the whole test, then its four measurements pointing at it.
  const TDbRows raw =
      dm.Open(QStringLiteral("select ID_MEASURING, ID_RESULT, STEP, DATA from MEASURINGS where "
                             "ID_PATIENT=:ID order by ID_MEASURING"),
              {{QStringLiteral("ID"), id}});
  ASSERT_EQ(raw.RowCount(), 15);
  QStringList testFiles;
  for (int t = 0; t < 3; ++t) {
    const int head = 5 * t;
    EXPECT_EQ(raw.Value(head, QStringLiteral("STEP")).toInt(), 0);
    EXPECT_EQ(raw.Value(head, QStringLiteral("ID_RESULT")).toInt(), 0);
    for (int m = 1; m <= 4; ++m) {
      EXPECT_EQ(raw.Value(head + m, QStringLiteral("STEP")).toInt(), 1);
      EXPECT_EQ(raw.Value(head + m, QStringLiteral("ID_RESULT")),
                raw.Value(head, QStringLiteral("ID_MEASURING")));
    }
    const QString text = raw.Value(head, QStringLiteral("DATA")).toString();
    EXPECT_EQ(text.count(QStringLiteral("\r\n@@@\r\n")), 3);
    const QString file = QDir(db.Dir()).filePath(QStringLiteral("test%1.txt").arg(t + 1));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(text.toLatin1());
    testFiles << file;
  }

  // The same three tests through the command-line tool.
  const int age = WholeYears(birthDay.daysTo(QDate::currentDate()));
  QProcess analyze;
  analyze.start(TEmulatorProcess::binary(QStringLiteral("sarvo-analyze")),
                QStringList{"--session", "--stored", "--json", "--sex", "male", "--age", QString::number(age),
                            "--device-answer", "1,2"} +
                    testFiles);
  ASSERT_TRUE(analyze.waitForFinished(60000));
  ASSERT_EQ(analyze.exitCode(), 0) << analyze.readAllStandardError().toStdString();
  const nlohmann::json session =
      nlohmann::json::parse(analyze.readAllStandardOutput().toStdString())["session"];

  const TDbRows row =
      dm.Open(QStringLiteral("select * from MEASURES where ID_PATIENT=:ID"), {{QStringLiteral("ID"), id}});
  ASSERT_EQ(row.RowCount(), 1);
  ASSERT_EQ(row.columns.size(), 95);
  EXPECT_GT(row.Value(0, QStringLiteral("ID_MEASURE")).toLongLong(), 0);
  EXPECT_EQ(row.Value(0, QStringLiteral("ID_PATIENT")).toLongLong(), id);
  EXPECT_EQ(row.Value(0, QStringLiteral("COMMENT")).toString(), QString());
  const QDateTime created = row.Value(0, QStringLiteral("DT_CREATE")).toDateTime();
  EXPECT_LE(qAbs(created.secsTo(QDateTime::currentDateTime())), 120);
  int compared = 0;
  for (const char *name : {"NUM", "SEM", "O_T", "ADD_OR", "ADD_NO", "VAL", "TAG"}) {
    EXPECT_EQ(row.Value(0, QLatin1String(name)).toInt(), session[name].get<int>()) << name;
    ++compared;
  }
  for (const char *group : {"0", "1", "X", "Y"})
    for (int i = 0; i < kOrganCount; ++i) {
      const QString column = QStringLiteral("RES_%1_%2").arg(QLatin1String(group)).arg(i);
      EXPECT_EQ(row.Value(0, column).toInt(), session[std::string("RES_") + group][size_t(i)].get<int>())
          << column.toStdString();
      ++compared;
    }
  EXPECT_EQ(compared, 91);
  EXPECT_EQ(session["NUM"], 3);
  EXPECT_EQ(session["ADD_OR"], 1);
  EXPECT_EQ(session["ADD_NO"], 2);
  // LAST_MEAS: the result's time.
  const QDateTime lastMeas = dm.Open(QStringLiteral("select LAST_MEAS from PATIENTS where ID_PATIENT=:ID"),
                                     {{QStringLiteral("ID"), id}})
                                 .Value(0, QStringLiteral("LAST_MEAS"))
                                 .toDateTime();
  EXPECT_GE(lastMeas, created);
  SetAppDirForTesting(QString());
}

}  // namespace
