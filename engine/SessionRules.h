// Result vectors of one test and their combination into the stored result of a session.
#pragma once

#include <string>
#include <vector>

class TSarvoCore;

// The vectors of one test. C holds SEM, O_T, ADD_OR, ADD_NO, VAL, TAG.
struct TTestVectors {
  std::vector<int> A;  // state codes (21, -1 where not applicable)
  std::vector<int> B;  // risk codes (21)
  std::vector<int> C;  // 6 values
  std::vector<int> X;  // copy of B
  std::vector<int> Y;  // copy of A
};

// The four organ-state columns of one test, one entry per organ row of the organ matrix (FillMatrix of
// the ids 0 ... 70 without psych), in its order.
struct TOrganStateColumns {
  std::vector<int> stateNumbers;      // the number of the functional-state cell
  std::vector<std::string> partials;  // comma-separated partial coefficients, as calculated
  std::vector<std::string> names;     // organ names
  std::vector<int> deviationCodes;    // code of the maximum deviation (DeviationCode)
};

// An earlier stored result taken into the averages (RES_0_*, RES_1_*, SEM .. TAG).
struct TStoredVectors {
  std::vector<int> res0;  // 21
  std::vector<int> res1;  // 21
  std::vector<int> c;     // 6
};

// The combined row of a session (the values of one MEASURES row).
struct TSessionRow {
  int NUM = 0;
  int SEM = 0;
  int O_T = 0;
  int ADD_OR = 0;
  int ADD_NO = 0;
  int VAL = 0;
  int TAG = 0;
  std::vector<int> RES_0;  // A
  std::vector<int> RES_1;  // B
  std::vector<int> RES_X;  // X after the trend rules
  std::vector<int> RES_Y;  // Y
};

class TSessionRules {
public:
  static constexpr int OrganCount = 21;

  // The organ-state columns of the test the facade processed (EEngineError when it processed none).
  static TOrganStateColumns OrganStateColumns(TSarvoCore &core);
  // Code 1 ... 5 of an organ's maximum deviation: its risk grade's code.
  static int DeviationCode(int maxDeviation);

  // The vectors of a processed test: A and B are the facade's code arrays; the device function
  // is asked through the facade, the overall level uses age.
  static TTestVectors TestVectors(TSarvoCore &core, const std::vector<int> &res1,
                                  const std::vector<int> &res2, int age);

  // Combines the tests of a session (first test first) with the earlier stored rows (newest
  // first; none for a three-test session). columns holds the organ-state columns of the tests
  // (first test first) and is used only when there are three tests.
  static TSessionRow Combine(const std::vector<TTestVectors> &tests,
                             const std::vector<TOrganStateColumns> &columns,
                             const std::vector<TStoredVectors> &earlier);

  // Rounding of the averages: truncation, plus 1 when the fractional part rounded to two
  // decimals (halves to even) is above 0.5.
  static int RoundR2(float mean);
  // SEM of the session: RoundValue of the mean, lowered by 1 for many organs at risk in the
  // first test.
  static int RoundSem(float mean, int firstOT);
  // Shape class 0..6 of a list of partial coefficients (four values; other lengths give 0).
  static int ShapeClass(const std::vector<int> &values);
  // The trend rules of three tests on the combined X; N is the combined ADD_NO.
  static void ApplyTrendRules(std::vector<int> &X, const std::vector<TOrganStateColumns> &columns, int N);
};
