// TEmulatorSignals: the signals the emulated device measures, synthetic and seeded or played back
// from measurement files.
//
// Synthetic: measurement m of seed s is always the same: a DC level 2048 + 15 × (m mod 7), sines of
// 7.3 Hz (amplitude 320), 16.1 Hz (140) and 31.7 Hz (60) with seeded phases, uniform noise ±25,
// clamped to 0 … 4095, at 6553.08 samples/s. Mean ≈ 2048–2140 and range ≈ 1000: every artifact rule
// is satisfied (mean below 4090, range at least 5, and at least the console's default threshold 20).
// Flat: samples 2000 … 2003 (range below 5); saturated: samples 4091 … 4095 (mean above 4090): the
// measurement arrives and has artifacts.
#pragma once

#include "engine/AnalysisTypes.h"

#include <cstdint>
#include <string>
#include <vector>

enum class TSignalShape { Normal, Flat, Saturated };

class TEmulatorSignals {
public:
  // Synthetic signals: measurement m of seed s is always the same.
  explicit TEmulatorSignals(uint32_t seed = 1, TSignalShape shape = TSignalShape::Normal);
  // Played back from .brt/.brt2/.brt3 files in turn (a .brt3 gives each of its measurements);
  // throws std::runtime_error naming the file that cannot be read.
  void LoadFiles(const std::vector<std::string> &files);

  // The next measurement's 65536 samples.
  TSignalArray Next();

  // Synthetic measurement number index (0 on): DC level about 2048, three sines, uniform noise;
  // always within 0 .. 4095, mean far below 4090 and range far above 20.
  static TSignalArray Synthetic(uint32_t seed, uint32_t index);
  static TSignalArray FlatSignal(uint32_t seed, uint32_t index);       // range below 5
  static TSignalArray SaturatedSignal(uint32_t seed, uint32_t index);  // mean 4090 or more

private:
  uint32_t FSeed;
  TSignalShape FShape;
  uint32_t FIndex = 0;
  std::vector<TSignalArray> FPlayback;
};
