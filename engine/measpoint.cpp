/*
 * Stores a measurement's normalised values and passes its samples and optional chart to the
 * spectrum, which later yields the deltas.
 */
#include "engine/measpoint.h"

void TMeasPoint::LoadData(int aValuePhis, int aValueEner, TChartView *chart, const uint16_t *samples,
                          size_t count) {
  valuePhis = aValuePhis;
  valueEner = aValueEner;
  spectr.chart = chart;
  spectr.LoadData(samples, count);
}

void TMeasPoint::GetDeltsBySpectr(const TExpMode &mode, TWeightDeltas &delts) const {
  delts = spectr.CalculateDelts(mode);
}
