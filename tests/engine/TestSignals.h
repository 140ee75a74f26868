// Generated signals for the expert-system tests: noise around mid-scale plus a few sines.
#pragma once

#include "engine/AnalysisTypes.h"

#include <cmath>
#include <random>

namespace testsignals {

// A signal whose last sample is lastSample (so its normalised value is known).
inline TSignalArray Make(unsigned seed, int lastSample = 2048) {
  std::mt19937 rng(seed);
  std::normal_distribution<double> noise(0.0, 60.0);
  std::uniform_real_distribution<double> freq(0.5, 95.0);
  double f[6];
  double a[6];
  for (int k = 0; k < 6; ++k) {
    f[k] = freq(rng);
    a[k] = 50.0 + 40.0 * k;
  }
  TSignalArray s{};
  for (int n = 0; n < kSamplesPerMeasurement; ++n) {
    double v = 2048.0 + noise(rng);
    const double t = n / kSamplingRate;
    for (int k = 0; k < 6; ++k) v += a[k] * std::sin(2 * M_PI * f[k] * t + k);
    v = std::round(v);
    s[n] = static_cast<uint16_t>(std::min(4095.0, std::max(0.0, v)));
  }
  s[kSamplesPerMeasurement - 1] = static_cast<uint16_t>(lastSample);
  return s;
}

inline TSignalArrays Series(unsigned seed, int count, int lastSample = 2048) {
  TSignalArrays out;
  for (int i = 0; i < count; ++i) out.push_back(Make(seed * 100 + i, lastSample));
  return out;
}

}  // namespace testsignals
