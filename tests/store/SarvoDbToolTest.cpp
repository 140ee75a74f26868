// sarvo-db as a user runs it: init and upgrade on files in a temporary folder.
#include "tests/store/SarvoDbRun.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

TEST(SarvoDbToolTest, InitUpgradeAndRefusals) {
  QTemporaryDir dir;
  const QString db = QDir(dir.path()).filePath(QStringLiteral("sub/Data.fdb"));
  TToolRun run = RunSarvoDb({QStringLiteral("init"), db});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  EXPECT_TRUE(QFile::exists(db));
  // An existing file is never overwritten.
  run = RunSarvoDb({QStringLiteral("init"), db});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(run.err.contains(QStringLiteral("уже существует"))) << run.err.toStdString();

  const QString script = QDir(dir.path()).filePath(QStringLiteral("up.sql"));
  QFile f(script);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("--i:a table\ncreate table EXTRA (A integer);\ncommit;\ninsert into NOPE values (1);\ncommit;\n");
  f.close();
  run = RunSarvoDb({QStringLiteral("upgrade"), db, script});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(run.err.contains(QStringLiteral("NOPE"))) << run.err.toStdString();
  // The first part stayed: running the same table again fails on it.
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("insert into EXTRA values (1);\ncommit;\n");
  f.close();
  run = RunSarvoDb({QStringLiteral("upgrade"), db, script});
  EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();

  EXPECT_EQ(RunSarvoDb({QStringLiteral("upgrade"), db}).exitCode, 1);
  EXPECT_EQ(
      RunSarvoDb({QStringLiteral("upgrade"), QDir(dir.path()).filePath(QStringLiteral("none.fdb")), script})
          .exitCode,
      1);
  EXPECT_EQ(RunSarvoDb({QStringLiteral("frobnicate")}).exitCode, 2);
  EXPECT_EQ(RunSarvoDb({}).exitCode, 2);
  EXPECT_EQ(RunSarvoDb({QStringLiteral("--help")}).exitCode, 0);
}

}  // namespace
