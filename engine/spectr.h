// TSpectr: the 0 ... 100 Hz amplitude spectrum of one measurement and its delta sets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/AnalysisTypes.h"
#include "engine/ChartView.h"

// Spectrum of one measurement. dataSpectr[i] is the magnitude of transform bin i + 1
// (frequency (i + 1) * delta) divided by 65536, while its label freqSpectr[i] is i * delta:
// the whole analysis (delta indexes, knowledge-table frequencies, grids) uses this pairing.
class TSpectr {
public:
  static constexpr int kTransformLength = kSamplesPerMeasurement;
  static constexpr double kDelta = kSpectrumStep;  // Hz

  int numPointsInSpectr;           // 1001
  double delta;                    // frequency step, Hz
  TChartView *chart = nullptr;     // optional, not owned: the signal is drawn here while loading
  std::vector<double> dataSpectr;  // amplitudes; empty until LoadData
  std::vector<double> freqSpectr;  // labels i * delta; empty until LoadData

  TSpectr();

  // Computes the spectrum of one measurement. count must be 65536 (ERangeError otherwise).
  void LoadData(const uint16_t *samples, size_t count);
  void LoadData(const TSignalArray &samples) { LoadData(samples.data(), samples.size()); }

  // A new delta set of numPointsInSpectr entries for mode.modeDelts and mode.coridorNorm.
  // Entry i relates spectrum points i - 2 and i - 1; entries 0, 1 and the last are not computed
  // (entry 0 may be set by the corridor pass). A zero spectrum value met by a relative formula
  // throws EMathError. Does not change the spectrum.
  TWeightDeltas CalculateDelts(const TExpMode &mode) const;

  // Number of spectrum points without an object: trunc(100 / delta) + 1 = 1001.
  static int GetSpectrLength();

  // Prepares the process-wide transform plan (done lazily by the first LoadData otherwise).
  // Thread-safe; the plan is made once and reused.
  static void PrepareTransform();
};
