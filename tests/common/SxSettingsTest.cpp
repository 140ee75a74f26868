#include "common/SxSettings.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
QString WriteFile(const QTemporaryDir &dir, const QByteArray &content) {
  const QString path = dir.filePath("sx.dat");
  QFile f(path);
  f.open(QIODevice::WriteOnly | QIODevice::Truncate);
  f.write(content);
  return path;
}

QByteArray ReadFile(const QString &path) {
  QFile f(path);
  f.open(QIODevice::ReadOnly);
  return f.readAll();
}
}  // namespace

TEST(SxSettings, DefaultsAreTheControlsInitialValues) {
  const TSxSettings s;
  EXPECT_EQ(s.coridorNorm, "7");
  EXPECT_EQ(s.freqDelt, "0,001");
  EXPECT_EQ(s.freqDeltRange, "20");
  EXPECT_EQ(s.fluctuation, "20");
  EXPECT_EQ(s.numMeas, "3");
  EXPECT_FALSE(s.version);
  EXPECT_TRUE(s.server);
  EXPECT_FALSE(s.semaphoreDelts);
  EXPECT_FALSE(s.age);
  EXPECT_TRUE(s.allowMeas);
}

TEST(SxSettings, RoundTripKeepsTextsAndOrder) {
  QTemporaryDir dir;
  const QString path = dir.filePath("Data/sx.dat");  // the folder is created
  TSxSettings s;
  s.coridorNorm = "35,5";
  s.freqDelt = "0,004";
  s.freqDeltRange = "100";
  s.fluctuation = "15";
  s.numMeas = "4";
  s.port = "/dev/ttyUSB0";
  s.version = true;
  s.server = false;
  s.semaphoreDelts = true;
  s.age = true;
  s.allowMeas = false;
  ASSERT_TRUE(s.Save(path));

  const QByteArray xml = ReadFile(path);
  const char *order[] = {"coridorNorm", "freqDelt>", "freqDeltRange",  "fluctuation", "numMeas",  "port",
                         "version",     "server",    "semaphoreDelts", "age",         "allowMeas"};
  int at = xml.indexOf("<settings>");
  ASSERT_GE(at, 0);
  for (const char *name : order) {
    const int next = xml.indexOf(QByteArray("<") + name, at);
    EXPECT_GT(next, at) << name;
    at = next;
  }
  EXPECT_TRUE(xml.contains("<version>-1</version>"));
  EXPECT_TRUE(xml.contains("<server>0</server>"));
  EXPECT_TRUE(xml.contains("<freqDelt>0,004</freqDelt>"));

  TSxSettings back;
  ASSERT_TRUE(back.Load(path));
  EXPECT_EQ(back.coridorNorm, "35,5");
  EXPECT_EQ(back.freqDelt, "0,004");
  EXPECT_EQ(back.freqDeltRange, "100");
  EXPECT_EQ(back.fluctuation, "15");
  EXPECT_EQ(back.numMeas, "4");
  EXPECT_EQ(back.port, "/dev/ttyUSB0");
  EXPECT_TRUE(back.version);
  EXPECT_FALSE(back.server);
  EXPECT_TRUE(back.semaphoreDelts);
  EXPECT_TRUE(back.age);
  EXPECT_FALSE(back.allowMeas);
  EXPECT_TRUE(back.present.allowMeas);
}

TEST(SxSettings, FileWithOnlyPortChangesOnlyThePort) {
  QTemporaryDir dir;
  const QString path =
      WriteFile(dir, "<?xml version=\"1.0\"?>\r\n<settings>\r\n  <port>COM3</port>\r\n</settings>\r\n");
  TSxSettings s;
  s.coridorNorm = "9";  // a value the window already shows stays
  ASSERT_TRUE(s.Load(path));
  EXPECT_EQ(s.port, "COM3");
  EXPECT_TRUE(s.present.port);
  EXPECT_FALSE(s.present.coridorNorm);
  EXPECT_EQ(s.coridorNorm, "9");
  EXPECT_EQ(s.freqDelt, "0,001");
  EXPECT_TRUE(s.server);
  EXPECT_TRUE(s.allowMeas);
}

TEST(SxSettings, BooleanTextsFollowTheBooleanStringRules) {
  struct Case {
    const char *text;
    bool start, expected;
  } cases[] = {
      {"-1", false, true},     {"0", true, false},    {"1", false, true},     {"5", false, true},
      {"True", false, true},   {"true", false, true}, {"False", true, false}, {"maybe", true, true},
      {"$1", false, true},     {"0x0", true, false},  // the integer forms of settings.ini too
      {"maybe", false, false}, {"", true, true},      // not a boolean: unchanged
  };
  QTemporaryDir dir;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    const QString path =
        WriteFile(dir, QByteArray("<settings><age>") + c.text + "</age><numMeas>5</numMeas></settings>");
    TSxSettings s;
    s.age = c.start;
    ASSERT_TRUE(s.Load(path));
    EXPECT_EQ(s.age, c.expected);
    EXPECT_EQ(s.numMeas, "5");
  }
}

TEST(SxSettings, MissingFileIsNotAnErrorAndBrokenFileChangesNothing) {
  QTemporaryDir dir;
  TSxSettings s;
  s.port = "COM1";
  EXPECT_TRUE(s.Load(dir.filePath("absent.dat")));
  EXPECT_EQ(s.port, "COM1");

  const char *broken[] = {"<settings><port>COM9</port>", "<other><port>COM9</port></other>", "",
                          "not xml at all"};
  for (const char *content : broken) {
    SCOPED_TRACE(content);
    QString error;
    EXPECT_FALSE(s.Load(WriteFile(dir, content), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(s.port, "COM1");
  }
}

TEST(SxSettings, SaveFailureIsReported) {
  QTemporaryDir dir;
  QFile blocker(dir.filePath("Data"));
  blocker.open(QIODevice::WriteOnly);
  blocker.close();
  QString error;
  EXPECT_FALSE(TSxSettings().Save(dir.filePath("Data/sx.dat"), &error));
  EXPECT_FALSE(error.isEmpty());
}

TEST(SxSettings, RememberPortKeepsTheOtherSettingsAndNeverWritesABrokenFile) {
  QTemporaryDir dir;
  const QString path = dir.filePath("Data/sx.dat");
  ASSERT_TRUE(TSxSettings::RememberPort(path, "/dev/ttyUSB1"));  // a missing file is created
  TSxSettings s;
  ASSERT_TRUE(s.Load(path));
  EXPECT_EQ(s.port, "/dev/ttyUSB1");
  EXPECT_TRUE(s.present.coridorNorm);
  EXPECT_EQ(s.coridorNorm, "7");

  s.coridorNorm = "35,5";
  s.age = true;
  ASSERT_TRUE(s.Save(path));
  ASSERT_TRUE(TSxSettings::RememberPort(path, "COM4"));
  TSxSettings back;
  ASSERT_TRUE(back.Load(path));
  EXPECT_EQ(back.port, "COM4");
  EXPECT_EQ(back.coridorNorm, "35,5");
  EXPECT_TRUE(back.age);

  const QByteArray broken("<settings><coridorNorm>9</coridorNorm><port>COM3");
  const QString brokenPath = WriteFile(dir, broken);
  QString error;
  EXPECT_FALSE(TSxSettings::RememberPort(brokenPath, "COM5", &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_EQ(ReadFile(brokenPath), broken);
}
