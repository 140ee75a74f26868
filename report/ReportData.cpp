/*
 * Maps a grade code to its colour, its black-and-white print grey and its printed text. Codes
 * below 1 give white or empty text, and codes above 5 fall back to the first table entry.
 */
#include "report/ReportData.h"

namespace ReportGrades {

QString Color(int code) {
  static const char *const colors[] = {"#FF0000", "#FF8000", "#FFFF00", "#00FF00", "#00BF00"};
  if (code < 1) return QStringLiteral("#FFFFFF");
  if (code > 5) return QLatin1String(colors[0]);
  // The code is 1-based, so code 3 reads index 2, the third entry.
  return QLatin1String(colors[code - 1]);
}

QString Shade(int code) {
  static const char *const shades[] = {"#8C8C8C", "#ABABAB", "#C8C8C8", "#E3E3E3", "#FFFFFF"};
  if (code < 1) return QStringLiteral("#FFFFFF");
  if (code > 5) return QLatin1String(shades[0]);
  return QLatin1String(shades[code - 1]);
}

QString Text(int code) { return code < 1 ? QString() : QString::number(code); }

}  // namespace ReportGrades
