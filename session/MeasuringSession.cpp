/*
 * Carries one user's measuring session through its tests. BeginTest resets the current test's four
 * signal slots and its records, and AddMeasurement decodes each measurement into them.
 * CompleteTest analyses the test and stores its raw rows, and StoreResult combines the kept tests
 * into the session row. The signals, records and last artifact check are rebuilt by each
 * BeginTest, while FVectors and FColumns grow across tests and decide whether a result may be
 * stored.
 */
#include "session/MeasuringSession.h"

#include "engine/EngineErrors.h"
#include "engine/MeasText.h"
#include "engine/SharedRoutines.h"
#include "engine/sarvo_core.h"
#include "store/TavLogs.h"

TMeasuringSession::TMeasuringSession(TSessionStore &store, IDeviceFunction *device, int patientId, int count)
    : FStore(store), FDevice(device), FPatId(patientId), FCount(count), FResidue(count) {}

TMeasuringSession::~TMeasuringSession() = default;

bool TMeasuringSession::LoadPatient(const QDate &today) {
  int sex = 0;
  QDate birthDay;
  if (!FStore.ReadPatient(FPatId, sex, birthDay)) return false;
  // The engine counts sex the other way round: a stored 0 becomes 1 and a stored 1 becomes 0.
  FEngineSex = 1 - sex;
  FAge = birthDay.isValid() ? WholeYears(birthDay.daysTo(today)) : 0;
  return true;
}

void TMeasuringSession::BeginTest() {
  // Residue never goes below zero, even when more tests are begun than Count.
  if (FResidue > 0) --FResidue;
  FArMeasedPoints.assign(kMeasPerTest, TSignalArray{});
  FMeasurs = TTestRecords{};
}

TMeasStatus TMeasuringSession::AddMeasurement(int measNum, const std::vector<uint8_t> &bytes,
                                              const QDateTime &now) {
  if (measNum < 1 || measNum > kMeasPerTest) return TMeasStatus::BadStream;
  TSignalArray &samples = FArMeasedPoints[size_t(measNum - 1)];
  if (!MeasData::DecodeMeasData(bytes, samples)) return TMeasStatus::BadStream;
  FLastCheck = MeasData::CheckArtifacts(samples);
  // Records are indexed one higher than signals because record 0 is kept for the whole test, so
  // measurement 2 fills signal slot 1 and record 2.
  TMeasuringData &record = FMeasurs[size_t(measNum)];
  record.Dt = now;
  record.Step = 1;
  record.Period = kPeriod;
  record.Points = kPoints;
  record.Data = MeasData::MeasurementText(samples);
  return FLastCheck.artifacts ? TMeasStatus::Artifacts : TMeasStatus::Ok;
}

TTestOutcome TMeasuringSession::CompleteTest(const QDateTime &now) {
  TTestOutcome out = AnalyseCurrentTest();
  StoreCurrentTest(out, now);
  return out;
}

TTestOutcome TMeasuringSession::AnalyseCurrentTest() {
  TTestOutcome out;
  try {
    TSarvoCore core(GetSessionMode(), FEngineSex, FAge, FDevice);
    FLastAnalysis = AnalyseTest(core, FArMeasedPoints, FAge);
    out.analysed = true;
  } catch (const std::exception &e) {
    out.analysisError = QString::fromUtf8(e.what());
    AddToLog(QStringLiteral("Тест пользователя %1 не проанализирован: %2").arg(FPatId).arg(out.analysisError),
             rtError);
  }
  return out;
}

void TMeasuringSession::StoreCurrentTest(TTestOutcome &out, const QDateTime &now) {
  TMeasuringData &whole = FMeasurs[0];
  whole.Dt = now;
  whole.Step = 0;
  whole.Period = kPeriod;
  whole.Points = kPoints;
  whole.Data = MakeStoredText(FArMeasedPoints);
  out.rows = FStore.StoreRawRows(FPatId, FMeasurs, now);
  FFailedRawRows += out.rows.failedInserts;
  // A test is kept only when its analysis succeeded with A and B vectors of OrganCount entries
  // each. TestsDone counts these, so a test with a failed analysis makes StoreResult refuse.
  if (out.analysed && int(FLastAnalysis.vectors.A.size()) == TSessionRules::OrganCount &&
      int(FLastAnalysis.vectors.B.size()) == TSessionRules::OrganCount) {
    FVectors.push_back(FLastAnalysis.vectors);
    if (FCount == 3) FColumns.push_back(FLastAnalysis.columns);
  }
}

bool TMeasuringSession::StoreResult(const QDateTime &now) {
  if (FResidue != 0 || TestsDone() != FCount || FCount <= 0) {
    AddToLog(QStringLiteral("Результат сеанса пользователя %1 не записан: закончено тестов %2 из %3")
                 .arg(FPatId)
                 .arg(TestsDone())
                 .arg(FCount),
             rtError);
    return false;
  }
  // Count 1 takes up to two earlier rows, Count 2 one, and Count 3 none.
  const std::vector<TStoredVectors> earlier =
      FCount < 3 ? FStore.EarlierRows(FPatId, 3 - FCount) : std::vector<TStoredVectors>{};
  FRow = TSessionRules::Combine(FVectors, FColumns, earlier);
  return FStore.StoreResult(FPatId, FRow, now);
}
