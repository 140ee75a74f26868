// An in-process port for the link's unit tests: records what is written, delivers chunks on demand.
#pragma once

#include "device/PriborPort.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QTimer>
#include <functional>
#include <vector>

class TFakePriborPort : public TPriborPort {
public:
  // Names that cannot be opened; every other name opens.
  QSet<QString> refused;
  // Answers a written frame (as the device would); the chunks it returns arrive one by one.
  std::function<QList<QByteArray>(const QByteArray &frame)> device;
  QList<QByteArray> written;
  QStringList opened;  // every name opened, in order
  bool failWrites = false;

  TPortSettings settings() const override { return FSettings; }
  void setSettings(const TPortSettings &s) override { FSettings = s; }
  bool open(QString &errorText) override {
    if (refused.contains(FSettings.portName)) {
      errorText = QStringLiteral("no such port");
      FOpen = false;
      return false;
    }
    opened << FSettings.portName;
    FOpen = true;
    return true;
  }
  void close() override { FOpen = false; }
  bool isOpen() const override { return FOpen; }
  void clear() override { FPending.clear(); }
  bool write(const QByteArray &bytes, QString &errorText) override {
    if (failWrites) {
      errorText = QStringLiteral("write failed");
      return false;
    }
    written << bytes;
    if (device) {
      const QList<QByteArray> chunks = device(bytes);
      int delay = 1;
      for (const QByteArray &c : chunks) QTimer::singleShot(delay++, [this, c] { deliver(c); });
    }
    return true;
  }
  QByteArray readAll() override {
    QByteArray b = FPending;
    FPending.clear();
    return b;
  }

  // One chunk arrives now (one receive event).
  void deliver(const QByteArray &chunk) {
    if (!FOpen) return;
    FPending = chunk;
    if (onReadyRead) onReadyRead();
  }

private:
  TPortSettings FSettings;
  bool FOpen = false;
  QByteArray FPending;
};
