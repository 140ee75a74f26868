// sarvo-db export / import run as a program on real database files.
#include "common/DisplayFormats.h"
#include "store/DataExchange.h"
#include "store/FbConnection.h"
#include "tests/store/SarvoDbRun.h"
#include "tests/support/TestDb.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class ExchangeCli : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(tmp.isValid());
    const std::unique_ptr<TFbConnection> c = source.Connection();
    c->Open();
    user = c->Query(
                "insert into PATIENTS (ID_PATIENT, PATIENT_NAME, BIRTH_DAY, SEX, LAST_MEAS) "
                "values (0, 'Командная Строка', '1970-01-01', 1, current_timestamp) returning ID_PATIENT",
                {}, TTrKind::Write)
               .rows[0][0]
               .toLongLong();
    for (int i = 0; i < 3; ++i)
      c->Query(
          "insert into MEASURES (ID_MEASURE, ID_PATIENT, DT_CREATE, COMMENT, NUM, RES_Y_0) "
          "values (0, :U, :T, 'к', 1, -1)",
          {{"U", user}, {"T", QDateTime(QDate(2019, 1, 1 + i), QTime(12, 0))}}, TTrKind::Write);
    c->Close();  // the tool opens the file itself
  }
  static int count(const QString &db, const QString &sql) {
    TFbConnection c;
    c.SetPath(db);
    c.Open();
    const int n = c.Query(sql).rows[0][0].toInt();
    c.Close();
    return n;
  }

  QTemporaryDir tmp;
  TTestDb source;
  TTestDb target;
  const QString a = source.Path();
  const QString b = target.Path();
  qint64 user = 0;
};

TEST_F(ExchangeCli, ExportThenImportWithTheAnswersOnTheCommandLine) {
  const QString file = tmp.path() + "/out.sxp";
  TToolRun r = RunSarvoDb({"export", a, "--user", QString::number(user), "--from", "2019-01-02", "--to",
                           "2019-01-03 23:00", "--out", file});
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_TRUE(r.err.contains(QString::fromUtf8("Были выгружены данные 2 тестирований.")));
  EXPECT_EQ(QFileInfo(file).size(), 413 + 2 * 2099);

  // an existing output file is left alone
  r = RunSarvoDb({"export", a, "--user", QString::number(user), "--from", "2019-01-01", "--to", "2019-12-31",
                  "--out", file});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(r.err.contains(QString::fromUtf8("уже есть, он не перезаписан")));
  EXPECT_EQ(QFileInfo(file).size(), 413 + 2 * 2099);

  // no matching user in b: only --new-user imports
  r = RunSarvoDb({"import", b, file});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(r.err.contains("--new-user"));
  r = RunSarvoDb({"import", b, file, "--into", "5"});
  EXPECT_EQ(r.exitCode, 1);
  r = RunSarvoDb({"import", b, file, "--new-user"});
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_TRUE(r.out.startsWith(
      QString::fromUtf8("Загружено результатов: 2 (новых 2, уже сохранённых 0), пользователь ")));
  const QString newId = r.out.trimmed().section(' ', -1);
  EXPECT_EQ(count(b, "select count(*) from MEASURES"), 2);

  // now it matches: --into must name that user
  r = RunSarvoDb({"import", b, file});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(r.err.contains("--into " + newId));
  r = RunSarvoDb({"import", b, file, "--into", QString::number(newId.toLongLong() + 1)});
  EXPECT_EQ(r.exitCode, 1);
  r = RunSarvoDb({"import", b, file, "--into", newId});
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_EQ(
      r.out.trimmed(),
      QString::fromUtf8("Загружено результатов: 2 (новых 0, уже сохранённых 2), пользователь ") + newId);
  EXPECT_EQ(count(b, "select count(*) from MEASURES"), 2);
  EXPECT_EQ(count(b, "select count(*) from MEASURES where RES_Y_0=-1"), 2);
}

TEST_F(ExchangeCli, AnExportOfAPeriodWithoutTestsSaysSoAndFails) {
  const QString file = tmp.path() + "/empty.sxp";
  const TToolRun r = RunSarvoDb({"export", a, "--user", QString::number(user), "--from", "2020-01-01", "--to",
                                 "2020-12-31", "--out", file});
  EXPECT_EQ(r.exitCode, 1);
  const QString format = DateDisplayFormat() + ' ' + LongTimeDisplayFormat();
  EXPECT_TRUE(r.err.contains(QStringLiteral("За указанный период тесты не обнаружены.")))
      << r.err.toStdString();
  EXPECT_TRUE(
      r.err.contains(QStringLiteral("sarvo-db: у пользователя %1 нет тестирований с %2 по %3; файл не создан")
                         .arg(user)
                         .arg(QDateTime(QDate(2020, 1, 1), QTime(0, 0)).toString(format),
                              QDateTime(QDate(2020, 12, 31), QTime(23, 59, 59)).toString(format))))
      << r.err.toStdString();
  EXPECT_FALSE(QFile::exists(file));
}

// A period the export cannot take (a year outside 1900–9999, a start after the end) is refused with
// what is wrong before anything is written, so the same --out takes the correct export right after.
TEST_F(ExchangeCli, AWrongPeriodIsNamedAndLeavesNothingInTheWayOfTheRetry) {
  const QString file = tmp.path() + "/retry.sxp";
  const QString format = DateDisplayFormat() + ' ' + LongTimeDisplayFormat();
  const QString years =
      QString::fromUtf8("--from и --to: время в виде гггг-ММ-дд[ ЧЧ:мм[:сс]], год от 1900 до 9999");
  const struct {
    const char *from, *to;
    QString message;
  } rows[] = {
      {"-2015-01-01", "2019-12-31", years},
      {"1899-12-31", "2019-12-31", years},
      {"2019-01-01", "-2019-12-31 10:00", years},
      {"2019-12-31", "2019-01-01",
       QString::fromUtf8("период задан наоборот: начало (--from %1) позже конца (--to %2)")
           .arg(QDateTime(QDate(2019, 12, 31), QTime(0, 0)).toString(format),
                QDateTime(QDate(2019, 1, 1), QTime(23, 59, 59)).toString(format))},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.from);
    const TToolRun r = RunSarvoDb(
        {"export", a, "--user", QString::number(user), "--from", row.from, "--to", row.to, "--out", file});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err.trimmed(), "sarvo-db: " + row.message);
    EXPECT_FALSE(QFileInfo::exists(file));
  }
  const TToolRun r = RunSarvoDb({"export", a, "--user", QString::number(user), "--from", "2019-01-01", "--to",
                                 "2019-12-31", "--out", file});
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_EQ(QFileInfo(file).size(), 413 + 3 * 2099);
}

TEST_F(ExchangeCli, FailuresGiveAMessageAndANonZeroExit) {
  const struct {
    QStringList args;
    const char *message;
  } rows[] = {
      {{"export", "/nonexistent/x.fdb", "--user", "1", "--from", "2019-01-01", "--to", "2019-01-02", "--out",
        "o.sxp"},
       "нет такой базы данных"},
      {{"export", "A", "--user", "x", "--from", "2019-01-01", "--to", "2019-01-02", "--out", "o.sxp"},
       "--user"},
      {{"export", "A", "--user", "1", "--from", "01.01.2019", "--to", "2019-01-02", "--out", "o.sxp"},
       "--from"},
      {{"export", "A", "--user", "1", "--from", "2019-01-01"}, "использование: sarvo-db export"},
      {{"export", "A", "--user", "999", "--from", "2019-01-01", "--to", "2019-01-02", "--out", "o.sxp"},
       "нет пользователя 999"},
      {{"import", "A", "/nonexistent.sxp", "--new-user"}, "Не удалось открыть файл для загрузки! 2"},
      {{"import", "A", "F", "--into", "1", "--new-user"}, "использование: sarvo-db import"},
      {{"import", "A", "F", "--bogus"}, "неизвестный параметр --bogus"},
      {{"import", "A", "SHORT", "--new-user"}, "Не удалось получить данные о пользователе! "},
  };
  QFile shortFile(tmp.path() + "/short.sxp");
  ASSERT_TRUE(shortFile.open(QIODevice::WriteOnly));
  shortFile.write(QByteArray("\x03\x00\x05", 3));
  shortFile.close();
  for (const auto &row : rows) {
    QStringList args = row.args;
    args.replaceInStrings(QRegularExpression("^A$"), a);
    args.replaceInStrings(QRegularExpression("^SHORT$"), shortFile.fileName());
    args.replaceInStrings(QRegularExpression("^o.sxp$"), tmp.path() + "/o.sxp");
    const TToolRun r = RunSarvoDb(args);
    EXPECT_NE(r.exitCode, 0) << args.join(' ').toStdString();
    EXPECT_TRUE(r.err.contains(QString::fromUtf8(row.message))) << r.err.toStdString();
  }
}

}  // namespace
