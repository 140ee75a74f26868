// Spectrum and delta tables and the spectrum chart.
#include <gtest/gtest.h>

#include "engine/SpectrViews.h"
#include "tools/sample-series/SampleSignal.h"

// The value is first cut to six significant digits and then padded to the given decimals, so
// 1234.5678 gives 1234,570. A value too long for six digits comes out in exponent form, and a tiny
// negative loses its sign. sep replaces the decimal point.
TEST(SpectrViews, FormatFixed) {
  struct Case {
    double v;
    int decimals;
    char sep;
    const char *text;
  };
  const Case cases[] = {
      {0, 2, ',', "0,00"},
      {0.1, 2, ',', "0,10"},
      {99.99206462975098, 2, ',', "99,99"},
      {12.3456, 3, '.', "12.346"},
      {1234.5678, 3, ',', "1234,570"},  // six significant digits first
      {-0.00004, 3, ',', "0,000"},
      {-1.5, 3, ',', "-1,500"},
      {0.0005, 3, ',', "0,001"},
      {1234567.0, 3, ',', "1,23457e+06"},
  };
  for (const Case &c : cases) EXPECT_EQ(FormatFixed(c.v, c.decimals, c.sep), c.text) << c.v;
}

TEST(SpectrViews, TablesAndChart) {
  // Two measurements give three rows: row 0 holds the frequencies with two decimals, then comes
  // one row of three-decimal amplitudes per measurement.
  const TMeasExpArray meases = GetSignalResult(MakeSyntheticSeries(2, 2));
  TGridView spectra;
  FillSpectrTbl(spectra, meases, ',');
  EXPECT_EQ(spectra.ColCount(), 1001);
  EXPECT_EQ(spectra.RowCount(), 3);
  EXPECT_EQ(spectra.Cell(0, 0), "0,00");
  EXPECT_EQ(spectra.Cell(0, 1), "0,10");
  EXPECT_EQ(spectra.Cell(0, 1000), "99,99");
  EXPECT_EQ(spectra.Cell(2, 11), FormatFixed(meases[1]->point.spectr.dataSpectr[11], 3, ','));

  TGridView deltas;
  const TExpMode mode = GetSessionMode();
  FillDelts(deltas, meases, mode, '.');
  EXPECT_EQ(deltas.ColCount(), 1001);
  EXPECT_EQ(deltas.RowCount(), 3);
  const TWeightDeltas d = meases[0]->CalculateDelts(mode);
  // column j shows entry j + 1; the last column is left empty
  EXPECT_EQ(deltas.Cell(1, 0), FormatFixed(d[1].delta, 3, '.'));
  EXPECT_EQ(deltas.Cell(1, 1), FormatFixed(d[2].delta, 3, '.'));
  EXPECT_EQ(deltas.Cell(1, 999), FormatFixed(d[1000].delta, 3, '.'));
  EXPECT_EQ(deltas.Cell(1, 1000), "");
  EXPECT_EQ(deltas.Cell(0, 5), "0.50");

  TChartView chart;
  // The chart draws the first measurement's 1001 amplitudes against their frequencies.
  FillSpectrChart(chart, meases);
  EXPECT_TRUE(chart.visible);
  ASSERT_EQ(chart.points.size(), 1001u);
  EXPECT_DOUBLE_EQ(chart.points[20].x, meases[0]->point.spectr.freqSpectr[20]);
  EXPECT_DOUBLE_EQ(chart.points[20].y, meases[0]->point.spectr.dataSpectr[20]);
}
