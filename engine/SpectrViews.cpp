/*
 * Turns the spectra of a measurement array into text tables and a chart point list. FillSpectrTbl
 * and FillDelts both start from StartSpectrumTable, which sizes the grid to one row per
 * measurement plus a label row and writes the first measurement's frequency labels. Each then
 * fills row r + 1 with measurement r's amplitudes or deltas. Every number goes through
 * FormatFixed, which rounds to 6 significant digits before fixed formatting and puts in the
 * requested separator. FillSpectrChart plots the first measurement only.
 */
#include "engine/SpectrViews.h"

#include <charconv>
#include <cmath>

namespace {

// Empties grid into one spectrum-wide row per measurement under a row of the first measurement's
// frequency labels; returns the column count.
int StartSpectrumTable(TGridView &grid, const TMeasExpArray &meases, char decimalSeparator) {
  // The width comes from the spectrum length, not from the data, so a shorter array leaves the
  // cells after its end unwritten.
  const int columns = TSpectr::GetSpectrLength();
  grid.Reset(static_cast<int>(meases.size()) + 1, columns);
  if (meases.empty()) return columns;
  const std::vector<double> &labels = meases.front()->point.spectr.freqSpectr;
  for (int j = 0; j < columns && j < static_cast<int>(labels.size()); ++j)
    grid.SetCell(0, j, FormatFixed(labels[static_cast<size_t>(j)], 2, decimalSeparator));
  return columns;
}

}  // namespace

std::string FormatFixed(double value, int decimals, char decimalSeparator) {
  char buf[400];
  if (!std::isfinite(value)) {
    return std::isnan(value) ? "NAN" : (value > 0 ? "INF" : "-INF");
  }
  // Round to 6 significant digits first.
  auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 5);
  double rounded = value;
  std::from_chars(buf, r.ptr, rounded);
  // From 1e6 upward the text stays scientific and `decimals` is ignored: 2500000 gives
  // "2.50000e+06".
  if (std::fabs(rounded) >= 1e6) {
    // Too large for 6 digits in fixed notation: scientific, as fixed formatting does then.
    r = std::to_chars(buf, buf + sizeof buf, rounded, std::chars_format::scientific, 5);
  } else {
    r = std::to_chars(buf, buf + sizeof buf, rounded, std::chars_format::fixed, decimals);
  }
  std::string s(buf, r.ptr);
  for (char &c : s)
    if (c == '.') c = decimalSeparator;
  const std::string zeroChars = std::string("0") + decimalSeparator;
  // A value that rounds to zero loses its sign: -0.0004 with 3 decimals becomes "-0,000" and then
  // "0,000".
  if (s.size() > 1 && s[0] == '-' && s.find_first_not_of(zeroChars, 1) == std::string::npos)
    s.erase(0, 1);  // "-0,000"
  return s;
}

void FillSpectrTbl(TGridView &grid, const TMeasExpArray &meases, char decimalSeparator) {
  const int columns = StartSpectrumTable(grid, meases, decimalSeparator);
  for (size_t r = 0; r < meases.size(); ++r) {
    const std::vector<double> &data = meases[r]->point.spectr.dataSpectr;
    for (int j = 0; j < columns && j < static_cast<int>(data.size()); ++j)
      grid.SetCell(static_cast<int>(r) + 1, j,
                   FormatFixed(data[static_cast<size_t>(j)], 3, decimalSeparator));
  }
}

void FillSpectrChart(TChartView &chart, const TMeasExpArray &meases) {
  // The chart is made visible even when there are no measurements, and it is left with no points.
  chart.visible = true;
  chart.points.clear();
  if (meases.empty()) return;
  const TSpectr &s = meases.front()->point.spectr;
  chart.points.reserve(s.dataSpectr.size());
  for (size_t i = 0; i < s.dataSpectr.size() && i < s.freqSpectr.size(); ++i)
    chart.points.push_back({s.freqSpectr[i], s.dataSpectr[i]});
}

void FillDelts(TGridView &grid, const TMeasExpArray &meases, const TExpMode &mode, char decimalSeparator) {
  const int columns = StartSpectrumTable(grid, meases, decimalSeparator);
  for (size_t r = 0; r < meases.size(); ++r) {
    const TWeightDeltas delts = meases[r]->CalculateDelts(mode);
    // Column j shows delta entry j + 1, so entry 0 is never shown. With 1001 columns, columns 0
    // ... 999 are filled and the last column stays unwritten.
    for (int j = 0; j + 1 < columns && j + 1 < static_cast<int>(delts.size()); ++j)
      grid.SetCell(static_cast<int>(r) + 1, j,
                   FormatFixed(delts[static_cast<size_t>(j) + 1].delta, 3, decimalSeparator));
  }
}
