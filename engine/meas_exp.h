// TExpMeas: one measurement as the expert system sees it; TMeasExpArray: a series of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/AnalysisTypes.h"
#include "engine/ChartView.h"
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

// The readers, writers and helpers of the measurement text.
#include "engine/MeasText.h"
