/*
 * Builds reproducible synthetic measurements. DefaultSyntheticSignal turns a seed and index into a
 * recipe of DC level, four jittered sines and a noise amplitude. MakeSyntheticSignal renders a
 * recipe sample by sample, and MakeSyntheticSeries chains the two for indices 0 … count − 1. All
 * randomness comes from a splitmix64 state passed by reference, so equal inputs give equal output.
 */
#include "tools/sample-series/SampleSignal.h"

#include <cmath>

namespace {

// splitmix64: small, fast and identical everywhere.
uint64_t NextRandom(uint64_t &state) {
  uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// Uniform in [-1, 1].
double NextUnit(uint64_t &state) {
  // Keeps the top 53 bits of the draw, scales them by 2 / 2^53 into [0, 2), then shifts the result
  // down by 1.
  return static_cast<double>(NextRandom(state) >> 11) * (2.0 / 9007199254740992.0) - 1.0;
}

}  // namespace

TSyntheticSignal DefaultSyntheticSignal(uint32_t seed, int index) {
  // The seed goes into the high 32 bits and the index into the low bits, so seed 1, index 0 and
  // seed 0, index 1 start from different states.
  uint64_t state = (static_cast<uint64_t>(seed) << 32) ^ static_cast<uint64_t>(index) ^ 0xA5A5A5A5ull;
  TSyntheticSignal s;
  // Each measurement gets its own noise seed: seed 1, index 2 gives 1 × 7919 + 2 = 7921.
  s.seed = seed * 7919u + static_cast<uint32_t>(index);
  // The DC level lands between 1900 and 2100: a draw of 0 gives 1900 + 200 × 1 / 2 = 2000.
  s.dcLevel = 1900 + 200 * (NextUnit(state) + 1) / 2;
  const double freqs[] = {1.2, 7.85, 23.4, 61.0};
  const double amps[] = {40, 25, 15, 10};
  for (int i = 0; i < 4; ++i)
    s.sines.push_back({freqs[i] * (1 + 0.02 * NextUnit(state)), amps[i] * (1 + 0.2 * NextUnit(state)),
                       3.14159265358979 * NextUnit(state)});
  s.noiseAmplitude = 8;
  return s;
}

TSignalArray MakeSyntheticSignal(const TSyntheticSignal &recipe) {
  TSignalArray out{};
  uint64_t state = recipe.seed;
  const double twoPi = 6.283185307179586;
  for (size_t n = 0; n < out.size(); ++n) {
    const double t = static_cast<double>(n) / kSamplingRate;
    double v = recipe.dcLevel;
    for (const TSineComponent &c : recipe.sines) v += c.amplitude * std::sin(twoPi * c.freqHz * t + c.phase);
    v += recipe.noiseAmplitude * NextUnit(state);
    v = std::round(v);
    if (v < 0) v = 0;
    if (v > 4095) v = 4095;
    out[n] = static_cast<uint16_t>(v);
  }
  return out;
}

TSignalArrays MakeSyntheticSeries(uint32_t seed, int count) {
  TSignalArrays series;
  series.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) series.push_back(MakeSyntheticSignal(DefaultSyntheticSignal(seed, i)));
  return series;
}
