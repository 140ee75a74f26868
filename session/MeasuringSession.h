// TMeasuringSession: what a measuring session does between the device and the database, without a
// window: the steps of every measurement, the completion of every test and the session's result.
// The window (ui/DlgMeasuring) runs the device, the timers, the pauses and the messages around it.
//
// A session of Count() tests, each of four measurements:
// - BeginTest: one test fewer remains (Residue()); the test's four signals and five raw records are
//   made afresh.
// - AddMeasurement (measurement 1 ... 4): the 131424 bytes are decoded into the 65536 samples,
//   written as the measurement text (MeasData) and checked for artifacts; the raw record (now, step
//   1, period 1526, points 65536, the text) is kept in entry 1 ... 4 of the test's records, also
//   when the measurement has artifacts (it is not stored then: the test ends unfinished).
// - CompleteTest, after the fourth measurement: the test is analysed in one engine call
//   (AnalyseTest: the fixed session mode, the user's sex as the engine counts it, 1 - SEX, and age
//   in whole years; one device-function exchange); the whole-test text (the four measurements'
//   samples, "@@@" between them) becomes record 0; the five raw rows are stored (TSessionStore);
//   the test's vectors (and, in a session of three, its organ-state columns) are kept. When the
//   analysis fails, the raw rows are stored all the same, so nothing measured is lost.
// - StoreResult, after the last test: only a session whose every test is complete has a result.
//   Fewer than three tests take up to 3 - Count() earlier results of the last two days into the
//   averages; the tests are combined (TSessionRules) and the row is stored with LAST_MEAS.
#pragma once

#include "device/MeasData.h"
#include "engine/DeviceFunction.h"
#include "engine/SessionRules.h"
#include "engine/TestAnalysis.h"
#include "store/SessionStore.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

enum class TMeasStatus {
  Ok,         // decoded and free of artifacts
  Artifacts,  // decoded, but flat or saturated
  BadStream   // not the 131424 bytes of a whole measurement
};

// What completing a test achieved.
struct TTestOutcome {
  bool analysed = false;
  QString analysisError;  // the engine's message when the analysis failed
  TRawRowsOutcome rows;   // what storing its raw rows achieved
};

class TMeasuringSession {
public:
  static constexpr int32_t kPeriod = 1526;  // sampling period sent to the device, 0.1 µs
  static constexpr int32_t kPoints = 65536;
  static constexpr int kMeasPerTest = 4;

  // device may be null (no device-function exchange); neither is owned.
  TMeasuringSession(TSessionStore &store, IDeviceFunction *device, int patientId, int count);
  ~TMeasuringSession();

  // Reads the user's sex and date of birth; the age is counted to today. False when the user cannot
  // be read.
  bool LoadPatient(const QDate &today);
  int PatientId() const { return FPatId; }
  int EngineSex() const { return FEngineSex; }
  int Age() const { return FAge; }

  int Count() const { return FCount; }
  int Residue() const { return FResidue; }
  int TestsDone() const { return int(FVectors.size()); }

  void BeginTest();
  TMeasStatus AddMeasurement(int measNum, const std::vector<uint8_t> &bytes, const QDateTime &now);
  // The artifact check of the last measurement added.
  const MeasData::TArtifactCheck &LastCheck() const { return FLastCheck; }
  TTestOutcome CompleteTest(const QDateTime &now);
  // CompleteTest in its two halves: the analysis (which asks the device, so it runs where the device
  // link lives), then the whole-test text, the raw rows and the kept vectors (database work only:
  // the window runs it off its thread).
  TTestOutcome AnalyseCurrentTest();
  void StoreCurrentTest(TTestOutcome &outcome, const QDateTime &now);
  // False, with nothing stored, when a test is missing or the row could not be stored.
  bool StoreResult(const QDateTime &now);

  // The current test's records (0 the whole test, 1 ... 4 its measurements) and signals.
  const TTestRecords &Records() const { return FMeasurs; }
  const TSignalArrays &Signals() const { return FArMeasedPoints; }
  // The last test's analysis and the session's combined row (after StoreResult).
  const TTestResult &LastAnalysis() const { return FLastAnalysis; }
  const TSessionRow &Row() const { return FRow; }
  // Raw rows not stored in the whole session.
  int FailedRawRows() const { return FFailedRawRows; }
  TSessionStore &Store() { return FStore; }

private:
  TSessionStore &FStore;
  IDeviceFunction *FDevice;
  int FPatId;
  int FCount;
  int FResidue;
  int FEngineSex = 0;
  int FAge = 0;
  TSignalArrays FArMeasedPoints;  // the four measurements of the current test
  TTestRecords FMeasurs;          // its raw records
  MeasData::TArtifactCheck FLastCheck;
  std::vector<TTestVectors> FVectors;        // per finished test, first test first
  std::vector<TOrganStateColumns> FColumns;  // the same, kept in a session of three
  TTestResult FLastAnalysis;
  TSessionRow FRow;
  int FFailedRawRows = 0;
};
