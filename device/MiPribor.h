// TPribor: the one device object; owns the port, speaks the device's framed protocol, finds the device,
// runs raw measurements and the device function.
//
// How the link behaves:
// - Every wait (Meas, DeviceFuncion, the 200 ms probe, the 300 ms pause) runs a local event loop that
//   ends on a condition or a deadline; nothing spins. Deadlines: 5000 ms link watchdog in Meas
//   (restarted by every data chunk), 5000 ms for the device function, 200 ms for the identity answer
//   of a probe.
// - The receive handler reads everything waiting in the port (at most the 4400-byte input queue) and
//   interprets the chunk as a whole by its byte 5. Nothing is reassembled across chunks.
// - While a measurement's data are being collected, every chunk is data: nothing in it is taken for an
//   identity or device-function answer. The one exception is the start request the device sends when
//   its button is pressed mid-test: a whole start-request frame at a block boundary of the stream
//   (PriborProtocol.h) is taken out of the data and emitted as startRequested, so the measurement
//   stays whole. Bytes at a boundary that may begin such a frame wait for the next chunk. The data that
//   follow a data-follows answer nobody waits for (the measurement was stopped before), and the rest of a
//   measurement that ended early (stopped, or the watchdog fired), are read and dropped; after a pause of
//   5000 ms, a reopening of the port or the next measurement the link interprets answers again.
// - A port whose line dies (read or resource error: an unplugged adapter, a closed pseudo-terminal)
//   is closed, so Connected() turns false and nothing keeps waking the event loop; linkLost tells
//   the window layer.
// - A search that finds no device (AutoConnect false) leaves the port closed and named as the
//   remembered port it was given, not as the last port it tried.
// - A device-function answer needs its bytes 6 and 7 (8 bytes at least); a shorter one is ignored.
// - The device's start request (status 5) is the signal startRequested; the window layer hands it to
//   the active window. A data chunk of more than 1024 bytes emits measProgress. Both are posted
//   (queued to the event loop), like the window messages they stand for: a handler may run a whole
//   measuring session, which it could not from inside the port's receive notification.
// - Messages of a failed measurement go through the dialog service (MsgLinkLost, MsgSendError).
// - SetTraceFile(path) writes every frame sent (TX) and every chunk received (RX) as hex with the
//   time of day, one line each.
// - A probe opens the name up to its first blank (a list entry may carry a description after it);
//   a remembered port may also be a full device path (a pseudo-terminal or a symbolic link to one,
//   as the emulator makes).
#pragma once

#include "device/PriborPort.h"
#include "engine/DeviceFunction.h"

#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

class TPortSettingsEditor;

// Raised by Init when the port cannot be opened (the port layer's reason as text).
class EPriborPortError : public std::runtime_error {
public:
  explicit EPriborPortError(const QString &text) : std::runtime_error(text.toStdString()), FText(text) {}
  QString text() const { return FText; }

private:
  QString FText;
};

class TPribor : public QObject, public IDeviceFunction {
  Q_OBJECT
public:
  using TPortFactory = std::function<std::unique_ptr<TPriborPort>()>;
  using TPortLister = std::function<QStringList()>;

  // The messages of a failed measurement (caption "Ошибка!", error kind, OK).
  static const QString MsgLinkLost;   // no data for more than 5000 ms
  static const QString MsgSendError;  // the start of a measurement could not be sent

  static constexpr int MeasWatchdogMs = 5000;
  static constexpr int DeviceFunctionTimeoutMs = 5000;
  static constexpr int ParamsDelayMs = 300;
  static constexpr int ProbeDelayMs = 200;

  // Serial ports of the system (Qt SerialPort).
  explicit TPribor(QObject *parent = nullptr);
  // Ports made by factory; lister gives the system's port names for AutoConnect.
  TPribor(TPortFactory factory, TPortLister lister, QObject *parent = nullptr);
  ~TPribor() override;

  // Closes the port, names it numPort, opens it, clears its queues and sends the identity request.
  // Throws EPriborPortError when the port cannot be opened.
  void Init(const QString &numPort);
  // Shows the port setup dialog for the port (closed meanwhile, so that the dialog's check of the
  // link can open it), then Init with the port name now set (may throw). Cancelled, it changes
  // nothing: a port that was open is opened again, a closed one stays closed.
  void ShowSetupDialog(TPortSettingsEditor &editor);
  // One raw measurement: the 131424 data bytes when all arrived (MeasResult true); after StopMeasing
  // the bytes collected so far (MeasResult true); empty with MeasResult false after a link failure or
  // a send error, whose message has been shown through the dialog service.
  std::vector<uint8_t> Meas(int32_t points, int32_t period);
  bool MeasResult() const { return FMeasResult; }
  QString GetComPort() const;
  // Ends the wait inside Meas at its next turn.
  void StopMeasing();
  // Finds the port with the device; on success Port holds it.
  bool AutoConnect(QString &Port);
  // Command 19 with Data; waits up to 5000 ms. Res1 = answer byte 7 (ResOrgan), Res2 = byte 6 (ResNos).
  bool DeviceFuncion(const std::vector<uint8_t> &Data, uint8_t &Res1, uint8_t &Res2) override;
  bool Connected() const override;

  // Identity of the device (0 until an identity answer arrived).
  uint8_t Id() const { return FId; }
  uint32_t SN() const { return FSN; }
  uint32_t SNData() const { return FSNData; }
  uint8_t IAPVers() const { return FIAPVers; }
  uint8_t SchemeVers() const { return FSchemeVers; }
  uint8_t MainVers() const { return FMainVers; }
  bool Measing() const { return measing; }

  // Traces every frame sent and every chunk received (hex, with times) into the file; empty stops.
  bool SetTraceFile(const QString &path);

  // The name ProbePort opens: the given name up to its first blank.
  static QString CutPortName(const QString &name);

Q_SIGNALS:
  // The device asks for a test (its start button; status 5). The window layer hands it to the active
  // window. Like measProgress it is posted: it arrives from the event loop after the receive handler
  // has returned, so a handler may run a whole measuring session.
  void startRequested();
  // A data chunk of more than 1024 bytes arrived during a measurement.
  void measProgress();
  // Something the waits look at changed (answer, data, stop).
  void stateChanged();
  // The port closed itself because its line died (posted, like startRequested).
  void linkLost();

private:
  void CreatePort();
  // Writes one frame; nothing when the port is closed. Throws EPriborPortError when the write fails.
  void SendCommand(uint8_t command, const std::vector<uint8_t> &data);
  void ComPortRxChar();
  void ParseAnswer(int count);
  // Appends a data chunk to the measurement (or counts it, when the stream is dropped), taking out
  // a start request found at a block boundary.
  void CollectData(const uint8_t *chunk, size_t count);
  bool ProbePort(const QString &name);
  // Runs the event loop until done() or expired() holds; true when done() holds.
  bool WaitUntil(const std::function<bool()> &done, const std::function<bool()> &expired);
  // Waits while a dropped stream still comes in (see FDiscardingData), so that no answer to what
  // is asked next arrives in one chunk with its tail and is taken for data.
  void AwaitDroppedStream();
  qint64 Tick() const { return FClock.elapsed(); }
  void Trace(const char *direction, const uint8_t *bytes, size_t count);
  // Emits the signal from the event loop, after the current handler.
  void Post(void (TPribor::*signal)());

  uint8_t FId = 0;
  uint32_t FSN = 0;
  uint32_t FSNData = 0;
  uint8_t FIAPVers = 0;
  uint8_t FSchemeVers = 0;
  uint8_t FMainVers = 0;
  std::unique_ptr<TPriborPort> ComPort;
  std::vector<uint8_t> COM_RX_buffer;
  bool measing = false;
  bool FDataMarker = false;
  std::vector<uint8_t> measData;
  int32_t currentMeasByte = 0;
  uint8_t FFuncRes1 = 0;
  uint8_t FFuncRes2 = 0;
  bool FFuncDone = false;
  qint64 FLastDataInTime = 0;
  bool FMeasResult = false;

  // The data stream of a measurement that ended early (stopped or failed), or that follows a
  // data-follows answer nobody waits for, is read to its end and dropped; a chunk after a pause of
  // the link watchdog's length is an answer again.
  bool FDiscardingData = false;
  // The bytes at a block boundary that may begin a start request, held for the next chunk.
  std::vector<uint8_t> FBoundaryCarry;

  TPortFactory FFactory;
  TPortLister FLister;
  QElapsedTimer FClock;
  std::unique_ptr<QFile> FTrace;
};
