// Grid and chart views of spectra and delta sets, as plain tables and point lists.
#pragma once

#include <string>

#include "engine/AnalysisTypes.h"
#include "engine/ChartView.h"
#include "engine/GridView.h"
#include "engine/meas_exp.h"

// Fixed notation with `decimals` places after rounding to 6 significant digits, with the given
// decimal separator (the system's one on screen); independent of the C locale.
std::string FormatFixed(double value, int decimals, char decimalSeparator);

// 1001 columns; row 0 the labels of the first measurement (2 decimals), row r + 1 the amplitudes of
// measurement r (3 decimals).
void FillSpectrTbl(TGridView &grid, const TMeasExpArray &meases, char decimalSeparator = ',');
// Visible; the points (freqSpectr[i], dataSpectr[i]) of the first measurement.
void FillSpectrChart(TChartView &chart, const TMeasExpArray &meases);
// 1001 columns; row 0 the labels (2 decimals); row r + 1, column j (0 ... 999) the delta of entry
// j + 1 of measurement r's delta set for mode (3 decimals).
void FillDelts(TGridView &grid, const TMeasExpArray &meases, const TExpMode &mode,
               char decimalSeparator = ',');
