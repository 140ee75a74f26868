/*
 * Turns the findings of a link check into the Russian text the operator reads. It produces a title
 * and a JSON key for each verdict, detail sentences for each port, a shell command for some
 * permission refusals, a closing summary and a whole plain-text report. Everything here is a pure
 * function of TPortDiagnosis and TLinkDiagnosis, and nothing is opened or probed. Report walks the
 * ports in list order, calling VerdictTitle, Details and FixCommand for each, then Summary, which
 * relies on FoundIndex. ForbiddenDetails and FixCommand test the same TPortAccess fields in the
 * same order, so a sentence that promises a command below appears only when FixCommand returns
 * one.
 */
#include "device/LinkDiagnosis.h"

#include "device/ByteUtils.h"
#include "device/PriborProtocol.h"

#include <QRegularExpression>

namespace {

// The speed the device talks at; the link opens every port with it.
constexpr qint32 DeviceBaudRate = 115200;
// The program's own wait for the identity answer when it searches the device at start.
constexpr int ProgramProbeMs = 200;
// Bytes of a foreign answer shown in the explanation.
constexpr int ShownBytes = 16;

// Wraps text in «…» quotes; used for user, group, owner and program names inside sentences.
QString Quoted(const QString &text) { return QStringLiteral("«") + text + QStringLiteral("»"); }

// A holder marked self is named as this program; an empty program name is shown as "без имени" (no
// name), always with the process id.
QString HolderText(const TPortHolder &h) {
  if (h.self) return QStringLiteral("эта программа (процесс %1)").arg(h.pid);
  const QString program = h.program.isEmpty() ? QStringLiteral("без имени") : Quoted(h.program);
  return QStringLiteral("программа %1 (процесс %2)").arg(program).arg(h.pid);
}

// Zero or negative durations print as "менее 1 мс" (less than 1 ms); 37 prints as "37 мс".
QString Milliseconds(qint64 ms) {
  return ms < 1 ? QStringLiteral("менее 1 мс") : QStringLiteral("%1 мс").arg(ms);
}

// Shows at most ShownBytes bytes and marks the cut: a 20-byte answer shows its first 16 bytes
// followed by " …".
QString HexPreview(const QByteArray &bytes) {
  const int n = std::min<int>(int(bytes.size()), ShownBytes);
  QString hex = QString::fromStdString(
      ByteUtils::ToHex(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(n)));
  if (bytes.size() > n) hex += QStringLiteral(" …");
  return hex;
}

// Picks one of four explanations. Its tests match FixCommand's, so the two sentences that point to
// a command below come only with a command.
QStringList ForbiddenDetails(const TPortDiagnosis &port) {
  const TPortAccess &a = port.access;
  // Without inspected ownership and group facts, or for a privileged user, only the system's own
  // reason is known.
  if (!a.inspected || !a.groupFacts || a.privileged)
    return {QStringLiteral("Система не даёт открыть порт: %1.").arg(port.systemReason)};
  const QString facts = QStringLiteral("владелец %1, группа %2, права %3")
                            .arg(Quoted(a.ownerName), Quoted(a.groupName), ModeText(a.mode));
  // The group sentences name the group separately, so these facts leave it out; the last case uses
  // facts, which include it.
  const QString groupFacts =
      QStringLiteral("владелец %1, права %2").arg(Quoted(a.ownerName), ModeText(a.mode));
  // The account lists the group but the running session does not have it; only a new login helps,
  // and FixCommand gives no command here.
  if (a.groupMayReadWrite && !a.inGroupNow && a.inGroupByAccount)
    return {
        QStringLiteral("Порт %1 доступен группе %2 (%3).").arg(port.path, Quoted(a.groupName), groupFacts),
        QStringLiteral("Пользователь %1 уже входит в эту группу, но сеанс начат до того, как его туда "
                       "добавили.")
            .arg(Quoted(a.userName)),
        QStringLiteral("Выйдите из системы и войдите снова (или перезагрузите компьютер), затем "
                       "повторите проверку.")};
  // The group could open the port but the user is not in it; FixCommand offers usermod for this
  // case.
  if (a.groupMayReadWrite && !a.inGroupNow)
    return {QStringLiteral("Порт %1 доступен только группе %2 (%3), а пользователь %4 в неё не входит.")
                .arg(port.path, Quoted(a.groupName), groupFacts, Quoted(a.userName)),
            QStringLiteral("Добавьте пользователя в группу командой ниже, затем выйдите из системы и войдите "
                           "снова.")};
  // Any other refusal; FixCommand offers a setfacl entry for this user on this port.
  return {QStringLiteral("Права порта %1 (%2) не дают пользователю %3 открыть его.")
              .arg(port.path, facts, Quoted(a.userName)),
          QStringLiteral("Команда ниже разрешает доступ до отключения устройства; чтобы доступ был всегда, "
                         "администратор добавляет правило udev для этого устройства.")};
}

QStringList BusyDetails(const TPortDiagnosis &port) {
  QStringList lines;
  // With no known holders, only the system's reason and the usual cause can be given.
  if (port.holders.isEmpty()) {
    lines << QStringLiteral("Система не даёт открыть порт: %1.").arg(port.systemReason)
          << QStringLiteral(
                 "Так бывает, когда порт занят другой программой (терминал, программа другого "
                 "устройства). Закройте её и повторите проверку.");
    return lines;
  }
  // The first holder is named as the one holding the port, and the rest follow comma-separated:
  // holders A, B, C give "держит A" and then "открыт также: B, C".
  lines << QStringLiteral("Порт занят: его держит %1.").arg(HolderText(port.holders.first()));
  QStringList others;
  for (int i = 1; i < port.holders.size(); ++i) others << HolderText(port.holders[i]);
  if (!others.isEmpty())
    lines << QStringLiteral("Порт открыт также: %1.").arg(others.join(QStringLiteral(", ")));
  lines << QStringLiteral("Закройте эту программу (или завершите её работу с портом) и повторите проверку.");
  return lines;
}

// Adds a power-cycle hint when funcMs is below zero (no function answer). It warns when the
// identity answer came slower than ProgramProbeMs.
QStringList DeviceDetails(const TPortDiagnosis &port) {
  QStringList lines;
  lines << QStringLiteral("Серийный номер %1 (код прибора %2), версии: загрузчик %3, схема %4, программа %5.")
               .arg(port.sn)
               .arg(port.id)
               .arg(port.iapVers)
               .arg(port.schemeVers)
               .arg(port.mainVers);
  QString times = QStringLiteral("Ответ на запрос прибора: %1").arg(Milliseconds(port.identityMs));
  if (port.funcMs >= 0)
    times += QStringLiteral("; обмен функцией прибора: %1").arg(Milliseconds(port.funcMs));
  lines << times + QLatin1Char('.');
  if (port.funcMs < 0)
    lines << QStringLiteral(
                 "Функция прибора не ответила за %1 мс: результаты тестов не будут рассчитаны. "
                 "Выключите и снова включите прибор.")
                 .arg(port.funcTimeoutMs);
  // Example: an identityMs of 250 exceeds the 200 ms start-up wait, so the warning is added;
  // exactly 200 adds nothing.
  if (port.identityMs > ProgramProbeMs)
    lines << QStringLiteral(
                 "Прибор ответил позже, чем программа ждёт при поиске (%1 мс): при запуске его "
                 "можно не найти.")
                 .arg(ProgramProbeMs);
  return lines;
}

}  // namespace

// Scans in list order, so when several ports report the device, the remembered one, listed first,
// is returned.
int TLinkDiagnosis::FoundIndex() const {
  for (int i = 0; i < ports.size(); ++i)
    if (ports[i].verdict == TPortVerdict::Device) return i;
  return -1;
}

namespace LinkDiagnosisText {

QString VerdictTitle(TPortVerdict verdict) {
  switch (verdict) {
    case TPortVerdict::Absent: return QStringLiteral("Порта нет в системе");
    case TPortVerdict::Forbidden: return QStringLiteral("Нет прав на порт");
    case TPortVerdict::Busy: return QStringLiteral("Порт занят другой программой");
    case TPortVerdict::Failed: return QStringLiteral("Порт не открывается");
    case TPortVerdict::Hung: return QStringLiteral("Порт не отвечает системе");
    case TPortVerdict::Silent: return QStringLiteral("Нет ответа");
    case TPortVerdict::Foreign: return QStringLiteral("Отвечает не прибор");
    case TPortVerdict::Device: return QStringLiteral("Прибор найден");
  }
  // Reached only for a value outside the enumerators, since the switch returns for each of them.
  return QString();
}

// Stable lowercase words for machine-readable output; an out-of-range value gives an empty string.
const char *VerdictKey(TPortVerdict verdict) {
  switch (verdict) {
    case TPortVerdict::Absent: return "absent";
    case TPortVerdict::Forbidden: return "forbidden";
    case TPortVerdict::Busy: return "busy";
    case TPortVerdict::Failed: return "failed";
    case TPortVerdict::Hung: return "hung";
    case TPortVerdict::Silent: return "silent";
    case TPortVerdict::Foreign: return "foreign";
    case TPortVerdict::Device: return "device";
  }
  return "";
}

QStringList Details(const TPortDiagnosis &port) {
  switch (port.verdict) {
    case TPortVerdict::Absent: {
      QStringList lines{
          QStringLiteral("Устройства %1 нет: адаптер отключён или порт назван неверно.").arg(port.path)};
      // For the remembered port, a missing file may also mean the device came back under another
      // name.
      if (port.remembered)
        lines << QStringLiteral(
            "Это запомненный порт: прибор отключён, или при подключении порт получил "
            "другое имя.");
      lines << QStringLiteral("Подключите прибор и повторите проверку.");
      return lines;
    }
    case TPortVerdict::Forbidden: return ForbiddenDetails(port);
    case TPortVerdict::Busy: return BusyDetails(port);
    case TPortVerdict::Failed:
      // A path that was looked at and is no character device is said to be a regular file or
      // folder instead of quoting the system.
      if (port.access.inspected && !port.access.characterDevice)
        return {QStringLiteral("%1 — не порт устройства, а обычный файл или папка.").arg(port.path)};
      return {QStringLiteral("Система не открыла порт: %1.").arg(port.systemReason)};
    case TPortVerdict::Hung:
      return {QStringLiteral("Проверка порта не закончилась вовремя: драйвер порта или адаптер не отвечает."),
              QStringLiteral("Отключите адаптер, подключите его снова и повторите проверку.")};
    case TPortVerdict::Silent:
      return {QStringLiteral("Порт открывается, но на запрос прибора нет ответа за %1 мс.")
                  .arg(port.identityTimeoutMs),
              QStringLiteral("Прибор выключен, подключён к другому порту или повреждён кабель.")};
    case TPortVerdict::Foreign: {
      QStringList lines;
      // A short answer is a reply whose command byte is the identity command but shorter than
      // IdentityAnswerMin. Any other bytes point to another device or a wrong speed.
      if (port.shortAnswer)
        lines << QStringLiteral("Ответ на запрос прибора неполный: %1 байт вместо %2 (%3).")
                     .arg(port.received.size())
                     .arg(PriborProtocol::IdentityAnswerMin)
                     .arg(HexPreview(port.received))
              << QStringLiteral("Проверьте кабель и разъёмы; если не поможет, прибор неисправен.");
      else
        lines << QStringLiteral("На запрос прибора пришли %1 байт, не похожие на его ответ (%2).")
                     .arg(port.received.size())
                     .arg(HexPreview(port.received))
              << QStringLiteral("К порту подключено другое устройство, или скорость порта не та.");
      // Added for either kind of foreign answer whenever the check's line speed differs from
      // DeviceBaudRate.
      if (port.baudRate != DeviceBaudRate)
        lines << QStringLiteral("Скорость порта %1 бит/с, а прибору нужна %2 бит/с.")
                     .arg(port.baudRate)
                     .arg(DeviceBaudRate);
      return lines;
    }
    case TPortVerdict::Device: return DeviceDetails(port);
  }
  // Reached only for a value outside the enumerators; it gives no lines.
  return {};
}

QString ShellWord(const QString &word) {
  // Characters with no special meaning to the shell in a bare word; the + needs at least one, so
  // an empty word becomes ''.
  static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_./:@%+=,-]+$"));
  if (plain.match(word).hasMatch()) return word;
  QString quoted = word;
  // Each ' becomes '\'' (close the quote, an escaped quote, reopen): it's becomes 'it'\''s'.
  quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
  return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString FixCommand(const TPortDiagnosis &port) {
  const TPortAccess &a = port.access;
  // Only Forbidden ports with inspected group facts and an unprivileged user get a command; the
  // tests mirror ForbiddenDetails.
  if (port.verdict != TPortVerdict::Forbidden || !a.inspected || !a.groupFacts || a.privileged)
    return QString();
  if (a.groupMayReadWrite && !a.inGroupNow && a.inGroupByAccount) return QString();  // a new login is enough
  if (a.groupMayReadWrite && !a.inGroupNow)
    return QStringLiteral("sudo usermod -aG %1 %2").arg(ShellWord(a.groupName), ShellWord(a.userName));
  // Grants read-write on this one device file to the user, for example: sudo setfacl -m
  // u:operator:rw /dev/ttyUSB0.
  return QStringLiteral("sudo setfacl -m u:%1:rw %2").arg(ShellWord(a.userName), ShellWord(port.path));
}

QString Summary(const TLinkDiagnosis &diagnosis) {
  const int found = diagnosis.FoundIndex();
  // With no device found, an empty port list (nothing listed, nothing remembered) is told apart
  // from ports that were each explained above.
  if (found < 0) {
    if (diagnosis.ports.isEmpty())
      return QStringLiteral(
          "Прибор не найден: в системе нет последовательных портов, и порт не запомнен. "
          "Подключите прибор и повторите проверку.");
    return QStringLiteral("Прибор не найден. Причина для каждого порта — выше.");
  }
  const TPortDiagnosis &port = diagnosis.ports[found];
  QString text = QStringLiteral("Прибор найден на порту %1 за %2 мс.").arg(port.name).arg(port.foundAtMs);
  // When the device is on a port other than the remembered one, the operator is asked to choose it
  // in the port settings; the remembered value is not changed here.
  if (!port.remembered) {
    if (diagnosis.remembered.isEmpty())
      text += QStringLiteral(" Порт не запомнен: выберите порт %1 в настройках порта (F12).").arg(port.name);
    else
      text += QStringLiteral(
                  " Запомненный порт — %1; чтобы работать с прибором, выберите порт %2 в настройках "
                  "порта (F12).")
                  .arg(diagnosis.remembered, port.name);
  }
  return text;
}

QString Report(const TLinkDiagnosis &diagnosis) {
  QStringList out;
  out << QStringLiteral("Проверка связи с прибором");
  out << QStringLiteral("Запомненный порт: %1")
             .arg(diagnosis.remembered.isEmpty() ? QStringLiteral("не задан") : diagnosis.remembered);
  out << QStringLiteral("Порты системы: %1")
             .arg(diagnosis.systemPorts.isEmpty() ? QStringLiteral("нет")
                                                  : diagnosis.systemPorts.join(QStringLiteral(", ")));
  for (const TPortDiagnosis &port : diagnosis.ports) {
    out << QString();
    QString head = port.name;
    // The opened path is shown beside the name only when it is non-empty and differs from it.
    if (port.path != port.name && !port.path.isEmpty()) head += QStringLiteral(" (%1)").arg(port.path);
    if (port.remembered) head += QStringLiteral(", запомненный");
    out << QStringLiteral("%1 — %2").arg(head, VerdictTitle(port.verdict));
    // Details are indented two spaces under their port's heading; the fix command, when there is
    // one, ends the same block.
    for (const QString &line : Details(port)) out << QStringLiteral("  ") + line;
    const QString fix = FixCommand(port);
    if (!fix.isEmpty()) out << QStringLiteral("  Команда: ") + fix;
  }
  out << QString();
  out << Summary(diagnosis);
  // Counts the entries in ports, which can differ from systemPorts plus the remembered port.
  out << QStringLiteral("Проверено портов: %1 за %2 мс.")
             .arg(diagnosis.ports.size())
             .arg(diagnosis.elapsedMs);
  return out.join(QLatin1Char('\n'));
}

}  // namespace LinkDiagnosisText
