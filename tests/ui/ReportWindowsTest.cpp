// The print preview around a report (Qt's dialog with the PDF export) and the template editor
// (live preview, tag errors with their line, saving into Data/, restoring the shipped template).
#include "common/AppPaths.h"
#include "report/ReportTemplates.h"
#include "report/TavReport.h"
#include "tests/report/PdfTools.h"
#include "tests/report/ReportSamples.h"
#include "tests/support/TestDialogs.h"
#include "tests/ui/ModalHelper.h"
#include "ui/ReportDesigner.h"
#include "ui/ReportPreview.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class ReportWindows : public ::testing::Test {
protected:
  void SetUp() override {
    QDir(FDir.path()).mkpath(QStringLiteral("Data"));
    SetAppDirForTesting(FDir.path());
  }
  void TearDown() override { SetAppDirForTesting(QString()); }
  QString Data(const QString &file) const { return FDir.filePath(QStringLiteral("Data/") + file); }
  static QByteArray Read(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  QTemporaryDir FDir;
  TTestDialogs FDialogs;
};

// Replaces the editor's text as typing would (the text counts as changed).
void Type(TfReportDesigner &designer, const QString &text) {
  designer.eTemplate->selectAll();
  designer.eTemplate->insertPlainText(text);
}

TReportSample SingleSample() {
  TTavReport report;
  ReportSamples::FillSingle(report, true);
  TReportSample sample;
  sample.Variables = report.Variables();
  sample.Datasets = report.Datasets();
  return sample;
}

}  // namespace

TEST_F(ReportWindows, PreviewShowsThePagesAndOffersPdfExport) {
  TTavReport report;
  report.LoadFromFile(QStringLiteral(SARVO_SOURCE_DIR "/data/S.html"));
  ReportSamples::FillSingle(report, true);
  int pages = -1;
  bool hasExport = false;
  QString title;
  OnModal([&](QDialog *dialog) {
    title = dialog->windowTitle();
    auto *preview = dialog->findChild<QPrintPreviewWidget *>();
    if (preview) pages = preview->pageCount();
    hasExport = dialog->findChild<QAction *>(QStringLiteral("actExportPdf")) != nullptr;
    dialog->reject();
  });
  ShowReportPreview(report, nullptr);
  EXPECT_EQ(title, QStringLiteral("Предварительный просмотр"));
  EXPECT_EQ(pages, 1);
  EXPECT_TRUE(hasExport);
  EXPECT_TRUE(FDialogs.records().isEmpty());
}

TEST_F(ReportWindows, LoadingAndWritingErrorsGoToTheOperator) {
  TTavReport report;
  FDialogs.answer(mrOk);
  EXPECT_FALSE(LoadReportTemplate(report, ReportTemplates::Single, nullptr));
  ASSERT_EQ(FDialogs.records().size(), 1);
  EXPECT_EQ(FDialogs.last().message.text, QStringLiteral("Не найден файл шаблона отчёта \"%1\".")
                                              .arg(QDir::toNativeSeparators(Data(QStringLiteral("S.html")))));

  QFile::copy(QStringLiteral(SARVO_SOURCE_DIR "/data/S.html"), Data(QStringLiteral("S.html")));
  ASSERT_TRUE(LoadReportTemplate(report, ReportTemplates::Single, nullptr));
  ReportSamples::FillSingle(report, false);
  const QString good = FDir.filePath(QStringLiteral("S.pdf")),
                bad = FDir.filePath(QStringLiteral("none/S.pdf"));
  EXPECT_TRUE(WriteReportPdf(report, good, TTavReport::DefaultPageLayout(), nullptr));
  EXPECT_TRUE(PdfTools::Text(good).contains(ReportSamples::SampleUser));
  FDialogs.answer(mrOk);
  EXPECT_FALSE(WriteReportPdf(report, bad, TTavReport::DefaultPageLayout(), nullptr));
  ASSERT_EQ(FDialogs.records().size(), 2);
  EXPECT_EQ(FDialogs.last().message.text,
            QStringLiteral("Не удалось записать отчёт в файл \"%1\".").arg(QDir::toNativeSeparators(bad)));
}

TEST_F(ReportWindows, DesignerPreviewsTheShippedTemplateWithTheSample) {
  TfReportDesigner designer(ReportTemplates::Single, SingleSample());
  EXPECT_EQ(designer.eTemplate->toPlainText(), ReportTemplates::ShippedText(ReportTemplates::Single));
  EXPECT_TRUE(designer.TemplateValid());
  EXPECT_EQ(designer.PreviewPages(), 1);
  EXPECT_TRUE(designer.cbInColor->isChecked());
  EXPECT_TRUE(designer.bRestore->isEnabled());
}

TEST_F(ReportWindows, DesignerShowsTagErrorsWithTheirLine) {
  TfReportDesigner designer(ReportTemplates::Single, SingleSample());
  Type(designer, QStringLiteral("<html>\n<body>\n{{#dsDataS}}\n<p>{{NAME_NOSOL}}</p>\n</body>"));
  designer.Refresh();
  EXPECT_FALSE(designer.TemplateValid());
  EXPECT_EQ(designer.lStatus->text(),
            QStringLiteral("Ошибка в шаблоне отчёта \"%1\", строка 3: раздел «dsDataS» не закрыт.")
                .arg(QDir::toNativeSeparators(Data(QStringLiteral("S.html")))));
  Type(designer, QStringLiteral("<html><body>{{#dsDataS}}<p>{{NAME_NOSOL}}</p>{{/dsDataS}}</body></html>"));
  designer.Refresh();
  EXPECT_TRUE(designer.TemplateValid());
  EXPECT_EQ(designer.lStatus->text(), QStringLiteral("Шаблон без ошибок."));
  FDialogs.answer(mrNo);  // closing: the changes are not saved
  designer.reject();
  EXPECT_FALSE(QFile::exists(Data(QStringLiteral("S.html"))));
  EXPECT_EQ(FDialogs.records().size(), 1);
  EXPECT_EQ(FDialogs.last().message.text, QStringLiteral("Шаблон изменён. Сохранить изменения?"));
}

TEST_F(ReportWindows, DesignerSavesIntoDataAndRestoresTheShippedTemplate) {
  const QByteArray edited = "<html><body><h1>Мой шаблон</h1>{{User}}</body></html>";
  {
    QFile file(Data(QStringLiteral("S.html")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(edited);
  }
  TfReportDesigner designer(ReportTemplates::Single, SingleSample());
  EXPECT_EQ(designer.eTemplate->toPlainText().toUtf8(), edited);  // the text in Data/ is the one edited
  designer.eTemplate->appendPlainText(QStringLiteral("<p>ещё строка</p>"));
  ASSERT_TRUE(designer.Save());
  EXPECT_EQ(Read(Data(QStringLiteral("S.html"))), edited + "\n<p>ещё строка</p>");

  FDialogs.answer(mrNo);  // restoring asked and declined: nothing changes
  designer.Restore();
  EXPECT_EQ(Read(Data(QStringLiteral("S.html"))), edited + "\n<p>ещё строка</p>");
  FDialogs.answer(mrYes);
  designer.Restore();
  EXPECT_EQ(QString::fromUtf8(Read(Data(QStringLiteral("S.html")))),
            ReportTemplates::ShippedText(ReportTemplates::Single));
  EXPECT_EQ(designer.eTemplate->toPlainText(), ReportTemplates::ShippedText(ReportTemplates::Single));
  EXPECT_TRUE(FDialogs.last().message.text.startsWith(QStringLiteral("Восстановить исходный шаблон?")));
  designer.reject();  // nothing unsaved: no question
  EXPECT_EQ(FDialogs.records().size(), 2);
}

TEST_F(ReportWindows, DesignerReportsATemplateThatCannotBeSaved) {
  TfReportDesigner designer(ReportTemplates::Help, TReportSample{});
  QDir(Data(QString())).removeRecursively();
  QFile blocker(FDir.filePath(QStringLiteral("Data")));  // a file where the folder should be
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  FDialogs.answer(mrOk);
  EXPECT_FALSE(designer.Save());
  ASSERT_EQ(FDialogs.records().size(), 1);
  EXPECT_EQ(FDialogs.last().message.text, QStringLiteral("Не удалось сохранить шаблон в файл \"%1\".")
                                              .arg(QDir::toNativeSeparators(Data(QStringLiteral("H.html")))));
  designer.eTemplate->document()->setModified(false);
}
