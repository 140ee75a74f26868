// The analysis facade: the same samples give the same results from every input; code arrays;
// errors leave no result behind; a whole session from generated tests.
#include "engine/EngineErrors.h"
#include "engine/Grades.h"
#include "engine/OrganNames.h"
#include "engine/SessionRules.h"
#include "engine/sarvo_core.h"

#include "tests/engine/TempDir.h"
#include "tests/engine/TestSignals.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

// Everything one analysis reports.
struct TOutcome {
  // Checks TSarvoCore on generated signals. After an analysis, Outcome collects everything the
  // core reports: code arrays, organ matrix, semaphore, sum and expert-system payload. ExpectSame
  // then compares analyses fed in through different entry points. A failed analysis must leave the
  // core with no result, while an empty signal list repeats the current one. The session test
  // passes three analyses through TSessionRules and checks the combined row.
  std::string text;
  std::vector<int> res1;
  std::vector<int> res2;
  std::vector<std::vector<std::string>> matrix;
  int semaphore = 0;
  int sum12 = 0;
  std::vector<uint8_t> payload;
};

// Must follow a successful analysis, since after a failure ExpSys() is null.
TOutcome Outcome(TSarvoCore &core, const std::string &text) {
  TOutcome o;
  o.text = text;
  core.BuildCodeArrays(o.res1, o.res2);
  TGridView grid;
  core.FillMatrix(grid, TSarvoCore::OrganIds(), false);
  o.matrix = grid.Rows();
  o.semaphore = core.Calculatesemaphore(100);
  o.sum12 = core.GetSumOneTwo();
  o.payload = core.ExpSys()->AdditionalDataPayload();
  return o;
}

void ExpectSame(const TOutcome &a, const TOutcome &b) {
  EXPECT_EQ(a.text, b.text);
  EXPECT_EQ(a.res1, b.res1);
  EXPECT_EQ(a.res2, b.res2);
  EXPECT_EQ(a.matrix, b.matrix);
  EXPECT_EQ(a.semaphore, b.semaphore);
  EXPECT_EQ(a.sum12, b.sum12);
  EXPECT_EQ(a.payload, b.payload);
}

TEST(SarvoCore, SeriesGivesTheSameResultFromFileStoredTextAndSignals) {
  TTempDir dir;
  // The same four measurements take four paths: a measurement file, its stored-text form, the
  // arrays themselves, and the debug array path with views.
  const TSignalArrays signals = testsignals::Series(11, 4, 1500);
  const std::string file = dir.File("test.brt3");
  WriteMeasureFile(file, signals);

  TSarvoCore fromFile(GetSessionMode(), 1, 40);
  const TOutcome a = Outcome(fromFile, fromFile.ProcessByFileWithMutipleFiesDebug(file, nullptr, nullptr));

  TSarvoCore fromText(GetSessionMode(), 1, 40);
  std::vector<int> r1;
  std::vector<int> r2;
  // The string overload also returns the code arrays through r1 and r2, and they must match what
  // BuildCodeArrays gives afterwards.
  const std::string text = fromText.ProcessData(MakeStoredText(signals), r1, r2);
  const TOutcome b = Outcome(fromText, text);
  EXPECT_EQ(r1, b.res1);
  EXPECT_EQ(r2, b.res2);

  TSarvoCore fromSignals(GetSessionMode(), 1, 40);
  const TOutcome c = Outcome(fromSignals, fromSignals.ProcessData(signals, r1, r2));

  TSarvoCore fromArrays(GetSessionMode(), 1, 40);
  TGridView grid;
  TChartView chart;
  const TOutcome d = Outcome(fromArrays, fromArrays.ProcessByArrayDataDebug(signals, &grid, &chart));
  EXPECT_EQ(grid.RowCount(), 4);
  // The signal grid has one row per measurement and one column per sample, so each measurement has
  // at least 65536 samples.
  EXPECT_EQ(grid.Cell(3, 65535), std::to_string(signals[3][65535]));

  ExpectSame(a, b);
  ExpectSame(a, c);
  ExpectSame(a, d);
  EXPECT_EQ(fromFile.MeasNum(), 4);
  // One code per organ, for the 21 entries of OrganNames.
  EXPECT_EQ(a.res1.size(), 21u);
}

TEST(SarvoCore, SingleMeasurementFromFileAndSamples) {
  TTempDir dir;
  const TSignalArrays signals = testsignals::Series(12, 1, 3000);
  const std::string file = dir.File("one.brt2");
  WriteMeasureFile(file, signals);
  TSarvoCore fromFile(GetExprtSysMode(TExprtSysModeControls{}), 0, 30);
  TGridView signalGrid;
  // A single-measurement file and the raw samples of that measurement must agree; the debug grid
  // shows the samples in row 0.
  const TOutcome a = Outcome(fromFile, fromFile.ProcessByFileDebug(file, &signalGrid, nullptr));
  TSarvoCore fromSamples(GetExprtSysMode(TExprtSysModeControls{}), 0, 30);
  const std::vector<uint16_t> samples(signals[0].begin(), signals[0].end());
  const TOutcome b = Outcome(fromSamples, fromSamples.ProcessByDataDebug(samples, nullptr, nullptr));
  ExpectSame(a, b);
  EXPECT_EQ(signalGrid.Cell(0, 10), std::to_string(samples[10]));
}

TEST(SarvoCore, FailuresLeaveNoResult) {
  TTempDir dir;
  const std::string bad = dir.File("bad.brt3");
  // The data line holds characters that are not hexadecimal.
  std::ofstream(bad) << "ADC: 12\r\nDATA:\r\nh0001hZZZZ\r\n";
  const TSignalArray flat{};

  struct TCase {
    const char *what;
    std::function<void(TSarvoCore &)> run;
  };
  const TCase cases[] = {
      {"missing file",
       [&](TSarvoCore &c) { c.ProcessByFileWithMutipleFiesDebug(dir.File("none.brt3"), nullptr, nullptr); }},
      {"not hexadecimal", [&](TSarvoCore &c) { c.ProcessByFileWithMutipleFiesDebug(bad, nullptr, nullptr); }},
      {"stored text not hexadecimal", [&](TSarvoCore &c) { c.ProcessData(std::string("0001ZZZZ")); }},
      {"constant signal (zero spectrum)",
       [&](TSarvoCore &c) {
         std::vector<int> r1;
         std::vector<int> r2;
         c.ProcessData(TSignalArrays{flat}, r1, r2);
       }},
  };
  // Each case starts from a core that already holds a good analysis, so the failure is seen to
  // discard it too.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    TSarvoCore core(GetSessionMode(), 0, 30);
    std::vector<int> r1;
    std::vector<int> r2;
    core.ProcessData(testsignals::Series(13, 1), r1, r2);  // an earlier analysis
    EXPECT_THROW(c.run(core), EEngineError);
    EXPECT_EQ(core.ExpSys(), nullptr);
    EXPECT_THROW(core.MeasNum(), EEngineError);
    // With no analysis left, an empty signal list has nothing to reuse and throws.
    EXPECT_THROW(core.ProcessData(TSignalArrays{}, r1, r2), EEngineError);
  }
}

TEST(SarvoCore, EmptySignalListReusesTheCurrentAnalysis) {
  TSarvoCore core(GetSessionMode(), 0, 30);
  std::vector<int> r1;
  std::vector<int> r2;
  std::vector<int> e1;
  std::vector<int> e2;
  const std::string text = core.ProcessData(testsignals::Series(14, 2), r1, r2);
  // An empty list reports the analysis already held: the same text and the same code arrays.
  EXPECT_EQ(core.ProcessData(TSignalArrays{}, e1, e2), text);
  EXPECT_EQ(e1, r1);
  EXPECT_EQ(e2, r2);
}

struct TArrayCase {
  const char *what;
  int sex;
  int age;
  bool ageCondition;
  std::vector<int> absent;  // -1 in both arrays
  std::vector<int> noRisk;  // Res2 = 0 (no risk entry of the organ applies at that age)
};

TEST(SarvoCore, CodeArrays) {
  const TArrayCase cases[] = {
      {"boy of 10", 0, 10, false, {16, 17}, {2, 8, 15}},
      {"child of 2", 0, 2, false, {16, 17, 18, 19, 20}, {1, 2, 3, 4, 8, 10, 11, 15}},
      {"child of 2, no age limits", 0, 2, true, {16, 17}, {}},
      {"woman of 40", 1, 40, false, {15}, {}},
      {"girl of 12", 1, 12, false, {15}, {2, 8, 16}},
  };
  const TSignalArrays signals = testsignals::Series(15, 4);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    TExpMode mode = GetSessionMode();
    mode.ageCondition = c.ageCondition;
    TSarvoCore core(mode, c.sex, c.age);
    std::vector<int> r1;
    std::vector<int> r2;
    core.ProcessData(signals, r1, r2);
    ASSERT_EQ(r1.size(), 21u);
    ASSERT_EQ(r2.size(), 21u);
    auto in = [](const std::vector<int> &v, int i) { return std::find(v.begin(), v.end(), i) != v.end(); };
    for (int i = 0; i < 21; ++i) {
      SCOPED_TRACE(i);
      if (in(c.absent, i)) {
        EXPECT_EQ(r1[i], -1);
        EXPECT_EQ(r2[i], -1);
        continue;
      }
      EXPECT_GE(r1[i], 1);
      EXPECT_LE(r1[i], 5);
      // Psycho-emotional organs, 18 and up, never get a risk code.
      if (i >= 18)
        EXPECT_EQ(r2[i], -1);
      else if (in(c.noRisk, i))
        EXPECT_EQ(r2[i], 0);
      else {
        EXPECT_GE(r2[i], 1);
        EXPECT_LE(r2[i], 5);
      }
    }
  }
}

TEST(SarvoCore, SessionOfThreeGeneratedTests) {
  const int age = 35;
  std::vector<TTestVectors> tests;
  std::vector<TOrganStateColumns> columns;
  for (int t = 0; t < 3; ++t) {
    TSarvoCore core(GetSessionMode(), 0, age);
    std::vector<int> r1;
    std::vector<int> r2;
    core.ProcessData(testsignals::Series(20 + t, 4), r1, r2);
    TGridView matrix;
    core.FillMatrix(matrix, TSarvoCore::OrganIds(), false);
    // Columns and test vectors come from the same core that filled the matrix.
    columns.push_back(TSessionRules::OrganStateColumns(core));
    tests.push_back(TSessionRules::TestVectors(core, r1, r2, age));
    // The columns are what the organ matrix shows, row by row.
    const TOrganStateColumns &cols = columns.back();
    // The matrix has two rows above the organ rows.
    ASSERT_EQ(static_cast<int>(cols.names.size()), matrix.RowCount() - 2);
    for (size_t i = 0; i < cols.names.size(); ++i) {
      const int row = static_cast<int>(i) + 2;
      EXPECT_EQ(cols.names[i], matrix.Cell(row, 0));
      // The state number is read from column 2, the deviation code from column 5, and the partials
      // from column 7.
      EXPECT_EQ(cols.stateNumbers[i], GetSarvoCoeffFromCell(matrix.Cell(row, 2)));
      EXPECT_EQ(cols.deviationCodes[i], TSessionRules::DeviationCode(std::stoi(matrix.Cell(row, 5))));
      EXPECT_EQ(cols.partials[i], matrix.Cell(row, 7));
    }
    // Matrix rows follow the organ order for the organs the trend rules name.
    for (int i = 0; i <= 12; ++i) EXPECT_EQ(cols.names[i], OrganNames[i]);
    // Four measurements give four values in the first organ's partial list.
    EXPECT_EQ(TIntegerList::GetIntFromString(columns.back().partials[0], ',').size(), 4u);
    const auto &c = tests.back().C;
    ASSERT_EQ(c.size(), 6u);
    EXPECT_EQ(c[2], 0);  // no device
    EXPECT_EQ(c[3], 0);
    EXPECT_EQ(c[4], 1);  // rule 1: red
    EXPECT_EQ(c[5], 6);
    // C[0] is the semaphore at 100; X is the second code array and Y the first.
    EXPECT_EQ(c[0], core.Calculatesemaphore(100));
    EXPECT_EQ(tests.back().X, r2);
    EXPECT_EQ(tests.back().Y, r1);
  }
  // After combining, NUM counts the three tests and TAG equals their C[5]. The -1 positions of
  // RES_0 and RES_X follow A and X of the last test.
  const TSessionRow row = TSessionRules::Combine(tests, columns, {});
  EXPECT_EQ(row.NUM, 3);
  EXPECT_EQ(row.ADD_OR, 0);
  EXPECT_EQ(row.VAL, 1);
  EXPECT_EQ(row.TAG, 6);
  ASSERT_EQ(row.RES_0.size(), 21u);
  for (int i = 0; i < 21; ++i) {
    EXPECT_EQ(row.RES_0[i] == -1, tests[2].A[i] == -1) << i;
    EXPECT_EQ(row.RES_X[i] == -1, tests[2].X[i] == -1) << i;
  }
}

}  // namespace

namespace {

TEST(SarvoCore, ForwardedViews) {
  TSarvoCore core(GetExprtSysMode(TExprtSysModeControls{}), 1, 30);
  TGridView grid;
  TChartView chart;
  // No analysis has run yet, so the views cannot be filled.
  EXPECT_THROW(core.FillSpectr(grid, chart), EEngineError);
  core.ProcessByArrayDataDebug(testsignals::Series(16, 2), nullptr, nullptr);
  core.FillSpectr(grid, chart);
  // 1001 columns, one per spectrum point, with a chart of as many points; two measurements give
  // three rows.
  EXPECT_EQ(grid.ColCount(), 1001);
  EXPECT_EQ(grid.RowCount(), 3);
  EXPECT_TRUE(chart.visible);
  EXPECT_EQ(chart.points.size(), 1001u);
  TGridView delts;
  core.FillDelts(delts);
  EXPECT_EQ(delts.RowCount(), 3);
  std::vector<TNoslFreqRow> freqs;
  core.FillNoslFreq(freqs);
  EXPECT_FALSE(freqs.empty());
  TGridView results;
  core.FillResultTbl(results);
  EXPECT_GT(results.RowCount(), 1);
  // Releasing the expert system leaves the core without a result, so accessors throw again.
  core.FreeExpSys();
  EXPECT_EQ(core.ExpSys(), nullptr);
  EXPECT_THROW(core.GetSumOneTwo(), EEngineError);
}

}  // namespace
