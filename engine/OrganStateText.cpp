#include "engine/OrganStateText.h"

#include "engine/Grades.h"
#include "engine/OrganStateCorpus.h"

namespace {

// Group of each grade 0 ... 5; grades outside fall back to the worst group (see the header).
constexpr TStateGroup kStateGroupOfGrade[] = {
    TStateGroup::WeakActivation, TStateGroup::CalmActivation, TStateGroup::RaisedActivation,
    TStateGroup::Tension,        TStateGroup::Hyperfunction,  TStateGroup::Hyperfunction,
};
constexpr TRiskGroup kRiskGroupOfGrade[] = {
    TRiskGroup::Minimal, TRiskGroup::Low,  TRiskGroup::Medium,
    TRiskGroup::Raised,  TRiskGroup::High, TRiskGroup::High,
};
constexpr int kGradeCount = 6;

// Semaphore level 1 ... 7 -> energy index q (index 0 unused).
constexpr int kEnergyIndexOfLevel[] = {kNoEnergyIndex, 0, 1, 2, 3, 7, 5, 4};
constexpr int kLevelCount = 7;

// Energy index q 0 ... 7 -> group; q = 6 is never produced.
constexpr int kNoGroup = -1;
constexpr int kEnergyGroupOfIndex[] = {
    static_cast<int>(TEnergyGroup::High),
    static_cast<int>(TEnergyGroup::High),
    static_cast<int>(TEnergyGroup::Satisfactory),
    static_cast<int>(TEnergyGroup::Decreasing),
    static_cast<int>(TEnergyGroup::Low),
    static_cast<int>(TEnergyGroup::Low),
    kNoGroup,
    static_cast<int>(TEnergyGroup::Lowered),
};
constexpr int kEnergyIndexCount = 8;

}  // namespace

int OrganStateGrade(int MainColor, int Clr1) {
  if (MainColor == -1) return Clr1 == 0 ? 4 : Clr1;
  return GetColor1ByCoeff(MainColor);
}

int OrganRiskGrade(int AdditionalColor, int Clr2) {
  if (AdditionalColor == -1) return Clr2;
  return GetColor2ByCoeff(AdditionalColor);
}

int EnergyIndex(int SemaphoreColor) {
  if (SemaphoreColor < 1 || SemaphoreColor > kLevelCount) return kNoEnergyIndex;
  return kEnergyIndexOfLevel[SemaphoreColor];
}

TStateGroup StateGroupOf(int s) {
  return s >= 0 && s < kGradeCount ? kStateGroupOfGrade[s] : TStateGroup::Hyperfunction;
}

TRiskGroup RiskGroupOf(int r) { return r >= 0 && r < kGradeCount ? kRiskGroupOfGrade[r] : TRiskGroup::High; }

std::optional<TEnergyGroup> EnergyGroupOf(int q) {
  if (q < 0 || q >= kEnergyIndexCount || kEnergyGroupOfIndex[q] == kNoGroup) return std::nullopt;
  return static_cast<TEnergyGroup>(kEnergyGroupOfIndex[q]);
}

std::string GetText(int MainColor, int AdditionalColor, int Clr2, int Clr1, int SemaphoreColor) {
  const TStateGroup state = StateGroupOf(OrganStateGrade(MainColor, Clr1));
  const TRiskGroup risk = RiskGroupOf(OrganRiskGrade(AdditionalColor, Clr2));
  const std::optional<TEnergyGroup> energy = EnergyGroupOf(EnergyIndex(SemaphoreColor));

  // The state-and-risk paragraph ends with its line break and the closing one starts with its own; without
  // an energy paragraph between them one of the two breaks goes, so that no empty line appears.
  std::string text = StateRiskParagraph(state, risk);
  const char *middle = energy ? EnergyParagraph(state, risk, *energy) : nullptr;
  if (middle) text += middle;
  if (const char *closing = ClosingParagraph(state, risk)) {
    if (!middle && text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0)
      text.resize(text.size() - 2);
    text += closing;
  }
  return text;
}
