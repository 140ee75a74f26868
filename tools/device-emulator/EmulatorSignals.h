// The signals the emulated device measures: synthetic and seeded, or played back from measurement files.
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
