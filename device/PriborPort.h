// The byte stream the device link talks to: open by name, write, read what is waiting, a receive callback.
// The serial-port implementation is TQtSerialPriborPort; tests use an in-process fake or a pseudo-terminal.
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

// Line settings of a port (what the setup dialog edits).
struct TPortSettings {
  QString portName;
  qint32 baudRate = 115200;
  int dataBits = 8;        // 5 .. 8
  int stopBits = 1;        // 1, 2 (3 = one and a half)
  char parity = 'N';       // N, E, O, S (space), M (mark)
  char flowControl = 'N';  // N none, H RTS/CTS, S XON/XOFF
};

// Why an open failed, as far as the port layer can tell.
enum class TPortOpenError {
  None,
  NotFound,    // no such port
  Permission,  // refused: no right to it, or held by another program
  Other,
};

class TPriborPort {
public:
  virtual ~TPriborPort() = default;

  virtual TPortSettings settings() const = 0;
  // Takes effect at the next open (the name) or at once (the line settings of an open port).
  virtual void setSettings(const TPortSettings &settings) = 0;

  // Opens the port named in the settings; false with a reason in errorText.
  virtual bool open(QString &errorText) = 0;
  // The kind of the last failed open (Other when the port layer cannot tell).
  virtual TPortOpenError lastOpenError() const { return TPortOpenError::Other; }
  virtual void close() = 0;
  virtual bool isOpen() const = 0;
  // Empties the input and output queues.
  virtual void clear() = 0;
  // Writes the bytes in one piece; false with a reason when the port refuses them.
  virtual bool write(const QByteArray &bytes, QString &errorText) = 0;
  // Everything waiting in the input queue.
  virtual QByteArray readAll() = 0;

  // Called on the owner's thread whenever bytes have arrived.
  std::function<void()> onReadyRead;
  // Called on the owner's thread when the port closed itself because its line died (an unplugged
  // adapter, a closed pseudo-terminal).
  std::function<void()> onLineLost;
};
