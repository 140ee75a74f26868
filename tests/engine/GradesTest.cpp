// Grades, codes, colours, semaphore levels and the overall level.
#include "engine/EngineErrors.h"
#include "engine/Grades.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// One row of a scale table. The code is checked on the expected grade rather than the computed
// one, so a wrong grade and a wrong grade-to-code mapping fail separately.
struct TGradeCase {
  double coeff;
  int grade;
  int code;
};

// Every case through one scale: coefficient -> grade, and grade -> code.
template <size_t N>
void ExpectScale(const TGradeCase (&cases)[N], int (*gradeOf)(double), int (*codeOf)(int)) {
  for (const auto &c : cases) {
    SCOPED_TRACE(c.coeff);
    EXPECT_EQ(gradeOf(c.coeff), c.grade);
    EXPECT_EQ(codeOf(c.grade), c.code);
  }
}

// Each band keeps its upper edge: 50 is grade 1 and 50.01 is grade 2. Exactly 0 is grade 0 (code
// 2), while anything below 0 falls to grade 5, the same as anything above 90.
TEST(Grades, StateGradeBandEdges) {
  const TGradeCase cases[] = {
      {-0.01, 5, 1}, {0, 0, 2},  {0.5, 1, 5},   {50, 1, 5}, {50.01, 2, 4}, {65, 2, 4},
      {65.01, 3, 3}, {75, 3, 3}, {75.01, 4, 2}, {90, 4, 2}, {90.01, 5, 1}, {100, 5, 1},
  };
  ExpectScale(cases, GetColor1ByCoeff, GetCode1ByColor);
}

// On the risk scale grade 0 covers 0 through 33 and codes 5. The codes run backwards from the
// grades, and grades 4 and 5 share code 1.
TEST(Grades, RiskGradeBandEdges) {
  const TGradeCase cases[] = {
      {-1, 5, 1},   {0, 0, 5},  {33, 0, 5},   {33.5, 1, 4}, {50, 1, 4},   {50.5, 2, 3}, {65, 2, 3},
      {65.5, 3, 2}, {75, 3, 2}, {75.5, 4, 1}, {90, 4, 1},   {90.5, 5, 1}, {99, 5, 1},
  };
  ExpectScale(cases, GetColor2ByCoeff, GetCode2ByColor);
}

// Unlike GetColor2ByCoeff, a negative coefficient here gives grade 0. Values far above 100, such
// as 1000, stay at grade 5.
TEST(Grades, RiskEntryGradeBandEdges) {
  const std::pair<double, int> cases[] = {{-1, 0}, {0, 0},  {33, 0}, {33.5, 1}, {50, 1}, {51, 2},  {65, 2},
                                          {66, 3}, {75, 3}, {76, 4}, {90, 4},   {91, 5}, {100, 5}, {1000, 5}};
  for (const auto &c : cases) EXPECT_EQ(GetColorByCoeff(c.first), c.second) << c.first;
}

TEST(Grades, CodeToGradeToCodeIsIdentityForValidCodes) {
  for (int code = 1; code <= 5; ++code) {
    EXPECT_EQ(GetCode1ByColor(GetColor1ByMirelCoeff(code)), code);
    EXPECT_EQ(GetCode2ByColor(GetColor2ByMirelCoeff(code)), code);
  }
  // Anything else maps to the worst grade of each scale.
  EXPECT_EQ(GetColor1ByMirelCoeff(0), 5);
  EXPECT_EQ(GetColor1ByMirelCoeff(7), 5);
  // Code 1 on the risk scale goes back to grade 4, the lower of the two grades coded 1. So the
  // valid code 1 and the invalid code -1 give the same grade.
  EXPECT_EQ(GetColor2ByMirelCoeff(1), 4);
  EXPECT_EQ(GetColor2ByMirelCoeff(-1), 4);
}

// Results are held within 1..5: anything below 1 becomes 1, and anything above 5 becomes 5.
TEST(Grades, FixIntClampsToCodes) {
  const std::pair<int, int> cases[] = {{-3, 1}, {0, 1}, {1, 1}, {3, 3}, {5, 5}, {6, 5}, {7, 5}};
  for (const auto &c : cases) EXPECT_EQ(FixInt(c.first), c.second) << c.first;
}

// The value inside the first pair of parentheses is read, and a sign is allowed. A later pair is
// ignored, as in "2(5)(7)" giving 5. A missing, empty, non-numeric or unbalanced pair throws
// EConvertError.
TEST(Grades, SarvoCoeffFromCell) {
  EXPECT_EQ(GetSarvoCoeffFromCell("3(68)"), 68);
  EXPECT_EQ(GetSarvoCoeffFromCell("1(-1)"), -1);
  EXPECT_EQ(GetSarvoCoeffFromCell("2(5)(7)"), 5);
  for (const char *bad : {"", "3", "3()", "3(x)", "3(4", "3)4("})
    EXPECT_THROW(GetSarvoCoeffFromCell(bad), EConvertError) << bad;
}

// Both ends of the range give level 7: anything below 14 and anything above 80. Levels 1 through 6
// each include their upper bound, for example 28 is level 1 and 28.1 is level 2.
TEST(Semaphore, LevelBandEdges) {
  const std::pair<double, int> cases[] = {
      {0, 7},    {13.9, 7}, {14, 1},   {28, 1}, {28.1, 2}, {41, 2}, {41.5, 3}, {50, 3},
      {50.5, 4}, {56, 4},   {56.5, 5}, {62, 5}, {62.5, 6}, {80, 6}, {80.5, 7}, {120, 7},
  };
  for (const auto &c : cases) EXPECT_EQ(SemaphoreLevel(c.first), c.second) << c.first;
}

// Levels do not rise with r. For example, m = 23 gives r ≈ 0.489, which is below 0.5 and so level
// 7, while m = 24 gives r ≈ 0.511, which is level 3.
TEST(Semaphore, PhysicalLevelByMeanValue) {
  // In terms of the integer mean m of the normalised values (r = m / 47).
  const std::pair<int, int> cases[] = {
      {-1, 7}, {0, 7},  {23, 7}, {24, 3}, {35, 3}, {36, 2}, {43, 2},  {44, 1},
      {50, 1}, {51, 4}, {58, 4}, {59, 5}, {70, 5}, {71, 6}, {100, 6},
  };
  for (const auto &c : cases) EXPECT_EQ(PhisLevel(static_cast<float>(c.first / 47.0)), c.second) << c.first;
}

// std::nextafter gives the adjacent float toward 0 or toward 2, so each bound is tested from just
// inside and just outside its band.
TEST(Semaphore, PhysicalLevelBandEdges) {
  // The bounds are single-precision numbers; the three lowest bands exclude their upper bound.
  const auto below = [](float r) { return std::nextafter(r, 0.0f); };
  const auto above = [](float r) { return std::nextafter(r, 2.0f); };
  const std::pair<float, int> cases[] = {
      {below(0.5f), 7},  {0.5f, 3},  {below(0.75f), 3}, {0.75f, 2}, {below(0.92f), 2}, {0.92f, 1}, {1.08f, 1},
      {above(1.08f), 4}, {1.25f, 4}, {above(1.25f), 5}, {1.5f, 5},  {above(1.5f), 6},
  };
  for (const auto &c : cases) EXPECT_EQ(PhisLevel(c.first), c.second) << c.first;
}

// A NaN coefficient lands on the top result of every function: grade 5, semaphore level 7 and
// physical level 6.
TEST(Grades, NotANumberFallsAboveEveryBand) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(GetColor1ByCoeff(nan), 5);
  EXPECT_EQ(GetColor2ByCoeff(nan), 5);
  EXPECT_EQ(GetColorByCoeff(nan), 5);
  EXPECT_EQ(SemaphoreLevel(nan), 7);
  EXPECT_EQ(PhisLevel(std::numeric_limits<float>::quiet_NaN()), 6);
}

TEST(Semaphore, ShiftTableIncludesRowExtra) {
  struct TCase {
    int level;
    int phis;
    int shift;
  };
  const TCase cases[] = {
      {1, 1, 5}, {1, 6, 17}, {1, 7, 15}, {2, 1, 1},   {2, 6, 13}, {3, 1, -5},  {3, 3, 2},  {4, 1, -10},
      {4, 6, 3}, {5, 1, 0},  {5, 7, 0},  {6, 1, -13}, {6, 6, 0},  {7, 1, -17}, {7, 6, -3}, {7, 7, -5},
  };
  for (const auto &c : cases) EXPECT_EQ(SemaphoreShift(c.level, c.phis), c.shift) << c.level << "/" << c.phis;
}

// Each row gives S, R, N and age A, together with the expected ok flag, code and level. In every
// row the code fixes the level (1→6, 2→5, 3→4, 4→3, 5→1), and the rows with ok false all carry
// code 3, level 4.
TEST(OverallLevel, RulesInOrder) {
  struct TCase {
    int S;
    int R;
    int N;
    int A;
    bool ok;
    int code;
    int level;
  };
  const TCase cases[] = {
      {0, 0, 0, 30, true, 1, 6},  {20, 0, 0, 70, true, 1, 6}, {0, 0, 1, 54, true, 2, 5},
      {12, 0, 1, 20, true, 2, 5}, {0, 0, 1, 55, true, 2, 5},  // 55 goes with the younger neighbour
      {0, 0, 2, 80, true, 4, 3},  {0, 1, 1, 40, true, 3, 4},  {12, 1, 2, 10, true, 5, 1},
      {10, 1, 2, 11, true, 4, 3}, {9, 1, 2, 11, true, 5, 1},  {6, 0, 1, 56, true, 4, 3},
      {7, 0, 1, 56, true, 3, 4},  {9, 0, 1, 66, true, 3, 4},  {10, 0, 1, 66, true, 2, 5},
      {0, 0, 1, 67, true, 2, 5},  {0, 2, 0, 30, false, 3, 4}, {0, 1, 0, 30, false, 3, 4},
      {0, 2, 2, 30, false, 3, 4},
  };
  for (const auto &c : cases) {
    const TOverallLevel o = GetOverallLevel(c.S, c.R, c.N, c.A);
    SCOPED_TRACE(testing::Message() << "S=" << c.S << " R=" << c.R << " N=" << c.N << " A=" << c.A);
    EXPECT_EQ(o.ok, c.ok);
    EXPECT_EQ(o.code, c.code);
    EXPECT_EQ(o.level, c.level);
    // The colour is never listed per row; it is always compared with CodeColour of the expected
    // code.
    EXPECT_EQ(o.colour, CodeColour(c.code));
  }
  // These pin two colours to fixed values, so that CodeColour itself is checked and not only
  // compared with itself.
  EXPECT_EQ(CodeColour(5), (TRgb{0, 191, 0}));
  EXPECT_EQ(CodeColour(2), (TRgb{255, 128, 0}));
}

}  // namespace
