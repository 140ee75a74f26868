// Runs sarvo-device-emulator on a pseudo-terminal for a test, in a temporary folder of its own.
#pragma once

#include "engine/MeasText.h"

#include <QDir>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

class TEmulatorProcess {
public:
  explicit TEmulatorProcess(const QStringList &extraArgs = {});
  ~TEmulatorProcess();

  bool started() const { return !FSlave.isEmpty(); }
  QString link() const { return FDir.filePath("tty"); }  // symlink to the port
  QString slave() const { return FSlave; }               // the pseudo-terminal itself
  QString dir() const { return FDir.path(); }
  QString errors();  // what the emulator wrote on stderr

  void pressStartBySignal();
  void pressStartByFifo();
  // The samples of measurement n (1 on) as the emulator sent them.
  TSignalArray sent(int n) const;

  // A program of the build folder (the emulator, the command-line tools).
  static QString binary(const QString &name);

private:
  QTemporaryDir FDir;
  QProcess FProc;
  QString FSlave;
};
