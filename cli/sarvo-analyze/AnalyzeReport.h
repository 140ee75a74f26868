// What sarvo-analyze reads and reports: the input's measurements and their summaries as JSON and text.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

#include "engine/meas_exp.h"

enum class TAnalyzeInputKind { SingleFile, SeriesFile, StoredText };

// The kind of an input: --stored gives the stored text; otherwise .brt/.brt2 a single measurement and
// .brt3 a series (extension compared case-insensitively). Throws std::invalid_argument for other names.
TAnalyzeInputKind InputKindOf(const std::string &fileName, bool stored);

// Reads the measurements of an input (engine errors pass through).
TMeasExpArray LoadAnalyzeInput(const std::string &fileName, TAnalyzeInputKind kind);

// Sum, maximum and index of the maximum of a measurement's spectrum.
struct TSpectrumSummary {
  double sum = 0;
  double max = 0;
  int argmax = 0;
};
TSpectrumSummary SummarizeSpectrum(const TExpMeas &meas);

// {"valuePhis", "spectrum_sum", "spectrum_max", "spectrum_argmax"} of one measurement.
nlohmann::json MeasurementJson(const TExpMeas &meas);
// {"input": name, "measurements": [...]}.
nlohmann::json AnalysisJson(const std::string &input, const TMeasExpArray &meases);
// The text report: one line per measurement.
std::string AnalysisText(const std::string &input, const TMeasExpArray &meases);

// Serialises JSON with every floating-point number in 17 significant digits (exact round trip);
// non-finite numbers become null.
std::string DumpJson17(const nlohmann::json &doc, int indent = 2);
