/*
 * Builds the two report error types and the operator's messages for them. Each exception carries
 * an English technical text for what(), built from the kind, file and line. ReportErrorText
 * instead turns the stored fields into the Russian message shown to the operator, with the path in
 * native separators.
 */
#include "report/ReportError.h"

#include <QDir>

namespace ReportErrorTexts {
const QString TemplateMissing = QStringLiteral("Не найден файл шаблона отчёта \"%1\".");
const QString TemplateUnreadable = QStringLiteral("Не удалось прочитать файл шаблона отчёта \"%1\".");
const QString TemplateSyntax = QStringLiteral("Ошибка в шаблоне отчёта \"%1\", строка %2: %3.");
const QString OutputFailed = QStringLiteral("Не удалось записать отчёт в файл \"%1\".");
}  // namespace ReportErrorTexts

namespace {

// The kinds table is indexed by the enum value, so its three strings must stay in the order
// rtkMissing, rtkUnreadable, rtkSyntax.
std::string TechnicalText(TReportTemplateError::TKind kind, const QString &fileName, int line) {
  static const char *const kinds[] = {"report template missing", "report template unreadable",
                                      "report template error"};
  QString text = QStringLiteral("%1: %2").arg(QLatin1String(kinds[kind]), fileName);
  if (line > 0) text += QStringLiteral(", line %1").arg(line);
  return text.toStdString();
}

}  // namespace

TReportTemplateError::TReportTemplateError(TKind kind, const QString &fileName, int line,
                                           const QString &detail)
    : std::runtime_error(TechnicalText(kind, fileName, line)),
      FKind(kind),
      FFileName(fileName),
      FLine(line),
      FDetail(detail) {}

TReportOutputError::TReportOutputError(const QString &fileName)
    : std::runtime_error(("report output failed: " + fileName).toStdString()), FFileName(fileName) {}

QString ReportErrorText(const TReportTemplateError &error) {
  const QString file = QDir::toNativeSeparators(error.FileName());
  switch (error.Kind()) {
    case TReportTemplateError::rtkMissing: return ReportErrorTexts::TemplateMissing.arg(file);
    case TReportTemplateError::rtkUnreadable: return ReportErrorTexts::TemplateUnreadable.arg(file);
    // rtkSyntax leaves the switch, so the return below fills in the file, the line and the
    // parser's detail.
    case TReportTemplateError::rtkSyntax: break;
  }
  // Each chained arg fills the lowest remaining placeholder in turn: %1 the file, %2 the line, %3
  // the detail.
  return ReportErrorTexts::TemplateSyntax.arg(file).arg(error.Line()).arg(error.Detail());
}

QString ReportErrorText(const TReportOutputError &error) {
  return ReportErrorTexts::OutputFailed.arg(QDir::toNativeSeparators(error.FileName()));
}
