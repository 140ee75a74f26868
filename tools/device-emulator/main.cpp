// sarvo-device-emulator: the measuring device on a pseudo-terminal (see README.md). Its messages
// and help are Russian (Qt's own help texts through Qt's Russian translation).
#include "common/QtTranslations.h"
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

// Prints a startup error to stderr and ends the process with exit code 2; every bad option or
// failed setup step goes through here.
[[noreturn]] void Fail(const QString &text) {
  std::fprintf(stderr, "sarvo-device-emulator: %s\n", text.toLocal8Bit().constData());
  std::exit(2);
}

// Bridges asynchronous signals into the event loop: the handler writes to end [1] and a notifier
// reads end [0]; both stay -1 until WatchSignals creates the pair.
int SignalPipe[2] = {-1, -1};

void OnSignal(int sig) {
  // The handler only writes one byte, since write is allowed inside a signal handler: 's' for
  // SIGUSR1 and 'q' for every other watched signal.
  const char c = sig == SIGUSR1 ? 's' : 'q';
  [[maybe_unused]] const ssize_t n = ::write(SignalPipe[1], &c, 1);
}

// SIGUSR1 presses the start button; SIGINT, SIGTERM and SIGHUP end the emulator cleanly.
void WatchSignals(QCoreApplication &app, TDeviceEmulator &emulator) {
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, SignalPipe) != 0)
    Fail(QStringLiteral("не удалось создать пару сокетов для сигналов"));
  // The notifier is parented to the application, so it lives as long as the application object.
  auto *notifier = new QSocketNotifier(SignalPipe[0], QSocketNotifier::Read, &app);
  QObject::connect(notifier, &QSocketNotifier::activated, &app, [&app, &emulator] {
    char c;
    // If the read does not return exactly one byte, nothing is done and the handler waits for the
    // next notification.
    if (::read(SignalPipe[0], &c, 1) != 1) return;
    if (c == 's')
      emulator.StartRequest();
    else
      app.quit();
  });
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  // SA_RESTART makes system calls interrupted by these signals resume instead of failing with
  // EINTR.
  sa.sa_flags = SA_RESTART;
  // Handlers are installed only after the socket pair and its reader exist, so a signal arriving
  // from now on always has somewhere to go.
  for (int sig : {SIGUSR1, SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &sa, nullptr);
}

// Lines written into the FIFO: "start" presses the start button, "quit" ends the emulator.
void WatchControlFifo(const QString &path, QCoreApplication &app, TDeviceEmulator &emulator) {
  const QByteArray p = QFile::encodeName(path);
  // An existing path is used as it is; only a FIFO created here is removed again when the
  // application quits.
  if (!QFileInfo::exists(path)) {
    if (::mkfifo(p.constData(), 0600) != 0)
      Fail(QStringLiteral("не удалось создать управляющий FIFO %1").arg(path));
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [path] { QFile::remove(path); });
  }
  // The read end must be opened first: a nonblocking write-only open of a FIFO fails while no
  // reader exists, whereas this nonblocking read open succeeds without any writer.
  const int fd = ::open(p.constData(), O_RDONLY | O_NONBLOCK);
  // A writer of our own keeps the FIFO from reporting an end each time a client closes it.
  const int keep = ::open(p.constData(), O_WRONLY | O_NONBLOCK);
  // Either failure ends the run; on success both descriptors stay open for the whole run.
  if (fd < 0 || keep < 0) Fail(QStringLiteral("не удалось открыть управляющий FIFO %1").arg(path));
  auto *notifier = new QSocketNotifier(fd, QSocketNotifier::Read, &app);
  // pending carries a partial line across notifications, so "sta" now and "rt\n" later still yield
  // start.
  auto *pending = new QByteArray;
  QObject::connect(notifier, &QSocketNotifier::activated, &app, [fd, pending, &app, &emulator] {
    char buf[256];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0) pending->append(buf, int(n));
    int eol;
    while ((eol = pending->indexOf('\n')) >= 0) {
      // Whitespace is trimmed, so "start\r\n" or " quit " still match and blank lines are ignored.
      const QByteArray line = pending->left(eol).trimmed();
      pending->remove(0, eol + 1);
      if (line == "start")
        emulator.StartRequest();
      else if (line == "quit")
        app.quit();
      else if (!line.isEmpty())
        std::fprintf(stderr, "sarvo-device-emulator: неизвестная управляющая строка «%s»\n",
                     line.constData());
    }
  });
}
}  // namespace

int main(int argc, char *argv[]) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("sarvo-device-emulator"));
  // Translations are installed before the parser runs, because process may print help and exit.
  InstallQtTranslations();
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Измерительный прибор на псевдотерминале."));
  parser.addHelpOption();
  parser.addOptions({
      {"link", QStringLiteral("Сделать ПУТЬ символической ссылкой на порт."), QStringLiteral("ПУТЬ")},
      {"control", QStringLiteral("Читать управляющие строки (start, quit) из FIFO."), QStringLiteral("FIFO")},
      {"console",
       QStringLiteral("Говорить на старом варианте протокола (двухбайтовый адрес, блоки по 4105 байт).")},
      {"realtime", QStringLiteral("Передавать со скоростью 115200 бит/с (одно измерение — около 11,4 с).")},
      {"seed", QStringLiteral("Начальное число синтетических сигналов (по умолчанию 1)."),
       QStringLiteral("N"), QStringLiteral("1")},
      {"play", QStringLiteral("Воспроизводить измерения файла .brt/.brt2/.brt3 (можно несколько раз)."),
       QStringLiteral("ФАЙЛ")},
      {"func", QStringLiteral("Постоянный ответ функции прибора: ResOrgan (байт 7), ResNos (байт 6)."),
       QStringLiteral("R,N")},
      {"fault",
       QStringLiteral(
           "Неисправность: silent, stall, short-status, silent-func, garbage, foreign, short-identity, flat "
           "или saturated."),
       QStringLiteral("РЕЖИМ")},
      {"serial",
       QStringLiteral(
           "Четыре байта серийного номера восемью шестнадцатеричными цифрами (по умолчанию 21003039)."),
       QStringLiteral("HEX")},
      {"versions", QStringLiteral("Версии IAP, схемы и основной программы (по умолчанию 3,2,7)."),
       QStringLiteral("A,B,C"), QStringLiteral("3,2,7")},
      {"gap", QStringLiteral("Пауза в мс вокруг мусора и после данных (по умолчанию 100)."),
       QStringLiteral("МС"), QStringLiteral("100")},
      {"data-delay",
       QStringLiteral("Пауза в мс между ответом «данные следуют» и данными (по умолчанию 300)."),
       QStringLiteral("МС"), QStringLiteral("300")},
      {"record", QStringLiteral("Записывать каждое переданное измерение как ПАПКА/meas-NNN.brt2."),
       QStringLiteral("ПАПКА")},
      {"start-in-data", QStringLiteral("Послать запрос на старт между блоками данных 16 и 17 измерения N."),
       QStringLiteral("N")},
      {"verbose", QStringLiteral("Сообщать о каждом кадре в stderr.")},
  });
  // process itself prints help or reports an unknown option and ends the program.
  parser.process(app);

  TEmulatorOptions opt;
  opt.console = parser.isSet("console");
  opt.realtime = parser.isSet("realtime");
  opt.verbose = parser.isSet("verbose");
  opt.recordDir = parser.value("record");
  // ok is reused by every numeric conversion below, and each conversion checks it right after its
  // own call.
  bool ok = true;
  opt.gapMs = parser.value("gap").toInt(&ok);
  // Negative values are refused, while 0 is accepted.
  if (!ok || opt.gapMs < 0) Fail(QStringLiteral("--gap: нужно число миллисекунд"));
  opt.dataDelayMs = parser.value("data-delay").toInt(&ok);
  if (!ok || opt.dataDelayMs < 0) Fail(QStringLiteral("--data-delay: нужно число миллисекунд"));
  if (parser.isSet("start-in-data")) {
    opt.startInData = parser.value("start-in-data").toUInt(&ok);
    // Measurement numbers count from 1 here, so 0 is refused as well as non-numeric text.
    if (!ok || opt.startInData == 0)
      Fail(QStringLiteral("--start-in-data: нужен номер измерения, начиная с 1"));
  }
  // --seed has the default "1", so a value is always present; any unsigned 32-bit number is
  // accepted.
  const uint32_t seed = parser.value("seed").toUInt(&ok);
  if (!ok) Fail(QStringLiteral("--seed: нужно число"));
  if (parser.isSet("serial")) {
    const QString s = parser.value("serial");
    opt.serial = s.toUInt(&ok, 16);
    // Eight digits are required on top of a valid parse: "1A2B3C4D" passes, while "1A2B3C" parses
    // but fails on its length.
    if (!ok || s.size() != 8) Fail(QStringLiteral("--serial: нужны восемь шестнадцатеричных цифр"));
  }
  {
    // The default "3,2,7" always splits into three parts; only the number of parts is checked
    // here.
    const QStringList v = parser.value("versions").split(',');
    if (v.size() != 3) Fail(QStringLiteral("--versions: нужны три числа"));
    opt.iapVers = uint8_t(v[0].toUInt());
    opt.schemeVers = uint8_t(v[1].toUInt());
    opt.mainVers = uint8_t(v[2].toUInt());
  }
  if (parser.isSet("func")) {
    const QStringList v = parser.value("func").split(',');
    bool ok1 = false;
    bool ok2 = false;
    // With anything other than two parts both flags stay false and the check fails: "7" or "1,2,3"
    // is refused, while "7,3" gives R 7 and N 3.
    const unsigned r = v.size() == 2 ? v[0].toUInt(&ok1) : 0;
    const unsigned n = v.size() == 2 ? v[1].toUInt(&ok2) : 0;
    if (!ok1 || !ok2 || r > 255 || n > 255) Fail(QStringLiteral("--func: нужны два значения байта R,N"));
    opt.fixedFunc = std::make_pair(uint8_t(r), uint8_t(n));
  }
  // flat and saturated change only the signal shape and leave opt.fault untouched; every other
  // fault name sets opt.fault and keeps the normal shape.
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
      Fail(QStringLiteral("неизвестный режим неисправности %1").arg(f));
  }

  TEmulatorSignals signalSource(seed, shape);
  std::vector<std::string> files;
  // Paths are converted with the file-system encoding so that non-ASCII names reach the readers
  // unchanged.
  for (const QString &f : parser.values("play")) files.push_back(QFile::encodeName(f).toStdString());
  try {
    // Files are read before the terminal is opened, so a bad file ends the run before any port
    // appears.
    signalSource.LoadFiles(files);
  } catch (const std::exception &e) {
    Fail(QString::fromLocal8Bit(e.what()));
  }

  TPseudoTerminal pty;
  QString error;
  if (!pty.open(error)) Fail(QStringLiteral("не удалось открыть псевдотерминал: %1").arg(error));
  TDeviceEmulator emulator(pty, signalSource, opt);

  const QString link = parser.value("link");
  if (!link.isEmpty()) {
    const QFileInfo li(link);
    // An existing symlink is replaced, but any other existing file is refused rather than
    // overwritten.
    if (li.isSymLink())
      QFile::remove(link);
    else if (li.exists())
      Fail(QStringLiteral("%1 уже существует и не является символической ссылкой").arg(link));
    if (!QFile::link(pty.slavePath(), link)) Fail(QStringLiteral("не удалось создать ссылку %1").arg(link));
  }

  // Signals and the control FIFO are wired after the emulator exists, because their handlers call
  // StartRequest on it.
  WatchSignals(app, emulator);
  if (parser.isSet("control")) WatchControlFifo(parser.value("control"), app, emulator);

  // The slave path goes to stdout and is flushed at once, so a script reading the pipe gets it
  // before the event loop starts.
  std::printf("%s\n", pty.slavePath().toLocal8Bit().constData());
  std::fflush(stdout);
  const int rc = app.exec();
  // The link is removed only if it is still a symlink, so a file put in its place stays untouched.
  if (!link.isEmpty() && QFileInfo(link).isSymLink()) QFile::remove(link);
  return rc;
}
