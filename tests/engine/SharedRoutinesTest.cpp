// The shared routines: plural forms, rounding, lower case, replacing, whole years.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "engine/SharedRoutines.h"

// The forms follow the last two digits. 1, 21 and 101 take the first form; 2, 22 and 104 the
// second; 0, 5, 11 ... 14, 111 and 112 the third. -3 takes the second form, like 3.
TEST(SharedRoutines, PluralWord) {
  struct Case {
    int64_t n;
    const char *form;
  };
  const Case cases[] = {{1, " тест"},     {2, " теста"},  {5, " тестов"}, {11, " тестов"}, {12, " тестов"},
                        {14, " тестов"},  {21, " тест"},  {22, " теста"}, {25, " тестов"}, {111, " тестов"},
                        {112, " тестов"}, {0, " тестов"}, {101, " тест"}, {104, " теста"}, {-3, " теста"}};
  for (const Case &c : cases) {
    EXPECT_EQ(PluralWord(c.n, " тест", " теста", " тестов", false), c.form) << c.n;
    // With true, the number itself in std::to_string form comes before the word.
    EXPECT_EQ(PluralWord(c.n, " тест", " теста", " тестов", true), std::to_string(c.n) + c.form) << c.n;
  }
}

// Exact halves go down (2.5 gives 2), and values past the int64_t range clamp to its limits. NaN
// gives 0. 1e12 + 0.75 shows that results past 32 bits keep their last digit.
TEST(SharedRoutines, RoundValue) {
  struct Case {
    double v;
    int64_t r;
  };
  const Case cases[] = {{2.5, 2},  {2.51, 3}, {-2.7, -2},   {-2.2, -2}, {0, 0},
                        {0.49, 0}, {0.6, 1},  {99.99, 100}, {3, 3},     {1e12 + 0.75, 1000000000001}};
  for (const Case &c : cases) EXPECT_EQ(RoundValue(c.v), c.r) << c.v;
  EXPECT_EQ(RoundValue(1e300), INT64_MAX);
  EXPECT_EQ(RoundValue(-1e300), INT64_MIN);
  EXPECT_EQ(RoundValue(std::nan("")), 0);
}

// Cyrillic capitals, including Ё, and Latin capitals are lowered. Digits, punctuation and other
// letters such as Ä are copied unchanged, and an empty string stays empty.
TEST(SharedRoutines, LowerCaseRu) {
  struct Case {
    const char *in;
    const char *out;
  };
  const Case cases[] = {
      {"АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ", "абвгдежзийклмнопрстуфхцчшщъыьэюя"},
      {"ЁЛКА ёлка", "ёлка ёлка"},
      {"UNABLE To Complete NETWORK request", "unable to complete network request"},
      {"0123456789 .,;:!?-_()[]", "0123456789 .,;:!?-_()[]"},
      {"Midas.DLL не найдена", "midas.dll не найдена"},
      {"уже строчные", "уже строчные"},
      {"ÄÖÜ €", "ÄÖÜ €"},  // other letters are copied
      {"", ""},
  };
  for (const Case &c : cases) EXPECT_EQ(LowerCaseRu(c.in), c.out) << c.in;
}

// rfNone replaces only the first match, and rfIgnoreCase is needed for МИР to match мир. Patterns
// run in turn on the previous result, and inserted text is not searched again, so "aaa" gives six
// a's. An empty pattern changes nothing, and lists of different lengths throw
// std::invalid_argument.
TEST(SharedRoutines, ReplaceMany) {
  struct Case {
    const char *text;
    std::vector<std::string> patterns;
    std::vector<std::string> replacements;
    unsigned flags;
    const char *out;
  };
  const Case cases[] = {
      {"a-b-c", {"-"}, {"+"}, rfReplaceAll, "a+b+c"},
      {"a-b-c", {"-"}, {"+"}, rfNone, "a+b-c"},
      {"Привет, МИР", {"мир"}, {"друг"}, rfReplaceAll | rfIgnoreCase, "Привет, друг"},
      {"Привет, МИР", {"мир"}, {"друг"}, rfReplaceAll, "Привет, МИР"},
      // each pattern works on the result of the previous one
      {"abc", {"a", "xb"}, {"x", "y"}, rfReplaceAll, "yc"},
      {":~0 and :~1", {":~0", ":~1"}, {"10", "20"}, rfReplaceAll, "10 and 20"},
      {"aaa", {"a"}, {"aa"}, rfReplaceAll, "aaaaaa"},
      {"text", {""}, {"x"}, rfReplaceAll, "text"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(ReplaceMany(c.text, c.patterns, c.replacements, c.flags), c.out) << c.text;
  EXPECT_THROW(ReplaceMany("x", {"a", "b"}, {"c"}, rfNone), std::invalid_argument);
}

// 365 days are not yet a year but 366 are. 3652 days give 9 and 3653 give 10, and the negative
// count checked gives the same result as its positive.
TEST(SharedRoutines, WholeYears) {
  EXPECT_EQ(WholeYears(365), 0);
  EXPECT_EQ(WholeYears(366), 1);
  EXPECT_EQ(WholeYears(-3653), 10);
  EXPECT_EQ(WholeYears(3652), 9);
}
