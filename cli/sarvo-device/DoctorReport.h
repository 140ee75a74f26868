// The doctor command's outputs: the diagnosis as JSON, the link's last log records and the
// diagnostic bundle an operator sends to support.
//
// Bundle (one JSON document, UTF-8):
//   program       name, version, Qt version, operating system
//   created       local time of the check (ISO 8601)
//   report        the Russian text the command prints, one line an entry
//   diagnosis     the diagnosis as --json prints it, each port with its trace: every frame sent and
//                 chunk received as hex, and the open/close events, with milliseconds since the
//                 port's check began
//   system_ports  the system's serial ports as it describes them
//   link_log      the last records of the program's logs (Logs/ beside the program, Windows-1251)
//                 that concern the device or its port: "yyyy.MM.dd HH:mm:ss;\tType;\tText"
#pragma once

#include "device/LinkDiagnosis.h"
#include "device/QtSerialPriborPort.h"

#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>

namespace DoctorReport {

// How many log records the bundle carries.
constexpr int LinkLogCount = 50;

// The diagnosis; with traces, every port's exchange too.
nlohmann::json DiagnosisJson(const TLinkDiagnosis &diagnosis, bool withTraces);

// The last `count` records of the log files in logsDir that mention the device, its port or the
// link, oldest first. A missing folder gives none.
QStringList LinkLogRecords(const QString &logsDir, int count = LinkLogCount);

nlohmann::json BundleJson(const TLinkDiagnosis &diagnosis, const QList<TSystemPortInfo> &systemPorts,
                          const QStringList &linkLog, const QString &version);

// Writes the bundle; false with the reason in error.
bool WriteBundle(const QString &path, const nlohmann::json &bundle, QString &error);

}  // namespace DoctorReport
