#include "device/ConsoleLink.h"

#include "device/ByteUtils.h"
#include "device/ConsoleProtocol.h"
#include "device/QtSerialPriborPort.h"

#include <QMetaObject>
#include <algorithm>

using namespace ConsoleProtocol;

TConsoleLink::TConsoleLink(QObject *parent)
    : TConsoleLink([] { return std::make_unique<TQtSerialPriborPort>(); }, parent) {}

TConsoleLink::TConsoleLink(TPortFactory factory, QObject *parent)
    : QObject(parent), FFactory(std::move(factory)) {
  CreatePort();
}

TConsoleLink::~TConsoleLink() {
  if (ComPort1) {
    ComPort1->onReadyRead = nullptr;
    ComPort1->close();
  }
}

void TConsoleLink::CreatePort() {
  ComPort1 = FFactory();
  ComPort1->setSettings(TPortSettings{});  // 115200 8N1, no handshake
  ComPort1->onReadyRead = [this] { ComPort1RxChar(); };
}

TPortSettings TConsoleLink::PortSettings() const { return ComPort1->settings(); }

void TConsoleLink::SetPortSettings(const TPortSettings &settings) { ComPort1->setSettings(settings); }

QString TConsoleLink::PortName() const { return ComPort1->settings().portName; }

bool TConsoleLink::Open(const QString &portName) {
  TPortSettings s = ComPort1->settings();
  s.portName = portName;
  ComPort1->setSettings(s);
  return OpenPort();
}

bool TConsoleLink::OpenPort() {
  ComPort1->close();
  FLastError.clear();
  if (ComPort1->settings().portName.isEmpty()) {
    FLastError = QStringLiteral("порт не выбран");
    return false;
  }
  return ComPort1->open(FLastError);
}

void TConsoleLink::Close() { ComPort1->close(); }

bool TConsoleLink::IsOpen() const { return ComPort1->isOpen(); }

bool TConsoleLink::Reinit() {
  if (!OpenPort()) return false;
  ComPort1->clear();
  ResetCollection();
  return RequestIdentity();
}

bool TConsoleLink::fspSendCommandDev(uint8_t command, uint8_t subByte, const std::vector<uint8_t> &data) {
  if (!IsOpen()) return false;
  const std::vector<uint8_t> frame = BuildFrame(command, SN_H, SN_L, subByte, data);
  Str_hex = QString::fromStdString(ByteUtils::ToHex(frame.data(), frame.size())) + QLatin1Char(' ');
  Q_EMIT frameSent(Str_hex);
  QString error;
  if (!ComPort1->write(QByteArray(reinterpret_cast<const char *>(frame.data()), int(frame.size())), error)) {
    FLastError = error;
    return false;
  }
  return true;
}

bool TConsoleLink::RequestIdentity() { return fspSendCommandDev(CmdIdentity, NoSubByte, {}); }

bool TConsoleLink::ReadParams() {
  return fspSendCommandDev(CmdMeasControl, NoSubByte, std::vector<uint8_t>(10, 0));
}

bool TConsoleLink::WriteParams(int period, int points) {
  return fspSendCommandDev(CmdMeasControl, NoSubByte,
                           PriborProtocol::MeasControlData(PriborProtocol::ModeWriteParams, period, points));
}

bool TConsoleLink::StartMeasurement() {
  return fspSendCommandDev(CmdMeasControl, NoSubByte,
                           PriborProtocol::MeasControlData(PriborProtocol::ModeStart, Period, Points));
}

void TConsoleLink::ResetCollection() {
  dataMarker = false;
  currentMeasByte = 0;
  measData.clear();
}

std::vector<uint8_t> TConsoleLink::TakeMeasData() {
  std::vector<uint8_t> out;
  out.swap(measData);
  return out;
}

void TConsoleLink::ComPort1RxChar() {
  const QByteArray chunk = ComPort1->readAll();
  const auto *bytes = reinterpret_cast<const uint8_t *>(chunk.constData());
  for (size_t pos = 0; pos < size_t(chunk.size()); pos += MaxChunk)
    HandlePiece(bytes + pos, std::min(MaxChunk, size_t(chunk.size()) - pos));
}

void TConsoleLink::HandlePiece(const uint8_t *bytes, size_t count) {
  rx_byte_num = int(count);
  num_recieve_byte = int(count);
  Q_EMIT chunkReceived(int(count));
  if (dataMarker)
    CollectData(bytes, count);
  else
    Data_Processing(bytes, count);
}

void TConsoleLink::CollectData(const uint8_t *bytes, size_t count) {
  const size_t before = measData.size();
  const size_t take = std::min(count, MeasDataBytes - before);
  measData.insert(measData.end(), bytes, bytes + take);
  for (size_t blocks = measData.size() / BlockSize - before / BlockSize; blocks > 0; --blocks)
    Q_EMIT progressStep();
  currentMeasByte = int(measData.size());
  Q_EMIT dataReceived();
  if (measData.size() == MeasDataBytes) {
    dataMarker = false;
    Q_EMIT measurementComplete();
  }
}

void TConsoleLink::Data_Processing(const uint8_t *bytes, size_t count) {
  while (count > 0) {
    const TAnswer a = ParseAnswer(bytes, count);
    switch (a.kind) {
      case TAnswerKind::Identity:
        SN = a.snL;
        SN_txt = a.snL;
        V_soft = a.vSoft;
        V_scheme = a.vScheme;
        SN_H = a.snH;
        SN_L = a.snL;
        Q_EMIT identityReceived();
        break;
      case TAnswerKind::Params:
        Period = a.period;
        Points = a.points;
        Q_EMIT paramsReceived();
        break;
      case TAnswerKind::DataFollows:
        measData.clear();
        measData.reserve(MeasDataBytes);
        currentMeasByte = 0;
        dataMarker = true;
        Q_EMIT dataFollows();
        break;
      case TAnswerKind::Progress: Q_EMIT progressStep(); break;
      case TAnswerKind::DataMarker: dataMarker = true; break;
      case TAnswerKind::StartRequest:
        QMetaObject::invokeMethod(
            this, [this] { Q_EMIT startRequested(); }, Qt::QueuedConnection);
        break;
      case TAnswerKind::OtherStatus:
      case TAnswerKind::Ignored: break;
    }
    if (a.length == 0 || a.length >= count) return;
    bytes += a.length;
    count -= a.length;
    // Data that came in the same piece as their answer belong to the measurement.
    if (dataMarker) {
      CollectData(bytes, count);
      return;
    }
  }
}
