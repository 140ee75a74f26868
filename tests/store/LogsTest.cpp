// The log writer against real files in a temporary folder.
#include "store/TavLogs.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QByteArray Cp(const char *hex) { return QByteArray::fromHex(hex); }

// Header line bytes in Windows-1251: "Время;\tТип сообщения;\tТекст сообщения\r\n".
const QByteArray kHeaderBytes =
    Cp("c2f0e5ecff3b09d2e8ef20f1eeeee1f9e5ede8ff3b09d2e5eaf1f220f1eeeee1f9e5ede8ff0d0a");

class LogsTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(tmp.isValid());
    logs = tmp.path() + "/a/b/Logs";
  }
  void TearDown() override { StopLogWriter(); }

  QString file(const QString &suffix) const {
    return logs + "/" + QDate::currentDate().toString("yyyy.MM.dd") + "_" + suffix;
  }
  static QByteArray read(const QString &name) {
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  void flush() {
    WaitForEmptyLogQueue(10000);
    ASSERT_EQ(LogQueueLength(), 0);
  }
  // The lines of a file without the time column (checked for its form on the way).
  static QList<QByteArray> bodies(const QByteArray &content) {
    QList<QByteArray> out;
    const QList<QByteArray> lines = content.split('\n');
    for (int i = 1; i + 1 < lines.size(); ++i) {
      QByteArray l = lines[i];
      EXPECT_TRUE(l.endsWith('\r')) << l.toHex().constData();
      l.chop(1);
      if (QRegularExpression("^\\d\\d:\\d\\d:\\d\\d;\t").match(QString::fromLatin1(l)).hasMatch())
        l = l.mid(10);
      out << l;
    }
    return out;
  }

  QTemporaryDir tmp;
  QString logs;
};

TEST_F(LogsTest, NothingIsQueuedWithoutAWriter) {
  AddToLog("x", rtOther);
  EXPECT_EQ(LogQueueLength(), 0);
}

// Which file a record reaches and what its type column says; checked on the bytes written.
TEST_F(LogsTest, RecordsGoToTheirFileWithTheirTypeWordInWindows1251) {
  StartLogWriter(QDir::toNativeSeparators(logs));
  AddToLog("select 1", rtQuery, QString::fromUtf8("Запрос main"));
  AddToLog("1;", rtQuery, QString::fromUtf8("Параметры main"));
  AddToLog(QString::fromUtf8("Ошибка базы: нет связи"), rtError, "ignored");
  AddToLog("select x;\terror", rtQuery, QString::fromUtf8("ОшибкаЗап main"));
  AddToLog(QString::fromUtf8("Ёж"), rtOther);
  AddToLog("t", rtTest);
  AddToLog("d", rtDataBase);
  AddToLog(QString::fromUtf8("строка 1\nстрока 2\r\nстрока 3 中"), rtOther);
  flush();

  const QByteArray log = read(file(".log"));
  ASSERT_TRUE(log.startsWith(kHeaderBytes));
  const struct {
    const char *hex;  // the line after the time column, without CR LF
  } expected[] = {
      // "Ошибка;\tОшибка базы: нет связи"
      {"cef8e8e1eae03b09cef8e8e1eae020e1e0e7fb3a20ede5f220f1e2ffe7e8"},
      {"cff0eef7e5e53b09a8e6"},              // "Прочее;\tЁж"
      {"d2e5f1f23b0974"},                    // "Тест;\tt"
      {"c1e0e7e0c4e0ededfbf53b0964"},        // "БазаДанных;\td"
      {"cff0eef7e5e53b09f1f2f0eeeae02031"},  // "Прочее;\tстрока 1" (the text goes on over lines)
      {"f1f2f0eeeae02032"},
      {"f1f2f0eeeae02033203f"},  // a character the code page lacks becomes '?'
  };
  const QList<QByteArray> lines = bodies(log);
  ASSERT_EQ(lines.size(), int(std::size(expected)));
  for (int i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].toHex(), QByteArray(expected[i].hex)) << i;
  EXPECT_FALSE(log.contains("select 1"));

  const QByteArray qlog = read(file(".qlog"));
  ASSERT_TRUE(qlog.startsWith(kHeaderBytes));
  // "ОшибкаЗап main;\tselect x;\terror"
  EXPECT_EQ(bodies(qlog), QList<QByteArray>{Cp("cef8e8e1eae0c7e0ef206d61696e3b09") + "select x;\terror"});
}

TEST_F(LogsTest, MissingFolderIsCreatedWithTheFirstRecord) {
  ASSERT_FALSE(QDir(logs).exists());
  StartLogWriter(logs);
  EXPECT_FALSE(QDir(logs).exists());
  AddToLog("first", rtOther);
  flush();
  EXPECT_TRUE(QFile::exists(file(".log")));
  EXPECT_FALSE(QFile::exists(file(".qlog")));
}

// A day's file past 3 MiB gives way to overflow file 1 (with its header); the number is kept
// for the rest of the run, for the query log too. A file of exactly 3 MiB is still used.
TEST_F(LogsTest, OverflowNumberStartsWithAFilePastThreeMebibytesAndIsKept) {
  const struct {
    qint64 size;
    const char *target;
  } cases[] = {{3145728, ".log"}, {3145729, "1.log"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.size);
    QDir(logs).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(logs));
    {
      QFile f(file(".log"));
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      ASSERT_TRUE(f.resize(c.size));
    }
    StartLogWriter(logs);
    AddToLog("next", rtOther);
    AddToLog("q", rtQuery, QString::fromUtf8("ОшибкаЗап"));
    flush();
    StopLogWriter();
    const QByteArray target = read(file(c.target));
    if (c.size == 3145729) {
      EXPECT_EQ(QFileInfo(file(".log")).size(), c.size);
      ASSERT_TRUE(target.startsWith(kHeaderBytes));
      EXPECT_EQ(bodies(target), QList<QByteArray>{Cp("cff0eef7e5e53b09") + "next"});
      EXPECT_FALSE(QFile::exists(file(".qlog")));
      const QByteArray qlog = read(file("1.qlog"));
      ASSERT_TRUE(qlog.startsWith(kHeaderBytes));
      EXPECT_TRUE(qlog.endsWith(";\tq\r\n"));
    } else {
      EXPECT_GT(QFileInfo(file(".log")).size(), c.size);
      EXPECT_TRUE(target.endsWith(";\tnext\r\n"));
      EXPECT_FALSE(QFile::exists(file("1.log")));
      EXPECT_TRUE(QFile::exists(file(".qlog")));
    }
  }
}

// Records queued together are written together, yet the overflow falls exactly where one record
// at a time would put it: every record finds its file at 3 MiB or less before it is added.
TEST_F(LogsTest, OverflowInsideAQueuedRunSplitsWhereSingleRecordsWould) {
  ASSERT_TRUE(QDir().mkpath(logs));
  const qint64 start = 3145728 - 100;
  {
    QFile f(file(".log"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_TRUE(f.resize(start));
  }
  StartLogWriter(logs);
  for (int i = 0; i < 40; ++i) AddToLog(QString("record %1").arg(i, 2, 10, QChar('0')), rtOther);
  flush();
  const QByteArray first = read(file(".log")).mid(start);
  const QByteArray second = read(file("1.log"));
  ASSERT_TRUE(second.startsWith(kHeaderBytes));
  const QList<QByteArray> a = bodies("\r\n" + first);
  const QList<QByteArray> b = bodies(second);
  ASSERT_EQ(a.size() + b.size(), 40);
  // each line is 29 bytes: after 3 lines the file is 13 bytes below the limit, so a 4th line
  // still goes there and passes the limit; the 5th starts the overflow file
  EXPECT_EQ(a.size(), 4);
  QList<QByteArray> all = a + b;
  for (int i = 0; i < 40; ++i)
    EXPECT_EQ(all[i], Cp("cff0eef7e5e53b09") + QString("record %1").arg(i, 2, 10, QChar('0')).toLatin1());
}

// The program's closing waits for the queue; what it waited for is in the file, in order.
TEST_F(LogsTest, WaitingForTheQueueLeavesEveryRecordWrittenInOrder) {
  StartLogWriter(logs);
  for (int i = 0; i < 2000; ++i) {
    AddToLog(QString::number(i), rtOther);
    if (i % 3 == 0) AddToLog(QString::number(i), rtQuery, QString::fromUtf8("ОшибкаЗап"));
  }
  WaitForEmptyLogQueue(20000);
  EXPECT_EQ(LogQueueLength(), 0);
  StopLogWriter();
  const QList<QByteArray> log = bodies(read(file(".log")));
  const QList<QByteArray> qlog = bodies(read(file(".qlog")));
  ASSERT_EQ(log.size(), 2000);
  ASSERT_EQ(qlog.size(), 667);
  for (int i = 0; i < 2000; ++i) EXPECT_TRUE(log[i].endsWith(";\t" + QByteArray::number(i))) << i;
  for (int i = 0; i < 667; ++i) EXPECT_TRUE(qlog[i].endsWith(";\t" + QByteArray::number(i * 3))) << i;
}

TEST_F(LogsTest, AFolderThatCannotBeCreatedStopsWritingForTheRun) {
  QFile blocker(tmp.path() + "/file");
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  StartLogWriter(tmp.path() + "/file/Logs");
  AddToLog("a", rtOther);
  WaitForEmptyLogQueue(5000);
  EXPECT_EQ(LogQueueLength(), 0);
  AddToLog("b", rtOther);
  EXPECT_EQ(LogQueueLength(), 0);
}

}  // namespace
