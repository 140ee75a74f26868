#include "common/SingleInstance.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QUuid>

#include <gtest/gtest.h>

namespace {
QString UniqueName() { return QStringLiteral("sarvo-test-") + QUuid::createUuid().toString(QUuid::Id128); }

// Starts this test binary as a helper that asks for NAME and holds it while it lives.
void StartHelper(QProcess &p, const QString &name) {
  p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--hold-instance"), name});
  ASSERT_TRUE(p.waitForStarted(5000));
  ASSERT_TRUE(p.waitForReadyRead(10000));
}

QString HelperAnswer(QProcess &p) { return QString::fromLatin1(p.readLine()).trimmed(); }
}  // namespace

TEST(SingleInstance, SecondProcessIsRefusedWhileTheFirstLives) {
  const QString name = UniqueName();
  QProcess first;
  StartHelper(first, name);
  EXPECT_EQ(HelperAnswer(first), "held");
  EXPECT_TRUE(IsAlreadyRunning(name));

  first.closeWriteChannel();  // ends normally
  ASSERT_TRUE(first.waitForFinished(10000));
  EXPECT_EQ(first.exitCode(), 0);
  EXPECT_FALSE(IsAlreadyRunning(name));  // now this process holds it

  QProcess second;
  StartHelper(second, name);
  EXPECT_EQ(HelperAnswer(second), "running");
  second.closeWriteChannel();
  ASSERT_TRUE(second.waitForFinished(10000));
  EXPECT_EQ(second.exitCode(), 3);
}

TEST(SingleInstance, LockOfACrashedProcessIsTakenOver) {
  const QString name = UniqueName();
  QProcess holder;
  StartHelper(holder, name);
  ASSERT_EQ(HelperAnswer(holder), "held");
  holder.kill();  // no chance to clean up
  ASSERT_TRUE(holder.waitForFinished(10000));
  EXPECT_TRUE(QFileInfo::exists(InstanceLockPath(name)));  // the lock file was left behind
  EXPECT_FALSE(IsAlreadyRunning(name));
  EXPECT_TRUE(IsAlreadyRunning(name));  // held by this process from now on
}

TEST(SingleInstance, NameCannotLeaveTheLockFolder) {
  const QString lock = InstanceLockPath(QStringLiteral("../../etc/x y"));
  const QString plain = InstanceLockPath(QStringLiteral("plain"));
  EXPECT_EQ(QFileInfo(lock).absolutePath(), QFileInfo(plain).absolutePath());
  EXPECT_FALSE(QFileInfo(lock).fileName().contains('/'));
}
