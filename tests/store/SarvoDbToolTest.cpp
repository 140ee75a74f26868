// sarvo-db as a user runs it: init and upgrade on files in a temporary folder.
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

struct ToolRun {
  int exitCode = -1;
  QString out, err;
};

ToolRun RunTool(const QStringList &args) {
  QProcess process;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("ISC_USER"), QStringLiteral("SYSDBA"));
  env.insert(QStringLiteral("ISC_PASSWORD"), QString());
  process.setProcessEnvironment(env);
  process.start(QStringLiteral(SARVO_BINARY_DIR "/sarvo-db"), args);
  ToolRun run;
  if (!process.waitForFinished(120000)) return run;
  run.exitCode = process.exitCode();
  run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
  run.err = QString::fromLocal8Bit(process.readAllStandardError());
  return run;
}

TEST(SarvoDbToolTest, InitUpgradeAndRefusals) {
  QTemporaryDir dir;
  const QString db = QDir(dir.path()).filePath(QStringLiteral("sub/Data.fdb"));
  ToolRun run = RunTool({QStringLiteral("init"), db});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  EXPECT_TRUE(QFile::exists(db));
  // An existing file is never overwritten.
  run = RunTool({QStringLiteral("init"), db});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(run.err.contains(QStringLiteral("уже существует"))) << run.err.toStdString();

  const QString script = QDir(dir.path()).filePath(QStringLiteral("up.sql"));
  QFile f(script);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("--i:a table\ncreate table EXTRA (A integer);\ncommit;\ninsert into NOPE values (1);\ncommit;\n");
  f.close();
  run = RunTool({QStringLiteral("upgrade"), db, script});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(run.err.contains(QStringLiteral("NOPE"))) << run.err.toStdString();
  // The first part stayed: running the same table again fails on it.
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("insert into EXTRA values (1);\ncommit;\n");
  f.close();
  run = RunTool({QStringLiteral("upgrade"), db, script});
  EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();

  EXPECT_EQ(RunTool({QStringLiteral("upgrade"), db}).exitCode, 1);
  EXPECT_EQ(
      RunTool({QStringLiteral("upgrade"), QDir(dir.path()).filePath(QStringLiteral("none.fdb")), script})
          .exitCode,
      1);
  EXPECT_EQ(RunTool({QStringLiteral("frobnicate")}).exitCode, 2);
  EXPECT_EQ(RunTool({}).exitCode, 2);
  EXPECT_EQ(RunTool({QStringLiteral("--help")}).exitCode, 0);
}

}  // namespace
