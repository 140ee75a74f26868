// Speed of one whole test: four measurements from signals to codes, organ-state columns, semaphore and
// level (target: <= 5 ms median), and of the expert system alone.
#include "engine/SessionRules.h"
#include "engine/sarvo_core.h"
#include "tools/sample-series/SampleSignal.h"

#include <benchmark/benchmark.h>

namespace {

void BM_WholeTest(benchmark::State &state) {
  const TSignalArrays signals = MakeSyntheticSeries(7, 4);
  TSpectr::PrepareTransform();
  for (auto _ : state) {
    TSarvoCore core(GetSessionMode(), 0, 45);
    std::vector<int> res1;
    std::vector<int> res2;
    core.ProcessData(signals, res1, res2);
    const TOrganStateColumns columns = TSessionRules::OrganStateColumns(core);
    const TTestVectors v = TSessionRules::TestVectors(core, res1, res2, 45);
    benchmark::DoNotOptimize(v.C.data());
    benchmark::DoNotOptimize(columns.names.data());
  }
}
BENCHMARK(BM_WholeTest)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The expert system alone on ready measurements (spectra already computed).
void BM_ExpertOnly(benchmark::State &state) {
  const TSignalArrays signals = MakeSyntheticSeries(7, 4);
  for (auto _ : state) {
    state.PauseTiming();
    TMeasExpArray meases = GetSignalResult(signals);
    state.ResumeTiming();
    TExprtSys sys(std::move(meases), GetSessionMode(), 0, 45);
    sys.Process();
    auto rows = sys.GetCoeffs(TSarvoCore::OrganIds(), false);
    benchmark::DoNotOptimize(rows.data());
  }
}
BENCHMARK(BM_ExpertOnly)->Unit(benchmark::kMillisecond);

}  // namespace
