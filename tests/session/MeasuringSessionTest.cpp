// The session's steps without a window or a device: measurements from encoded streams, the raw rows
// and the result row in a real embedded database, artifacts, bad streams and partial sessions.
#include "session/MeasuringSession.h"

#include "engine/MeasText.h"
#include "engine/sarvo_core.h"
#include "store/FbConnection.h"
#include "tests/support/TestDb.h"
#include "tests/support/TestDialogs.h"
#include "tools/sample-series/SampleSignal.h"

#include <gtest/gtest.h>

namespace {

// The patient, born 1966-07-08 and loaded on 2026-05-06, has not yet had a birthday this year. The
// age is 2026 - 1966 - 1 = 59.
const QDateTime kNow(QDate(2026, 5, 6), QTime(9, 30));
// Every test stream is encoded with this address.
constexpr uint32_t kAddress = 0x21003039;

// Stands in for the device. Every exchange succeeds with the fixed answer bytes 1 and 2, and the
// exchanges are counted.
class TAnsweringDevice : public IDeviceFunction {
public:
  bool DeviceFuncion(const std::vector<uint8_t> &, uint8_t &res1, uint8_t &res2) override {
    ++exchanges;
    res1 = 1;
    res2 = 2;
    return true;
  }
  bool Connected() const override { return true; }
  int exchanges = 0;
};

class MeasuringSessionTest : public ::testing::Test {
protected:
  // The wrapper keeps a raw pointer into connection, and store uses the wrapper. The members are
  // declared in that order, so they are destroyed store first, then the wrapper, then the
  // connection.
  void SetUp() override {
    connection = db.Connection();
    wrapper = std::make_unique<TTavDataBase>(connection.get());
    ASSERT_TRUE(wrapper->Connect(QString(), QString(), false));
    store = std::make_unique<TSessionStore>(*wrapper);
    // SEX 1 is what gives kSexMale in the first test. LAST_MEAS starts in 2000 so that a later
    // update to the store time shows.
    patient = wrapper
                  ->ExecSQL(QStringLiteral("insert into PATIENTS (ID_PATIENT, PATIENT_NAME, BIRTH_DAY, SEX, "
                                           "LAST_MEAS) values (0, 'Пётр', '1966-07-08', 1, '2000-01-01') "
                                           "returning ID_PATIENT"),
                            {}, QStringLiteral("ID_PATIENT"), ertInteger)
                  .toInt();
  }
  int Count(const QString &sql) {
    // The query's single parameter is bound to the patient, and the count is read from column N.
    return wrapper->ExecSQL(sql, {patient}, QStringLiteral("N"), ertInteger).toInt();
  }
  // Runs one test of four seeded measurements; returns the series.
  TSignalArrays RunTest(TMeasuringSession &s, uint32_t seed) {
    s.BeginTest();
    TSignalArrays series;
    // Measurements 1 to 4 each get a signal seeded by (seed, m), so a test's series can be rebuilt
    // for comparison.
    for (int m = 1; m <= 4; ++m) {
      series.push_back(MakeSyntheticSignal(DefaultSyntheticSignal(seed, m)));
      EXPECT_EQ(s.AddMeasurement(m, MeasData::EncodeMeasData(series.back(), kAddress), kNow),
                TMeasStatus::Ok);
    }
    return series;
  }

  TTestDialogs dialogs;
  TTestDb db;
  std::unique_ptr<TFbConnection> connection;
  std::unique_ptr<TTavDataBase> wrapper;
  std::unique_ptr<TSessionStore> store;
  int patient = 0;
};

TEST_F(MeasuringSessionTest, ThreeTestsGiveFifteenRawRowsAndTheCombinedRow) {
  TAnsweringDevice device;
  TMeasuringSession s(*store, &device, patient, 3);
  ASSERT_TRUE(s.LoadPatient(QDate(2026, 5, 6)));
  EXPECT_EQ(s.EngineSex(), kSexMale);
  EXPECT_EQ(s.Age(), 59);
  std::vector<TTestVectors> vectors;
  std::vector<TOrganStateColumns> columns;
  for (int t = 0; t < 3; ++t) {
    const TSignalArrays series = RunTest(s, 70 + t);
    // The residue counts the tests still to begin. It is 2 during the first of three tests and 0
    // during the last.
    EXPECT_EQ(s.Residue(), 2 - t);
    // Record m holds measurement m's stored text, so record 2 holds series[1].
    EXPECT_EQ(s.Records()[2].Data, MakeStoredText(TSignalArrays{series[1]}));
    const TTestOutcome out = s.CompleteTest(kNow.addSecs(60 * t));
    ASSERT_TRUE(out.analysed) << out.analysisError.toStdString();
    EXPECT_EQ(out.rows.failedInserts, 0);
    // After CompleteTest, record 0 holds all four series at step 0.
    EXPECT_EQ(s.Records()[0].Data, MakeStoredText(series));
    EXPECT_EQ(s.Records()[0].Step, 0);
    // The same analysis as the engine's one call on the same series.
    TAnsweringDevice other;
    // An independent core with its own device and the same mode, sex and age. Its analysis must
    // give the same C vector as the session's.
    TSarvoCore core(GetSessionMode(), kSexMale, 59, &other);
    const TTestResult expected = AnalyseTest(core, series, 59);
    EXPECT_EQ(s.LastAnalysis().vectors.C, expected.vectors.C);
    vectors.push_back(expected.vectors);
    columns.push_back(expected.columns);
  }
  EXPECT_EQ(device.exchanges, 3);  // once per test
  // Three tests times (4 measurement rows + 1 step-0 row) gives 15.
  EXPECT_EQ(Count(QStringLiteral("select count(*) N from MEASURINGS where ID_PATIENT=:ID")), 15);
  EXPECT_EQ(Count(QStringLiteral("select count(*) N from MEASURINGS where ID_PATIENT=:ID and STEP=0 and "
                                 "ID_RESULT=0")),
            3);
  // Each of the 12 step-1 rows must point through ID_RESULT at a step-0 row.
  EXPECT_EQ(Count(QStringLiteral("select count(*) N from MEASURINGS m where ID_PATIENT=:ID and STEP=1 and "
                                 "exists(select 1 from MEASURINGS t where t.ID_MEASURING=m.ID_RESULT and "
                                 "t.STEP=0)")),
            12);
  ASSERT_TRUE(s.StoreResult(kNow.addSecs(200)));
  // Combining the three tests' vectors and columns, with no earlier results, must give the stored
  // row.
  const TSessionRow row = TSessionRules::Combine(vectors, columns, {});
  EXPECT_EQ(s.Row().RES_X, row.RES_X);
  EXPECT_EQ(s.Row().SEM, row.SEM);
  // NUM records the number of tests combined: 3.
  EXPECT_EQ(Count(QStringLiteral("select count(*) N from MEASURES where ID_PATIENT=:ID and NUM=3")), 1);
  EXPECT_EQ(wrapper
                ->ExecSQL(QStringLiteral("select LAST_MEAS from PATIENTS where ID_PATIENT=:ID"), {patient},
                          QStringLiteral("LAST_MEAS"), ertDateTime)
                .toDateTime(),
            kNow.addSecs(200));
}

TEST_F(MeasuringSessionTest, ArtifactsAndBadStreamsKeepTheRecordButStoreNothing) {
  TMeasuringSession s(*store, nullptr, patient, 3);
  ASSERT_TRUE(s.LoadPatient(QDate(2026, 5, 6)));
  s.BeginTest();
  TSignalArray flat;
  flat.fill(2000);
  // The spike at index 3 is ignored, so the range is 2000 - 2000 = 0 and the signal counts as
  // artifacts.
  flat[3] = 2100;  // the first five samples do not count for the range
  EXPECT_EQ(s.AddMeasurement(1, MeasData::EncodeMeasData(flat, kAddress), kNow), TMeasStatus::Artifacts);
  EXPECT_EQ(s.LastCheck().maximum - s.LastCheck().minimum, 0);
  // A rejected measurement still keeps its record text.
  EXPECT_EQ(s.Records()[1].Data, MeasData::MeasurementText(flat));
  TSignalArray saturated;
  saturated.fill(4090);
  EXPECT_EQ(s.AddMeasurement(2, MeasData::EncodeMeasData(saturated, kAddress), kNow), TMeasStatus::Artifacts);
  std::vector<uint8_t> shortStream = MeasData::EncodeMeasData(flat, kAddress);
  shortStream.resize(4107);
  // A stream cut to 4107 bytes is refused as a bad stream, and so is an empty stream under
  // measurement 5.
  EXPECT_EQ(s.AddMeasurement(3, shortStream, kNow), TMeasStatus::BadStream);
  EXPECT_EQ(s.AddMeasurement(5, {}, kNow), TMeasStatus::BadStream);
  EXPECT_FALSE(s.StoreResult(kNow));
  // No CompleteTest ran, so no raw rows were written.
  EXPECT_EQ(Count(QStringLiteral("select count(*) N from MEASURINGS where ID_PATIENT=:ID")), 0);
  EXPECT_EQ(Count(QStringLiteral("select count(*) N from MEASURES where ID_PATIENT=:ID")), 0);
}

TEST_F(MeasuringSessionTest, PartialSessionHasNoResultRow) {
  TMeasuringSession s(*store, nullptr, patient, 3);
  ASSERT_TRUE(s.LoadPatient(QDate(2026, 5, 6)));
  for (int t = 0; t < 2; ++t) {
    RunTest(s, 80 + t);
    ASSERT_TRUE(s.CompleteTest(kNow).analysed);
  }
  EXPECT_FALSE(s.StoreResult(kNow));
  // Two completed tests give 2 × 5 = 10 raw rows. With one of three tests missing, no result row
  // is written.
  EXPECT_EQ(Count(QStringLiteral("select count(*) N from MEASURINGS where ID_PATIENT=:ID")), 10);
  EXPECT_EQ(Count(QStringLiteral("select count(*) N from MEASURES where ID_PATIENT=:ID")), 0);
}

TEST_F(MeasuringSessionTest, OneTestTakesTwoEarlierResultsIntoItsAverages) {
  // Two results of the last two days, newest first: SEM 2 and 4.
  TSessionRow earlier;
  earlier.NUM = 3;
  earlier.RES_0.assign(21, 5);
  earlier.RES_1.assign(21, 5);
  earlier.RES_X.assign(21, 5);
  earlier.RES_Y.assign(21, 5);
  const QDateTime now = QDateTime::currentDateTime();
  earlier.SEM = 4;
  ASSERT_TRUE(store->StoreResult(patient, earlier, now.addSecs(-7200)));
  earlier.SEM = 2;
  ASSERT_TRUE(store->StoreResult(patient, earlier, now.addSecs(-3600)));
  TMeasuringSession s(*store, nullptr, patient, 1);
  ASSERT_TRUE(s.LoadPatient(now.date()));
  RunTest(s, 90);
  ASSERT_TRUE(s.CompleteTest(now).analysed);
  const TTestVectors own = s.LastAnalysis().vectors;
  ASSERT_TRUE(s.StoreResult(now));
  EXPECT_EQ(s.Row().NUM, 1);
  TStoredVectors e;
  e.res0 = earlier.RES_0;
  e.res1 = earlier.RES_1;
  // SEM travels in c[0]. e is the newer row (SEM 2) and f the older (SEM 4), passed newest first.
  e.c = {2, 0, 0, 0, 0, 0};
  TStoredVectors f = e;
  f.c[0] = 4;
  // One test, no columns, and the two earlier rows taken into the averages.
  const TSessionRow expected = TSessionRules::Combine({own}, {}, {e, f});
  EXPECT_EQ(s.Row().RES_0, expected.RES_0);
  EXPECT_EQ(s.Row().SEM, expected.SEM);
  // X and Y are not averaged with the earlier rows.
  EXPECT_EQ(s.Row().RES_X, own.X);  // X and Y are the test's own
  EXPECT_EQ(Count(QStringLiteral("select count(*) N from MEASURES where ID_PATIENT=:ID and NUM=1")), 1);
}

}  // namespace
