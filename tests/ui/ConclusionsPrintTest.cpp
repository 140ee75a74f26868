// "Печать" of the results window by the page shown and its template editor (Ctrl+Shift+Alt+E): the
// two questions, the single print of the checked result, the multi view's in-memory tables, the
// graph pictures in Data/ and their removal, failing templates, and the PDFs read back, also
// against sarvo-db report.
#include "common/DisplayFormats.h"
#include "engine/OrganNames.h"
#include "results/MeasuresModel.h"
#include "results/ResultTexts.h"
#include "results/ResultsReport.h"
#include "tests/report/PdfTools.h"
#include "tests/ui/ModalHelper.h"
#include "tests/ui/ResultsWindowFixture.h"
#include "ui/ConclusionsParts.h"
#include "ui/ConclusionsPrint.h"
#include "ui/DateField.h"
#include "ui/GraphicPage.h"
#include "ui/ReportDesigner.h"

#include <QAction>
#include <QChartView>
#include <QCheckBox>
#include <QLabel>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>

namespace {

// Runs this build's sarvo-db as SYSDBA without a password; its exit code and stderr.
std::pair<int, QString> RunTool(const QStringList &args) {
  QProcess tool;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("ISC_USER", "SYSDBA");
  env.insert("ISC_PASSWORD", "");
  tool.setProcessEnvironment(env);
  tool.start(QStringLiteral(SARVO_BINARY_DIR "/sarvo-db"), args);
  EXPECT_TRUE(tool.waitForFinished(120000));
  const int code = tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
  return {code, QString::fromUtf8(tool.readAllStandardError())};
}

class ConclusionsPrintTest : public ResultsWindowTest {
protected:
  // The type question as asked.
  void ExpectTypeQuestion(const TScriptedDialogService::Record &r) {
    EXPECT_EQ(r.message.caption, "Вопрос");
    EXPECT_EQ(r.message.text, "Выберите тип печати.");
    EXPECT_EQ(r.buttonCaptions, (QStringList{"Цветная", "Чёрно-белая", "&Отмена"}));
  }
  bool PictureExists(int k) const { return QFile::exists(Data(QStringLiteral("Pict%1.bmp").arg(k))); }
  // Checks exactly the rows ROWS of the list (0 = newest).
  void CheckOnly(const QVector<int> &rows) {
    for (int r = 0; r < FWindow->Measures().Count(); ++r)
      if (!rows.contains(r)) FWindow->Measures().SetChecked(r, false);
    for (int r : rows) FWindow->Measures().SetChecked(r, true);
    QCoreApplication::processEvents();
  }
  TGraphicPage &Graphic() {
    FWindow->cbShowGraphic->click();
    return *GraphicPageOf(*FWindow);
  }
};

TEST_F(ConclusionsPrintTest, SinglePrintAsksTheTypeAndPrintsTheCheckedResult) {
  const QVector<qint64> ids = AddResults(3);
  TfConclusions &w = Open();
  CheckOnly({1});  // the middle result, while the newest row stays current
  w.SetCurrentRow(0);
  ASSERT_EQ(w.View().Kind(), TViewKind::Single);
  FDialogs.answer(mrYes);
  w.actPrint->trigger();
  ASSERT_EQ(FDialogs.records().size(), 1);
  ExpectTypeQuestion(FDialogs.last());
  ASSERT_EQ(FPreviews.size(), 1);
  const TPreviewed &p = FPreviews.first();
  EXPECT_EQ(p.file, Data("S.html"));
  EXPECT_EQ(p.variables.value("InColor"), true);
  EXPECT_EQ(p.variables.value("Score"), w.Score());
  EXPECT_EQ(p.variables.value("User"), w.PatientInfo());
  EXPECT_EQ(p.variables.value("Measure"), TMeasuresModel::TimeText(w.Measures().Row(1).Created));
  EXPECT_EQ(w.CurrentRow(), 1);  // the checked result became the current row
  ASSERT_EQ(p.datasets.count("dsDataS"), 1u);
  EXPECT_EQ(p.datasets.at("dsDataS").size(), w.View().Organs().rowCount());
  EXPECT_EQ(p.datasets.at("dsDataSR").size(), 3);
  // "Чёрно-белая"
  FDialogs.answer(mrNo);
  w.actPrint->trigger();
  ASSERT_EQ(FPreviews.size(), 2);
  EXPECT_EQ(FPreviews.last().variables.value("InColor"), false);
  (void)ids;
}

TEST_F(ConclusionsPrintTest, CancellingAQuestionPrintsNothing) {
  AddResults(3);
  TfConclusions &w = Open();
  for (const uint8_t answer : {uint8_t(mrCancel), uint8_t(mrNone)}) {
    FDialogs.answer(answer);
    w.actPrint->trigger();
  }
  CheckOnly({0, 1});
  FDialogs.answer(mrCancel);
  w.actPrint->trigger();
  TGraphicPage &page = Graphic();
  page.OrganBox(0)->click();
  FDialogs.answer(mrCancel);
  w.actPrint->trigger();
  EXPECT_EQ(FDialogs.records().size(), 4);
  EXPECT_EQ(FDialogs.last().message.text, "Выберите вариант печати.");
  EXPECT_TRUE(FPreviews.isEmpty());
  EXPECT_FALSE(PictureExists(1));
}

TEST_F(ConclusionsPrintTest, MultiPrintOfThreeResultsFillsTheFirstThreeColumnsOfEachHalf) {
  AddResults(4);
  TfConclusions &w = Open();
  CheckOnly({0, 1, 2});
  ASSERT_EQ(w.View().Kind(), TViewKind::Multi);
  FWritePdf = true;
  FDialogs.answer(mrNo);
  w.actPrint->trigger();
  ExpectTypeQuestion(FDialogs.last());
  ASSERT_EQ(FPreviews.size(), 1);
  const TPreviewed &p = FPreviews.first();
  EXPECT_EQ(p.file, Data("M.html"));
  EXPECT_EQ(p.variables.value("InColor"), false);
  EXPECT_EQ(p.variables.value("MulDatCnt"), 3);
  EXPECT_EQ(p.variables.value("Scores"), w.Scores());
  EXPECT_EQ(p.variables.value("Scores").toString().size(), 3);
  EXPECT_EQ(p.variables.value("Score"), w.Score());
  EXPECT_EQ(p.variables.value("MulColCaps"), MultiColumnCaptions(w.View()));
  const TReportDataset &full = p.datasets.at("dsDataMFull");
  ASSERT_EQ(full.size(), w.gMultiLeft->model()->rowCount());
  for (int r = 0; r < full.size(); ++r) {
    SCOPED_TRACE(r);
    EXPECT_EQ(full[r].value("Name"), w.gMultiLeft->model()->index(r, 0).data().toString());
    for (int k = 1; k <= 3; ++k) {
      EXPECT_EQ(full[r].value(QString("Value%1").arg(k)).toString(),
                w.gMultiLeft->model()->index(r, k).data().toString());
      EXPECT_EQ(full[r].value(QString("Value%1").arg(5 + k)).toString(),
                w.gMultiRight->model()->index(r, k - 1).data().toString());
    }
    for (const char *unused : {"Value4", "Value5", "Value9", "Value10"})
      EXPECT_TRUE(full[r].value(unused).isNull());
  }
  EXPECT_EQ(p.datasets.at("dsDataMRes").size(), 3);
  // The PDF: the user line, every organ and the grade columns of the three results only.
  const QString text = PdfTools::Text(p.pdf);
  EXPECT_TRUE(text.contains(w.PatientInfo()));
  EXPECT_TRUE(text.contains("Тестирований: 3"));
  EXPECT_EQ(PdfTools::ColouredPixels(PdfTools::Page(p.pdf, 1)), 0);
}

TEST_F(ConclusionsPrintTest, TrendViewPrintsNothing) {
  AddResults(3);
  TfConclusions &w = Open();
  CheckOnly({0, 1});
  w.cbShowTrend->click();
  EXPECT_FALSE(w.actPrint->isEnabled());
  PrintConclusions(w);  // even when called: nothing to ask, nothing printed
  EXPECT_TRUE(FPreviews.isEmpty());
  EXPECT_TRUE(FDialogs.records().isEmpty());
}

TEST_F(ConclusionsPrintTest, GraphPrintOfOneGraphWritesOnePictureAndRemovesIt) {
  AddResults(3);
  TfConclusions &w = Open();
  TGraphicPage &page = Graphic();
  page.OrganBox(2)->click();
  QFile stale(Data("Pict3.bmp"));  // left over from a run that ended during a preview
  ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
  stale.close();
  bool pictureThere = false;
  QImage picture;
  FDuringPreview = [&](const TTavReport &report) {
    pictureThere = PictureExists(1) && !PictureExists(2);
    picture = QImage(report.Variable("Pict1").toString());
  };
  FDialogs.answer(mrYes);
  page.bGraphicPrint->click();
  ASSERT_EQ(FDialogs.records().size(), 1);
  EXPECT_EQ(FDialogs.last().message.caption, "Информация");
  EXPECT_EQ(FDialogs.last().message.text, "Выберите вариант печати.");
  EXPECT_EQ(FDialogs.last().buttonCaptions, (QStringList{"На одном листе", "На разных листах", "&Отмена"}));
  ASSERT_EQ(FPreviews.size(), 1);
  const TPreviewed &p = FPreviews.first();
  EXPECT_EQ(p.file, Data("Gr1.html"));
  EXPECT_EQ(p.variables.value("Pict1"), Data("Pict1.bmp"));
  EXPECT_EQ(p.variables.value("Pict2"), "");
  EXPECT_EQ(p.variables.value("Pict3"), "");
  EXPECT_EQ(p.variables.value("User"), w.PatientInfo());
  EXPECT_EQ(p.variables.value("Measure"), " с " + page.dtBegin->Date().toString(DateDisplayFormat()) +
                                              " по " + page.dtEnd->Date().toString(DateDisplayFormat()));
  EXPECT_TRUE(pictureThere);
  EXPECT_EQ(picture.size(), page.ChartView(0)->size());  // a copy of the chart as it is on the screen
  EXPECT_EQ(picture, page.Picture(0).convertToFormat(picture.format()));
  for (int k = 1; k <= 3; ++k) EXPECT_FALSE(PictureExists(k)) << k;
}

TEST_F(ConclusionsPrintTest, ThreeGraphsOnSeparateSheetsAndOnOne) {
  AddResults(5);
  TfConclusions &w = Open();
  TGraphicPage &page = Graphic();
  for (int item : {0, 10, 20}) page.OrganBox(item)->click();
  FWritePdf = true;
  FDialogs.answer(mrNo);
  w.actPrint->trigger();
  FDialogs.answer(mrYes);
  w.actPrint->trigger();
  ASSERT_EQ(FPreviews.size(), 2);
  EXPECT_EQ(FPreviews[0].file, Data("Gr3.html"));
  EXPECT_EQ(FPreviews[1].file, Data("Gr1.html"));
  EXPECT_EQ(PdfTools::Pages(FPreviews[0].pdf), 3);
  EXPECT_EQ(PdfTools::Pages(FPreviews[1].pdf), 1);
  for (int page = 1; page <= 3; ++page) {
    EXPECT_GT(PdfTools::ColouredPixels(PdfTools::Page(FPreviews[0].pdf, page)), 100) << page;
    EXPECT_TRUE(PdfTools::Text(FPreviews[0].pdf).contains(w.PatientInfo()));
  }
  EXPECT_GT(PdfTools::ColouredPixels(PdfTools::Page(FPreviews[1].pdf, 1)), 300);
  for (int k = 1; k <= 3; ++k) EXPECT_FALSE(PictureExists(k)) << k;
}

TEST_F(ConclusionsPrintTest, PicturesAreRemovedWhenThePreviewFails) {
  AddResults(2);
  TfConclusions &w = Open();
  TGraphicPage &page = Graphic();
  page.OrganBox(0)->click();
  page.OrganBox(1)->click();
  FDuringPreview = [this](const TTavReport &) {
    EXPECT_TRUE(PictureExists(1));
    EXPECT_TRUE(PictureExists(2));
    throw std::runtime_error("the preview failed");
  };
  FDialogs.answer(mrYes);
  EXPECT_THROW(PrintConclusions(w), std::runtime_error);
  for (int k = 1; k <= 3; ++k) EXPECT_FALSE(PictureExists(k)) << k;
}

TEST_F(ConclusionsPrintTest, ABrokenOrMissingTemplateIsReportedAndTheWindowGoesOn) {
  AddResults(2);
  TfConclusions &w = Open();
  QFile::remove(Data("S.html"));
  FDialogs.answer(mrYes);
  FDialogs.answer(mrOk);
  w.actPrint->trigger();
  ASSERT_EQ(FDialogs.records().size(), 2);
  EXPECT_EQ(FDialogs.last().message.caption, "Ошибка!");
  EXPECT_TRUE(FDialogs.last().message.text.contains(QDir::toNativeSeparators(Data("S.html"))) ||
              FDialogs.last().message.text.contains(Data("S.html")))
      << FDialogs.last().message.text.toStdString();
  // A tag error names the file and its line; the graph pictures go all the same.
  QFile broken(Data("Gr1.html"));
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
  broken.write("<html>\n<p>{{User}}</p>\n{{#Pict1}}\n</html>\n");
  broken.close();
  TGraphicPage &page = Graphic();
  page.OrganBox(0)->click();
  FDialogs.answer(mrYes);
  FDialogs.answer(mrOk);
  w.actPrint->trigger();
  EXPECT_TRUE(FDialogs.last().message.text.contains("Gr1.html"));
  EXPECT_TRUE(FDialogs.last().message.text.contains("строка 3"))
      << FDialogs.last().message.text.toStdString();
  EXPECT_TRUE(FPreviews.isEmpty());
  EXPECT_FALSE(PictureExists(1));
  EXPECT_TRUE(w.isVisible());
}

TEST_F(ConclusionsPrintTest, DesignerShortcutOpensTheLastTemplateWithSampleValues) {
  AddResults(3);
  TfConclusions &w = Open();
  QString name;
  int pages = 0;
  bool valid = false;
  WithDialog<TfReportDesigner>(
      [&] {
        w.activateWindow();
        QTest::keyClick(&w, Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
      },
      [&](TfReportDesigner &designer) {
        name = designer.TemplateName();
        valid = designer.TemplateValid();
        pages = designer.PreviewPages();
        designer.reject();
      });
  EXPECT_EQ(name, "S");  // nothing printed yet: the template of the page shown
  EXPECT_TRUE(valid);
  EXPECT_EQ(pages, 1);
  CheckOnly({0, 1});
  FDialogs.answer(mrYes);
  w.actPrint->trigger();
  WithDialog<TfReportDesigner>([&] { w.actOpenEditor->trigger(); },
                               [&](TfReportDesigner &designer) {
                                 name = designer.TemplateName();
                                 valid = designer.TemplateValid();
                                 designer.reject();
                               });
  EXPECT_EQ(name, "M");  // the report loaded last
  EXPECT_TRUE(valid);
}

TEST_F(ConclusionsPrintTest, TheWindowAndSarvoDbPrintTheSameReports) {
  const QVector<qint64> ids = AddResults(5);
  TfConclusions &w = Open();
  FWritePdf = true;
  struct TCase {
    QVector<int> rows;
    QStringList args;
    uint8_t answer;
  } cases[] = {
      {{0}, {"--result", QString::number(ids[4])}, mrYes},
      {{0}, {"--result", QString::number(ids[4]), "--bw"}, mrNo},
      {{0, 1, 2, 3, 4},
       {"--result", QStringList{QString::number(ids[0]), QString::number(ids[2]), QString::number(ids[1]),
                                QString::number(ids[4]), QString::number(ids[3])}
                        .join(',')},
       mrYes},
  };
  for (const TCase &c : cases) {
    CheckOnly(c.rows);
    FDialogs.answer(c.answer);
    w.actPrint->trigger();
  }
  ASSERT_EQ(FPreviews.size(), 3);
  FDm.Connection().Close();  // the tool opens the file itself
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(cases[k].args.join(' ').toStdString());
    const QString cli = QDir(FDb.Dir()).filePath(QString("cli-%1.pdf").arg(k));
    const auto [code, err] =
        RunTool(QStringList{"report", FDb.Path()} + cases[k].args + QStringList{"--pdf", cli});
    ASSERT_EQ(code, 0) << err.toStdString();
    EXPECT_EQ(PdfTools::Text(cli), PdfTools::Text(FPreviews[k].pdf));
    EXPECT_EQ(PdfTools::Page(cli, 1), PdfTools::Page(FPreviews[k].pdf, 1));
  }
}

}  // namespace
