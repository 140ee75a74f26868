// Rendering the single view (18 organs, 3 states) and the multi view of five results to PDF
// through the shipped templates, as the results window prints them: load the template, set the
// data, write the file. Targets: 300 ms and 500 ms including the data assembly.
#include "report/TavReport.h"
#include "tests/report/ReportSamples.h"

#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

const QString kData = QStringLiteral(SARVO_SOURCE_DIR "/data/");

void BM_SingleViewPdf(benchmark::State &state) {
  QTemporaryDir dir;
  const QString pdf = dir.filePath(QStringLiteral("S.pdf"));
  for (auto _ : state) {
    TTavReport report;
    report.LoadFromFile(kData + QStringLiteral("S.html"));
    ReportSamples::FillSingle(report, true);
    report.ExportPdf(pdf);
  }
}
BENCHMARK(BM_SingleViewPdf)->Unit(benchmark::kMillisecond);

void BM_MultiViewFiveResultsPdf(benchmark::State &state) {
  QTemporaryDir dir;
  const QString pdf = dir.filePath(QStringLiteral("M.pdf"));
  for (auto _ : state) {
    TTavReport report;
    report.LoadFromFile(kData + QStringLiteral("M.html"));
    ReportSamples::FillMulti(report, 5, true);
    report.ExportPdf(pdf);
  }
}
BENCHMARK(BM_MultiViewFiveResultsPdf)->Unit(benchmark::kMillisecond);

// The mustache step alone, to tell it from Qt's layout and PDF writing.
void BM_SingleViewHtmlOnly(benchmark::State &state) {
  TTavReport report;
  report.LoadFromFile(kData + QStringLiteral("S.html"));
  ReportSamples::FillSingle(report, true);
  for (auto _ : state) benchmark::DoNotOptimize(report.RenderHtml(QSizeF(680, 1000)));
}
BENCHMARK(BM_SingleViewHtmlOnly)->Unit(benchmark::kMillisecond);

}  // namespace

// The rich-text engine needs a QGuiApplication (offscreen unless a platform is given).
int main(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
