// The graph page of the results window with three graphs of 1,000 points each (a user with 1,000
// results in the page's period): redrawing the three (a click on "Равномерно", which checks the
// boxes again: three statements, three series) until the window is painted, target 200 ms; the printed
// picture of one such graph alongside. Offscreen, on a real database made from the schema.
#include "bench/support/BenchDb.h"
#include "results/GraphPainter.h"
#include "store/DBMain.h"
#include "ui/Conclusions.h"
#include "ui/GraphicPage.h"

#include <QChartView>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QRadioButton>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

namespace {

constexpr int kPoints = 1000;

// A user with 1,000 results 20 minutes apart up to an hour ago: all in the page's default period.
struct TGraphDb : TBenchDb {
  TGraphDb() {
    AddUser(QStringLiteral("Пользователь с тысячей тестирований"), QDate(1975, 4, 5));
    AddResults(kPoints, QStringLiteral("dateadd(-(:i * 20 + 60) minute to current_timestamp)"),
               QStringLiteral("COMMENT, NUM, VAL, TAG"), QStringLiteral("'', 3, 3, 3"));
  }
};

// Counts the paint events of the widgets it watches.
class TPaintCounter : public QObject {
public:
  int Count = 0;
  bool eventFilter(QObject *, QEvent *event) override {
    if (event->type() == QEvent::Paint) ++Count;
    return false;
  }
};

TBenchDb &GraphPoints() {
  static TGraphDb db;
  return db;
}

void BM_RedrawThreeGraphsOf1000Points(benchmark::State &state) {
  if (!GraphPoints().error.isEmpty()) return state.SkipWithError(GraphPoints().error.toStdString().c_str());
  TfConclusions window(&GraphPoints().dm, GraphPoints().user, false);
  window.show();
  window.tCheckBadMeas->stop();
  QCoreApplication::processEvents();
  window.tCheckBadMeas->stop();
  window.cbShowGraphic->click();
  TGraphicPage *page = GraphicPageOf(window);
  for (int item : {0, 9, 19}) page->OrganBox(item)->click();
  QCoreApplication::processEvents();
  for (int k = 0; k < 3; ++k)
    if (!page->Graph(k) || page->Graph(k)->Points.size() != kPoints)
      return state.SkipWithError("the three graphs of 1,000 points are not shown");
  // The page is shown, so the event loop paints it after the click as the screen gets it; the
  // paints of the three charts' views are counted to make sure.
  TPaintCounter painted;
  for (int k = 0; k < 3; ++k) page->ChartView(k)->viewport()->installEventFilter(&painted);
  for (auto _ : state) {
    painted.Count = 0;
    page->rbViewType1->click();  // unchecks and checks the three boxes again: three statements and series
    QCoreApplication::processEvents();  // the layout of the charts and the window's paint
    if (painted.Count < 3) return state.SkipWithError("the charts were not painted");
  }
}
BENCHMARK(BM_RedrawThreeGraphsOf1000Points)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// The printed picture of one graph of 1,000 points, as the window writes it into Data/.
void BM_GraphPictureOf1000Points(benchmark::State &state) {
  QVector<QPair<QDateTime, int>> rows;
  const QDateTime t0(QDate(2026, 1, 1), QTime(8, 0));
  for (int k = 0; k < kPoints; ++k) rows.append({t0.addSecs(1200 * k), 1 + k % 5});
  const TGraph graph = BuildGraph(0, QStringLiteral("Иммунная система"), TGraphAxis::Even, rows);
  for (auto _ : state)
    benchmark::DoNotOptimize(GraphPicture(QSize(1170, 210), graph.Title, &graph, TGraphLook()));
}
BENCHMARK(BM_GraphPictureOf1000Points)->Unit(benchmark::kMillisecond);

}  // namespace
