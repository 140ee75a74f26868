// The expert system's result rows, matrix, risks, semaphore, summary for the device and code arrays.
#include "engine/EngineErrors.h"
#include "engine/Grades.h"
#include "engine/OrganNames.h"
#include "engine/exprt_sys.h"
#include "engine/sarvo_core.h"

#include "tests/engine/TestSignals.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A device function that answers fixed bytes and counts the exchanges.
class TFakeDevice : public IDeviceFunction {
public:
  // Connected reports the constructor flag. Each DeviceFuncion call is counted and its payload
  // recorded even when it then fails without answering; when it answers, res1 and res2 get the
  // fixed organ and nos bytes.
  TFakeDevice(uint8_t organ, uint8_t nos, bool connected = true, bool answers = true)
      : FOrgan(organ), FNos(nos), FConnected(connected), FAnswers(answers) {}
  bool DeviceFuncion(const std::vector<uint8_t> &data, uint8_t &res1, uint8_t &res2) override {
    ++calls;
    lastData = data;
    if (!FAnswers) return false;
    res1 = FOrgan;
    res2 = FNos;
    return true;
  }
  bool Connected() const override { return FConnected; }

  int calls = 0;
  std::vector<uint8_t> lastData;

private:
  uint8_t FOrgan;
  uint8_t FNos;
  bool FConnected;
  bool FAnswers;
};

struct TSys {
  std::unique_ptr<TExprtSys> sys;
};

// Builds an expert system from the seed 7 synthetic series in session mode and runs Process once.
// ageCondition true lifts the age limits, and lastSample sets the final sample of each signal,
// which drives valuePhis.
std::unique_ptr<TExprtSys> Processed(int measurements, int sex = 0, int age = 30, bool ageCondition = false,
                                     IDeviceFunction *device = nullptr, int lastSample = 2048) {
  TExpMode mode = GetSessionMode();
  mode.ageCondition = ageCondition;
  auto sys = std::make_unique<TExprtSys>(GetSignalResult(testsignals::Series(7, measurements, lastSample)),
                                         mode, sex, age, device);
  sys->Process();
  return sys;
}

// Overwrites an entry's counts as if its measurements had given these partials.
void SetEntry(TExprtSys &sys, int id, const std::vector<int> &partials, double coeff) {
  // Slots are scanned because ids are not slot indices. partialCoeff is rebuilt as a
  // comma-terminated list, so {30, 60, 40} becomes "30,60,40,", and coeff is set separately so
  // tests can choose it freely. FAIL in a void helper only returns from the helper.
  for (int slot = 0; slot < TExprtSys::SlotCount; ++slot) {
    TNosology *n = sys.Slot(slot);
    if (n && n->id == id) {
      n->partialCoeff.clear();
      for (int p : partials) n->partialCoeff += std::to_string(p) + ",";
      n->coeff = coeff;
      return;
    }
  }
  FAIL() << "no entry " << id;
}

// Returns the first row with that exact name, or nullptr when none matches.
const TCoeffRow *Row(const std::vector<TCoeffRow> &rows, const std::string &name) {
  for (const auto &r : rows)
    if (r.name == name) return &r;
  return nullptr;
}

TEST(ExprtSys, ProcessTextHasOneLinePerEntry) {
  auto sys = Processed(2);
  // A second system on the same signals gives Process's returned text. It must have 74 lines, one
  // per entry, each ending in CRLF including the last. The first line is the immune system with
  // its coeff truncated to int.
  TExprtSys again(GetSignalResult(testsignals::Series(7, 2)), GetSessionMode(), 0, 30);
  const std::string text = again.Process();
  size_t lines = 0;
  for (size_t p = text.find("\r\n"); p != std::string::npos; p = text.find("\r\n", p + 2)) ++lines;
  EXPECT_EQ(lines, 74u);
  EXPECT_EQ(text.rfind("\r\n"), text.size() - 2);
  const std::string first =
      "Иммунная система: " + std::to_string(static_cast<int>(sys->FindNosology(1)->coeff)) + "\r\n";
  EXPECT_EQ(text.substr(0, first.size()), first);
  EXPECT_NE(text.find("\r\nSemaphore4: "), std::string::npos);
  EXPECT_EQ(sys->MeasNum(), 2);
  // Process adds one partial value per measurement to every entry.
  for (int slot = 0; slot < TExprtSys::SlotCount; ++slot) {
    if (const TNosology *n = sys->Slot(slot)) {
      EXPECT_EQ(n->PartialCount(), 2) << n->id;
    }
  }
}

// For each id and onlyRelativeInSemaphore setting, the entry is recomputed from zeroed freqs with
// the expected delta set and threshold, and must match exactly. Per the table: 100 switches to
// Relative 0.004 only with onlyRelative, 101 always uses Relative 0.004, 102 keeps the session set
// even with onlyRelative, and 103 and 104 use Relative with 0.001 and 0.002.
TEST(ExprtSys, DeltaSetAndThresholdPerEntry) {
  struct TCase {
    int id;
    bool onlyRelative;
    TTypeCalculateDelts set;
    double threshold;
  };
  const TExpMode session = GetSessionMode();
  const TCase cases[] = {
      {100, true, Relative, 0.004},
      {100, false, RelCoridor, session.tresholdDelta},  // the main set of the session mode
      {101, false, Relative, 0.004},
      {102, true, RelCoridor, session.tresholdDelta},
      {103, false, Relative, 0.001},
      {104, false, Relative, 0.002},
      {1, true, RelCoridor, session.tresholdDelta},
      {60, false, RelCoridor, session.tresholdDelta},
  };
  const TSignalArrays signals = testsignals::Series(9, 3);
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "id " << c.id << " onlyRelative " << c.onlyRelative);
    TExpMode mode = session;
    mode.onlyRelativeInSemaphore = c.onlyRelative;
    TExprtSys sys(GetSignalResult(signals), mode, 0, 30);
    sys.Process();
    const TNosology *entry = sys.FindNosology(c.id);
    TFreqs fresh = entry->freqs;
    // Only the frequency of each freq is kept, so the expected entry starts with no accumulated
    // values.
    for (auto &f : fresh) f = TFreq{f.freq, 0, 0, 0, 0};
    TNosology expected(c.id, entry->name, fresh, entry->sex, entry->fromAge, entry->tillAge, entry->parentId);
    TExpMode deltaMode = mode;
    deltaMode.modeDelts = c.set;
    for (const auto &meas : GetSignalResult(signals))
      expected.Calculate(meas->CalculateDelts(deltaMode), mode.wightBound, mode.freqDelt, true, c.threshold);
    EXPECT_EQ(entry->partialCoeff, expected.partialCoeff);
    EXPECT_EQ(entry->coeff, expected.coeff);
    EXPECT_EQ(entry->teorFreqCoeff, expected.teorFreqCoeff);
  }
}

// coeff1 is the row's "code(value)" text, and matrixState is expected in both matrix columns 2 and
// 3.
struct TRowCase {
  const char *what;
  std::vector<int> partials;
  double coeff;
  uint8_t resOrgan;
  const char *coeff1;
  const char *matrixState;  // matrix column 2
};

// With three or more partials, the first three are checked for a peak or dip. {30, 60, 40} with
// coeff 43 lowers code 5 to 4 in the row, while the matrix shows the extreme 60. {40, 50, 60, 20}
// has none. resOrgan is added only to the row code, clamped at 5, and the worst case {95, 99, 92}
// gives matrix code 0 but row code 1.
TEST(ExprtSys, StateCodeOfAnOrgan) {
  const TRowCase cases[] = {
      {"one measurement", {45}, 45, 0, "5(45)", "5(45)"},
      {"one measurement, device adds 1, clamped", {45}, 45, 1, "5(45)", "5(45)"},
      {"trend lowers the code", {30, 60, 40}, 43, 0, "4(43)", "4(60)"},
      {"trend lowered, device adds 1", {30, 60, 40}, 43, 1, "5(43)", "4(60)"},
      {"falling trend", {60, 30, 40}, 43, 0, "4(43)", "4(30)"},
      {"no extreme", {100, 99, 50}, 83, 0, "2(83)", "2(83)"},
      {"trend looks at three values only", {40, 50, 60, 20}, 42, 0, "5(42)", "5(42)"},
      {"two measurements, no trend", {30, 60}, 45, 0, "5(45)", "5(45)"},
      {"worst code with trend goes to 0 in the matrix, 1 in the row", {95, 99, 92}, 95, 0, "1(95)", "0(99)"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    TFakeDevice device(c.resOrgan, 0);
    auto sys = Processed(static_cast<int>(c.partials.size()), 0, 30, false, &device);
    SetEntry(*sys, 1, c.partials, c.coeff);
    const auto rows = sys->GetCoeffs(TIntegerList{1}, false);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].name, "Иммунная система");
    EXPECT_EQ(rows[0].coeff1, c.coeff1);
    // Grid row 2 is the first data row after two header rows. Column 1 holds the truncated coeff
    // and column 7 the raw partial list.
    TGridView grid;
    sys->FillMatrix(grid, TIntegerList{1}, false);
    ASSERT_EQ(grid.RowCount(), 3);
    EXPECT_EQ(grid.Cell(2, 2), c.matrixState);
    EXPECT_EQ(grid.Cell(2, 3), c.matrixState);
    EXPECT_EQ(grid.Cell(2, 1), std::to_string(static_cast<int>(c.coeff)));
    EXPECT_EQ(grid.Cell(2, 7), sys->FindNosology(1)->partialCoeff);
  }
}

struct TPsychCase {
  const char *what;
  std::vector<int> partials;
  const char *coeff1;
  const char *matrixState;
  const char *matrixCode;
};

// For state entry 72 the codes run the other way: a partial of 100 is read as 99 and gives code 1,
// and a trend raises the code. Column 3 holds the bare code, and column 7 stays empty for states.
TEST(ExprtSys, PsychoEmotionalStates) {
  const TPsychCase cases[] = {
      {"100 counts as 99", {100, 99, 50}, "1", "1(99)", "1"},
      {"trend raises the lowest code", {30, 60, 40}, "5", "4(60)", "5"},
      {"trend from the worst code", {10, 95, 20}, "2", "1(95)", "2"},
      {"raised code is clamped in the row only", {60, 30, 55}, "5", "4(60)", "5"},
      {"no trend", {10, 20, 30}, "5", "5(30)", "5"},
      {"level", {0, 0, 0}, "2", "2(0)", "2"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    auto sys = Processed(3);
    SetEntry(*sys, 72, c.partials, 40);
    const auto rows = sys->GetCoeffs(TIntegerList{72}, true);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].coeff1, c.coeff1);
    TGridView grid;
    sys->FillMatrix(grid, TIntegerList{72}, true);
    EXPECT_EQ(grid.Cell(2, 2), c.matrixState);
    EXPECT_EQ(grid.Cell(2, 3), c.matrixCode);
    EXPECT_EQ(grid.Cell(2, 7), "");
  }
}

struct TRiskCase {
  const char *what;
  std::vector<int> children;  // values of ids 5..10
  int expected;
};

// Risk of organ 4 from children 5 to 10, per the table. With none above grade 2 it is the mean (10
// to 30 gives 20). One grade-4 child gives its value, two or more give 75, three grade-3 give 65,
// two grade-3 give their truncated mean (70 and 73 give 71), and grade-5 values are averaged (91
// and 96 give 93).
TEST(ExprtSys, AggregatedRiskOfAnOrgan) {
  const TRiskCase cases[] = {
      {"all low: mean", {10, 20, 30, 10, 20, 30}, 20},
      {"two of grade 4", {80, 85, 10, 10, 10, 10}, 75},
      {"one of grade 4: its value", {85, 70, 70, 70, 10, 10}, 85},
      {"three of grade 3", {70, 72, 74, 10, 10, 10}, 65},
      {"two of grade 3: their mean", {70, 73, 10, 10, 10, 10}, 71},
      {"grade 5 values", {91, 96, 10, 10, 10, 10}, 93},
      {"four of grade 4 still 75", {80, 80, 80, 80, 10, 10}, 75},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    // ageCondition true lifts the age limits, so every child counts whatever the age.
    auto sys = Processed(1, 0, 30, true);
    for (int k = 0; k < 6; ++k) SetEntry(*sys, 5 + k, {c.children[k]}, c.children[k] + 0.7);
    EXPECT_EQ(sys->ChildRiskCoeff(4, 0), c.expected);
    EXPECT_EQ(sys->ChildRiskCoeff(4, -1), c.expected);
  }
}

TEST(ExprtSys, RiskOverTheSeriesAndAgeFilter) {
  // Highest risk code over the measurements: the lowest code wins, ties take the higher value.
  auto sys = Processed(3, 0, 30);
  SetEntry(*sys, 2, {20, 60, 55}, 45);
  SetEntry(*sys, 3, {20, 20, 20}, 20);
  // Per measurement: mean 20, grade-2 value 60, grade-2 value 55 -> code 3, highest value 60.
  TFakeDevice device(0, 1);
  auto rows = sys->GetCoeffs(TIntegerList{1}, false);
  // coeff2 joins the per-measurement risk code with the highest value at that code.
  EXPECT_EQ(rows[0].coeff2, "3(60)");
  TGridView grid;
  sys->FillMatrix(grid, TIntegerList{1}, false);
  EXPECT_EQ(grid.Cell(2, 4), "45");  // over the series: grade 1 beats 0
  EXPECT_EQ(grid.Cell(2, 5), "60");
  EXPECT_EQ(grid.Cell(2, 6), "60");

  // A 10-year-old boy: the risks of the prostate start at 19 and 25.
  TFakeDevice nos1(0, 1);
  auto boy = Processed(1, 0, 10, false, &nos1);
  rows = boy->GetCoeffs(TIntegerList{57}, false);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].coeff2, "2(-1)");
  auto boyNoDevice = Processed(1, 0, 10);
  EXPECT_EQ(boyNoDevice->GetCoeffs(TIntegerList{57}, false)[0].coeff2, "1(-1)");
  EXPECT_EQ(boyNoDevice->ChildRiskCoeff(57, -1), -1);
  auto boyNoLimits = Processed(1, 0, 10, true);
  EXPECT_NE(boyNoLimits->ChildRiskCoeff(57, -1), -1);
}

// Rows come from the organ ids plus the state ids. Sex 0 drops the female organs and sex 1 drops
// the prostate. At age 2 the three states vanish unless ageCondition is set, and at age 5 only the
// first state remains. No row is a risk entry.
TEST(ExprtSys, SexAndAgeFilterTheRows) {
  struct TCase {
    int sex;
    int age;
    bool ageCondition;
    std::vector<std::string> present;
    std::vector<std::string> absent;
  };
  const TCase cases[] = {
      {0, 30, false, {"Простата", "Иммунная система"}, {"Матка", "Маточные трубы"}},
      {1, 30, false, {"Матка", "Маточные трубы"}, {"Простата"}},
      {0, 2, false, {"Простата"}, {OrganNames[18], OrganNames[19], OrganNames[20]}},
      {0, 2, true, {OrganNames[18], OrganNames[19], OrganNames[20]}, {"Матка"}},
      {0, 5, false, {OrganNames[18]}, {OrganNames[19], OrganNames[20]}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "sex " << c.sex << " age " << c.age);
    auto sys = Processed(1, c.sex, c.age, c.ageCondition);
    auto rows = sys->GetCoeffs(TSarvoCore::OrganIds(), false);
    const auto states = sys->GetCoeffs(TSarvoCore::StateIds(), true);
    rows.insert(rows.end(), states.begin(), states.end());
    for (const auto &name : c.present) EXPECT_NE(Row(rows, name), nullptr) << name;
    for (const auto &name : c.absent) EXPECT_EQ(Row(rows, name), nullptr) << name;
    for (const auto &r : rows)
      EXPECT_EQ(r.name.rfind("Риск ", 0), std::string::npos) << "only top-level rows";
  }
}

// The result table has a header plus one row per entry that applies to sex 0 (entry sex 0 or 2)
// and to age 10. Columns 2 and 3 are the practical and theoretical frequency coefficients as
// std::to_string text.
TEST(ExprtSys, ResultTableListsEveryApplyingEntry) {
  auto sys = Processed(1, 0, 10);
  TGridView grid;
  sys->FillResultTbl(grid);
  EXPECT_EQ(grid.Cell(0, 0), "Состояния органов и риски заболеваний");
  EXPECT_EQ(grid.Cell(0, 3), "Теор");
  int expected = 0;
  for (int slot = 0; slot < TExprtSys::SlotCount; ++slot) {
    const TNosology *n = sys->Slot(slot);
    if (n && (n->sex == 0 || n->sex == 2) && sys->AgeApplies(*n)) ++expected;
  }
  EXPECT_EQ(grid.RowCount(), 1 + expected);
  EXPECT_LT(expected, 74);
  const TNosology *first = sys->Slot(0);
  EXPECT_EQ(grid.Cell(1, 0), first->name);
  EXPECT_EQ(grid.Cell(1, 2), std::to_string(first->practFreqCoeff));
  EXPECT_EQ(grid.Cell(1, 3), std::to_string(first->teorFreqCoeff));

  // The frequency table has one row per freq of every entry not of sex 1, without regard to age.
  std::vector<TNoslFreqRow> freqRows;
  sys->FillNoslFreqTbl(freqRows);
  size_t maleFreqs = 0;
  for (int slot = 0; slot < TExprtSys::SlotCount; ++slot)
    if (const TNosology *n = sys->Slot(slot); n && n->sex != 1) maleFreqs += n->freqs.size();
  EXPECT_EQ(freqRows.size(), maleFreqs);
}

// The matrix has 8 columns and two header rows, with 16 organ rows for sex 0. The first 13 rows
// follow OrganNames order.
TEST(ExprtSys, MatrixHeader) {
  auto sys = Processed(1);
  TGridView grid;
  sys->FillMatrix(grid, TSarvoCore::OrganIds(), false);
  EXPECT_EQ(grid.ColCount(), 8);
  EXPECT_EQ(grid.Cell(0, 0), "Органы и системы");
  EXPECT_EQ(grid.Cell(0, 1), "Функциональное");
  EXPECT_EQ(grid.Cell(0, 2), "состояние");
  EXPECT_EQ(grid.Cell(0, 4), "Нагрузки, симптомы неблагополучия и риски");
  EXPECT_EQ(grid.Cell(0, 5), "заболеваний");
  EXPECT_EQ(grid.Cell(1, 1), "Совокупность");
  EXPECT_EQ(grid.Cell(1, 2), "По всплескам");
  EXPECT_EQ(grid.Cell(1, 4), "Совокупность");
  EXPECT_EQ(grid.Cell(1, 5), "Макс. отклонения");
  EXPECT_EQ(grid.RowCount(), 2 + 16);  // male: 18 organs without the two female ones
  for (int i = 0; i < 13; ++i) EXPECT_EQ(grid.Cell(2 + i, 0), OrganNames[i]);
}

struct TSemaphoreCase {
  const char *what;
  int lastSample;  // sets valuePhis of every measurement
  double coeff;
  int level;
};

// Each case name gives the physical shift P, the level L and the arithmetic, e.g. valuePhis 100
// gives P = 6 and coeff 20 becomes 20 + 12 + 5 = 37, level 2. Entry 100 is set to the coeff and
// asked with 1000, while 101 is asked with the coeff directly; both must give the same level.
TEST(ExprtSys, SemaphoreWithPhysicalShift) {
  const TSemaphoreCase cases[] = {
      {"P = 1, L = 1: 20 + 0 + 5", 2048, 20, 1},
      {"P = 1, L = 3: 45 - 5 + 0", 2048, 45, 2},
      {"L = 5 stays whatever P", 0, 60, 5},
      {"L = 5 stays, P = 7", 4095, 60, 5},
      {"P = 6 (valuePhis 100), L = 1: 20 + 12 + 5", 0, 20, 2},
      {"P = 7 (valuePhis 1), L = 7: 90 + 0 - 5", 4095, 90, 7},
      {"P = 7, L = 7 from below: 5 + 0 - 5", 4095, 5, 7},
      {"P = 1, L = 6: 70 - 10 - 3", 2048, 70, 5},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    auto sys = Processed(2, 0, 30, false, nullptr, c.lastSample);
    SetEntry(*sys, 100, {0, 0}, c.coeff);
    EXPECT_EQ(sys->GetSemaphore(100, 1000), c.level);
    EXPECT_EQ(sys->GetSemaphore(101, c.coeff), c.level);
  }
  auto sys = Processed(1);
  // Id 99 has no semaphore and must throw EEngineError.
  EXPECT_THROW(sys->GetSemaphore(99, 1000), EEngineError);
}

TEST(ExprtSys, SummaryForTheDevice) {
  TFakeDevice device(1, 2);
  auto sys = Processed(2, 1, 12, false, &device);
  SetEntry(*sys, 101, {0, 0}, 20);  // level 1
  SetEntry(*sys, 102, {0, 0}, 35);  // level 2
  SetEntry(*sys, 103, {0, 0}, 45);  // level 3 - 5 = 40 -> 2
  SetEntry(*sys, 104, {0, 0}, 60);  // level 5
  const std::vector<uint8_t> p = sys->AdditionalDataPayload();
  // 456 bytes are a 12-byte head plus 74 groups of 6. The last two head bytes are sex 1 and age
  // 12.
  ASSERT_EQ(p.size(), 456u);
  const std::vector<uint8_t> head = {1, 2, 2, 2, 2, 2, 5, 5, 5, 5, 1, 12};
  EXPECT_EQ(std::vector<uint8_t>(p.begin(), p.begin() + 12), head);
  int group = 0;
  for (int slot = 0; slot < TExprtSys::SlotCount; ++slot) {
    const TNosology *n = sys->Slot(slot);
    if (!n) continue;
    SCOPED_TRACE(n->id);
    // Each group holds the id, a constant 150, the sex, the parentId, whether the age applies, and
    // the child risk, where -1 becomes 255.
    const uint8_t *g = &p[12 + 6 * group];
    EXPECT_EQ(g[0], n->id);
    EXPECT_EQ(g[1], 150);
    EXPECT_EQ(g[2], n->sex);
    EXPECT_EQ(g[3], n->parentId);
    EXPECT_EQ(g[4], sys->AgeApplies(*n) ? 1 : 0);
    const int risk = sys->ChildRiskCoeff(n->id, 0);
    EXPECT_EQ(g[5], risk == -1 ? 255 : risk);
    ++group;
  }
  EXPECT_EQ(group, 74);
  // Spot checks: slot 41 (id 42, from 30) does not apply at 12; a risk entry has no children.
  EXPECT_EQ(p[12 + 6 * 41 + 0], 42);
  EXPECT_EQ(p[12 + 6 * 41 + 4], 0);
  EXPECT_EQ(p[12 + 6 * 42 + 0], 45);
  EXPECT_EQ(p[12 + 6 * 1 + 5], 255);
  EXPECT_EQ(p[12 + 6 * 73 + 0], 104);

  // GetAdditionalData sends exactly the built payload and returns the device's two bytes.
  uint8_t organ = 9;
  uint8_t nos = 9;
  EXPECT_TRUE(sys->GetAdditionalData(organ, nos));
  EXPECT_EQ(organ, 1);
  EXPECT_EQ(nos, 2);
  EXPECT_EQ(device.lastData, p);
}

// The device is asked at most once: FillMatrix and both GetAdditionalData calls reuse the first
// exchange. A disconnected or absent device is never called, and on failure organ ends at 0 rather
// than the 7 passed in.
TEST(ExprtSys, DeviceIsAskedOncePerAnalysis) {
  struct TCase {
    const char *what;
    bool present;
    bool connected;
    bool answers;
    int calls;
    bool ok;
    int organ;
  };
  const TCase cases[] = {
      {"answering device", true, true, true, 1, true, 1},
      {"silent device", true, true, false, 1, false, 0},
      {"disconnected device", true, false, true, 0, false, 0},
      {"no device", false, false, false, 0, false, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    TFakeDevice device(1, 2, c.connected, c.answers);
    TSarvoCore core(GetSessionMode(), 0, 30, c.present ? &device : nullptr);
    std::vector<int> res1;
    std::vector<int> res2;
    core.ProcessData(testsignals::Series(3, 4), res1, res2);
    TGridView grid;
    core.FillMatrix(grid, TSarvoCore::OrganIds(), false);
    uint8_t organ = 7;
    uint8_t nos = 7;
    EXPECT_EQ(core.GetAdditionalData(organ, nos), c.ok);
    EXPECT_EQ(core.GetAdditionalData(organ, nos), c.ok);
    EXPECT_EQ(organ, c.organ);
    EXPECT_EQ(device.calls, c.calls);
  }
}

// The device bytes organ 1 and nos 2 raise the organ codes by 1 and the nonzero risk codes by 2,
// both through FixInt. -1 stays -1.
TEST(ExprtSys, DeviceBytesShiftTheCodes) {
  const TSignalArrays signals = testsignals::Series(5, 4);
  TSarvoCore plain(GetSessionMode(), 0, 30);
  std::vector<int> a1;
  std::vector<int> a2;
  plain.ProcessData(signals, a1, a2);
  TFakeDevice device(1, 2);
  TSarvoCore shifted(GetSessionMode(), 0, 30, &device);
  std::vector<int> b1;
  std::vector<int> b2;
  shifted.ProcessData(signals, b1, b2);
  for (int i = 0; i < 18; ++i) {
    SCOPED_TRACE(i);
    if (a1[i] == -1) {
      EXPECT_EQ(b1[i], -1);
      continue;
    }
    // A code of 1 may come from a base of 0 (worst code lowered by a trend).
    if (a1[i] == 1)
      EXPECT_TRUE(b1[i] == 1 || b1[i] == 2) << b1[i];
    else
      EXPECT_EQ(b1[i], FixInt(a1[i] + 1));
    if (a2[i] != 0) {
      EXPECT_EQ(b2[i], FixInt(a2[i] + 2));
    }
  }
  for (int i = 18; i < 21; ++i) {
    // For the three states, res2 is -1 with or without a device.
    EXPECT_EQ(b1[i], a1[i]);  // the states take no device byte
    EXPECT_EQ(b2[i], -1);
  }
}

TEST(ExprtSys, OrgansAtRiskUseTheFirstMeasurement) {
  // Every risk entry gets partials {10, 95} and coeff 95. The sum stays 0, so only the first
  // measurement's 10 is used.
  auto sys = Processed(2, 0, 30, true);
  for (int slot = 0; slot < TExprtSys::SlotCount; ++slot) {
    if (TNosology *n = sys->Slot(slot); n && n->parentId != 0) SetEntry(*sys, n->id, {10, 95}, 95);
  }
  EXPECT_EQ(sys->GetSumOneTwo(), 0);
  SetEntry(*sys, 2, {80, 10}, 10);   // immune system: one grade-4 child -> 80 -> code 1
  SetEntry(*sys, 30, {70, 10}, 10);  // liver: grade-3 child -> 70 -> code 2
  SetEntry(*sys, 36, {60, 10}, 10);  // colon: 60 -> code 3, not counted
  EXPECT_EQ(sys->GetSumOneTwo(), 2);
  // An organ of the other sex never counts.
  SetEntry(*sys, 61, {95, 95}, 95);
  EXPECT_EQ(sys->GetSumOneTwo(), 2);
}

}  // namespace
