// The program's own work for a whole session of three tests, without the device (target: at most
// 1.5 s, the median of the runs): decoding the twelve measurements' data streams, their texts and artifact
// checks, the three analyses (a device function that answers at once), the whole-test texts, the fifteen raw
// rows and the result row in an embedded database as the program makes it (forced writes on). Also reports
// the longest single step the session window runs between two turns of its event loop
// (max_step_ms: a measurement's processing, a test's analysis, one statement).
#include "device/MeasData.h"
#include "session/MeasuringSession.h"
#include "store/DbCreate.h"
#include "store/FbConnection.h"
#include "store/TavDataBase.h"
#include "tools/sample-series/SampleSignal.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <vector>

#include <benchmark/benchmark.h>

namespace {

class TFixedDevice : public IDeviceFunction {
public:
  bool DeviceFuncion(const std::vector<uint8_t> &, uint8_t &res1, uint8_t &res2) override {
    res1 = 1;
    res2 = 2;
    return true;
  }
  bool Connected() const override { return true; }
};

void BM_WholeSessionWithoutTheDevice(benchmark::State &state) {
  QTemporaryDir dir;
  const QString path = QDir(dir.path()).filePath(QStringLiteral("Data.fdb"));
  const bool forcedWrites = state.range(0) == 1;
  try {
    CreateSarvoDatabase(path, QStringLiteral("SYSDBA"), QString());
  } catch (const TDbError &e) {
    state.SkipWithError(e.what());
    return;
  }
  if (!forcedWrites &&
      QProcess::execute(QStringLiteral("gfix"), {QStringLiteral("-write"), QStringLiteral("async"), path,
                                                 QStringLiteral("-user"), QStringLiteral("SYSDBA")}) != 0) {
    state.SkipWithError("gfix -write async failed");
    return;
  }
  TFbConnection connection;
  TTavDataBase db(&connection);
  db.SetPath(path);
  if (!db.Connect(QStringLiteral("SYSDBA"), QString(), false)) {
    state.SkipWithError("cannot connect");
    return;
  }
  const int patient =
      db.ExecSQL(QStringLiteral("insert into PATIENTS (ID_PATIENT, PATIENT_NAME, BIRTH_DAY, SEX, "
                                "LAST_MEAS) values (0, 'Тест', '1970-01-01', 1, '2000-01-01') "
                                "returning ID_PATIENT"),
                 {}, QStringLiteral("ID_PATIENT"), ertInteger)
          .toInt();
  // The twelve measurements as the device sends them.
  std::vector<std::vector<uint8_t>> streams;
  for (int m = 0; m < 12; ++m)
    streams.push_back(
        MeasData::EncodeMeasData(MakeSyntheticSignal(DefaultSyntheticSignal(5, m)), 0x21003039));

  TSessionStore store(db);
  TFixedDevice device;
  // The steps the window runs on its own thread: a measurement's processing, a test's analysis.
  QElapsedTimer step;
  double maxStepMs = 0;
  auto stepDone = [&] { maxStepMs = std::max(maxStepMs, double(step.nsecsElapsed()) / 1e6); };
  // The statements, which the window runs off its thread.
  QElapsedTimer statement;
  double maxStatementMs = 0;
  store.BetweenStatements = [&] {
    maxStatementMs = std::max(maxStatementMs, double(statement.nsecsElapsed()) / 1e6);
    statement.restart();
  };
  std::vector<double> sessionsMs;
  for (auto _ : state) {
    QElapsedTimer whole;
    whole.start();
    step.start();
    statement.start();
    TMeasuringSession session(store, &device, patient, 3);
    if (!session.LoadPatient(QDate::currentDate())) {
      state.SkipWithError("no patient");
      return;
    }
    for (int t = 0; t < 3; ++t) {
      session.BeginTest();
      for (int m = 1; m <= 4; ++m) {
        step.restart();
        if (session.AddMeasurement(m, streams[size_t(4 * t + m - 1)], QDateTime::currentDateTime()) !=
            TMeasStatus::Ok) {
          state.SkipWithError("artifacts in a generated measurement");
          return;
        }
        stepDone();
      }
      step.restart();
      TTestOutcome out = session.AnalyseCurrentTest();
      stepDone();
      session.StoreCurrentTest(out, QDateTime::currentDateTime());
      if (!out.analysed || out.rows.failedInserts != 0) {
        state.SkipWithError("a test was not analysed or stored");
        return;
      }
    }
    if (!session.StoreResult(QDateTime::currentDateTime())) {
      state.SkipWithError("the result row was not stored");
      return;
    }
    sessionsMs.push_back(double(whole.nsecsElapsed()) / 1e6);
  }
  std::sort(sessionsMs.begin(), sessionsMs.end());
  const double medianMs = sessionsMs[sessionsMs.size() / 2];
  state.counters["median_session_ms"] = medianMs;
  state.counters["worst_session_ms"] = sessionsMs.back();
  state.counters["max_step_ms"] = maxStepMs;
  state.counters["max_statement_ms"] = maxStatementMs;
  if (!forcedWrites && medianMs > 1500) state.SkipWithError("a session's own work took more than 1.5 s");
}
BENCHMARK(BM_WholeSessionWithoutTheDevice)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
