// A data module on a fresh database per test, the program folder in the test's folder (settings.ini)
// and the scripted dialogs.
#pragma once

#include "common/AppPaths.h"
#include "store/DBMain.h"
#include "store/DbSettings.h"
#include "tests/support/ResultRows.h"
#include "tests/support/TestDb.h"
#include "tests/support/TestDialogs.h"

#include <gtest/gtest.h>
#include <QDir>

class ResultsDbTest : public ::testing::Test {
protected:
  void SetUp() override {
    SetAppDirForTesting(FDb.Dir());
    QDir(FDb.Dir()).mkpath(QStringLiteral("Data"));
    TDbSettings settings;
    settings.Path = FDb.Path();
    settings.Password.clear();
    ASSERT_TRUE(FDm.Start(settings));
  }
  void TearDown() override {
    SetAppDirForTesting(QString());
    EXPECT_TRUE(FDialogs.allAnswersUsed());
  }
  // Cuts the data module off its database: every statement fails from now on.
  void BreakDatabase() {
    FDm.Connection().ForceClose();
    FDm.Connection().SetPath(QDir(FDb.Dir()).filePath(QStringLiteral("missing/none.fdb")));
  }

  TTestDb FDb;
  TfdmMain FDm;
  TTestDialogs FDialogs;
};
