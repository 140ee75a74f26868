#include "cli/sarvo-device/DoctorReport.h"

#include "common/Cp1251.h"
#include "device/ByteUtils.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSysInfo>
#include <algorithm>

namespace {

std::string Utf8(const QString &text) { return text.toStdString(); }

nlohmann::json Strings(const QStringList &list) {
  nlohmann::json a = nlohmann::json::array();
  for (const QString &s : list) a.push_back(Utf8(s));
  return a;
}

std::string Hex(const QByteArray &bytes) {
  return ByteUtils::ToHex(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size()));
}

nlohmann::json PortJson(const TPortDiagnosis &p, bool withTrace) {
  nlohmann::json j{{"port", Utf8(p.name)},
                   {"path", Utf8(p.path)},
                   {"remembered", p.remembered},
                   {"verdict", LinkDiagnosisText::VerdictKey(p.verdict)},
                   {"title", Utf8(LinkDiagnosisText::VerdictTitle(p.verdict))},
                   {"details", Strings(LinkDiagnosisText::Details(p))},
                   {"elapsed_ms", p.elapsedMs}};
  const QString fix = LinkDiagnosisText::FixCommand(p);
  j["fix"] = fix.isEmpty() ? nlohmann::json() : nlohmann::json(Utf8(fix));
  if (!p.systemReason.isEmpty()) j["system_reason"] = Utf8(p.systemReason);
  if (!p.holders.isEmpty()) {
    nlohmann::json holders = nlohmann::json::array();
    for (const TPortHolder &h : p.holders)
      holders.push_back(
          {{"pid", h.pid}, {"program", Utf8(h.program)}, {"lock", h.lockOwner}, {"self", h.self}});
    j["holders"] = holders;
  }
  const TPortAccess &a = p.access;
  if (p.verdict == TPortVerdict::Forbidden && a.inspected)
    j["access"] = {{"user", Utf8(a.userName)},     {"owner", Utf8(a.ownerName)},
                   {"group", Utf8(a.groupName)},   {"mode", Utf8(ModeText(a.mode))},
                   {"in_group_now", a.inGroupNow}, {"in_group_by_account", a.inGroupByAccount}};
  if (p.verdict == TPortVerdict::Foreign) {
    j["received_hex"] = Hex(p.received);
    j["short_answer"] = p.shortAnswer;
  }
  if (p.verdict == TPortVerdict::Device) {
    j["sn"] = p.sn;
    j["sndata"] = p.snData;
    j["id"] = p.id;
    j["iap"] = p.iapVers;
    j["scheme"] = p.schemeVers;
    j["main"] = p.mainVers;
    j["identity_ms"] = p.identityMs;
    j["function_ms"] = p.funcMs >= 0 ? nlohmann::json(p.funcMs) : nlohmann::json();
    j["found_at_ms"] = p.foundAtMs;
  }
  if (withTrace) {
    nlohmann::json trace = nlohmann::json::array();
    for (const TTraceEntry &e : p.trace) {
      nlohmann::json t{{"ms", e.ms}, {"what", Utf8(e.what)}};
      if (e.what == QLatin1String("TX") || e.what == QLatin1String("RX"))
        t["hex"] = Hex(e.bytes);
      else
        t["text"] = Utf8(e.text);
      trace.push_back(t);
    }
    j["trace"] = trace;
  }
  return j;
}

// A log file's date and overflow number ("2024.10.29_1.log").
struct TLogFile {
  QString date;
  int number = 0;
  QString name;
};

bool AboutTheLink(const QString &text) {
  const QString lower = text.toLower();
  return lower.contains(QStringLiteral("прибор")) || lower.contains(QStringLiteral("порт")) ||
         lower.contains(QStringLiteral("связ"));
}

}  // namespace

namespace DoctorReport {

nlohmann::json DiagnosisJson(const TLinkDiagnosis &diagnosis, bool withTraces) {
  const int found = diagnosis.FoundIndex();
  nlohmann::json ports = nlohmann::json::array();
  for (const TPortDiagnosis &p : diagnosis.ports) ports.push_back(PortJson(p, withTraces));
  return {{"ok", found >= 0},
          {"found", found >= 0 ? nlohmann::json(Utf8(diagnosis.ports[found].name)) : nlohmann::json()},
          {"found_at_ms", found >= 0 ? nlohmann::json(diagnosis.ports[found].foundAtMs) : nlohmann::json()},
          {"remembered", Utf8(diagnosis.remembered)},
          {"system_ports", Strings(diagnosis.systemPorts)},
          {"elapsed_ms", diagnosis.elapsedMs},
          {"summary", Utf8(LinkDiagnosisText::Summary(diagnosis))},
          {"ports", ports}};
}

QStringList LinkLogRecords(const QString &logsDir, int count) {
  static const QRegularExpression fileName(QStringLiteral("^(\\d{4}\\.\\d{2}\\.\\d{2})_(\\d*)\\.log$"));
  static const QRegularExpression recordStart(QStringLiteral("^\\d{2}:\\d{2}:\\d{2};"));
  QList<TLogFile> files;
  for (const QString &name : QDir(logsDir).entryList({QStringLiteral("*.log")}, QDir::Files)) {
    const QRegularExpressionMatch m = fileName.match(name);
    if (m.hasMatch()) files.append({m.captured(1), m.captured(2).toInt(), name});
  }
  std::sort(files.begin(), files.end(), [](const TLogFile &a, const TLogFile &b) {
    return a.date != b.date ? a.date > b.date : a.number > b.number;  // newest first
  });
  QStringList found;  // newest first
  for (const TLogFile &file : files) {
    QFile f(QDir(logsDir).filePath(file.name));
    if (!f.open(QIODevice::ReadOnly)) continue;
    QStringList records;
    for (QString line : FromCp1251(f.readAll()).split(QLatin1Char('\n'))) {
      if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
      if (recordStart.match(line).hasMatch())
        records << line;
      else if (!records.isEmpty() && !line.isEmpty())
        records.last() += QStringLiteral("\n") + line;  // a text that runs over several lines
    }
    for (int i = records.size() - 1; i >= 0 && found.size() < count; --i)
      if (AboutTheLink(records[i])) found << file.date + QLatin1Char(' ') + records[i];
    if (found.size() >= count) break;
  }
  std::reverse(found.begin(), found.end());
  return found;
}

nlohmann::json BundleJson(const TLinkDiagnosis &diagnosis, const QList<TSystemPortInfo> &systemPorts,
                          const QStringList &linkLog, const QString &version) {
  nlohmann::json ports = nlohmann::json::array();
  for (const TSystemPortInfo &p : systemPorts)
    ports.push_back({{"name", Utf8(p.name)},
                     {"location", Utf8(p.location)},
                     {"description", Utf8(p.description)},
                     {"manufacturer", Utf8(p.manufacturer)},
                     {"serial_number", Utf8(p.serialNumber)},
                     {"vendor_id", p.vendorId >= 0 ? nlohmann::json(p.vendorId) : nlohmann::json()},
                     {"product_id", p.productId >= 0 ? nlohmann::json(p.productId) : nlohmann::json()}});
  return {{"program",
           {{"name", "sarvo-device"},
            {"version", Utf8(version)},
            {"qt", qVersion()},
            {"os", Utf8(QSysInfo::prettyProductName())},
            {"kernel", Utf8(QSysInfo::kernelType() + QLatin1Char(' ') + QSysInfo::kernelVersion())}}},
          {"created", Utf8(QDateTime::currentDateTime().toString(Qt::ISODate))},
          {"report", Strings(LinkDiagnosisText::Report(diagnosis).split(QLatin1Char('\n')))},
          {"diagnosis", DiagnosisJson(diagnosis, true)},
          {"system_ports", ports},
          {"link_log", Strings(linkLog)}};
}

bool WriteBundle(const QString &path, const nlohmann::json &bundle, QString &error) {
  QSaveFile f(path);
  const std::string text = bundle.dump(2) + "\n";
  if (!f.open(QIODevice::WriteOnly) || f.write(text.data(), qint64(text.size())) != qint64(text.size()) ||
      !f.commit()) {
    error = f.errorString();
    return false;
  }
  return true;
}

}  // namespace DoctorReport
