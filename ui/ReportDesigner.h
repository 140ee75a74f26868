// TfReportDesigner: the template editor. The text of a template of Data/ beside a live preview
// filled with sample values; "Сохранить" writes it into Data/, "Восстановить исходный шаблон"
// puts the shipped version back. Tag errors show with their line while typing.
#pragma once

#include "report/ReportData.h"
#include "report/TavReport.h"

#include <QDialog>
#include <QPrinter>
#include <QTimer>
#include <QVariantMap>

#include <map>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPrintPreviewWidget;
class QPushButton;

// The values the preview is filled with (the results window passes realistic ones).
struct TReportSample {
  QVariantMap Variables;
  std::map<QString, TReportDataset> Datasets;
};

class TfReportDesigner : public QDialog {
  Q_OBJECT
public:
  TfReportDesigner(const QString &templateName, const TReportSample &sample, QWidget *parent = nullptr);

  const QString &TemplateName() const { return FName; }
  QString FilePath() const;  // Data/<name>.html
  // Applies the text to the preview now (typing does it after a short pause).
  void Refresh();
  // Writes the text into Data/; false (and a message) when it cannot be written.
  bool Save();
  // Asks, then puts the shipped template into the editor and into Data/.
  void Restore();
  bool TemplateValid() const { return FValid; }
  int PreviewPages() const { return FPages; }

  QPlainTextEdit *eTemplate = nullptr;
  QPrintPreviewWidget *pvPreview = nullptr;
  QCheckBox *cbInColor = nullptr;
  QLabel *lStatus = nullptr;
  QPushButton *bSave = nullptr;
  QPushButton *bRestore = nullptr;
  QPushButton *bClose = nullptr;

protected:
  void done(int result) override;

private:
  void PaintPreview(QPrinter *printer);
  void ShowStatus(const QString &text, bool error);

  QString FName;
  TTavReport FReport;
  QPrinter FPrinter;
  QTimer FDelay;
  bool FValid = false;
  int FPages = 0;
};

// Opens the template editor for template NAME of Data/; a failure is reported with
// "Не удалось показать окно редактора шаблонов: " and the error.
void ShowReportDesigner(const QString &templateName, const TReportSample &sample, QWidget *parent);
