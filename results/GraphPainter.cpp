/*
 * Draws a grade graph with the values 1 to 5 on the left axis against time or point order on the
 * bottom, plus its line, coloured points and optional label boxes. PaintGraphChart lays out the
 * title, axes and plot inside the given rectangle and maps each point through TMapper. It then
 * draws the segments, the points (PaintGraphPoints) and, when the look asks for them, the marks
 * that LayoutGraphMarks places and PaintGraphMarks draws. The point and mark functions take a
 * position callback, so they work with any mapping, not only the chart's own; GraphPicture renders
 * the chart alone into an image.
 */
#include "results/GraphPainter.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QLineF>
#include <QPainter>

namespace {

const QColor kMarkFill(255, 255, 225);
const QColor kMarkBorder(128, 128, 128);
const QColor kAxisLine(96, 96, 96);
const QColor kGrid(224, 224, 224);
const QColor kText(32, 32, 32);
// Layout distances in painter units, matching the pixel-sized fonts.
constexpr double kMargin = 8;
constexpr double kPointDiameter = 10;
constexpr double kMarkLift = 12;  // from the point to the bottom of its mark
constexpr double kLabelGap = 4;

QFont PixelFont(int pixels, bool bold = false) {
  QFont font;
  // A pixel size keeps the font metrics independent of the device's resolution, so the layout is
  // the same on screen and in an image.
  font.setPixelSize(pixels);
  font.setBold(bold);
  return font;
}

// Where a value of the graph's axes lands in the plot.
struct TMapper {
  QRectF plot;
  double xMin, xMax;
  QPointF operator()(double x, double y) const {
    // A single x value (xMin equal to xMax) is centred horizontally instead of dividing by zero.
    const double fx = xMax > xMin ? (x - xMin) / (xMax - xMin) : 0.5;
    // Y runs from YMin at the bottom to YMax at the top; Qt's y grows downwards, hence the
    // subtraction from the bottom.
    const double fy = (y - TGraph::YMin) / (TGraph::YMax - TGraph::YMin);
    return {plot.left() + fx * plot.width(), plot.bottom() - fy * plot.height()};
  }
};

// A label of two lines centred on X, its top at TOP.
void DrawTwoLines(QPainter &painter, double x, double top, const QString &text, const QFontMetricsF &fm) {
  const QStringList lines = text.split(QLatin1Char('\n'));
  for (int i = 0; i < lines.size(); ++i) {
    const double w = fm.horizontalAdvance(lines[i]);
    // Each line is centred on its own width, and line i's baseline sits i line heights below the
    // first.
    painter.drawText(QPointF(x - w / 2, top + fm.ascent() + i * fm.height()), lines[i]);
  }
}

// A point's marker: a circle of its colour with a darker rim.
QImage PointMarker(const QColor &colour) {
  // Two extra pixels leave room for the rim around the 10-pixel circle.
  const int side = int(kPointDiameter) + 2;
  QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setPen(QPen(colour.darker(140), 1));
  painter.setBrush(colour);
  painter.drawEllipse(QPointF(side / 2.0, side / 2.0), kPointDiameter / 2, kPointDiameter / 2);
  return image;
}

}  // namespace

QVector<TGraphMark> LayoutGraphMarks(const TGraph &graph,
                                     const std::function<QPointF(const TGraphPoint &)> &position,
                                     const QRectF &clip, const QFont &font) {
  QVector<TGraphMark> marks;
  const QFontMetricsF fm(font);
  // Mark height: one text line plus 4 of padding.
  const double h = fm.height() + 4;
  double lastWidth = 0;
  for (const TGraphPoint &p : graph.Points) {
    if (p.Y < 1 || p.Y > 5) continue;  // outside the axis: not on the chart
    const QPointF at = position(p);
    // A box as wide as the last one, where it would cover the last mark, is left out unmeasured
    // (the labels of a graph share their format, so their widths hardly differ).
    auto place = [&](double w) {
      QRectF box(at.x() - w / 2, at.y() - kMarkLift - h, w, h);
      // A box that would rise above the clip flips below the point, with the same lift.
      if (box.top() < clip.top()) box.moveTop(at.y() + kMarkLift);  // no room above: below the point
      // It is then shifted sideways into the clip; a box wider than the clip ends up right-aligned
      // and still overflowing on the left.
      if (box.left() < clip.left()) box.moveLeft(clip.left());
      if (box.right() > clip.right()) box.moveRight(clip.right());
      return box;
    };
    auto covers = [&marks](const QRectF &box) {
      // Boxes must keep 2 units apart horizontally and 1 vertically.
      const QRectF spaced = box.adjusted(-2, -1, 2, 1);
      // The search starts from the newest mark, the likeliest neighbour to collide.
      for (auto it = marks.crbegin(); it != marks.crend(); ++it)
        if (it->Box.intersects(spaced)) return true;
      return false;
    };
    // The trial box is narrowed by 4 on each side so a guess a little wider than the real label
    // does not reject it; a rejected point leaves lastWidth unchanged.
    if (lastWidth > 0 && covers(place(lastWidth).adjusted(4, 0, -4, 0))) continue;
    // 10 units of padding around the label text.
    lastWidth = fm.horizontalAdvance(p.Label) + 10;
    const QRectF box = place(lastWidth);
    // A mark that still leaves the clip (for example wider than it, or flipped below past its
    // bottom) or overlaps another is dropped and not moved further.
    if (!clip.contains(box) || covers(box)) continue;
    marks.append({box, at, p.Label});
  }
  return marks;
}

void PaintGraphMarks(QPainter &painter, const QVector<TGraphMark> &marks, const QFont &font) {
  if (marks.isEmpty()) return;
  painter.save();
  painter.setFont(font);
  painter.setRenderHint(QPainter::Antialiasing, true);
  for (const TGraphMark &m : marks) {
    painter.setPen(QPen(kMarkBorder, 1));
    // The leader runs from the point to the box's near edge: its top when the box sits below the
    // point, otherwise its bottom.
    painter.drawLine(m.Point, QPointF(m.Point.x(), m.Box.top() > m.Point.y() ? m.Box.top() : m.Box.bottom()));
    // The radius is capped at half the box height so the rounded corners never meet.
    const double radius = qMin<double>(GraphLook::MarkRadius, m.Box.height() / 2);
    painter.setBrush(kMarkFill);
    painter.drawRoundedRect(m.Box, radius, radius);
    painter.setPen(Qt::black);
    painter.drawText(m.Box, Qt::AlignCenter, m.Text);
  }
  painter.restore();
}

void PaintGraphPoints(QPainter &painter, const TGraph &graph,
                      const std::function<QPointF(const TGraphPoint &)> &position) {
  // One marker image per distinct colour, built on first use and reused for every point of that
  // colour.
  QHash<QRgb, QImage> markers;
  for (const TGraphPoint &p : graph.Points) {
    if (p.Y < 1 || p.Y > 5) continue;
    auto marker = markers.find(p.Colour.rgb());
    if (marker == markers.end()) marker = markers.insert(p.Colour.rgb(), PointMarker(p.Colour));
    // The image is drawn centred on the point.
    painter.drawImage(position(p) - QPointF(marker->width() / 2.0, marker->height() / 2.0), *marker);
  }
}

void PaintGraphChart(QPainter &painter, const QRectF &rect, const QString &title, const TGraph *graph,
                     const TGraphLook &look) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setRenderHint(QPainter::TextAntialiasing, true);
  painter.fillRect(rect, Qt::white);
  // Everything that follows is clipped to the chart's rectangle.
  painter.setClipRect(rect);

  const QFont titleFont = PixelFont(14, true);
  const QFont labelFont = PixelFont(11);
  const QFont axisTitleFont = PixelFont(12);
  const QFontMetricsF tfm(titleFont), lfm(labelFont), afm(axisTitleFont);
  // A null or empty graph still gets its title, axes and code grid, but no x range, labels, line
  // or points.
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
  // A time axis uses one row of two-line labels and an ordinal axis two, because its labels
  // alternate rows.
  const int labelRows = !look.BottomLabels || !drawn ? 0 : byTime ? 1 : 2;
  // Each label row is two lines high; with a line height h, two rows take 4h plus the gaps and the
  // axis title.
  const double bottomRoom =
      kLabelGap + labelRows * 2 * lfm.height() + (labelRows > 0 ? kLabelGap : 0) + afm.height() + kLabelGap;
  const QRectF plot(rect.left() + kMargin + leftRoom, titleRect.bottom() + 2 * kMargin,
                    rect.width() - 2 * kMargin - leftRoom - 2 * kMargin,
                    rect.bottom() - kMargin - bottomRoom - (titleRect.bottom() + 2 * kMargin));
  // When the chart is too small for a plot, only the title is drawn.
  if (plot.width() < 10 || plot.height() < 10) {
    painter.restore();
    return;
  }
  // Without data the x range is 0 to 1, used only to place the axes.
  const TMapper map{plot, drawn ? graph->XMin : 0.0, drawn ? graph->XMax : 1.0};

  // Left axis: the codes 1 ... 5 with their grid lines, and its title turned upwards.
  painter.setFont(labelFont);
  for (int code = 1; code <= 5; ++code) {
    // The x passed here does not matter; only the y of each code is used.
    const double y = map(0, code).y();
    painter.setPen(QPen(kGrid, 1));
    painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
    painter.setPen(kText);
    const QString text = QString::number(code);
    // The digit is right-aligned against the plot, its baseline lowered by half the ascent to sit
    // roughly centred on the grid line.
    painter.drawText(QPointF(plot.left() - kLabelGap - lfm.horizontalAdvance(text), y + lfm.ascent() / 2 - 1),
                     text);
  }
  painter.save();
  painter.setFont(axisTitleFont);
  // The origin moves to the left margin at the plot's vertical centre and is turned so the title
  // reads upwards, centred there.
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
        // Ticks are spread evenly with the first on XMin and the last on XMax; for example 5 ticks
        // over 0 to 1000 fall at 0, 250, 500, 750 and 1000.
        const double t = graph->XMin + k * (graph->XMax - graph->XMin) / (ticks - 1);
        const double x = map(t, 1).x();
        painter.setPen(QPen(kGrid, 1));
        painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        if (look.BottomLabels) {
          painter.setPen(kText);
          // On a time axis X holds milliseconds since the epoch.
          DrawTwoLines(painter, x, labelTop, GraphAxisLabel(QDateTime::fromMSecsSinceEpoch(qint64(t))), lfm);
        }
      }
    } else {
      const double spacing =
          lfm.horizontalAdvance(graph->Points.first().Label.section(QLatin1Char(' '), 0, 0)) + 8;
      // Only every step-th point gets a grid line and a label.
      const int step = GraphLabelStep(graph->Points.size(), plot.width(), spacing);
      int shown = 0;
      for (int i = 0; i < graph->Points.size(); i += step, ++shown) {
        const TGraphPoint &p = graph->Points[i];
        const double x = map(p.X, 1).x();
        painter.setPen(QPen(kGrid, 1));
        painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        if (look.BottomLabels) {
          painter.setPen(kText);
          // Successive shown labels alternate between two rows, two lines apart, so neighbours can
          // sit closer together.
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
    // The line and the points, clipped to the plot as on the screen. The line goes segment by
    // segment (one path of a thousand zigzags takes Qt's stroker a second); each point is the
    // picture of its colour's marker.
    painter.save();
    painter.setClipRect(plot);
    QVector<QLineF> segments;
    segments.reserve(graph->Points.size());
    // Each segment joins a point to the one before it in list order, including points outside 1 to
    // 5, which the clip cuts off.
    for (int i = 1; i < graph->Points.size(); ++i)
      segments << QLineF(map(graph->Points[i - 1].X, graph->Points[i - 1].Y),
                         map(graph->Points[i].X, graph->Points[i].Y));
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(GraphLook::Line, GraphLook::LineWidth, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.drawLines(segments);
    // The clip is widened by a point's diameter so markers on the plot's edge are drawn whole.
    painter.setClipRect(plot.adjusted(-kPointDiameter, -kPointDiameter, kPointDiameter, kPointDiameter));
    PaintGraphPoints(painter, *graph, [&map](const TGraphPoint &p) { return map(p.X, p.Y); });
    painter.restore();
    if (look.Marks)
      PaintGraphMarks(
          painter,
          LayoutGraphMarks(
              *graph, [&map](const TGraphPoint &p) { return map(p.X, p.Y); },
              QRectF(plot.left(), titleRect.bottom(), plot.width(), plot.bottom() - titleRect.bottom()),
              labelFont),
          labelFont);
  }
  painter.restore();
}

QImage GraphPicture(const QSize &size, const QString &title, const TGraph *graph, const TGraphLook &look) {
  QImage image(size, QImage::Format_RGB32);
  // Format_RGB32 has no alpha, so the image is filled white before any painting.
  image.fill(Qt::white);
  QPainter painter(&image);
  PaintGraphChart(painter, QRectF(QPointF(0, 0), QSizeF(size)), title, graph, look);
  // Ending the painter before returning completes the drawing into the image.
  painter.end();
  return image;
}
