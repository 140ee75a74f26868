// The connection settings file: defaults, owner-only permissions, values kept.
#include "store/DbSettings.h"

#include "common/AppPaths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

const QFile::Permissions kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner;

// The file's mode bits as the system sees them.
unsigned Mode(const QString &file) {
  struct stat st {};
  return ::stat(QFile::encodeName(file).constData(), &st) == 0 ? (st.st_mode & 0777) : 0xFFFF;
}

TEST(DbSettingsTest, MissingFileIsCreatedWithDefaultsForItsOwnerOnly) {
  QTemporaryDir dir;
  SetAppDirForTesting(dir.path());
  const QString file = TDbSettings::DefaultFile();
  EXPECT_EQ(file, QDir(dir.path()).filePath(QStringLiteral("Data/database.ini")));
  TDbSettings settings;
  settings.Password = QStringLiteral("changed");
  ASSERT_TRUE(settings.Load(file));
  EXPECT_EQ(settings.User, QStringLiteral("SYSDBA"));
  EXPECT_EQ(settings.Password, QStringLiteral("masterkey"));
  EXPECT_TRUE(settings.Path.isEmpty());
  EXPECT_EQ(settings.DatabasePath(), QDir(dir.path()).filePath(QStringLiteral("Data/Data.fdb")));
  ASSERT_TRUE(QFile::exists(file));
  EXPECT_EQ(Mode(file), 0600u);
  SetAppDirForTesting(QString());
}

TEST(DbSettingsTest, ValuesRoundTripAndLoosePermissionsAreTightened) {
  QTemporaryDir dir;
  const QString file = QDir(dir.path()).filePath(QStringLiteral("db.ini"));
  TDbSettings saved;
  saved.Path = QStringLiteral("server/3051:/srv/sarvo/Data.fdb");
  saved.User = QStringLiteral("OPERATOR");
  saved.Password = QStringLiteral("p;a=s s\"#ь");
  ASSERT_TRUE(saved.Save(file));
  QFile::setPermissions(file, kOwnerOnly | QFile::ReadGroup | QFile::ReadOther);
  TDbSettings loaded;
  ASSERT_TRUE(loaded.Load(file));
  EXPECT_EQ(loaded.Path, saved.Path);
  EXPECT_EQ(loaded.User, saved.User);
  EXPECT_EQ(loaded.Password, saved.Password);
  EXPECT_EQ(loaded.DatabasePath(), saved.Path);
  EXPECT_EQ(Mode(file), 0600u);
}

}  // namespace
