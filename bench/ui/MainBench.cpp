// The engineering window on the offscreen platform: loading a four-measurement .brt3 and filling every
// page (target 300 ms), switching pages (50 ms), and the own work of a console series of four
// measurements against the device emulator at full speed (200 ms of the window thread's processor time).
#include "common/AppPaths.h"
#include "common/ScriptedDialogService.h"
#include "common/SxSettings.h"
#include "device/ConsoleLink.h"
#include "device/ConsoleSeries.h"
#include "engine/DeviceFunction.h"
#include "engine/MeasText.h"
#include "tools/sample-series/SampleSignal.h"
#include "ui/GridViewModel.h"
#include "ui/Main.h"
#include "ui/MainConsole.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>
#include <ctime>
#include <memory>

namespace {

// A connected device answering at once (the device's own time is not the window's).
class TQuickDevice : public IDeviceFunction {
public:
  bool DeviceFuncion(const std::vector<uint8_t> &, uint8_t &res1, uint8_t &res2) override {
    res1 = 1;
    res2 = 1;
    return true;
  }
  bool Connected() const override { return true; }
};

double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

struct TBench {
  QTemporaryDir dir;
  TScriptedDialogService dialogs;
  TQuickDevice device;
  std::unique_ptr<TfMain> window;
  QString brt3;
  TBench() {
    SetAppDirForTesting(dir.path());
    brt3 = dir.filePath(QStringLiteral("Петров_01.02.2024_10.11.12_М_35.brt3"));
    WriteMeasureFile(QFile::encodeName(brt3).toStdString(), MakeSyntheticSeries(1, 4));
  }
  ~TBench() {
    window.reset();
    SetAppDirForTesting(QString());
  }
  TfMain &Open(IDeviceFunction *dev) {
    window = std::make_unique<TfMain>(nullptr, std::nullopt, dev);
    window->resize(1400, 900);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get())) qWarning("the window was not exposed");
    return *window;
  }
};

// LoadFile: reading, the analysis, every view, the models and the charts.
void BM_LoadBrt3AndFillEveryPage(benchmark::State &state) {
  TBench b;
  TfMain &w = b.Open(&b.device);
  for (auto _ : state) {
    w.LoadFile(b.brt3);
    QCoreApplication::processEvents();
  }
  if (w.mMatrix->rowCount() <= 2 || !b.dialogs.records().isEmpty())
    state.SkipWithError("the file was not shown");
}
BENCHMARK(BM_LoadBrt3AndFillEveryPage)->Unit(benchmark::kMillisecond);

// The same, then every analysis page drawn once (what the operator sees when visiting them all).
void BM_LoadBrt3AndDrawEveryPage(benchmark::State &state) {
  TBench b;
  TfMain &w = b.Open(&b.device);
  for (auto _ : state) {
    w.LoadFile(b.brt3);
    for (int page = 0; page < 5; ++page) {
      w.pcMain->setCurrentIndex(page);
      w.repaint();
    }
  }
}
BENCHMARK(BM_LoadBrt3AndDrawEveryPage)->Unit(benchmark::kMillisecond);

// The analysis and display of a console series of N measurements (what the end of a long series costs).
void BM_AnalyseSeries(benchmark::State &state) {
  TBench b;
  TfMain &w = b.Open(&b.device);
  const TSignalArrays signalList = MakeSyntheticSeries(2, int(state.range(0)));
  for (auto _ : state) {
    w.AnalyseSeries(signalList);
    QCoreApplication::processEvents();
  }
}
BENCHMARK(BM_AnalyseSeries)->Arg(4)->Arg(20)->Arg(50)->Unit(benchmark::kMillisecond);

// Switching to page N and drawing the window, the first time after a .brt3 was loaded (the page's new
// data are drawn for the first time: the worst case of a switch).
void BM_SwitchPage(benchmark::State &state) {
  TBench b;
  TfMain &w = b.Open(&b.device);
  const int page = int(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    w.pcMain->setCurrentIndex(page == 0 ? 1 : 0);
    w.LoadFile(b.brt3);
    w.repaint();
    state.ResumeTiming();
    w.pcMain->setCurrentIndex(page);
    w.repaint();
  }
  state.SetLabel(w.pcMain->tabText(page).toStdString());
}
BENCHMARK(BM_SwitchPage)->DenseRange(0, 6)->Unit(benchmark::kMillisecond);

// A console series of four measurements against the emulator at full speed: the processor time of the
// window's thread from the click to the end (the pauses between measurements are waits, not work).
// Argument 1: "Сервер" unticked, so the analysis of the series is included.
void BM_ConsoleSeriesOfFour(benchmark::State &state) {
  TBench b;
  QProcess emulator;
  const QString link = b.dir.filePath(QStringLiteral("tty"));
  emulator.start(QStringLiteral(SARVO_BINARY_DIR "/sarvo-device-emulator"),
                 {QStringLiteral("--console"), QStringLiteral("--link"), link});
  if (!emulator.waitForReadyRead(5000)) {
    state.SkipWithError("the device emulator did not start");
    return;
  }
  QDir().mkpath(DataDir());
  TSxSettings s;
  s.port = link;
  s.numMeas = QStringLiteral("4");
  s.server = state.range(0) == 0;
  s.Save(SxSettingsPath());
  TfMain &w = b.Open(&b.device);
  TMainConsole &c = *w.Console();
  if (!QTest::qWaitFor([&c] { return c.BitBtn1->isEnabled() && c.Link().Period == 1526; }, 5000)) {
    state.SkipWithError("the console did not get ready");
    return;
  }
  double wall = 0;
  for (auto _ : state) {
    b.dialogs.answer(mrOk);
    QElapsedTimer clock;
    clock.start();
    const double cpu = ThreadCpuSeconds();
    c.BitBtn1->click();
    if (!QTest::qWaitFor([&c] { return c.BitBtn1->isEnabled() && !c.Series().is_measing(); }, 60000))
      state.SkipWithError("the series did not end");
    state.SetIterationTime(ThreadCpuSeconds() - cpu);
    wall += double(clock.elapsed());
    if (c.Series().errorDuringMeas()) state.SkipWithError("the series failed");
  }
  state.counters["wall_ms"] = benchmark::Counter(wall, benchmark::Counter::kAvgIterations);
  w.done(0);
  emulator.terminate();
  emulator.waitForFinished(3000);
}
BENCHMARK(BM_ConsoleSeriesOfFour)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

}  // namespace
