// Combination of a session's tests into its stored result.
#include "engine/EngineErrors.h"
#include "engine/OrganNames.h"
#include "engine/SessionRules.h"
#include "engine/SharedRoutines.h"
#include "engine/exprt_sys.h"

#include <gtest/gtest.h>

namespace {

// Builds one test whose A, B, X and Y vectors hold 21 copies of value, with C taken as given. As
// AveragesKeepNotApplicableOfLastTest shows, C reads as SEM, O_T, ADD_OR, ADD_NO, VAL and TAG, in
// that order.
TTestVectors MakeTest(int value, std::vector<int> c) {
  TTestVectors t;
  t.A.assign(21, value);
  t.B.assign(21, value);
  t.X.assign(21, value);
  t.Y.assign(21, value);
  t.C = std::move(c);
  return t;
}

// RoundR2 and RoundValue agree on exact halves, which go down (2.5 gives 2). They part ways at
// 2.503 and 1.505, where RoundR2 gives the lower whole number and RoundValue the higher.
TEST(SessionRules, RoundingOfMeans) {
  struct TCase {
    float mean;
    int r2;
    long long roundValue;
  };
  const TCase cases[] = {
      {2.5f, 2, 2},   {2.51f, 3, 3}, {7.0f / 3, 2, 2}, {8.0f / 3, 3, 3},
      {2.503f, 2, 3}, {3.0f, 3, 3},  {1.505f, 1, 2},   {0.0f, 0, 0},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(TSessionRules::RoundR2(c.mean), c.r2) << c.mean;
    EXPECT_EQ(RoundValue(c.mean), c.roundValue) << c.mean;
  }
}

// The table pins how the first test's O_T moves the rounded SEM mean. A mean of 3.67 drops from 4
// to 3 once O_T reaches 6 but stays 4 at 5. A whole mean such as 3 or 2 drops by one at 8 but not
// at 7. A mean of 3.33 keeps its rounded 3 even at 8.
TEST(SessionRules, SemCorrectionByFirstTestOrgansAtRisk) {
  struct TCase {
    std::vector<int> sems;
    int firstOT;
    int sem;
  };
  const TCase cases[] = {
      {{4, 4, 3}, 5, 4}, {{4, 4, 3}, 6, 3}, {{3, 3, 3}, 8, 2},
      {{3, 3, 3}, 7, 3}, {{3, 3, 4}, 8, 3},  // mean 3.33: neither band
      {{4, 3, 4}, 9, 3}, {{2, 2, 2}, 8, 1},
  };
  for (const auto &c : cases) {
    std::vector<TTestVectors> tests;
    // Only the first test carries an O_T in C[1] and the others get 0, so the correction is driven
    // by the first test alone.
    for (size_t i = 0; i < c.sems.size(); ++i)
      tests.push_back(MakeTest(3, {c.sems[i], i == 0 ? c.firstOT : 0, 0, 0, 1, 6}));
    // No organ columns and no earlier rows, so SEM comes from the three C[0] values and the first
    // O_T only.
    const TSessionRow row = TSessionRules::Combine(tests, {}, {});
    EXPECT_EQ(row.SEM, c.sem) << c.sems[0] << c.sems[1] << c.sems[2] << " O_T " << c.firstOT;
    // NUM counts the tests passed in, here always three.
    EXPECT_EQ(row.NUM, 3);
  }
}

// The last test's -1 in A[16] and B[4] survives into the row even though the other tests hold 5
// and 3 there. Every other entry is a rounded mean: A[0] is 2, 3, 3, so RES_0[0] is 8/3 rounded to
// 3.
TEST(SessionRules, AveragesKeepNotApplicableOfLastTest) {
  TTestVectors t1 = MakeTest(2, {3, 1, 0, 0, 1, 6});
  TTestVectors t2 = MakeTest(3, {3, 2, 1, 1, 3, 4});
  TTestVectors t3 = MakeTest(3, {3, 2, 1, 2, 4, 3});
  t1.A[16] = 5;
  t2.A[16] = 5;
  t3.A[16] = -1;
  t3.B[4] = -1;
  const TSessionRow row = TSessionRules::Combine({t1, t2, t3}, {}, {});
  EXPECT_EQ(row.RES_0[16], -1);
  EXPECT_EQ(row.RES_1[4], -1);
  EXPECT_EQ(row.RES_0[0], 3);  // 8/3
  EXPECT_EQ(row.RES_Y[0], 3);
  // O_T, ADD_OR, ADD_NO, VAL and TAG are means of C[1] ... C[5] over the tests. For example, O_T
  // from 1, 2, 2 gives 5/3, which rounds to 2.
  EXPECT_EQ(row.O_T, 2);     // 5/3
  EXPECT_EQ(row.ADD_OR, 1);  // 2/3
  EXPECT_EQ(row.ADD_NO, 1);  // 1.0
  EXPECT_EQ(row.VAL, 3);     // 8/3
  EXPECT_EQ(row.TAG, 4);     // 13/3
}

// An earlier stored row counts as one more sample in the RES_0, RES_1 and SEM means, but adds
// nothing to RES_X, RES_Y or NUM. RES_0[0] is (4 + 1) / 2 = 2.5, which rounds down to 2, and SEM
// is (5 + 1) / 2 = 3.
TEST(SessionRules, EarlierRowsJoinTheAveragesButNotXY) {
  TTestVectors t = MakeTest(4, {5, 3, 0, 0, 1, 6});
  TStoredVectors earlier;
  earlier.res0.assign(21, 1);
  earlier.res1.assign(21, 1);
  earlier.c = {1, 1, 0, 0, 1, 6};
  const TSessionRow row = TSessionRules::Combine({t}, {}, {earlier});
  EXPECT_EQ(row.NUM, 1);
  EXPECT_EQ(row.RES_0[0], 2);  // 2.5 rounds down
  EXPECT_EQ(row.RES_1[0], 2);
  EXPECT_EQ(row.RES_X[0], 4);
  EXPECT_EQ(row.RES_Y[0], 4);
  EXPECT_EQ(row.SEM, 3);
}

// Only four-value inputs get a class. In the table, 1 is rise, fall, level; 2 is fall, rise,
// level; 3 is rise, fall, rise; 4 is fall, rise, fall; 5 is rise, fall, fall; and 6 is fall, rise,
// rise. Flat, steadily rising and other shapes, three or five values, and an empty vector all give
// 0.
TEST(SessionRules, ShapeClasses) {
  struct TCase {
    std::vector<int> v;
    int cls;
  };
  const TCase cases[] = {
      {{1, 2, 1, 1}, 1}, {{2, 1, 2, 2}, 2}, {{1, 2, 1, 2}, 3},    {{2, 1, 2, 1}, 4},
      {{1, 2, 1, 0}, 5}, {{2, 1, 2, 3}, 6}, {{1, 1, 1, 1}, 0},    {{1, 2, 3, 4}, 0},
      {{1, 2, 2, 1}, 0}, {{1, 2, 1}, 0},    {{1, 2, 1, 1, 1}, 0}, {{}, 0},
  };
  for (const auto &c : cases) EXPECT_EQ(TSessionRules::ShapeClass(c.v), c.cls);
}

// Organ-state columns of three tests where only the given organ row carries data.
std::vector<TOrganStateColumns> Columns(const std::string &organ, std::array<int, 3> s,
                                        std::array<const char *, 3> partials, int firstDeviation = 5) {
  // Every test gets all 18 names in OrganNames order. Rows other than the chosen organ carry state
  // 0, partials "0,0,0,0," and code 5. Only the first test's row for the organ gets
  // firstDeviation, so a case can vary a single deviation code.
  std::vector<TOrganStateColumns> cols(3);
  for (int t = 0; t < 3; ++t) {
    for (int i = 0; i < 18; ++i) {
      const bool it = OrganNames[i] == organ;
      cols[t].names.push_back(OrganNames[i]);
      cols[t].stateNumbers.push_back(it ? s[t] : 0);
      cols[t].partials.push_back(it ? partials[t] : "0,0,0,0,");
      cols[t].deviationCodes.push_back(it && t == 0 ? firstDeviation : 5);
    }
  }
  return cols;
}

TEST(SessionRules, TrendRules) {
  // Partial coefficients of each shape class.
  const char *k0 = "1,1,1,1,";
  // Each string holds the same four values as the ShapeClass case of that class, so k1 ... k6
  // stand for classes 1 ... 6 and the level k0 for class 0.
  const char *k1 = "1,2,1,1,";
  const char *k2 = "2,1,2,2,";
  const char *k3 = "1,2,1,2,";
  const char *k4 = "2,1,2,1,";
  const char *k5 = "1,2,1,0,";
  const char *k6 = "2,1,2,3,";
  struct TCase {
    const char *organ;
    std::array<int, 3> s;
    std::array<const char *, 3> k;
    // The organ's X before the rules; n is the third argument of ApplyTrendRules, shown as N in
    // the trace.
    int x;
    int n;
    // The organ's X after the rules.
    int expected;
  };
  // The state numbers and classes of the three tests select the rule. For the bronchi, classes 0,
  // 3, 6 give 1, 2 or 3 as N is 0, 2 or 3, while classes 0, 1, 2 lower X from 4 to 3.
  const TCase cases[] = {
      // Bronchi: set, and lower when k2 = 3 and k3 = 6.
      {"Бронхи", {10, 14, 11}, {k0, k1, k2}, 4, 0, 3},
      {"Бронхи", {10, 14, 11}, {k0, k3, k6}, 4, 0, 1},
      {"Бронхи", {10, 14, 11}, {k0, k3, k6}, 4, 2, 2},
      {"Бронхи", {10, 14, 11}, {k0, k3, k6}, 4, 3, 3},
      {"Бронхи", {10, 11, 9}, {k0, k1, k2}, 4, 0, 4},   // s2 - s1 < 2
      {"Бронхи", {10, 14, 11}, {k0, k1, k2}, 2, 0, 2},  // X not above 2
      // Pancreas, both rows.
      {"Поджелудочная железа", {30, 20, 10}, {k1, k5, k0}, 4, 0, 3},
      {"Поджелудочная железа", {30, 20, 10}, {k3, k3, k0}, 4, 1, 1},
      {"Поджелудочная железа", {20, 20, 10}, {k0, k2, k6}, 5, 2, 2},
      {"Поджелудочная железа", {20, 20, 10}, {k0, k4, k6}, 5, 2, 3},
      // Thyroid: 20, 12, 20 with all classes 0 lowers only.
      {"Щитовидная железа", {20, 12, 20}, {k0, k0, k0}, 4, 3, 4},
      {"Щитовидная железа", {20, 12, 20}, {k0, k0, k0}, 4, 1, 1},
      {"Щитовидная железа", {20, 15, 20}, {k0, k0, k0}, 4, 1, 3},
      {"Щитовидная железа", {20, 25, 20}, {k2, k0, k2}, 4, 2, 2},
      {"Щитовидная железа", {20, 25, 20}, {k4, k0, k2}, 4, 2, 3},
      // Lungs, four rows.
      {"Лёгкие", {10, 20, 10}, {k1, k3, k0}, 5, 0, 1},
      {"Лёгкие", {10, 20, 10}, {k5, k3, k0}, 5, 0, 3},
      {"Лёгкие", {20, 10, 20}, {k3, k0, k1}, 4, 2, 2},
      {"Лёгкие", {20, 10, 10}, {k5, k0, k0}, 4, 0, 1},
      {"Лёгкие", {20, 10, 10}, {k1, k0, k0}, 4, 0, 3},
      {"Лёгкие", {15, 10, 10}, {k0, k2, k4}, 4, 1, 1},
      {"Лёгкие", {16, 10, 10}, {k0, k2, k4}, 4, 1, 4},  // s1 - s2 = 6
      // Organs without rules are left alone.
      {"Печень", {10, 20, 10}, {k1, k3, k0}, 5, 0, 5},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.organ << " " << c.s[0] << "," << c.s[1] << "," << c.s[2]
                                    << " X=" << c.x << " N=" << c.n);
    std::vector<int> x(21, 0);
    // The organ's position in OrganNames is its index in X; ApplyTrendRules changes x in place and
    // the check reads it back.
    int organ = 0;
    while (OrganNames[organ] != c.organ) ++organ;
    x[organ] = c.x;
    TSessionRules::ApplyTrendRules(x, Columns(c.organ, c.s, c.k), c.n);
    EXPECT_EQ(x[organ], c.expected);
  }
}

// Index 12 of X is the adrenal entry in this test. With the first test's deviation code 2, 3 or 4,
// X goes up by one from any start, even from -1 to 0. Codes 1 and 5 leave it as it was.
TEST(SessionRules, AdrenalRuleRaisesXWhateverItIs) {
  struct TCase {
    int code;
    int x;
    int expected;
  };
  const TCase cases[] = {{3, 1, 2}, {2, 5, 6}, {4, -1, 0}, {1, 1, 1}, {5, 3, 3}};
  for (const auto &c : cases) {
    std::vector<int> x(21, 0);
    x[12] = c.x;
    TSessionRules::ApplyTrendRules(
        x, Columns("Надпочечники", {1, 1, 1}, {"1,1,1,1,", "1,1,1,1,", "1,1,1,1,"}, c.code), 0);
    EXPECT_EQ(x[12], c.expected) << c.code;
  }
}

// Combine runs the trend rules only when it gets three tests. The same columns with code 3 leave
// RES_X[12] at 4 for two tests and raise it to 5 for three, with t1 reused as the third.
TEST(SessionRules, TrendRulesOnlyForThreeTests) {
  TTestVectors t1 = MakeTest(4, {3, 1, 0, 0, 1, 6});
  TTestVectors t2 = t1;
  auto cols = Columns("Надпочечники", {1, 1, 1}, {"1,1,1,1,", "1,1,1,1,", "1,1,1,1,"}, 3);
  EXPECT_EQ(TSessionRules::Combine({t1, t2}, cols, {}).RES_X[12], 4);
  EXPECT_EQ(TSessionRules::Combine({t1, t2, t1}, cols, {}).RES_X[12], 5);
}

// The table fixes the edge between 33 (code 5) and 34 (code 4). A negative value gives 1, as does
// 99 at the other end.
TEST(SessionRules, DeviationCodeOfTheMaximumDeviation) {
  // The maximum deviation is a risk value: its risk grade's code, kept inside 1 ... 5.
  const std::pair<int, int> cases[] = {{40, 4}, {-1, 1}, {0, 5}, {33, 5}, {34, 4}, {60, 3}, {70, 2}, {99, 1}};
  for (const auto &c : cases) EXPECT_EQ(TSessionRules::DeviationCode(c.first), c.second) << c.first;
}

// An empty list of tests throws instead of returning a row.
TEST(SessionRules, SessionWithoutTestsIsAnError) {
  EXPECT_THROW(TSessionRules::Combine({}, {}, {}), EEngineError);
}

}  // namespace
