#include "ui/ConclusionsPrint.h"

#include "common/AppPaths.h"
#include "common/DialogService.h"
#include "report/ReportTemplates.h"
#include "report/TavReport.h"
#include "results/MeasuresModel.h"
#include "results/ResultsReport.h"
#include "results/ResultsView.h"
#include "store/TavLogs.h"
#include "ui/Conclusions.h"
#include "ui/ConclusionsParts.h"
#include "ui/GraphicPage.h"
#include "ui/ReportDesigner.h"
#include "ui/ReportPreview.h"

#include <QDir>
#include <QFile>
#include <QStackedWidget>
#include <optional>

namespace PrintTexts {
const QString ChooseType = QStringLiteral("Выберите тип печати.");
const QStringList TypeButtons = {QStringLiteral("Цветная"), QStringLiteral("Чёрно-белая"),
                                 QStringLiteral("&Отмена")};
const QString ChooseLayout = QStringLiteral("Выберите вариант печати.");
const QStringList LayoutButtons = {QStringLiteral("На одном листе"), QStringLiteral("На разных листах"),
                                   QStringLiteral("&Отмена")};
const QString PictureFailed = QStringLiteral("Не удалось сохранить рисунок графика в файл \"%1\".");
}  // namespace PrintTexts

namespace {

// The window's last loaded template, for the designer.
constexpr char kLastTemplate[] = "sarvoLastReportTemplate";

// The print type: colour (true), black and white (false), or none when the operator cancels.
std::optional<bool> AskPrintType(QObject *form) {
  switch (TavMessageDlg(DlgTitles::Question, PrintTexts::ChooseType, mtConfirmation, mbYes | mbNo | mbCancel,
                        PrintTexts::TypeButtons, 0, form)) {
    case mrYes: return true;
    case mrNo: return false;
    default: return std::nullopt;
  }
}

// Loads the template into REPORT and remembers it as the window's last one.
bool LoadTemplate(TfConclusions &window, TTavReport &report, const QString &name) {
  if (!LoadReportTemplate(report, name, &window)) return false;
  window.setProperty(kLastTemplate, name);
  return true;
}

// The pictures of the graphs while they are printed: the three files go when this does, also when
// the preview or anything before it fails.
class TGraphPictures {
public:
  ~TGraphPictures() {
    for (int k = 0; k < kGraphSlots; ++k) QFile::remove(GraphPicturePath(k));
  }
  // Writes the picture of every chart that shows a graph; the paths, empty for the others. False
  // (reported) when a picture cannot be written.
  bool Write(const TGraphicPage &page, QStringList &paths, QObject *form) {
    paths.clear();
    QDir().mkpath(DataDir());
    for (int k = 0; k < kGraphSlots; ++k) {
      const QImage picture = page.Picture(k);
      if (picture.isNull()) {
        paths << QString();
        continue;
      }
      const QString path = GraphPicturePath(k);
      if (!picture.save(path, "BMP")) {
        const QString text = PrintTexts::PictureFailed.arg(QDir::toNativeSeparators(path));
        AddToLog(text, rtError);
        ShowErrorMsg(text, form);
        return false;
      }
      paths << path;
    }
    return true;
  }
};

void PrintSingle(TfConclusions &window) {
  const std::optional<bool> inColor = AskPrintType(&window);
  if (!inColor) return;
  const QVector<qint64> checked = window.Measures().CheckedIds();
  if (!checked.isEmpty()) window.SetCurrentRow(window.Measures().IndexOf(checked.first()));
  TTavReport report;
  if (!LoadTemplate(window, report, ReportTemplates::Single)) return;
  SingleReportValues(window.View(), *inColor, window.PatientInfo()).ApplyTo(report);
  ShowReportPreview(report, &window);
}

void PrintMulti(TfConclusions &window) {
  const std::optional<bool> inColor = AskPrintType(&window);
  if (!inColor) return;
  TTavReport report;
  if (!LoadTemplate(window, report, ReportTemplates::Multi)) return;
  MultiReportValues(window.View(), *inColor, window.PatientInfo()).ApplyTo(report);
  ShowReportPreview(report, &window);
}

void PrintGraphs(TfConclusions &window, TGraphicPage &page) {
  if (!page.CheckPeriod()) return;  // the print names the period
  QString name;
  switch (TavMessageDlg(DlgTitles::Information, PrintTexts::ChooseLayout, mtConfirmation,
                        mbYes | mbNo | mbCancel, PrintTexts::LayoutButtons, 0, &window)) {
    case mrYes: name = ReportTemplates::GraphsOnePage; break;
    case mrNo: name = ReportTemplates::GraphsPages; break;
    default: return;
  }
  TGraphPictures pictures;
  QStringList paths;
  if (!pictures.Write(page, paths, &window)) return;
  TTavReport report;
  if (!LoadTemplate(window, report, name)) return;
  GraphReportValues(paths, window.PatientInfo(), page.PeriodBegin(), page.PeriodEnd()).ApplyTo(report);
  ShowReportPreview(report, &window);
}

}  // namespace

QString GraphPicturePath(int slot) {
  return QDir(DataDir()).filePath(QStringLiteral("Pict%1.bmp").arg(slot + 1));
}

QString DesignerTemplateName(TfConclusions &window) {
  const QString last = window.property(kLastTemplate).toString();
  if (!last.isEmpty()) return last;
  if (window.nbResults->currentWidget() == window.tsGraphic) return ReportTemplates::GraphsOnePage;
  if (window.nbResults->currentWidget() == window.tsMultiple) return ReportTemplates::Multi;
  return ReportTemplates::Single;
}

void PrintConclusions(TfConclusions &window) {
  if (window.nbResults->currentWidget() == window.tsGraphic) {
    if (TGraphicPage *page = GraphicPageOf(window)) PrintGraphs(window, *page);
    return;
  }
  // The single and the multi view; the trend view has no print, and an empty page nothing to print.
  switch (window.View().Kind()) {
    case TViewKind::Single: PrintSingle(window); break;
    case TViewKind::Multi: PrintMulti(window); break;
    case TViewKind::Trend:
    case TViewKind::None: break;
  }
}

void OpenConclusionsDesigner(TfConclusions &window) {
  const int row = window.CurrentRow();
  const QString rowTime = row >= 0 && row < window.Measures().Count()
                              ? TMeasuresModel::TimeText(window.Measures().Row(row).Created)
                              : QString();
  const TReportValues values = DesignerSampleValues(window.View(), window.PatientInfo(), rowTime);
  TReportSample sample;
  sample.Variables = values.Variables;
  sample.Datasets = values.Datasets;
  ShowReportDesigner(DesignerTemplateName(window), sample, &window);
}
