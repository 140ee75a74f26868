// The one-call analysis of a test: the same values as the steps one by one, one device exchange.
#include "engine/Grades.h"
#include "engine/SessionRules.h"
#include "engine/TestAnalysis.h"
#include "engine/sarvo_core.h"
#include "tests/engine/TestSignals.h"

#include <gtest/gtest.h>

namespace {

// A device that answers (or stays silent) and counts the exchanges.
class TCountingDevice : public IDeviceFunction {
public:
  TCountingDevice(bool answers, uint8_t resOrgan, uint8_t resNos)
      : FAnswers(answers), FResOrgan(resOrgan), FResNos(resNos) {}
  // Counts every call and records the payload size, whether it answers or not. A silent device
  // returns false and leaves res1 and res2 untouched.
  bool DeviceFuncion(const std::vector<uint8_t> &data, uint8_t &res1, uint8_t &res2) override {
    ++exchanges;
    payloadSize = data.size();
    if (!FAnswers) return false;
    res1 = FResOrgan;
    res2 = FResNos;
    return true;
  }
  bool Connected() const override { return true; }
  int exchanges = 0;
  size_t payloadSize = 0;

private:
  bool FAnswers;
  uint8_t FResOrgan;
  uint8_t FResNos;
};

// AnalyseTest must talk to the device exactly once, send a payload of TExprtSys::PayloadSize
// bytes, and report the two returned bytes as resOrgan and resNos.
TEST(TestAnalysis, SameValuesAsTheStepsOneByOneAndOneDeviceExchange) {
  const TSignalArrays signals = testsignals::Series(41, 4);
  const int age = 52;
  TCountingDevice device(true, 1, 2);
  TSarvoCore core(GetSessionMode(), kSexFemale, age, &device);
  const TTestResult r = AnalyseTest(core, signals, age);
  EXPECT_EQ(device.exchanges, 1);
  EXPECT_EQ(r.deviceExchanges, 1);
  EXPECT_EQ(device.payloadSize, size_t(TExprtSys::PayloadSize));
  EXPECT_TRUE(r.deviceOk);
  EXPECT_EQ(r.resOrgan, 1);
  EXPECT_EQ(r.resNos, 2);

  // The steps one by one on a second facade give the same values.
  TCountingDevice same(true, 1, 2);
  TSarvoCore steps(GetSessionMode(), kSexFemale, age, &same);
  std::vector<int> res1;
  std::vector<int> res2;
  const std::string text = steps.ProcessData(signals, res1, res2);
  TGridView matrix;
  steps.FillMatrix(matrix, TSarvoCore::OrganIds(), false);
  const TOrganStateColumns columns = TSessionRules::OrganStateColumns(steps);
  const TTestVectors v = TSessionRules::TestVectors(steps, res1, res2, age);
  EXPECT_EQ(r.processText, text);
  EXPECT_EQ(r.res1, res1);
  EXPECT_EQ(r.res2, res2);
  EXPECT_EQ(r.matrix.Rows(), matrix.Rows());
  EXPECT_EQ(r.columns.names, columns.names);
  EXPECT_EQ(r.columns.partials, columns.partials);
  EXPECT_EQ(r.columns.stateNumbers, columns.stateNumbers);
  EXPECT_EQ(r.columns.deviationCodes, columns.deviationCodes);
  EXPECT_EQ(r.vectors.A, v.A);
  EXPECT_EQ(r.vectors.B, v.B);
  EXPECT_EQ(r.vectors.C, v.C);
  EXPECT_EQ(r.vectors.X, res2);
  EXPECT_EQ(r.vectors.Y, res1);
  // Calculatesemaphore gets 100 here, and GetOverallLevel takes sum12, the two device bytes and
  // the age.
  EXPECT_EQ(r.semaphore, steps.Calculatesemaphore(100));
  EXPECT_EQ(r.sum12, steps.GetSumOneTwo());
  const TOverallLevel overall = GetOverallLevel(r.sum12, 1, 2, age);
  EXPECT_EQ(r.overall.code, overall.code);
  EXPECT_EQ(r.overall.level, overall.level);
  // C is laid out as semaphore, sum12, the two device bytes, then the overall code and level.
  EXPECT_EQ(r.vectors.C, (std::vector<int>{r.semaphore, r.sum12, 1, 2, overall.code, overall.level}));
  // The facade keeps the analysis for further views.
  EXPECT_EQ(core.GetCoeffs(TSarvoCore::OrganIds(), false).size(),
            steps.GetCoeffs(TSarvoCore::OrganIds(), false).size());
  EXPECT_EQ(device.exchanges, 1);
}

// A silent device is still asked once; the two correction bytes in C stay 0 and the level in C[5]
// is 6. A core built without a device makes no exchange and gives the same C and res1.
TEST(TestAnalysis, SilentOrMissingDeviceLeavesTheCorrectionBytesAtZero) {
  const TSignalArrays signals = testsignals::Series(42, 4);
  TCountingDevice silent(false, 1, 1);
  TSarvoCore withSilent(GetSessionMode(), kSexMale, 30, &silent);
  const TTestResult a = AnalyseTest(withSilent, signals, 30);
  EXPECT_EQ(silent.exchanges, 1);
  EXPECT_FALSE(a.deviceOk);
  EXPECT_EQ(a.vectors.C[2], 0);
  EXPECT_EQ(a.vectors.C[3], 0);
  EXPECT_EQ(a.vectors.C[5], 6);  // no device answer: level 6

  TSarvoCore without(GetSessionMode(), kSexMale, 30);
  const TTestResult b = AnalyseTest(without, signals, 30);
  EXPECT_EQ(b.deviceExchanges, 0);
  EXPECT_FALSE(b.deviceOk);
  EXPECT_EQ(b.vectors.C, a.vectors.C);
  EXPECT_EQ(b.res1, a.res1);
}

}  // namespace
