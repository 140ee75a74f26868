// Seeded synthetic measurements (DC level + a few sines + noise) for tests, benchmarks and demos.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/AnalysisTypes.h"

struct TSineComponent {
  double freqHz = 0;
  double amplitude = 0;  // converter units
  double phase = 0;      // radians
};

struct TSyntheticSignal {
  double dcLevel = 2000;              // converter units
  std::vector<TSineComponent> sines;  // added to the DC level
  double noiseAmplitude = 8;          // uniform noise in [-a, a]
  uint32_t seed = 1;
};

// The default recipe for measurement `index` of a series made with `seed`: DC level and sines vary a
// little with both, so measurements of one series differ.
TSyntheticSignal DefaultSyntheticSignal(uint32_t seed, int index);

// 65536 samples of the recipe, rounded and clamped to 0 ... 4095. The same recipe gives the same
// samples on every platform (own generator, no std distributions).
TSignalArray MakeSyntheticSignal(const TSyntheticSignal &recipe);

// `count` measurements of DefaultSyntheticSignal(seed, 0 ... count - 1).
TSignalArrays MakeSyntheticSeries(uint32_t seed, int count);
