// The built-in knowledge table: 74 entries (organs, risks, psycho-emotional states, semaphore).
#pragma once

#include <vector>

// One row of the table as written in the source; BuildKnowledgeTable of the expert system turns
// each row into a TNosology.
struct TKnowledgeRow {
  int id;
  int parentId;               // the organ's id for a risk entry, 0 otherwise
  int organIndex;             // index into OrganNames for organ and state entries, -1 otherwise
  const char *literalName;    // name of a semaphore entry, nullptr otherwise
  int sex;                    // 0 male, 1 female, 2 either
  int fromAge;                // minimum age, inclusive (every entry lasts till 150)
  std::vector<double> freqs;  // characteristic frequencies in Hz, repeats kept
};

// Maximum age of every built-in entry.
constexpr int KnowledgeTillAge = 150;

// The rows in table order (which is also the slot order of the expert system).
const std::vector<TKnowledgeRow> &KnowledgeRows();

// Slot of an entry id in the expert system's 76-slot table; -1 for an id that has no slot.
// Ids 1..42 and 45..68 live in slot id-1 (slots 42 and 43 stay empty), 71..73 in 68..70,
// 100..104 in 71..75.
int KnowledgeSlotOfId(int id);

constexpr int KnowledgeSlotCount = 76;
