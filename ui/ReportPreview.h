// Showing a prepared report: Qt's print preview (print, page setup, zoom, pages) with an export to
// PDF, and loading a template with the operator's message when it is missing or broken.
#pragma once

#include <QPageLayout>
#include <QString>

#include <functional>

class QObject;
class QWidget;
class TTavReport;

// Loads the template NAME of Data/ into REPORT. A missing, unreadable or broken template is logged
// and shown to the operator (the file and, for a tag error, the line); false then.
bool LoadReportTemplate(TTavReport &report, const QString &name, QObject *form);

// Shows REPORT in the print preview until the operator closes it. A report that cannot be painted
// is reported through the dialog service.
void ShowReportPreview(const TTavReport &report, QWidget *parent);

// Writes REPORT as a PDF file; an error goes to the operator. True when the file was written.
bool WriteReportPdf(const TTavReport &report, const QString &fileName, const QPageLayout &layout,
                    QObject *form);

// The preview's "Экспорт в PDF": asks for the file (in the operator's documents folder) and writes it.
// Returns the file written, or an empty string.
QString ExportReportPdf(const TTavReport &report, const QPageLayout &layout, QWidget *parent);

// What ShowReportPreview does instead of opening the dialog (tests); an empty hook restores the
// dialog. Returns the hook set before.
using TReportPreviewHook = std::function<void(const TTavReport &report, QWidget *parent)>;
TReportPreviewHook SetReportPreviewHook(TReportPreviewHook hook);
