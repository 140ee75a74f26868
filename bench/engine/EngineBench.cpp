// Reading a 4-measurement .brt3 and computing its spectra and main delta sets (target: <= 3 ms median).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/MeasText.h"
#include "engine/meas_exp.h"
#include "tools/sample-series/SampleSignal.h"

namespace {

// A generated series file, written once per process into the temp folder.
class TSeriesFile {
public:
  TSeriesFile() {
    // The process id in the name keeps benchmark processes running at the same time from sharing
    // one file.
    FPath = (std::filesystem::temp_directory_path() / ("sarvo-bench-" + std::to_string(getpid()) + ".brt3"))
                .string();
    FSeries = MakeSyntheticSeries(1, 4);
    // The series is written to the file and also kept in FSeries, so the spectrum benchmarks use
    // the same signals without reading the file.
    WriteMeasureFile(FPath, FSeries);
    // Runs once, before any spectrum is computed; every benchmark calls SeriesFile() before its
    // first LoadData.
    TSpectr::PrepareTransform();
  }
  ~TSeriesFile() { std::remove(FPath.c_str()); }
  const std::string &Path() const { return FPath; }
  const TSignalArrays &Series() const { return FSeries; }

private:
  std::string FPath;
  TSignalArrays FSeries;
};

// The first benchmark to call this writes the file, later ones reuse it, and the file is removed
// when the static is destroyed at exit.
const TSeriesFile &SeriesFile() {
  static TSeriesFile file;
  return file;
}

void BM_ReadSeriesSpectraAndDeltas(benchmark::State &state) {
  const std::string &path = SeriesFile().Path();
  // The mode is read once outside the loop, so only the file load and the delta sets are timed.
  const TExpMode mode = GetSessionMode();
  for (auto _ : state) {
    TMeasExpArray meases = LoadSeriesFile(path, nullptr, nullptr);
    for (const auto &m : meases) {
      TWeightDeltas delts = m->CalculateDelts(mode);
      benchmark::DoNotOptimize(delts.data());
    }
  }
}
// Ten repetitions reported as aggregates give the median that the 3 ms target refers to.
BENCHMARK(BM_ReadSeriesSpectraAndDeltas)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true);

// The parts on their own.
void BM_ReadSeriesText(benchmark::State &state) {
  const std::string &path = SeriesFile().Path();
  for (auto _ : state) {
    TReadSignals signals = ReadSeriesFileSignals(path);
    benchmark::DoNotOptimize(signals.data());
  }
}
BENCHMARK(BM_ReadSeriesText)->Unit(benchmark::kMicrosecond);

void BM_Spectrum(benchmark::State &state) {
  const TSignalArray &signal = SeriesFile().Series().front();
  TSpectr s;
  for (auto _ : state) {
    // The same TSpectr is reloaded each iteration, so only the spectrum computation of one signal
    // is timed.
    s.LoadData(signal);
    benchmark::DoNotOptimize(s.dataSpectr.data());
  }
}
BENCHMARK(BM_Spectrum)->Unit(benchmark::kMicrosecond);

void BM_MainDeltaSet(benchmark::State &state) {
  TSpectr s;
  // The spectrum is computed once before the loop, so only CalculateDelts is timed.
  s.LoadData(SeriesFile().Series().front());
  const TExpMode mode = GetSessionMode();
  for (auto _ : state) {
    TWeightDeltas d = s.CalculateDelts(mode);
    benchmark::DoNotOptimize(d.data());
  }
}
BENCHMARK(BM_MainDeltaSet)->Unit(benchmark::kMicrosecond);

}  // namespace
