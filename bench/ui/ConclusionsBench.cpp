// The results window for a user with 1,000 results: opening to the single view of the newest result
// (target <= 300 ms), switching to the multi view of five results or to the trend view (<= 100 ms
// each). Offscreen, on a real database made from the schema.
#include "bench/support/BenchDb.h"
#include "results/ResultsView.h"
#include "store/DBMain.h"
#include "ui/Conclusions.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

namespace {

constexpr int kResults = 1000;

// One database for every benchmark: a user with 1,000 results a few hours apart, the codes varied.
struct TThousandResultsDb : TBenchDb {
  TThousandResultsDb() {
    AddUser(QStringLiteral("Пользователь с тысячей тестирований"), QDate(1975, 4, 5));
    AddResults(kResults, QStringLiteral("dateadd(:i * 7 hour to timestamp '2024-01-01 08:00')"),
               QStringLiteral("COMMENT, NUM, SEM, O_T, ADD_OR, ADD_NO, VAL, TAG"),
               QStringLiteral("'', 3, 2, mod(:i, 12), mod(:i, 2), 2, mod(:i, 6), mod(:i, 5) + 1"));
  }
};

TBenchDb &ThousandResults() {
  static TThousandResultsDb db;
  return db;
}

// The window opened and shown as ShowConclusions shows it, its deferred check held back.
std::unique_ptr<TfConclusions> OpenWindow() {
  auto w = std::make_unique<TfConclusions>(&ThousandResults().dm, ThousandResults().user, false);
  w->show();
  w->tCheckBadMeas->stop();
  QCoreApplication::processEvents();
  return w;
}

void BM_OpenToTheNewestSingleView(benchmark::State &state) {
  if (!ThousandResults().error.isEmpty())
    return state.SkipWithError(ThousandResults().error.toStdString().c_str());
  for (auto _ : state) {
    std::unique_ptr<TfConclusions> w = OpenWindow();
    if (w->View().Kind() != TViewKind::Single || w->Measures().Count() != kResults)
      return state.SkipWithError("the single view of the newest result is not shown");
    state.PauseTiming();
    w.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_OpenToTheNewestSingleView)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_FifthCheckMarkToTheMultiView(benchmark::State &state) {
  if (!ThousandResults().error.isEmpty())
    return state.SkipWithError(ThousandResults().error.toStdString().c_str());
  std::unique_ptr<TfConclusions> w = OpenWindow();
  for (int r = 1; r < 4; ++r) w->Measures().SetChecked(r, true);
  for (auto _ : state) {
    w->Measures().SetChecked(4, true);
    QCoreApplication::processEvents();
    state.PauseTiming();
    if (w->View().Kind() != TViewKind::Multi || w->View().Ids().size() != 5)
      return state.SkipWithError("the multi view of five is not shown");
    w->Measures().SetChecked(4, false);
    QCoreApplication::processEvents();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_FifthCheckMarkToTheMultiView)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_MultiViewOfFiveToTheTrendView(benchmark::State &state) {
  if (!ThousandResults().error.isEmpty())
    return state.SkipWithError(ThousandResults().error.toStdString().c_str());
  std::unique_ptr<TfConclusions> w = OpenWindow();
  for (int r = 1; r < 5; ++r) w->Measures().SetChecked(r, true);
  for (auto _ : state) {
    w->cbShowTrend->click();
    QCoreApplication::processEvents();
    state.PauseTiming();
    if (w->View().Kind() != TViewKind::Trend) return state.SkipWithError("the trend view is not shown");
    w->cbShowTrend->click();
    QCoreApplication::processEvents();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_MultiViewOfFiveToTheTrendView)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// The results layer alone: the statements and the models, no widgets.
void BM_ResultsLayerViews(benchmark::State &state) {
  if (!ThousandResults().error.isEmpty())
    return state.SkipWithError(ThousandResults().error.toStdString().c_str());
  TResultsView view(&ThousandResults().dm);
  view.SetPatient(ThousandResults().user);
  const QVector<qint64> ids = {996, 997, 998, 999, 1000};
  for (auto _ : state) {
    switch (state.range(0)) {
      case 0: view.ShowSingle(ids.last()); break;
      case 1: view.ShowMulti(ids); break;
      default: view.ShowTrend(ids); break;
    }
  }
  state.SetLabel(state.range(0) == 0 ? "single" : state.range(0) == 1 ? "multi of five" : "trend of five");
}
BENCHMARK(BM_ResultsLayerViews)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
