// The expert system: builds the knowledge table, counts every entry over a series of measurements and
// turns the counts into result rows, the semaphore, the summary for the device and the organs at risk.
// The grade and code rules it applies are those of Grades.h.
#pragma once

#include "engine/AnalysisTypes.h"
#include "engine/ChartView.h"
#include "engine/Collections.h"
#include "engine/DeviceFunction.h"
#include "engine/GridView.h"
#include "engine/meas_exp.h"
#include "engine/nosology.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One row of a result table of GetCoeffs; the table is a plain value owned by the caller.
struct TCoeffRow {
  std::string name;    // the entry's name
  std::string coeff1;  // state code and number "3(68)"; psycho-emotional states: the code only
  std::string coeff2;  // risk code and number "4(45)"
};

// The numbers one result row is made of; GetCoeffs, FillMatrix and the trend rules of a session all read
// these.
struct TEntryEvaluation {
  const TNosology *entry = nullptr;  // owned by the expert system
  std::vector<int> partials;         // partial coefficient per measurement, 100 taken as 99
  int total = 0;                     // total coefficient, truncated
  // The first three partials, as calculated, have a strict extreme in the middle.
  bool trend = false;
  int stateCode = 0;        // state code of the total, one lower with a trend
  int stateNumber = 0;      // the number shown with it: the second partial with a trend, else the total
  int lowestCode = 0;       // lowest state code over the series (psycho-emotional states)
  int lowestValue = 0;      // the highest partial that has that code
  int maxDeviation = 0;     // highest risk value of the lowest risk code over the series, at most 99
  bool psychTrend = false;  // as trend, judged on the partials after 100 became 99
};

class TExprtSys {
public:
  static constexpr int SlotCount = 76;
  static constexpr int PayloadSize = 456;

  // The measurements become the object's. device may be null (no device: the additional data
  // are 0 and the request fails at once); it is not owned.
  TExprtSys(std::unique_ptr<TExpMeas> meas, const TExpMode &mode, int sex, int age,
            IDeviceFunction *device = nullptr);
  TExprtSys(TMeasExpArray meases, const TExpMode &mode, int sex, int age, IDeviceFunction *device = nullptr);
  ~TExprtSys();
  TExprtSys(const TExprtSys &) = delete;
  TExprtSys &operator=(const TExprtSys &) = delete;

  // Builds the knowledge table and calculates every entry over every measurement; returns one
  // line "name: coefficient" per entry, CR LF ended. Called once, before any query.
  std::string Process();

  // Result rows of the top-level entries whose ids are in nosologies and that apply to the
  // person's sex and age, in slot order.
  std::vector<TCoeffRow> GetCoeffs(const TIntegerList &nosologies, bool psych);
  // The evaluated rows of the top-level entries whose ids are in nosologies and that apply to the
  // person's sex and age, in slot order (the rows of GetCoeffs and FillMatrix).
  std::vector<TEntryEvaluation> EvaluateRows(const TIntegerList &nosologies) const;
  // The eight-column matrix view (two header rows, then one row per entry as in GetCoeffs).
  void FillMatrix(TGridView &grid, const TIntegerList &nosologies, bool psych);
  // The coefficient list: every entry that applies, children included.
  void FillResultTbl(TGridView &grid);
  // Frequency rows of every entry of the person's sex (no age filter).
  void FillNoslFreqTbl(std::vector<TNoslFreqRow> &ds);
  // Spectrum and delta views.
  void FillSpectrTbl(TGridView &grid, char decimalSeparator = ',');
  void FillSpectrChart(TChartView &chart);
  void FillDelts(TGridView &grid, char decimalSeparator = ',');

  int MeasNum() const { return static_cast<int>(FMeases.size()); }

  // Semaphore level 1..7 of the entry semaphoreId (100..104); Koef 1000 takes the entry's
  // coefficient, any other value is used in its place. Throws for an id not in the table.
  int GetSemaphore(int semaphoreId, double Koef) const;
  // The 456-byte summary handed to the device function.
  std::vector<uint8_t> AdditionalDataPayload() const;
  // The device's two correction bytes. The device is asked once per analysis; later calls
  // reuse its answer. Without a connected device the call fails at once with 0, 0.
  bool GetAdditionalData(uint8_t &ResOrgan, uint8_t &ResNos);
  // Number of device-function exchanges made so far.
  int DeviceExchanges() const { return FDeviceExchanges; }
  // Organs whose first-measurement risk code is 1 or 2.
  int GetSumOneTwo() const;

  // Knowledge-table access.
  const TNosology *Slot(int slot) const { return FNosologies[slot].get(); }
  TNosology *Slot(int slot) { return FNosologies[slot].get(); }
  const TNosology *FindNosology(int id) const;
  bool AgeApplies(const TNosology &entry) const;
  std::vector<int> ChildIds(int id) const;
  // Aggregated risk of the organ id over the series (index -1) or of one measurement.
  int ChildRiskCoeff(int id, int index) const;

private:
  void BuildKnowledgeTable();
  void CalculateNosologies();
  TEntryEvaluation Evaluate(const TNosology &entry) const;
  bool SexApplies(const TNosology &entry) const { return entry.sex == FSex || entry.sex == 2; }

  int FSex;
  int FAge;
  TMeasExpArray FMeases;
  TExpMode FMode;
  std::array<std::unique_ptr<TNosology>, SlotCount> FNosologies;
  IDeviceFunction *FDevice;
  bool FAdditionalAsked = false;
  bool FAdditionalOk = false;
  uint8_t FResOrgan = 0;
  uint8_t FResNos = 0;
  int FDeviceExchanges = 0;
};
