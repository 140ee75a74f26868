/*
 * Turns the tests of a session into one stored row. TestVectors packs each test's results and core
 * figures, and OrganStateColumns collects each organ's state, partial coefficients and deviation
 * code. Combine averages all tests, newest first, together with earlier stored rows. For exactly
 * three tests it then lets ApplyTrendRules adjust RES_X from the course of the three tests'
 * columns.
 */
#include "engine/SessionRules.h"

#include "engine/Collections.h"
#include "engine/EngineErrors.h"
#include "engine/Grades.h"
#include "engine/OrganNames.h"
#include "engine/SharedRoutines.h"
#include "engine/exprt_sys.h"
#include "engine/sarvo_core.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

// Organ indexes the trend rules name.
constexpr int kBronchi = 5;
constexpr int kLungs = 6;
constexpr int kPancreas = 10;
constexpr int kThyroid = 11;
constexpr int kAdrenals = 12;

// Shape classes 1, 3 and 5 start by rising and then fall; InD covers 2, 4 and 6, which start by
// falling and then rise.
bool InU(int k) { return k == 1 || k == 3 || k == 5; }

bool InD(int k) { return k == 2 || k == 4 || k == 6; }

// Exact match against OrganNames; -1 when the name is not found, a row ApplyTrendRules then skips.
int OrganIndexOf(const std::string &name) {
  for (int i = 0; i < TSessionRules::OrganCount; ++i)
    if (OrganNames[i] == name) return i;
  return -1;
}

// Mean of entry i over the vectors, in single precision as the stored results were made.
float Mean(const std::vector<const std::vector<int> *> &vectors, size_t i) {
  float sum = 0;
  int n = 0;
  for (const auto *v : vectors) {
    // A vector too short for entry i is left out of the count; with no vector counted the mean is
    // 0.
    if (i < v->size()) {
      sum += static_cast<float>((*v)[i]);
      ++n;
    }
  }
  return n > 0 ? sum / static_cast<float>(n) : 0.0f;
}

// Averages every entry whose value in the newest vector (the first) is not -1.
std::vector<int> Average(const std::vector<const std::vector<int> *> &vectors) {
  // The newest vector fixes the output length and which entries stay -1.
  std::vector<int> out = *vectors.front();
  for (size_t i = 0; i < out.size(); ++i)
    if (out[i] != -1) out[i] = TSessionRules::RoundR2(Mean(vectors, i));
  return out;
}

}  // namespace

int TSessionRules::RoundR2(float mean) {
  const double value = mean;
  const double whole = std::trunc(value);
  // The fractional part in hundredths, rounded half to even.
  const double cents = std::nearbyint((value - whole) * 100.0);
  // Only a fraction above 50 hundredths rounds up: 2.51 gives 3, while 2.5 and 2.499 (49.9
  // hundredths rounded to 50) give 2.
  return static_cast<int>(whole) + (cents > 50.0 ? 1 : 0);
}

int TSessionRules::RoundSem(float mean, int firstOT) {
  int sem = static_cast<int>(RoundValue(mean));
  // Example: a mean of 3.6 with firstOT 6 rounds to 4 and is lowered to 3; a mean of 3.2 with
  // firstOT 9 meets neither condition and stays 3.
  if ((mean > 3.5f && firstOT >= 6) || (mean <= 3.0f && firstOT >= 8)) sem -= 1;
  return sem;
}

// Classifies four values by the directions of their three steps; {1, 3, 2, 2} rises, falls and
// stays, which is class 1. Any other length or pattern, for example all values equal, gives 0.
int TSessionRules::ShapeClass(const std::vector<int> &v) {
  if (v.size() != 4) return 0;
  auto dir = [](int a, int b) { return b > a ? 1 : (b < a ? -1 : 0); };
  const int d1 = dir(v[0], v[1]);
  const int d2 = dir(v[1], v[2]);
  const int d3 = dir(v[2], v[3]);
  struct TShape {
    int cls;
    int d1;
    int d2;
    int d3;
  };
  static const TShape kShapes[] = {
      {1, 1, -1, 0}, {2, -1, 1, 0}, {3, 1, -1, 1}, {4, -1, 1, -1}, {5, 1, -1, -1}, {6, -1, 1, 1},
  };
  for (const auto &s : kShapes)
    if (s.d1 == d1 && s.d2 == d2 && s.d3 == d3) return s.cls;
  return 0;
}

TOrganStateColumns TSessionRules::OrganStateColumns(TSarvoCore &core) {
  TOrganStateColumns cols;
  // One row per evaluated organ entry, in EvaluateRows order; the four vectors stay parallel and
  // are indexed by the same row.
  for (const TEntryEvaluation &row : core.EvaluateRows(TSarvoCore::OrganIds())) {
    cols.stateNumbers.push_back(row.stateNumber);
    cols.partials.push_back(row.entry->partialCoeff);
    cols.names.push_back(row.entry->name);
    cols.deviationCodes.push_back(DeviationCode(row.maxDeviation));
  }
  return cols;
}

int TSessionRules::DeviationCode(int maxDeviation) {
  return FixInt(GetCode2ByColor(GetColor2ByCoeff(maxDeviation)));
}

TTestVectors TSessionRules::TestVectors(TSarvoCore &core, const std::vector<int> &res1,
                                        const std::vector<int> &res2, int age) {
  TTestVectors t;
  t.A = res1;
  t.B = res2;
  uint8_t resOrgan = 0;
  uint8_t resNos = 0;
  core.GetAdditionalData(resOrgan, resNos);
  const int sem = core.Calculatesemaphore(100);
  const int sum12 = core.GetSumOneTwo();
  const TOverallLevel overall = GetOverallLevel(sum12, resOrgan, resNos, age);
  // The six figures are in the order Combine reads them back: semaphore, sum, the two bytes from
  // GetAdditionalData, and the overall code and level.
  t.C = {sem, sum12, resOrgan, resNos, overall.code, overall.level};
  t.X = t.B;
  t.Y = t.A;
  return t;
}

void TSessionRules::ApplyTrendRules(std::vector<int> &X, const std::vector<TOrganStateColumns> &columns,
                                    int N) {
  // Expects one column set per test, in test order; rows beyond the shortest name list are
  // ignored.
  if (columns.size() != 3) return;
  const auto &c1 = columns[0];
  const auto &c2 = columns[1];
  const auto &c3 = columns[2];
  const size_t rows = std::min({c1.names.size(), c2.names.size(), c3.names.size()});
  for (size_t r = 0; r < rows; ++r) {
    const int organ = OrganIndexOf(c1.names[r]);
    if (organ < 0 || organ >= static_cast<int>(X.size())) continue;
    // The adrenals use only the first test's deviation code and are raised by one unless that code
    // is 1 or 5, whatever their current value.
    if (organ == kAdrenals) {
      const int code = c1.deviationCodes[r];
      if (code != 1 && code != 5) X[organ] += 1;
      continue;
    }
    if (X[organ] <= 2) continue;
    const int s1 = c1.stateNumbers[r];
    const int s2 = c2.stateNumbers[r];
    const int s3 = c3.stateNumbers[r];
    const int k1 = ShapeClass(TIntegerList::GetIntFromString(c1.partials[r], ','));
    const int k2 = ShapeClass(TIntegerList::GetIntFromString(c2.partials[r], ','));
    const int k3 = ShapeClass(TIntegerList::GetIntFromString(c3.partials[r], ','));
    bool set = false;
    bool lower = false;
    switch (organ) {
      case kBronchi:
        if (s1 < s2 && s2 > s3 && s2 - s1 >= 2 && s2 - s3 >= 2 && k1 == 0 && InU(k2) && InD(k3)) {
          set = true;
          lower = k2 == 3 && k3 == 6;
        }
        break;
      case kPancreas:
        if (s1 > s2 && s2 > s3 && InU(k1) && InU(k2) && k3 == 0) {
          set = true;
          lower = k1 == 3 && k2 == 3;
        } else if (s1 >= s2 && s2 > s3 && k1 == 0 && InD(k2) && InD(k3)) {
          set = true;
          lower = k2 == 2 && k3 == 6;
        }
        break;
      case kThyroid:
        if (s1 > s2 && s2 < s3 && s1 == s3 && k1 == 0 && k2 == 0 && k3 == 0) {
          // Here lowering replaces setting.
          lower = s1 - s2 >= 6 && s1 - s2 <= 10;
          set = !lower;
        } else if (s1 < s2 && s2 > s3 && s1 == s3 && InD(k1) && k2 == 0 && InD(k3)) {
          set = true;
          lower = k1 == 2 && k3 == 2;
        }
        break;
      case kLungs:
        if (s1 < s2 && s2 > s3 && InU(k1) && InU(k2) && k3 == 0) {
          set = true;
          lower = k1 == 1 && k2 == 3;
        } else if (s1 > s2 && s2 < s3 && InU(k1) && k2 == 0 && InU(k3)) {
          set = true;
          lower = k1 == 3 && k3 == 1;
        } else if (s1 > s2 && s2 == s3 && InU(k1) && k2 == 0 && k3 == 0) {
          set = true;
          lower = k1 == 5;
        } else if (s1 > s2 && s2 == s3 && (s1 - s2 == 4 || s1 - s2 == 5) && k1 == 0 && InD(k2) && InD(k3)) {
          set = true;
          lower = k2 == 2 && k3 == 4;
        }
        break;
      default: break;
    }
    // set makes the value 3; lower then replaces it with 1 for N 0 or 1, or with 2 for N 2, and
    // leaves the set value for a larger N. Example: bronchi with states 2, 5, 3 and shapes 0, 3, 6
    // are set and lowered, giving 1 when N is 1. In the first thyroid case nothing is set when
    // lowering applies.
    if (set) X[organ] = 3;
    if (lower) {
      if (N == 0 || N == 1)
        X[organ] = 1;
      else if (N == 2)
        X[organ] = 2;
    }
  }
}

TSessionRow TSessionRules::Combine(const std::vector<TTestVectors> &tests,
                                   const std::vector<TOrganStateColumns> &columns,
                                   const std::vector<TStoredVectors> &earlier) {
  if (tests.empty()) throw EEngineError("Сеанс без тестов не даёт результата");
  // Newest first: the last test, the tests before it, then the earlier stored rows.
  std::vector<const std::vector<int> *> a;
  std::vector<const std::vector<int> *> b;
  std::vector<const std::vector<int> *> c;
  std::vector<const std::vector<int> *> x;
  std::vector<const std::vector<int> *> y;
  // Going through the tests in reverse puts the last test first, so its -1 entries stay -1 in
  // every average; earlier rows feed only RES_0, RES_1 and the C figures.
  for (auto it = tests.rbegin(); it != tests.rend(); ++it) {
    a.push_back(&it->A);
    b.push_back(&it->B);
    c.push_back(&it->C);
    x.push_back(&it->X);
    y.push_back(&it->Y);
  }
  for (const auto &row : earlier) {
    a.push_back(&row.res0);
    b.push_back(&row.res1);
    c.push_back(&row.c);
  }
  TSessionRow out;
  out.NUM = static_cast<int>(tests.size());
  out.RES_0 = Average(a);
  out.RES_1 = Average(b);
  out.RES_X = Average(x);
  out.RES_Y = Average(y);
  std::vector<int> C = Average(c);
  // The session's first test decides the SEM correction.
  const auto &last = tests.back().C;
  const int firstOT = tests.front().C.size() > 1 ? tests.front().C[1] : 0;
  // firstOT is the sum from the first test's C. SEM is recomputed from the mean over every C only
  // when the last test has a semaphore, and the resize pads a short C with zeros.
  if (!last.empty() && last[0] != -1) C[0] = RoundSem(Mean(c, 0), firstOT);
  C.resize(6, 0);
  out.SEM = C[0];
  out.O_T = C[1];
  out.ADD_OR = C[2];
  out.ADD_NO = C[3];
  out.VAL = C[4];
  out.TAG = C[5];
  if (tests.size() == 3) ApplyTrendRules(out.RES_X, columns, out.ADD_NO);
  return out;
}
