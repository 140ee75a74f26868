/*
 * Wraps a QSerialPort behind TPriborPort. The settings are kept in FSettings and pushed to the
 * port on open, and also on every setSettings while it is open. The port's readyRead and its fatal
 * errors reach the owner through onReadyRead and onLineLost, and a failed open is kept as a
 * TPortOpenError for lastOpenError. Static helpers list the system's ports and turn a port name
 * into a device path.
 */
#include "device/QtSerialPriborPort.h"

#include <QSerialPort>
#include <QSerialPortInfo>
#include <algorithm>

namespace {
// The driver's input queue of the device link; a receive event never holds more than this.
constexpr qint64 InputQueueSize = 4400;
}  // namespace

TQtSerialPriborPort::TQtSerialPriborPort() : FPort(std::make_unique<QSerialPort>()) {
  // Limits Qt's own buffer of unread bytes to the same size as the driver's input queue.
  FPort->setReadBufferSize(InputQueueSize);
  QObject::connect(FPort.get(), &QSerialPort::readyRead, [this] {
    if (onReadyRead) onReadyRead();
  });
  // A device that vanished (unplugged adapter, closed pseudo-terminal) closes the port: the link then
  // reports itself not connected instead of being woken by the dead line again and again.
  QObject::connect(FPort.get(), &QSerialPort::errorOccurred, [this](QSerialPort::SerialPortError e) {
    // (A pseudo-terminal whose other end closed reports a read error on every wake-up.)
    if ((e == QSerialPort::ResourceError || e == QSerialPort::ReadError) && FPort->isOpen()) {
      // Only an error that arrives while the port is open closes it, so onLineLost fires once per
      // loss and not for errors raised after the close.
      FPort->close();
      if (onLineLost) onLineLost();
    }
  });
}

TQtSerialPriborPort::~TQtSerialPriborPort() {
  if (FPort->isOpen()) FPort->close();
}

TPortSettings TQtSerialPriborPort::settings() const { return FSettings; }

void TQtSerialPriborPort::setSettings(const TPortSettings &settings) {
  FSettings = settings;
  // A closed port only stores the settings; open applies them after it sets the name.
  if (FPort->isOpen()) applyLineSettings();
}

void TQtSerialPriborPort::applyLineSettings() {
  FPort->setBaudRate(FSettings.baudRate);
  // Widths out of range are pulled into 5..8: 9 becomes eight bits and 4 becomes five.
  FPort->setDataBits(QSerialPort::DataBits(std::clamp(FSettings.dataBits, 5, 8)));
  // Any stop-bit value other than 2 or 3 means one stop bit.
  FPort->setStopBits(FSettings.stopBits == 2   ? QSerialPort::TwoStop
                     : FSettings.stopBits == 3 ? QSerialPort::OneAndHalfStop
                                               : QSerialPort::OneStop);
  switch (FSettings.parity) {
    case 'E': FPort->setParity(QSerialPort::EvenParity); break;
    case 'O': FPort->setParity(QSerialPort::OddParity); break;
    case 'S': FPort->setParity(QSerialPort::SpaceParity); break;
    case 'M': FPort->setParity(QSerialPort::MarkParity); break;
    default: FPort->setParity(QSerialPort::NoParity); break;
  }
  FPort->setFlowControl(FSettings.flowControl == 'H'   ? QSerialPort::HardwareControl
                        : FSettings.flowControl == 'S' ? QSerialPort::SoftwareControl
                                                       : QSerialPort::NoFlowControl);
  // Both lines are forced inactive only without hardware handshake; with 'H' they keep whatever
  // state the port gave them.
  if (FSettings.flowControl != 'H') {
    // DTR and RTS inactive. A pseudo-terminal has no modem lines: the refusal is not an error.
    FPort->setDataTerminalReady(false);
    FPort->setRequestToSend(false);
    // Clears the error that a refused line change leaves behind, so it does not show up in later
    // errorString reads.
    FPort->clearError();
  }
}

bool TQtSerialPriborPort::open(QString &errorText) {
  // The port is closed first so that an open with a changed portName reopens the new device.
  if (FPort->isOpen()) FPort->close();
  FPort->setPortName(FSettings.portName);
  FOpenError = TPortOpenError::None;
  if (!FPort->open(QIODevice::ReadWrite)) {
    errorText = FPort->errorString();
    switch (FPort->error()) {
      case QSerialPort::DeviceNotFoundError: FOpenError = TPortOpenError::NotFound; break;
      case QSerialPort::PermissionError: FOpenError = TPortOpenError::Permission; break;
      default: FOpenError = TPortOpenError::Other; break;
    }
    // The reason is already copied into errorText and FOpenError; clearing it keeps this failure
    // out of the next call's error state.
    FPort->clearError();
    return false;
  }
  applyLineSettings();
  return true;
}

void TQtSerialPriborPort::close() {
  if (FPort->isOpen()) FPort->close();
}

bool TQtSerialPriborPort::isOpen() const { return FPort->isOpen(); }

void TQtSerialPriborPort::clear() {
  if (FPort->isOpen()) FPort->clear(QSerialPort::AllDirections);
}

bool TQtSerialPriborPort::write(const QByteArray &bytes, QString &errorText) {
  if (!FPort->isOpen()) {
    errorText = QStringLiteral("port closed");
    return false;
  }
  const qint64 n = FPort->write(bytes);
  // A short write counts as a failure just as -1 does.
  if (n != bytes.size()) {
    errorText = FPort->errorString();
    FPort->clearError();
    return false;
  }
  // Pushes the bytes toward the driver now instead of waiting for the event loop.
  FPort->flush();
  return true;
}

QByteArray TQtSerialPriborPort::readAll() { return FPort->readAll(); }

QStringList TQtSerialPriborPort::AvailablePorts() {
  QStringList names;
  for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts()) names << info.portName();
  // This is plain case-insensitive text order, not numeric order: COM10 sorts before COM3.
  std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
    return QString::compare(a, b, Qt::CaseInsensitive) < 0;
  });
  return names;
}

QList<TSystemPortInfo> TQtSerialPriborPort::SystemPortInfos() {
  QList<TSystemPortInfo> ports;
  for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts()) {
    TSystemPortInfo p;
    p.name = info.portName();
    p.location = info.systemLocation();
    p.description = info.description();
    p.manufacturer = info.manufacturer();
    p.serialNumber = info.serialNumber();
    if (info.hasVendorIdentifier()) p.vendorId = info.vendorIdentifier();
    if (info.hasProductIdentifier()) p.productId = info.productIdentifier();
    ports << p;
  }
  std::sort(ports.begin(), ports.end(), [](const TSystemPortInfo &a, const TSystemPortInfo &b) {
    return QString::compare(a.name, b.name, Qt::CaseInsensitive) < 0;
  });
  return ports;
}

QString TQtSerialPriborPort::SystemLocation(const QString &name) {
  if (name.isEmpty()) return name;
  for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
    if (info.portName() == name) return info.systemLocation();
      // A name the system does not list is opened the way the serial-port layer opens it.
#if defined(Q_OS_WIN)
  return name.startsWith(QLatin1String("\\\\.\\")) ? name : QStringLiteral("\\\\.\\") + name;
#else
  // A name without a slash is a bare name, so ttyS5 becomes /dev/ttyS5, while /dev/pts/3 is kept
  // as it is.
  return name.contains(QLatin1Char('/')) ? name : QStringLiteral("/dev/") + name;
#endif
}
