// TTavReport: the report engine. A template (HTML with mustache tags) is loaded from a file,
// named variables and named datasets are set, and the report is rendered through Qt's rich-text
// engine into the pages of any paged paint device: a PDF writer, a printer, a print preview.
// Every value is printed as plain text (escaped); only the template holds markup. README.md
// lists the fields the engine derives for templates (grade colours, lines, digits, page size).
#pragma once

#include "report/ReportData.h"

#include <QPageLayout>
#include <QSizeF>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <map>
#include <memory>

class QPagedPaintDevice;
class QTextDocument;

class TTavReport {
public:
  TTavReport();
  ~TTavReport();
  TTavReport(const TTavReport &) = delete;
  TTavReport &operator=(const TTavReport &) = delete;

  // Loads Data/<name>.html (ReportTemplates). Throws TReportTemplateError.
  void LoadTemplate(const QString &name);
  // Loads a template file. Throws TReportTemplateError (missing, unreadable, tag error with its
  // line); the template loaded before stays in place then.
  void LoadFromFile(const QString &path);
  // Takes a template text that is not (yet) a file, e.g. the editor's; FILENAME names it in errors
  // and is the folder relative picture paths start from.
  void LoadFromText(const QString &text, const QString &fileName);
  bool IsLoaded() const;
  const QString &FileName() const;
  const QString &TemplateText() const;

  // A variable: bool, integer (a grade code gets its derived fields), text, or null (false).
  void SetVariable(const QString &name, const QVariant &value);
  QVariant Variable(const QString &name) const;
  const QVariantMap &Variables() const { return FVariables; }
  // A dataset, registered under NAME (a template walks it with {{#NAME}} ... {{/NAME}}).
  void SetDataset(const QString &name, const TReportDataset &rows);
  bool HasDataset(const QString &name) const;
  const std::map<QString, TReportDataset> &Datasets() const { return FDatasets; }

  // The template filled in: HTML for a printable area of PAGESIZE layout pixels (LayoutDpi).
  QString RenderHtml(const QSizeF &pageSize) const;
  // The filled-in template as a paginated document of that page size.
  std::unique_ptr<QTextDocument> MakeDocument(const QSizeF &pageSize) const;
  // Paints every page onto DEVICE (begins and ends the painting); returns the number of pages.
  // Throws TReportOutputError when the device cannot be painted on.
  int Print(QPagedPaintDevice *device) const;
  // Writes the report as a PDF file. Throws TReportOutputError when the file cannot be written.
  void ExportPdf(const QString &fileName, const QPageLayout &layout = DefaultPageLayout()) const;

  // A4 portrait with 15 mm margins.
  static QPageLayout DefaultPageLayout();
  // Resolution of the layout: template sizes in pixels (pictures, PageWidth) are of this many dpi.
  static constexpr double LayoutDpi = 96.0;

private:
  struct TParsed;
  std::shared_ptr<TParsed> FParsed;
  QVariantMap FVariables;
  std::map<QString, TReportDataset> FDatasets;
};
