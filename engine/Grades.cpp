#include "engine/Grades.h"

#include <array>
#include <climits>
#include <cstddef>
#include <stdexcept>

#include "engine/EngineErrors.h"

namespace {

// One rung of a ladder: a value below `bound` (or equal to it, for an "up to" rung) gets `grade`.
struct TRung {
  double bound;
  bool upTo;
  int grade;
};

constexpr TRung Below(double bound, int grade) { return {bound, false, grade}; }

constexpr TRung UpTo(double bound, int grade) { return {bound, true, grade}; }

// Rungs from the lowest bound up; a value above every rung (and NaN, which is below none) gets `above`.
template <size_t N>
struct TLadder {
  std::array<TRung, N> rungs;
  int above;

  int Grade(double x) const {
    for (const TRung &r : rungs)
      if (r.upTo ? x <= r.bound : x < r.bound) return r.grade;
    return above;
  }
};

constexpr TLadder<6> kStateGrades{
    {Below(0, 5), UpTo(0, 0), UpTo(50, 1), UpTo(65, 2), UpTo(75, 3), UpTo(90, 4)}, 5};
constexpr TLadder<6> kRiskGrades{
    {Below(0, 5), UpTo(33, 0), UpTo(50, 1), UpTo(65, 2), UpTo(75, 3), UpTo(90, 4)}, 5};
constexpr TLadder<5> kRiskEntryGrades{{UpTo(33, 0), UpTo(50, 1), UpTo(65, 2), UpTo(75, 3), UpTo(90, 4)}, 5};
constexpr TLadder<7> kSemaphoreLevels{
    {Below(14, 7), UpTo(28, 1), UpTo(41, 2), UpTo(50, 3), UpTo(56, 4), UpTo(62, 5), UpTo(80, 6)}, 7};
// The bounds are single-precision numbers (r is one), held exactly in the doubles of the rungs.
constexpr TLadder<6> kPhysicalLevels{
    {Below(0.5f, 7), Below(0.75f, 3), Below(0.92f, 2), UpTo(1.08f, 1), UpTo(1.25f, 4), UpTo(1.5f, 5)}, 6};

// The codes of the grades 0, 1, ... of one scale; any other grade has `otherCode`. Read backwards (the
// first grade that has the code) it turns a code into its grade; a code it does not hold has `otherGrade`.
template <size_t N>
struct TCodeScale {
  std::array<int, N> codeOfGrade;
  int otherCode;
  int otherGrade;

  int Code(int grade) const {
    return grade >= 0 && static_cast<size_t>(grade) < N ? codeOfGrade[static_cast<size_t>(grade)] : otherCode;
  }
  int Grade(int code) const {
    for (size_t g = 0; g < N; ++g)
      if (codeOfGrade[g] == code) return static_cast<int>(g);
    return otherGrade;
  }
};

constexpr TCodeScale<5> kStateCodes{{2, 5, 4, 3, 2}, 1, 5};
constexpr TCodeScale<4> kRiskCodes{{5, 4, 3, 2}, 1, 4};

// Colours of the codes 1 ... 5.
constexpr TRgb kCodeColours[] = {{255, 0, 0}, {255, 128, 0}, {255, 255, 0}, {0, 255, 0}, {0, 191, 0}};

// Rows: semaphore level 1 ... 7; columns: physical level 1 ... 7, then the row's extra shift.
constexpr int kSemaphoreShift[7][8] = {
    {0, 2, 5, 3, 8, 12, 10, 5},       {-2, 0, 3, 2, 5, 10, 8, 3}, {-5, -2, 2, 0, 5, 8, 5, 0},
    {-8, -5, 0, -2, 2, 5, 3, -2},     {0, 0, 0, 0, 0, 0, 0, 0},   {-10, -8, -2, -5, 0, 3, 2, -3},
    {-12, -10, -5, -8, -2, 2, 0, -5},
};

// One overall-level rule: the device's bytes, the ranges of the organs-at-risk count and of the age
// (inclusive), and what the rule gives.
struct TOverallRule {
  int resOrgan;
  int resNos;
  int minSum;
  int maxSum;
  int minAge;
  int maxAge;
  int code;
  int level;
};

constexpr int kLow = INT_MIN;
constexpr int kHigh = INT_MAX;

// In order; the first that matches wins.
constexpr TOverallRule kOverallRules[] = {
    // R, N, sum12 from, to, age from, to, code, level
    {0, 0, kLow, kHigh, kLow, kHigh, 1, 6},
    {0, 1, kLow, kHigh, kLow, 55, 2, 5},
    {0, 2, kLow, kHigh, kLow, kHigh, 4, 3},
    {1, 1, kLow, kHigh, kLow, kHigh, 3, 4},
    {1, 2, kLow, kHigh, kLow, 10, 5, 1},
    {1, 2, 10, kHigh, kLow, kHigh, 4, 3},
    {1, 2, kLow, kHigh, kLow, kHigh, 5, 1},
    {0, 1, kLow, 6, 56, 66, 4, 3},
    {0, 1, 7, 9, 56, 66, 3, 4},
    {0, 1, 10, kHigh, 56, 66, 2, 5},
    {0, 1, kLow, kHigh, 67, kHigh, 2, 5},
};

TOverallLevel MakeOverallLevel(bool ok, int code, int level) {
  TOverallLevel o;
  o.ok = ok;
  o.code = code;
  o.level = level;
  o.colour = CodeColour(code);
  return o;
}

}  // namespace

int GetColor1ByCoeff(double coeff) { return kStateGrades.Grade(coeff); }

int GetColor2ByCoeff(double coeff) { return kRiskGrades.Grade(coeff); }

int GetColorByCoeff(double coeff) { return kRiskEntryGrades.Grade(coeff); }

int GetCode1ByColor(int grade) { return kStateCodes.Code(grade); }

int GetCode2ByColor(int grade) { return kRiskCodes.Code(grade); }

int GetColor1ByMirelCoeff(int code) { return kStateCodes.Grade(code); }

int GetColor2ByMirelCoeff(int code) { return kRiskCodes.Grade(code); }

int FixInt(int v) {
  if (v < 1) return 1;
  if (v > 5) return 5;
  return v;
}

int GetSarvoCoeffFromCell(const std::string &cellText) {
  const auto open = cellText.find('(');
  const auto close = cellText.find(')');
  if (open == std::string::npos || close == std::string::npos || close < open)
    throw EConvertError("В тексте «" + cellText + "» нет числа в скобках");
  const std::string inner = cellText.substr(open + 1, close - open - 1);
  size_t used = 0;
  int value = 0;
  try {
    value = std::stoi(inner, &used);
  } catch (const std::exception &) {
    used = 0;
  }
  if (used == 0 || used != inner.size()) throw EConvertError("«" + inner + "» не является целым числом");
  return value;
}

TRgb CodeColour(int code) { return code >= 1 && code <= 5 ? kCodeColours[code - 1] : kCodeColours[0]; }

int SemaphoreLevel(double x) { return kSemaphoreLevels.Grade(x); }

int PhisLevel(float r) { return kPhysicalLevels.Grade(r); }

int SemaphoreShift(int level, int phisLevel) {
  if (level < 1 || level > 7 || phisLevel < 1 || phisLevel > 7) return 0;
  return kSemaphoreShift[level - 1][phisLevel - 1] + kSemaphoreShift[level - 1][7];
}

TOverallLevel GetOverallLevel(int sum12, int ResOrgan, int ResNos, int age) {
  for (const TOverallRule &rule : kOverallRules) {
    if (rule.resOrgan == ResOrgan && rule.resNos == ResNos && rule.minSum <= sum12 && sum12 <= rule.maxSum &&
        rule.minAge <= age && age <= rule.maxAge)
      return MakeOverallLevel(true, rule.code, rule.level);
  }
  return MakeOverallLevel(false, 3, 4);
}
