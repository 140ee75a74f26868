// Hand-made report data shaped like the results window's: the single view's organ and
// psycho-emotional rows, the multi view's in-memory tables, graph pictures. Used by the report
// tests, the window tests and the benchmark.
#pragma once

#include "engine/OrganNames.h"
#include "report/TavReport.h"
#include "results/ResultTexts.h"
#include "results/ResultsReport.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QString>

namespace ReportSamples {

inline QString Organ(int index) { return QString::fromStdString(OrganNames[size_t(index)]); }

// The code of organ I in measurement M: every code 1 ... 5 occurs in every column.
inline int Code(int organ, int measurement, int shift = 0) {
  return 1 + (organ + 2 * measurement + shift) % 5;
}

// The age of the sample user.
constexpr int SampleAge = 40;

// dsDataS: the 18 organs and systems; the energy code of the last two is not computed (-1).
inline TReportDataset SingleOrgans() {
  TReportDataset rows;
  for (int i = 0; i < kFirstPsychoIndex; ++i)
    rows.append({{QStringLiteral("NAME_NOSOL"), Organ(i)},
                 {QStringLiteral("KOEF1"), Code(i, 0)},
                 {QStringLiteral("KOEF2"), i >= 16 ? -1 : Code(i, 0, 3)}});
  return rows;
}

// dsDataSR: the three psycho-emotional states.
inline TReportDataset SinglePsycho() {
  TReportDataset rows;
  for (int i = kFirstPsychoIndex; i < kOrganCount; ++i)
    rows.append({{QStringLiteral("NAME_NOSOL"), Organ(i)}, {QStringLiteral("KOEF1"), Code(i, 0)}});
  return rows;
}

inline const QString SampleUser = QStringLiteral("Петрова Анна Сергеевна. Возраст: 40");

// S: the single view of one measurement.
inline void FillSingle(TTavReport &report, bool inColor, const QString &user = SampleUser) {
  // The words beside the grades are the results window's texts, as the results layer adds them.
  TReportValues values;
  values.Datasets[QStringLiteral("dsDataS")] = SingleOrgans();
  values.Datasets[QStringLiteral("dsDataSR")] = SinglePsycho();
  AddSingleWords(values, SampleAge);
  values.ApplyTo(report);
  report.SetVariable(QStringLiteral("InColor"), inColor);
  report.SetVariable(QStringLiteral("Score"), 4);
  report.SetVariable(QStringLiteral("ScoreWords"), SingleLevelText(4));
  report.SetVariable(QStringLiteral("User"), user);
  report.SetVariable(QStringLiteral("Measure"), QStringLiteral("14.09.2024 10:35"));
}

// M: the multi view of N measurements (2 ... 5), as the results window fills its in-memory tables.
inline void FillMulti(TTavReport &report, int n, bool inColor, const QString &user = SampleUser) {
  TReportDataset full, psycho;
  for (int i = 0; i < kFirstPsychoIndex; ++i) {
    TReportRow row{{QStringLiteral("Name"), Organ(i)}};
    for (int k = 1; k <= 10; ++k) row.insert(QStringLiteral("Value%1").arg(k), QVariant());
    for (int m = 0; m < n; ++m) {
      row.insert(QStringLiteral("Value%1").arg(1 + m), Code(i, m));
      row.insert(QStringLiteral("Value%1").arg(6 + m), i >= 16 ? -1 : Code(i, m, 3));
    }
    full.append(row);
  }
  for (int i = kFirstPsychoIndex; i < kOrganCount; ++i) {
    TReportRow row{{QStringLiteral("Name"), Organ(i)}};
    for (int k = 1; k <= 5; ++k)
      row.insert(QStringLiteral("Value%1").arg(k), k <= n ? QVariant(Code(i, k - 1)) : QVariant());
    psycho.append(row);
  }
  QString scores, captions;
  for (int m = 0; m < n; ++m) {
    scores += QString::number(1 + (m + 2) % 5);
    captions += QStringLiteral("%1.09\r\n%2:00\r\n").arg(10 + m).arg(9 + m, 2, 10, QLatin1Char('0'));
  }
  report.SetDataset(QStringLiteral("dsDataMFull"), full);
  report.SetDataset(QStringLiteral("dsDataMRes"), psycho);
  report.SetVariable(QStringLiteral("InColor"), inColor);
  report.SetVariable(QStringLiteral("Score"), int(scores.right(1).toInt()));
  report.SetVariable(QStringLiteral("Scores"), scores);
  report.SetVariable(QStringLiteral("User"), user);
  report.SetVariable(QStringLiteral("MulDatCnt"), n);
  report.SetVariable(QStringLiteral("MulColCaps"), captions);
}

// A graph-like picture (what the results window writes as Pict1 ... Pict3).
inline bool WritePicture(const QString &path, const QColor &color, int width = 1100, int height = 240) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(Qt::black, 1));
  painter.drawRect(40, 10, width - 60, height - 40);
  painter.setPen(QPen(color, 4));
  QPointF previous(40, height - 30);
  for (int x = 40; x < width - 20; x += 60) {
    const QPointF point(x, 20 + (x * 37 % (height - 60)));
    painter.drawLine(previous, point);
    painter.setBrush(color);
    painter.drawEllipse(point, 6, 6);
    previous = point;
  }
  painter.end();
  return image.save(path);
}

}  // namespace ReportSamples
