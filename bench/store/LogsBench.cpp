// The log writer: 10,000 records submitted at once must be in the files within 2 s, all, in order.
#include "store/TavLogs.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

static void BM_LogsTenThousandRecords(benchmark::State &state) {
  for (auto _ : state) {
    state.PauseTiming();
    QTemporaryDir tmp;
    StartLogWriter(tmp.path() + "/Logs");
    state.ResumeTiming();
    for (int i = 0; i < 10000; ++i)
      AddToLog(QStringLiteral("Запись номер %1 с текстом средней длины").arg(i), rtOther);
    WaitForEmptyLogQueue(60000);
    state.PauseTiming();
    if (LogQueueLength() != 0) state.SkipWithError("queue not empty");
    StopLogWriter();
    QFile f(tmp.path() + "/Logs/" + QDate::currentDate().toString("yyyy.MM.dd") + "_.log");
    if (!f.open(QIODevice::ReadOnly)) state.SkipWithError("no log file");
    const QList<QByteArray> lines = f.readAll().split('\n');
    if (lines.size() != 10002) state.SkipWithError("records missing");
    for (int i = 0; i < 10000 && i + 1 < lines.size(); ++i)
      if (!lines[i + 1].contains(" " + QByteArray::number(i) + " ")) {
        state.SkipWithError("records out of order");
        break;
      }
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LogsTenThousandRecords)->Unit(benchmark::kMillisecond)->Iterations(5);
