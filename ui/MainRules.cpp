/*
 * Turns the facade's matrices and numbers into what the window and the console draw and accept.
 * MatrixCell and OrganRowGrades apply the same grade arithmetic to a grid row, so a cell's colour
 * and the grades passed to the organ window match. The legend, semaphore and overall helpers map
 * levels and ranges to colours and texts. Envelope thins a signal for charting, and the Parse
 * functions turn box text into numbers, throwing EConvertError with the field's name.
 */
#include "ui/MainRules.h"

#include "engine/AnalysisTypes.h"
#include "engine/EngineErrors.h"
#include "engine/OrganNames.h"

#include <algorithm>
#include <cmath>

namespace MainRules {

const QString kPsychMatrixTitle = QStringLiteral("Психоэмоциональные характеристики");
const QString kStateLegendTitle = QStringLiteral("Анализ стресс-состояний оганов и систем");
const QString kRiskLegendTitle = QStringLiteral("Риски заболеваний");

namespace {

// The digit a code cell starts with, or -1.
int FirstDigit(const QString &text) {
  // Only the first character counts: "3a" gives 3, while "" and " 3" give −1.
  if (text.isEmpty() || !text[0].isDigit()) return -1;
  return text[0].digitValue();
}

// A whole number as a matrix cell holds it ("68", "-1"); false otherwise.
bool CellNumber(const QString &text, int &value) {
  // Surrounding spaces are allowed, so " 68 " reads as 68.
  bool ok = false;
  value = text.trimmed().toInt(&ok);
  return ok;
}

QString CodeText(int code, const QString &number) { return QStringLiteral("%1(%2)").arg(code).arg(number); }

}  // namespace

const std::vector<QString> &TopLevelNames() {
  // Built once, on first use: the engine's organ names followed by five more names, all drawn grey
  // in column 0.
  static const std::vector<QString> names = [] {
    std::vector<QString> n;
    for (const std::string &organ : OrganNames) n.push_back(QString::fromStdString(organ));
    n.push_back(QStringLiteral("Сердце"));
    n.push_back(QStringLiteral("Селезёнка"));
    n.push_back(QStringLiteral("Головные боли"));
    n.push_back(
        QStringLiteral("Признаки: Мечтательности / Лёгкой меланхолии / Задумчивости / Отстранённости"));
    n.push_back(QStringLiteral("Признаки Депрессивного состояния / Утомлённого состояния"));
    return n;
  }();
  return names;
}

bool IsTopLevelName(const QString &name) {
  const auto &names = TopLevelNames();
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Grades 0 and 4 share orange; any grade above 4 or below 0 is red.
TRgb StateGradeColour(int grade) {
  switch (grade) {
    case 0: return Orange;
    case 1: return Green;
    case 2: return LightGreen;
    case 3: return Yellow;
    case 4: return Orange;
    default: return Red;
  }
}

// Any grade from 4 up, or below 0, is red.
TRgb RiskGradeColour(int grade) {
  switch (grade) {
    case 0: return Green;
    case 1: return LightGreen;
    case 2: return Yellow;
    case 3: return Orange;
    default: return Red;
  }
}

// Rows 0 and 1 are headers and are never coloured. From row 2 on, the column chooses the rule; an
// empty cell or a text that fails its column's parse stays plain. For example, "68" in column 1 is
// coloured by the state grade of 68 and shown as the grade's code followed by "(68)".
TCellLook MatrixCell(const TGridView &grid, int row, int col, bool psych, int ResOrgan, int ResNos) {
  TCellLook look;
  QString text = QString::fromStdString(grid.Cell(row, col));
  const int at = text.indexOf(QLatin1Char('@'));
  // Only the first '@' is removed, before any parsing.
  if (at >= 0) text.remove(at, 1);
  look.text = text;
  if (row < 2) {
    look.header = true;
    if (psych && row == 0 && col == 0) look.text = kPsychMatrixTitle;
    // A title written in two cells is drawn once, across the columns it heads.
    if (row == 0 && (col == 1 || col == 4) && !grid.Cell(0, col + 1).empty())
      look.text = QString::fromStdString(grid.Cell(0, col) + " " + grid.Cell(0, col + 1));
    return look;
  }
  if (text.isEmpty()) return look;
  auto colour = [&look](TRgb c) {
    look.coloured = true;
    look.colour = c;
  };
  int value = 0;
  switch (col) {
    case 0: look.grey = IsTopLevelName(text); break;
    case 1:
      if (CellNumber(text, value)) {
        const int grade = GetColor1ByCoeff(value);
        colour(StateGradeColour(grade));
        look.text = CodeText(GetCode1ByColor(grade), text);
      }
      break;
    case 2:
      if (const int code = FirstDigit(text); code >= 0) colour(StateGradeColour(GetColor1ByMirelCoeff(code)));
      break;
    case 3:
      if (const int code = FirstDigit(text); code >= 0) {
        if (psych) {
          const int fixed = FixInt(code);
          colour(StateGradeColour(GetColor1ByMirelCoeff(fixed)));
          look.text = QString::number(fixed);
        } else {
          // On the organ matrix, the state grade takes the device's additional value into account
          // and shows the code together with column 1's number, not this cell's text.
          const int grade = GetColor1ByMirelCoeff(FixInt(code + ResOrgan));
          colour(StateGradeColour(grade));
          look.text = CodeText(GetCode1ByColor(grade), QString::fromStdString(grid.Cell(row, 1)));
        }
      }
      break;
    case 4:
    case 5:
      if (CellNumber(text, value)) {
        const int grade = GetColor2ByCoeff(value);
        const int code = GetCode2ByColor(grade);
        colour(RiskGradeColour(grade));
        look.text = CodeText(col == 5 ? FixInt(code) : code, text);
      }
      break;
    case 6:
      if (CellNumber(text, value)) {
        // The risk code from the number is shifted by the device's additional value before it is
        // graded again.
        const int grade = GetColor2ByMirelCoeff(FixInt(GetCode2ByColor(GetColor2ByCoeff(value)) + ResNos));
        colour(RiskGradeColour(grade));
        look.text = CodeText(GetCode2ByColor(grade), text);
      }
      break;
    default: break;
  }
  return look;
}

bool OrganRowGrades(const TGridView &grid, int row, int ResOrgan, int ResNos, TOrganGrades &grades) {
  // Rows 0 and 1 are headers and a row past the end gives false. So does a row whose column 3 has
  // no leading digit or whose column 6 is not a whole number; the caller then opens nothing.
  if (row < 2 || row >= grid.RowCount()) return false;
  const int code = FirstDigit(QString::fromStdString(grid.Cell(row, 3)));
  int risk = 0;
  if (code < 0 || !CellNumber(QString::fromStdString(grid.Cell(row, 6)), risk)) return false;
  grades.state = GetColor1ByMirelCoeff(FixInt(code + ResOrgan));
  grades.risk = GetColor2ByMirelCoeff(FixInt(GetCode2ByColor(GetColor2ByCoeff(risk)) + ResNos));
  grades.name = QString::fromStdString(grid.Cell(row, 0));
  return true;
}

const std::array<TLegendRow, 6> &LegendRows() {
  static const std::array<TLegendRow, 6> rows{{
      {Yellow, Black, "Гипофункция\nСлабая активация",
       "Низкая вероятность признака или \nкомпенсированный процесс", 0, 0, 0, 33},
      {LightGreen, Black, "Спокойная активация",
       "Средняя вероятность признака или \nкомпенсированный процесс", 0, 50, 33, 50},
      {Blue, White, "Повышение активации", "Повышение вероятности признака", 50, 65, 50, 65},
      {Fuchsia, White, "Функциональное напряжение", "Высокая вероятность признака", 65, 75, 65, 75},
      {Maroon, White, "Переактивация\n(Стресс)", "Наличие риска проявления заболевания или \nсостояния", 75,
       90, 75, 90},
      {Red, White, "Гиперфункция", "Высокий риск проявления заболевания или \nсостояния", 90, 1000, 90, 1000},
  }};
  return rows;
}

// Ranges marked invalid are skipped. Only the first range includes its lower bound; every upper
// bound is included. With {0,33} and {33,50}, the value 33 gives 0, 33.5 gives 1 and 60 gives −1.
int LegendIndex(double value, const std::vector<TRange> &ranges) {
  for (size_t i = 0; i < ranges.size(); ++i) {
    const TRange &r = ranges[i];
    if (!r.valid) continue;
    const bool aboveLower = i == 0 ? value >= r.lower : value > r.lower;
    if (aboveLower && value <= r.upper) return int(i);
  }
  return -1;
}

// Either text failing to parse marks the whole range invalid, so LegendIndex skips it.
TRange ParseRange(const QString &lower, const QString &upper) {
  TRange r;
  try {
    r.lower = ParseOperatorNumber(lower.toStdString(), std::string());
    r.upper = ParseOperatorNumber(upper.toStdString(), std::string());
    r.valid = true;
  } catch (const EConvertError &) {
    r.valid = false;
  }
  return r;
}

TSemaphoreLook SemaphoreLook(int level) {
  TSemaphoreLook l;
  l.setsLabel = true;
  switch (level) {
    // Levels 1 and 2 differ only in the first flag, as do 6 and 7. Any level outside 1 to 7 gives
    // grey with no text.
    case 1: l = {Green, Green, false, true, QStringLiteral("5")}; break;
    case 2: l = {Green, Green, true, true, QStringLiteral("5")}; break;
    case 3: l = {LightGreen, Yellow, false, true, QStringLiteral("4")}; break;
    case 4: l = {Yellow, Yellow, true, true, QStringLiteral("3")}; break;
    case 5: l = {Orange, Fuchsia, false, true, QStringLiteral("2")}; break;
    case 6: l = {Red, Red, true, true, QStringLiteral("1")}; break;
    case 7: l = {Red, Red, false, true, QStringLiteral("1")}; break;
    default: l = {Grey, Grey, false, false, QString()}; break;
  }
  return l;
}

TRgb SemaphoreLevelColour(int level) {
  switch (level) {
    case 1:
    case 2: return Green;
    case 3: return LightGreen;
    case 4: return Yellow;
    case 5: return Orange;
    case 6:
    case 7: return Red;
    default: return Black;
  }
}

TRgb OverallColour(const TOverallLevel &level) {
  if (!level.ok) return Black;
  // Code 5 is drawn green rather than with CodeColour; a level that is not ok is black.
  if (level.code == 5) return Green;
  return CodeColour(level.code);
}

// Short input, or a maxPoints below 2, is returned unchanged. Otherwise points are split into
// runs, and each run keeps its lowest and highest point in x order, one if they are the same.
// Example: 10000 points with maxPoints 4096 gives 2048 buckets and runs of 5, so 2000 runs yield
// at most 4000 points.
std::vector<TChartPoint> Envelope(const std::vector<TChartPoint> &points, size_t maxPoints) {
  if (maxPoints < 2 || points.size() <= maxPoints) return points;
  const size_t buckets = maxPoints / 2;
  const size_t run = (points.size() + buckets - 1) / buckets;
  std::vector<TChartPoint> out;
  out.reserve(2 * buckets);
  for (size_t from = 0; from < points.size(); from += run) {
    const size_t to = std::min(points.size(), from + run);
    size_t lo = from;
    size_t hi = from;
    for (size_t i = from + 1; i < to; ++i) {
      if (points[i].y < points[lo].y) lo = i;
      if (points[i].y > points[hi].y) hi = i;
    }
    out.push_back(points[std::min(lo, hi)]);
    if (lo != hi) out.push_back(points[std::max(lo, hi)]);
  }
  return out;
}

// The default locale's decimal sign, without thousands grouping, so 1234.5 prints as "1234"
// followed by its decimals.
QLocale NumberLocale() {
  QLocale locale;
  locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
  return locale;
}

int SeriesProgressMaximum(int n) { return 32 * n + 3 * n - 3; }

// Spaces are trimmed; "0", "-2" and "abc" throw with the text quoted.
int ParseMeasCount(const QString &text) {
  bool ok = false;
  const int n = text.trimmed().toInt(&ok);
  if (!ok || n < 1)
    throw EConvertError("«" + text.toStdString() +
                        "» не является целым числом больше нуля (поле «Число измерений»)");
  return n;
}

// The number is parsed by the operator rules and must lie within 0 to 65535, then is rounded up:
// "12.3" gives 13.
int ParseFluctuation(const QString &text) {
  const double t = ParseOperatorNumber(text.toStdString(), "Порог флюктуаций");
  if (t < 0 || t > 65535)
    throw EConvertError("«" + text.toStdString() +
                        "»: порог должен лежать от 0 до 65535 (поле «Порог флюктуаций»)");
  return int(std::ceil(t));
}

}  // namespace MainRules
