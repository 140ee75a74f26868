// sarvo-device-emulator: the measuring device on a pseudo-terminal (see README.md).
#include "tools/device-emulator/DeviceEmulator.h"
#include "tools/device-emulator/EmulatorSignals.h"
#include "tools/device-emulator/PseudoTerminal.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <cstdio>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <csignal>

namespace {

[[noreturn]] void Fail(const QString &text) {
  std::fprintf(stderr, "sarvo-device-emulator: %s\n", text.toLocal8Bit().constData());
  std::exit(2);
}

int SignalPipe[2] = {-1, -1};

void OnSignal(int sig) {
  const char c = sig == SIGUSR1 ? 's' : 'q';
  [[maybe_unused]] const ssize_t n = ::write(SignalPipe[1], &c, 1);
}

// SIGUSR1 presses the start button; SIGINT, SIGTERM and SIGHUP end the emulator cleanly.
void WatchSignals(QCoreApplication &app, TDeviceEmulator &emulator) {
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, SignalPipe) != 0) Fail(QStringLiteral("socketpair failed"));
  auto *notifier = new QSocketNotifier(SignalPipe[0], QSocketNotifier::Read, &app);
  QObject::connect(notifier, &QSocketNotifier::activated, &app, [&app, &emulator] {
    char c;
    if (::read(SignalPipe[0], &c, 1) != 1) return;
    if (c == 's')
      emulator.StartRequest();
    else
      app.quit();
  });
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  for (int sig : {SIGUSR1, SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &sa, nullptr);
}

// Lines written into the FIFO: "start" presses the start button, "quit" ends the emulator.
void WatchControlFifo(const QString &path, QCoreApplication &app, TDeviceEmulator &emulator) {
  const QByteArray p = QFile::encodeName(path);
  if (!QFileInfo::exists(path)) {
    if (::mkfifo(p.constData(), 0600) != 0)
      Fail(QStringLiteral("cannot create the control FIFO %1").arg(path));
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [path] { QFile::remove(path); });
  }
  const int fd = ::open(p.constData(), O_RDONLY | O_NONBLOCK);
  // A writer of our own keeps the FIFO from reporting an end each time a client closes it.
  const int keep = ::open(p.constData(), O_WRONLY | O_NONBLOCK);
  if (fd < 0 || keep < 0) Fail(QStringLiteral("cannot open the control FIFO %1").arg(path));
  auto *notifier = new QSocketNotifier(fd, QSocketNotifier::Read, &app);
  auto *pending = new QByteArray;
  QObject::connect(notifier, &QSocketNotifier::activated, &app, [fd, pending, &app, &emulator] {
    char buf[256];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0) pending->append(buf, int(n));
    int eol;
    while ((eol = pending->indexOf('\n')) >= 0) {
      const QByteArray line = pending->left(eol).trimmed();
      pending->remove(0, eol + 1);
      if (line == "start")
        emulator.StartRequest();
      else if (line == "quit")
        app.quit();
      else if (!line.isEmpty())
        std::fprintf(stderr, "sarvo-device-emulator: unknown control line '%s'\n", line.constData());
    }
  });
}
}  // namespace

int main(int argc, char *argv[]) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("sarvo-device-emulator"));
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("The measuring device on a pseudo-terminal."));
  parser.addHelpOption();
  parser.addOptions({
      {"link", "Make PATH a symbolic link to the port.", "PATH"},
      {"control", "Read control lines (start, quit) from the FIFO.", "FIFO"},
      {"console", "Speak the older variant (two-byte address, 4105-byte blocks)."},
      {"realtime", "Send at 115200 bit/s (one measurement takes about 11.4 s)."},
      {"seed", "Seed of the synthetic signals (default 1).", "N", "1"},
      {"play", "Play back the measurements of a .brt/.brt2/.brt3 file (repeatable).", "FILE"},
      {"func", "Fixed device-function answer: ResOrgan (byte 7), ResNos (byte 6).", "R,N"},
      {"fault",
       "silent, stall, short-status, silent-func, garbage, foreign, short-identity, flat or saturated.",
       "MODE"},
      {"serial", "The four serial bytes as eight hexadecimal digits (default 21003039).", "HEX"},
      {"versions", "IAP, scheme and main versions (default 3,2,7).", "A,B,C", "3,2,7"},
      {"gap", "Pause in ms around garbage and after data (default 100).", "MS", "100"},
      {"data-delay", "Pause in ms between the data-follows answer and the data (default 300).", "MS", "300"},
      {"record", "Write each measurement sent as DIR/meas-NNN.brt2.", "DIR"},
      {"start-in-data", "Send a start request between data blocks 16 and 17 of measurement N.", "N"},
      {"verbose", "Report every frame on stderr."},
  });
  parser.process(app);

  TEmulatorOptions opt;
  opt.console = parser.isSet("console");
  opt.realtime = parser.isSet("realtime");
  opt.verbose = parser.isSet("verbose");
  opt.recordDir = parser.value("record");
  bool ok = true;
  opt.gapMs = parser.value("gap").toInt(&ok);
  if (!ok || opt.gapMs < 0) Fail(QStringLiteral("--gap needs a number of milliseconds"));
  opt.dataDelayMs = parser.value("data-delay").toInt(&ok);
  if (!ok || opt.dataDelayMs < 0) Fail(QStringLiteral("--data-delay needs a number of milliseconds"));
  if (parser.isSet("start-in-data")) {
    opt.startInData = parser.value("start-in-data").toUInt(&ok);
    if (!ok || opt.startInData == 0)
      Fail(QStringLiteral("--start-in-data needs a measurement number from 1 on"));
  }
  const uint32_t seed = parser.value("seed").toUInt(&ok);
  if (!ok) Fail(QStringLiteral("--seed needs a number"));
  if (parser.isSet("serial")) {
    const QString s = parser.value("serial");
    opt.serial = s.toUInt(&ok, 16);
    if (!ok || s.size() != 8) Fail(QStringLiteral("--serial needs eight hexadecimal digits"));
  }
  {
    const QStringList v = parser.value("versions").split(',');
    if (v.size() != 3) Fail(QStringLiteral("--versions needs three numbers"));
    opt.iapVers = uint8_t(v[0].toUInt());
    opt.schemeVers = uint8_t(v[1].toUInt());
    opt.mainVers = uint8_t(v[2].toUInt());
  }
  if (parser.isSet("func")) {
    const QStringList v = parser.value("func").split(',');
    bool ok1 = false;
    bool ok2 = false;
    const unsigned r = v.size() == 2 ? v[0].toUInt(&ok1) : 0;
    const unsigned n = v.size() == 2 ? v[1].toUInt(&ok2) : 0;
    if (!ok1 || !ok2 || r > 255 || n > 255) Fail(QStringLiteral("--func needs two byte values R,N"));
    opt.fixedFunc = std::make_pair(uint8_t(r), uint8_t(n));
  }
  TSignalShape shape = TSignalShape::Normal;
  if (parser.isSet("fault")) {
    const QString f = parser.value("fault");
    if (f == "silent")
      opt.fault = TFault::Silent;
    else if (f == "stall")
      opt.fault = TFault::Stall;
    else if (f == "short-status")
      opt.fault = TFault::ShortStatus;
    else if (f == "silent-func")
      opt.fault = TFault::SilentFunc;
    else if (f == "garbage")
      opt.fault = TFault::Garbage;
    else if (f == "foreign")
      opt.fault = TFault::Foreign;
    else if (f == "short-identity")
      opt.fault = TFault::ShortIdentity;
    else if (f == "flat")
      shape = TSignalShape::Flat;
    else if (f == "saturated")
      shape = TSignalShape::Saturated;
    else
      Fail(QStringLiteral("unknown fault mode %1").arg(f));
  }

  TEmulatorSignals signalSource(seed, shape);
  std::vector<std::string> files;
  for (const QString &f : parser.values("play")) files.push_back(QFile::encodeName(f).toStdString());
  try {
    signalSource.LoadFiles(files);
  } catch (const std::exception &e) {
    Fail(QString::fromLocal8Bit(e.what()));
  }

  TPseudoTerminal pty;
  QString error;
  if (!pty.open(error)) Fail(QStringLiteral("cannot open a pseudo-terminal: %1").arg(error));
  TDeviceEmulator emulator(pty, signalSource, opt);

  const QString link = parser.value("link");
  if (!link.isEmpty()) {
    const QFileInfo li(link);
    if (li.isSymLink())
      QFile::remove(link);
    else if (li.exists())
      Fail(QStringLiteral("%1 exists and is no symbolic link").arg(link));
    if (!QFile::link(pty.slavePath(), link)) Fail(QStringLiteral("cannot make the link %1").arg(link));
  }

  WatchSignals(app, emulator);
  if (parser.isSet("control")) WatchControlFifo(parser.value("control"), app, emulator);

  std::printf("%s\n", pty.slavePath().toLocal8Bit().constData());
  std::fflush(stdout);
  const int rc = app.exec();
  if (!link.isEmpty() && QFileInfo(link).isSymLink()) QFile::remove(link);
  return rc;
}
