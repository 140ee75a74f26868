// The organ-state texts: the three indexes, the choice and order of the paragraphs, and the corpus itself
// (counts, coverage, the fixed paragraphs, line breaks).
#include "engine/Grades.h"
#include "engine/OrganStateCorpus.h"
#include "engine/OrganStateText.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using S = TStateGroup;
using R = TRiskGroup;
using E = TEnergyGroup;

// Tests how an organ's state text is assembled from coded results and checks the paragraph corpus
// behind it. OrganStateGrade and OrganRiskGrade turn either a coefficient or, when that is -1, a
// grade code into a grade. StateGroupOf and RiskGroupOf map grades to groups, and EnergyIndex with
// EnergyGroupOf maps a semaphore level to an energy group. GetText(MainColor, AdditionalColor,
// Clr2, Clr1, level) joins three parts: a state-and-risk paragraph ending in CR LF, an energy
// paragraph with no line break, and a closing paragraph that begins with CR LF. The quoted
// constants fix the exact wording compared against.
const std::string kHyperHigh =
    "В настоящий момент времени, тестируемый орган находится в функциональном состоянии Гиперфункция "
    "(Переактивация/Стресс) и имеет высокий риск заболевания (или предрасположенность к заболеванию).\r\n";
const std::string kWeakHigh =
    "В настоящий момент времени, тестируемый орган имеет высокий риск предрасположенности к заболеванию и "
    "находится в состоянии Слабая активация/Гипофункция.\r\n";
const std::string kWeakHighLowEnergy =
    "На фоне низкого уровня энергетических ресурсов организма рекомендуется обращение к специалисту.";
// Begins with CR LF so that it lands on a new line after an energy paragraph.
const std::string kWeakClosing =
    "\r\nЕсли в текущее время употребляются лекарства, то необходимо учесть их фармакологические свойства.";
// Only the beginning of the other closing paragraphs; the tests match it as a prefix.
const std::string kMedicinesOpening =
    "\r\nЕсли в настоящий момент времени Вами употребляются препараты, лекарства или проводятся "
    "физиопроцедуры "
    "для тестируемого органа";

// Groups listed in the order of their numeric values, which the tests use as array indexes:
// Hyperfunction, High risk and High energy are 0.
const S kStates[] = {S::Hyperfunction, S::Tension, S::RaisedActivation, S::CalmActivation, S::WeakActivation};
const R kRisks[] = {R::High, R::Raised, R::Medium, R::Low, R::Minimal};
const E kEnergies[] = {E::High, E::Satisfactory, E::Decreasing, E::Lowered, E::Low};

// The lines of a text (CR LF between them).
std::vector<std::string> Lines(const std::string &text) {
  // Splits on CR LF only. A text without one gives a single line, and a trailing CR LF leaves an
  // empty last line, which ParagraphCountsAndClosingRule rejects.
  std::vector<std::string> lines;
  std::size_t from = 0;
  for (;;) {
    const std::size_t at = text.find("\r\n", from);
    lines.push_back(text.substr(from, at == std::string::npos ? std::string::npos : at - from));
    if (at == std::string::npos) return lines;
    from = at + 2;
  }
}

bool Contains(const std::string &text, const std::string &part) {
  return text.find(part) != std::string::npos;
}

}  // namespace

TEST(OrganStateText, StateGrade) {
  struct TCase {
    int MainColor, Clr1, s;
  };
  const TCase cases[] = {
      {-1, 0, 4}, {-1, 1, 1}, {-1, 2, 2}, {-1, 3, 3}, {-1, 4, 4}, {-1, 5, 5}, {-1, 9, 9},
      {0, 3, 0},  {1, 0, 1},  {50, 0, 1}, {51, 0, 2}, {65, 0, 2}, {66, 0, 3}, {75, 0, 3},
      {76, 0, 4}, {90, 0, 4}, {91, 0, 5}, {99, 0, 5}, {-2, 0, 5},
  };
  // With MainColor -1, Clr1 is the grade, except that 0 becomes 4. Otherwise MainColor 0 gives 0,
  // 1–50 gives 1, 51–65 gives 2, 66–75 gives 3, 76–90 gives 4, 91–99 gives 5, and -2 gives 5.
  for (const auto &c : cases)
    EXPECT_EQ(OrganStateGrade(c.MainColor, c.Clr1), c.s) << c.MainColor << " " << c.Clr1;
}

TEST(OrganStateText, RiskGrade) {
  struct TCase {
    int AdditionalColor, Clr2, r;
  };
  const TCase cases[] = {
      {-1, 0, 0}, {-1, 3, 3}, {-1, 4, 4}, {-1, 5, 5}, {0, 4, 0},  {33, 0, 0},
      {34, 0, 1}, {50, 0, 1}, {51, 0, 2}, {66, 0, 3}, {76, 0, 4}, {91, 0, 5},
  };
  // With AdditionalColor -1, Clr2 passes through unchanged, 0 included. Otherwise 0–33 gives 0,
  // 34–50 gives 1, 51 gives 2, 66 gives 3, 76 gives 4 and 91 gives 5. A coefficient of 0 outranks
  // the code 4.
  for (const auto &c : cases)
    EXPECT_EQ(OrganRiskGrade(c.AdditionalColor, c.Clr2), c.r) << c.AdditionalColor << " " << c.Clr2;
}

TEST(OrganStateText, EnergyIndexAndGroups) {
  // Semaphore levels 1 to 7 map to indexes 0, 1, 2, 3, 7, 5, 4; level 0, level 8 and anything
  // outside give kNoEnergyIndex.
  const int q[] = {kNoEnergyIndex, 0, 1, 2, 3, 7, 5, 4, kNoEnergyIndex};
  for (int level = 0; level <= 8; ++level) EXPECT_EQ(EnergyIndex(level), q[level]) << level;
  EXPECT_EQ(EnergyIndex(-1), kNoEnergyIndex);
  EXPECT_EQ(EnergyIndex(100), kNoEnergyIndex);

  // Traced through EnergyIndex: levels 1 and 2 are High, 3 Satisfactory, 4 Decreasing, 5 (index 7)
  // Lowered, and 6 and 7 Low. Index 6 has no group.
  EXPECT_EQ(EnergyGroupOf(0), E::High);
  EXPECT_EQ(EnergyGroupOf(1), E::High);
  EXPECT_EQ(EnergyGroupOf(2), E::Satisfactory);
  EXPECT_EQ(EnergyGroupOf(3), E::Decreasing);
  EXPECT_EQ(EnergyGroupOf(7), E::Lowered);
  EXPECT_EQ(EnergyGroupOf(4), E::Low);
  EXPECT_EQ(EnergyGroupOf(5), E::Low);
  EXPECT_EQ(EnergyGroupOf(6), std::nullopt);
  EXPECT_EQ(EnergyGroupOf(kNoEnergyIndex), std::nullopt);

  const S states[] = {S::WeakActivation, S::CalmActivation, S::RaisedActivation,
                      S::Tension,        S::Hyperfunction,  S::Hyperfunction};
  const R risks[] = {R::Minimal, R::Low, R::Medium, R::Raised, R::High, R::High};
  for (int grade = 0; grade <= 5; ++grade) {
    EXPECT_EQ(StateGroupOf(grade), states[grade]) << grade;
    EXPECT_EQ(RiskGroupOf(grade), risks[grade]) << grade;
  }
  // Grades no rule produces fall to the worst group, as the code -> grade functions do.
  EXPECT_EQ(StateGroupOf(6), S::Hyperfunction);
  EXPECT_EQ(StateGroupOf(-1), S::Hyperfunction);
  EXPECT_EQ(RiskGroupOf(6), R::High);
  EXPECT_EQ(RiskGroupOf(-1), R::High);
}

TEST(OrganStateText, QuotedParagraphsInTheirPlaces) {
  // Hyperfunction with high risk, as the results window hands it over: grades of the codes 1 and 1.
  const std::string hyper = GetText(-1, -1, GetColor2ByMirelCoeff(1), GetColor1ByMirelCoeff(1), 1);
  EXPECT_EQ(hyper.substr(0, kHyperHigh.size()), kHyperHigh);

  // Weak activation (a coefficient of exactly 0), high risk, low energy: three quoted paragraphs in order.
  for (const int level : {6, 7}) {
    // MainColor 0 gives grade 0, weak activation. Clr2 4 under AdditionalColor -1 is risk grade 4,
    // high, and levels 6 and 7 are low energy.
    EXPECT_EQ(GetText(0, -1, 4, 0, level), kWeakHigh + kWeakHighLowEnergy + kWeakClosing) << level;
    // Here AdditionalColor 80 falls in the 76–90 band, risk grade 4, so high risk comes from the
    // coefficient rather than the code.
    EXPECT_EQ(GetText(0, 80, 0, 0, level), kWeakHigh + kWeakHighLowEnergy + kWeakClosing) << level;
  }
}

TEST(OrganStateText, StateCodeTwoIsHyperfunctionNotWeakActivation) {
  // A state code 2 becomes grade 0, which with MainColor -1 is taken as 4.
  const int clr1 = GetColor1ByMirelCoeff(2);
  ASSERT_EQ(clr1, 0);
  // Clr1 0 under MainColor -1 is grade 4, the same as Clr1 4, so both texts must be identical.
  const std::string text = GetText(-1, -1, 4, clr1, 1);
  EXPECT_EQ(text, GetText(-1, -1, 4, 4, 1));
  EXPECT_TRUE(Contains(text, "Гиперфункция (Переактивация/Стресс)"));
  EXPECT_FALSE(Contains(text, "Слабая активация/Гипофункция"));
  // Only a coefficient of exactly 0 reaches weak activation.
  EXPECT_TRUE(Contains(GetText(0, -1, 4, 3, 1), "Слабая активация/Гипофункция"));
  EXPECT_FALSE(Contains(GetText(1, -1, 4, 0, 1), "Слабая активация/Гипофункция"));
}

TEST(OrganStateText, SemaphoreLevelsSelectTheEnergyParagraph) {
  struct TCase {
    int level;
    E energy;
  };
  const TCase cases[] = {{1, E::High},    {2, E::High}, {3, E::Satisfactory}, {4, E::Decreasing},
                         {5, E::Lowered}, {6, E::Low},  {7, E::Low}};
  for (const S state : kStates)
    for (const R risk : kRisks)
      for (const auto &c : cases) {
        // The inverse of StateGroupOf in kStates order: the Clr1 grade through which each state
        // group is reached.
        const int stateGrades[] = {5, 3, 2, 1, 0};
        const int clr1 = stateGrades[static_cast<int>(state)];
        const int main = state == S::WeakActivation ? 0 : -1;  // weak activation only through a coefficient 0
        const int clr2 = 4 - static_cast<int>(risk);           // grades 4, 3, 2, 1, 0
        const std::string text = GetText(main, -1, clr2, clr1, c.level);
        // Guards the test's own mapping before any paragraph is compared.
        ASSERT_EQ(StateGroupOf(OrganStateGrade(main, clr1)), state);
        ASSERT_EQ(RiskGroupOf(OrganRiskGrade(-1, clr2)), risk);
        // The first line is the state-and-risk paragraph, so the energy paragraph is the second.
        EXPECT_EQ(Lines(text)[1], EnergyParagraph(state, risk, c.energy))
            << static_cast<int>(state) << " " << static_cast<int>(risk) << " " << c.level;
      }
  // Level 5 is the lowered group, not the low one; 6 and 7 give the same text.
  EXPECT_NE(GetText(-1, -1, 2, 2, 5), GetText(-1, -1, 2, 2, 6));
  EXPECT_EQ(GetText(-1, -1, 2, 2, 6), GetText(-1, -1, 2, 2, 7));
  EXPECT_EQ(GetText(-1, -1, 2, 2, 1), GetText(-1, -1, 2, 2, 2));
}

TEST(OrganStateText, ParagraphCountsAndClosingRule) {
  struct TCase {
    int MainColor, Clr1, Clr2;
    std::size_t lines;
    const char *closing;  // the beginning of the closing paragraph, or nullptr
  };
  // Skips the leading CR LF, since after splitting a closing line starts right after it.
  const char *medicines = kMedicinesOpening.c_str() + 2;
  const char *weak = kWeakClosing.c_str() + 2;
  // Under MainColor -1, Clr1 5, 4 and 0 are hyperfunction and always close. Clr1 3 is tension,
  // which closes only at risk grades 3 and above, and Clr1 2 and 1 never close. MainColor 0 is
  // weak activation, which closes with its own paragraph even for Clr2 5.
  const TCase cases[] = {
      {-1, 3, 2, 2, nullptr},    // tension, medium risk: two paragraphs
      {-1, 3, 3, 3, medicines},  // tension, raised risk: three
      {-1, 3, 4, 3, medicines},  // tension, high risk
      {-1, 3, 1, 2, nullptr},   {-1, 3, 0, 2, nullptr}, {-1, 5, 0, 3, medicines}, {-1, 4, 2, 3, medicines},
      {-1, 0, 1, 3, medicines}, {-1, 2, 4, 2, nullptr}, {-1, 1, 4, 2, nullptr},   {-1, 1, 0, 2, nullptr},
      {0, 0, 0, 3, weak},       {0, 0, 2, 3, weak},     {0, 0, 5, 3, weak},
  };
  for (const auto &c : cases) {
    // Every level from 1 to 7 adds an energy paragraph, so the line count must not depend on the
    // level.
    for (int level = 1; level <= 7; ++level) {
      const std::vector<std::string> lines = Lines(GetText(c.MainColor, -1, c.Clr2, c.Clr1, level));
      ASSERT_EQ(lines.size(), c.lines) << c.MainColor << " " << c.Clr1 << " " << c.Clr2 << " " << level;
      for (const auto &line : lines) EXPECT_FALSE(line.empty());
      if (c.closing) {
        // rfind at position 0 tests whether the line starts with the closing text.
        EXPECT_EQ(lines.back().rfind(c.closing, 0), 0u) << c.Clr1 << " " << c.Clr2;
      }
    }
  }
}

TEST(OrganStateText, NoEnergyParagraphOutsideTheSemaphoreLevels) {
  // Outside levels 1 to 7, EnergyIndex gives kNoEnergyIndex and EnergyGroupOf gives nothing, so no
  // energy paragraph is added.
  for (const int level : {0, -1, 8, 255}) {
    // Calm activation, low risk: the state-and-risk paragraph alone.
    EXPECT_EQ(GetText(-1, -1, 1, 1, level), StateRiskParagraph(S::CalmActivation, R::Low)) << level;
    // Weak activation: the closing paragraph follows directly, without an empty line.
    const std::string weak = GetText(0, -1, 4, 0, level);
    // kWeakHigh already ends in CR LF, so the closing paragraph's own leading pair must be dropped
    // here.
    EXPECT_EQ(weak, kWeakHigh + kWeakClosing.substr(2)) << level;
    EXPECT_EQ(Lines(weak).size(), 2u);
  }
}

TEST(OrganStateCorpus, CountsAndCoverage) {
  std::set<std::string> stateRisk;
  for (const S state : kStates)
    for (const R risk : kRisks) stateRisk.insert(StateRiskParagraph(state, risk));
  EXPECT_EQ(stateRisk.size(), 25u);

  // Every combination has exactly one entry of the table; 103 different paragraphs serve the 125.
  std::set<std::string> energy;
  // Per state, risk and energy, how many table entries include that triple; zero-initialised.
  int covering[kGroupCount][kGroupCount][kGroupCount] = {};
  for (std::size_t i = 0; i < kEnergyParagraphCount; ++i) {
    const TEnergyParagraph &p = kEnergyParagraphs[i];
    energy.insert(p.text);
    // Each entry has one state but bitmasks of risks and energies, so one text can serve several
    // combinations.
    for (int r = 0; r < kGroupCount; ++r)
      for (int e = 0; e < kGroupCount; ++e)
        if ((p.risks & GroupBit(static_cast<R>(r))) && (p.energies & GroupBit(static_cast<E>(e))))
          ++covering[static_cast<int>(p.state)][r][e];
  }
  EXPECT_EQ(kEnergyParagraphCount, 103u);
  EXPECT_EQ(energy.size(), 103u);
  std::set<std::string> used;
  for (const S state : kStates)
    for (const R risk : kRisks)
      for (const E e : kEnergies) {
        EXPECT_EQ(covering[static_cast<int>(state)][static_cast<int>(risk)][static_cast<int>(e)], 1)
            << static_cast<int>(state) << " " << static_cast<int>(risk) << " " << static_cast<int>(e);
        const char *p = EnergyParagraph(state, risk, e);
        ASSERT_NE(p, nullptr);
        used.insert(p);
      }
  // All 103 texts come back from EnergyParagraph, so every table entry is reachable.
  EXPECT_EQ(used.size(), 103u);

  std::set<std::string> closing;
  for (std::size_t i = 0; i < kClosingParagraphCount; ++i) closing.insert(kClosingParagraphs[i].text);
  EXPECT_EQ(kClosingParagraphCount, 3u);
  EXPECT_EQ(closing.size(), 3u);

  std::size_t characters = 0;  // code points of UTF-8
  auto count = [&characters](const std::string &text) {
    // Counts bytes that are not UTF-8 continuation bytes (10xxxxxx), so each two-byte Cyrillic
    // letter counts once.
    for (const unsigned char c : text) characters += (c & 0xC0) != 0x80;
  };
  for (const auto &t : stateRisk) count(t);
  for (const auto &t : energy) count(t);
  for (const auto &t : closing) count(t);
  EXPECT_GT(characters, 55000u);
  EXPECT_LT(characters, 75000u);
}

TEST(OrganStateCorpus, ClosingParagraphs) {
  for (const S state : kStates)
    for (const R risk : kRisks) {
      const char *p = ClosingParagraph(state, risk);
      // A closing paragraph exists for hyperfunction and weak activation at any risk, and for
      // tension only at high or raised risk.
      const bool expected = state == S::Hyperfunction || state == S::WeakActivation ||
                            (state == S::Tension && (risk == R::High || risk == R::Raised));
      ASSERT_EQ(p != nullptr, expected) << static_cast<int>(state) << " " << static_cast<int>(risk);
      if (!p) continue;
      if (state == S::WeakActivation)
        EXPECT_EQ(p, kWeakClosing);
      else
        EXPECT_EQ(std::string(p).rfind(kMedicinesOpening, 0), 0u);
    }
  EXPECT_NE(std::string(ClosingParagraph(S::Hyperfunction, R::High)),
            std::string(ClosingParagraph(S::Tension, R::High)));
}

TEST(OrganStateCorpus, WordingFollowsTheGroups) {
  const char *stateNames[] = {"Гиперфункция (Переактивация/Стресс)", "Функциональное напряжение",
                              "Повышенная активация", "Спокойная активация", "Слабая активация/Гипофункция"};
  // Word stems, so that any inflected form matches.
  const char *riskWords[] = {"высок", "повышенн", "средн", "низк", "минимальн"};
  for (const S state : kStates)
    for (const R risk : kRisks) {
      const std::string p = StateRiskParagraph(state, risk);
      EXPECT_TRUE(Contains(p, stateNames[static_cast<int>(state)])) << p;
      EXPECT_TRUE(Contains(p, riskWords[static_cast<int>(risk)])) << p;
      EXPECT_EQ(p.rfind("В настоящий момент времени, тестируемый орган ", 0), 0u) << p;
      // One line each: the break at the end only.
      EXPECT_EQ(p.find("\r\n"), p.size() - 2) << p;
      EXPECT_EQ(p.find('\n'), p.size() - 1) << p;
    }
  EXPECT_EQ(StateRiskParagraph(S::Hyperfunction, R::High), kHyperHigh);
  EXPECT_EQ(StateRiskParagraph(S::WeakActivation, R::High), kWeakHigh);
  EXPECT_EQ(EnergyParagraph(S::WeakActivation, R::High, E::Low), kWeakHighLowEnergy);

  // The energy paragraphs name the reserves of their group, carry no line break, and with a high risk
  // and falling reserves send the person to a specialist.
  const std::vector<std::vector<std::string>> energyWords = {
      {"Высокий уровень энергетических", "достаточн", "хорош"},
      {"удовлетворительн", "достаточн", "хорош"},
      {"снижаются"},
      {"ониженн"},
      {"изкий уровень", "изкого уровня"},
  };
  for (const S state : kStates)
    for (const R risk : kRisks)
      for (const E e : kEnergies) {
        const std::string p = EnergyParagraph(state, risk, e);
        bool named = false;
        for (const auto &w : energyWords[static_cast<int>(e)]) named = named || Contains(p, w);
        EXPECT_TRUE(named) << static_cast<int>(e) << ": " << p;
        EXPECT_EQ(p.find_first_of("\r\n"), std::string::npos) << p;
        // A high risk combined with decreasing, lowered or low energy must refer the reader to a
        // specialist.
        if (risk == R::High && (e == E::Decreasing || e == E::Lowered || e == E::Low)) {
          EXPECT_TRUE(Contains(p, "специалист")) << p;
        }
      }
}
