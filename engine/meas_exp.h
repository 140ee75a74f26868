// TExpMeas: one measurement as the expert system sees it; TMeasExpArray: a series of them; the readers
// that build them from files, stored texts and samples.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/AnalysisTypes.h"
#include "engine/ChartView.h"
#include "engine/GridView.h"
#include "engine/measpoint.h"

class TExpMeas {
public:
  TMeasPoint point;
  // Where the measurement came from (file name and place in a series), used in error messages.
  std::string source;

  TExpMeas() = default;
  explicit TExpMeas(std::string aSource) : source(std::move(aSource)) {}

  void LoadData(int valuePhis, int valueEner, TChartView *chart, const uint16_t *samples, size_t count) {
    point.LoadData(valuePhis, valueEner, chart, samples, count);
  }
  void LoadData(int valuePhis, int valueEner, TChartView *chart, const TSignalArray &samples) {
    point.LoadData(valuePhis, valueEner, chart, samples);
  }

  // The delta set of the measurement's spectrum for mode; an arithmetic error names `source`.
  void CalculateDelts(const TExpMode &mode, TWeightDeltas &delts) const;
  TWeightDeltas CalculateDelts(const TExpMode &mode) const;
};

// A series in recording order. Whoever holds the array owns the measurements.
using TMeasExpArray = std::vector<std::unique_ptr<TExpMeas>>;

// Readers that build measurements with their spectra (the text itself is read by MeasText.h). When grid
// is given the (last) signal is written into its row 0; when chart is given each signal is drawn in it
// while loading. Errors of reading and of the arithmetic pass through.
std::unique_ptr<TExpMeas> LoadMeasureFile(const std::string &fileName, TGridView *grid, TChartView *chart);
TMeasExpArray LoadSeriesFile(const std::string &fileName, TGridView *grid, TChartView *chart);
TMeasExpArray GetSignalResult(const std::string &storedText);
TMeasExpArray GetSignalResult(const TSignalArrays &signalList);
// One measurement from one list of exactly 65536 samples, valuePhis = VeltaNormalize(last sample).
std::unique_ptr<TExpMeas> MakeExpMeas(const uint16_t *samples, size_t count, TChartView *chart);
std::unique_ptr<TExpMeas> MakeExpMeas(const std::vector<uint16_t> &samples, TChartView *chart);
std::unique_ptr<TExpMeas> MakeExpMeas(const TSignalArray &samples, TChartView *chart);
