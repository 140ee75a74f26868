/*
 * Accumulates, for one knowledge-table entry, how many spectrum bins near its frequencies have a
 * delta above the threshold, one measurement per Calculate call. Each call adds to the running and
 * per-frequency counts and recomputes the cumulative coefficient. It also appends that
 * measurement's own partial percentage to a comma-ended string, which GetCoeffByIdx and
 * PartialCount read back.
 */
#include "engine/nosology.h"

#include "engine/EngineErrors.h"
#include "engine/MeasText.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

TNosology::TNosology(int id_, const std::string &nm, const TFreqs &frqs, int sex_, int fromAge_, int tillAge_,
                     int parentId_)
    : sex(sex_), fromAge(fromAge_), tillAge(tillAge_), id(id_), name(nm), freqs(frqs), parentId(parentId_) {}

int TNosology::WeightOf(double v, const TWeightBound &b) {
  // Bands are tested from the top down with strict comparisons, so a value exactly on a bound
  // falls to the lower band; below every band the weight is 1.
  if (v > b.maroon) return b.maroonW;
  if (v > b.red) return b.redW;
  if (v > b.pink) return b.pinkW;
  if (v > b.yellow) return b.yellowW;
  if (v > b.green) return b.greenW;
  return 1;
}

void TNosology::Calculate(const TWeightDeltas &delts, const TWeightBound &wightBound, double freqDelt,
                          bool /*withWeghts*/, double threshold) {
  const double s = BinStep;
  // The window reaches freqDelt/1000 on each side of the snapped frequency.
  const double h = freqDelt / 1000.0;
  const int m = static_cast<int>(delts.size());
  int hits = 0;
  int bins = 0;
  for (auto &e : freqs) {
    // Snap to the bin grid; an exact half rounds down.
    const double x = e.freq / s;
    double k = std::floor(x);
    // For example x = 12.5 stays at bin 12, while x = 12.6 becomes 13.
    if (x - k > 0.5) k += 1;
    const double f0 = k * s;
    const double lo = f0 - h;
    const double hi = f0 + h;
    // j = m - 2 is the last bin whose delta entry j + 1 exists.
    const int jFrom = std::max(0, static_cast<int>(std::trunc(lo / s)) - ScanMargin);
    const int jTo = std::min(m - 2, static_cast<int>(std::trunc(hi / s)) + ScanMargin);
    for (int j = jFrom; j <= jTo; ++j) {
      const double fj = j * s;
      if (!(fj + WindowTolerance >= lo && fj - WindowTolerance <= hi)) continue;
      // Entry j + 1 holds the change from spectrum point j - 1 to point j.
      const auto &d = delts[j + 1];
      const int w = WeightOf(d.weightCoeff, wightBound);
      // These totals persist across calls, so coeff covers the whole series so far, while hits and
      // bins count only this measurement.
      ++teorFreqCoeff;
      ++bins;
      e.teor += 1;
      e.teorWeight += w;
      if (d.delta > threshold) {
        ++practFreqCoeff;
        ++hits;
        e.prakt += 1;
        e.praktWeight += w;
      }
    }
  }
  // An entry without any examined bin has no share to report; it counts as 0.
  coeff = teorFreqCoeff > 0 ? static_cast<double>(practFreqCoeff) / teorFreqCoeff * 100.0 : 0.0;
  // Only the cumulative coefficient is capped; the partial appended below can still be 100.
  if (coeff == 100.0) coeff = 99.0;
  // Example: 7 hits in 9 bins gives 77.77…, truncated to 77.
  const int partial = bins > 0 ? static_cast<int>(std::trunc(static_cast<double>(hits) / bins * 100.0)) : 0;
  partialCoeff += std::to_string(partial) + ",";
}

int TNosology::PartialCount() const {
  if (partialCoeff.empty()) return 0;
  // Every piece ends in a comma, so the final comma is skipped and one is added: "12,40," gives 2.
  return static_cast<int>(std::count(partialCoeff.begin(), partialCoeff.end() - 1, ',')) + 1;
}

int TNosology::GetCoeffByIdx(int idx) const {
  std::vector<std::string> pieces;
  // The trailing comma is dropped before splitting, so no empty last piece is produced.
  if (!partialCoeff.empty()) pieces = Split(partialCoeff.substr(0, partialCoeff.size() - 1), ',');
  if (idx < 0 || idx >= static_cast<int>(pieces.size())) throw ERangeError("invalid idx");
  return std::stoi(pieces[idx]);
}

void TNosology::FillFreqTbl(std::vector<TNoslFreqRow> &ds) const {
  for (const auto &e : freqs) ds.push_back({e, name});
}
