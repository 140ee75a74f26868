// sarvo-db import --dry-run: what an import would do with a file of new, identical and refused
// records, told without writing anything, and then done by the real import exactly as told.
#include "common/Cp1251.h"
#include "store/DataExchange.h"
#include "store/FbConnection.h"
#include "tests/store/ExchangeSxpLayouts.h"
#include "tests/store/SarvoDbRun.h"
#include "tests/support/TestDb.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const char *const kName = "Пробный Запуск";
const TSxpDate kBirth{1975, 6, 7};

TSxpRecord Record(const TSxpDateTime &created, const std::u16string &comment, uint8_t sem = 3) {
  TSxpRecord r;
  r.num = 1;
  r.sem = sem;
  r.oT = 2;
  r.val = 4;
  r.tag = 5;
  for (auto &group : r.res)
    for (size_t i = 0; i < group.size(); ++i) group[i] = int8_t(1 + i % 5);
  r.res[3][2] = -1;
  r.created = created;
  r.comment = comment;
  return r;
}

// A version 3 file of the test's user with these records.
QString WriteFile(const QString &path, const std::vector<TSxpRecord> &records, const char *name = kName) {
  TSxpHeader h;
  const QByteArray n = ToCp1251(QString::fromUtf8(name));
  h.name[0] = n.toStdString();
  h.sex = 1;
  h.count = uint16_t(records.size());
  h.birthDay = kBirth;
  h.email = "probe@example.ru";
  std::vector<uint8_t> bytes = Sxp::EncodeHeader(h);
  for (const TSxpRecord &r : records) SxpTest::Append(bytes, Sxp::EncodeRecord(r));
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(reinterpret_cast<const char *>(bytes.data()), qint64(bytes.size()));
  return path;
}

class ExchangeDryRun : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(tmp.isValid()); }

  int count(const QString &sql) {
    TFbConnection c;
    c.SetPath(db.Path());
    c.Open();
    const int n = c.Query(sql).rows[0][0].toInt();
    c.Close();
    return n;
  }
  // Every stored result as "time|comment|SEM", ordered.
  QStringList stored() {
    TFbConnection c;
    c.SetPath(db.Path());
    c.Open();
    const TDbRows rows =
        c.Query("select DT_CREATE, COMMENT, SEM, ID_PATIENT from MEASURES order by DT_CREATE, ID_MEASURE");
    c.Close();
    QStringList out;
    for (const QVariantList &r : rows.rows)
      out << r[0].toDateTime().toString("yyyy-MM-dd HH:mm:ss") + "|" + r[1].toString() + "|" +
                 r[2].toString() + "|" + r[3].toString();
    return out;
  }

  QTemporaryDir tmp;
  TTestDb db;
};

TEST_F(ExchangeDryRun, TellsWhatTheImportWouldDoAndWritesNothing) {
  const TSxpRecord a = Record({2019, 1, 1, 12, 0, 0}, u"новый");
  const TSxpRecord b = Record({2019, 1, 2, 12, 0, 0}, u"уже есть");
  const TSxpRecord bOther = Record({2019, 1, 2, 12, 0, 0}, u"уже есть", 4);  // another SEM: not the same
  const TSxpRecord bad = Record({2009, 12, 31, 23, 59, 59}, u"");
  const TSxpRecord late = Record({2019, 1, 5, 8, 30, 0}, u"после");

  // the user and one result (b) come in first through the real import
  const QString first = WriteFile(tmp.path() + "/first.sxp", {b});
  TToolRun r = RunSarvoDb({"import", db.Path(), first, "--new-user"});
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  const QString user = r.out.trimmed().section(' ', -1);
  const QStringList before = stored();
  ASSERT_EQ(before.size(), 1);
  const int users = count("select count(*) from PATIENTS where ID_PATIENT>0");
  const QString storedB = QString::number(count("select max(ID_MEASURE) from MEASURES"));

  const QString file = WriteFile(tmp.path() + "/mixed.sxp", {a, b, a, bOther, bad, late});
  r = RunSarvoDb({"import", db.Path(), file, "--dry-run"});
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
  const QStringList want = {
      "file: " + QFileInfo(file).absoluteFilePath() + " (version 3, 6 records announced, 6 in the file)",
      QString::fromUtf8("user in the file: Пробный Запуск, male, 1975-06-07, e-mail probe@example.ru"),
      "user: matches user " + user + "; the results would be added to it (--into " + user +
          "; --new-user makes a new one)",
      "record 1 2019-01-01 12:00:00: new",
      "record 2 2019-01-02 12:00:00: identical to stored result " + storedB + ": updated in place",
      "record 3 2019-01-01 12:00:00: identical to record 1 of the file: updated in place",
      "record 4 2019-01-02 12:00:00: new",
      "record 5 2009-12-31 23:59:59: refused: DT_CREATE is not a calendar moment or lies before 2010",
      QString::fromUtf8(
          "  the import stops here with \"Указаны неверные данные об тестировании! Проверьте "
          "правильность установки даты на вашем компьютере.\"; the records before it stay stored"),
      "record 6 2019-01-05 08:30:00: new (after the stop: not imported)",
      "summary: 2 new, 2 identical (updated in place), 1 refused; 4 of 6 records would be stored",
      "dry run: nothing was written",
  };
  EXPECT_EQ(lines, want) << r.out.toStdString();
  EXPECT_EQ(stored(), before);
  EXPECT_EQ(count("select count(*) from PATIENTS where ID_PATIENT>0"), users);

  // the real import does what was told: two new rows, b and the repeated a updated in place, the
  // refused record stops it with its message, the record after it is not stored
  r = RunSarvoDb({"import", db.Path(), file, "--into", user});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(r.err.contains(QString::fromUtf8("Указаны неверные данные об тестировании!")))
      << r.err.toStdString();
  const QStringList after = stored();
  EXPECT_EQ(after.size(), 3) << after.join("\n").toStdString();
  EXPECT_EQ(count("select count(*) from MEASURES where DT_CREATE='2019-01-05 08:30:00'"), 0);
  EXPECT_EQ(QString::number(count("select min(ID_MEASURE) from MEASURES")), storedB);
}

TEST_F(ExchangeDryRun, ANewUserOrNoMatchMakesEveryRecordNewExceptRepeatsWithinTheFile) {
  const TSxpRecord a = Record({2020, 3, 4, 5, 6, 7}, u"<b>разметка</b> \"кавычки\"");
  const QString first = WriteFile(tmp.path() + "/first.sxp", {a});
  ASSERT_EQ(RunSarvoDb({"import", db.Path(), first, "--new-user"}).exitCode, 0);
  const QString user = QString::number(count("select max(ID_PATIENT) from PATIENTS"));

  const QString file = WriteFile(tmp.path() + "/again.sxp", {a, a});
  // --new-user: nothing is stored for a new user yet; the second a would update the first
  TToolRun r = RunSarvoDb({"import", db.Path(), file, "--new-user", "--dry-run"});
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_TRUE(
      r.out.contains("user: matches user " + user + ", but a new user would be created (--new-user)"));
  EXPECT_TRUE(r.out.contains("record 1 2020-03-04 05:06:07: new\n"));
  EXPECT_TRUE(
      r.out.contains("record 2 2020-03-04 05:06:07: identical to record 1 of the file: updated in place"));
  EXPECT_TRUE(r.out.contains("summary: 1 new, 1 identical (updated in place), 0 refused; 2 of 2 records"));

  // a file of nobody in the database
  const QString stranger = WriteFile(tmp.path() + "/stranger.sxp", {a}, "Другой Человек");
  r = RunSarvoDb({"import", db.Path(), stranger, "--dry-run"});
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_TRUE(r.out.contains("user: no user matches; a new user would be created"));
  EXPECT_TRUE(r.out.contains("record 1 2020-03-04 05:06:07: new"));
  EXPECT_EQ(count("select count(*) from PATIENTS where ID_PATIENT>0"), 1);
  EXPECT_EQ(count("select count(*) from MEASURES"), 1);
}

TEST_F(ExchangeDryRun, FilesTheImportRefusesGiveItsMessage) {
  QFile shortFile(tmp.path() + "/short.sxp");
  ASSERT_TRUE(shortFile.open(QIODevice::WriteOnly));
  shortFile.write(QByteArray("\x03\x00\x05", 3));
  shortFile.close();
  const QString cut = tmp.path() + "/cut.sxp";
  WriteFile(cut, {Record({2019, 1, 1, 12, 0, 0}, u"a"), Record({2019, 1, 2, 12, 0, 0}, u"b")});
  ASSERT_TRUE(QFile(cut).resize(413 + 2099 + 100));  // the second record ends early

  const struct {
    QStringList args;
    int exitCode;
    const char *text;  // in stderr (exit 1) or stdout (exit 0)
  } rows[] = {
      {{shortFile.fileName()}, 1, "Не удалось получить данные о пользователе! "},
      {{tmp.path() + "/none.sxp"}, 1, "Не удалось открыть файл для загрузки! 2"},
      {{cut},
       0,
       "record 2: refused: the file ends inside the record\n  the import stops here with "
       "\"Ошибка чтения файла! 61\""},
      {{cut, "--into", "77"}, 1, "no user matches the file's user"},
  };
  for (const auto &row : rows) {
    const TToolRun r = RunSarvoDb(QStringList{"import", db.Path()} + row.args + QStringList{"--dry-run"});
    EXPECT_EQ(r.exitCode, row.exitCode) << row.args.join(' ').toStdString();
    EXPECT_TRUE((row.exitCode == 0 ? r.out : r.err).contains(QString::fromUtf8(row.text)))
        << r.out.toStdString() << r.err.toStdString();
  }
  EXPECT_EQ(count("select count(*) from PATIENTS where ID_PATIENT>0"), 0);
}

}  // namespace
