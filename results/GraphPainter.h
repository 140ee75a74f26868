// The picture of a graph chart, painted with QPainter: the same title, axes, line, coloured points,
// point marks and bottom-axis labels as the graph page's chart on the screen, on white. The results
// window prints these pictures and sarvo-db writes the same ones; the screen's chart draws its
// points and marks with PaintGraphPoints and PaintGraphMarks.
#pragma once

#include "results/GraphSeries.h"

#include <QImage>
#include <QRectF>
#include <QSize>
#include <QVector>
#include <functional>

class QFont;
class QPainter;

// What the chart shows besides its graph: "метки" and "подписи оси времени".
struct TGraphLook {
  bool Marks = true;
  bool BottomLabels = true;
};

// The size of a printed graph when no chart on the screen gives one.
constexpr QSize kDefaultGraphPictureSize(1100, 320);

// A point's mark: its label in a light box with rounded corners, joined to the point.
struct TGraphMark {
  QRectF Box;
  QPointF Point;
  QString Text;
};
// Where the marks go (POSITION maps a point into the painter's coordinates): above the point, or
// below when there is no room. A mark that would cover one placed before it, or leave CLIP, is left
// out, so dense graphs stay readable.
QVector<TGraphMark> LayoutGraphMarks(const TGraph &graph,
                                     const std::function<QPointF(const TGraphPoint &)> &position,
                                     const QRectF &clip, const QFont &font);
void PaintGraphMarks(QPainter &painter, const QVector<TGraphMark> &marks, const QFont &font);
// The points with a code 1 ... 5: circles of their colour.
void PaintGraphPoints(QPainter &painter, const TGraph &graph,
                      const std::function<QPointF(const TGraphPoint &)> &position);

// The whole chart into RECT: white background, TITLE (bold), the left axis 0.5 ... 5.5 with the
// codes 1 ... 5 and its title, the bottom axis (the points' labels, or the time ticks) with its
// title, and the graph when there is one.
void PaintGraphChart(QPainter &painter, const QRectF &rect, const QString &title, const TGraph *graph,
                     const TGraphLook &look);

// The chart as a picture of SIZE pixels.
QImage GraphPicture(const QSize &size, const QString &title, const TGraph *graph, const TGraphLook &look);
