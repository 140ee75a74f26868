// sarvo-db as a user runs it: init and upgrade on files in a temporary folder, the list of users,
// and a database the running program holds.
#include "common/DisplayFormats.h"
#include "common/SingleInstance.h"
#include "tests/store/SarvoDbRun.h"
#include "tests/support/TestDb.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

namespace {

TEST(SarvoDbToolTest, InitUpgradeAndRefusals) {
  QTemporaryDir dir;
  const QString db = QDir(dir.path()).filePath(QStringLiteral("sub/Data.fdb"));
  TToolRun run = RunSarvoDb({QStringLiteral("init"), db});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  EXPECT_TRUE(QFile::exists(db));
  // An existing file is never overwritten.
  run = RunSarvoDb({QStringLiteral("init"), db});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(run.err.contains(QStringLiteral("уже существует"))) << run.err.toStdString();

  const QString script = QDir(dir.path()).filePath(QStringLiteral("up.sql"));
  QFile f(script);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("--i:a table\ncreate table EXTRA (A integer);\ncommit;\ninsert into NOPE values (1);\ncommit;\n");
  f.close();
  run = RunSarvoDb({QStringLiteral("upgrade"), db, script});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(run.err.contains(QStringLiteral("NOPE"))) << run.err.toStdString();
  // The first part stayed: running the same table again fails on it.
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("insert into EXTRA values (1);\ncommit;\n");
  f.close();
  run = RunSarvoDb({QStringLiteral("upgrade"), db, script});
  EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();

  EXPECT_EQ(RunSarvoDb({QStringLiteral("upgrade"), db}).exitCode, 1);
  EXPECT_EQ(
      RunSarvoDb({QStringLiteral("upgrade"), QDir(dir.path()).filePath(QStringLiteral("none.fdb")), script})
          .exitCode,
      1);
  EXPECT_EQ(RunSarvoDb({QStringLiteral("frobnicate")}).exitCode, 2);
  EXPECT_EQ(RunSarvoDb({}).exitCode, 2);
  EXPECT_EQ(RunSarvoDb({QStringLiteral("--help")}).exitCode, 0);
}

TEST(SarvoDbToolTest, UsersAreListedWithTheirKeysInTheProgramsOrder) {
  TTestDb db;
  QList<qint64> keys;
  {
    const std::unique_ptr<TFbConnection> c = db.Connection();
    c->Open();
    auto add = [&](const QString &name, const QDate &birth, int sex, const QString &email) {
      return c
          ->Query(
              QStringLiteral("insert into PATIENTS (ID_PATIENT, PATIENT_NAME, BIRTH_DAY, SEX, LAST_MEAS, "
                             "RECEIVER_EMAIL) values (0, :N, :B, :S, '2000-01-01', :E) returning ID_PATIENT"),
              {{"N", name}, {"B", birth}, {"S", sex}, {"E", email}}, TTrKind::Write)
          .rows[0][0]
          .toLongLong();
    };
    keys << add(QStringLiteral("Анна"), QDate(1980, 2, 3), 0, QStringLiteral("a@example.ru"));
    const qint64 gone = add(QStringLiteral("Удалённый"), QDate(1970, 1, 1), 1, QString());
    keys << add(QStringLiteral("Борис\tИванов"), QDate(2001, 12, 31), 1, QString());
    c->Query(QStringLiteral("insert into MEASURES (ID_MEASURE, ID_PATIENT, DT_CREATE, NUM) values (0, :U, "
                            "'2024-05-06 07:08:09', 1)"),
             {{"U", keys[1]}}, TTrKind::Write);
    c->Query(QStringLiteral("update PATIENTS set LAST_MEAS='2024-05-06 07:20:00' where ID_PATIENT=:U"),
             {{"U", keys[1]}}, TTrKind::Write);
    c->Query(QStringLiteral("delete from PATIENTS where ID_PATIENT=:U"), {{"U", gone}}, TTrKind::Write);
    // results from a file before the import stamped the last test: LAST_MEAS of a new profile; two
    // sessions of three tests each
    keys << add(QStringLiteral("Гость"), QDate(1990, 4, 5), 0, QString());
    for (const char *when : {"2023-03-05 06:07:08", "2023-03-04 05:06:07"})
      c->Query(QStringLiteral(
                   "insert into MEASURES (ID_MEASURE, ID_PATIENT, DT_CREATE, NUM) values (0, :U, :T, 3)"),
               {{"U", keys[2]}, {"T", QString::fromLatin1(when)}}, TTrKind::Write);
    c->Close();
  }
  const QString timeFormat = DateDisplayFormat() + QLatin1Char(' ') + ShortTimeDisplayFormat();
  TToolRun run = RunSarvoDb({QStringLiteral("users"), db.Path()});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  const QStringList lines = run.out.trimmed().split(QLatin1Char('\n'));
  ASSERT_EQ(lines.size(), 4) << run.out.toStdString();
  // results (one a session stores) and tests (three a session) each under its own word
  EXPECT_EQ(lines[0],
            QStringLiteral("Номер\tИмя\tДата рождения\tПол\tРезультатов\tТестов\tПоследнее тестирование"));
  EXPECT_EQ(lines[1], QStringLiteral("%1\tАнна\t%2\tЖенщина\t0\t0\t—")
                          .arg(keys[0])
                          .arg(QDate(1980, 2, 3).toString(DateDisplayFormat())));
  EXPECT_EQ(lines[2], QStringLiteral("%1\tБорис Иванов\t%2\tМужчина\t1\t1\t%3")
                          .arg(keys[1])
                          .arg(QDate(2001, 12, 31).toString(DateDisplayFormat()))
                          .arg(QDateTime(QDate(2024, 5, 6), QTime(7, 20)).toString(timeFormat)));
  // the last test of a user whose LAST_MEAS is older than the results: the newest result
  EXPECT_EQ(lines[3], QStringLiteral("%1\tГость\t%2\tЖенщина\t2\t6\t%3")
                          .arg(keys[2])
                          .arg(QDate(1990, 4, 5).toString(DateDisplayFormat()))
                          .arg(QDateTime(QDate(2023, 3, 5), QTime(6, 7, 8)).toString(timeFormat)));

  run = RunSarvoDb({QStringLiteral("users"), db.Path(), QStringLiteral("--json")});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  const QJsonArray users =
      QJsonDocument::fromJson(run.out.toUtf8()).object()[QStringLiteral("users")].toArray();
  ASSERT_EQ(users.size(), 3);
  EXPECT_EQ(users[0].toObject()[QStringLiteral("id")].toInteger(), keys[0]);
  EXPECT_EQ(users[0].toObject()[QStringLiteral("birth_day")].toString(), QStringLiteral("1980-02-03"));
  EXPECT_EQ(users[0].toObject()[QStringLiteral("sex")].toString(), QStringLiteral("female"));
  EXPECT_EQ(users[0].toObject()[QStringLiteral("email")].toString(), QStringLiteral("a@example.ru"));
  EXPECT_TRUE(users[0].toObject()[QStringLiteral("last_test")].isNull());
  EXPECT_EQ(users[1].toObject()[QStringLiteral("name")].toString(), QStringLiteral("Борис\tИванов"));
  EXPECT_EQ(users[1].toObject()[QStringLiteral("tests")].toInt(), 1);
  EXPECT_EQ(users[2].toObject()[QStringLiteral("results")].toInt(), 2);
  EXPECT_EQ(users[2].toObject()[QStringLiteral("tests")].toInt(), 6);
  EXPECT_EQ(users[2].toObject()[QStringLiteral("last_test")].toString(),
            QDateTime(QDate(2023, 3, 5), QTime(6, 7, 8)).toString(timeFormat));

  const struct {
    QStringList args;
    const char *error;
  } refused[] = {
      {{QStringLiteral("users")}, "использование: sarvo-db users"},
      {{QStringLiteral("users"), db.Path(), QStringLiteral("--all")}, "неизвестный параметр --all"},
      {{QStringLiteral("users"), db.Path() + QStringLiteral(".none")}, "нет такой базы данных"},
  };
  for (const auto &r : refused) {
    SCOPED_TRACE(r.args.join(' ').toStdString());
    run = RunSarvoDb(r.args);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(QString::fromUtf8(r.error))) << run.err.toStdString();
  }
}

TEST(SarvoDbToolTest, ADatabaseTheRunningProgramHoldsIsReportedAsSuch) {
  // The program's instance lock in a runtime folder of this test (the tool inherits it), and the
  // database held open by this process's embedded engine, as the running program holds it.
  QTemporaryDir runtime;
  const QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR");
  qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
  TTestDb db;
  const std::unique_ptr<TFbConnection> held = db.Connection();
  held->Open();
  const struct {
    bool programRuns;
    QStringList args;
    const char *expected;
  } cases[] = {
      {false, {QStringLiteral("users"), db.Path()}, "открыта другим процессом"},
      {true, {QStringLiteral("users"), db.Path()}, "открыта работающей программой SARVO: закройте программу"},
      {true,
       {QStringLiteral("export"), db.Path(), QStringLiteral("--user"), QStringLiteral("1"),
        QStringLiteral("--from"), QStringLiteral("2020-01-01"), QStringLiteral("--to"),
        QStringLiteral("2020-01-02"), QStringLiteral("--out"),
        QDir(runtime.path()).filePath(QStringLiteral("o.sxp"))},
       "открыта работающей программой SARVO"},
      {true,
       {QStringLiteral("results"), db.Path(), QStringLiteral("--user"), QStringLiteral("1")},
       "открыта работающей программой SARVO"},
  };
  bool programStarted = false;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    if (c.programRuns && !programStarted) {
      // taken once; this process keeps it to its end, as the program does
      ASSERT_FALSE(IsAlreadyRunning(QString::fromLatin1(kProgramInstanceName)));
      programStarted = true;
    }
    const TToolRun run = RunSarvoDb(c.args);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.expected))) << run.err.toStdString();
    // never the login's text, which would send the operator after a password that is right
    EXPECT_FALSE(run.err.contains(QStringLiteral("Неверный пароль"))) << run.err.toStdString();
  }
  held->Close();
  qputenv("XDG_RUNTIME_DIR", oldRuntime);
}

}  // namespace
