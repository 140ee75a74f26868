// The printed picture of a graph chart: the line and the coloured points are there, the marks and
// the bottom-axis labels follow their switches, a chart without a graph draws only its frame.
#include "results/GraphPainter.h"

#include <gtest/gtest.h>
#include <QPainter>

namespace {

int PixelsOf(const QImage &image, const QColor &colour, int tolerance = 12) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (qAbs(c.red() - colour.red()) <= tolerance && qAbs(c.green() - colour.green()) <= tolerance &&
          qAbs(c.blue() - colour.blue()) <= tolerance)
        ++count;
    }
  return count;
}

TGraph Sample(TGraphAxis axis) {
  const QDateTime t0(QDate(2026, 2, 1), QTime(9, 0));
  QVector<QPair<QDateTime, int>> rows;
  const int codes[] = {1, 2, 3, 4, 5, 3};
  for (int k = 0; k < 6; ++k) rows.append({t0.addDays(2 * k), codes[k]});
  return BuildGraph(4, "Лёгкие", axis, rows);
}

TEST(GraphPainter, DrawsTheLineEveryCodeColourTheMarksAndTheLabels) {
  const TGraph graph = Sample(TGraphAxis::Even);
  const QImage full = GraphPicture(QSize(900, 300), graph.Title, &graph, TGraphLook());
  ASSERT_EQ(full.size(), QSize(900, 300));
  EXPECT_GT(PixelsOf(full, GraphLook::Line, 4), 300);  // the line (and the green point)
  for (const QColor &c : {QColor(255, 0, 0), QColor(255, 128, 0), QColor(255, 255, 0), QColor(0, 255, 0)})
    EXPECT_GT(PixelsOf(full, c, 4), 20) << c.name().toStdString();
  const QColor markFill(255, 255, 225);
  EXPECT_GT(PixelsOf(full, markFill, 2), 500);

  const QImage noMarks = GraphPicture(QSize(900, 300), graph.Title, &graph, {false, true});
  EXPECT_EQ(PixelsOf(noMarks, markFill, 2), 0);
  const QImage noLabels = GraphPicture(QSize(900, 300), graph.Title, &graph, {true, false});
  EXPECT_NE(noLabels, full);
  EXPECT_NE(noLabels, noMarks);

  const TGraph byTime = Sample(TGraphAxis::ByTime);
  const QImage timeAxis = GraphPicture(QSize(900, 300), byTime.Title, &byTime, TGraphLook());
  EXPECT_GT(PixelsOf(timeAxis, GraphLook::Line, 4), 300);
  EXPECT_NE(timeAxis, full);
}

TEST(GraphPainter, AChartWithoutAGraphDrawsItsFrameOnly) {
  const QImage empty = GraphPicture(QSize(600, 200), GraphTexts::InitialTitle, nullptr, TGraphLook());
  EXPECT_EQ(PixelsOf(empty, GraphLook::Line, 4), 0);
  EXPECT_GT(PixelsOf(empty, Qt::white, 0), 600 * 200 / 2);
  EXPECT_LT(PixelsOf(empty, Qt::white, 0), 600 * 200);  // title and axes
  // A picture too small for a plot stays white without failing.
  const TGraph graph = Sample(TGraphAxis::Even);
  const QImage tiny = GraphPicture(QSize(30, 20), graph.Title, &graph, TGraphLook());
  EXPECT_EQ(tiny.size(), QSize(30, 20));
}

TEST(GraphPainter, MarksThatWouldCoverOthersAreLeftOut) {
  // 300 points a plot's width: far fewer marks than points are drawn, none over another.
  const QDateTime t0(QDate(2026, 1, 1), QTime(8, 0));
  QVector<QPair<QDateTime, int>> rows;
  for (int k = 0; k < 300; ++k) rows.append({t0.addSecs(3600 * 5 * k), 1 + k % 5});
  const TGraph graph = BuildGraph(0, "Иммунная система", TGraphAxis::Even, rows);
  QImage image(1000, 300, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  int drawn = 0;
  const QVector<TGraphMark> marks = LayoutGraphMarks(
      graph,
      [&](const TGraphPoint &p) {
        ++drawn;
        return QPointF(10 + p.X * 3, 280 - p.Y * 40);
      },
      QRectF(0, 0, 1000, 300), QFont());
  EXPECT_GT(marks.size(), 5);
  EXPECT_LT(marks.size(), 60);
  for (int i = 0; i < marks.size(); ++i)
    for (int j = i + 1; j < marks.size(); ++j)
      EXPECT_FALSE(marks[i].Box.intersects(marks[j].Box)) << i << " " << j;
  PaintGraphMarks(painter, marks, QFont());
  painter.end();
  EXPECT_EQ(drawn, 300);  // every point is placed
  const int fill = PixelsOf(image, QColor(255, 255, 225), 2);
  EXPECT_GT(fill, 0);
  EXPECT_LT(fill, 300 * 60 * 10);  // far from a mark per point
}

}  // namespace
