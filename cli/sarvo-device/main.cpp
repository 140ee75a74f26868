// sarvo-device: device diagnostics for technicians and tests (identity, one measurement, device
// function, finding the port, the link's diagnosis) and the remembered port of Data/sx.dat. Results
// as JSON on stdout (the diagnosis also as Russian text), messages on stderr; every text it shows
// is Russian (Qt's own help texts through Qt's Russian translation). One function per command;
// kCommands lists them.
#include "cli/sarvo-device/DoctorReport.h"
#include "common/AppPaths.h"
#include "common/ConsoleDialogService.h"
#include "common/Delay.h"
#include "common/QtTranslations.h"
#include "common/SxSettings.h"
#include "device/ByteUtils.h"
#include "device/LinkDoctor.h"
#include "device/MeasData.h"
#include "device/MiPribor.h"
#include "device/PriborProtocol.h"
#include "device/QtSerialPriborPort.h"
#include "engine/MeasText.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>

namespace {

constexpr int ExitUsage = 64;

void PrintJson(const nlohmann::json &j) {
  std::printf("%s\n", j.dump().c_str());
  std::fflush(stdout);
}

void Message(const QString &text) {
  std::fprintf(stderr, "sarvo-device: %s\n", text.toLocal8Bit().constData());
  std::fflush(stderr);
}

// What a command is given: the command line and the device object, made when first asked for.
class TToolContext {
public:
  explicit TToolContext(const QCommandLineParser &parser) : FParser(parser) {}

  QString Value(const char *option) const { return FParser.value(QLatin1String(option)); }
  bool IsSet(const char *option) const { return FParser.isSet(QLatin1String(option)); }
  QString Port() const { return Value("port"); }

  // The device on the system's ports (or the --candidates), tracing into --trace; null, with the
  // message given, when the trace file cannot be written.
  TPribor *Device() {
    if (FDevice) return FDevice.get();
    TPribor::TPortLister lister = &TQtSerialPriborPort::AvailablePorts;
    if (IsSet("candidates")) {
      const QStringList candidates = Value("candidates").split(',', Qt::SkipEmptyParts);
      lister = [candidates] { return candidates; };
    }
    auto device = std::make_unique<TPribor>([] { return std::make_unique<TQtSerialPriborPort>(); }, lister);
    if (IsSet("trace") && !device->SetTraceFile(Value("trace"))) {
      Message(QStringLiteral("не удалось записать файл трассировки %1").arg(Value("trace")));
      return nullptr;
    }
    FDevice = std::move(device);
    return FDevice.get();
  }

private:
  const QCommandLineParser &FParser;
  std::unique_ptr<TPribor> FDevice;
};

// Opens the port and gives the identity answer its 200 ms; false when the port cannot be opened.
bool OpenAndIdentify(TPribor &pribor, const QString &port) {
  try {
    pribor.Init(port);
  } catch (const EPriborPortError &e) {
    Message(QStringLiteral("не удалось открыть порт %1: %2").arg(port, e.text()));
    return false;
  }
  Delay(TPribor::ProbeDelayMs);
  return true;
}

int Identify(TToolContext &context) {
  TPribor *pribor = context.Device();
  if (!pribor) return ExitUsage;
  if (!OpenAndIdentify(*pribor, context.Port()) || pribor->SN() == 0) {
    if (pribor->Connected())
      Message(
          QStringLiteral("прибор не ответил на запрос идентификации за %1 мс").arg(TPribor::ProbeDelayMs));
    PrintJson({{"ok", false}});
    return 1;
  }
  PrintJson({{"ok", true},
             {"sn", pribor->SN()},
             {"sndata", pribor->SNData()},
             {"id", pribor->Id()},
             {"iap", pribor->IAPVers()},
             {"scheme", pribor->SchemeVers()},
             {"main", pribor->MainVers()}});
  return 0;
}

int Measure(TToolContext &context) {
  bool pointsOk = false;
  bool periodOk = false;
  const int points = context.Value("points").toInt(&pointsOk);
  const int period = context.Value("period").toInt(&periodOk);
  if (!pointsOk || !periodOk || !context.IsSet("out")) {
    Message(QStringLiteral("для measure нужны --out ФАЙЛ и числовые --points и --period"));
    return ExitUsage;
  }
  const QString out = context.Value("out");
  TPribor *pribor = context.Device();
  if (!pribor) return ExitUsage;
  if (!OpenAndIdentify(*pribor, context.Port())) return 2;
  if (pribor->SN() == 0)
    Message(QStringLiteral("прибор не ответил на запрос идентификации; измерение всё равно начато"));
  const std::vector<uint8_t> data = pribor->Meas(points, period);
  if (!pribor->MeasResult()) return 2;  // the message went to stderr through the dialog service
  auto samples = std::make_unique<TSignalArray>();
  if (!MeasData::DecodeMeasData(data, *samples)) {
    Message(QStringLiteral("измерение неполное: %1 байт из %2")
                .arg(data.size())
                .arg(PriborProtocol::MeasDataBytes));
    return 2;
  }
  try {
    WriteMeasureFile(QFile::encodeName(out).toStdString(), TSignalArrays{*samples}, period);
  } catch (const std::exception &e) {
    Message(QStringLiteral("не удалось записать %1: %2").arg(out, QString::fromLocal8Bit(e.what())));
    return 2;
  }
  const MeasData::TArtifactCheck check = MeasData::CheckArtifacts(*samples);
  PrintJson({{"ok", true},
             {"file", out.toStdString()},
             {"samples", samples->size()},
             {"mean", check.mean},
             {"min", check.minimum},
             {"max", check.maximum},
             {"artifacts", check.artifacts}});
  return 0;
}

// The device-function data of --data-hex or --data-file; false with the message given.
bool FuncPayload(const TToolContext &context, std::vector<uint8_t> &payload) {
  if (context.IsSet("data-hex") == context.IsSet("data-file")) {
    Message(QStringLiteral("для func нужен либо --data-hex, либо --data-file"));
    return false;
  }
  if (context.IsSet("data-hex")) {
    if (!ByteUtils::FromHex(context.Value("data-hex").toStdString(), payload)) {
      Message(QStringLiteral("--data-hex: ожидаются пары шестнадцатеричных цифр"));
      return false;
    }
  } else {
    QFile f(context.Value("data-file"));
    if (!f.open(QIODevice::ReadOnly)) {
      Message(QStringLiteral("не удалось прочитать %1").arg(f.fileName()));
      return false;
    }
    const QByteArray b = f.readAll();
    payload.assign(b.begin(), b.end());
  }
  if (payload.size() > PriborProtocol::MaxFrameData) {
    Message(QStringLiteral("в кадр помещается не больше %1 байт данных").arg(PriborProtocol::MaxFrameData));
    return false;
  }
  return true;
}

int Func(TToolContext &context) {
  std::vector<uint8_t> payload;
  if (!FuncPayload(context, payload)) return ExitUsage;
  TPribor *pribor = context.Device();
  if (!pribor) return ExitUsage;
  if (!OpenAndIdentify(*pribor, context.Port())) {
    PrintJson({{"ok", false}});
    return 1;
  }
  uint8_t res1 = 0;
  uint8_t res2 = 0;
  if (!pribor->DeviceFuncion(payload, res1, res2)) {
    Message(QStringLiteral("прибор не ответил на функцию прибора за %1 мс")
                .arg(TPribor::DeviceFunctionTimeoutMs));
    PrintJson({{"ok", false}});
    return 1;
  }
  PrintJson({{"ok", true}, {"res1", res1}, {"res2", res2}});
  return 0;
}

int Find(TToolContext &context) {
  TPribor *pribor = context.Device();
  if (!pribor) return ExitUsage;
  QString port = context.Value("remembered");
  if (pribor->AutoConnect(port)) {
    PrintJson({{"ok", true}, {"port", port.toStdString()}});
    return 0;
  }
  PrintJson({{"ok", false}});
  return 1;
}

// The system's port list: --candidates when given (an empty value: none), else the system's.
QStringList SystemPorts(const TToolContext &context) {
  if (context.IsSet("candidates")) return context.Value("candidates").split(',', Qt::SkipEmptyParts);
  return TQtSerialPriborPort::AvailablePorts();
}

// The port checked first: --port, else the one remembered in the settings file (only read).
QString RememberedPort(const TToolContext &context) {
  if (context.IsSet("port")) return context.Port();
  TSxSettings settings;
  settings.Load(context.IsSet("settings") ? context.Value("settings") : SxSettingsPath());
  return settings.port;
}

int Doctor(TToolContext &context) {
  TLinkDoctor doctor;
  const TLinkDiagnosis diagnosis = doctor.Run(RememberedPort(context), SystemPorts(context));
  const bool found = diagnosis.FoundIndex() >= 0;
  if (context.IsSet("json")) {
    PrintJson(DoctorReport::DiagnosisJson(diagnosis, false));
  } else {
    std::printf("%s\n", LinkDiagnosisText::Report(diagnosis).toUtf8().constData());
    std::fflush(stdout);
  }
  if (context.IsSet("bundle")) {
    const QString logs = context.IsSet("logs") ? context.Value("logs") : LogsDir();
    const nlohmann::json bundle =
        DoctorReport::BundleJson(diagnosis, TQtSerialPriborPort::SystemPortInfos(),
                                 DoctorReport::LinkLogRecords(logs), QStringLiteral(SARVO_VERSION));
    QString error;
    if (!DoctorReport::WriteBundle(context.Value("bundle"), bundle, error)) {
      Message(QStringLiteral("не удалось записать диагностический пакет %1: %2")
                  .arg(context.Value("bundle"), error));
      return 2;
    }
  }
  return found ? 0 : 1;
}

int RememberPort(TToolContext &context) {
  const QString file = context.IsSet("settings") ? context.Value("settings") : SxSettingsPath();
  QString error;
  if (!TSxSettings::RememberPort(file, context.Port(), &error)) {
    Message(error);
    PrintJson({{"ok", false}});
    return 1;
  }
  PrintJson({{"ok", true}, {"port", context.Port().toStdString()}, {"file", file.toStdString()}});
  return 0;
}

struct TCommand {
  const char *name;
  const char *usage;  // the command with its own options
  const char *what;
  bool needsPort;
  int (*run)(TToolContext &);
};

const TCommand kCommands[] = {
    {"identify", "identify", "ответ идентификации прибора (JSON)", true, &Identify},
    {"measure", "measure --out ФАЙЛ.brt2", "одно измерение, записанное в файл .brt2", true, &Measure},
    {"func", "func (--data-hex HEX | --data-file ФАЙЛ)", "два байта ответа функции прибора", true, &Func},
    {"find", "find [--remembered ПОРТ] [--candidates П1,П2]", "порт, на котором отвечает прибор", false,
     &Find},
    {"remember-port", "remember-port [--settings ФАЙЛ]", "--port становится запомненным портом Data/sx.dat",
     true, &RememberPort},
    {"doctor", "doctor [--json] [--bundle ФАЙЛ] [--logs ПАПКА]",
     "почему прибор найден или не найден, порт за портом", false, &Doctor},
};

QString CommandNames() {
  QStringList names;
  for (const TCommand &command : kCommands) names << QString::fromLatin1(command.name);
  return names.join(QStringLiteral(", "));
}

QString Description() {
  QString text = QStringLiteral("Диагностика прибора и запомненный порт.");
  for (const TCommand &command : kCommands)
    text += QStringLiteral("\n  %1  %2").arg(QString::fromLatin1(command.usage), -44).arg(command.what);
  return text;
}

}  // namespace

int main(int argc, char *argv[]) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("sarvo-device"));
  InstallQtTranslations();  // the parser's own texts (help, unknown option) in Russian
  TConsoleDialogService console;
  SetDialogService(&console);

  QCommandLineParser parser;
  parser.setApplicationDescription(Description());
  parser.addHelpOption();
  parser.addPositionalArgument(QStringLiteral("команда"), CommandNames());
  parser.addOptions({
      {"port", QStringLiteral("Порт прибора (имя или полный путь к устройству)."), QStringLiteral("ПОРТ")},
      {"points", QStringLiteral("Отсчётов в измерении (по умолчанию 65536)."), QStringLiteral("N"),
       QStringLiteral("65536")},
      {"period", QStringLiteral("Период отсчётов в единицах 0,1 мкс (по умолчанию 1526)."),
       QStringLiteral("N"), QStringLiteral("1526")},
      {"out", QStringLiteral("Файл .brt2, в который записывается измерение."), QStringLiteral("ФАЙЛ")},
      {"data-hex", QStringLiteral("Данные функции прибора шестнадцатеричными цифрами."),
       QStringLiteral("HEX")},
      {"data-file", QStringLiteral("Данные функции прибора: байты файла."), QStringLiteral("ФАЙЛ")},
      {"remembered", QStringLiteral("Запомненный порт, который find пробует первым."),
       QStringLiteral("ПОРТ")},
      {"candidates", QStringLiteral("Порты, которые find и doctor пробуют вместо списка системы."),
       QStringLiteral("П1,П2,...")},
      {"trace", QStringLiteral("Записывать в файл каждый кадр и каждую порцию (hex, со временем)."),
       QStringLiteral("ФАЙЛ")},
      {"settings",
       QStringLiteral(
           "Файл настроек для remember-port и doctor (по умолчанию Data/sx.dat рядом с программой)."),
       QStringLiteral("ФАЙЛ")},
      {"json", QStringLiteral("doctor: диагноз в виде JSON вместо текста.")},
      {"bundle", QStringLiteral("doctor: записать также диагностический пакет (JSON) в ФАЙЛ."),
       QStringLiteral("ФАЙЛ")},
      {"logs",
       QStringLiteral("doctor: папка журналов программы для пакета (по умолчанию Logs/ рядом с программой)."),
       QStringLiteral("ПАПКА")},
  });
  parser.process(app);

  const QStringList args = parser.positionalArguments();
  if (args.size() != 1) {
    Message(QStringLiteral("нужна одна команда: %1").arg(CommandNames()));
    return ExitUsage;
  }
  for (const TCommand &command : kCommands) {
    if (args.first() != QLatin1String(command.name)) continue;
    TToolContext context(parser);
    if (command.needsPort && context.Port().isEmpty()) {
      Message(QStringLiteral("для %1 нужен --port").arg(args.first()));
      return ExitUsage;
    }
    return command.run(context);
  }
  Message(QStringLiteral("неизвестная команда %1").arg(args.first()));
  return ExitUsage;
}
