/*
 * TExprtSys holds the measurements, mode, sex, age and an optional device. Process builds the
 * nosology slots from the knowledge rows and calculates each slot on every measurement; the
 * tables, semaphores and counts read the slots it fills. Evaluate grades each top-level entry per
 * measurement, and its results feed GetCoeffs and FillMatrix. ChildRiskCoeff folds the children of
 * an entry into one risk value. The device's two bytes are fetched on the first GetAdditionalData
 * call and shared by every later call.
 */
#include "engine/exprt_sys.h"

#include "engine/EngineErrors.h"
#include "engine/Grades.h"
#include "engine/KnowledgeTable.h"
#include "engine/OrganNames.h"
#include "engine/SpectrViews.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <stdexcept>

namespace {

int Trunc(double v) { return static_cast<int>(std::trunc(v)); }

// Returns true when b lies strictly below both neighbours or strictly above both: (50, 70, 60) is
// true, (50, 70, 70) is false.
bool StrictExtreme(int a, int b, int c) { return (b < a && b < c) || (b > a && b > c); }

// The lowest of codes (one per measurement) and the highest of values among the measurements with it.
void LowestCodeHighestValue(const std::vector<int> &codes, const std::vector<int> &values, int &lowestCode,
                            int &highestValue) {
  // Expects codes to be non-empty and values to be at least as long; Evaluate calls it only when n
  // > 0. For codes {3, 2, 2} and values {10, 40, 30} it gives code 2 and value 40.
  lowestCode = codes[0];
  highestValue = values[0];
  for (size_t j = 1; j < codes.size(); ++j) {
    if (codes[j] < lowestCode) {
      lowestCode = codes[j];
      highestValue = values[j];
    } else if (codes[j] == lowestCode && values[j] > highestValue) {
      highestValue = values[j];
    }
  }
}

// A fixed text of a table (a header cell).
struct TCellText {
  int row;
  int col;
  const char *text;
};

void WriteCells(TGridView &grid, std::initializer_list<TCellText> cells) {
  for (const TCellText &c : cells) grid.SetCell(c.row, c.col, c.text);
}

}  // namespace

TExprtSys::TExprtSys(std::unique_ptr<TExpMeas> meas, const TExpMode &mode, int sex, int age,
                     IDeviceFunction *device)
    : FSex(sex), FAge(age), FMode(mode), FDevice(device) {
  FMeases.push_back(std::move(meas));
}

TExprtSys::TExprtSys(TMeasExpArray meases, const TExpMode &mode, int sex, int age, IDeviceFunction *device)
    : FSex(sex), FAge(age), FMeases(std::move(meases)), FMode(mode), FDevice(device) {}

TExprtSys::~TExprtSys() = default;

// ---------------------------------------------------------------------------------------------
// Knowledge table and calculation

void TExprtSys::BuildKnowledgeTable() {
  // Every slot is cleared first, so a repeated Process does not keep entries from the previous
  // table.
  for (auto &slot : FNosologies) slot.reset();
  for (const auto &row : KnowledgeRows()) {
    std::string name;
    if (row.literalName)
      name = row.literalName;
    else if (row.organIndex >= 0)
      name = OrganNames[row.organIndex];
    else {
      // A row with neither a literal name nor an organ index is named after its parent. The parent
      // must be a row whose organIndex is set, and when ids repeat the last match wins.
      const TKnowledgeRow *parent = nullptr;
      for (const auto &p : KnowledgeRows())
        if (p.id == row.parentId) parent = &p;
      name = std::string("Риск ") + OrganNames[parent->organIndex];
    }
    TFreqs freqs;
    freqs.reserve(row.freqs.size());
    for (double f : row.freqs) {
      TFreq e;
      e.freq = f;
      freqs.push_back(e);
    }
    // Each row lands in the slot KnowledgeSlotOfId gives. Every entry gets the common
    // KnowledgeTillAge as its upper age limit.
    FNosologies[KnowledgeSlotOfId(row.id)] = std::make_unique<TNosology>(
        row.id, name, freqs, row.sex, row.fromAge, KnowledgeTillAge, row.parentId);
  }
}

void TExprtSys::CalculateNosologies() {
  // These two modes differ from FMode only in the kind of delta set.
  TExpMode relMode = FMode;
  relMode.modeDelts = Relative;
  TExpMode relCorMode = FMode;
  relCorMode.modeDelts = RelCoridor;
  const TWeightBound &wb = FMode.wightBound;
  for (auto &meas : FMeases) {
    const TWeightDeltas mainSet = meas->CalculateDelts(FMode);
    // Both extra sets depend on the spectrum only, so one copy each serves every entry.
    const TWeightDeltas relSet = meas->CalculateDelts(relMode);
    const TWeightDeltas relCorSet = meas->CalculateDelts(relCorMode);
    for (auto &slot : FNosologies) {
      if (!slot) continue;
      const TWeightDeltas *set = &mainSet;
      double threshold = FMode.tresholdDelta;
      // Entry 100 uses the main set unless onlyRelativeInSemaphore is set. Entries 101, 103 and
      // 104 use the relative set with thresholds 0.004, 0.001 and 0.002. Entry 102 uses the
      // relative-corridor set with the mode's threshold. Every other entry uses the main set and
      // the mode's threshold.
      switch (slot->id) {
        case 100:
          if (FMode.onlyRelativeInSemaphore) {
            set = &relSet;
            threshold = 0.004;
          }
          break;
        case 101:
          set = &relSet;
          threshold = 0.004;
          break;
        case 102: set = &relCorSet; break;
        case 103:
          set = &relSet;
          threshold = 0.001;
          break;
        case 104:
          set = &relSet;
          threshold = 0.002;
          break;
        default: break;
      }
      slot->Calculate(*set, wb, FMode.freqDelt, FMode.withWeghts, threshold);
    }
  }
}

std::string TExprtSys::Process() {
  BuildKnowledgeTable();
  CalculateNosologies();
  std::string text;
  for (const auto &slot : FNosologies) {
    if (!slot) continue;
    text += slot->name + ": " + std::to_string(Trunc(slot->coeff)) + "\r\n";
  }
  return text;
}

const TNosology *TExprtSys::FindNosology(int id) const {
  for (const auto &slot : FNosologies)
    if (slot && slot->id == id) return slot.get();
  return nullptr;
}

bool TExprtSys::AgeApplies(const TNosology &entry) const {
  // With ageCondition set every entry admits the person; otherwise the age must lie within fromAge
  // ... tillAge, both ends included.
  if (FMode.ageCondition) return true;
  return entry.fromAge <= FAge && FAge <= entry.tillAge;
}

std::vector<int> TExprtSys::ChildIds(int id) const {
  std::vector<int> ids;
  for (const auto &slot : FNosologies)
    if (slot && slot->parentId == id) ids.push_back(slot->id);
  return ids;
}

// Index -1 grades the children's total coefficients; any other index grades their partial for that
// measurement. The sex of a child is not checked here. With no applicable child the result is -1.
int TExprtSys::ChildRiskCoeff(int id, int index) const {
  std::vector<int> values;
  std::vector<int> grades;
  for (const auto &slot : FNosologies) {
    if (!slot || slot->parentId != id || !AgeApplies(*slot)) continue;
    const int value = index == -1 ? Trunc(slot->coeff) : slot->GetCoeffByIdx(index);
    values.push_back(value);
    grades.push_back(GetColorByCoeff(value));
  }
  if (values.empty()) return -1;
  const int g = *std::max_element(grades.begin(), grades.end());
  const auto withG = std::count(grades.begin(), grades.end(), g);
  // For grades {4, 4, 2} the result is 75, and for {3, 3, 3} it is 65. In every other case it is
  // the mean of the values that share the top grade.
  if (g == 4 && withG >= 2) return 75;
  if (g == 3 && withG >= 3) return 65;
  long sum = 0;
  for (size_t i = 0; i < values.size(); ++i)
    if (grades[i] == g) sum += values[i];
  // The division truncates: values 61 and 64 at the top grade give 62.
  return static_cast<int>(sum / withG);
}

// ---------------------------------------------------------------------------------------------
// Result tables

std::vector<TEntryEvaluation> TExprtSys::EvaluateRows(const TIntegerList &nosologies) const {
  std::vector<TEntryEvaluation> rows;
  for (const auto &slot : FNosologies) {
    // Only top-level entries (parentId 0) that fit the sex and age and appear in the list are
    // evaluated.
    if (!slot || !SexApplies(*slot) || !AgeApplies(*slot) || slot->parentId != 0 ||
        !nosologies.Exists(slot->id))
      continue;
    rows.push_back(Evaluate(*slot));
  }
  return rows;
}

TEntryEvaluation TExprtSys::Evaluate(const TNosology &entry) const {
  TEntryEvaluation e;
  e.entry = &entry;
  const int n = MeasNum();
  std::vector<int> &partials = e.partials;
  partials.resize(n);
  for (int j = 0; j < n; ++j) partials[j] = entry.GetCoeffByIdx(j);
  e.total = Trunc(entry.coeff);
  // The trend is judged on the partials as calculated, before 100 becomes 99.
  e.trend = n >= 3 && StrictExtreme(partials[0], partials[1], partials[2]);
  std::vector<int> stateCodes(n);
  std::vector<int> risks(n);
  std::vector<int> riskCodes(n);
  for (int j = 0; j < n; ++j) {
    // A partial of 100 is graded as 99. The trend above still saw the value before capping.
    if (partials[j] == 100) partials[j] = 99;
    stateCodes[j] = GetCode1ByColor(GetColor1ByCoeff(partials[j]));
    risks[j] = ChildRiskCoeff(entry.id, j);
    riskCodes[j] = GetCode2ByColor(GetColor2ByCoeff(risks[j]));
  }
  // A trend lowers the state code by 1 and reports the middle partial instead of the total.
  e.stateCode = GetCode1ByColor(GetColor1ByCoeff(e.total)) - (e.trend ? 1 : 0);
  e.stateNumber = e.trend ? partials[1] : e.total;
  if (n > 0) {
    LowestCodeHighestValue(stateCodes, partials, e.lowestCode, e.lowestValue);
    int lowestRiskCode = 0;
    LowestCodeHighestValue(riskCodes, risks, lowestRiskCode, e.maxDeviation);
    // maxDeviation is the highest risk among the measurements with the lowest risk code, capped at
    // 99. The lowest risk code itself is discarded.
    if (e.maxDeviation > 99) e.maxDeviation = 99;
  }
  // This trend is judged after capping, so it can differ from trend: partials (99, 100, 98) give
  // trend true but psychTrend false, because capping turns them into (99, 99, 98).
  e.psychTrend = n >= 3 && StrictExtreme(partials[0], partials[1], partials[2]);
  return e;
}

std::vector<TCoeffRow> TExprtSys::GetCoeffs(const TIntegerList &nosologies, bool psych) {
  std::vector<TCoeffRow> rows;
  for (const TEntryEvaluation &e : EvaluateRows(nosologies)) {
    uint8_t resOrgan = 0;
    uint8_t resNos = 0;
    // The call sits inside the loop, but after the first call it only returns the cached bytes.
    GetAdditionalData(resOrgan, resNos);
    TCoeffRow row;
    row.name = e.entry->name;
    // The device's organ byte shifts the state code before the code is mapped back.
    const int code1 = GetCode1ByColor(GetColor1ByMirelCoeff(FixInt(resOrgan + e.stateCode)));
    row.coeff1 = std::to_string(code1) + "(" + std::to_string(e.total) + ")";
    if (psych) {
      const int q = e.psychTrend ? FixInt(e.lowestCode + 1) : e.lowestCode;
      row.coeff1 = std::to_string(GetCode1ByColor(GetColor1ByMirelCoeff(q)));
    }
    // The risk code of maxDeviation is shifted by the device's second byte in the same way.
    const int code2 = GetCode2ByColor(
        GetColor2ByMirelCoeff(FixInt(GetCode2ByColor(GetColor2ByCoeff(e.maxDeviation)) + resNos)));
    row.coeff2 = std::to_string(code2) + "(" + std::to_string(e.maxDeviation) + ")";
    rows.push_back(std::move(row));
  }
  return rows;
}

void TExprtSys::FillMatrix(TGridView &grid, const TIntegerList &nosologies, bool psych) {
  const std::vector<TEntryEvaluation> rows = EvaluateRows(nosologies);
  // The grid has two header rows and 8 columns; column 7 (partial coefficients) is written only in
  // the non-psych variant.
  grid.Reset(2 + static_cast<int>(rows.size()), 8);
  WriteCells(grid, {{0, 0, "Органы и системы"},
                    {0, 1, "Функциональное"},
                    {0, 2, "состояние"},
                    {0, 4, "Нагрузки, симптомы неблагополучия и риски"},
                    {0, 5, "заболеваний"},
                    {1, 1, "Совокупность"},
                    {1, 2, "По всплескам"},
                    {1, 4, "Совокупность"},
                    {1, 5, "Макс. отклонения"}});
  int row = 2;
  for (const TEntryEvaluation &e : rows) {
    grid.SetCell(row, 0, e.entry->name);
    grid.SetCell(row, 1, std::to_string(e.total));
    if (psych) {
      grid.SetCell(row, 2, std::to_string(e.lowestCode) + "(" + std::to_string(e.lowestValue) + ")");
      grid.SetCell(row, 3, std::to_string(e.psychTrend ? e.lowestCode + 1 : e.lowestCode));
    } else {
      const std::string state = std::to_string(e.stateCode) + "(" + std::to_string(e.stateNumber) + ")";
      grid.SetCell(row, 2, state);
      grid.SetCell(row, 3, state);
    }
    // Column 4 grades the children's totals and can show -1 when the entry has no applicable
    // child.
    grid.SetCell(row, 4, std::to_string(ChildRiskCoeff(e.entry->id, -1)));
    grid.SetCell(row, 5, std::to_string(e.maxDeviation));
    grid.SetCell(row, 6, std::to_string(e.maxDeviation));
    if (!psych) grid.SetCell(row, 7, e.entry->partialCoeff);
    ++row;
  }
}

void TExprtSys::FillResultTbl(TGridView &grid) {
  std::vector<const TNosology *> entries;
  for (const auto &slot : FNosologies)
    if (slot && SexApplies(*slot) && AgeApplies(*slot)) entries.push_back(slot.get());
  grid.Reset(1 + static_cast<int>(entries.size()), 4);
  WriteCells(
      grid,
      {{0, 0, "Состояния органов и риски заболеваний"}, {0, 1, "Коэфф"}, {0, 2, "Практ"}, {0, 3, "Теор"}});
  int row = 1;
  for (const TNosology *entry : entries) {
    grid.SetCell(row, 0, entry->name);
    grid.SetCell(row, 1, std::to_string(Trunc(entry->coeff)));
    grid.SetCell(row, 2, std::to_string(entry->practFreqCoeff));
    grid.SetCell(row, 3, std::to_string(entry->teorFreqCoeff));
    ++row;
  }
}

void TExprtSys::FillNoslFreqTbl(std::vector<TNoslFreqRow> &ds) {
  for (const auto &slot : FNosologies)
    if (slot && SexApplies(*slot)) slot->FillFreqTbl(ds);
}

void TExprtSys::FillSpectrTbl(TGridView &grid, char decimalSeparator) {
  ::FillSpectrTbl(grid, FMeases, decimalSeparator);
}

void TExprtSys::FillSpectrChart(TChartView &chart) { ::FillSpectrChart(chart, FMeases); }

void TExprtSys::FillDelts(TGridView &grid, char decimalSeparator) {
  ::FillDelts(grid, FMeases, FMode, decimalSeparator);
}

// ---------------------------------------------------------------------------------------------
// Semaphore, additional data, organs at risk

int TExprtSys::GetSemaphore(int semaphoreId, double Koef) const {
  const TNosology *entry = FindNosology(semaphoreId);
  if (!entry) throw EEngineError("Нет записи светофора с кодом " + std::to_string(semaphoreId));
  // A Koef of 1000 means the entry's own coefficient is used; any other value replaces it.
  double x = Koef == 1000 ? entry->coeff : Koef;
  const int level = SemaphoreLevel(x);
  long sum = 0;
  for (const auto &meas : FMeases) sum += meas->point.valuePhis;
  // Integer mean of valuePhis, 0 with no measurement: 94 and 96 give 95, and r is then about 2.02.
  const long m = FMeases.empty() ? 0 : sum / static_cast<long>(FMeases.size());
  const float r = static_cast<float>(m / 47.0);
  // The first level and the physical level choose a shift, and the shifted value is graded again.
  x += SemaphoreShift(level, PhisLevel(r));
  return SemaphoreLevel(x);
}

std::vector<uint8_t> TExprtSys::AdditionalDataPayload() const {
  // Layout of the summary (456 bytes):
  //   0      semaphore level of entry 101
  //   1      semaphore level of entry 102
  //   2..5   semaphore level of entry 103, four copies
  //   6..9   semaphore level of entry 104, four copies
  //   10     sex (engine code), 11 age in years (low bytes)
  //   12..   one group of 6 bytes per entry in slot order: id, tillAge, sex, parent id,
  //          1 when the age limits admit it else 0, aggregated risk of the first measurement
  //          (low byte; -1 becomes 255)
  std::vector<uint8_t> data;
  // The reserve only sizes the buffer; the length is 12 plus 6 for each filled slot.
  data.reserve(PayloadSize);
  data.push_back(static_cast<uint8_t>(GetSemaphore(101, 1000)));
  data.push_back(static_cast<uint8_t>(GetSemaphore(102, 1000)));
  const auto s103 = static_cast<uint8_t>(GetSemaphore(103, 1000));
  data.insert(data.end(), 4, s103);
  const auto s104 = static_cast<uint8_t>(GetSemaphore(104, 1000));
  data.insert(data.end(), 4, s104);
  data.push_back(static_cast<uint8_t>(FSex & 0xFF));
  data.push_back(static_cast<uint8_t>(FAge & 0xFF));
  for (const auto &slot : FNosologies) {
    if (!slot) continue;
    data.push_back(static_cast<uint8_t>(slot->id & 0xFF));
    data.push_back(static_cast<uint8_t>(slot->tillAge & 0xFF));
    data.push_back(static_cast<uint8_t>(slot->sex & 0xFF));
    data.push_back(static_cast<uint8_t>(slot->parentId & 0xFF));
    data.push_back(AgeApplies(*slot) ? 1 : 0);
    // An entry without applicable children (-1) is sent as 255.
    data.push_back(static_cast<uint8_t>(ChildRiskCoeff(slot->id, 0) & 0xFF));
  }
  return data;
}

bool TExprtSys::GetAdditionalData(uint8_t &ResOrgan, uint8_t &ResNos) {
  // The summary is the same for every row of one analysis, so the device is asked once and
  // its answer (or its silence) is reused. Without a connected device nothing is sent.
  if (!FAdditionalAsked) {
    // The flag is set before the exchange, so a refused or failed answer is not asked again. The
    // bytes then stay 0 and the call returns false.
    FAdditionalAsked = true;
    FResOrgan = 0;
    FResNos = 0;
    FAdditionalOk = false;
    if (FDevice && FDevice->Connected()) {
      uint8_t res1 = 0;
      uint8_t res2 = 0;
      // The counter counts attempts: it rises before the call, whether or not the device answers.
      ++FDeviceExchanges;
      if (FDevice->DeviceFuncion(AdditionalDataPayload(), res1, res2)) {
        FResOrgan = res1;
        FResNos = res2;
        FAdditionalOk = true;
      }
    }
  }
  ResOrgan = FResOrgan;
  ResNos = FResNos;
  return FAdditionalOk;
}

int TExprtSys::GetSumOneTwo() const {
  int count = 0;
  for (const auto &slot : FNosologies) {
    if (!slot || slot->parentId != 0 || !SexApplies(*slot) || !AgeApplies(*slot)) continue;
    // Entries 71 ... 76 and 100 ... 104 are never counted. The others count when their
    // first-measurement child risk maps to code 1 or 2.
    if ((slot->id >= 71 && slot->id <= 76) || (slot->id >= 100 && slot->id <= 104)) continue;
    const int code = GetCode2ByColor(GetColor2ByCoeff(ChildRiskCoeff(slot->id, 0)));
    if (code == 1 || code == 2) ++count;
  }
  return count;
}
