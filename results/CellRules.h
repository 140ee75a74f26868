// How a grade cell of the results window is displayed: its text from the stored value, whether and
// how it is coloured, its font. One place for the window, the command-line view and the tests.
#pragma once

#include <QColor>
#include <QString>
#include <cstdint>
#include <optional>

// The grids of the results window.
enum class TGridKind : uint8_t {
  SingleOrgans,  // gSingle: name, coeff1, "Функциональное состояние", coeff2, energy pane
  MultiLeft,     // gMultiLeft: name, then the functional grade (or counts) of each result
  MultiRight,  // gMultiRight: the energy/risk grade (or counts) of each result
  Psycho       // gResultTable: name, then the grade (or counts) of each result
};

// What a column of a grid holds.
enum class TCellRole : uint8_t { Name, Grade, Pane };

// The display colours of the grades and of the window.
namespace ResultColours {
QColor Code(int code);           // 1 red, 2 orange, 3 yellow, 4 light green, 5 green; anything else red
extern const QColor Red;         // 255, 0, 0
extern const QColor Orange;      // 255, 128, 0
extern const QColor Yellow;      // 255, 255, 0
extern const QColor LightGreen;  // 0, 255, 0
extern const QColor Green;       // 0, 191, 0
extern const QColor NameColumn;  // 212, 208, 200: the name column of a row that is not selected
extern const QColor PaneText;    // 0, 0, 128 (navy): description panes, level and state texts
// The colour of a grade of GetColor1ByMirelCoeff (0 orange, 1 green, 2 light green, 3 yellow,
// 4 orange, 5 red) and of GetColor2ByMirelCoeff (0 green, 1 light green, 2 yellow, 3 orange,
// 4 and 5 red); anything else red.
QColor StateGrade(int grade);
QColor RiskGrade(int grade);
}  // namespace ResultColours

// What column of a grid holds (SingleOrgans: 0 name, 1 and 3 grades, 2 and 4 panes; MultiLeft and
// Psycho: 0 name, the rest grades; MultiRight: all grades).
TCellRole CellRoleOf(TGridKind grid, int column);

// The stored value's text as a dataset shows it: the decimal number, empty for NULL.
QString RawCellText(const QVariant &value);

// The displayed text of a grade cell. Single organ grades: a value containing "-" or equal to "0"
// is empty. Trend view: "0" is " ", a leading "-" (the dominant count) is taken off. Multi view:
// "0" is " " on the right grid; a negative value (a grade not computed) is empty on every grid.
// Name and pane cells are shown as they are.
QString CellDisplayText(TGridKind grid, bool trend, int column, const QString &raw);

// The grade code a displayed text stands for: its first character as a digit, else -1.
int CellCode(const QString &displayText);

// How a data cell is drawn.
struct TCellLook {
  std::optional<QColor> fill;  // the grade colour; none: not coloured (white, or the name's grey)
  bool dominant = false;       // trend view: a count of 60 % or more (bold italic, 14 pt)
};

// Outside the trend view a grade cell is coloured unless its displayed text is empty or starts
// with a character the grid excludes (single organs and psycho-emotional: blank, "-"; multi left:
// blank, "!", "-", "0"; multi right: blank, "!", "-"): the code of the first character goes
// through GetColor1ByMirelCoeff (coeff1, multi left, psycho-emotional) or GetColor2ByMirelCoeff
// (coeff2, multi right) to its colour. In the trend view every count cell with a text takes the
// colour of its column's grade (columns 1 ... 5, on the right grid 0 ... 4, are grades 1 ... 5).
TCellLook CellLookOf(TGridKind grid, bool trend, int column, const QString &raw);

// The grade column of a trend grid for a code 1 ... 5, and back (-1 outside).
int TrendColumnOfCode(TGridKind grid, int code);
int TrendCodeOfColumn(TGridKind grid, int column);
