// Speed of the link doctor on real pseudo-terminals: ten ports where nothing answers (target: the
// whole diagnosis ≤ 3 s, the ports being checked side by side), and the device found among them
// (target: its identity known ≤ 500 ms after the start; counter found_ms).
#include "device/LinkDoctor.h"

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QProcess>
#include <QStringList>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace {

// Creates one QCoreApplication per process as a function-local static. The argc and argv it keeps
// are statics too, because they must live as long as the application does. Each doctor benchmark
// calls this first, so an application object exists while TLinkDoctor runs.
void EnsureApplication() {
  static int argc = 1;
  static char name[] = "bench_device";
  static char *argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
}

// Pseudo-terminals whose other end nobody reads: ports where nothing answers.
class TSilentPorts {
public:
  explicit TSilentPorts(int count) {
    for (int i = 0; i < count; ++i) {
      const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
      // A terminal that cannot be opened, granted or unlocked is skipped rather than treated as
      // fatal. Names can therefore end up with fewer than count entries, and callers check its
      // size.
      if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) continue;
      FMasters.push_back(master);
      Names << QString::fromLocal8Bit(::ptsname(master));
    }
  }
  ~TSilentPorts() {
    // Closing the master ends each pseudo-terminal, so the names in Names are stale once this
    // object is gone.
    for (int fd : FMasters) ::close(fd);
  }
  QStringList Names;

private:
  std::vector<int> FMasters;
};

// The device emulator on a pseudo-terminal of its own.
class TEmulator {
public:
  TEmulator() {
    // The emulator is expected to print its port name as its first line of output. If it does not
    // start, or prints nothing within 5 s, Port stays empty and the benchmarks skip.
    FProc.start(QStringLiteral(SARVO_BINARY_DIR "/sarvo-device-emulator"), {});
    if (FProc.waitForStarted(5000) && FProc.waitForReadyRead(5000))
      Port = QString::fromLocal8Bit(FProc.readLine()).trimmed();
  }
  ~TEmulator() {
    FProc.terminate();
    // A polite terminate comes first, with kill only after 3 s, so a stuck emulator does not
    // outlive the benchmark.
    if (!FProc.waitForFinished(3000)) FProc.kill();
  }
  QString Port;

private:
  QProcess FProc;
};

void BM_DoctorTenSilentPorts(benchmark::State &state) {
  EnsureApplication();
  TSilentPorts ports(10);
  // With fewer than ten ports the diagnosis would measure a different case, so the run is skipped
  // instead.
  if (ports.Names.size() != 10) {
    state.SkipWithError("no pseudo-terminals");
    return;
  }
  for (auto _ : state) {
    TLinkDoctor doctor;
    const TLinkDiagnosis &d = doctor.Run(QString(), ports.Names);
    benchmark::DoNotOptimize(d.elapsedMs);
    // The counter is overwritten on every iteration, so it reports the last of the three runs.
    state.counters["elapsed_ms"] = double(d.elapsedMs);
  }
}
BENCHMARK(BM_DoctorTenSilentPorts)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_DoctorFindsTheDeviceAmongTenSilentPorts(benchmark::State &state) {
  EnsureApplication();
  TSilentPorts ports(10);
  TEmulator emulator;
  if (ports.Names.size() != 10 || emulator.Port.isEmpty()) {
    state.SkipWithError("no pseudo-terminals or no emulator");
    return;
  }
  QStringList all = ports.Names;
  // The emulator goes in at index 5, making a list of eleven with the device neither first nor
  // last.
  all.insert(5, emulator.Port);
  double worst = 0;
  for (auto _ : state) {
    TLinkDoctor doctor;
    const TLinkDiagnosis &d = doctor.Run(QString(), all);
    const int found = d.FoundIndex();
    // A negative FoundIndex means no port was recognised, and the skip ends this benchmark.
    if (found < 0) {
      state.SkipWithError("the device was not found");
      return;
    }
    // Keeps the slowest of the five iterations' foundAtMs for the device's port.
    worst = std::max(worst, double(d.ports[found].foundAtMs));
  }
  state.counters["found_ms_worst"] = worst;
}
BENCHMARK(BM_DoctorFindsTheDeviceAmongTenSilentPorts)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

void BM_DoctorTheRememberedDeviceAlone(benchmark::State &state) {
  EnsureApplication();
  TEmulator emulator;
  if (emulator.Port.isEmpty()) {
    state.SkipWithError("no emulator");
    return;
  }
  double worst = 0;
  for (auto _ : state) {
    TLinkDoctor doctor;
    // The emulator is passed as the remembered port with an empty list, so the remembered port is
    // expected at index 0 of ports.
    const TLinkDiagnosis &d = doctor.Run(emulator.Port, {});
    if (d.FoundIndex() != 0) {
      state.SkipWithError("the device was not found");
      return;
    }
    worst = std::max(worst, double(d.ports[0].foundAtMs));
  }
  state.counters["found_ms_worst"] = worst;
}
BENCHMARK(BM_DoctorTheRememberedDeviceAlone)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace
