// The results window's printed reports from the stored rows, in-process, as "Печать" and sarvo-db
// report make them: the view read from the database, the report data with the window's words, the
// shipped template, the PDF. Single view of one result: target 300 ms; multi view of five: 500 ms.
#include "bench/support/BenchDb.h"
#include "report/TavReport.h"
#include "results/ResultsReport.h"
#include "results/ResultsView.h"
#include "store/DBMain.h"

#include <QDir>
#include <QStringList>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

const QString kShippedTemplates = QStringLiteral(SARVO_SOURCE_DIR "/data/");

// A user with five results, every grade computed and varied.
struct TStoredDb : TBenchDb {
  QVector<qint64> ids{1, 2, 3, 4, 5};

  TStoredDb() {
    AddUser(QStringLiteral("Петрова Анна Сергеевна"), QDate(1985, 3, 4));
    AddResults(5, QStringLiteral("dateadd(:i * 30 hour to timestamp '2026-03-01 09:00')"),
               QStringLiteral("COMMENT, NUM, VAL, TAG"), QStringLiteral("'', 3, mod(:i, 5) + 1, 3"));
  }
};

TStoredDb &FiveResults() {
  static TStoredDb db;
  return db;
}

void BM_SingleViewPdfFromStoredRows(benchmark::State &state) {
  if (!FiveResults().error.isEmpty()) return state.SkipWithError(FiveResults().error.toStdString().c_str());
  QTemporaryDir out;
  const QString pdf = out.filePath(QStringLiteral("S.pdf"));
  for (auto _ : state) {
    TResultsView view(&FiveResults().dm);
    view.SetPatient(FiveResults().user);
    view.ShowSingle(FiveResults().ids.last());
    TTavReport report;
    report.LoadFromFile(kShippedTemplates + QStringLiteral("S.html"));
    SingleReportValues(view, true, QStringLiteral("Петрова Анна Сергеевна. Возраст: 41")).ApplyTo(report);
    report.ExportPdf(pdf);
  }
}
BENCHMARK(BM_SingleViewPdfFromStoredRows)->Unit(benchmark::kMillisecond);

void BM_MultiViewOfFivePdfFromStoredRows(benchmark::State &state) {
  if (!FiveResults().error.isEmpty()) return state.SkipWithError(FiveResults().error.toStdString().c_str());
  QTemporaryDir out;
  const QString pdf = out.filePath(QStringLiteral("M.pdf"));
  for (auto _ : state) {
    TResultsView view(&FiveResults().dm);
    view.SetPatient(FiveResults().user);
    view.ShowMulti(FiveResults().ids);
    TTavReport report;
    report.LoadFromFile(kShippedTemplates + QStringLiteral("M.html"));
    MultiReportValues(view, true, QStringLiteral("Петрова Анна Сергеевна. Возраст: 41")).ApplyTo(report);
    report.ExportPdf(pdf);
  }
}
BENCHMARK(BM_MultiViewOfFivePdfFromStoredRows)->Unit(benchmark::kMillisecond);

}  // namespace
