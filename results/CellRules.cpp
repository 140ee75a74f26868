/*
 * Turns the stored text of a results-grid cell into what the grid shows and how it is filled.
 * CellRoleOf decides first, on every call, whether a column holds a grade at all, so name and pane
 * cells pass through untouched. CellDisplayText blanks or trims the raw text by grid, column and
 * trend view. CellLookOf calls it, then either colours a trend count by its column's grade code or
 * sends the first digit of the shown text through one of two grade functions to a colour.
 */
#include "results/CellRules.h"

#include "engine/Grades.h"

#include <QVariant>

namespace ResultColours {
const QColor Red(255, 0, 0);
const QColor Orange(255, 128, 0);
const QColor Yellow(255, 255, 0);
const QColor LightGreen(0, 255, 0);
const QColor Green(0, 191, 0);
const QColor NameColumn(212, 208, 200);
const QColor PaneText(0, 0, 128);

// Converts the engine's TRgb for a code into a QColor channel by channel.
QColor Code(int code) {
  const TRgb rgb = CodeColour(code);
  return QColor(rgb.r, rgb.g, rgb.b);
}

// Grades 0 and 4 share orange; any value above 4 or below 0 falls to red.
QColor StateGrade(int grade) {
  switch (grade) {
    case 0: return Orange;
    case 1: return Green;
    case 2: return LightGreen;
    case 3: return Yellow;
    case 4: return Orange;
    default: return Red;
  }
}

// The same scale shifted by one: 0 is green, and from 4 up (or any negative) red.
QColor RiskGrade(int grade) {
  switch (grade) {
    case 0: return Green;
    case 1: return LightGreen;
    case 2: return Yellow;
    case 3: return Orange;
    default: return Red;
  }
}
}  // namespace ResultColours

namespace {

// The grade function of a column: true for the state scale (GetColor1ByMirelCoeff), false for the
// risk scale (GetColor2ByMirelCoeff).
bool StateScale(TGridKind grid, int column) {
  // On the single organ grid only column 1 uses the state scale; its other grade column, 3, takes
  // the risk scale.
  switch (grid) {
    case TGridKind::SingleOrgans: return column == 1;
    case TGridKind::MultiRight: return false;
    case TGridKind::MultiLeft:
    case TGridKind::Psycho: return true;
  }
  // Reached only for a value outside the enum's four kinds.
  return true;
}

// The first characters a grid never colours (outside the trend view).
QString ExcludedFirst(TGridKind grid) {
  switch (grid) {
    // Multi left also leaves a zero grade uncoloured; multi right shows zero as a space, which the
    // leading blank already excludes.
    case TGridKind::MultiLeft: return QStringLiteral(" !-0");
    case TGridKind::MultiRight: return QStringLiteral(" !-");
    case TGridKind::SingleOrgans:
    case TGridKind::Psycho: return QStringLiteral(" -");
  }
  return QStringLiteral(" -");
}

}  // namespace

TCellRole CellRoleOf(TGridKind grid, int column) {
  switch (grid) {
    case TGridKind::SingleOrgans:
      if (column == 0) return TCellRole::Name;
      // Columns 2 and 4 are the description panes; 1 and 3, and any column beyond 4, are grades.
      return column == 2 || column == 4 ? TCellRole::Pane : TCellRole::Grade;
    case TGridKind::MultiRight: return TCellRole::Grade;
    case TGridKind::MultiLeft:
    case TGridKind::Psycho: return column == 0 ? TCellRole::Name : TCellRole::Grade;
  }
  return TCellRole::Grade;
}

QString RawCellText(const QVariant &value) {
  // An invalid or null variant gives an empty string rather than QVariant's own conversion.
  if (!value.isValid() || value.isNull()) return QString();
  return value.toString();
}

QString CellDisplayText(TGridKind grid, bool trend, int column, const QString &raw) {
  if (CellRoleOf(grid, column) != TCellRole::Grade) return raw;
  if (grid == TGridKind::SingleOrgans)
    return raw.contains(QLatin1Char('-')) || raw == QLatin1String("0") ? QString() : raw;
  if (trend) {
    if (raw == QLatin1String("0")) return QStringLiteral(" ");
    // For example "-42" shows "42"; the minus only marks the dominant count, which CellLookOf
    // reads from the raw text.
    return raw.startsWith(QLatin1Char('-')) ? raw.mid(1) : raw;
  }
  // A grade that was not computed is never shown as a number.
  if (raw.startsWith(QLatin1Char('-'))) return QString();
  // Zero on the right grid becomes a single space, so the text is not empty but its leading blank
  // keeps it from being coloured.
  if (grid == TGridKind::MultiRight && raw == QLatin1String("0")) return QStringLiteral(" ");
  return raw;
}

int CellCode(const QString &displayText) {
  // Only the first character counts: "35" gives 3, while " " or "" gives -1.
  if (displayText.isEmpty() || !displayText[0].isDigit()) return -1;
  return displayText[0].digitValue();
}

TCellLook CellLookOf(TGridKind grid, bool trend, int column, const QString &raw) {
  TCellLook look;
  if (CellRoleOf(grid, column) != TCellRole::Grade) return look;
  const QString text = CellDisplayText(grid, trend, column, raw);
  // In the trend view of the multi and psycho grids the colour comes from the column, not the
  // text; single organ cells ignore the trend flag here, as in CellDisplayText.
  if (trend && grid != TGridKind::SingleOrgans) {
    look.dominant = raw.startsWith(QLatin1Char('-'));
    const int code = TrendCodeOfColumn(grid, column);
    // A column with no grade code (column 0 on the left grids, or beyond 5) stays unfilled; for
    // example right grid column 2 gives code 3.
    if (!text.isEmpty() && code > 0) look.fill = ResultColours::Code(code);
    return look;
  }
  // Checking the exclusions before CellCode keeps blanks, "!" and "-" away from the grade
  // functions.
  if (text.isEmpty() || ExcludedFirst(grid).contains(text[0])) return look;
  const int code = CellCode(text);
  look.fill = StateScale(grid, column) ? ResultColours::StateGrade(GetColor1ByMirelCoeff(code))
                                       : ResultColours::RiskGrade(GetColor2ByMirelCoeff(code));
  return look;
}

int TrendColumnOfCode(TGridKind grid, int code) {
  if (code < 1 || code > 5) return -1;
  // The right grid has no name column, so its grade columns start at 0: code 1 is column 0 there
  // and column 1 elsewhere.
  return grid == TGridKind::MultiRight ? code - 1 : code;
}

int TrendCodeOfColumn(TGridKind grid, int column) {
  // The inverse of TrendColumnOfCode; for example right grid column 4 gives 5, and left grid
  // column 0 gives 0 and so -1.
  const int code = grid == TGridKind::MultiRight ? column + 1 : column;
  return code >= 1 && code <= 5 ? code : -1;
}
