// TConsoleLink: the engineering window's own port to the device, speaking the older protocol variant
// (ConsoleProtocol.h). It is not the program's device object TPribor and never shares its state.
//
// How the link behaves:
// - The port runs at 115200 bit/s, 8 data bits, no parity, 1 stop bit, no handshake (DTR and RTS off).
//   A port that cannot be opened leaves the link closed; commands are then not sent (false).
// - Every frame sent is also given as hex text ("5A F0 00 01 4B ", signal frameSent).
// - The receive handler reads everything waiting and handles it in pieces of at most 16384 bytes
//   (the receive buffer). Each piece is reported (chunkReceived) and then either collected as data
//   or interpreted as an answer as a whole:
//   - while data are collected (dataMarker) every byte is data; every whole block of 4105 bytes
//     advances the progress (32 steps a measurement, however the line cuts the stream into pieces);
//     when 131360 bytes are collected the collection ends
//     (measurementComplete) and any further bytes of that piece are dropped. An answer arriving
//     then is lost, a start request too.
//   - otherwise a piece of at least 5 bytes that starts with 5A is an answer (ConsoleProtocol.h):
//     identity → SN, SN_txt, V_soft, V_scheme, SN_H, SN_L; parameters → Period, Points (reported
//     number + 1); data follow → a new collection; progress; data marker → collection on; start
//     request → startRequested, posted to the event loop (its handler may start a whole series).
//     Answers that arrive together in one piece (the parameters' answer and the data-follows answer of
//     a start sent right after them) are each interpreted in turn; bytes after a data-follows answer
//     in its piece are the measurement's first data.
// - A port whose line dies (an unplugged adapter, a closed pseudo-terminal) is closed by the port
//   layer; IsOpen() then turns false.
#pragma once

#include "device/PriborPort.h"

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TConsoleLink : public QObject {
  Q_OBJECT
public:
  using TPortFactory = std::function<std::unique_ptr<TPriborPort>()>;

  // Serial ports of the system (Qt SerialPort).
  explicit TConsoleLink(QObject *parent = nullptr);
  // Ports made by factory (tests).
  explicit TConsoleLink(TPortFactory factory, QObject *parent = nullptr);
  ~TConsoleLink() override;

  // The port's line settings and name (the setup dialog edits them; they take effect at Open).
  TPortSettings PortSettings() const;
  void SetPortSettings(const TPortSettings &settings);
  QString PortName() const;
  // Names the port and opens it; false with the port layer's reason in LastError().
  bool Open(const QString &portName);
  // Opens the port with the settings as they are.
  bool OpenPort();
  void Close();
  bool IsOpen() const;
  QString LastError() const { return FLastError; }
  // "Инициализация": when the port is open it is opened again, its queues are cleared, the collection
  // state is reset and the identity request is sent. False when the port is not open (or cannot be
  // reopened).
  bool Reinit();

  // One frame of the older layout (fspSendCommandDev); false when the port is closed or refuses it.
  bool fspSendCommandDev(uint8_t command, uint8_t subByte, const std::vector<uint8_t> &data);
  bool RequestIdentity();                    // command 1
  bool ReadParams();                         // command 17, ten zero bytes
  bool WriteParams(int period, int points);  // command 17, mode 1
  bool StartMeasurement();                   // command 17, mode 2 with Period and Points

  // Forgets any collection in progress (dataMarker off, no bytes).
  void ResetCollection();
  // The collected bytes of the last measurement (the list is handed over and emptied).
  std::vector<uint8_t> TakeMeasData();

  // The console's state, as the window shows it.
  uint8_t SN = 0;
  uint8_t SN_txt = 0;
  uint8_t V_soft = 0;
  uint8_t V_scheme = 0;
  uint8_t SN_H = 0;
  uint8_t SN_L = 0;
  int Period = 100;    // sampling period sent with the start command
  int Points = 65536;  // samples per measurement
  QString Str_hex;     // hex dump of the last frame sent
  int rx_byte_num = 0;
  int num_recieve_byte = 0;
  bool dataMarker = false;
  int currentMeasByte = 0;

Q_SIGNALS:
  void frameSent(const QString &hex);
  void chunkReceived(int count);
  void identityReceived();
  void paramsReceived();
  // A data-follows answer: a new measurement's data begin.
  void dataFollows();
  // A data chunk arrived (also the first bytes after a data-follows answer).
  void dataReceived();
  // The series' progress advances by one (a whole data block collected, or status 3).
  void progressStep();
  // 131360 data bytes are collected: TakeMeasData() holds them.
  void measurementComplete();
  // The device's start request (status 5), posted.
  void startRequested();

private:
  void CreatePort();
  void ComPort1RxChar();
  void HandlePiece(const uint8_t *bytes, size_t count);
  void CollectData(const uint8_t *bytes, size_t count);
  void Data_Processing(const uint8_t *bytes, size_t count);

  TPortFactory FFactory;
  std::unique_ptr<TPriborPort> ComPort1;
  std::vector<uint8_t> measData;
  QString FLastError;
};
