// TPriborPort over Qt SerialPort, with the device's line settings (115200 8N1, no handshake).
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
