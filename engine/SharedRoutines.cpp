#include "engine/SharedRoutines.h"

#include <cmath>
#include <stdexcept>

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

int WholeYears(int64_t days) {
  const double magnitude = std::fabs(static_cast<double>(days));
  return static_cast<int>(std::trunc(magnitude / 365.25));
}
