// The emulated device: answers the protocol's commands on the master end of a pseudo-terminal.
#pragma once

#include "tools/device-emulator/EmulatorSignals.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <deque>
#include <optional>
#include <random>

class TPseudoTerminal;

enum class TFault { None, Silent, Stall, ShortStatus, SilentFunc, Garbage };

struct TEmulatorOptions {
  bool console = false;          // older variant: two-byte address, 4105-byte blocks
  bool realtime = false;         // pace everything at 115200 bit/s (11520 bytes per second)
  uint32_t serial = 0x21003039;  // the four serial bytes (the high nibble is the identifier)
  uint8_t iapVers = 3;
  uint8_t schemeVers = 2;
  uint8_t mainVers = 7;
  std::optional<std::pair<uint8_t, uint8_t>> fixedFunc;  // ResOrgan (byte 7), ResNos (byte 6)
  TFault fault = TFault::None;
  int gapMs = 100;        // pause between garbage and the answers around it, and after data
  int dataDelayMs = 300;  // pause between the data-follows answer and the data (2048 samples' time)
  QString recordDir;      // each measurement sent is written there as meas-NNN.brt2
  bool verbose = false;
};

class TDeviceEmulator : public QObject {
  Q_OBJECT
public:
  TDeviceEmulator(TPseudoTerminal &pty, TEmulatorSignals &signalSource, const TEmulatorOptions &options,
                  QObject *parent = nullptr);

  // The device's start button: a status-5 answer.
  void StartRequest();

  // The device-function rule without fixed values: ResOrgan = sum of the payload bytes mod 3,
  // ResNos = exclusive or of the payload bytes mod 3.
  static std::pair<uint8_t, uint8_t> FuncResult(const QByteArray &payload);

private:
  enum class TSegmentKind { Answer, Data, Garbage };
  struct Segment {
    QByteArray bytes;
    TSegmentKind kind = TSegmentKind::Answer;
  };
  void onReceived(const QByteArray &bytes);
  void parseFrames(bool idle);
  void handleFrame(uint8_t command, const QByteArray &data);
  QByteArray addressBytes() const;
  QByteArray answer(uint8_t command, const QByteArray &payload) const;
  QByteArray measAnswer(uint8_t status) const;
  QByteArray garbage();
  void sendAnswer(const QByteArray &frame, bool dataFollow = false);
  void sendMeasurement();
  void enqueue(const QByteArray &bytes, TSegmentKind kind);
  void pump();
  void log(const QString &text) const;

  TPseudoTerminal &FPty;
  TEmulatorSignals &FSignals;
  TEmulatorOptions FOpt;
  QByteArray FIn;
  QTimer FIdle;  // a frame of unknown length ends when the line is idle
  uint16_t FPeriod = 1526;
  uint16_t FPoints = 0;  // 65536 cut to 16 bits
  std::deque<Segment> FOut;
  qint64 FSegmentPos = 0;
  TSegmentKind FLastKind = TSegmentKind::Answer;
  QTimer FPump;
  QElapsedTimer FClock;
  qint64 FLastWriteEnd = 0;
  qint64 FPaceStart = 0;
  qint64 FPacedBytes = 0;
  uint32_t FMeasCount = 0;
  std::mt19937 FRng{12345};
};
