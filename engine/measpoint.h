// TMeasPoint: the normalised value and the spectrum of one recorded measurement.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/AnalysisTypes.h"
#include "engine/ChartView.h"
#include "engine/spectr.h"

class TMeasPoint {
public:
  int valuePhis = 0;  // VeltaNormalize of the last sample; read by the semaphore
  int valueEner = 0;  // always equal to valuePhis
  TSpectr spectr;

  // Stores the two values, gives the spectrum the optional chart to draw the signal in and
  // loads the samples (exactly 65536) into the spectrum.
  void LoadData(int aValuePhis, int aValueEner, TChartView *chart, const uint16_t *samples, size_t count);
  void LoadData(int aValuePhis, int aValueEner, TChartView *chart, const TSignalArray &samples) {
    LoadData(aValuePhis, aValueEner, chart, samples.data(), samples.size());
  }

  // The delta set of the spectrum for mode (see TSpectr::CalculateDelts).
  void GetDeltsBySpectr(const TExpMode &mode, TWeightDeltas &delts) const;
};
