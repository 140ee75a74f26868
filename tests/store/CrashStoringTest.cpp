// A program killed (SIGKILL) in the middle of storing leaves a database that opens, accepts writes
// and holds only whole units: here the import of a file of 1,000 results, run by a helper process
// (this test program with --crash-import) that kills itself after a chosen number of records.
// The helper's engine keeps its lock files in a folder of the test's own, so a killed helper can
// never leave locks behind that other programs wait on.
#include "store/DBMain.h"
#include "store/FbConnection.h"
#include "store/SxpFile.h"
#include "tests/store/ExchangeSxpLayouts.h"
#include "tests/support/TestDb.h"
#include "tests/support/TestDialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// How a helper process ended.
struct THelperEnd {
  bool finished = false;
  bool crashed = false;  // killed by a signal
  int exitCode = -1;
  QString err;
};

// Runs this test program as a helper with the arguments; its engine's lock and temporary files
// live in a folder of its own, removed afterwards.
THelperEnd RunHelper(const QStringList &args) {
  THelperEnd end;
  QTemporaryDir locks;
  QProcess helper;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("FIREBIRD_LOCK"), locks.path());
  env.insert(QStringLiteral("FIREBIRD_TMP"), locks.path());
  helper.setProcessEnvironment(env);
  helper.setStandardInputFile(QProcess::nullDevice());
  helper.start(QCoreApplication::applicationFilePath(), args);
  end.finished = helper.waitForFinished(180000);
  if (!end.finished) {
    helper.kill();  // this helper only, by its own handle
    helper.waitForFinished(10000);
    return end;
  }
  end.crashed = helper.exitStatus() == QProcess::CrashExit;
  end.exitCode = helper.exitCode();
  end.err = QString::fromLocal8Bit(helper.readAllStandardError());
  return end;
}

// A version 3 file of `records` results of one user, each at its own minute of 2018.
QString WriteImportFile(const QString &path, int records) {
  TSxpHeader h;
  h.name[0] = "Crash";
  h.sex = 1;
  h.count = uint16_t(records);
  h.birthDay = {1980, 3, 4};
  std::vector<uint8_t> bytes = Sxp::EncodeHeader(h);
  for (int i = 0; i < records; ++i) {
    TSxpRecord r;
    r.num = 1;
    r.sem = uint8_t(i % 7);
    r.created = {2018, 2, uint8_t(1 + i / 1440), uint8_t((i / 60) % 24), uint8_t(i % 60), 0};
    r.comment = u"запись";
    SxpTest::Append(bytes, Sxp::EncodeRecord(r));
  }
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return QString();
  file.write(reinterpret_cast<const char *>(bytes.data()), qint64(bytes.size()));
  return path;
}

int Count(TFbConnection &c, const QString &sql) { return c.Query(sql).rows.value(0).value(0).toInt(); }

// The program's start-up on the database: it connects and passes the write check.
bool PassesStartUp(const QString &path) {
  TTestDialogs dialogs;
  TDbSettings settings;
  settings.Path = path;
  settings.Password.clear();
  TfdmMain module;
  return module.Start(settings) && !module.Terminated();
}

TEST(CrashStoringTest, AnImportKilledHalfwayLeavesNothingOfItAndAWholeImportStoresAll) {
  TTestDb db;
  const QString file = WriteImportFile(QDir(db.Dir()).filePath(QStringLiteral("thousand.sxp")), 1000);
  ASSERT_FALSE(file.isEmpty());

  for (const int killAfter : {1, 500, 1000}) {
    SCOPED_TRACE(killAfter);
    const THelperEnd end =
        RunHelper({QStringLiteral("--crash-import"), db.Path(), file, QString::number(killAfter)});
    ASSERT_TRUE(end.finished);
    EXPECT_TRUE(end.crashed) << end.err.toStdString();
    EXPECT_TRUE(PassesStartUp(db.Path()));
    auto c = db.Connection();
    c->Open();
    EXPECT_EQ(Count(*c, QStringLiteral("select count(*) from MEASURES")), 0);
    EXPECT_EQ(Count(*c, QStringLiteral("select count(*) from PATIENTS where ID_PATIENT > 0")), 0);
    c->Close();
  }

  const THelperEnd end = RunHelper({QStringLiteral("--crash-import"), db.Path(), file, QStringLiteral("-1")});
  ASSERT_TRUE(end.finished);
  EXPECT_FALSE(end.crashed);
  EXPECT_EQ(end.exitCode, 0) << end.err.toStdString();
  auto c = db.Connection();
  c->Open();
  EXPECT_EQ(Count(*c, QStringLiteral("select count(*) from MEASURES")), 1000);
  EXPECT_EQ(Count(*c, QStringLiteral("select count(*) from PATIENTS where ID_PATIENT > 0")), 1);
  EXPECT_EQ(Count(*c, QStringLiteral("select count(*) from MEASURES where COMMENT <> 'запись'")), 0);
  c->Close();
}

// The session stores a test's five raw rows with the user's LAST_MEAS (pauses 1 ... 6 between
// its statements), then the result row with LAST_MEAS again (pause 7 between the two).
TEST(CrashStoringTest, ASessionKilledWhileStoringLeavesOnlyWholeTestsAndWholeResults) {
  TTestDb db;
  const QDateTime longAgo(QDate(2020, 1, 1), QTime(8, 0));
  int patient = 0;
  {
    auto c = db.Connection();
    c->Open();
    patient = c->Query(QStringLiteral("insert into PATIENTS (ID_PATIENT, PATIENT_NAME, BIRTH_DAY, SEX, "
                                      "LAST_MEAS, RECEIVER_EMAIL, PASS) values (gen_id(GEN_PATIENTS_ID, 1), "
                                      "'Сеанс', '1970-01-01', 1, :LAST, '', '') returning ID_PATIENT"),
                       {{QStringLiteral("LAST"), longAgo}}, TTrKind::Write)
                  .rows.value(0)
                  .value(0)
                  .toInt();
    c->Close();
  }
  ASSERT_GT(patient, 0);
  const QDateTime rawStamp(QDate(2026, 3, 4), QTime(10, 11, 12));
  const struct {
    int killAt;
    int rawRows;
    int results;
    QDateTime lastMeas;
  } rows[] = {
      {1, 0, 0, longAgo}, {2, 0, 0, longAgo},  {4, 0, 0, longAgo},
      {6, 0, 0, longAgo}, {7, 5, 0, rawStamp}, {-1, 5, 1, rawStamp.addSecs(30)},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.killAt);
    const THelperEnd end = RunHelper({QStringLiteral("--crash-session"), db.Path(), QString::number(patient),
                                      QString::number(row.killAt)});
    ASSERT_TRUE(end.finished);
    EXPECT_EQ(end.crashed, row.killAt > 0) << end.err.toStdString();
    if (row.killAt < 0) {
      EXPECT_EQ(end.exitCode, 0) << end.err.toStdString();
    }
    EXPECT_TRUE(PassesStartUp(db.Path()));
    auto c = db.Connection();
    c->Open();
    EXPECT_EQ(Count(*c, QStringLiteral("select count(*) from MEASURINGS")), row.rawRows);
    // whole tests: every single measurement points at its test's row
    EXPECT_EQ(Count(*c, QStringLiteral("select count(*) from MEASURINGS m where m.STEP = 1 and not exists "
                                       "(select 1 from MEASURINGS t where t.ID_MEASURING = m.ID_RESULT "
                                       "and t.STEP = 0)")),
              0);
    EXPECT_EQ(Count(*c, QStringLiteral("select count(*) from MEASURES")), row.results);
    EXPECT_EQ(c->Query(QStringLiteral("select LAST_MEAS from PATIENTS where ID_PATIENT = :ID"),
                       {{QStringLiteral("ID"), patient}})
                  .rows.value(0)
                  .value(0)
                  .toDateTime(),
              row.lastMeas);
    c->Close();
    if (row.killAt == 7) {  // the next run starts from a database without the test
      auto w = db.Connection();
      w->Open();
      w->Query(QStringLiteral("delete from MEASURINGS"), {}, TTrKind::Write);
      w->Close();
    }
  }
}

}  // namespace
