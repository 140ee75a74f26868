// The open formats on an embedded database: one test's recording (4 × 65536 samples) read from the
// database and written as EDF+ (≤ 50 ms); the same without the database; 1,000 results of a user read
// and written as CSV (≤ 200 ms).
#include "engine/MeasText.h"
#include "export/EdfRecording.h"
#include "export/OutputFile.h"
#include "export/RecordingExport.h"
#include "export/ResultTable.h"
#include "store/DBMain.h"
#include "store/DbCreate.h"
#include "tools/sample-series/SampleSignal.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Number of result rows inserted by Source and expected back by BM_ResultsCsv1000.
constexpr int kResults = 1000;

// tmp is declared before dm, so dm is destroyed first and the database closes before the temporary
// folder is removed.
struct Source {
  QTemporaryDir tmp;
  TfdmMain dm;
  qint64 user = 0;
  qint64 test = 0;
  std::string text;

  Source() {
    const QString path = tmp.path() + "/bench.fdb";
    CreateSarvoDatabase(path, "SYSDBA", "masterkey");
    TDbSettings settings;
    settings.Path = path;
    // Without a started database no benchmark here can run, so start-up failure ends the process.
    if (!dm.Start(settings)) std::abort();
    // Keeps the id the database returns, not the 0 written in the insert, and the measuring row
    // below uses the same approach.
    user = dm.Post(
                 "insert into PATIENTS (ID_PATIENT, PATIENT_NAME, BIRTH_DAY, SEX) values (0, 'Скорость "
                 "Проверка', "
                 "'1980-03-04', 1) returning ID_PATIENT")
               .Value(0, "ID_PATIENT")
               .toLongLong();
    // The stored text is kept, so the from-text benchmarks use exactly the data written to
    // MEASURINGS.
    text = MakeStoredText(MakeSyntheticSeries(7, 4));
    test =
        dm.Post(
              "insert into MEASURINGS (ID_MEASURING, ID_RESULT, ID_PATIENT, DT_CREATE, STEP, PERIOD, POINTS, "
              "DATA) values (0, 0, :P, '2026-03-02 10:00:00', 0, 1526, 65536, :T) returning ID_MEASURING",
              {{"P", user}, {"T", QByteArray::fromStdString(text)}})
            .Value(0, "ID_MEASURING")
            .toLongLong();
    QString cols = "ID_MEASURE, ID_PATIENT, DT_CREATE, COMMENT, NUM, SEM, O_T, ADD_OR, ADD_NO, VAL, TAG";
    QString vals = "0, :P, :D, :C, 1, 2, 3, 4, 5, 0, 0";
    // Four groups of 21 columns add 84 result columns. Values cycle through 1 + i % 5: i=0 gives
    // 1, i=4 gives 5, i=5 gives 1 again.
    for (const char *g : {"RES_0_", "RES_1_", "RES_X_", "RES_Y_"})
      for (int i = 0; i < 21; ++i) {
        cols += QString(", %1%2").arg(g).arg(i);
        vals += QString(", %1").arg(1 + i % 5);
      }
    const QString insert = "insert into MEASURES (" + cols + ") values (" + vals + ")";
    const QDateTime start(QDate(2015, 1, 1), QTime(8, 0));
    // Rows are an hour apart, so row 999 is 999 hours after the start. Each comment holds a
    // semicolon, quotes and a newline, the characters the ';'-separated CSV below must cope with.
    for (int i = 0; i < kResults; ++i)
      dm.Post(insert, {{"P", user},
                       {"D", start.addSecs(3600LL * i)},
                       {"C", QStringLiteral("Комментарий; \"номер\"\n%1").arg(i)}});
  }
};

// Built once on first use, so the first benchmark run also pays for creating the database and its
// 1,000 rows.
Source &TheSource() {
  static Source s;
  return s;
}

void BM_TestEdfFromDatabase(benchmark::State &state) {
  Source &s = TheSource();
  int n = 0;
  for (auto _ : state) {
    // Each iteration writes a new file name. Its removal runs with timing paused, so deletion is
    // not counted.
    const QString file = s.tmp.path() + QString("/t%1.edf").arg(n++);
    SaveEdfRecording(file, MeasuringRecording(s.dm, s.test, false), false);
    state.PauseTiming();
    QFile::remove(file);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_TestEdfFromDatabase)->Unit(benchmark::kMillisecond);

void BM_TestEdfFromText(benchmark::State &state) {
  Source &s = TheSource();
  int n = 0;
  for (auto _ : state) {
    const QString file = s.tmp.path() + QString("/x%1.edf").arg(n++);
    TEdfRecording recording;
    recording.Start = QDateTime(QDate(2026, 3, 2), QTime(10, 0));
    // Builds the same segments from the kept text with no database read, so comparing with
    // BM_TestEdfFromDatabase shows the cost of reading.
    recording.Segments = SegmentsOfStoredText(s.text, "bench", "Измерение ");
    SaveEdfRecording(file, recording, false);
    state.PauseTiming();
    QFile::remove(file);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_TestEdfFromText)->Unit(benchmark::kMillisecond);

void BM_ResultsCsv1000(benchmark::State &state) {
  Source &s = TheSource();
  const QString file = s.tmp.path() + "/results.csv";
  for (auto _ : state) {
    const TResultTable table = ReadResultTable(s.dm, s.user);
    // A row count other than kResults marks the run as failed.
    if (table.Rows.size() != kResults) state.SkipWithError("wrong row count");
    WriteOutputBytes(file, true, ResultTableCsv(table, QLatin1Char(';'), true));
  }
}
BENCHMARK(BM_ResultsCsv1000)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {
// The EDF+ writing alone (the measurements already read).
void BM_TestEdfWriteOnly(benchmark::State &state) {
  Source &s = TheSource();
  TEdfRecording recording;
  recording.Start = QDateTime(QDate(2026, 3, 2), QTime(10, 0));
  // The recording is built once outside the loop, so only SaveEdfRecording is timed.
  recording.Segments = SegmentsOfStoredText(s.text, "bench", "Измерение ");
  int n = 0;
  for (auto _ : state) {
    const QString file = s.tmp.path() + QString("/w%1.edf").arg(n++);
    SaveEdfRecording(file, recording, false);
    state.PauseTiming();
    QFile::remove(file);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_TestEdfWriteOnly)->Unit(benchmark::kMillisecond);
}  // namespace
