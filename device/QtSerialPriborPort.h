// TQtSerialPriborPort: TPriborPort over Qt SerialPort, with the device's line settings (115200 8N1,
// no handshake). DTR and RTS are set inactive where the port has modem lines; a pseudo-terminal has
// none, and the refusal is not an error. Qt SerialPort stays inside device/: the other layers take
// the port list from AvailablePorts.
#pragma once

#include "device/PriborPort.h"

#include <QList>
#include <QStringList>
#include <memory>

// One serial port as the system describes it (the diagnosis's port list).
struct TSystemPortInfo {
  QString name;      // ttyUSB0, COM3
  QString location;  // /dev/ttyUSB0, \\.\COM3
  QString description;
  QString manufacturer;
  QString serialNumber;
  int vendorId = -1;  // -1: not known
  int productId = -1;
};

class QSerialPort;

class TQtSerialPriborPort : public TPriborPort {
public:
  TQtSerialPriborPort();
  ~TQtSerialPriborPort() override;

  TPortSettings settings() const override;
  void setSettings(const TPortSettings &settings) override;
  bool open(QString &errorText) override;
  TPortOpenError lastOpenError() const override { return FOpenError; }
  void close() override;
  bool isOpen() const override;
  void clear() override;
  bool write(const QByteArray &bytes, QString &errorText) override;
  QByteArray readAll() override;

  // The system's serial ports (Qt's enumeration), sorted as text without regard to case.
  static QStringList AvailablePorts();
  // What the system tells about each of them, in the same order.
  static QList<TSystemPortInfo> SystemPortInfos();
  // The device path a port name stands for: a name the system lists becomes its system location
  // (ttyUSB0 -> /dev/ttyUSB0, COM3 -> \\.\COM3); a path is kept.
  static QString SystemLocation(const QString &name);

private:
  void applyLineSettings();
  std::unique_ptr<QSerialPort> FPort;
  TPortSettings FSettings;
  TPortOpenError FOpenError = TPortOpenError::None;
};
