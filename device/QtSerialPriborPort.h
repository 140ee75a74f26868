// TQtSerialPriborPort: TPriborPort over Qt SerialPort, with the device's line settings (115200 8N1,
// no handshake). DTR and RTS are set inactive where the port has modem lines; a pseudo-terminal has
// none, and the refusal is not an error. Qt SerialPort stays inside device/: the other layers take
// the port list from AvailablePorts.
#pragma once

#include "device/PriborPort.h"

#include <QStringList>
#include <memory>

class QSerialPort;

class TQtSerialPriborPort : public TPriborPort {
public:
  TQtSerialPriborPort();
  ~TQtSerialPriborPort() override;

  TPortSettings settings() const override;
  void setSettings(const TPortSettings &settings) override;
  bool open(QString &errorText) override;
  void close() override;
  bool isOpen() const override;
  void clear() override;
  bool write(const QByteArray &bytes, QString &errorText) override;
  QByteArray readAll() override;

  // The system's serial ports (Qt's enumeration), sorted as text without regard to case.
  static QStringList AvailablePorts();

private:
  void applyLineSettings();
  std::unique_ptr<QSerialPort> FPort;
  TPortSettings FSettings;
};
