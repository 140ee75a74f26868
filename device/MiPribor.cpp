#include "device/MiPribor.h"

#include "common/Delay.h"
#include "common/DialogService.h"
#include "device/ByteUtils.h"
#include "device/PortSettingsEditor.h"
#include "device/PriborProtocol.h"
#include "device/QtSerialPriborPort.h"

#include <QDateTime>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>

using namespace PriborProtocol;

const QString TPribor::MsgLinkLost = QString::fromUtf8(
    "Был зафиксирован обрыв связи с прибором.\r\n"
    "Закройте программу, переподключите прибор и снова запустите программу.");
const QString TPribor::MsgSendError = QString::fromUtf8(
    "Ошибка связи с прибором.\r\n"
    "Закройте программу, переподключите прибор и снова запустите программу.");

namespace {
// How often a wait looks at its deadline while nothing else happens.
constexpr int WaitCheckMs = 20;
}  // namespace

TPribor::TPribor(QObject *parent)
    : TPribor([] { return std::make_unique<TQtSerialPriborPort>(); }, &TQtSerialPriborPort::AvailablePorts,
              parent) {}

TPribor::TPribor(TPortFactory factory, TPortLister lister, QObject *parent)
    : QObject(parent), FFactory(std::move(factory)), FLister(std::move(lister)) {
  FClock.start();
}

TPribor::~TPribor() {
  if (ComPort) {
    ComPort->onReadyRead = nullptr;
    ComPort->onLineLost = nullptr;
    ComPort->close();
  }
}

void TPribor::CreatePort() {
  ComPort = FFactory();
  TPortSettings s;  // 115200 8N1, no handshake
  ComPort->setSettings(s);
  ComPort->onReadyRead = [this] { ComPortRxChar(); };
  ComPort->onLineLost = [this] {
    Post(&TPribor::linkLost);
    Q_EMIT stateChanged();
  };
}

void TPribor::Init(const QString &numPort) {
  if (!ComPort) CreatePort();
  ComPort->close();
  TPortSettings s = ComPort->settings();
  s.portName = numPort;
  ComPort->setSettings(s);
  QString error;
  if (!ComPort->open(error)) throw EPriborPortError(error);
  ComPort->clear();
  // A reopened port starts a new stream: nothing of an earlier measurement is pending.
  FDataMarker = false;
  FDiscardingData = false;
  FBoundaryCarry.clear();
  SendCommand(CmdIdentity, {});
}

void TPribor::ShowSetupDialog(TPortSettingsEditor &editor) {
  if (!ComPort) CreatePort();
  // The port is let go while the setup is shown, so that its check of the link can open it;
  // Init opens it again afterwards.
  const bool wasOpen = ComPort->isOpen();
  ComPort->close();
  TPortSettings s = ComPort->settings();
  if (!editor.Execute(s)) {
    if (wasOpen) Init(ComPort->settings().portName);
    return;
  }
  ComPort->setSettings(s);
  Init(s.portName);
}

QString TPribor::GetComPort() const { return ComPort ? ComPort->settings().portName : QString(); }

bool TPribor::Connected() const { return ComPort && ComPort->isOpen(); }

void TPribor::StopMeasing() {
  measing = false;
  Q_EMIT stateChanged();
}

void TPribor::SendCommand(uint8_t command, const std::vector<uint8_t> &data) {
  if (!Connected()) return;
  const std::vector<uint8_t> frame = BuildFrame(command, FSNData, data);
  if (frame.empty()) throw EPriborPortError(QStringLiteral("frame data too long"));
  Trace("TX", frame.data(), frame.size());
  QString error;
  if (!ComPort->write(QByteArray(reinterpret_cast<const char *>(frame.data()), int(frame.size())), error))
    throw EPriborPortError(error);
}

void TPribor::ComPortRxChar() {
  try {
    if (!ComPort) return;
    const QByteArray chunk = ComPort->readAll();
    if (chunk.isEmpty()) return;
    COM_RX_buffer.assign(chunk.begin(), chunk.end());
    Trace("RX", COM_RX_buffer.data(), COM_RX_buffer.size());
    ParseAnswer(int(COM_RX_buffer.size()));
  } catch (...) {
    // The chunk is lost; the link goes on.
  }
  Q_EMIT stateChanged();
}

void TPribor::ParseAnswer(int count) {
  const qint64 now = Tick();
  if (FDiscardingData && now - FLastDataInTime > MeasWatchdogMs) {
    // The rest of an abandoned stream never came: this chunk is an answer again.
    FDiscardingData = false;
    FDataMarker = false;
    FBoundaryCarry.clear();
  }
  const TAnswer a = PriborProtocol::ParseAnswer(COM_RX_buffer.data(), size_t(count), FDataMarker);
  switch (a.kind) {
    case TAnswerKind::Identity:
      FSNData = a.snData;
      FId = a.id;
      FSN = a.sn;
      FIAPVers = a.iapVers;
      FSchemeVers = a.schemeVers;
      FMainVers = a.mainVers;
      break;
    case TAnswerKind::MeasStatus:
      if (a.status == StatusDataFollows) {
        currentMeasByte = 0;
        FBoundaryCarry.clear();
        FDataMarker = true;
        if (measing) {
          measData.clear();
          measData.reserve(MeasDataBytes);
          FDiscardingData = false;
        } else {
          // Nobody waits for these data (the measurement was stopped before they began): the stream
          // is read and dropped, so that none of it is taken for an answer.
          FDiscardingData = true;
          FLastDataInTime = now;
        }
      } else if (a.status == StatusStartRequest) {
        Post(&TPribor::startRequested);
      }
      break;
    case TAnswerKind::DeviceFunction:
      FFuncRes2 = a.res2;
      FFuncRes1 = a.res1;
      FFuncDone = true;
      break;
    case TAnswerKind::Data:
      if (measing || FDataMarker) FLastDataInTime = now;
      if (!FDataMarker) break;
      if (!FDiscardingData && size_t(count) > ProgressChunk) Post(&TPribor::measProgress);
      CollectData(COM_RX_buffer.data(), size_t(count));
      if (FDiscardingData) {
        if (currentMeasByte >= int32_t(MeasDataBytes)) {
          FDiscardingData = false;
          FDataMarker = false;
          FBoundaryCarry.clear();
        }
        break;
      }
      // The end is looked at after a whole chunk only: a chunk that jumps past it ends nothing.
      if (currentMeasByte == int32_t(MeasDataBytes)) {
        measing = false;
        FDataMarker = false;
        FBoundaryCarry.clear();  // bytes past the end belong to no measurement
      }
      break;
    case TAnswerKind::Ignored: break;
  }
}

void TPribor::CollectData(const uint8_t *chunk, size_t count) {
  // Bytes held back at a block boundary go in front of this chunk.
  std::vector<uint8_t> joined;
  if (!FBoundaryCarry.empty()) {
    joined.swap(FBoundaryCarry);
    joined.insert(joined.end(), chunk, chunk + count);
    chunk = joined.data();
    count = joined.size();
  }
  size_t pos = 0;
  while (pos < count) {
    const size_t offset = size_t(currentMeasByte);
    if (offset % BlockSize == 0 && offset <= MeasDataBytes) {
      const size_t left = count - pos;
      if (IsStartRequestFrame(chunk + pos, left, FSNData)) {
        // The start button pressed while the data arrive: not data. Handed on like any start
        // request; the window layer drops it while a session runs.
        pos += StartRequestFrameSize;
        Post(&TPribor::startRequested);
        continue;
      }
      if (MayBeStartRequestFrame(chunk + pos, left, FSNData)) {
        FBoundaryCarry.assign(chunk + pos, chunk + count);
        return;
      }
    }
    const size_t toBoundary = offset < MeasDataBytes ? BlockSize - offset % BlockSize : count - pos;
    const size_t take = std::min(toBoundary, count - pos);
    if (!FDiscardingData) measData.insert(measData.end(), chunk + pos, chunk + pos + take);
    currentMeasByte += int32_t(take);
    pos += take;
  }
}

void TPribor::Post(void (TPribor::*signal)()) {
  // Emitting a signal is calling it: (this->*signal)() is what Q_EMIT expands to.
  QMetaObject::invokeMethod(
      this, [this, signal] { (this->*signal)(); }, Qt::QueuedConnection);
}

bool TPribor::WaitUntil(const std::function<bool()> &done, const std::function<bool()> &expired) {
  if (done()) return true;
  if (expired()) return false;
  QEventLoop loop;
  QTimer check;
  check.setInterval(WaitCheckMs);
  auto look = [&] {
    if (done() || expired()) loop.quit();
  };
  connect(this, &TPribor::stateChanged, &loop, look);
  connect(&check, &QTimer::timeout, &loop, look);
  check.start();
  loop.exec();
  return done();
}

void TPribor::AwaitDroppedStream() {
  if (!FDiscardingData) return;
  WaitUntil([this] { return !FDiscardingData; },
            [this] { return Tick() > FLastDataInTime + MeasWatchdogMs; });
}

std::vector<uint8_t> TPribor::Meas(int32_t points, int32_t period) {
  AwaitDroppedStream();
  FMeasResult = false;
  FLastDataInTime = Tick();
  FDataMarker = false;
  FDiscardingData = false;
  FBoundaryCarry.clear();
  currentMeasByte = 0;
  measData.clear();
  auto abandon = [this] {
    measing = false;
    if (FDataMarker) FDiscardingData = true;  // the rest of this stream is read and dropped
  };
  try {
    SendCommand(CmdMeasControl, MeasControlData(ModeWriteParams, period, points));
    Delay(ParamsDelayMs);
    measing = true;
    SendCommand(CmdMeasControl, MeasControlData(ModeStart, period, points));
  } catch (...) {
    abandon();
    ShowErrorMsg(MsgSendError);
    return {};
  }
  const bool finished =
      WaitUntil([this] { return !measing; }, [this] { return Tick() > FLastDataInTime + MeasWatchdogMs; });
  if (!finished) {
    abandon();
    ShowErrorMsg(MsgLinkLost);
    return {};
  }
  FMeasResult = true;
  if (FDataMarker) FDiscardingData = true;  // stopped before the end
  std::vector<uint8_t> result;
  result.swap(measData);
  return result;
}

bool TPribor::DeviceFuncion(const std::vector<uint8_t> &Data, uint8_t &Res1, uint8_t &Res2) {
  FFuncRes1 = 0;
  FFuncRes2 = 0;
  FFuncDone = false;
  Res1 = 0;
  Res2 = 0;
  AwaitDroppedStream();
  const qint64 deadline = Tick() + DeviceFunctionTimeoutMs;
  try {
    SendCommand(CmdDeviceFunction, Data);
  } catch (...) {
    return false;
  }
  WaitUntil([this] { return FFuncDone; }, [&] { return Tick() >= deadline; });
  if (!FFuncDone) return false;
  Res1 = FFuncRes1;
  Res2 = FFuncRes2;
  return true;
}

QString TPribor::CutPortName(const QString &name) {
  const int blank = name.indexOf(QLatin1Char(' '));
  return blank < 0 ? name : name.left(blank);
}

bool TPribor::ProbePort(const QString &name) {
  // An identity from an earlier port must not make this one look like the device.
  FSN = 0;
  try {
    Init(CutPortName(name));
  } catch (...) {
    return false;
  }
  Delay(ProbeDelayMs);
  return FSN != 0 && Connected();
}

bool TPribor::AutoConnect(QString &Port) {
  if (ComPort) {
    ComPort->onReadyRead = nullptr;
    ComPort->onLineLost = nullptr;
    ComPort->close();
    ComPort.reset();
  }
  CreatePort();
  if (!Port.isEmpty() && ProbePort(Port)) return true;
  QStringList ports = FLister ? FLister() : QStringList();
  std::stable_sort(ports.begin(), ports.end(), [](const QString &a, const QString &b) {
    return QString::compare(a, b, Qt::CaseInsensitive) < 0;
  });
  for (const QString &p : ports) {
    if (ProbePort(p)) {
      Port = p;
      return true;
    }
  }
  // Not found: no port is held open, and the port is the remembered one again (the setup shows it).
  ComPort->close();
  TPortSettings s = ComPort->settings();
  s.portName = Port;
  ComPort->setSettings(s);
  return false;
}

bool TPribor::SetTraceFile(const QString &path) {
  FTrace.reset();
  if (path.isEmpty()) return true;
  auto f = std::make_unique<QFile>(path);
  if (!f->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) return false;
  FTrace = std::move(f);
  return true;
}

void TPribor::Trace(const char *direction, const uint8_t *bytes, size_t count) {
  if (!FTrace) return;
  const QByteArray line = QDateTime::currentDateTime().toString(QStringLiteral("hh:mm:ss.zzz")).toLatin1() +
                          ' ' + direction + ' ' + QByteArray::number(qulonglong(count)) + ": " +
                          QByteArray::fromStdString(ByteUtils::ToHex(bytes, count)) + '\n';
  FTrace->write(line);
  FTrace->flush();
}
