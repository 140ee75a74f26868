// Small pure routines every layer shares (UTF-8 strings).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Russian plural form: last digit 1 -> one; 2, 3, 4 -> few; otherwise many; last two digits
// 11 ... 14 -> many. With prepend the decimal number is put in front of the form.
std::string PluralWord(int64_t number, const std::string &one, const std::string &few,
                       const std::string &many, bool prepend);

// Replace flags of ReplaceMany.
enum TReplaceFlags : unsigned {
  rfNone = 0,
  rfReplaceAll = 1,  // every occurrence, otherwise only the first
  rfIgnoreCase = 2   // Latin and Cyrillic letters compared after LowerCaseRu
};

// Replaces pattern i by replacement i for every i in order, each on the result of the previous.
// Throws std::invalid_argument when the two lists differ in length.
std::string ReplaceMany(const std::string &text, const std::vector<std::string> &patterns,
                        const std::vector<std::string> &replacements, unsigned flags);

// Lower-cases Latin A-Z and Cyrillic А-Я, maps Ё to ё; every other character is copied.
std::string LowerCaseRu(const std::string &text);

// Integer part plus 1 when the fractional part is greater than 0.5 (2.5 -> 2, 2.51 -> 3, -2.7 -> -2).
int64_t RoundValue(double value);

// Whole years of a day count: |days| / 365.25, truncated.
int WholeYears(int64_t days);
