// The user list over the data module: reading, storing a profile, and the message without a data module.
#include "store/PatientList.h"

#include "common/AppPaths.h"
#include "store/DBMain.h"
#include "tests/support/TestDb.h"
#include "tests/support/TestDialogs.h"

#include <gtest/gtest.h>
#include <QDir>

namespace {

TEST(PatientList, WithoutDataModuleEveryOperationFailsWithTheSameMessage) {
  TPatientList list(nullptr);
  int selections = 0;
  list.OnSelection = [&] { ++selections; };
  const TPatientData data{0, QStringLiteral("Анна"), QDate(1980, 1, 2), false, QString(), QString()};
  const struct {
    const char *what;
    std::function<bool()> run;
  } cases[] = {
      {"open", [&] { return list.Open(); }},
      {"insert", [&] { return list.Insert(data) != 0; }},
      {"update", [&] { return list.Update(data); }},
      {"remove", [&] { return list.Remove(1); }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(c.run());
    EXPECT_EQ(list.LastError(), QStringLiteral("База данных не подключена."));
  }
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.Current(), nullptr);
  EXPECT_EQ(selections, 1);  // the failed open still runs the selection handler
}

TEST(PatientList, InsertUpdateRemoveAndTheCurrentRecord) {
  TTestDialogs dialogs;
  TTestDb db;
  SetAppDirForTesting(db.Dir());
  QDir(db.Dir()).mkpath(QStringLiteral("Data"));
  TDbSettings settings;
  settings.Path = db.Path();
  settings.Password.clear();  // embedded: no password
  TfdmMain module;
  ASSERT_TRUE(module.Start(settings));
  TPatientList list(&module);
  ASSERT_TRUE(list.Open());
  EXPECT_EQ(list.Count(), 0);

  const int first = list.Insert({0, QStringLiteral("Анна"), QDate(1980, 1, 2), false, QString(), QString()});
  const int second =
      list.Insert({0, QStringLiteral("Борис"), QDate(), true, QStringLiteral("b@example.ru"), QString()});
  ASSERT_GT(first, 0);
  ASSERT_GT(second, first);
  ASSERT_TRUE(list.Open());
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Current()->Data.Id, first);
  EXPECT_EQ(list.Current()->LastMeas, QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
  ASSERT_TRUE(list.Locate(second));
  EXPECT_EQ(list.CurrentIndex(), 1);
  EXPECT_FALSE(list.Current()->Data.BirthDay.isValid());  // stored as NULL
  EXPECT_TRUE(list.Current()->Data.Sex);
  EXPECT_FALSE(list.Locate(second + 100));
  EXPECT_EQ(list.Current()->Data.Id, second);

  TPatientData changed = list.Current()->Data;
  changed.Name = QStringLiteral("Борис Петров");
  ASSERT_TRUE(list.Update(changed)) << list.LastError().toStdString();
  ASSERT_TRUE(list.Remove(first));
  ASSERT_TRUE(list.Open());
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.Current()->Data.Name, QStringLiteral("Борис Петров"));
  EXPECT_EQ(list.Current()->LastMeas, QDateTime(QDate(2000, 1, 1), QTime(0, 0)));  // kept by the update
  SetAppDirForTesting(QString());
}

TEST(PatientList, UsersKeepTheOrderOfTheirKeysAfterEditsDeletionsAndARestart) {
  // Deleting frees room on a data page that a later insert takes, and a name grown to 300
  // characters moves its record: the list still follows the keys, the order users were added in.
  TTestDialogs dialogs;
  TTestDb db;
  SetAppDirForTesting(db.Dir());
  QDir(db.Dir()).mkpath(QStringLiteral("Data"));
  TDbSettings settings;
  settings.Path = db.Path();
  settings.Password.clear();
  QList<int> keys;
  auto ids = [](const TPatientList &list) {
    QList<int> ids;
    for (const TPatientRow &row : list.Rows()) ids << row.Data.Id;
    return ids;
  };
  {
    TfdmMain module;
    ASSERT_TRUE(module.Start(settings));
    TPatientList list(&module);
    for (int i = 0; i < 6; ++i)
      keys << list.Insert(
          {0, QStringLiteral("Пользователь %1").arg(i), QDate(1980, 1, 2), false, QString(), QString()});
    ASSERT_TRUE(list.Remove(keys[1]));
    keys.removeAt(1);
    ASSERT_TRUE(list.Open());
    ASSERT_TRUE(list.Locate(keys[0]));
    TPatientData grown = list.Current()->Data;
    grown.Name = QString(300, QChar(0x0416));  // "Ж" × 300
    ASSERT_TRUE(list.Update(grown));
    keys << list.Insert({0, QStringLiteral("Новый"), QDate(1990, 3, 4), true, QString(), QString()});
    ASSERT_TRUE(list.Open());
    EXPECT_EQ(ids(list), keys);
  }
  // the program started again
  TfdmMain restarted;
  ASSERT_TRUE(restarted.Start(settings));
  TPatientList list(&restarted);
  ASSERT_TRUE(list.Open());
  EXPECT_EQ(ids(list), keys);
  EXPECT_EQ(list.Current()->Data.Name, QString(300, QChar(0x0416)));
  SetAppDirForTesting(QString());
}

}  // namespace
