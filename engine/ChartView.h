// A plain chart: a visibility flag and the points of its first series, filled by the engine and drawn by a
// window.
#pragma once

#include <vector>

struct TChartPoint {
  double x = 0;
  double y = 0;
};

struct TChartView {
  bool visible = false;
  std::vector<TChartPoint> points;  // the first series
};
