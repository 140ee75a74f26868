/*
 * Builds TExpMeas objects from a single measurement file, a series file, a stored text or raw
 * sample arrays, and computes a measurement's delta set through its point. Each measurement gets a
 * source label, and that label prefixes any arithmetic error raised while its deltas are computed.
 * The file and stored-text readers take the normalised value from the parsed signal. The raw-array
 * builders instead normalise the last sample themselves, and the spectrum is computed as each
 * measurement loads.
 */
#include "engine/meas_exp.h"

#include "engine/EngineErrors.h"
#include "engine/MeasText.h"

namespace {

// Both values of the point get the same parsed normalised value; the chart, when given, receives
// the signal while the spectrum is loaded.
void LoadInto(TExpMeas &meas, const TReadSignal &signal, TChartView *chart) {
  meas.LoadData(signal.normalizedValue, signal.normalizedValue, chart, signal.samples);
}

// A one-measurement series keeps the bare name; otherwise the 1-based position is appended, e.g.
// index 2 of 5 gives name + ", измерение 3".
std::string SeriesSource(const std::string &name, size_t index, size_t count) {
  if (count <= 1) return name;
  return name + ", измерение " + std::to_string(index + 1);
}

}  // namespace

void TExpMeas::CalculateDelts(const TExpMode &mode, TWeightDeltas &delts) const {
  try {
    point.GetDeltsBySpectr(mode, delts);
  } catch (const EMathError &e) {
    // With no source there is nothing to add, so the original error is rethrown as is; otherwise a
    // new EMathError carries "source: message".
    if (source.empty()) throw;
    throw EMathError(source + ": " + e.what());
  }
}

// Value-returning form of the overload above, with the same error wrapping.
TWeightDeltas TExpMeas::CalculateDelts(const TExpMode &mode) const {
  TWeightDeltas delts;
  CalculateDelts(mode, delts);
  return delts;
}

std::unique_ptr<TExpMeas> LoadMeasureFile(const std::string &fileName, TGridView *grid, TChartView *chart) {
  const TReadSignals signals = ReadMeasureFileSignals(fileName);
  // The source is the bare file name, and only the first signal read is loaded and shown.
  auto meas = std::make_unique<TExpMeas>(fileName);
  LoadInto(*meas, signals.front(), chart);
  if (grid) FillSignal(*grid, signals.front().samples.data(), signals.front().samples.size());
  return meas;
}

TMeasExpArray LoadSeriesFile(const std::string &fileName, TGridView *grid, TChartView *chart) {
  const TReadSignals signals = ReadSeriesFileSignals(fileName);
  TMeasExpArray result;
  result.reserve(signals.size());
  for (size_t i = 0; i < signals.size(); ++i) {
    auto meas = std::make_unique<TExpMeas>(SeriesSource("Файл «" + fileName + "»", i, signals.size()));
    LoadInto(*meas, signals[i], chart);
    result.push_back(std::move(meas));
  }
  // The grid is written once, with the last signal of the series, after every measurement has
  // loaded.
  if (grid) FillSignal(*grid, signals.back().samples.data(), signals.back().samples.size());
  return result;
}

TMeasExpArray GetSignalResult(const std::string &storedText) {
  const TReadSignals signals = ReadStoredTextSignals(storedText);
  TMeasExpArray result;
  result.reserve(signals.size());
  for (size_t i = 0; i < signals.size(); ++i) {
    auto meas = std::make_unique<TExpMeas>(SeriesSource("Сохранённое измерение", i, signals.size()));
    LoadInto(*meas, signals[i], nullptr);
    result.push_back(std::move(meas));
  }
  return result;
}

TMeasExpArray GetSignalResult(const TSignalArrays &signals) {
  TMeasExpArray result;
  result.reserve(signals.size());
  for (size_t i = 0; i < signals.size(); ++i) {
    // These arrays carry no stored value, so the normalised value comes from the last sample.
    const int value = VeltaNormalize(signals[i][kSamplesPerMeasurement - 1]);
    auto meas = std::make_unique<TExpMeas>("Измерение " + std::to_string(i + 1));
    meas->LoadData(value, value, nullptr, signals[i]);
    result.push_back(std::move(meas));
  }
  return result;
}

std::unique_ptr<TExpMeas> MakeExpMeas(const uint16_t *samples, size_t count, TChartView *chart) {
  // An empty list is rejected before the last sample is read; any other length than 65536 is
  // rejected by the spectrum loader.
  if (count == 0) throw ERangeError("Измерение не содержит отсчётов");
  const int value = VeltaNormalize(samples[count - 1]);
  auto meas = std::make_unique<TExpMeas>("Измерение");
  meas->LoadData(value, value, chart, samples, count);
  return meas;
}

std::unique_ptr<TExpMeas> MakeExpMeas(const std::vector<uint16_t> &samples, TChartView *chart) {
  // These overloads only forward data and size to the pointer form.
  return MakeExpMeas(samples.data(), samples.size(), chart);
}

std::unique_ptr<TExpMeas> MakeExpMeas(const TSignalArray &samples, TChartView *chart) {
  return MakeExpMeas(samples.data(), samples.size(), chart);
}
