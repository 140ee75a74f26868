/*
 * Holds the engine's shared helpers: the organ table and its sex rules, the two analysis mode
 * presets, operator-number parsing, plural and lower-case handling of Russian text, text
 * replacement and rounding. Both mode presets take their weight bounds from GetDefaultWeightBound.
 * GetExprtSysMode parses three operator fields through ParseOperatorNumber, so a bad field raises
 * EConvertError before any mode is returned. ReplaceMany ignores case by relying on LowerCaseRu
 * keeping byte positions.
 */
#include "engine/MiGlobals.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <stdexcept>

#include "engine/EngineErrors.h"

const std::array<std::string, kOrganCount> OrganNames = {
    "Иммунная система",
    "Сердечно-сосудистая система",
    "Позвоночник: шейный отдел",
    "Позвоночник: грудной отдел",
    "Позвоночник: пояснично-крестцовый отдел",
    "Бронхи",
    "Лёгкие",
    "Печень",
    "Желудок",
    "Толстый кишечник",
    "Поджелудочная железа",
    "Щитовидная железа",
    "Надпочечники",
    "Почки",
    "Мочевой пузырь",
    "Простата",
    "Матка",
    "Маточные трубы",
    "Напряжение компенсаторных сил организма (стрессовое состояние) - ситуативное",
    "Признак Усталости / Внутреннего эмоционального напряжения",
    "Признаки Неврозов, раздражительности",
};

// The range check comes first, so -1 or 21 throws instead of falling into a kind; 15 is male-only,
// 16 and 17 female-only, kFirstPsychoIndex upward psycho-emotional.
TOrganKind OrganKind(int index) {
  if (index < 0 || index >= kOrganCount) throw std::out_of_range("OrganKind: index outside 0 ... 20");
  if (index == 15) return TOrganKind::MaleOnly;
  if (index == 16 || index == 17) return TOrganKind::FemaleOnly;
  if (index >= kFirstPsychoIndex) return TOrganKind::PsychoEmotional;
  return TOrganKind::Common;
}

// The test is on the excluded sex rather than the allowed one, so a sex code other than kSexMale
// and kSexFemale passes every organ; an index outside 0 ... 20 throws from OrganKind.
bool OrganAppliesToSex(int index, int sex) {
  switch (OrganKind(index)) {
    case TOrganKind::MaleOnly: return sex != kSexFemale;
    case TOrganKind::FemaleOnly: return sex != kSexMale;
    default: return true;
  }
}

TWeightBound GetDefaultWeightBound() {
  TWeightBound b;
  b.green = 3;
  b.yellow = 6;
  b.pink = 9;
  b.red = 18;
  b.maroon = 100;
  b.greenW = 2;
  b.yellowW = 3;
  b.pinkW = 4;
  b.redW = 5;
  b.maroonW = 6;
  return b;
}

// Fixed preset; it differs from GetExprtSysMode in a window size of 10 and in taking the coridor
// norm, frequency delta, threshold and the semaphore and age flags as constants.
TExpMode GetSessionMode() {
  TExpMode m;
  m.modeSpectr = AvgMode;
  m.modeDelts = RelCoridor;
  m.coridorNorm = 35;
  m.freqDelt = 100;
  m.wightBound = GetDefaultWeightBound();
  m.withWeghts = true;
  m.windowSize = 10;
  m.windowCalcMode = 1;
  m.windowCalcParam = 1.0;
  m.isFast = false;
  m.tresholdDelta = 0.001;
  m.onlyRelativeInSemaphore = true;
  m.dispersion = false;
  m.ageCondition = false;
  return m;
}

// Accepts a comma or a dot as the decimal separator and blanks or tabs around the number: " 1,5 "
// gives 1.5, "+2" gives 2, "1,2.5" fails on two separators. Text that from_chars leaves
// unconsumed, such as "5 kg", and infinities or NaN raise EConvertError.
double ParseOperatorNumber(const std::string &text, const std::string &fieldCaption) {
  auto fail = [&]() -> double {
    throw EConvertError("«" + text + "» не является числом (поле «" + fieldCaption + "»)");
  };
  size_t b = 0, e = text.size();
  while (b < e && (text[b] == ' ' || text[b] == '\t')) ++b;
  while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t')) --e;
  std::string s = text.substr(b, e - b);
  if (s.empty()) return fail();
  size_t separators = 0;
  for (char &c : s) {
    if (c == ',') c = '.';
    if (c == '.') ++separators;
  }
  if (separators > 1) return fail();
  const char *first = s.data();
  const char *last = s.data() + s.size();
  if (*first == '+') ++first;  // from_chars does not take a plus sign
  double value = 0;
  auto [ptr, ec] = std::from_chars(first, last, value, std::chars_format::general);
  if (ec != std::errc() || ptr != last || !std::isfinite(value)) return fail();
  return value;
}

TExpMode GetExprtSysMode(const TExprtSysModeControls &controls) {
  TExpMode m;
  m.modeSpectr = AvgMode;
  m.modeDelts = RelCoridor;
  m.coridorNorm = ParseOperatorNumber(controls.coridorNorm, "КорN для ОтноКор (%)");
  m.freqDelt = ParseOperatorNumber(controls.freqDelt, "Дельта по частоте");
  m.wightBound = GetDefaultWeightBound();
  m.withWeghts = true;
  m.windowSize = 0;
  m.windowCalcMode = 1;
  m.windowCalcParam = 1.0;
  m.isFast = false;
  m.tresholdDelta = ParseOperatorNumber(controls.tresholdDelta, "Уровень значимости");
  m.onlyRelativeInSemaphore = controls.semaphoreDelts;
  m.dispersion = false;
  m.ageCondition = controls.age;
  return m;
}

// The form is chosen from the last two digits of the magnitude: 11 ... 14 take many; otherwise a
// last digit of 1 takes one, 2 ... 4 few, the rest many. So 21 gives one, 12 many, 22 few. The
// magnitude is built in unsigned arithmetic so INT64_MIN does not overflow; prepend puts the
// number directly before the word, with no space.
std::string PluralWord(int64_t number, const std::string &one, const std::string &few,
                       const std::string &many, bool prepend) {
  uint64_t magnitude = number < 0 ? 0 - static_cast<uint64_t>(number) : static_cast<uint64_t>(number);
  const unsigned lastTwo = static_cast<unsigned>(magnitude % 100);
  const unsigned last = lastTwo % 10;
  const std::string *form = &many;
  if (lastTwo >= 11 && lastTwo <= 14)
    form = &many;
  else if (last == 1)
    form = &one;
  else if (last >= 2 && last <= 4)
    form = &few;
  return prepend ? std::to_string(number) + *form : *form;
}

std::string LowerCaseRu(const std::string &text) {
  // Only two-byte sequences change, and they stay two bytes long: positions are kept.
  std::string out = text;
  for (size_t i = 0; i < out.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(out[i]);
    if (c >= 'A' && c <= 'Z') {
      out[i] = static_cast<char>(c + 32);
    } else if ((c == 0xD0) && i + 1 < out.size()) {
      unsigned char n = static_cast<unsigned char>(out[i + 1]);
      if (n >= 0x90 && n <= 0x9F) {  // А ... П (U+0410 ... U+041F) -> а ... п (D0 B0 ... D0 BF)
        out[i + 1] = static_cast<char>(n + 0x20);
      } else if (n >= 0xA0 && n <= 0xAF) {  // Р ... Я (U+0420 ... U+042F) -> р ... я (D1 80 ... D1 8F)
        out[i] = static_cast<char>(0xD1);
        out[i + 1] = static_cast<char>(n - 0x20);
      } else if (n == 0x81) {  // Ё (U+0401) -> ё (U+0451, D1 91)
        out[i] = static_cast<char>(0xD1);
        out[i + 1] = static_cast<char>(0x91);
      }
      ++i;
    }
  }
  return out;
}

namespace {

// Matches do not overlap and are scanned left to right; the scan resumes after the match, so
// inserted replacement text is never searched. Without rfReplaceAll only the first match changes;
// an empty pattern returns the text as it is.
std::string ReplaceOne(const std::string &text, const std::string &pattern, const std::string &replacement,
                       unsigned flags) {
  if (pattern.empty()) return text;
  const bool ignoreCase = (flags & rfIgnoreCase) != 0;
  const bool all = (flags & rfReplaceAll) != 0;
  // LowerCaseRu keeps byte positions, so matches found in the lowered text are positions in the original.
  const std::string hay = ignoreCase ? LowerCaseRu(text) : text;
  const std::string needle = ignoreCase ? LowerCaseRu(pattern) : pattern;
  std::string out;
  out.reserve(text.size());
  size_t from = 0;
  while (true) {
    size_t at = hay.find(needle, from);
    if (at == std::string::npos) break;
    out.append(text, from, at - from);
    out += replacement;
    from = at + needle.size();
    if (!all) break;
  }
  out.append(text, from, std::string::npos);
  return out;
}

}  // namespace

// Patterns are applied one after another to the running result, so a later pattern also sees text
// inserted by an earlier replacement.
std::string ReplaceMany(const std::string &text, const std::vector<std::string> &patterns,
                        const std::vector<std::string> &replacements, unsigned flags) {
  if (patterns.size() != replacements.size())
    throw std::invalid_argument("ReplaceMany: patterns and replacements differ in number");
  std::string out = text;
  for (size_t i = 0; i < patterns.size(); ++i) out = ReplaceOne(out, patterns[i], replacements[i], flags);
  return out;
}

int64_t RoundValue(double value) {
  // Outside the 64-bit range (and for NaN) the nearest representable result, never undefined behaviour.
  if (std::isnan(value)) return 0;
  if (value >= 9.2233720368547758e18) return INT64_MAX;
  if (value <= -9.2233720368547758e18) return INT64_MIN;
  const double whole = std::trunc(value);
  int64_t result = static_cast<int64_t>(whole);
  if (value - whole > 0.5) ++result;
  return result;
}

// Counts whole years of 365.25 days, ignoring sign: 730 days gives 1, -800 gives 2.
int WholeYears(int64_t days) {
  const double magnitude = std::fabs(static_cast<double>(days));
  return static_cast<int>(std::trunc(magnitude / 365.25));
}
