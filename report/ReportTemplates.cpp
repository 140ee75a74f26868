/*
 * Resolves a template name to its HTML file in the data folder. It also reads the copy built into
 * the program's resources, which serves as the shipped original of that template.
 */
#include "report/ReportTemplates.h"

#include "common/AppPaths.h"

#include <QDir>
#include <QFile>

namespace ReportTemplates {

const QString Single = QStringLiteral("S");
const QString Multi = QStringLiteral("M");
const QString GraphsOnePage = QStringLiteral("Gr1");
const QString GraphsPages = QStringLiteral("Gr3");
const QString Help = QStringLiteral("H");

QString FileName(const QString &name) { return name + QStringLiteral(".html"); }

QString Path(const QString &name) { return QDir(DataDir()).filePath(FileName(name)); }

QStringList ShippedNames() { return {Single, Multi, GraphsOnePage, GraphsPages, Help}; }

QString ShippedText(const QString &name) {
  QFile file(QStringLiteral(":/templates/") + FileName(name));
  // A name with no built-in resource, or one that cannot be opened, yields an empty string rather
  // than an error.
  if (!file.open(QIODevice::ReadOnly)) return QString();
  return QString::fromUtf8(file.readAll());
}

}  // namespace ReportTemplates
