#include "device/LinkDoctor.h"

#include "device/MiPribor.h"
#include "device/PriborProtocol.h"
#include "device/QtSerialPriborPort.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>
#include <QTimer>
#include <algorithm>

using namespace PriborProtocol;

// What a port's thread and the doctor share: the doctor to report to, cleared when it goes or
// gives the port up.
struct TProbeJob {
  QMutex mutex;
  TLinkDoctor *doctor = nullptr;
};

namespace {

// How long the doctor's going waits for the checks still running to end.
constexpr int JoinMs = 1000;

struct TProbeInput {
  QString name;
  bool remembered = false;
  TPortSettings line;
  int identityMs = 0;
  int functionMs = 0;
  QElapsedTimer doctorClock;
};

// One port's exchange, on the port's own thread: frames out, chunks in, each traced.
class TExchange {
public:
  TExchange(TPriborPort &port, TPortDiagnosis &diagnosis, const QElapsedTimer &clock)
      : FPort(port), FDiagnosis(diagnosis), FClock(clock) {}

  void Event(const QString &what, const QString &text) {
    TTraceEntry e;
    e.ms = FClock.elapsed();
    e.what = what;
    e.text = text;
    FDiagnosis.trace << e;
  }

  // Writes a frame; the chunks of its answer are collected from now on.
  bool Send(const std::vector<uint8_t> &frame, QString &error) {
    Chunks.clear();
    TTraceEntry e;
    e.ms = FClock.elapsed();
    e.what = QStringLiteral("TX");
    e.bytes = QByteArray(reinterpret_cast<const char *>(frame.data()), int(frame.size()));
    FDiagnosis.trace << e;
    return FPort.write(e.bytes, error);
  }

  // Runs this thread's event loop until done() holds or ms have passed; with settleMs > 0 also
  // until bytes have come and the line has then been quiet for settleMs.
  bool Wait(int ms, int settleMs, const std::function<bool()> &done) {
    if (done()) return true;
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.setTimerType(Qt::PreciseTimer);  // a coarse timer may end the wait before its time
    QTimer settle;
    settle.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&settle, &QTimer::timeout, &loop, &QEventLoop::quit);
    FPort.onReadyRead = [&] {
      const QByteArray chunk = FPort.readAll();
      if (chunk.isEmpty()) return;
      TTraceEntry e;
      e.ms = FClock.elapsed();
      e.what = QStringLiteral("RX");
      e.bytes = chunk;
      FDiagnosis.trace << e;
      Chunks << chunk;
      if (done())
        loop.quit();
      else if (settleMs > 0)
        settle.start(settleMs);
    };
    deadline.start(ms);
    loop.exec();
    FPort.onReadyRead = nullptr;
    return done();
  }

  QByteArray Received() const {
    QByteArray all;
    for (const QByteArray &c : Chunks) all += c;
    return all;
  }

  // The first answer of the kind among the chunks (or in all of them together).
  TAnswer Find(TAnswerKind kind) const {
    for (const QByteArray &c : Chunks) {
      const TAnswer a =
          ParseAnswer(reinterpret_cast<const uint8_t *>(c.constData()), size_t(c.size()), false);
      if (a.kind == kind) return a;
    }
    const QByteArray all = Received();
    return ParseAnswer(reinterpret_cast<const uint8_t *>(all.constData()), size_t(all.size()), false);
  }

  QList<QByteArray> Chunks;

private:
  TPriborPort &FPort;
  TPortDiagnosis &FDiagnosis;
  const QElapsedTimer &FClock;
};

TPortVerdict OpenFailureVerdict(TPortOpenError error) {
  switch (error) {
    case TPortOpenError::NotFound: return TPortVerdict::Absent;
    // The user may open the device file (looked at before), so the refusal means another
    // program holds the port; where the file cannot be looked at, this is the system's usual meaning.
    case TPortOpenError::Permission: return TPortVerdict::Busy;
    default: return TPortVerdict::Failed;
  }
}

// The identity exchange and, with the device there, one device-function exchange.
void Talk(TExchange &x, TPortDiagnosis &d, const TProbeInput &in) {
  QString error;
  QElapsedTimer t;
  t.start();
  if (!x.Send(BuildFrame(CmdIdentity, 0, {}), error)) {
    d.verdict = TPortVerdict::Failed;
    d.systemReason = error;
    x.Event(QStringLiteral("error"), error);
    return;
  }
  x.Wait(in.identityMs, TLinkDoctor::SettleMs,
         [&] { return x.Find(TAnswerKind::Identity).kind == TAnswerKind::Identity; });
  const TAnswer id = x.Find(TAnswerKind::Identity);
  if (id.kind != TAnswerKind::Identity) {
    d.received = x.Received();
    if (d.received.isEmpty()) {
      d.verdict = TPortVerdict::Silent;
      return;
    }
    d.verdict = TPortVerdict::Foreign;
    d.shortAnswer = d.received.size() > 5 && uint8_t(d.received[5]) == CmdIdentity;
    return;
  }
  d.identityMs = t.elapsed();
  d.foundAtMs = in.doctorClock.elapsed();
  d.verdict = TPortVerdict::Device;
  d.id = id.id;
  d.sn = id.sn;
  d.snData = id.snData;
  d.iapVers = id.iapVers;
  d.schemeVers = id.schemeVers;
  d.mainVers = id.mainVers;

  t.restart();
  const std::vector<uint8_t> payload(size_t(TLinkDoctor::FunctionPayloadSize), 0);
  if (!x.Send(BuildFrame(CmdDeviceFunction, id.snData, payload), error)) {
    x.Event(QStringLiteral("error"), error);
    return;
  }
  if (x.Wait(in.functionMs, 0,
             [&] { return x.Find(TAnswerKind::DeviceFunction).kind == TAnswerKind::DeviceFunction; }))
    d.funcMs = t.elapsed();
}

TPortDiagnosis CheckPort(const TProbeInput &in, const TLinkDoctor::TPortFactory &factory) {
  QElapsedTimer clock;
  clock.start();
  TPortDiagnosis d;
  d.name = in.name;
  d.remembered = in.remembered;
  d.baudRate = in.line.baudRate;
  d.identityTimeoutMs = in.identityMs;
  d.funcTimeoutMs = in.functionMs;
  const QString name = TPribor::CutPortName(in.name);
  d.path = TQtSerialPriborPort::SystemLocation(name);
  auto finish = [&] {
    d.elapsedMs = clock.elapsed();
    return d;
  };

  d.access = InspectPortAccess(d.path);
  if (d.access.inspected && !d.access.exists) {
    d.verdict = TPortVerdict::Absent;
    d.systemReason = d.access.systemReason;
    return finish();
  }
  if (d.access.inspected && !d.access.permitted) {
    d.verdict = TPortVerdict::Forbidden;
    d.systemReason = d.access.systemReason;
    return finish();
  }
  d.holders = FindPortHolders(d.path);

  std::unique_ptr<TPriborPort> port = factory();
  TPortSettings settings = in.line;
  settings.portName = name;
  port->setSettings(settings);
  TExchange x(*port, d, clock);
  QString error;
  if (!port->open(error)) {
    d.systemReason = error;
    d.verdict = OpenFailureVerdict(port->lastOpenError());
    x.Event(QStringLiteral("error"), QStringLiteral("open: ") + error);
    return finish();
  }
  x.Event(QStringLiteral("open"), d.path);
  port->clear();
  Talk(x, d, in);
  port->close();
  x.Event(QStringLiteral("close"), QString());
  return finish();
}

// The same device under two names (a link and its target, a name and its path) is checked once.
QString PortKey(const QString &name) {
  const QString location = TQtSerialPriborPort::SystemLocation(TPribor::CutPortName(name));
  const QString canonical = QFileInfo(location).canonicalFilePath();
  return canonical.isEmpty() ? location : canonical;
}

}  // namespace

TLinkDoctor::TLinkDoctor(QObject *parent)
    : TLinkDoctor([] { return std::make_unique<TQtSerialPriborPort>(); }, parent) {}

TLinkDoctor::TLinkDoctor(TPortFactory factory, QObject *parent)
    : QObject(parent), FFactory(std::move(factory)) {}

TLinkDoctor::~TLinkDoctor() {
  // Every check still running ends its waits now (quitting a thread ends every event loop it runs)
  // and closes its port; one that hangs in the system is left to end on its own.
  const QDeadlineTimer deadline(JoinMs);
  for (const auto &[thread, job] : FThreads) {
    {
      QMutexLocker lock(&job->mutex);
      job->doctor = nullptr;
    }
    thread->disconnect(this);
    thread->quit();
  }
  for (const auto &[thread, job] : FThreads) {
    if (thread->wait(deadline))
      delete thread;
    else
      connect(thread, &QThread::finished, thread, &QObject::deleteLater);
  }
}

void TLinkDoctor::Start(const QString &remembered, const QStringList &systemPorts) {
  if (FRunning) return;
  FRunning = true;
  FClock.start();
  FDiagnosis = TLinkDiagnosis();
  FDiagnosis.remembered = remembered;
  FDiagnosis.systemPorts = systemPorts;
  QStringList keys;
  auto add = [&](const QString &name, bool isRemembered) {
    const QString key = PortKey(name);
    if (keys.contains(key)) return;
    keys << key;
    TPortDiagnosis p;
    p.name = name;
    p.remembered = isRemembered;
    p.path = TQtSerialPriborPort::SystemLocation(TPribor::CutPortName(name));
    FDiagnosis.ports << p;
  };
  if (!remembered.trimmed().isEmpty()) add(remembered.trimmed(), true);
  for (const QString &name : systemPorts)
    if (!name.trimmed().isEmpty()) add(name.trimmed(), false);
  FReported.assign(size_t(FDiagnosis.ports.size()), false);
  FJobs.clear();
  FNext = 0;
  FActive = 0;
  FReportedCount = 0;
  if (FDiagnosis.ports.isEmpty()) {
    QMetaObject::invokeMethod(
        this,
        [this] {
          FRunning = false;
          FDiagnosis.elapsedMs = FClock.elapsed();
          Q_EMIT finished();
        },
        Qt::QueuedConnection);
    return;
  }
  StartNext();
}

void TLinkDoctor::StartNext() {
  while (FActive < MaxParallel && FNext < FDiagnosis.ports.size()) {
    const int index = FNext++;
    ++FActive;
    auto job = std::make_shared<TProbeJob>();
    job->doctor = this;
    FJobs.push_back(job);
    TProbeInput in;
    in.name = FDiagnosis.ports[index].name;
    in.remembered = FDiagnosis.ports[index].remembered;
    in.line = FLine;
    in.identityMs = FIdentityTimeoutMs;
    in.functionMs = FFunctionTimeoutMs;
    in.doctorClock = FClock;
    QThread *thread = QThread::create([job, in, factory = FFactory, index] {
      const TPortDiagnosis port = CheckPort(in, factory);
      QMutexLocker lock(&job->mutex);
      if (TLinkDoctor *doctor = job->doctor)
        QMetaObject::invokeMethod(
            doctor, [doctor, index, port] { doctor->PortDone(index, port); }, Qt::QueuedConnection);
    });
    FThreads.emplace_back(thread, job);
    connect(thread, &QThread::finished, this, [this, thread] {
      FThreads.erase(std::remove_if(FThreads.begin(), FThreads.end(),
                                    [thread](const auto &t) { return t.first == thread; }),
                     FThreads.end());
      thread->deleteLater();
    });
    thread->start();
    const int budget = FIdentityTimeoutMs + FFunctionTimeoutMs + SettleMs + FSlackMs;
    QTimer::singleShot(budget, this, [this, index] { Abandon(index); });
  }
}

void TLinkDoctor::Abandon(int index) {
  if (FReported[size_t(index)]) return;
  {
    QMutexLocker lock(&FJobs[size_t(index)]->mutex);
    FJobs[size_t(index)]->doctor = nullptr;
  }
  TPortDiagnosis port = FDiagnosis.ports[index];
  port.verdict = TPortVerdict::Hung;
  port.identityTimeoutMs = FIdentityTimeoutMs;
  port.funcTimeoutMs = FFunctionTimeoutMs;
  port.elapsedMs = FIdentityTimeoutMs + FFunctionTimeoutMs + SettleMs + FSlackMs;
  PortDone(index, port);
}

void TLinkDoctor::PortDone(int index, const TPortDiagnosis &port) {
  if (index < 0 || index >= FDiagnosis.ports.size() || FReported[size_t(index)]) return;
  FReported[size_t(index)] = true;
  ++FReportedCount;
  --FActive;
  FDiagnosis.ports[index] = port;
  Q_EMIT portChecked(index);
  StartNext();
  if (FReportedCount == FDiagnosis.ports.size()) {
    FRunning = false;
    FDiagnosis.elapsedMs = FClock.elapsed();
    Q_EMIT finished();
  }
}

const TLinkDiagnosis &TLinkDoctor::Run(const QString &remembered, const QStringList &systemPorts) {
  QEventLoop loop;
  connect(this, &TLinkDoctor::finished, &loop, &QEventLoop::quit);
  Start(remembered, systemPorts);
  if (FRunning) loop.exec();
  return FDiagnosis;
}
