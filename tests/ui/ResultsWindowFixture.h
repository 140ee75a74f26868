// The results window on a fresh database with the scripted dialogs and the shipped templates in
// Data/, its printing and graph parts as the program has them (the print preview replaced by a
// recorder): the fixture of the graph page's and the printing's tests.
#pragma once

#include "common/AppPaths.h"
#include "report/TavReport.h"
#include "store/DBMain.h"
#include "store/DbSettings.h"
#include "tests/support/ResultRows.h"
#include "tests/support/TestDb.h"
#include "tests/support/TestDialogs.h"
#include "ui/Conclusions.h"
#include "ui/ReportPreview.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTimer>

#include <functional>
#include <memory>

// What the print preview was given.
struct TPreviewed {
  QString file;  // the template's file
  QVariantMap variables;
  std::map<QString, TReportDataset> datasets;
  QString pdf;  // the report written as PDF by the recorder (when asked to)
};

class ResultsWindowTest : public ::testing::Test {
protected:
  void SetUp() override {
    SetAppDirForTesting(FDb.Dir());
    QDir(FDb.Dir()).mkpath(QStringLiteral("Data"));
    for (const char *name : {"S.html", "M.html", "Gr1.html", "Gr3.html", "H.html"})
      QFile::copy(QStringLiteral(SARVO_SOURCE_DIR "/data/") + QLatin1String(name), Data(QLatin1String(name)));
    TDbSettings settings;
    settings.Path = FDb.Path();
    settings.Password.clear();
    ASSERT_TRUE(FDm.Start(settings));
    FUser.Name = QStringLiteral("Петрова Анна");
    FUser.BirthDay = QDate::currentDate().addYears(-40).addDays(-3);
    FUser.Sex = false;
    FUser.Id = AddTestUser(FDm, FUser.Name, FUser.BirthDay, 0);
    FPreviousHook = SetReportPreviewHook([this](const TTavReport &report, QWidget *) {
      TPreviewed p;
      p.file = report.FileName();
      p.variables = report.Variables();
      p.datasets = report.Datasets();
      if (FWritePdf) {
        p.pdf = QDir(FDb.Dir()).filePath(QStringLiteral("preview-%1.pdf").arg(FPreviews.size()));
        report.ExportPdf(p.pdf);
      }
      FPreviews << p;
      if (FDuringPreview) FDuringPreview(report);
    });
  }
  void TearDown() override {
    FWindow.reset();
    SetReportPreviewHook(FPreviousHook);
    SetAppDirForTesting(QString());
    EXPECT_TRUE(FDialogs.allAnswersUsed());
  }

  QString Data(const QString &file) const { return QDir(FDb.Dir()).filePath(QStringLiteral("Data/") + file); }

  // N results DAYS apart, the newest HOURS before now, oldest first; item codes varied by k.
  QVector<qint64> AddResults(int n, double days = 1.0, int hours = 2) {
    QVector<qint64> ids;
    const QDateTime newest = QDateTime::currentDateTime().addSecs(-3600 * hours);
    for (int k = 0; k < n; ++k) {
      TResultRow row;
      row.Created = newest.addSecs(qint64(-(n - 1 - k) * days * 86400));
      for (int i = 0; i < 21; ++i) row.Y << 1 + (i + k) % 5;
      for (int i = 0; i < 18; ++i) row.X << 1 + (i + 2 * k + 1) % 5;
      row.Val = 1 + k % 5;
      row.Tag = 3;
      ids << AddTestResult(FDm, FUser.Id, row);
    }
    return ids;
  }

  // The window as ShowConclusions makes it (its deferred check held back), shown and opened.
  TfConclusions &Open() {
    FWindow = std::make_unique<TfConclusions>(&FDm, FUser, false);
    FWindow->show();
    FWindow->tCheckBadMeas->stop();
    QCoreApplication::processEvents();
    FWindow->tCheckBadMeas->stop();
    return *FWindow;
  }

  // Cuts the data module off its database: every statement fails from now on.
  void BreakDatabase() {
    FDm.Connection().ForceClose();
    FDm.Connection().SetPath(QDir(FDb.Dir()).filePath(QStringLiteral("missing/none.fdb")));
  }

  TTestDb FDb;
  TfdmMain FDm;
  TTestDialogs FDialogs;
  TPatientData FUser;
  std::unique_ptr<TfConclusions> FWindow;
  QVector<TPreviewed> FPreviews;
  bool FWritePdf = false;
  std::function<void(const TTavReport &)> FDuringPreview;
  TReportPreviewHook FPreviousHook;
};
