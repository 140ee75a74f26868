// The raw measurings the engineering window lists and reads, and the name of their export file.
#include "store/StoredMeasurings.h"

#include "common/AppPaths.h"
#include "common/DisplayFormats.h"
#include "store/DBMain.h"
#include "tests/support/TestDb.h"
#include "tests/support/TestDialogs.h"

#include <gtest/gtest.h>
#include <QDir>

namespace {

// Each test starts the main data module on its own database copy with an empty password. The
// application directory points at the copy's folder, which gets a Data subfolder, and is reset in
// TearDown so that later tests do not inherit it.
class StoredMeasuringsTest : public ::testing::Test {
protected:
  void SetUp() override {
    SetAppDirForTesting(db.Dir());
    QDir(db.Dir()).mkpath(QStringLiteral("Data"));
    TDbSettings settings;
    settings.Path = db.Path();
    settings.Password.clear();
    ASSERT_TRUE(module.Start(settings));
  }
  void TearDown() override { SetAppDirForTesting(QString()); }
  // Key 0 lets the database assign the identifier, which comes back through the returning clause
  // as a 64-bit value. The period 1526 and point count 65536 are fixed for every row.
  qint64 AddMeasuring(qint64 patient, const QDateTime &at, int step, const QString &data) {
    return module.DB()
        ->ExecSQL(QStringLiteral("insert into MEASURINGS values (0, 0, :P, :D, :S, 1526, 65536, :T, '') "
                                 "returning ID_MEASURING"),
                  {patient, at, step, data}, QStringLiteral("ID_MEASURING"), ertInt64)
        .toLongLong();
  }

  // Members are built in declaration order and destroyed in reverse, so the module goes away
  // before the database copy it uses.
  TTestDialogs dialogs;
  TTestDb db;
  TfdmMain module;
};

}  // namespace

TEST_F(StoredMeasuringsTest, ListReadAndFileName) {
  const QDateTime first(QDate(2024, 3, 5), QTime(9, 7, 8));
  const QDateTime second(QDate(2024, 3, 5), QTime(10, 0, 0));
  // Per the checks below, step 0 is listed as "brt3" and step 1 as "brt2".
  const qint64 series = AddMeasuring(7, second, 0, QStringLiteral("h0001\r\n@@@\r\nh0002\r\n"));
  const qint64 single = AddMeasuring(7, first, 1, QStringLiteral("h0003\r\n"));
  AddMeasuring(8, first, 1, QStringLiteral("h0004\r\n"));

  // Rows are ordered by creation time, so "single" (09:07:08) comes before "series" (10:00),
  // although it was inserted after it.
  const QVector<TMeasuringItem> items = ListMeasurings(module, 7);
  ASSERT_EQ(items.size(), 2);  // oldest first, the other user's row not among them
  EXPECT_EQ(items[0].id, single);
  EXPECT_EQ(items[0].kind, QStringLiteral("brt2"));
  EXPECT_EQ(items[0].created, first);
  EXPECT_EQ(items[1].id, series);
  EXPECT_EQ(items[1].kind, QStringLiteral("brt3"));

  TStoredMeasuring m;
  ASSERT_TRUE(ReadMeasuring(module, series, m));
  EXPECT_EQ(m.patientId, 7);
  EXPECT_EQ(m.period, 1526);
  EXPECT_EQ(m.points, 65536);
  EXPECT_EQ(m.data, QStringLiteral("h0001\r\n@@@\r\nh0002\r\n"));
  EXPECT_EQ(m.Kind(), QStringLiteral("brt3"));
  // An identifier with no row gives false.
  EXPECT_FALSE(ReadMeasuring(module, series + 1000, m));

  TPatientData user;
  user.Name = QStringLiteral("Сидорова");
  user.BirthDay = QDate(1990, 3, 6);  // 33 on the day before her birthday
  user.Sex = false;
  // The file name is name, date, time, sex letter, age and extension, joined by "_". Slashes in
  // the date and colons in the time become dots. Both stamps fall on 5 March, so the date from
  // "first" matches the series row's own date.
  const QString date = first.date().toString(DateDisplayFormat()).replace(QLatin1Char('/'), QLatin1Char('.'));
  const QString time =
      second.time().toString(LongTimeDisplayFormat()).replace(QLatin1Char(':'), QLatin1Char('.'));
  EXPECT_EQ(MeasuringFileName(user, m), QStringLiteral("Сидорова_%1_%2_Ж_33.brt3").arg(date, time));
  user.Sex = true;
  // Sex true gives "М" and false gives "Ж"; the age stays 33.
  EXPECT_TRUE(MeasuringFileName(user, m).endsWith(QStringLiteral("_М_33.brt3")));
}
