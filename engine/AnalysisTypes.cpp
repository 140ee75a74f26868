/*
 * Builds the two standard analysis modes and parses the numbers an operator types into the
 * engineering window. Both modes start from StandardMode. The session mode fixes all its numbers,
 * while GetExprtSysMode takes three of them from text through ParseOperatorNumber, which throws
 * EConvertError on bad input.
 */
#include "engine/AnalysisTypes.h"

#include <charconv>
#include <cmath>

#include "engine/EngineErrors.h"

namespace {

// What the two standard modes share; each sets the rest.
TExpMode StandardMode() {
  TExpMode m;
  m.modeSpectr = AvgMode;
  m.modeDelts = RelCoridor;
  m.wightBound = GetDefaultWeightBound();
  m.withWeghts = true;
  m.windowCalcMode = 1;
  m.windowCalcParam = 1.0;
  m.isFast = false;
  m.dispersion = false;
  return m;
}

}  // namespace

TWeightBound GetDefaultWeightBound() {
  // The five bounds from green to maroon, then their weights.
  return {3, 6, 9, 18, 100, 2, 3, 4, 5, 6};
}

TExpMode GetSessionMode() {
  TExpMode m = StandardMode();
  m.coridorNorm = 35;
  m.freqDelt = 100;
  m.windowSize = 10;
  m.tresholdDelta = 0.001;
  m.onlyRelativeInSemaphore = true;
  m.ageCondition = false;
  return m;
}

double ParseOperatorNumber(const std::string &text, const std::string &fieldCaption) {
  auto fail = [&]() -> double {
    throw EConvertError("«" + text + "» не является числом (поле «" + fieldCaption + "»)");
  };
  size_t from = 0;
  size_t to = text.size();
  while (from < to && (text[from] == ' ' || text[from] == '\t')) ++from;
  while (to > from && (text[to - 1] == ' ' || text[to - 1] == '\t')) --to;
  std::string s = text.substr(from, to - from);
  if (s.empty()) return fail();
  size_t separators = 0;
  for (char &c : s) {
    // Each comma becomes a point before counting, so "1,5.2" has two separators and is refused.
    if (c == ',') c = '.';
    if (c == '.') ++separators;
  }
  if (separators > 1) return fail();
  const char *first = s.data();
  const char *last = s.data() + s.size();
  // Only one plus sign is dropped: "+3" parses, but "++3" fails in from_chars.
  if (*first == '+') ++first;  // from_chars does not take a plus sign
  double value = 0;
  auto [ptr, ec] = std::from_chars(first, last, value, std::chars_format::general);
  // Trailing text such as "12abc" stops ptr short of last; "inf" and "nan" parse but are refused
  // by isfinite.
  if (ec != std::errc() || ptr != last || !std::isfinite(value)) return fail();
  return value;
}

TExpMode GetExprtSysMode(const TExprtSysModeControls &controls) {
  TExpMode m = StandardMode();
  // The fields are parsed in this order, so the first bad one throws and the later ones go
  // unchecked.
  m.coridorNorm = ParseOperatorNumber(controls.coridorNorm, "КорN для ОтноКор (%)");
  m.freqDelt = ParseOperatorNumber(controls.freqDelt, "Дельта по частоте");
  m.windowSize = 0;
  m.tresholdDelta = ParseOperatorNumber(controls.tresholdDelta, "Уровень значимости");
  m.onlyRelativeInSemaphore = controls.semaphoreDelts;
  m.ageCondition = controls.age;
  return m;
}
