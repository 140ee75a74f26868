/*
 * Runs the analysis of one test on the facade, in the order the steps depend on, and gathers every
 * outcome into one TTestResult. The signal overload only converts the recorded series with
 * GetSignalResult and delegates to the first overload.
 */
#include "engine/TestAnalysis.h"

#include "engine/exprt_sys.h"
#include "engine/sarvo_core.h"

TTestResult AnalyseTest(TSarvoCore &core, TMeasExpArray meases, int age) {
  TTestResult r;
  r.processText = core.ProcessMeasurements(std::move(meases));
  core.BuildCodeArrays(r.res1, r.res2);
  core.FillMatrix(r.matrix, TSarvoCore::OrganIds(), false);
  r.columns = TSessionRules::OrganStateColumns(core);
  r.vectors = TSessionRules::TestVectors(core, r.res1, r.res2, age);
  // The device was asked when the codes were formed; asking again reuses its answer.
  r.deviceOk = core.GetAdditionalData(r.resOrgan, r.resNos);
  r.deviceExchanges = core.ExpSys()->DeviceExchanges();
  const std::vector<int> &c = r.vectors.C;
  // Semaphore and organ count are read from C, the first two values TestVectors put there, and are
  // not computed again.
  r.semaphore = c[0];
  r.sum12 = c[1];
  r.overall = GetOverallLevel(r.sum12, r.resOrgan, r.resNos, age);
  return r;
}

TTestResult AnalyseTest(TSarvoCore &core, const TSignalArrays &series, int age) {
  return AnalyseTest(core, GetSignalResult(series), age);
}
