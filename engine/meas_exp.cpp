#include "engine/meas_exp.h"

#include "engine/EngineErrors.h"

void TExpMeas::CalculateDelts(const TExpMode &mode, TWeightDeltas &delts) const {
  try {
    point.GetDeltsBySpectr(mode, delts);
  } catch (const EMathError &e) {
    if (source.empty()) throw;
    throw EMathError(source + ": " + e.what());
  }
}

TWeightDeltas TExpMeas::CalculateDelts(const TExpMode &mode) const {
  TWeightDeltas delts;
  CalculateDelts(mode, delts);
  return delts;
}
