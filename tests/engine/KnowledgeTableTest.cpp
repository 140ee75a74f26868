// The built-in knowledge table as the expert system builds it.
#include "engine/KnowledgeTable.h"
#include "engine/exprt_sys.h"

#include "tests/engine/TestSignals.h"

#include <gtest/gtest.h>

#include <charconv>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace {

// The table has 74 rows with distinct ids and 412 frequencies in all. Ids 43, 44, 69 and 70 are
// absent.
TEST(KnowledgeTable, RowsIdsAndFrequencies) {
  const auto &rows = KnowledgeRows();
  ASSERT_EQ(rows.size(), 74u);
  size_t freqs = 0;
  std::set<int> ids;
  for (const auto &r : rows) {
    freqs += r.freqs.size();
    ids.insert(r.id);
  }
  EXPECT_EQ(freqs, 412u);
  EXPECT_EQ(ids.size(), 74u);
  EXPECT_EQ(ids.count(43) + ids.count(44) + ids.count(69) + ids.count(70), 0u);
  // Spot checks of the content.
  const auto find = [&](int id) -> const TKnowledgeRow & {
    for (const auto &r : rows)
      if (r.id == id) return r;
    throw std::out_of_range("id");
  };
  // Frequencies keep the table's order and its repeats: 54 appears twice, and 5 comes after 54.25.
  EXPECT_EQ(find(50).freqs, (std::vector<double>{43, 53, 54, 54.25, 54, 5, 63, 86}));
  EXPECT_EQ(find(2).freqs.size(), 12u);
  EXPECT_EQ(find(9).freqs, (std::vector<double>{39, 39.5, 99.75}));
  EXPECT_EQ(find(57).sex, 0);
  EXPECT_EQ(find(65).sex, 1);
  EXPECT_EQ(find(65).fromAge, 13);
  EXPECT_EQ(find(72).fromAge, 10);
  EXPECT_EQ(find(104).freqs.size(), 15u);
  EXPECT_EQ(find(23).parentId, 18);
}

// Ids 1–42 and 45–68 map to slot id−1, ids 71 and 73 to slot id−3, and ids 100 and 104 to slots 71
// and 75. Absent ids and ids outside the table give −1.
TEST(KnowledgeTable, SlotOfId) {
  const std::pair<int, int> cases[] = {{1, 0},   {42, 41}, {43, -1},  {44, -1},  {45, 44}, {68, 67}, {71, 68},
                                       {73, 70}, {74, -1}, {100, 71}, {104, 75}, {0, -1},  {105, -1}};
  for (const auto &c : cases) EXPECT_EQ(KnowledgeSlotOfId(c.first), c.second) << c.first;
}

// A system fed one synthetic signal with age 30 fills its slots in Process. Every slot up to
// SlotCount is walked and empty ones are skipped, so the counts must equal the raw table's.
TEST(KnowledgeTable, BuiltEntries) {
  TExprtSys sys(GetSignalResult(TSignalArrays{testsignals::Make(1)}), GetSessionMode(), 0, 30);
  sys.Process();
  int entries = 0;
  size_t freqs = 0;
  for (int slot = 0; slot < TExprtSys::SlotCount; ++slot) {
    const TNosology *n = sys.Slot(slot);
    if (!n) continue;
    ++entries;
    freqs += n->freqs.size();
    // Every built entry gets an upper age of 150, whatever its row says.
    EXPECT_EQ(n->tillAge, 150);
    EXPECT_EQ(KnowledgeSlotOfId(n->id), slot);
  }
  EXPECT_EQ(entries, 74);
  EXPECT_EQ(freqs, 412u);
  // Slots 42 and 43 stay empty because ids 43 and 44 are absent. The neighbours show the shift:
  // slot 41 holds id 42 and slot 44 holds id 45.
  EXPECT_EQ(sys.Slot(42), nullptr);
  EXPECT_EQ(sys.Slot(43), nullptr);
  EXPECT_EQ(sys.Slot(41)->id, 42);
  EXPECT_EQ(sys.Slot(44)->id, 45);

  struct TNameCase {
    int id;
    const char *name;
    int parent;
  };
  const TNameCase names[] = {
      {1, "Иммунная система", 0},
      {3, "Риск Иммунная система", 1},
      {42, "Риск Поджелудочная железа", 39},
      {57, "Простата", 0},
      {68, "Риск Маточные трубы", 66},
      {71, "Напряжение компенсаторных сил организма (стрессовое состояние) - ситуативное", 0},
      {73, "Признаки Неврозов, раздражительности", 0},
      {100, "Semaphore", 0},
      {104, "Semaphore4", 0},
  };
  for (const auto &c : names) {
    const TNosology *n = sys.FindNosology(c.id);
    ASSERT_NE(n, nullptr) << c.id;
    EXPECT_EQ(n->name, c.name);
    EXPECT_EQ(n->parentId, c.parent);
  }
  EXPECT_EQ(sys.ChildIds(4), (std::vector<int>{5, 6, 7, 8, 9, 10}));
  EXPECT_EQ(sys.ChildIds(45), (std::vector<int>{46, 47}));
}

// Every entry as built, field by field, against the reference listing in data/knowledge_table.txt
// (slot order, names, parents, sexes, ages and every frequency in order with its repeats).
TEST(KnowledgeTable, MatchesReferenceListing) {
  // One reference line has the form id|name|parent|sex|fromAge|tillAge|freqs, with the frequencies
  // separated by spaces. Note that the name is field 1 even though it is stored last here.
  struct TRef {
    int id;
    int parent;
    int sex;
    int fromAge;
    int tillAge;
    std::string name;
    std::vector<double> freqs;
  };
  std::ifstream in(std::string(SARVO_TEST_DATA_DIR) + "/knowledge_table.txt");
  ASSERT_TRUE(in) << "knowledge_table.txt";
  std::vector<TRef> refs;
  size_t refFreqs = 0;
  for (std::string line; std::getline(in, line);) {
    // Blank lines and lines starting with '#' are comments in the listing.
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> f;
    std::stringstream fields(line);
    for (std::string piece; std::getline(fields, piece, '|');) f.push_back(piece);
    ASSERT_EQ(f.size(), 7u) << line;
    TRef r{std::stoi(f[0]), std::stoi(f[2]), std::stoi(f[3]), std::stoi(f[4]), std::stoi(f[5]), f[1], {}};
    std::stringstream freqs(f[6]);
    for (std::string t; freqs >> t;) {
      double v = 0;
      // from_chars must consume the whole token, so a token like "54x" fails instead of reading as
      // 54. It also ignores the locale, so the decimal point is always '.'.
      const auto res = std::from_chars(t.data(), t.data() + t.size(), v);
      ASSERT_TRUE(res.ec == std::errc() && res.ptr == t.data() + t.size()) << t;
      r.freqs.push_back(v);
    }
    refFreqs += r.freqs.size();
    refs.push_back(std::move(r));
  }
  ASSERT_EQ(refs.size(), 74u);
  ASSERT_EQ(refFreqs, 412u);

  TExprtSys sys(GetSignalResult(TSignalArrays{testsignals::Make(1)}), GetSessionMode(), 0, 30);
  sys.Process();
  // The counter k advances only on filled slots. The listing is therefore in slot order with empty
  // slots left out, and an extra or missing entry shifts every later comparison.
  size_t k = 0;
  for (int slot = 0; slot < TExprtSys::SlotCount; ++slot) {
    const TNosology *n = sys.Slot(slot);
    if (!n) continue;
    ASSERT_LT(k, refs.size()) << "slot " << slot;
    const TRef &r = refs[k++];
    SCOPED_TRACE("slot " + std::to_string(slot) + ", id " + std::to_string(r.id));
    EXPECT_EQ(n->id, r.id);
    EXPECT_EQ(n->name, r.name);
    EXPECT_EQ(n->parentId, r.parent);
    EXPECT_EQ(n->sex, r.sex);
    EXPECT_EQ(n->fromAge, r.fromAge);
    EXPECT_EQ(n->tillAge, r.tillAge);
    std::vector<double> built;
    for (const TFreq &e : n->freqs) built.push_back(e.freq);
    EXPECT_EQ(built, r.freqs);
  }
  // This check ensures no reference line is left unmatched after the last filled slot.
  EXPECT_EQ(k, refs.size());
}

// Each case builds a system with its own age, which is the fourth constructor argument, and its
// own ageCondition. The cases show row 5 starting at 12 and row 8 at 35, with 150 still inside the
// range. With ageCondition set, entries apply even outside their ages, as 30 for row 8 and 151 for
// row 1 show.
TEST(KnowledgeTable, AgeLimits) {
  struct TCase {
    int age;
    bool ageCondition;
    int id;
    bool applies;
  };
  const TCase cases[] = {
      {10, false, 2, true},  {10, false, 3, true},  {10, false, 5, false},  {12, false, 5, true},
      {30, false, 8, false}, {35, false, 8, true},  {30, true, 8, true},    {2, false, 71, false},
      {3, false, 71, true},  {150, false, 1, true}, {151, false, 1, false}, {151, true, 1, true},
  };
  for (const auto &c : cases) {
    TExpMode mode = GetSessionMode();
    mode.ageCondition = c.ageCondition;
    TExprtSys sys(GetSignalResult(TSignalArrays{testsignals::Make(2)}), mode, 0, c.age);
    sys.Process();
    EXPECT_EQ(sys.AgeApplies(*sys.FindNosology(c.id)), c.applies)
        << "age " << c.age << " id " << c.id << " ageCondition " << c.ageCondition;
  }
}

}  // namespace
