#include "common/SxSettings.h"
#include "tests/support/TestFiles.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
// Writes the settings file sx.dat in dir; its path.
QString WriteSx(const QTemporaryDir &dir, const QByteArray &content) {
  const QString path = dir.filePath("sx.dat");
  EXPECT_TRUE(WriteTestFile(path, content));
  return path;
}

// Every setting as text, in the file's order (check boxes as true/false).
QStringList Fields(const TSxSettings &s) {
  auto flag = [](bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); };
  return {s.coridorNorm,   s.freqDelt,     s.freqDeltRange,        s.fluctuation, s.numMeas,        s.port,
          flag(s.version), flag(s.server), flag(s.semaphoreDelts), flag(s.age),   flag(s.allowMeas)};
}
}  // namespace

TEST(SxSettings, DefaultsAreTheControlsInitialValues) {
  EXPECT_EQ(Fields(TSxSettings()),
            QStringList({"7", "0,001", "20", "20", "3", "", "false", "true", "false", "false", "true"}));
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

  const QByteArray xml = ReadTestFile(path);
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
  EXPECT_EQ(Fields(back), Fields(s));
  EXPECT_TRUE(back.present.allowMeas);
}

TEST(SxSettings, FileWithOnlyPortChangesOnlyThePort) {
  QTemporaryDir dir;
  const QString path =
      WriteSx(dir, "<?xml version=\"1.0\"?>\r\n<settings>\r\n  <port>COM3</port>\r\n</settings>\r\n");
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
    bool start;
    bool expected;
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
        WriteSx(dir, QByteArray("<settings><age>") + c.text + "</age><numMeas>5</numMeas></settings>");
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
    EXPECT_FALSE(s.Load(WriteSx(dir, content), &error));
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
  const QString brokenPath = WriteSx(dir, broken);
  QString error;
  EXPECT_FALSE(TSxSettings::RememberPort(brokenPath, "COM5", &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_EQ(ReadTestFile(brokenPath), broken);
}
