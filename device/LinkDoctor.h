// TLinkDoctor: checks every port the device could be on (the remembered one first, then the
// system's) and tells for each why the device is or is not there (TLinkDiagnosis).
//
// How a check runs:
// - Each port is checked on a thread of its own, up to MaxParallel at once, so ports that do not
//   answer cost their deadline together, not one after another; the caller's thread only collects
//   the verdicts (portChecked as each arrives, finished at the end) and never waits on a port.
// - One port: is the device file there, may this user open it (PortAccess), who holds it; open it
//   with the line settings given (the device's 115200 8N1 by default); send the identity request and
//   wait up to the identity deadline (a non-answer that stops for SettleMs ends the wait early);
//   on an identity answer, one device-function exchange with 456 zero bytes, as the analysis sends,
//   timed from frame to answer, up to the function deadline; close the port.
// - A port whose check has not ended by identity + function deadline + the slack (PortSlackMs) is reported as
//   Hung; its thread is left to end on its own and its findings are dropped.
// - Every frame sent and chunk received is kept in the port's trace, with its time.
// - When the doctor goes during a check, the checks still running end their waits at once and
//   close their ports (a port that hangs in the system is left to its thread).
// - The doctor only reads: it opens ports for its own exchange and closes them, and it never
//   writes the remembered port anywhere.
#pragma once

#include "device/LinkDiagnosis.h"
#include "device/PriborPort.h"

#include <QElapsedTimer>
#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QThread;
struct TProbeJob;

class TLinkDoctor : public QObject {
  Q_OBJECT
public:
  using TPortFactory = std::function<std::unique_ptr<TPriborPort>()>;

  static constexpr int IdentityTimeoutMs = 1000;
  static constexpr int FunctionTimeoutMs = 5000;  // the link's own deadline for the device function
  static constexpr int SettleMs = 50;
  static constexpr int FunctionPayloadSize = 456;
  static constexpr int MaxParallel = 16;
  static constexpr int PortSlackMs = 2000;

  // Ports of the system (Qt SerialPort).
  explicit TLinkDoctor(QObject *parent = nullptr);
  explicit TLinkDoctor(TPortFactory factory, QObject *parent = nullptr);
  ~TLinkDoctor() override;

  // The line settings every port is opened with (the name in them is not used).
  void SetLineSettings(const TPortSettings &settings) { FLine = settings; }
  void SetIdentityTimeout(int ms) { FIdentityTimeoutMs = ms; }
  void SetFunctionTimeout(int ms) { FFunctionTimeoutMs = ms; }
  void SetSlack(int ms) { FSlackMs = ms; }

  // Starts the check of the remembered port (when not empty) and of the system's ports (a port
  // that is the remembered one is checked once); returns at once. Not while running.
  void Start(const QString &remembered, const QStringList &systemPorts);
  bool Running() const { return FRunning; }
  // Start, then the event loop runs until the check has finished.
  const TLinkDiagnosis &Run(const QString &remembered, const QStringList &systemPorts);
  // The findings so far; whole after finished.
  const TLinkDiagnosis &Diagnosis() const { return FDiagnosis; }
  // The verdict of Diagnosis().ports[index] is known.
  bool PortChecked(int index) const {
    return index >= 0 && size_t(index) < FReported.size() && FReported[size_t(index)];
  }

Q_SIGNALS:
  // The verdict of Diagnosis().ports[index] is known.
  void portChecked(int index);
  void finished();

private:
  void StartNext();
  void PortDone(int index, const TPortDiagnosis &port);
  void Abandon(int index);

  TPortFactory FFactory;
  TPortSettings FLine;
  int FIdentityTimeoutMs = IdentityTimeoutMs;
  int FFunctionTimeoutMs = FunctionTimeoutMs;
  int FSlackMs = PortSlackMs;
  TLinkDiagnosis FDiagnosis;
  std::vector<bool> FReported;
  std::vector<std::shared_ptr<TProbeJob>> FJobs;
  std::vector<std::pair<QThread *, std::shared_ptr<TProbeJob>>> FThreads;
  int FNext = 0;
  int FActive = 0;
  int FReportedCount = 0;
  bool FRunning = false;
  QElapsedTimer FClock;
};
