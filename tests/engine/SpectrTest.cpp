// The spectrum of one measurement and its delta sets.
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "engine/EngineErrors.h"
#include "engine/meas_exp.h"
#include "engine/spectr.h"
#include "tools/sample-series/SampleSignal.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Fills every sample with dc + amplitude · sin(2π · bin · n / 65536 + phase), rounded to the
// nearest integer, so exactly bin whole cycles fit in 65536 samples. With dc 2048 and the
// amplitudes used here, every value stays positive and fits uint16_t.
TSignalArray Sine(int bin, double amplitude, double dc = 2048, double phase = 0) {
  TSignalArray s{};
  for (size_t n = 0; n < s.size(); ++n)
    s[n] = static_cast<uint16_t>(
        std::lround(dc + amplitude * std::sin(2 * kPi * bin * static_cast<double>(n) / 65536.0 + phase)));
  return s;
}

// A spectrum object with given amplitudes (and as many points), for the delta formulas.
TSpectr WithData(std::vector<double> data) {
  // Sets the fields directly instead of calling LoadData, so CalculateDelts sees exactly these
  // amplitudes; freqSpectr gets zeros of the same length.
  TSpectr s;
  s.numPointsInSpectr = static_cast<int>(data.size());
  s.dataSpectr = std::move(data);
  s.freqSpectr.resize(s.dataSpectr.size());
  return s;
}

TExpMode Mode(TTypeCalculateDelts kind, double coridorNorm) {
  // Starts from the session mode and overrides only the delta formula and the corridor width.
  TExpMode m = GetSessionMode();
  m.modeDelts = kind;
  m.coridorNorm = coridorNorm;
  return m;
}

std::vector<double> Deltas(const TWeightDeltas &d) {
  std::vector<double> v;
  for (const auto &e : d) v.push_back(e.delta);
  return v;
}

std::vector<double> Weights(const TWeightDeltas &d) {
  std::vector<double> v;
  for (const auto &e : d) v.push_back(e.weightCoeff);
  return v;
}

void ExpectNear(const std::vector<double> &actual, const std::vector<double> &expected,
                const std::string &what) {
  // A size mismatch makes ASSERT_EQ return from this helper before any element is compared;
  // otherwise elements must agree within 1e-12.
  ASSERT_EQ(actual.size(), expected.size()) << what;
  for (size_t i = 0; i < actual.size(); ++i)
    EXPECT_NEAR(actual[i], expected[i], 1e-12) << what << " [" << i << "]";
}

}  // namespace

// 1001 entries with frequency step delta, which equals 6553.0799475753604 / 65536. Both vectors
// stay empty until LoadData.
TEST(Spectr, Constants) {
  EXPECT_EQ(TSpectr::GetSpectrLength(), 1001);
  TSpectr s;
  EXPECT_EQ(s.numPointsInSpectr, 1001);
  EXPECT_DOUBLE_EQ(s.delta, 0.09999206462975098);
  EXPECT_DOUBLE_EQ(s.delta, 6553.0799475753604 / 65536);
  EXPECT_TRUE(s.dataSpectr.empty());
  EXPECT_TRUE(s.freqSpectr.empty());
}

// A sine of bin k + 1 lands in entry k, so entry 0 is bin 1 and the constant 2048 never shows. The
// peak is half the amplitude, and whole-cycle bins leave the neighbours under 0.01. Entry k's
// frequency is k · delta, within 0.0001 · k of k · 0.1.
TEST(Spectr, PureSineLandsOneBinLower) {
  struct Case {
    int k;
    double amplitude;
  };
  const Case cases[] = {{0, 1000}, {10, 500}, {123, 1500}, {500, 50}, {999, 700}, {1000, 300}};
  for (const Case &c : cases) {
    TSpectr s;
    s.LoadData(Sine(c.k + 1, c.amplitude, 2048, 0.3));
    ASSERT_EQ(s.dataSpectr.size(), 1001u);
    EXPECT_NEAR(s.dataSpectr[static_cast<size_t>(c.k)], c.amplitude / 2, 0.01) << c.k;
    if (c.k > 0) {
      EXPECT_LT(s.dataSpectr[static_cast<size_t>(c.k) - 1], 0.01) << c.k;
    }
    if (c.k < 1000) {
      EXPECT_LT(s.dataSpectr[static_cast<size_t>(c.k) + 1], 0.01) << c.k;
    }
    EXPECT_NEAR(s.freqSpectr[static_cast<size_t>(c.k)], c.k * 0.1, 0.0001 * c.k + 1e-12) << c.k;
    EXPECT_DOUBLE_EQ(s.freqSpectr[static_cast<size_t>(c.k)], c.k * s.delta);
  }
}

// Sums the transform directly in long double for bin i + 1 and divides its magnitude by 65536,
// confirming that entry i is that magnitude to a relative 1e-9.
TEST(Spectr, AgreesWithADirectTransform) {
  const TSignalArray signal = MakeSyntheticSignal(DefaultSyntheticSignal(3, 0));
  TSpectr s;
  s.LoadData(signal);
  for (int i : {0, 1, 11, 77, 234, 610, 999, 1000}) {
    const int bin = i + 1;
    long double re = 0, im = 0;
    for (size_t n = 0; n < signal.size(); ++n) {
      const long double angle = 2 * 3.14159265358979323846264338L * bin * static_cast<long double>(n) / 65536;
      re += signal[n] * std::cos(angle);
      im -= signal[n] * std::sin(angle);
    }
    const double expected = static_cast<double>(std::sqrt(re * re + im * im) / 65536);
    EXPECT_NEAR(s.dataSpectr[static_cast<size_t>(i)], expected, 1e-9 * (1 + expected)) << i;
  }
}

// With a chart attached, LoadData plots all 65536 raw samples, with x the sample index divided by
// 6553.0799475753604 and y the sample value.
TEST(Spectr, DrawsTheSignalAndRejectsOtherLengths) {
  TChartView chart;
  TSpectr s;
  s.chart = &chart;
  const TSignalArray signal = Sine(5, 100);
  s.LoadData(signal);
  EXPECT_TRUE(chart.visible);
  ASSERT_EQ(chart.points.size(), 65536u);
  EXPECT_DOUBLE_EQ(chart.points[100].y, signal[100]);
  EXPECT_DOUBLE_EQ(chart.points[100].x, 100 / 6553.0799475753604);

  std::vector<uint16_t> shortSignal(1000, 5);
  // The pointer-and-length form throws ERangeError for any length but a full array.
  EXPECT_THROW(s.LoadData(shortSignal.data(), shortSignal.size()), ERangeError);
}

// Four threads each run their own TSpectr on the shared, read-only signal and write to separate
// results slots. Each spectrum must equal the single-thread one bit for bit.
TEST(Spectr, SpectraFromSeveralThreadsMatch) {
  const TSignalArray signal = MakeSyntheticSignal(DefaultSyntheticSignal(9, 1));
  TSpectr reference;
  reference.LoadData(signal);
  std::vector<std::vector<double>> results(4);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < results.size(); ++t)
    threads.emplace_back([&, t] {
      TSpectr s;
      s.LoadData(signal);
      results[t] = s.dataSpectr;
    });
  for (auto &th : threads) th.join();
  for (const auto &r : results) EXPECT_EQ(r, reference.dataSpectr);
}

// Spectrum 1, 2, 4, 3, 3.5, 5, 2, 9 (8 points): entries 2 ... 6 are computed.
TEST(Deltas, FormulasOfTheFiveModes) {
  // The eight values give entries 2 ... 6. Absolute is d[i - 1] - d[i - 2], so entry 4 is 3 - 4 =
  // -1. Relative divides that by the later point d[i - 1], giving -1 / 3.
  const TSpectr s = WithData({1, 2, 4, 3, 3.5, 5, 2, 9});
  const std::vector<double> relative = {0, 0, 0.5, 0.5, -1.0 / 3, 0.5 / 3.5, 0.3, 0};
  struct Case {
    TTypeCalculateDelts kind;
    std::vector<double> deltas;
  };
  const Case cases[] = {
      {Absolut, {0, 0, 1, 2, -1, 0.5, 1.5, 0}},
      {Relative, relative},
      {WindowsCalc, relative},
      // hand-worked corridor passes with coridorNorm 35 (entry 0 takes the mark of a missing i1)
      {AbsCoridor, {0, 0, 1, 1, -1, 1, 0, 0}},
      {RelCoridor, {0, 0, 0.5, 0, 1, 1, 0, 0}},
  };
  // Weights divide the same difference by the earlier point d[i - 2], so entry 4 is -1 / 4 =
  // -0.25; they are the same in every mode.
  const std::vector<double> weights = {0, 0, 1, 1, -0.25, 0.5 / 3, 1.5 / 3.5, 0};
  for (const Case &c : cases) {
    const TWeightDeltas d = s.CalculateDelts(Mode(c.kind, 35));
    ExpectNear(Deltas(d), c.deltas, "mode " + std::to_string(c.kind));
    ExpectNear(Weights(d), weights, "weights of mode " + std::to_string(c.kind));
  }
  // The spectrum is not changed; a second call gives the same set.
  EXPECT_EQ(s.dataSpectr, (std::vector<double>{1, 2, 4, 3, 3.5, 5, 2, 9}));
  // CalculateDelts works on a const spectrum and gives the same set when called again.
  ExpectNear(Deltas(s.CalculateDelts(Mode(AbsCoridor, 35))), {0, 0, 1, 1, -1, 1, 0, 0}, "again");
}

// On a real spectrum, corridor width 0 against 80 changes the deltas only in the two corridor
// modes.
TEST(Deltas, CorridorWidthMattersOnlyInCorridorModes) {
  TSpectr s;
  s.LoadData(MakeSyntheticSignal(DefaultSyntheticSignal(5, 2)));
  for (TTypeCalculateDelts kind : {Absolut, Relative, WindowsCalc}) {
    const TWeightDeltas a = s.CalculateDelts(Mode(kind, 0));
    const TWeightDeltas b = s.CalculateDelts(Mode(kind, 80));
    EXPECT_EQ(Deltas(a), Deltas(b)) << kind;
  }
  for (TTypeCalculateDelts kind : {AbsCoridor, RelCoridor})
    EXPECT_NE(Deltas(s.CalculateDelts(Mode(kind, 0))), Deltas(s.CalculateDelts(Mode(kind, 80)))) << kind;
}

TEST(Deltas, CorridorMarksOnARealSpectrum) {
  TSpectr s;
  s.LoadData(MakeSyntheticSignal(DefaultSyntheticSignal(11, 0)));
  const TWeightDeltas first = s.CalculateDelts(Mode(Relative, 35));
  // With relative deltas as the baseline, the corridor pass rewrites entries only to 0 or 1 and
  // keeps each weight.
  const TWeightDeltas marked = s.CalculateDelts(Mode(RelCoridor, 35));
  ASSERT_EQ(marked.size(), 1001u);
  int changed = 0;
  for (size_t i = 2; i < 1001; ++i) {
    const double v = marked[i].delta;
    if (v != first[i].delta) {
      ++changed;
      EXPECT_TRUE(v == 0.0 || v == 1.0) << i;
    }
    EXPECT_EQ(marked[i].weightCoeff, first[i].weightCoeff) << i;
  }
  // More than 500 of the entries from 2 to 1000 differ from the relative deltas.
  EXPECT_GT(changed, 500);  // most entries are some step's i1
  // Entry 1 of the corridor set and entries 0 and 1000 of the relative set stay 0, and entry 1000
  // also has weight 0.
  EXPECT_EQ(marked[1].delta, 0.0);
  EXPECT_EQ(marked[1000].delta, 0.0);
  EXPECT_EQ(first[0].delta, 0.0);
  EXPECT_EQ(first[1000].delta, 0.0);
  EXPECT_EQ(first[1000].weightCoeff, 0.0);
  // Absolute: entry i is d[i - 1] - d[i - 2].
  const TWeightDeltas absolute = s.CalculateDelts(Mode(Absolut, 35));
  // Spot-checks the absolute formula on the real spectrum.
  for (size_t i : {2u, 3u, 500u, 999u})
    EXPECT_EQ(absolute[i].delta, s.dataSpectr[i - 1] - s.dataSpectr[i - 2]) << i;
}

TEST(Deltas, ZeroSpectrumValueIsAnArithmeticError) {
  // A zero as the later point of a relative delta, and as the earlier point of every weight.
  const TSpectr laterZero = WithData({1, 2, 0, 3, 4, 5});
  EXPECT_THROW(laterZero.CalculateDelts(Mode(Relative, 35)), EMathError);
  EXPECT_THROW(laterZero.CalculateDelts(Mode(RelCoridor, 35)), EMathError);
  EXPECT_THROW(laterZero.CalculateDelts(Mode(WindowsCalc, 35)), EMathError);
  EXPECT_THROW(laterZero.CalculateDelts(Mode(Absolut, 35)), EMathError);  // weight of entry 4: / d[2]
  // A zero in the last point is never a divisor.
  const TSpectr lastZero = WithData({1, 2, 3, 4, 5, 0});
  EXPECT_NO_THROW(lastZero.CalculateDelts(Mode(RelCoridor, 35)));

  // A constant signal has an all-zero spectrum: the error names the measurement.
  TSignalArray constant{};
  constant.fill(2000);
  // A constant signal has no energy outside frequency 0, which entry 0 leaves out as bin 1, so
  // every entry is zero. The message names the measurement by its one-based number.
  TMeasExpArray meases = GetSignalResult(TSignalArrays{constant});
  try {
    meases[0]->CalculateDelts(GetSessionMode());
    ADD_FAILURE() << "no error for a constant signal";
  } catch (const EMathError &e) {
    EXPECT_NE(std::string(e.what()).find("Измерение 1"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("Нулевое значение спектра"), std::string::npos) << e.what();
  }
}

TEST(Deltas, NeedASpectrum) {
  // A fresh TSpectr has no data, so CalculateDelts throws EEngineError instead of computing on an
  // empty spectrum.
  TSpectr s;
  EXPECT_THROW(s.CalculateDelts(GetSessionMode()), EEngineError);
}
