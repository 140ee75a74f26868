/*
 * Implements the facade that holds at most one expert system at a time. Each processing entry
 * point drops the current one and builds measurements from its input. It then runs Process on a
 * new TExprtSys and keeps it, with its result text, only if that succeeds. Every query goes
 * through Sys, which throws while no analysis is held. BuildCodeArrays turns the coefficient rows
 * of the organ and psycho-emotional id ranges into two per-organ code arrays, matched by name
 * against OrganNames.
 */
#include "engine/sarvo_core.h"

#include "engine/EngineErrors.h"
#include "engine/OrganNames.h"
#include "engine/SpectrViews.h"

namespace {

const char *const kNothingProcessed = "Анализ не выполнен: нет обработанных измерений";

// A code is the leading digit of a result cell, e.g. "3(68)" gives 3; a cell not starting with a
// digit raises a conversion error.
int FirstDigit(const std::string &text) {
  if (text.empty() || text[0] < '0' || text[0] > '9')
    throw EConvertError("Код результата \"" + text + "\" не начинается с цифры");
  return text[0] - '0';
}

}  // namespace

TSarvoCore::TSarvoCore(const TExpMode &AMode, int ASex, int AAge, IDeviceFunction *device)
    : FSex(ASex), FAge(AAge), FMode(AMode), FDevice(device) {}

TSarvoCore::~TSarvoCore() = default;

TExprtSys &TSarvoCore::Sys() {
  if (!FExpSys) throw EEngineError(kNothingProcessed);
  return *FExpSys;
}

std::string TSarvoCore::ProcessMeasurements(TMeasExpArray meases) {
  // Clearing first means a throw from construction or Process leaves neither a stale analysis nor
  // stale text; the new system is kept only after Process returns.
  FExpSys.reset();
  FLastText.clear();
  auto sys = std::make_unique<TExprtSys>(std::move(meases), FMode, FSex, FAge, FDevice);
  std::string text = sys->Process();
  FExpSys = std::move(sys);
  FLastText = text;
  return text;
}

std::string TSarvoCore::ProcessByFileDebug(const std::string &fileName, TGridView *sgSignal,
                                           TChartView *chart) {
  // Each entry point drops the old analysis before loading, so a reading error also leaves none
  // held.
  FExpSys.reset();
  TMeasExpArray meases;
  meases.push_back(LoadMeasureFile(fileName, sgSignal, chart));
  return ProcessMeasurements(std::move(meases));
}

std::string TSarvoCore::ProcessByFileWithMutipleFiesDebug(const std::string &fileName, TGridView *sgSignal,
                                                          TChartView *chart) {
  FExpSys.reset();
  return ProcessMeasurements(LoadSeriesFile(fileName, sgSignal, chart));
}

std::string TSarvoCore::ProcessByDataDebug(const std::vector<uint16_t> &samples, TGridView *grid,
                                           TChartView *chart) {
  FExpSys.reset();
  TMeasExpArray meases;
  meases.push_back(MakeExpMeas(samples, chart));
  if (grid) ::FillSignal(*grid, samples.data(), samples.size(), 0);
  return ProcessMeasurements(std::move(meases));
}

std::string TSarvoCore::ProcessByArrayDataDebug(const TSignalArrays &signals, TGridView *grid,
                                                TChartView *chart) {
  FExpSys.reset();
  TMeasExpArray meases;
  for (size_t r = 0; r < signals.size(); ++r) {
    meases.push_back(MakeExpMeas(signals[r], chart));
    // Each signal goes to the grid row of its own index, whereas the file readers write only row
    // 0.
    if (grid) ::FillSignal(*grid, signals[r].data(), signals[r].size(), static_cast<int>(r));
  }
  return ProcessMeasurements(std::move(meases));
}

std::string TSarvoCore::ProcessData(const std::string &Data) {
  FExpSys.reset();
  return ProcessMeasurements(GetSignalResult(Data));
}

std::string TSarvoCore::ProcessData(const std::string &Data, std::vector<int> &Res1, std::vector<int> &Res2) {
  std::string text = ProcessData(Data);
  BuildCodeArrays(Res1, Res2);
  return text;
}

std::string TSarvoCore::ProcessData(const TSignalArrays &signals, std::vector<int> &Res1,
                                    std::vector<int> &Res2) {
  std::string text;
  if (signals.empty()) {
    // Nothing new: the arrays come from the analysis already held.
    Sys();
    text = FLastText;
  } else {
    FExpSys.reset();
    text = ProcessMeasurements(GetSignalResult(signals));
  }
  BuildCodeArrays(Res1, Res2);
  return text;
}

TIntegerList TSarvoCore::OrganIds() {
  TIntegerList ids;
  for (int id = 0; id <= 70; ++id) ids.Add(id);
  return ids;
}

TIntegerList TSarvoCore::StateIds() {
  TIntegerList ids;
  for (int id = 71; id <= 76; ++id) ids.Add(id);
  return ids;
}

void TSarvoCore::BuildCodeArrays(std::vector<int> &Res1, std::vector<int> &Res2) {
  TExprtSys &sys = Sys();
  // -1 remains for every organ without a matching row, including those skipped below for the
  // person's sex.
  std::vector<int> res1(kOrganCount, -1);
  std::vector<int> res2(kOrganCount, -1);
  const std::vector<TCoeffRow> organs = sys.GetCoeffs(OrganIds(), false);
  for (int i = 0; i < kOrganCount; ++i) {
    if (FSex == kSexMale && (i == 16 || i == 17)) continue;
    if (FSex == kSexFemale && i == 15) continue;
    for (const TCoeffRow &row : organs) {
      if (row.name != OrganNames[i]) continue;
      res1[i] = FirstDigit(row.coeff1);
      // A risk cell containing '-' gives risk code 0 rather than being parsed.
      res2[i] = row.coeff2.find('-') == std::string::npos ? FirstDigit(row.coeff2) : 0;
      break;
    }
  }
  const std::vector<TCoeffRow> states = sys.GetCoeffs(StateIds(), true);
  // The state pass runs after the organ pass, so a psycho-emotional row whose name matches
  // overwrites that organ's res1; res2 is left as the organ pass set it.
  for (int i = 0; i < kOrganCount; ++i) {
    for (const TCoeffRow &row : states) {
      if (row.name == OrganNames[i]) {
        res1[i] = FirstDigit(row.coeff1);
        break;
      }
    }
  }
  // The outputs are assigned only after both passes succeed, so a conversion error leaves the
  // caller's vectors unchanged.
  Res1 = std::move(res1);
  Res2 = std::move(res2);
}

// 1000 tells GetSemaphore to use the entry's own coefficient.
int TSarvoCore::Calculatesemaphore(int semaphoreId) { return Sys().GetSemaphore(semaphoreId, 1000); }

int TSarvoCore::MeasNum() { return Sys().MeasNum(); }

std::vector<TCoeffRow> TSarvoCore::GetCoeffs(const TIntegerList &nosologies, bool psych) {
  return Sys().GetCoeffs(nosologies, psych);
}

bool TSarvoCore::GetAdditionalData(uint8_t &ResOrgan, uint8_t &ResNos) {
  return Sys().GetAdditionalData(ResOrgan, ResNos);
}

int TSarvoCore::GetSumOneTwo() { return Sys().GetSumOneTwo(); }

void TSarvoCore::FillResultTbl(TGridView &Sg) { Sys().FillResultTbl(Sg); }

void TSarvoCore::FillSpectr(TGridView &Sg, TChartView &chart) {
  Sys().FillSpectrTbl(Sg);
  Sys().FillSpectrChart(chart);
}

void TSarvoCore::FillDelts(TGridView &Sg) { Sys().FillDelts(Sg); }

void TSarvoCore::FillNoslFreq(std::vector<TNoslFreqRow> &ds) { Sys().FillNoslFreqTbl(ds); }

void TSarvoCore::FillMatrix(TGridView &Sg, const TIntegerList &nosologies, bool psych) {
  Sys().FillMatrix(Sg, nosologies, psych);
}

std::vector<TEntryEvaluation> TSarvoCore::EvaluateRows(const TIntegerList &nosologies) {
  return Sys().EvaluateRows(nosologies);
}

// From here every forwarded query throws until the next processing call.
void TSarvoCore::FreeExpSys() {
  FExpSys.reset();
  FLastText.clear();
}
