#include "common/IniValues.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(IniValues, RoundTripByType) {
  QTemporaryDir dir;
  const QString ini = dir.filePath("sub/settings.ini");  // folder created on write
  struct Case {
    int type;
    QVariant value;
  } cases[] = {
      {ivInteger, 42},       {ivInteger, -2147483647},
      {ivFloat, 3.25},       {ivFloat, -0.001},
      {ivCurrency, 1234.5},  {ivBoolean, true},
      {ivBoolean, false},    {ivString, QString::fromUtf8("Привет, мир; = [x]")},
      {ivString, QString()},
  };
  int n = 0;
  for (const Case &c : cases) {
    const QString key = QStringLiteral("key%1").arg(n++);
    SCOPED_TRACE(key.toStdString());
    ASSERT_TRUE(WriteIniValue(ini, QString::fromUtf8("Окно"), key, c.value, c.type));
    const QVariant back = ReadIniValue(ini, QString::fromUtf8("Окно"), key, QVariant(), c.type);
    if (c.type == ivFloat || c.type == ivCurrency)
      EXPECT_DOUBLE_EQ(back.toDouble(), c.value.toDouble());
    else
      EXPECT_EQ(back, c.value);
  }
}

TEST(IniValues, ReadingFallsBackToDefault) {
  QTemporaryDir dir;
  EXPECT_EQ(ReadIniValue(dir.filePath("none.ini"), "S", "k", 17, ivInteger), QVariant(17));
  const QString ini = dir.filePath("settings.ini");
  ASSERT_TRUE(WriteTestFile(ini,
                            "[S]\nint=abc\nhex=$1F\nhex2=0x10\nbig=99999999999\nf=1,5\nbad=x1\n"
                            "b1=True\nb2=0\nb3=-1\nb4=maybe\ns=text\n"));
  struct Case {
    const char *key;
    int type;
    QVariant def;
    QVariant expected;
  } cases[] = {
      {"int", ivInteger, 5, 5},
      {"hex", ivInteger, 0, 31},
      {"hex2", ivInteger, 0, 16},
      {"big", ivInteger, 1, 1},
      {"f", ivFloat, 0.0, 1.5},
      {"bad", ivFloat, 2.0, 2.0},
      {"b1", ivBoolean, false, true},
      {"b2", ivBoolean, true, false},
      {"b3", ivBoolean, false, true},
      {"b4", ivBoolean, true, true},
      {"missing", ivString, "dflt", "dflt"},
      {"s", ivString, "", "text"},
      {"s", 99, "unknown type", "unknown type"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(ReadIniValue(ini, "S", c.key, c.def, c.type), c.expected);
  }
}

TEST(IniValues, WritingReportsFailure) {
  QTemporaryDir dir;
  const QString ini = dir.filePath("settings.ini");
  EXPECT_FALSE(WriteIniValue(ini, "S", "k", 1, 99));                      // unknown type
  EXPECT_FALSE(WriteIniValue(ini, "S", "k", QString("abc"), ivInteger));  // not a number
  EXPECT_FALSE(WriteIniValue(ini, "S", "k", QString("maybe"), ivBoolean));
  EXPECT_FALSE(WriteIniValue(dir.path(), "S", "k", 1, ivInteger));  // a folder, not a file
  QFile blocker(dir.filePath("file"));
  blocker.open(QIODevice::WriteOnly);
  blocker.close();
  EXPECT_FALSE(WriteIniValue(dir.filePath("file/settings.ini"), "S", "k", 1, ivInteger));
  EXPECT_TRUE(WriteIniValue(ini, "S", "f", QString("2,5"), ivFloat));  // typed with a comma
  EXPECT_DOUBLE_EQ(ReadIniValue(ini, "S", "f", 0.0, ivFloat).toDouble(), 2.5);
}
