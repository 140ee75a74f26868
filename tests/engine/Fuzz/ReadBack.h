// What both measurement-text fuzz targets check of a reader's result: the sample counts stay in
// range, and what was read, written again as a stored text and as a series file, reads back the same.
#pragma once

#include "engine/MeasText.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace FuzzReadBack {

// Every measurement read is a 128 KiB array, which the address checker maps and unmaps on its
// own: texts of more measurements than a series of six are left out (a run of '@' is one separator),
// so that the run spends its time on the parsing rather than on those arrays.
inline bool TooManySeparators(const std::string &text) {
  int count = 0;
  for (size_t i = 0; i < text.size(); ++i)
    if (text[i] == '@' && (i == 0 || text[i - 1] != '@') && ++count > 5) return true;
  return false;
}

inline std::vector<std::vector<uint16_t>> SamplesOf(const TReadSignals &signals) {
  std::vector<std::vector<uint16_t>> out;
  for (const TReadSignal &s : signals) {
    if (s.sampleCount < 0 || s.sampleCount > kSamplesPerMeasurement) std::abort();
    out.emplace_back(s.samples.begin(), s.samples.begin() + s.sampleCount);
  }
  return out;
}

inline void ReadBackTheSame(const TReadSignals &signals) {
  const std::vector<std::vector<uint16_t>> series = SamplesOf(signals);
  if (series.empty()) return;
  for (const auto &s : series)
    if (s.empty()) return;  // an empty measurement is not written
  const std::string stored = MakeStoredText(series);
  if (SamplesOf(ReadStoredTextSignals(stored)) != series) std::abort();
  const std::string file = MakeMeasureFileHeader() + stored;
  if (SamplesOf(ReadMeasureTextSignals(file, true, "fuzz.brt3")) != series) std::abort();
}

}  // namespace FuzzReadBack
