/*
 * Supplies the emulated device with one measurement per Next call. Each measurement is either
 * replayed from the files given to LoadFiles or generated from the seed and a running measurement
 * index. Playback takes precedence whenever any file produced measurements. Otherwise the shape
 * chosen at construction picks the synthetic, flat or saturated generator. Each generator seeds
 * its own engine from the seed and index alone, so a given measurement number repeats exactly no
 * matter how many were drawn before it.
 */
#include "tools/device-emulator/EmulatorSignals.h"

#include "engine/MeasText.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <stdexcept>

namespace {
constexpr double Rate = 6553.0799475753604;
constexpr double Pi = 3.14159265358979323846;

// Mixes seed and measurement index into one seed sequence, so measurement 3 of seed 1 differs from
// measurement 4 yet repeats exactly across runs.
std::mt19937 Generator(uint32_t seed, uint32_t index) {
  std::seed_seq seq{seed, index, 0x5A5A5A5Au};
  return std::mt19937(seq);
}

bool EndsWith(const std::string &s, const std::string &tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}
}  // namespace

TEmulatorSignals::TEmulatorSignals(uint32_t seed, TSignalShape shape) : FSeed(seed), FShape(shape) {}

void TEmulatorSignals::LoadFiles(const std::vector<std::string> &files) {
  for (const std::string &f : files) {
    try {
      // A name ending in .brt3 selects the series reader and any other name the single-measurement
      // reader; every signal read is appended in file order.
      const TReadSignals read = EndsWith(f, ".brt3") ? ReadSeriesFileSignals(f) : ReadMeasureFileSignals(f);
      for (const TReadSignal &r : read) FPlayback.push_back(r.samples);
    } catch (const std::exception &e) {
      // Prefixing the file name lets the caller report which of several files failed; measurements
      // from files read before it stay in FPlayback.
      throw std::runtime_error(f + ": " + e.what());
    }
  }
}

TSignalArray TEmulatorSignals::Next() {
  const uint32_t i = FIndex++;
  // Playback cycles through the loaded measurements: with 3 loaded, calls 0, 1, 2, 3 return
  // measurements 0, 1, 2, 0.
  if (!FPlayback.empty()) return FPlayback[i % FPlayback.size()];
  switch (FShape) {
    case TSignalShape::Flat: return FlatSignal(FSeed, i);
    case TSignalShape::Saturated: return SaturatedSignal(FSeed, i);
    default: return Synthetic(FSeed, i);
  }
}

TSignalArray TEmulatorSignals::Synthetic(uint32_t seed, uint32_t index) {
  std::mt19937 rng = Generator(seed, index);
  std::uniform_real_distribution<double> phase(0, 2 * Pi);
  std::uniform_int_distribution<int> noise(-25, 25);
  // The DC level steps by 15 per index modulo 7: index 9 gives 2048 + 2 × 15 = 2078, and index 7
  // returns to 2048.
  const double dc = 2048 + double(index % 7) * 15;
  struct Sine {
    double freq;
    double amp;
    double phase;
  };
  const Sine sines[] = {{7.3, 320, phase(rng)}, {16.1, 140, phase(rng)}, {31.7, 60, phase(rng)}};
  TSignalArray out{};
  for (size_t n = 0; n < out.size(); ++n) {
    const double t = double(n) / Rate;
    double v = dc;
    for (const Sine &s : sines) v += s.amp * std::sin(2 * Pi * s.freq * t + s.phase);
    v += noise(rng);
    // Clamping before rounding keeps every sample within 0 … 4095 even where the sines and noise
    // push past either end.
    out[n] = uint16_t(std::lround(std::clamp(v, 0.0, 4095.0)));
  }
  return out;
}

TSignalArray TEmulatorSignals::FlatSignal(uint32_t seed, uint32_t index) {
  std::mt19937 rng = Generator(seed, index);
  std::uniform_int_distribution<int> noise(0, 3);  // range at most 3
  TSignalArray out{};
  for (auto &s : out) s = uint16_t(2000 + noise(rng));
  return out;
}

TSignalArray TEmulatorSignals::SaturatedSignal(uint32_t seed, uint32_t index) {
  std::mt19937 rng = Generator(seed, index);
  std::uniform_int_distribution<int> noise(0, 4);
  TSignalArray out{};
  for (auto &s : out) s = uint16_t(4095 - noise(rng));  // mean about 4093
  return out;
}
