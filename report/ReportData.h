// What a report receives besides its variables: named datasets (rows of named fields), and the
// grade-code rules behind the fields the engine derives for templates (see README.md).
#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

// One row of a dataset: field name -> value. A null value means "this field is not used".
using TReportRow = QVariantMap;
using TReportDataset = QList<TReportRow>;

// A grade code is 1 (worst) ... 5 (best); 0 and negative codes were not computed.
namespace ReportGrades {
// The code colour: 1 red, 2 orange, 3 yellow, 4 light green, 5 green; white for a code below 1
// (the cell stays empty), red for anything above 5 (as on screen).
QString Color(int code);
// The grey of the black-and-white print: darker for a worse code, white for a code below 1.
QString Shade(int code);
// The printed text of a code: the number, or empty for a code below 1.
QString Text(int code);
}  // namespace ReportGrades
