// TDeviceEmulator: the emulated device; answers the protocol's commands on the master end of a
// pseudo-terminal.
//
// Frames from the PC: 5A, address (4 bytes; 2 with the console variant), command, data, checksum
// (sum mod 256). Commands 1 and 17 have fixed lengths (0 and 10 data bytes); a frame of any other
// command ends when the line has been idle for 20 ms. Frames with a bad checksum are dropped (the
// search resumes one byte later); frames not addressed to the device are ignored: command 1 must
// carry F0 00 00 00 (console F0 00), every other command the serial bytes (console: the last two).
//
//   command              answer
//   1 identity           5A serial(4) 01 00 IAP scheme main checksum (11 bytes). Console:
//                        5A serial(2) 01 (scheme << 4 | main & 0F) checksum (6 bytes)
//   17 mode 0            status 0 with the stored period and points
//   17 mode 1            stores period and points; status 1
//   17 mode 2            status 2, a pause (dataDelayMs), then the measurement's data
//   17 other mode        status = mode
//   19 device function   5A serial(4) 13 ResNos ResOrgan checksum (9 bytes)
//
// A measuring-control answer is 5A, address, 11 and the ten parameter bytes with byte 0 replaced by
// the status (mode byte, 5 zero bytes, period, points, low bytes first), then the checksum: 17 bytes
// (console 15). The console variant reports the number of points less one (65536 -> FF FF, read as
// 65535 + 1). The start button (StartRequest) sends a measuring-control answer with status 5.
//
// Data of one measurement: 32 blocks, each 5A, address, 12 (the data-block command), the block's
// first sample index as a 32-bit little-endian number, 2048 samples (16 bits, low byte first), the
// checksum of the block: 4107 bytes (console 4105), 131424 bytes in all (console 131360). 65536
// samples are always sent; the points sent with mode 1 are only reported back. The blocks follow one
// another without a pause. The start button pressed while a measurement's data go out sends its
// start request after the block in progress, between two blocks, as the device does; so does
// startInData for the measurement it names (between blocks 16 and 17).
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

// Fault modes, and what the link sees:
//   Silent       reads, never answers: no identity; a measurement fails by the 5000 ms watchdog
//   Stall        the data stop half-way (65712 bytes): the measurement fails by the watchdog
//   ShortStatus  every measuring-control answer one byte short (16 bytes; console 14): no
//                data-follows, the measurement fails by the watchdog
//   SilentFunc   no device-function answers: DeviceFuncion false after 5000 ms
//   Garbage      7-40 random bytes after every answer but the data-follows one, with a pause
//                (gapMs) on either side; garbage never starts with 5A and never has 1, 17 or 19
//                where the command is read: everything works as without it
//   Foreign      every frame is answered with such random bytes only: another kind of device on
//                the port, or a line at the wrong speed
//   ShortIdentity  the identity answer one byte short (10 bytes; console 5): never identified
// (Flat and saturated signals are signal shapes, TSignalShape.)
enum class TFault { None, Silent, Stall, ShortStatus, SilentFunc, Garbage, Foreign, ShortIdentity };

struct TEmulatorOptions {
  bool console = false;          // older variant: two-byte address, 4105-byte blocks
  bool realtime = false;         // pace everything at 115200 bit/s (11520 bytes per second)
  uint32_t serial = 0x21003039;  // the four serial bytes (the high nibble is the identifier)
  uint8_t iapVers = 3;
  uint8_t schemeVers = 2;
  uint8_t mainVers = 7;
  std::optional<std::pair<uint8_t, uint8_t>> fixedFunc;  // ResOrgan (byte 7), ResNos (byte 6)
  TFault fault = TFault::None;
  int gapMs = 100;           // pause between garbage and the answers around it, and after data
  int dataDelayMs = 300;     // pause between the data-follows answer and the data (2048 samples' time)
  QString recordDir;         // each measurement sent is written there as meas-NNN.brt2
  uint32_t startInData = 0;  // measurement (1 on) whose data carry a start request mid-way; 0 none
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
    bool firstBlock = false;  // the first data block of a measurement waits dataDelayMs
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
  void enqueue(const QByteArray &bytes, TSegmentKind kind, bool firstBlock = false);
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
