// Building the mail body: a five-result multi view within 5 ms.
#include "results/MailBody.h"

#include <benchmark/benchmark.h>

namespace {

// Shape of both views: 18 organ rows, 3 state rows and 5 result columns.
const int kOrgans = 18;
const int kStates = 3;
const int kResults = 5;

// Caption(2) gives "12.09\r\n12:30"; each caption holds a CRLF line break between its two parts.
QString Caption(int c) { return QStringLiteral("%1.09\r\n1%2:30").arg(10 + c).arg(c); }

TMultiMailView FiveResults() {
  TMultiMailView view;
  view.Info = QStringLiteral("Константинопольский Константин Константинович. Возраст: 47");
  view.Scores = QStringLiteral("34521");
  // The left and psycho tables get a heading for their name column and then one caption per
  // result, six in all, matching their six-cell rows. The right table gets only the five result
  // captions.
  view.Left.Captions << QStringLiteral("Органы и системы");
  view.Psycho.Captions << QStringLiteral("Психоэмоциональные состояния");
  for (int c = 0; c < kResults; ++c) {
    view.Left.Captions << Caption(c);
    view.Right.Captions << Caption(c);
    view.Psycho.Captions << Caption(c);
  }
  for (int r = 0; r < kOrgans; ++r) {
    // A right row starts empty and gets exactly one cell per result, with no name cell.
    QStringList left{QStringLiteral("Орган или система номер %1").arg(r)}, right;
    for (int c = 0; c < kResults; ++c) {
      left << QString::number((r + c) % 5 + 1);
      // "-1" appears where (r + c) % 7 == 0, for example r=0, c=0 or r=3, c=4. Every other cell is
      // a number from 1 to 5.
      right << ((r + c) % 7 == 0 ? QStringLiteral("-1") : QString::number((r * 3 + c) % 5 + 1));
    }
    view.Left.Rows << left;
    view.Right.Rows << right;
  }
  for (int r = 0; r < kStates; ++r) {
    QStringList row{QStringLiteral("Состояние %1").arg(r)};
    for (int c = 0; c < kResults; ++c) row << QString::number((r + c) % 5 + 1);
    view.Psycho.Rows << row;
  }
  return view;
}

TSingleMailView OneResult() {
  TSingleMailView view;
  view.Info = QStringLiteral("Константинопольский Константин Константинович. Возраст: 47");
  view.Time = QStringLiteral("01.09.2024 12:00");
  view.Score = 3;
  for (int r = 0; r < kOrgans; ++r)
    view.Organs << QStringList{QStringLiteral("Орган или система номер %1").arg(r),
                               QString::number(r % 5 + 1),
                               r % 4 ? QString::number((r + 2) % 5 + 1) : QString()};
  for (int r = 0; r < kStates; ++r) view.Psycho << QStringList{QStringLiteral("Состояние %1").arg(r), "4"};
  return view;
}

void BM_MailBodyFiveResultMultiView(benchmark::State &state) {
  // The view is built once outside the loop, so only BuildMultiMailBody is timed against the 5 ms
  // target.
  const TMultiMailView view = FiveResults();
  for (auto _ : state) benchmark::DoNotOptimize(BuildMultiMailBody(view));
}
BENCHMARK(BM_MailBodyFiveResultMultiView)->Unit(benchmark::kMicrosecond);

void BM_MailBodySingleView(benchmark::State &state) {
  const TSingleMailView view = OneResult();
  for (auto _ : state) benchmark::DoNotOptimize(BuildSingleMailBody(view));
}
BENCHMARK(BM_MailBodySingleView)->Unit(benchmark::kMicrosecond);

}  // namespace
