/*
 * Reads one item's stored codes over a period and turns them into a TGraph of points with colours,
 * labels and an x range. It also reads the organ list for the user's sex, names the grade column
 * and the chart titles, and works out how densely the bottom axis is labelled. LoadGraph checks
 * the item and the kind of information first, then runs the statement and collects (time, code)
 * pairs. It closes the cursor, hands the pairs to BuildGraph, and reports through the outcome
 * whether to draw the graph, show only an explanatory title, or report failure or no data.
 */
#include "results/GraphSeries.h"

#include "common/DisplayFormats.h"
#include "engine/OrganNames.h"
#include "results/CellRules.h"
#include "store/GraphQueries.h"
#include "store/TavDataBase.h"

#include <QtMath>
#include <algorithm>

namespace GraphTexts {
const QString OrganListFailed = QStringLiteral("Не удалось составить список органов!");
const QString DataFailed = QStringLiteral("Не удалось получить данные тестирований!");
const QString NoData = QStringLiteral("Нет данных за указанный период.");
const QString ThreeGraphs = QStringLiteral("Одновременно можно отобразить только три графика.");
const QString InitialTitle = QStringLiteral("График изменения состояний органов");
const QString OrganTitle = QStringLiteral("График изменения состояний органа");
const QString PsychoTitle = QStringLiteral("График психоэмоционального состояния");
const QString NoRisksTitle = QStringLiteral(
    "График психоэмоционального состояния. Для психоэмоциональных характеристик риски не оцениваются.");
const QString BottomAxisTitle = QStringLiteral("Измерения по порядку");
const QString LeftAxisTitle = QStringLiteral("Результаты измерений");
const QString PeriodFrom = QStringLiteral("Период отображения: с");
const QString PeriodTo = QStringLiteral("по");
const QString PeriodHint = QStringLiteral("Выберите начало периода выгрузки");
const QString Marks = QStringLiteral("метки");
const QString AxisLabels = QStringLiteral("подписи оси времени");
const QString States = QStringLiteral("Состояния");
const QString Risks = QStringLiteral("Риски");
const QString Even = QStringLiteral("Равномерно");
const QString ByTime = QStringLiteral("По времени");
}  // namespace GraphTexts

namespace GraphLook {
const QColor Line(0, 191, 0);
}  // namespace GraphLook

namespace {
constexpr double kDayMs = 24.0 * 60 * 60 * 1000;
constexpr double kTimeMargin = 0.3 * kDayMs;  // 7.2 hours either side of the time axis
}  // namespace

// A half-open range: kFirstPsychoIndex is included and kOrganCount is not.
bool IsPsychoItem(int item) { return item >= kFirstPsychoIndex && item < kOrganCount; }

QString GraphColumn(int item, TGraphInfo info) {
  // A negative item, or one at kOrganCount or above, gives an empty name, and LoadGraph reads
  // nothing for it.
  if (item < 0 || item >= kOrganCount) return QString();
  return (info == TGraphInfo::States ? QStringLiteral("RES_Y_") : QStringLiteral("RES_X_")) +
         QString::number(item);
}

QString GraphTitle(int item, const QString &caption) {
  return (IsPsychoItem(item) ? GraphTexts::PsychoTitle : GraphTexts::OrganTitle) + QStringLiteral(". ") +
         caption;
}

QString GraphResetTitle(int item) {
  return IsPsychoItem(item) ? GraphTexts::PsychoTitle : GraphTexts::OrganTitle;
}

bool LoadOrganItems(TTavDataBase &db, bool male, QVector<TOrganItem> &items) {
  items.clear();
  // If the statement fails, false is returned with ITEMS already cleared, and no row is read.
  if (!db.ExecSQLRes(GraphSql::OrganList, {GraphSql::kOrganListLimit})) return false;
  const int own = male ? 1 : 0;
  for (; !db.QueryResEof(); db.QueryResNext(1)) {
    const QVariant sex = db.QueryResField(QStringLiteral("SEX"));
    // A NULL SEX counts as 2, the value kept for either sex.
    const int rowSex = sex.isNull() ? 2 : sex.toInt();
    // For a male user own is 1: rows with SEX 0 are skipped, and rows with SEX 1 or 2 are kept.
    if (rowSex != 2 && rowSex != own) continue;
    TOrganItem item;
    // Stored ids count from 1 and items from 0, so ID_NOSOLOGY 1 becomes item 0.
    item.Item = db.QueryResField(QStringLiteral("ID_NOSOLOGY")).toInt() - 1;
    item.Caption = db.QueryResField(QStringLiteral("NAME_NOSOLOGY")).toString();
    items << item;
  }
  db.QueryResClose();
  // The sort is stable, so rows with the same item keep the order the query returned them in.
  std::stable_sort(items.begin(), items.end(),
                   [](const TOrganItem &a, const TOrganItem &b) { return a.Item < b.Item; });
  return true;
}

QString GraphAxisLabel(const QDateTime &time) {
  return time.toString(DateDisplayFormat()) + QLatin1Char('\n') + time.toString(ShortTimeDisplayFormat());
}

TGraph BuildGraph(int item, const QString &caption, TGraphAxis axis,
                  const QVector<QPair<QDateTime, int>> &rows) {
  TGraph graph;
  graph.Item = item;
  graph.Caption = caption;
  graph.Title = GraphTitle(item, caption);
  graph.Axis = axis;
  graph.Points.reserve(rows.size());
  // The colour carries over from point to point. Codes 4, -1, 2 give the colours of 4, 4 and 2;
  // codes -1, 3 give the line colour, then the colour of 3.
  QColor colour = GraphLook::Line;  // a first point without a code takes the line's colour
  const QString format = DateDisplayFormat() + QLatin1Char(' ') + ShortTimeDisplayFormat();
  for (int n = 0; n < rows.size(); ++n) {
    TGraphPoint p;
    p.Time = rows[n].first;
    p.Y = rows[n].second;
    // In Even mode the first row gets X 1, the second X 2, and so on. In ByTime mode X is the
    // row's time in milliseconds.
    p.X = axis == TGraphAxis::Even ? double(n + 1) : double(p.Time.toMSecsSinceEpoch());
    p.Label = p.Time.toString(format);
    if (p.Y >= 1 && p.Y <= 5) colour = ResultColours::Code(p.Y);
    p.Colour = colour;
    graph.Points << p;
  }
  // Three rows in Even mode give the range 0 ... 4, so the points at 1 and 3 sit one unit inside
  // both edges. In ByTime mode with no rows, the defaults 0 ... 1 stay.
  if (axis == TGraphAxis::Even) {
    graph.XMin = 0;
    graph.XMax = rows.size() + 1;
  } else if (!rows.isEmpty()) {
    // The margin is added beyond the first and the last point as given in the rows.
    graph.XMin = graph.Points.first().X - kTimeMargin;
    graph.XMax = graph.Points.last().X + kTimeMargin;
  }
  return graph;
}

TGraphLoad LoadGraph(TTavDataBase &db, int patientId, int item, const QString &caption, TGraphInfo info,
                     TGraphAxis axis, const QDate &begin, const QDate &end) {
  TGraphLoad load;
  // This case returns before any statement runs: the graph stays empty and only the explanatory
  // title is set.
  if (info == TGraphInfo::Risks && IsPsychoItem(item)) {
    load.Outcome = TGraphOutcome::NoRisks;
    load.Title = GraphTexts::NoRisksTitle;
    return load;
  }
  const QString column = GraphColumn(item, info);
  if (column.isEmpty()) return load;  // not an item of a result: nothing to read
  // On failure the outcome keeps its default, Failed, and the title stays empty, so the caller
  // shows DataFailed and keeps the chart's title.
  if (!db.ExecSQLRes(GraphSql::GraphData, {column, patientId, begin, end})) {
    db.QueryResClose();
    return load;
  }
  QVector<QPair<QDateTime, int>> rows;
  rows.reserve(db.QueryResCount());
  for (; !db.QueryResEof(); db.QueryResNext(1)) {
    const QVariant value = db.QueryResField(column);
    // A NULL code becomes -1. That is below YMin 0.5, so the point falls outside the axis, and
    // BuildGraph gives it the colour of the point before.
    rows.append(
        {db.QueryResField(QStringLiteral("DT_CREATE")).toDateTime(), value.isNull() ? -1 : value.toInt()});
  }
  db.QueryResClose();
  // No rows in the period gives NoData with an empty graph and title.
  if (rows.isEmpty()) {
    load.Outcome = TGraphOutcome::NoData;
    return load;
  }
  load.Outcome = TGraphOutcome::Drawn;
  load.Graph = BuildGraph(item, caption, axis, rows);
  // The title is copied out so the caller can set the chart's title without looking into the
  // graph.
  load.Title = load.Graph.Title;
  return load;
}

int GraphLabelStep(int points, double width, double minSpacing, int rows) {
  // Zero or one point, or a width or spacing that is not positive, gives 1, which labels every
  // point.
  if (points <= 1 || width <= 0 || minSpacing <= 0) return 1;
  // On two rows neighbours may be half the spacing apart.
  const double room = width / (double(points) + 1.0);
  // room is the plot width divided by points + 1, matching the Even range 0 ... points + 1. For
  // example, 20 points, width 630, spacing 90 and 2 rows give room 30 and 90 / 2 / 30 = 1.5, which
  // rounds up to 2, so every second point is labelled. Rows below 1 count as 1.
  const int step = int(qCeil(minSpacing / qMax(1, rows) / room));
  return qMax(1, step);
}

// Width 700 gives 6 ticks and 300 gives 3. Any width under 140 still gives the minimum 2, and any
// width of 1120 or more is capped at 9.
int GraphTimeTicks(double width) { return qBound(2, int(width / 140.0) + 1, 9); }
