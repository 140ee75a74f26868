#include "tests/support/EmulatorProcess.h"

#include <QFile>
#include <csignal>
#include <stdexcept>

#include <fcntl.h>

namespace {
// Files the test process holds (a database file above all) must not stay open in the emulator: a
// child holding the descriptor would keep the database's lock after the test closed it.
void KeepOpenFilesFromChildren() {
  const QDir fds(QStringLiteral("/proc/self/fd"));
  for (const QString &name : fds.entryList(QDir::Files | QDir::System)) {
    bool ok = false;
    const int fd = name.toInt(&ok);
    if (!ok || fd <= 2) continue;
    const int flags = ::fcntl(fd, F_GETFD);
    if (flags >= 0) ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
  }
}
}  // namespace

TEmulatorProcess::TEmulatorProcess(const QStringList &extraArgs) {
  QStringList args{"--link", link(), "--record", FDir.path(), "--control", FDir.filePath("control")};
  args += extraArgs;
  KeepOpenFilesFromChildren();
  FProc.start(binary("sarvo-device-emulator"), args);
  if (!FProc.waitForStarted(5000)) return;
  while (!FProc.canReadLine() && FProc.waitForReadyRead(5000)) {}
  FSlave = QString::fromLocal8Bit(FProc.readLine()).trimmed();
}

TEmulatorProcess::~TEmulatorProcess() {
  if (FProc.state() != QProcess::NotRunning) {
    FProc.terminate();
    if (!FProc.waitForFinished(3000)) FProc.kill();
    FProc.waitForFinished(1000);
  }
}

QString TEmulatorProcess::errors() { return QString::fromLocal8Bit(FProc.readAllStandardError()); }

void TEmulatorProcess::pressStartBySignal() { ::kill(pid_t(FProc.processId()), SIGUSR1); }

void TEmulatorProcess::pressStartByFifo() {
  QFile fifo(FDir.filePath("control"));
  if (fifo.open(QIODevice::WriteOnly)) fifo.write("start\n");
}

TSignalArray TEmulatorProcess::sent(int n) const {
  const QString name = FDir.filePath(QStringLiteral("meas-%1.brt2").arg(n, 3, 10, QChar('0')));
  const TReadSignals s = ReadMeasureFileSignals(QFile::encodeName(name).toStdString());
  if (s.size() != 1 || s[0].sampleCount != kSamplesPerMeasurement)
    throw std::runtime_error("bad recording " + name.toStdString());
  return s[0].samples;
}

QString TEmulatorProcess::binary(const QString &name) { return QStringLiteral(SARVO_BINARY_DIR "/") + name; }
