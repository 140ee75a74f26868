/*
 * Wraps the report engine's template loading, PDF export and printing so that a template or output
 * error becomes a log entry plus a message to the operator rather than an exception, and opens
 * Qt's print preview with an added PDF export action. Every engine call goes through
 * RunReportStep, which catches only TReportTemplateError and TReportOutputError, so any other
 * exception still propagates to the caller. ShowReportPreview first checks a process-wide hook,
 * which SetReportPreviewHook replaces, so tests can skip the real dialog.
 */
#include "ui/ReportPreview.h"

#include "common/DialogService.h"
#include "common/SpecialFolders.h"
#include "report/ReportError.h"
#include "report/TavReport.h"
#include "store/TavLogs.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QStyle>
#include <QToolBar>

namespace {

// A function-local static is created on first use, so it is ready whenever it is first called; it
// starts empty, which means the real dialog is shown.
TReportPreviewHook &PreviewHook() {
  static TReportPreviewHook hook;
  return hook;
}

// Runs a step of the report engine; a template or output error it throws is logged and shown to
// the operator. True when the step ran through.
template <class TStep>
bool RunReportStep(QObject *form, TStep &&step) {
  // A generic lambda lets one handler serve both error types: the raw what() text goes to the log,
  // and the ReportErrorText form goes to the operator.
  const auto fail = [form](const auto &error) {
    AddToLog(QString::fromUtf8(error.what()), rtError);
    ShowErrorMsg(ReportErrorText(error), form);
    return false;
  };
  try {
    step();
    return true;
  } catch (const TReportTemplateError &e) {
    return fail(e);
  } catch (const TReportOutputError &e) {
    return fail(e);
  }
}

}  // namespace

// After the swap the parameter holds the previous hook, which is returned; passing an empty
// function makes ShowReportPreview open the dialog again.
TReportPreviewHook SetReportPreviewHook(TReportPreviewHook hook) {
  std::swap(PreviewHook(), hook);
  return hook;
}

bool LoadReportTemplate(TTavReport &report, const QString &name, QObject *form) {
  return RunReportStep(form, [&] { report.LoadTemplate(name); });
}

bool WriteReportPdf(const TTavReport &report, const QString &fileName, const QPageLayout &layout,
                    QObject *form) {
  return RunReportStep(form, [&] { report.ExportPdf(fileName, layout); });
}

QString ExportReportPdf(const TTavReport &report, const QPageLayout &layout, QWidget *parent) {
  const QString documents = GetSpecialFolder(sfPersonal);
  const QString suggested =
      QDir(documents.isEmpty() ? QDir::homePath() : documents)
          .filePath(QFileInfo(report.FileName()).completeBaseName() + QStringLiteral(".pdf"));
  QString fileName = QFileDialog::getSaveFileName(parent, QStringLiteral("Экспорт в PDF"), suggested,
                                                  QStringLiteral("Документы PDF (*.pdf)"));
  // An empty name means the operator cancelled the file dialog, so nothing is written.
  if (fileName.isEmpty()) return QString();
  // The suffix check ignores case, so "out" becomes "out.pdf" while "OUT.PDF" is kept as typed.
  if (!fileName.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)) fileName += QStringLiteral(".pdf");
  return WriteReportPdf(report, fileName, layout, parent) ? fileName : QString();
}

void ShowReportPreview(const TTavReport &report, QWidget *parent) {
  if (PreviewHook()) {
    PreviewHook()(report, parent);
    return;
  }
  QPrinter printer(QPrinter::HighResolution);
  printer.setPageLayout(TTavReport::DefaultPageLayout());
  printer.setDocName(QFileInfo(report.FileName()).completeBaseName());
  QPrintPreviewDialog dialog(&printer, parent);
  dialog.setWindowTitle(QStringLiteral("Предварительный просмотр"));
  bool failed = false;  // one message, however often the preview repaints
  QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&](QPrinter *target) {
    // Once a paint has failed, the step is not run again, so the preview stays blank for the rest
    // of the dialog's life.
    if (!failed && !RunReportStep(&dialog, [&] { report.Print(target); })) failed = true;
  });
  // The action goes on the first tool bar found in the dialog; if there is none, the preview still
  // works but has no export.
  if (auto *toolBar = dialog.findChild<QToolBar *>()) {
    toolBar->addSeparator();
    QAction *exportPdf = toolBar->addAction(dialog.style()->standardIcon(QStyle::SP_DialogSaveButton),
                                            QStringLiteral("Экспорт в PDF"));
    exportPdf->setObjectName(QStringLiteral("actExportPdf"));
    exportPdf->setToolTip(QStringLiteral("Сохранить отчёт в файл PDF"));
    QObject::connect(exportPdf, &QAction::triggered, &dialog,
                     [&] { ExportReportPdf(report, printer.pageLayout(), &dialog); });
  }
  dialog.resize(960, 900);
  dialog.exec();
}
