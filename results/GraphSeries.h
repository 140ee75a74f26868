// The graphs of the results window's graph page without widgets: the organ list for the user's sex,
// one item's grades over a period as a series of coloured, labelled points with its axis ranges and
// title, and the texts of the page. The screen's charts and the printed pictures draw these.
#pragma once

#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVector>
#include <cstdint>

class TTavDataBase;

// "Состояния" (functional-state codes, RES_Y_) or "Риски" (energy/risk codes, RES_X_).
enum class TGraphInfo : uint8_t { States, Risks };
// "Равномерно" (the points by their running number) or "По времени" (on a time axis).
enum class TGraphAxis : uint8_t { Even, ByTime };

namespace GraphTexts {
extern const QString OrganListFailed;  // "Не удалось составить список органов!"
extern const QString DataFailed;  // "Не удалось получить данные тестирований!"
extern const QString NoData;      // "Нет данных за указанный период."
extern const QString ThreeGraphs;  // "Одновременно можно отобразить только три графика."
extern const QString InitialTitle;  // "График изменения состояний органов"
extern const QString OrganTitle;    // "График изменения состояний органа"
extern const QString PsychoTitle;  // "График психоэмоционального состояния"
// "График психоэмоционального состояния. Для психоэмоциональных характеристик риски не оцениваются."
extern const QString NoRisksTitle;
extern const QString BottomAxisTitle;  // "Измерения по порядку"
extern const QString LeftAxisTitle;    // "Результаты измерений"
// The tool strip.
extern const QString PeriodFrom;  // "Период отображения: с"
extern const QString PeriodTo;    // "по"
extern const QString PeriodHint;  // "Выберите начало периода выгрузки"
extern const QString Marks;       // "метки"
extern const QString AxisLabels;  // "подписи оси времени"
extern const QString States;      // "Состояния"
extern const QString Risks;       // "Риски"
extern const QString Even;        // "Равномерно"
extern const QString ByTime;      // "По времени"
}  // namespace GraphTexts

// The graph slots: item index 0 ... 20 (OrganNames) in slot 1, 2, 3; kFreeSlot when free.
constexpr int kGraphSlots = 3;
constexpr uint8_t kFreeSlot = 255;

// Items 18 ... 20 are the psycho-emotional states.
bool IsPsychoItem(int item);
// The grade column of an item: "RES_Y_<item>" or "RES_X_<item>"; empty outside 0 ... 20.
QString GraphColumn(int item, TGraphInfo info);
// The title of a chart showing the item's graph, and of its chart once the graph is removed.
QString GraphTitle(int item, const QString &caption);
QString GraphResetTitle(int item);

// One entry of the organ list: a row of CAT_NOSOLOGIES that applies to the user's sex.
struct TOrganItem {
  int Item = 0;     // ID_NOSOLOGY - 1
  QString Caption;  // NAME_NOSOLOGY
};
// The rows of the catalogue below id 100 whose SEX is 2 or the user's own (true: male, SEX 1), by
// ID_NOSOLOGY. False when the statement fails (the list is then empty).
bool LoadOrganItems(TTavDataBase &db, bool male, QVector<TOrganItem> &items);

// One point of a graph.
struct TGraphPoint {
  double X = 0;    // the running number 1, 2, ..., or the time in ms since the epoch (ByTime)
  int Y = 0;       // the stored code (1 ... 5 drawn; anything else falls outside the axis)
  QDateTime Time;  // DT_CREATE
  QString Label;   // the time as DateDisplayFormat + " " + ShortTimeDisplayFormat
  QColor Colour;   // the code colour; a code outside 1 ... 5 keeps the colour of the point before
};

// One item's line graph with its axes.
struct TGraph {
  int Item = -1;
  QString Caption;
  QString Title;
  TGraphAxis Axis = TGraphAxis::Even;
  QVector<TGraphPoint> Points;
  double XMin = 0;  // Even: 0 ... points + 1; ByTime: first - 0.3 day ... last + 0.3 day (ms)
  double XMax = 1;
  static constexpr double YMin = 0.5;  // codes 1 ... 5 are drawn, negative ones fall outside
  static constexpr double YMax = 5.5;
  bool IsEmpty() const { return Points.isEmpty(); }
};

// The line's colour (0, 191, 0) and width, and the mark's corner radius.
namespace GraphLook {
extern const QColor Line;
constexpr int LineWidth = 3;
constexpr int MarkRadius = 16;
}  // namespace GraphLook

// The graph of rows (time, stored code; NULL read as -1) in the order given.
TGraph BuildGraph(int item, const QString &caption, TGraphAxis axis,
                  const QVector<QPair<QDateTime, int>> &rows);

// What became of a graph that was asked for.
enum class TGraphOutcome : uint8_t {
  Drawn,    // the graph
  NoRisks,  // "Риски" of a psycho-emotional state: only the explanatory title
  Failed,   // the statement failed (DataFailed)
  NoData    // no result in the period (NoData)
};
struct TGraphLoad {
  TGraphOutcome Outcome = TGraphOutcome::Failed;
  TGraph Graph;   // the graph when Drawn
  QString Title;  // the chart's title for Drawn and NoRisks, else empty (the title stays)
};
// The item's graph of the user's results from BEGIN to the end of END.
TGraphLoad LoadGraph(TTavDataBase &db, int patientId, int item, const QString &caption, TGraphInfo info,
                     TGraphAxis axis, const QDate &begin, const QDate &end);

// The bottom axis of the even mode labels every step-th point so that labels MINSPACING pixels
// wide fit a plot WIDTH pixels wide on ROWS alternating rows (the printed picture uses two, the
// screen's chart one): 1 for few points.
int GraphLabelStep(int points, double width, double minSpacing, int rows = 2);
// The ticks of the time axis for a plot WIDTH pixels wide (2 ... 9).
int GraphTimeTicks(double width);
// The bottom axis label of a point (date over time) and of a time tick.
QString GraphAxisLabel(const QDateTime &time);
