// The program's report templates: their names, their files in Data/ and the shipped originals.
#pragma once

#include <QString>
#include <QStringList>

namespace ReportTemplates {
extern const QString Single;         // "S": the single view
extern const QString Multi;          // "M": the multi view
extern const QString GraphsOnePage;  // "Gr1": the graphs on one sheet
extern const QString GraphsPages;    // "Gr3": each graph on its own sheet
extern const QString Help;           // "H": the help text

QString FileName(const QString &name);  // "S" -> "S.html"
QString Path(const QString &name);      // Data/S.html beside the program

// The names of the templates shipped with the program, and the text of one as shipped (built into
// the program; empty for a name that was never shipped).
QStringList ShippedNames();
QString ShippedText(const QString &name);
}  // namespace ReportTemplates
