// TPseudoTerminal: a pseudo-terminal pair for the emulated device (POSIX posix_openpt): the master end
// is the device, the slave end the port.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QSocketNotifier;

class TPseudoTerminal : public QObject {
  Q_OBJECT
public:
  explicit TPseudoTerminal(QObject *parent = nullptr);
  ~TPseudoTerminal() override;

  // Opens the pair (raw line settings); false with a reason in errorText.
  bool open(QString &errorText);
  QString slavePath() const { return FSlavePath; }

  // Writes what the master end accepts without blocking; returns the count (0 when full, -1 on error).
  qint64 writeSome(const char *data, qint64 size);
  // Calls back (writable signal) once the master end accepts bytes again.
  void watchWritable();

Q_SIGNALS:
  void received(const QByteArray &bytes);
  void writable();

private:
  void readMaster();
  int FMaster = -1;
  int FSlaveKeep = -1;  // held open so the pair survives a client closing its end
  QString FSlavePath;
  QSocketNotifier *FReadNotifier = nullptr;
  QSocketNotifier *FWriteNotifier = nullptr;
};
