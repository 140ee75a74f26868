// sarvo-db import --dry-run: what an import would do with a file of new, identical and refused
// records, told without writing anything, and then done by the real import exactly as told; the
// dry run ends as the import would.
#include "common/Cp1251.h"
#include "store/DataExchange.h"
#include "store/FbConnection.h"
#include "store/SessionStore.h"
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
  r = RunSarvoDb({"import", db.Path(), file, "--into", user, "--dry-run"});
  // the import stops at the refused record: the dry run ends as it would
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err.trimmed(),
            QString::fromUtf8("sarvo-db: загрузка остановится на записи 5: Указаны неверные данные "
                              "об тестировании! Проверьте правильность установки даты на вашем "
                              "компьютере."));
  const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
  const QStringList want = {
      QString::fromUtf8("файл: ") + QFileInfo(file).absoluteFilePath() +
          QString::fromUtf8(" (версия 3, объявлено записей: 6, в файле: 6)"),
      QString::fromUtf8("пользователь в файле: Пробный Запуск, мужской, 1975-06-07, почта probe@example.ru"),
      QString::fromUtf8("пользователь: совпадает с пользователем ") + user +
          QString::fromUtf8("; результаты добавятся к нему"),
      QString::fromUtf8("запись 1 2019-01-01 12:00:00: новая"),
      QString::fromUtf8("запись 2 2019-01-02 12:00:00: такая же, как хранимый результат ") + storedB +
          QString::fromUtf8(": не добавится"),
      QString::fromUtf8("запись 3 2019-01-01 12:00:00: такая же, как запись 1 файла: не добавится"),
      QString::fromUtf8("запись 4 2019-01-02 12:00:00: новая"),
      QString::fromUtf8("запись 5 2009-12-31 23:59:59: отклонена: DT_CREATE не является моментом календаря "
                        "или раньше 2010 года"),
      QString::fromUtf8(
          "  загрузка остановится здесь с сообщением «Указаны неверные данные об тестировании! Проверьте "
          "правильность установки даты на вашем компьютере.»; записи до неё останутся сохранёнными"),
      QString::fromUtf8("запись 6 2019-01-05 08:30:00: новая (после остановки: не загружается)"),
      QString::fromUtf8(
          "итого: новых 2, уже сохранённых 2 (из них обновятся 0), отклонённых 1; загрузка примет "
          "записей: 4 из 6, добавит результатов: 2"),
      QString::fromUtf8("пробный запуск: ничего не записано"),
  };
  EXPECT_EQ(lines, want) << r.out.toStdString();
  EXPECT_EQ(stored(), before);
  EXPECT_EQ(count("select count(*) from PATIENTS where ID_PATIENT>0"), users);

  // the real import does what was told: two new rows, b and the repeated a not added again, the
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
  EXPECT_TRUE(r.out.contains(QString::fromUtf8("пользователь: совпадает с пользователем ") + user +
                             QString::fromUtf8(", но будет создан новый (--new-user)")));
  EXPECT_TRUE(r.out.contains(QString::fromUtf8("запись 1 2020-03-04 05:06:07: новая\n")));
  EXPECT_TRUE(r.out.contains(
      QString::fromUtf8("запись 2 2020-03-04 05:06:07: такая же, как запись 1 файла: не добавится")));
  EXPECT_TRUE(
      r.out.contains(QString::fromUtf8("итого: новых 1, уже сохранённых 1 (из них обновятся 0), отклонённых "
                                       "0; загрузка примет записей: 2 из 2, добавит результатов: 1")));

  // a file of nobody in the database
  const QString stranger = WriteFile(tmp.path() + "/stranger.sxp", {a}, "Другой Человек");
  r = RunSarvoDb({"import", db.Path(), stranger, "--new-user", "--dry-run"});
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_TRUE(
      r.out.contains(QString::fromUtf8("пользователь: совпадений нет; будет создан новый пользователь")));
  EXPECT_TRUE(r.out.contains(QString::fromUtf8("запись 1 2020-03-04 05:06:07: новая")));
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
    const char *text;  // in stderr, or stdout when outText
    bool outText;
  } rows[] = {
      {{shortFile.fileName()}, 1, "Не удалось получить данные о пользователе! ", false},
      {{tmp.path() + "/none.sxp"}, 1, "Не удалось открыть файл для загрузки! 2", false},
      {{cut, "--new-user"},
       1,
       "запись 2: отклонена: файл кончается внутри записи\n  загрузка остановится здесь с сообщением "
       "«Ошибка чтения файла! 61»",
       true},
      {{cut, "--new-user"}, 1, "загрузка остановится на записи 2: Ошибка чтения файла! 61", false},
      {{cut, "--into", "77"}, 1, "не соответствует ни один пользователь", false},
  };
  for (const auto &row : rows) {
    const TToolRun r = RunSarvoDb(QStringList{"import", db.Path()} + row.args + QStringList{"--dry-run"});
    EXPECT_EQ(r.exitCode, row.exitCode) << row.args.join(' ').toStdString();
    EXPECT_TRUE((row.outText ? r.out : r.err).contains(QString::fromUtf8(row.text)))
        << r.out.toStdString() << r.err.toStdString();
  }
  EXPECT_EQ(count("select count(*) from PATIENTS where ID_PATIENT>0"), 0);
}

// What a run of the tool on the test's database changed.
struct TStoredCounts {
  int users = 0;
  int results = 0;
};

// The dry run tells what the same command without --dry-run does, and ends as it does: the same
// refusal with the same message, exit 0 only when the import stores every record, the new user only
// when a record is stored; then the import does exactly what was told.
TEST_F(ExchangeDryRun, EndsAsTheSameCommandWithoutItDoes) {
  const TSxpRecord a = Record({2019, 3, 1, 10, 0, 0}, u"a");
  const TSxpRecord b = Record({2019, 3, 2, 10, 0, 0}, u"b");
  const TSxpRecord bad = Record({2009, 1, 1, 0, 0, 0}, u"");
  const QString good = WriteFile(tmp.path() + "/good.sxp", {a, b});
  const QString stops = WriteFile(tmp.path() + "/stops.sxp", {Record({2019, 3, 3, 10, 0, 0}, u"c"), bad, b});
  const QString refused = WriteFile(tmp.path() + "/refused.sxp", {bad, a});
  auto counts = [this] {
    return TStoredCounts{count("select count(*) from PATIENTS where ID_PATIENT>0"),
                         count("select count(*) from MEASURES")};
  };
  // each case acts on the database the ones before it left; USER is the user the fourth one makes
  const struct {
    const char *what;
    QString file;
    QStringList options;
    int exitCode;
    const char *told;  // in the dry run's output
    int newUsers;
    int newResults;
  } cases[] = {
      {"nobody matches, no option", good, {}, 1, nullptr, 0, 0},
      {"nobody matches, --into", good, {"--into", "7"}, 1, nullptr, 0, 0},
      {"every record refused", refused, {"--new-user"}, 1, "новый пользователь не будет создан", 0, 0},
      {"a new user", good, {"--new-user"}, 0, "добавит результатов: 2", 1, 2},
      {"the user matches, no option", good, {}, 1, nullptr, 0, 0},
      {"the user matches, another --into", good, {"--into", "USER1"}, 1, nullptr, 0, 0},
      {"the same file again", good, {"--into", "USER"}, 0, "добавит результатов: 0", 0, 0},
      {"a file that stops part-way", stops, {"--into", "USER"}, 1, "добавит результатов: 1", 0, 1},
  };
  QString user;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    QStringList args = QStringList{"import", db.Path(), c.file} + c.options;
    if (!user.isEmpty()) {
      args.replaceInStrings("USER1", QString::number(user.toLongLong() + 1));
      args.replaceInStrings("USER", user);
    }
    const TStoredCounts before = counts();
    const TToolRun dry = RunSarvoDb(args + QStringList{"--dry-run"});
    EXPECT_EQ(counts().users, before.users);
    EXPECT_EQ(counts().results, before.results);
    if (c.told) {
      EXPECT_TRUE(dry.out.contains(QString::fromUtf8(c.told))) << dry.out.toStdString();
    }
    const TToolRun real = RunSarvoDb(args);
    EXPECT_EQ(dry.exitCode, c.exitCode) << dry.err.toStdString();
    EXPECT_EQ(real.exitCode, c.exitCode) << real.err.toStdString();
    if (!c.told) {
      EXPECT_EQ(dry.err, real.err);  // refused before any record: the same message
    }
    if (c.exitCode == 1 && c.told) {
      const QString stop = dry.err.section(QStringLiteral(": "), 2).trimmed();
      EXPECT_TRUE(real.err.contains(stop.left(30))) << stop.toStdString() << " / " << real.err.toStdString();
    }
    EXPECT_EQ(counts().users, before.users + c.newUsers);
    EXPECT_EQ(counts().results, before.results + c.newResults);
    if (c.newUsers == 1) user = QString::number(count("select max(ID_PATIENT) from PATIENTS"));
  }
}

// Results a measuring session stored (their time to the millisecond) are found stored when their
// export comes back: the dry run calls them the same and the import adds none, in the database they
// came from and in another one after the first import there.
TEST_F(ExchangeDryRun, ResultsOfASessionComeBackAsTheSameResults) {
  qint64 user = 0;
  const QDateTime made[] = {QDateTime(QDate(2024, 2, 3), QTime(4, 5, 6, 789)),
                            QDateTime(QDate(2024, 2, 3), QTime(4, 35, 7, 1))};
  {
    const std::unique_ptr<TFbConnection> connection = db.Connection();
    TTavDataBase wrapper(connection.get());
    ASSERT_TRUE(wrapper.Connect(QString(), QString(), false));
    user = wrapper
               .ExecSQL(QStringLiteral(
                            "insert into PATIENTS (ID_PATIENT, PATIENT_NAME, BIRTH_DAY, SEX, LAST_MEAS) "
                            "values (0, 'Сеанс', '1966-07-08', 1, '2000-01-01') returning ID_PATIENT"),
                        {}, QStringLiteral("ID_PATIENT"), ertInt64)
               .toLongLong();
    TSessionStore store(wrapper);
    TSessionRow row;
    row.NUM = 3;
    row.SEM = 3;
    row.O_T = 6;
    row.ADD_OR = 1;
    row.ADD_NO = 2;
    row.VAL = 3;
    row.TAG = 4;
    for (int i = 0; i < 21; ++i) {
      row.RES_0.push_back(i == 9 ? -1 : i % 5 + 1);
      row.RES_1.push_back(5 - i % 5);
      row.RES_X.push_back((i + 2) % 5 + 1);
      row.RES_Y.push_back(i == 9 ? -1 : (i + 3) % 5 + 1);
    }
    for (const QDateTime &when : made) ASSERT_TRUE(store.StoreResult(int(user), row, when));
    wrapper.Disconnect(false);  // the tool opens the file itself
  }
  const QString file = tmp.path() + "/session.sxp";
  TToolRun r = RunSarvoDb({"export", db.Path(), "--user", QString::number(user), "--from", "2024-01-01",
                           "--to", "2024-12-31", "--out", file});
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  TTestDb other;
  for (const QString &base : {db.Path(), other.Path()}) {
    SCOPED_TRACE(base.toStdString());
    QString into = QString::number(user);
    if (base == other.Path()) {
      r = RunSarvoDb({"import", base, file, "--new-user"});
      ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
      EXPECT_TRUE(r.out.contains(QString::fromUtf8("(новых 2, уже сохранённых 0)"))) << r.out.toStdString();
      into = r.out.trimmed().section(' ', -1);
    }
    r = RunSarvoDb({"import", base, file, "--into", into, "--dry-run"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(
        r.out.contains(QString::fromUtf8("запись 1 2024-02-03 04:05:06: такая же, как хранимый результат")))
        << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QString::fromUtf8("добавит результатов: 0"))) << r.out.toStdString();
    r = RunSarvoDb({"import", base, file, "--into", into});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QString::fromUtf8("(новых 0, уже сохранённых 2)"))) << r.out.toStdString();
    TFbConnection c;
    c.SetPath(base);
    c.Open();
    const TDbRows rows = c.Query("select DT_CREATE from MEASURES order by DT_CREATE");
    c.Close();
    ASSERT_EQ(rows.RowCount(), 2);
    if (base == db.Path()) {  // the session's times, to the millisecond
      EXPECT_EQ(rows.Value(0, "DT_CREATE").toDateTime(), made[0]);
      EXPECT_EQ(rows.Value(1, "DT_CREATE").toDateTime(), made[1]);
    }
  }
}

}  // namespace
