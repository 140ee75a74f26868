#include "common/AppPaths.h"
#include "common/MidasRegistration.h"
#include "common/SpecialFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(AppPaths, FoldersBesideTheProgramAndOverride) {
  EXPECT_EQ(AppDir(), QDir::cleanPath(QCoreApplication::applicationDirPath()));
  QTemporaryDir dir;
  SetAppDirForTesting(dir.path());
  EXPECT_EQ(DataDir(), QDir(dir.path()).filePath("Data"));
  EXPECT_EQ(LogsDir(), QDir(dir.path()).filePath("Logs"));
  EXPECT_EQ(ResultsDir(), QDir(dir.path()).filePath("Results"));
  EXPECT_EQ(SxSettingsPath(), QDir(dir.path()).filePath("Data/sx.dat"));
  EXPECT_EQ(SettingsIniPath(), QDir(dir.path()).filePath("settings.ini"));
  SetAppDirForTesting(QString());
  EXPECT_EQ(AppDir(), QDir::cleanPath(QCoreApplication::applicationDirPath()));
}

TEST(SpecialFolders, DocumentsAndUnknownIdentifiers) {
  EXPECT_EQ(GetSpecialFolder(sfPersonal),
            QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)));
  EXPECT_FALSE(GetSpecialFolder(sfTemp).isEmpty());
  EXPECT_EQ(GetSpecialFolder(12345), QString());
  EXPECT_EQ(GetSpecialFolder(-1), QString());
  PurgeMidasRegistration();  // nothing to clean up; must simply return
}
