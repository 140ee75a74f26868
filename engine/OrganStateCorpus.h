// The paragraphs of the organ-state texts (OrganStateText.h) and which combination of state group, risk
// group and energy group each one serves. The corpus is data: 25 state-and-risk paragraphs (one per
// state group and risk group, each ending in CR LF), 103 energy paragraphs for the 125 combinations
// (some combinations share one) and 3 closing paragraphs (each starting with CR LF).
#pragma once

#include <cstddef>

#include "engine/OrganStateText.h"

constexpr unsigned GroupBit(TRiskGroup g) { return 1u << static_cast<unsigned>(g); }
constexpr unsigned GroupBit(TEnergyGroup g) { return 1u << static_cast<unsigned>(g); }
constexpr unsigned kAllGroups = (1u << kGroupCount) - 1;

// One energy paragraph and the combinations it serves: its state group with every risk group of `risks`
// and every energy group of `energies` (bit sets of GroupBit).
struct TEnergyParagraph {
  TStateGroup state;
  unsigned risks;
  unsigned energies;
  const char *text;
};

// One closing paragraph: its state group with every risk group of `risks`.
struct TClosingParagraph {
  TStateGroup state;
  unsigned risks;
  const char *text;
};

// The tables, in the order of the enums: state-and-risk paragraphs [state][risk].
extern const char *const kStateRiskParagraphs[kGroupCount][kGroupCount];
extern const TEnergyParagraph kEnergyParagraphs[];
extern const std::size_t kEnergyParagraphCount;
extern const TClosingParagraph kClosingParagraphs[];
extern const std::size_t kClosingParagraphCount;

const char *StateRiskParagraph(TStateGroup state, TRiskGroup risk);
// The energy paragraph of a combination; nullptr only when the table misses it (a fault of the table,
// which the tests rule out).
const char *EnergyParagraph(TStateGroup state, TRiskGroup risk, TEnergyGroup energy);
// The closing paragraph of a pair; nullptr when the pair has none.
const char *ClosingParagraph(TStateGroup state, TRiskGroup risk);
