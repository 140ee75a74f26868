// The data module: start-up against real database files, the datasets' SQL, the generated queries.
#include "store/DBMain.h"

#include "common/AppPaths.h"
#include "common/DisplayFormats.h"
#include "engine/Collections.h"
#include "tests/support/TestDb.h"
#include "tests/support/TestDialogs.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QProcess>

namespace {

class DBMainTest : public ::testing::Test {
protected:
  void SetUp() override {
    SetAppDirForTesting(db.Dir());
    QDir(db.Dir()).mkpath(QStringLiteral("Data"));
    settings.Path = db.Path();
    settings.Password.clear();  // embedded: no password
  }
  void TearDown() override { SetAppDirForTesting(QString()); }

  QString ScriptPath() const { return QDir(DataDir()).filePath(QStringLiteral("Script.sql")); }
  void WriteScript(const QByteArray &text) {
    QFile f(ScriptPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  }

  TTestDialogs dialogs;
  TTestDb db;
  TDbSettings settings;
};

TEST_F(DBMainTest, StartUpConnectsRunsAndDeletesTheScriptAndSetsFormats) {
  WriteScript("insert into COMMENTS (TEXT_COMMENTS) values ('Из скрипта');\ncommit;\n");
  TfdmMain module;
  ASSERT_TRUE(module.Start(settings));
  EXPECT_FALSE(module.Terminated());
  EXPECT_TRUE(dialogs.records().isEmpty());
  EXPECT_FALSE(QFile::exists(ScriptPath()));
  EXPECT_EQ(module.Open(DataSets::qComments.select).Value(0, "TEXT_COMMENTS"), QStringLiteral("Из скрипта"));
  EXPECT_EQ(module.PatientBirthDayFormat, DateDisplayFormat());
  EXPECT_EQ(module.MeasursDtCreateFormat, DateDisplayFormat() + " " + ShortTimeDisplayFormat());
  EXPECT_EQ(module.MainMeasDtCreateFormat, DateDisplayFormat() + " " + LongTimeDisplayFormat());
  EXPECT_TRUE(module.DB()->Connected());
}

TEST_F(DBMainTest, ProgramStartUsesTheSettingsFileBesideTheProgram) {
  ASSERT_TRUE(QFile::copy(db.Path(), QDir(DataDir()).filePath(QStringLiteral("Data.fdb"))));
  TfdmMain module;
  ASSERT_TRUE(module.Start());  // the embedded engine takes the stock password as it is
  EXPECT_TRUE(QFile::exists(TDbSettings::DefaultFile()));
  EXPECT_EQ(module.DB()->Path(), QDir(DataDir()).filePath(QStringLiteral("Data.fdb")));
  EXPECT_EQ(module.DB()->CurrentUser(), QStringLiteral("SYSDBA"));
}

TEST_F(DBMainTest, AFailingScriptIsDeletedAndStartUpGoesOn) {
  WriteScript("insert into NO_SUCH values (1);\ncommit;\n");
  TfdmMain module;
  EXPECT_TRUE(module.Start(settings));
  EXPECT_FALSE(QFile::exists(ScriptPath()));
}

TEST_F(DBMainTest, MissingDatabaseIsReportedAndEndsTheProgramKeepingTheScript) {
  settings.Path = QDir(db.Dir()).filePath(QStringLiteral("Data/none.fdb"));
  WriteScript("commit;\n");
  dialogs.answer(mrOk);
  TfdmMain module;
  EXPECT_FALSE(module.Start(settings));
  EXPECT_TRUE(module.Terminated());
  ASSERT_EQ(dialogs.records().size(), 1);
  EXPECT_EQ(dialogs.last().message.caption, QStringLiteral("Ошибка!"));
  EXPECT_TRUE(dialogs.last().message.text.startsWith(TfdmMain::kConnectFailed))
      << dialogs.last().message.text.toStdString();
  EXPECT_TRUE(QFile::exists(ScriptPath()));
  EXPECT_FALSE(QFile::exists(settings.Path));
}

TEST_F(DBMainTest, ReadOnlyDatabaseIsReportedAndEndsTheProgram) {
  // The engine's own read-only mode (file permissions do not stop root).
  QProcess gfix;
  gfix.start(QStringLiteral("gfix"), {QStringLiteral("-mode"), QStringLiteral("read_only"), db.Path(),
                                      QStringLiteral("-user"), QStringLiteral("SYSDBA")});
  ASSERT_TRUE(gfix.waitForFinished(30000));
  ASSERT_EQ(gfix.exitCode(), 0) << gfix.readAllStandardError().toStdString();
  dialogs.answer(mrOk);
  TfdmMain module;
  EXPECT_FALSE(module.Start(settings));
  EXPECT_TRUE(module.Terminated());
  ASSERT_EQ(dialogs.records().size(), 1);
  EXPECT_TRUE(dialogs.last().message.text.startsWith(TfdmMain::kNotWritable));
}

class DataSetsTest : public DBMainTest {
protected:
  void SetUp() override {
    DBMainTest::SetUp();
    ASSERT_TRUE(module.Start(settings));
  }
  qint64 AddPatient(const QString &name) {
    const qint64 id = module.NextKey(DataSets::qPatient.generator);
    module.Post(DataSets::qPatient.insert, {{"ID_PATIENT", id},
                                            {"PATIENT_NAME", name},
                                            {"BIRTH_DAY", QDate(1970, 1, 2)},
                                            {"SEX", 1},
                                            {"LAST_MEAS", QDateTime(QDate(2000, 1, 1), QTime(0, 0))},
                                            {"RECEIVER_EMAIL", ""},
                                            {"PASS", ""}});
    return id;
  }
  // A result with the given first grades (RES_Y_i) and second grades (RES_X_i) of items 0, 1, 2...
  qint64 AddResult(qint64 patient, const QDateTime &at, const QList<int> &first,
                   const QList<int> &second = {}, const QString &comment = QString(), int num = 1) {
    QString columns;
    QString values;
    auto addGrades = [&](QChar group, const QList<int> &grades) {
      for (int i = 0; i < grades.size(); ++i) {
        columns += QStringLiteral(", RES_%1_%2").arg(group).arg(i);
        values += QStringLiteral(", %1").arg(grades[i]);
      }
    };
    addGrades(QLatin1Char('Y'), first);
    addGrades(QLatin1Char('X'), second);
    return module.DB()
        ->ExecSQL(QStringLiteral(
                      "insert into MEASURES (ID_MEASURE, ID_PATIENT, DT_CREATE, COMMENT, NUM%1) values (0, "
                      ":P, :D, :C, :N%2) returning ID_MEASURE")
                      .arg(columns, values),
                  {patient, at, comment, num}, QStringLiteral("ID_MEASURE"), ertInt64)
        .toLongLong();
  }
  TfdmMain module;
};

TEST_F(DataSetsTest, PatientListCountsAllTestsAndTheRecentOnes) {
  const qint64 old = AddPatient(QStringLiteral("Старый"));
  const qint64 fresh = AddPatient(QStringLiteral("Новый"));
  AddPatient(QStringLiteral("Без тестов"));
  const QDateTime now = QDateTime::currentDateTime();
  AddResult(old, now.addDays(-10), {3}, {}, QString(), 3);
  AddResult(old, now.addDays(-3), {3}, {}, QString(), 1);
  for (int k = 0; k < 7; ++k) AddResult(fresh, now.addSecs(-3600 * (k + 1)), {3}, {}, QString(), k + 1);
  const TDbRows rows = module.Open(DataSets::qPatient.select);
  ASSERT_EQ(rows.RowCount(), 3);
  QMap<QString, QPair<int, int>> counts;
  for (int r = 0; r < rows.RowCount(); ++r)
    counts[rows.Value(r, "PATIENT_NAME").toString()] = {rows.Value(r, "CNT").toInt(),
                                                        rows.Value(r, "LAST_CNT").toInt()};
  EXPECT_EQ(counts[QStringLiteral("Старый")], qMakePair(4, 0));  // nothing in the last two days
  EXPECT_EQ(counts[QStringLiteral("Новый")], qMakePair(28, 1 + 2 + 3 + 4 + 5));  // the newest five
  EXPECT_EQ(counts[QStringLiteral("Без тестов")], qMakePair(0, 0));

  const TDbRows one = module.Open(DataSets::qPatient.refresh, {{"ID_PATIENT", old}});
  ASSERT_EQ(one.RowCount(), 1);
  EXPECT_EQ(one.Value(0, "BIRTH_DAY").toDate(), QDate(1970, 1, 2));
  module.Post(DataSets::qPatient.update, {{"ID_PATIENT", old},
                                          {"PATIENT_NAME", "Изменён"},
                                          {"BIRTH_DAY", QDate(1970, 1, 2)},
                                          {"SEX", 0},
                                          {"LAST_MEAS", QDateTime::currentDateTime()},
                                          {"RECEIVER_EMAIL", "a@b.c"},
                                          {"PASS", ""}});
  EXPECT_EQ(module.Open(DataSets::qPatient.refresh, {{"ID_PATIENT", old}}).Value(0, "PATIENT_NAME"),
            QStringLiteral("Изменён"));
  module.Post(DataSets::qPatient.del, {{"ID_PATIENT", old}});
  EXPECT_EQ(module.Open(DataSets::qPatient.select).RowCount(), 2);
  EXPECT_EQ(module.Open(DataSets::qMeasurs.select, {{"ID_PATIENT", old}}).RowCount(), 0);
}

TEST_F(DataSetsTest, ResultListMarksRealComments) {
  const qint64 p = AddPatient(QStringLiteral("К"));
  const QDateTime t0(QDate(2024, 1, 1), QTime(10, 0));
  AddResult(p, t0, {3}, {}, QString(1000, QChar(0)));
  AddResult(p, t0.addDays(1), {3}, {}, QStringLiteral("Хорошо"));
  AddResult(p, t0.addDays(2), {3}, {}, QString());
  const TDbRows rows = module.Open(DataSets::qMeasurs.select, {{"ID_PATIENT", p}});
  ASSERT_EQ(rows.RowCount(), 3);
  EXPECT_EQ(rows.Value(0, "DT_CREATE").toDateTime(), t0.addDays(2));  // newest first
  EXPECT_EQ(rows.Value(0, "HAS_COMMENT"), QVariant(0));
  EXPECT_EQ(rows.Value(1, "HAS_COMMENT"), QVariant(1));
  EXPECT_EQ(rows.Value(2, "HAS_COMMENT"), QVariant(0));  // all NUL characters
  EXPECT_EQ(rows.Value(2, "IS_CHECKED"), QVariant(0));
  const QVariant id = rows.Value(1, "ID_MEASURING");
  module.Post(DataSets::qMeasurs.update, {{"ID_MEASURING", id}, {"COMMENT", "Другой"}});
  EXPECT_EQ(module.Open(DataSets::qMeasurs.refresh, {{"ID_MEASURING", id}}).Value(0, "COMMENT"),
            QStringLiteral("Другой"));
}

TEST_F(DataSetsTest, GradeBlocksRawRecordsAndComments) {
  const qint64 p = AddPatient(QStringLiteral("Г"));
  QList<int> first;
  QList<int> second;
  for (int i = 0; i <= 20; ++i) {
    first << (i == 15 ? -1 : 1 + i % 5);
    second << 5 - i % 5;
  }
  const qint64 r = AddResult(p, QDateTime::currentDateTime(), first, second);
  const TDbRows organs = module.Open(DataSets::qSUser.select, {{"ID", r}, {"I", 0}, {"FIN", 17}});
  ASSERT_EQ(organs.RowCount(), 17);  // item 15 does not apply
  EXPECT_EQ(organs.Value(15, "NAME_NOSOL"), QString::fromUtf8("Матка"));
  EXPECT_EQ(organs.Value(15, "KOEF1"), QVariant(1 + 16 % 5));
  EXPECT_EQ(organs.Value(15, "KOEF2"), QVariant(5 - 16 % 5));
  const TDbRows states = module.Open(DataSets::qSRUser.select, {{"ID", r}, {"I", 18}, {"FIN", 20}});
  ASSERT_EQ(states.RowCount(), 3);
  EXPECT_EQ(states.Value(2, "NAME_NOSOL"), QString::fromUtf8("Признаки Неврозов, раздражительности"));

  module.DB()->ExecSQL(QStringLiteral("insert into MEASURINGS values (0, 0, :P, :D, 0, 153, 65536, 'x', '')"),
                       {p, QDateTime(QDate(2024, 1, 1), QTime(9, 0))}, QString(), ertBoolean);
  module.DB()->ExecSQL(QStringLiteral("insert into MEASURINGS values (0, 1, :P, :D, 1, 153, 65536, 'y', '')"),
                       {p, QDateTime(QDate(2024, 1, 1), QTime(9, 1))}, QString(), ertBoolean);
  const TDbRows raw = module.Open(DataSets::qMainMeas.select, {{"ID_PATIENT", p}});
  ASSERT_EQ(raw.RowCount(), 2);
  EXPECT_EQ(raw.Value(0, "BRT"), QStringLiteral("brt3"));
  EXPECT_EQ(raw.Value(1, "BRT"), QStringLiteral("brt2"));
  module.Post(DataSets::qMainMeas.del, {{"ID_MEASURING", raw.Value(1, "ID_MEASURING")}});
  EXPECT_EQ(module.Open(DataSets::qMainMeas.select, {{"ID_PATIENT", p}}).RowCount(), 1);

  for (const char *text : {"Бодрость", "анемия", "Вялость"})
    module.Post(DataSets::qComments.insert, {{"TEXT_COMMENTS", text}});
  const TDbRows comments = module.Open(DataSets::qComments.select);
  ASSERT_EQ(comments.RowCount(), 3);
  EXPECT_EQ(comments.Value(0, "TEXT_COMMENTS"), QStringLiteral("анемия"));
  EXPECT_EQ(comments.Value(2, "TEXT_COMMENTS"), QStringLiteral("Вялость"));
}

class GeneratedQueriesTest : public DataSetsTest {
protected:
  TDbRows Left(int from, int to) { return module.Open(module.qMLUserSql, {{"I", from}, {"FIN", to}}); }
  TDbRows Right(int from, int to) { return module.Open(module.qMRUserSql, {{"I", from}, {"FIN", to}}); }
};

TEST_F(GeneratedQueriesTest, SideBySideSkipsItemsTheFirstResultLacks) {
  const qint64 p = AddPatient(QStringLiteral("М"));
  const QDateTime t(QDate(2024, 2, 1), QTime(8, 0));
  const qint64 a = AddResult(p, t, {-1, 2, 3}, {5, -1, 1});
  const qint64 b = AddResult(p, t.addDays(1), {4, 5, 1}, {2, 3, 4});
  module.CreateQueryMulty(TIntegerList{int32_t(a), int32_t(b)});
  EXPECT_EQ(module.qMFUserSql, module.qMLUserSql);
  const TDbRows left = Left(0, 2);
  ASSERT_EQ(left.RowCount(), 2);  // item 0: the first result has -1
  EXPECT_EQ(left.rows[0], (QVariantList{QString::fromUtf8("Сердечно-сосудистая система"), 2, 5}));
  EXPECT_EQ(left.rows[1], (QVariantList{QString::fromUtf8("Позвоночник: шейный отдел"), 3, 1}));
  const TDbRows right = Right(0, 2);
  ASSERT_EQ(right.RowCount(), 2);  // item 1: the first result's second grade is -1
  EXPECT_EQ(right.rows[0], (QVariantList{5, 2}));
  EXPECT_EQ(right.rows[1], (QVariantList{1, 4}));
  EXPECT_EQ(right.columns.size(), 2);
  EXPECT_EQ(right.columns[1].name, QStringLiteral("KOEF_2"));
}

TEST_F(GeneratedQueriesTest, GradeCountsMarkTheDominantGrade) {
  const qint64 p = AddPatient(QStringLiteral("Т"));
  const QDateTime t(QDate(2024, 2, 1), QTime(8, 0));
  // item 0: 3,3 (first two results); item 1: 1,1,1,2,2; item 2: 1,2,3 (first three).
  const QList<QList<int>> grades = {{3, 1, 1}, {3, 1, 2}, {-1, 1, 3}, {-1, 2, -1}, {-1, 2, -1}};
  std::vector<int64_t> all;
  std::vector<int64_t> firstTwo;
  std::vector<int64_t> firstThree;
  for (int k = 0; k < grades.size(); ++k) {
    const qint64 id = AddResult(p, t.addDays(k), grades[k], grades[k]);
    all.push_back(id);
    if (k < 2) firstTwo.push_back(id);
    if (k < 3) firstThree.push_back(id);
  }
  module.CreateQueryTend(firstTwo);
  TDbRows rows = Left(0, 0);
  ASSERT_EQ(rows.RowCount(), 1);
  EXPECT_EQ(rows.rows[0], (QVariantList{QString::fromUtf8("Иммунная система"), 0, 0, -2, 0, 0}));

  module.CreateQueryTend(all);
  rows = Right(1, 1);
  ASSERT_EQ(rows.RowCount(), 1);
  EXPECT_EQ(rows.rows[0], (QVariantList{-3, 2, 0, 0, 0}));

  module.CreateQueryTend(firstThree);
  rows = Left(2, 2);
  ASSERT_EQ(rows.RowCount(), 1);
  EXPECT_EQ(rows.rows[0], (QVariantList{QString::fromUtf8("Позвоночник: шейный отдел"), 1, 1, 1, 0, 0}));
  // An item whose last counted grade is negative is left out.
  module.CreateQueryTend(all);
  EXPECT_EQ(Left(2, 2).RowCount(), 0);
}

TEST_F(GeneratedQueriesTest, EmptySelectionIsRefused) {
  module.CreateQueryMulty(std::vector<int64_t>{1});
  const QString before = module.qMLUserSql;
  EXPECT_THROW(module.CreateQueryMulty(TIntegerList()), TDbError);
  EXPECT_THROW(module.CreateQueryTend(std::vector<int64_t>{}), TDbError);
  EXPECT_EQ(module.qMLUserSql, before);
}

}  // namespace
