#include "results/GraphPainter.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace {

const QColor kMarkFill(255, 255, 225);
const QColor kMarkBorder(128, 128, 128);
const QColor kAxisLine(96, 96, 96);
const QColor kGrid(224, 224, 224);
const QColor kText(32, 32, 32);
constexpr double kMargin = 8;
constexpr double kPointDiameter = 10;
constexpr double kMarkLift = 12;  // from the point to the bottom of its mark
constexpr double kLabelGap = 4;

QFont PixelFont(int pixels, bool bold = false) {
  QFont font;
  font.setPixelSize(pixels);
  font.setBold(bold);
  return font;
}

// Where a value of the graph's axes lands in the plot.
struct TMapper {
  QRectF plot;
  double xMin, xMax;
  QPointF operator()(double x, double y) const {
    const double fx = xMax > xMin ? (x - xMin) / (xMax - xMin) : 0.5;
    const double fy = (y - TGraph::YMin) / (TGraph::YMax - TGraph::YMin);
    return {plot.left() + fx * plot.width(), plot.bottom() - fy * plot.height()};
  }
};

// A label of two lines centred on X, its top at TOP.
void DrawTwoLines(QPainter &painter, double x, double top, const QString &text, const QFontMetricsF &fm) {
  const QStringList lines = text.split(QLatin1Char('\n'));
  for (int i = 0; i < lines.size(); ++i) {
    const double w = fm.horizontalAdvance(lines[i]);
    painter.drawText(QPointF(x - w / 2, top + fm.ascent() + i * fm.height()), lines[i]);
  }
}

}  // namespace

void PaintGraphMarks(QPainter &painter, const TGraph &graph,
                     const std::function<QPointF(const TGraphPoint &)> &position, const QRectF &clip,
                     const QFont &font) {
  if (graph.Points.isEmpty()) return;
  painter.save();
  painter.setFont(font);
  painter.setRenderHint(QPainter::Antialiasing, true);
  const QFontMetricsF fm(font);
  QVector<QRectF> drawn;
  for (const TGraphPoint &p : graph.Points) {
    if (p.Y < 1 || p.Y > 5) continue;  // outside the axis: not on the chart
    const QPointF at = position(p);
    const double w = fm.horizontalAdvance(p.Label) + 10;
    const double h = fm.height() + 4;
    QRectF box(at.x() - w / 2, at.y() - kMarkLift - h, w, h);
    if (box.top() < clip.top()) box.moveTop(at.y() + kMarkLift);  // no room above: below the point
    if (box.left() < clip.left()) box.moveLeft(clip.left());
    if (box.right() > clip.right()) box.moveRight(clip.right());
    if (!clip.contains(box)) continue;
    const QRectF spaced = box.adjusted(-2, -1, 2, 1);
    bool covers = false;
    for (const QRectF &other : drawn) covers = covers || other.intersects(spaced);
    if (covers) continue;
    drawn << box;
    painter.setPen(QPen(kMarkBorder, 1));
    painter.drawLine(at, QPointF(at.x(), box.top() > at.y() ? box.top() : box.bottom()));
    const double radius = qMin<double>(GraphLook::MarkRadius, h / 2);
    painter.setBrush(kMarkFill);
    painter.drawRoundedRect(box, radius, radius);
    painter.setPen(Qt::black);
    painter.drawText(box, Qt::AlignCenter, p.Label);
  }
  painter.restore();
}

void PaintGraphChart(QPainter &painter, const QRectF &rect, const QString &title, const TGraph *graph,
                     const TGraphLook &look) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setRenderHint(QPainter::TextAntialiasing, true);
  painter.fillRect(rect, Qt::white);
  painter.setClipRect(rect);

  const QFont titleFont = PixelFont(14, true);
  const QFont labelFont = PixelFont(11);
  const QFont axisTitleFont = PixelFont(12);
  const QFontMetricsF tfm(titleFont), lfm(labelFont), afm(axisTitleFont);
  const bool drawn = graph && !graph->IsEmpty();
  const bool byTime = drawn && graph->Axis == TGraphAxis::ByTime;

  // Title.
  const QRectF titleRect(rect.left() + kMargin, rect.top() + kMargin, rect.width() - 2 * kMargin,
                         tfm.height() + 4);
  painter.setFont(titleFont);
  painter.setPen(kText);
  painter.drawText(titleRect, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine,
                   tfm.elidedText(title, Qt::ElideRight, titleRect.width()));

  // The plot: room for the left axis (title and codes) and the bottom axis (labels and title).
  const double leftRoom =
      afm.height() + kLabelGap + lfm.horizontalAdvance(QStringLiteral("5")) + 2 * kLabelGap;
  const int labelRows = !look.BottomLabels || !drawn ? 0 : byTime ? 1 : 2;
  const double bottomRoom =
      kLabelGap + labelRows * 2 * lfm.height() + (labelRows > 0 ? kLabelGap : 0) + afm.height() + kLabelGap;
  const QRectF plot(rect.left() + kMargin + leftRoom, titleRect.bottom() + 2 * kMargin,
                    rect.width() - 2 * kMargin - leftRoom - 2 * kMargin,
                    rect.bottom() - kMargin - bottomRoom - (titleRect.bottom() + 2 * kMargin));
  if (plot.width() < 10 || plot.height() < 10) {
    painter.restore();
    return;
  }
  const TMapper map{plot, drawn ? graph->XMin : 0.0, drawn ? graph->XMax : 1.0};

  // Left axis: the codes 1 ... 5 with their grid lines, and its title turned upwards.
  painter.setFont(labelFont);
  for (int code = 1; code <= 5; ++code) {
    const double y = map(0, code).y();
    painter.setPen(QPen(kGrid, 1));
    painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
    painter.setPen(kText);
    const QString text = QString::number(code);
    painter.drawText(QPointF(plot.left() - kLabelGap - lfm.horizontalAdvance(text), y + lfm.ascent() / 2 - 1),
                     text);
  }
  painter.save();
  painter.setFont(axisTitleFont);
  painter.translate(rect.left() + kMargin + afm.ascent(), plot.center().y());
  painter.rotate(-90);
  painter.drawText(QPointF(-afm.horizontalAdvance(GraphTexts::LeftAxisTitle) / 2, 0),
                   GraphTexts::LeftAxisTitle);
  painter.restore();

  // Bottom axis: the labels and their grid lines.
  painter.setFont(labelFont);
  const double labelTop = plot.bottom() + kLabelGap;
  if (drawn) {
    if (byTime) {
      const int ticks = GraphTimeTicks(plot.width());
      for (int k = 0; k < ticks; ++k) {
        const double t = graph->XMin + k * (graph->XMax - graph->XMin) / (ticks - 1);
        const double x = map(t, 1).x();
        painter.setPen(QPen(kGrid, 1));
        painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        if (look.BottomLabels) {
          painter.setPen(kText);
          DrawTwoLines(painter, x, labelTop, GraphAxisLabel(QDateTime::fromMSecsSinceEpoch(qint64(t))), lfm);
        }
      }
    } else {
      const double spacing =
          lfm.horizontalAdvance(graph->Points.first().Label.section(QLatin1Char(' '), 0, 0)) + 8;
      const int step = GraphLabelStep(graph->Points.size(), plot.width(), spacing);
      int shown = 0;
      for (int i = 0; i < graph->Points.size(); i += step, ++shown) {
        const TGraphPoint &p = graph->Points[i];
        const double x = map(p.X, 1).x();
        painter.setPen(QPen(kGrid, 1));
        painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        if (look.BottomLabels) {
          painter.setPen(kText);
          DrawTwoLines(painter, x, labelTop + (shown % 2) * 2 * lfm.height(), GraphAxisLabel(p.Time), lfm);
        }
      }
    }
  }
  painter.setPen(QPen(kAxisLine, 1));
  painter.drawLine(plot.bottomLeft(), plot.bottomRight());
  painter.drawLine(plot.bottomLeft(), plot.topLeft());
  painter.setFont(axisTitleFont);
  painter.setPen(kText);
  painter.drawText(
      QRectF(plot.left(), rect.bottom() - kMargin - afm.height() - kLabelGap, plot.width(), afm.height()),
      Qt::AlignHCenter | Qt::AlignVCenter, GraphTexts::BottomAxisTitle);

  if (drawn) {
    // The line and the points, clipped to the plot as on the screen.
    painter.save();
    painter.setClipRect(plot.adjusted(-kPointDiameter, -kPointDiameter, kPointDiameter, 0));
    QPainterPath path;
    for (int i = 0; i < graph->Points.size(); ++i) {
      const QPointF at = map(graph->Points[i].X, graph->Points[i].Y);
      if (i == 0)
        path.moveTo(at);
      else
        path.lineTo(at);
    }
    painter.setClipRect(plot);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(GraphLook::Line, GraphLook::LineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(path);
    painter.setClipRect(plot.adjusted(-kPointDiameter, -kPointDiameter, kPointDiameter, kPointDiameter));
    for (const TGraphPoint &p : graph->Points) {
      if (p.Y < 1 || p.Y > 5) continue;
      painter.setPen(QPen(p.Colour.darker(140), 1));
      painter.setBrush(p.Colour);
      painter.drawEllipse(map(p.X, p.Y), kPointDiameter / 2, kPointDiameter / 2);
    }
    painter.restore();
    if (look.Marks)
      PaintGraphMarks(
          painter, *graph, [&map](const TGraphPoint &p) { return map(p.X, p.Y); },
          QRectF(plot.left(), titleRect.bottom(), plot.width(), plot.bottom() - titleRect.bottom()),
          labelFont);
  }
  painter.restore();
}

QImage GraphPicture(const QSize &size, const QString &title, const TGraph *graph, const TGraphLook &look) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  PaintGraphChart(painter, QRectF(QPointF(0, 0), QSizeF(size)), title, graph, look);
  painter.end();
  return image;
}
