// The engineering window's rules without widgets: what its matrices, coefficient list, semaphore panel and
// charts show for the engine's tables, and the numbers its console reads from its edits.
#pragma once

#include "engine/ChartView.h"
#include "engine/Grades.h"
#include "engine/GridView.h"

#include <QLocale>
#include <QString>
#include <array>
#include <vector>

namespace MainRules {

// Display colours of the window.
constexpr TRgb Green{0, 128, 0};
constexpr TRgb LightGreen{0, 255, 0};
constexpr TRgb Yellow{255, 255, 0};
constexpr TRgb Orange{255, 128, 0};
constexpr TRgb Red{255, 0, 0};
constexpr TRgb Fuchsia{255, 0, 255};
constexpr TRgb Blue{0, 0, 255};
constexpr TRgb Maroon{128, 0, 0};
constexpr TRgb Grey{128, 128, 128};
constexpr TRgb Black{0, 0, 0};
constexpr TRgb White{255, 255, 255};

// The window's 25 top-level names: the 21 organs and states of every result and four more entries.
const std::vector<QString> &TopLevelNames();
bool IsTopLevelName(const QString &name);

// Colours of the grades in the matrices: state 0 orange, 1 green, 2 light green, 3 yellow, 4 orange,
// 5 red; risk 0 green, 1 light green, 2 yellow, 3 orange, 4 and 5 red.
TRgb StateGradeColour(int grade);
TRgb RiskGradeColour(int grade);

// How one cell of a matrix is drawn.
struct TCellLook {
  QString text;
  bool header = false;  // a header row: the grid's fixed colour
  bool grey = false;    // a top-level name
  bool coloured = false;
  TRgb colour;
};

// Rows 0 and 1 of a matrix are its headers; the psycho-emotional matrix shows columns 0 .. 3 and
// "Психоэмоциональные характеристики" in cell (0, 0). The titles of row 0 written in two cells (columns
// 1 and 2, 4 and 5) are drawn whole in the first of them (the window spans it over the columns they
// head). The first "@" of a cell is not drawn; an empty
// cell is not coloured.
//   column 0  the name; grey for a top-level name
//   column 1  the coefficient c: state grade of c, drawn "<state code>(c)"
//   column 2  "<code>(...)": state grade of the code, drawn as it stands
//   column 3  organ: code' = FixInt(code + ResOrgan), its state grade, drawn "<code of that grade>(c)";
//             psycho-emotional: FixInt(code), drawn as that number
//   column 4  the number v: risk grade of v, drawn "<risk code>(v)"; column 5 the same, code clamped
//   column 6  v: risk grade of FixInt(risk code of v + ResNos), drawn "<risk code>(v)"
//   column 7  the partial coefficients, not coloured
TCellLook MatrixCell(const TGridView &grid, int row, int col, bool psych, int ResOrgan, int ResNos);
constexpr int kOrganMatrixColumns = 8;
constexpr int kPsychMatrixColumns = 4;
extern const QString kPsychMatrixTitle;  // "Психоэмоциональные характеристики"

// The grades a double click on an organ row hands to the organ text window: state grade of
// FixInt(first digit of column 3 + ResOrgan), risk grade of FixInt(risk code of column 6 + ResNos).
// False for a header row or a row without those numbers.
struct TOrganGrades {
  int state = 0;
  int risk = 0;
  QString name;
};
bool OrganRowGrades(const TGridView &grid, int row, int ResOrgan, int ResNos, TOrganGrades &grades);

// The colour legends of the coefficient list. A row whose name is top-level is coloured by the state
// ranges, any other by the risk ranges; the first range is closed at both ends, each later one
// excludes its lower bound.
struct TLegendRow {
  TRgb colour;
  TRgb text;  // black on yellow and light green, white on the others
  const char *stateText;
  const char *riskText;
  double stateLower, stateUpper;
  double riskLower, riskUpper;
};
const std::array<TLegendRow, 6> &LegendRows();
extern const QString kStateLegendTitle;  // "Анализ стресс-состояний оганов и систем"
extern const QString kRiskLegendTitle;  // "Риски заболеваний"
struct TRange {
  bool valid = false;  // both bounds are numbers
  double lower = 0;
  double upper = 0;
};
// Index of the range holding value, or -1.
int LegendIndex(double value, const std::vector<TRange> &ranges);
// A bound typed into a legend (decimal comma or point); invalid when it is not a number.
TRange ParseRange(const QString &lower, const QString &upper);

// The semaphore panel for a level 1 .. 7 (0 or anything else: grey, the label unchanged).
struct TSemaphoreLook {
  TRgb large;
  TRgb small;
  bool blinking = false;
  bool setsLabel = false;
  QString label;  // the semaphore mark 5 .. 1
};
TSemaphoreLook SemaphoreLook(int level);
// The labels "0,001" and "0,002" by the levels of the entries 103 and 104: 1, 2 green; 3 light green;
// 4 yellow; 5 orange; 6, 7 red; anything else black.
TRgb SemaphoreLevelColour(int level);
// The overall-level circle: the colour of its code, green where the rules give dark green, black when
// no rule matched.
TRgb OverallColour(const TOverallLevel &level);

// The points a line chart draws for a long signal: for every run of samples the lowest and highest one
// in their order, at most maxPoints points in all (a chart a few thousand pixels wide looks the same).
std::vector<TChartPoint> Envelope(const std::vector<TChartPoint> &points, size_t maxPoints);

// The system's number format without group separators ("2047,99", never "2 047,99"): the window's
// numbers.
QLocale NumberLocale();

// The console's progress bar maximum for a series of n measurements: 32 n + 3 n - 3.
int SeriesProgressMaximum(int n);
// "Число измерений" and "Порог флюктуаций": a whole number of at least 1, and a number of at least 0
// (a range is whole, so a threshold counts from its next whole number). Throw EConvertError naming the
// field.
int ParseMeasCount(const QString &text);
int ParseFluctuation(const QString &text);

}  // namespace MainRules
