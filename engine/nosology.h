// One knowledge-table entry: its frequencies and the share of significant deltas around them.
#pragma once

#include "engine/AnalysisTypes.h"

#include <string>
#include <vector>

// One row of the frequency table view (the engineering window's per-frequency counts): a frequency of an
// entry with its counts, and the entry's name.
struct TNoslFreqRow : TFreq {
  std::string name;
};

class TNosology {
public:
  // Frequency step of the spectrum bins, in Hz.
  static constexpr double BinStep = kSpectrumStep;
  // Tolerance of the window test, in Hz.
  static constexpr double WindowTolerance = 0.0001;
  // Bins scanned beyond each side of the window before the exact test.
  static constexpr int ScanMargin = 5;

  TNosology(int id, const std::string &nm, const TFreqs &frqs, int sex, int fromAge, int tillAge,
            int parentId);

  // Adds one measurement: counts the bins around every frequency whose delta exceeds threshold.
  // Counting is unweighted whatever withWeghts says; the weights are only accumulated per
  // frequency for display.
  void Calculate(const TWeightDeltas &delts, const TWeightBound &wightBound, double freqDelt, bool withWeghts,
                 double threshold);

  // Partial coefficient of measurement idx (0-based); throws ERangeError("invalid idx").
  int GetCoeffByIdx(int idx) const;
  // Number of measurements calculated so far (pieces of partialCoeff).
  int PartialCount() const;

  // Weight of a value under the weight bands.
  static int WeightOf(double value, const TWeightBound &bound);

  // Appends one row per frequency entry.
  void FillFreqTbl(std::vector<TNoslFreqRow> &ds) const;

  int sex;
  int fromAge;
  int tillAge;
  int id;
  std::string name;
  int practFreqCoeff = 0;
  int teorFreqCoeff = 0;
  TFreqs freqs;
  std::string partialCoeff;
  double coeff = 0;
  int parentId;
};
