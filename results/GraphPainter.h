// The picture of a graph chart, painted with QPainter: the same title, axes, line, coloured points,
// point marks and bottom-axis labels as the graph page's chart on the screen, on white. The results
// window prints these pictures and sarvo-db writes the same ones; the screen's chart draws its
// marks with PaintGraphMarks.
#pragma once

#include "results/GraphSeries.h"

#include <QImage>
#include <QRectF>
#include <QSize>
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

// The marks of the points: each point's label in a light box with rounded corners above the point
// (POSITION maps a point into the painter's coordinates). A mark that would cover one drawn before
// it, or leave CLIP, is left out, so dense graphs stay readable.
void PaintGraphMarks(QPainter &painter, const TGraph &graph,
                     const std::function<QPointF(const TGraphPoint &)> &position, const QRectF &clip,
                     const QFont &font);

// The whole chart into RECT: white background, TITLE (bold), the left axis 0.5 ... 5.5 with the
// codes 1 ... 5 and its title, the bottom axis (the points' labels, or the time ticks) with its
// title, and the graph when there is one.
void PaintGraphChart(QPainter &painter, const QRectF &rect, const QString &title, const TGraph *graph,
                     const TGraphLook &look);

// The chart as a picture of SIZE pixels.
QImage GraphPicture(const QSize &size, const QString &title, const TGraph *graph, const TGraphLook &look);
