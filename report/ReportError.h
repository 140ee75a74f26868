// Typed errors of the report engine and the Russian messages the windows and tools show for them.
#pragma once

#include <QString>
#include <stdexcept>

// A template that cannot be used: missing, unreadable, or with a tag error (then with its line).
class TReportTemplateError : public std::runtime_error {
public:
  enum TKind { rtkMissing, rtkUnreadable, rtkSyntax };

  TReportTemplateError(TKind kind, const QString &fileName, int line = 0, const QString &detail = QString());

  TKind Kind() const { return FKind; }
  const QString &FileName() const { return FFileName; }
  int Line() const { return FLine; }                 // 1-based; 0 when the error has no line
  const QString &Detail() const { return FDetail; }  // Russian description of a tag error

private:
  TKind FKind;
  QString FFileName;
  int FLine;
  QString FDetail;
};

// A report that cannot be written (the PDF file cannot be created, the device refuses to paint).
class TReportOutputError : public std::runtime_error {
public:
  explicit TReportOutputError(const QString &fileName);
  const QString &FileName() const { return FFileName; }

private:
  QString FFileName;
};

// The operator's message: names the file and, for a tag error, the line.
QString ReportErrorText(const TReportTemplateError &error);
QString ReportErrorText(const TReportOutputError &error);

namespace ReportErrorTexts {
extern const QString TemplateMissing;  // "Не найден файл шаблона отчёта \"%1\"."
extern const QString TemplateUnreadable;  // "Не удалось прочитать файл шаблона отчёта \"%1\"."
extern const QString TemplateSyntax;  // "Ошибка в шаблоне отчёта \"%1\", строка %2: %3."
extern const QString OutputFailed;  // "Не удалось записать отчёт в файл \"%1\"."
}  // namespace ReportErrorTexts
