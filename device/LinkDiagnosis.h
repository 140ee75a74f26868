// The diagnosis of the device link: for each port what its check found, and the Russian words that
// explain it to the operator (pure functions over the findings; TLinkDoctor makes the findings).
//
// Verdicts, in the order a check can end:
//   Absent     the device file is not there (unplugged adapter, a name that does not exist)
//   Forbidden  it is there, but this user may not open it (Linux: the group that owns it, with the
//              command that adds the user to it; elsewhere the system's own reason)
//   Busy       the system refuses it because another program holds it (named when the system tells)
//   Failed     the system refuses it for another reason (not a terminal device, ...)
//   Hung       the check did not end by its deadline (the driver or the adapter does not respond)
//   Silent     it opens, but nothing answers the identity request
//   Foreign    something answers, but not the device: bytes that are no answer, or a short answer
//   Device     the device: serial number, versions, and the round trip of a device-function exchange
#pragma once

#include "device/PortAccess.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

enum class TPortVerdict { Absent, Forbidden, Busy, Failed, Hung, Silent, Foreign, Device };

// One line of a port's exchange: a frame sent (TX), a chunk received (RX), or an event.
struct TTraceEntry {
  qint64 ms = 0;     // since the port's check began
  QString what;      // "TX", "RX", or an event word: "open", "close", "error"
  QByteArray bytes;  // TX and RX
  QString text;      // events
};

struct TPortDiagnosis {
  QString name;  // as given or listed
  QString path;  // the device path that was opened
  bool remembered = false;
  TPortVerdict verdict = TPortVerdict::Hung;
  QString systemReason;  // the system's or the serial-port layer's words
  TPortAccess access;
  QList<TPortHolder> holders;
  qint32 baudRate = 115200;  // the line speed of the check

  // Foreign
  QByteArray received;       // what came instead of an identity answer
  bool shortAnswer = false;  // an identity answer, too short

  // Device
  uint8_t id = 0;
  uint32_t sn = 0;
  uint32_t snData = 0;
  uint8_t iapVers = 0;
  uint8_t schemeVers = 0;
  uint8_t mainVers = 0;
  qint64 identityMs = -1;  // from the identity request to its answer
  qint64 funcMs = -1;      // round trip of one device-function exchange; -1: no answer
  int funcTimeoutMs = 0;

  int identityTimeoutMs = 0;
  qint64 elapsedMs = 0;   // the whole check of this port
  qint64 foundAtMs = -1;  // since the diagnosis began: when the device's identity arrived
  QList<TTraceEntry> trace;
};

struct TLinkDiagnosis {
  QString remembered;
  QStringList systemPorts;
  QList<TPortDiagnosis> ports;  // the remembered port first, then the system's in list order
  qint64 elapsedMs = 0;

  // The first port with the device; -1 when there is none.
  int FoundIndex() const;
};

namespace LinkDiagnosisText {

// "Прибор найден", "Нет прав на порт", ...
QString VerdictTitle(TPortVerdict verdict);
// "device", "forbidden", ... (JSON)
const char *VerdictKey(TPortVerdict verdict);
// What was found and what to do, one sentence a line.
QStringList Details(const TPortDiagnosis &port);
// The command that fixes the port (Forbidden on Linux); empty when there is none.
QString FixCommand(const TPortDiagnosis &port);
// The closing sentences: where the device was found (and that the remembered port is left as it
// is), or that it was not.
QString Summary(const TLinkDiagnosis &diagnosis);
// The whole diagnosis as plain text (the command-line tool prints it).
QString Report(const TLinkDiagnosis &diagnosis);
// A word for the shell: kept when it is plain, otherwise in single quotes.
QString ShellWord(const QString &word);

}  // namespace LinkDiagnosisText
