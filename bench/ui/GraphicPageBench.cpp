// The graph page of the results window with three graphs of 1,000 points each (a user with 1,000
// results in the page's period): redrawing the three (a click on "Равномерно", which checks the
// boxes again: three statements, three series) until the window is painted, target 200 ms; the printed
// picture of one such graph alongside. Offscreen, on a real database made from the schema.
#include "results/GraphPainter.h"
#include "store/DBMain.h"
#include "store/DbCreate.h"
#include "store/DbSettings.h"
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
struct TGraphDb {
  QTemporaryDir dir;
  TfdmMain dm;
  TPatientData user;
  QString error;

  TGraphDb() {
    const QString path = QDir(dir.path()).filePath(QStringLiteral("Data.fdb"));
    try {
      CreateSarvoDatabase(path, QStringLiteral("SYSDBA"), QString());
    } catch (const TDbError &e) {
      error = e.message();
      return;
    }
    TDbSettings settings;
    settings.Path = path;
    settings.Password.clear();
    if (!dm.Start(settings)) {
      error = QStringLiteral("cannot open the database");
      return;
    }
    user.Id = 1;
    user.Name = QStringLiteral("Пользователь с тысячей тестирований");
    user.BirthDay = QDate(1975, 4, 5);
    dm.Post(DataSets::qPatient.insert, {{QStringLiteral("ID_PATIENT"), 1},
                                        {QStringLiteral("PATIENT_NAME"), user.Name},
                                        {QStringLiteral("BIRTH_DAY"), user.BirthDay},
                                        {QStringLiteral("SEX"), 0},
                                        {QStringLiteral("LAST_MEAS"), QDateTime::currentDateTime()},
                                        {QStringLiteral("RECEIVER_EMAIL"), QString()},
                                        {QStringLiteral("PASS"), QString()}});
    QStringList columns, values;
    for (int k = 0; k <= 20; ++k) {
      columns << QStringLiteral("RES_Y_%1").arg(k) << QStringLiteral("RES_X_%1").arg(k);
      values << QStringLiteral("mod(:i + %1, 5) + 1").arg(k)
             << QStringLiteral("mod(:i * 3 + %1, 5) + 1").arg(k);
    }
    dm.Post(QStringLiteral(
                "execute block as declare variable i integer = 0; begin while (:i < %1) do begin "
                "insert into MEASURES (ID_MEASURE, ID_PATIENT, DT_CREATE, COMMENT, NUM, VAL, TAG, %2) "
                "values (0, 1, dateadd(-(:i * 20 + 60) minute to current_timestamp), '', 3, 3, 3, %3); "
                "i = :i + 1; end end")
                .arg(kPoints)
                .arg(columns.join(QStringLiteral(", ")), values.join(QStringLiteral(", "))));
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

TGraphDb &Db() {
  static TGraphDb db;
  return db;
}

void BM_RedrawThreeGraphsOf1000Points(benchmark::State &state) {
  if (!Db().error.isEmpty()) return state.SkipWithError(Db().error.toStdString().c_str());
  TfConclusions window(&Db().dm, Db().user, false);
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
