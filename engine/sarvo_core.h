// The analysis facade: turns a file, a stored text or recorded signals into measurements, runs the
// expert system on them and forwards its queries and views.
#pragma once

#include "engine/AnalysisTypes.h"
#include "engine/ChartView.h"
#include "engine/Collections.h"
#include "engine/DeviceFunction.h"
#include "engine/GridView.h"
#include "engine/MeasText.h"
#include "engine/exprt_sys.h"
#include "engine/meas_exp.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TSarvoCore {
public:
  // device may be null (no device); it is not owned and must outlive the facade.
  TSarvoCore(const TExpMode &AMode, int ASex, int AAge, IDeviceFunction *device = nullptr);
  ~TSarvoCore();
  TSarvoCore(const TSarvoCore &) = delete;
  TSarvoCore &operator=(const TSarvoCore &) = delete;

  // Processing: each call replaces the expert system and returns its result text. Errors of
  // reading and of the arithmetic pass through; the facade then holds no expert system.
  std::string ProcessByFileDebug(const std::string &fileName, TGridView *sgSignal, TChartView *chart);
  std::string ProcessByFileWithMutipleFiesDebug(const std::string &fileName, TGridView *sgSignal,
                                                TChartView *chart);
  std::string ProcessByDataDebug(const std::vector<uint16_t> &samples, TGridView *grid, TChartView *chart);
  std::string ProcessByArrayDataDebug(const TSignalArrays &signalList, TGridView *grid, TChartView *chart);
  std::string ProcessData(const std::string &Data);
  std::string ProcessData(const std::string &Data, std::vector<int> &Res1, std::vector<int> &Res2);
  // An empty list rebuilds the arrays from the current analysis (an error when there is none).
  std::string ProcessData(const TSignalArrays &signalList, std::vector<int> &Res1, std::vector<int> &Res2);
  // Any ready series of measurements (the ones above build theirs from their input).
  std::string ProcessMeasurements(TMeasExpArray meases);

  // Forwarded queries; each throws EEngineError when nothing was processed.
  int Calculatesemaphore(int semaphoreId);
  int MeasNum();
  std::vector<TCoeffRow> GetCoeffs(const TIntegerList &nosologies, bool psych);
  bool GetAdditionalData(uint8_t &ResOrgan, uint8_t &ResNos);
  int GetSumOneTwo();
  void FillResultTbl(TGridView &Sg);
  void FillSpectr(TGridView &Sg, TChartView &chart);
  void FillDelts(TGridView &Sg);
  void FillNoslFreq(std::vector<TNoslFreqRow> &ds);
  void FillMatrix(TGridView &Sg, const TIntegerList &nosologies, bool psych);
  std::vector<TEntryEvaluation> EvaluateRows(const TIntegerList &nosologies);
  void FreeExpSys();
  // The expert system of the last processed input, or null.
  TExprtSys *ExpSys() { return FExpSys.get(); }

  // The two arrays of 21 codes (indexed like OrganNames) of the current analysis.
  void BuildCodeArrays(std::vector<int> &Res1, std::vector<int> &Res2);

  // Ids of the organ table (0..70) and of the psycho-emotional table (71..76).
  static TIntegerList OrganIds();
  static TIntegerList StateIds();

  static std::vector<std::string> Split(const std::string &str, char separator) {
    return ::Split(str, separator);
  }
  static int VeltaNormalize(int value) { return ::VeltaNormalize(value); }
  static void FillSignal(TGridView &grid, const std::vector<uint16_t> &samples) {
    ::FillSignal(grid, samples.data(), samples.size(), 0);
  }

private:
  TExprtSys &Sys();

  int FSex;
  int FAge;
  TExpMode FMode;
  std::unique_ptr<TExprtSys> FExpSys;
  IDeviceFunction *FDevice;
  std::string FLastText;
};
