// The organ-state text: a short Russian interpretation of one organ of a result (its functional state,
// its risk of disease, what the energy reserves mean for it, a remark about medicines), composed from the
// paragraphs of OrganStateCorpus.h by three small indexes.
//
// State grade s: with MainColor -1, s = Clr1, a 0 taken as 4; otherwise s = GetColor1ByCoeff(MainColor).
// So a state code 2 handed over as its grade 0 lands in the hyperfunction group; the weak-activation
// group is reached only through a MainColor coefficient of exactly 0.
// Risk grade r: with AdditionalColor -1, r = Clr2; otherwise r = GetColor2ByCoeff(AdditionalColor).
// Energy index q of the semaphore level: 1 -> 0, 2 -> 1, 3 -> 2, 4 -> 3, 5 -> 7, 6 -> 5, 7 -> 4; none
// outside 1 ... 7.
#pragma once

#include <optional>
#include <string>

// Groups of the state grade s: 4 and 5 hyperfunction, 3 tension, 2 raised activation, 1 calm activation,
// 0 weak activation. A grade outside 0 ... 5 counts as the worst, hyperfunction (as GetColor1ByMirelCoeff
// answers 5 for a code it does not know).
enum class TStateGroup { Hyperfunction, Tension, RaisedActivation, CalmActivation, WeakActivation };
// Groups of the risk grade r: 4 and 5 high, 3 raised, 2 medium, 1 low, 0 minimal. A grade outside
// 0 ... 5 counts as high.
enum class TRiskGroup { High, Raised, Medium, Low, Minimal };
// Groups of the energy index q: 0 and 1 high, 2 satisfactory, 3 decreasing, 7 lowered, 4 and 5 low.
enum class TEnergyGroup { High, Satisfactory, Decreasing, Lowered, Low };

constexpr int kGroupCount = 5;  // in each of the three enums
constexpr int kNoEnergyIndex = -1;

// The indexes of the text, exactly as described at the top of this file.
int OrganStateGrade(int MainColor, int Clr1);
int OrganRiskGrade(int AdditionalColor, int Clr2);
int EnergyIndex(int SemaphoreColor);  // kNoEnergyIndex outside 1 ... 7

TStateGroup StateGroupOf(int s);
TRiskGroup RiskGroupOf(int r);
std::optional<TEnergyGroup> EnergyGroupOf(int q);  // none for kNoEnergyIndex (and q = 6, never produced)

// The text of one organ, CR LF between its lines: the state-and-risk paragraph, the energy paragraph (none
// for a semaphore level outside 1 ... 7) and, for the hyperfunction and weak-activation groups and for
// tension with high or raised risk, the closing paragraph about medicines.
std::string GetText(int MainColor, int AdditionalColor, int Clr2, int Clr1, int SemaphoreColor);
