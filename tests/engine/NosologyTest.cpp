// Counting of significant deltas around an entry's frequencies.
#include "engine/EngineErrors.h"
#include "engine/nosology.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Drives TNosology through Calculate with hand-built delta sets and checks its counts,
// coefficients and frequency window. Each Calculate call adds one measurement: window bins whose
// delta is above the threshold are counted into practFreqCoeff, all window bins into
// teorFreqCoeff, and a partial percentage is appended to partialCoeff. Results therefore build up
// across calls on one object. A window width of 20 covers one bin and 100 covers three, and bin j
// reads delta entry j + 1.
constexpr double kStep = TNosology::BinStep;
// Size of each delta set; the last entry a window can read is 1000, which is bin 999.
constexpr int kPoints = 1001;

TFreqs Freqs(std::initializer_list<double> hz) {
  TFreqs out;
  for (double f : hz) {
    TFreq e;
    e.freq = f;
    out.push_back(e);
  }
  return out;
}

// A delta set with every delta 0 and weight coefficient 0.
TWeightDeltas Zero() { return TWeightDeltas(kPoints); }

TEST(Nosology, PartialsAndCoefficientOverThreeMeasurements) {
  // Twenty frequencies on twenty distinct bins; with a one-bin window each examines one bin.
  TFreqs freqs;
  for (int k = 0; k < 20; ++k) {
    TFreq e;
    e.freq = (100 + 10 * k) * kStep;
    freqs.push_back(e);
  }
  TNosology n(1, "Иммунная система", freqs, 2, 0, 150, 0);
  for (int hits : {10, 5, 15}) {
    TWeightDeltas d = Zero();
    for (int k = 0; k < hits; ++k) d[100 + 10 * k + 1].delta = 1.0;  // bin j reads entry j + 1
    // Each partial is hits over twenty examined bins: 10/20 = 50, 5/20 = 25, 15/20 = 75. The
    // totals become 30 of 60, and coeff 50 equals both 30/60 and the mean of the partials.
    n.Calculate(d, GetDefaultWeightBound(), 20, true, 0.5);
  }
  EXPECT_EQ(n.coeff, 50.0);
  EXPECT_EQ(n.partialCoeff, "50,25,75,");
  EXPECT_EQ(n.GetCoeffByIdx(0), 50);
  EXPECT_EQ(n.GetCoeffByIdx(1), 25);
  EXPECT_EQ(n.GetCoeffByIdx(2), 75);
  EXPECT_EQ(n.PartialCount(), 3);
  EXPECT_EQ(n.practFreqCoeff, 30);
  EXPECT_EQ(n.teorFreqCoeff, 60);
  // Indexes run from 0 to PartialCount() - 1; anything else throws ERangeError.
  EXPECT_THROW(n.GetCoeffByIdx(3), ERangeError);
  EXPECT_THROW(n.GetCoeffByIdx(-1), ERangeError);
}

TEST(Nosology, AllHitsGiveNinetyNine) {
  TNosology n(50, "Почки", Freqs({43, 53, 54, 54.25, 54, 5, 63, 86}), 2, 0, 150, 0);
  TWeightDeltas d(kPoints);
  for (auto &e : d) e.delta = 1.0;
  // With every delta 1.0 each window bin is a hit, so both partials are 100, yet the expected
  // coeff is 99.
  n.Calculate(d, GetDefaultWeightBound(), 100, true, 0.001);
  n.Calculate(d, GetDefaultWeightBound(), 100, true, 0.001);
  EXPECT_EQ(n.coeff, 99.0);
  EXPECT_EQ(n.partialCoeff, "100,100,");
}

struct TWindowCase {
  const char *what;
  double freq;
  double freqDelt;
  std::vector<int> bins;  // bins expected to be examined
};

// Which bins a frequency's window examines, found by marking one bin at a time as a hit.
std::vector<int> ExaminedBins(double freq, double freqDelt) {
  // Zero deltas mark nothing as hit, so the probe only supplies teorFreqCoeff, the number of bins
  // the window covers.
  TNosology probe(1, "x", Freqs({freq}), 2, 0, 150, 0);
  TWeightDeltas d = Zero();
  probe.Calculate(d, GetDefaultWeightBound(), freqDelt, true, 0.5);
  std::vector<int> bins;
  for (int j = 0; j + 1 < kPoints; ++j) {
    // A fresh object for each bin, since counts build up over Calculate calls and a reused one
    // would keep earlier hits.
    TNosology n(1, "x", Freqs({freq}), 2, 0, 150, 0);
    TWeightDeltas dj = Zero();
    dj[j + 1].delta = 1.0;
    n.Calculate(dj, GetDefaultWeightBound(), freqDelt, true, 0.5);
    if (n.practFreqCoeff > 0) bins.push_back(j);
  }
  // Cross-check: the bins found one at a time must be as many as the window claims to cover.
  EXPECT_EQ(static_cast<int>(bins.size()), probe.teorFreqCoeff) << freq;
  return bins;
}

TEST(Nosology, WindowAroundAFrequency) {
  // 10 Hz lands on bin 100. A window reaching past bin 999 loses those bins, and one starting
  // below bin 0 is cut at 0.
  const TWindowCase cases[] = {
      {"session window holds three bins", 10.0, 100, {99, 100, 101}},
      {"engineering window holds one bin", 10.0, 20, {100}},
      {"exact half rounds down", 100.5 * kStep, 20, {100}},
      {"just above half rounds up", 100.51 * kStep, 20, {101}},
      {"100 Hz examines bin 999 only", 100.0, 100, {999}},
      {"100 Hz with the narrow window falls past the last delta", 100.0, 20, {}},
      {"lowest frequency stops at bin 0", 0.01, 100, {0, 1}},
  };
  for (const auto &c : cases) EXPECT_EQ(ExaminedBins(c.freq, c.freqDelt), c.bins) << c.what;
}

TEST(Nosology, ThresholdIsStrict) {
  TNosology n(1, "x", Freqs({10.0}), 2, 0, 150, 0);
  TWeightDeltas d = Zero();
  d[101].delta = 0.001;
  // A delta equal to the 0.001 threshold is not a hit; 0.0011 is, so the partials read 0 and then
  // 100.
  n.Calculate(d, GetDefaultWeightBound(), 20, true, 0.001);
  d[101].delta = 0.0011;
  n.Calculate(d, GetDefaultWeightBound(), 20, true, 0.001);
  EXPECT_EQ(n.partialCoeff, "0,100,");
}

TEST(Nosology, RepeatedFrequencyCountsTwiceAndWeightsAccumulatePerFrequency) {
  TNosology n(50, "Почки", Freqs({54, 54}), 2, 0, 150, 0);
  TWeightDeltas d = Zero();
  // The entry's central bin, rounded to nearest; its delta sits at bin + 1.
  const int bin = static_cast<int>(std::floor(54 / kStep + 0.5));
  d[bin + 1].delta = 1.0;
  d[bin + 1].weightCoeff = 20;   // weight 5
  d[bin].weightCoeff = 7;        // weight 3 (bin - 1)
  d[bin + 2].weightCoeff = 101;  // weight 6 (bin + 1)
  // Weighted or not, the counting is the same.
  n.Calculate(d, GetDefaultWeightBound(), 100, false, 0.5);
  // Each of the two equal entries covers three bins, 2 × 3 = 6. The one hit bin counts once per
  // entry, giving 2, and the partial 2/6 shows as 33.
  EXPECT_EQ(n.teorFreqCoeff, 6);
  EXPECT_EQ(n.practFreqCoeff, 2);
  EXPECT_EQ(n.partialCoeff, "33,");
  for (const auto &e : n.freqs) {
    EXPECT_EQ(e.teor, 3);
    EXPECT_EQ(e.prakt, 1);
    // Weights are summed per entry over its window: 3 + 5 + 6 = 14 examined, and 5 for the hit
    // bin.
    EXPECT_EQ(e.teorWeight, 14);
    EXPECT_EQ(e.praktWeight, 5);
  }
  std::vector<TNoslFreqRow> rows;
  n.FillFreqTbl(rows);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1].name, "Почки");
  EXPECT_EQ(rows[1].freq, 54);
  EXPECT_EQ(rows[1].teorWeight, 14);
}

TEST(Nosology, WeightBands) {
  const TWeightBound b = GetDefaultWeightBound();
  // Bands are closed at the top: up to 3 is 1, up to 6 is 2, up to 9 is 3, up to 18 is 4, up to
  // 100 is 5, and above 100 is 6. A negative coefficient still gives 1.
  const std::pair<double, int> cases[] = {{-5, 1},  {3, 1},  {3.01, 2}, {6, 2},   {6.5, 3},  {9, 3},
                                          {9.5, 4}, {18, 4}, {18.5, 5}, {100, 5}, {100.5, 6}};
  for (const auto &c : cases) EXPECT_EQ(TNosology::WeightOf(c.first, b), c.second) << c.first;
}

}  // namespace
