// sarvo-device: device diagnostics for technicians and tests (identity, one measurement, device
// function, finding the port). Results as JSON on stdout, messages on stderr.
#include "common/ConsoleDialogService.h"
#include "common/Delay.h"
#include "device/ByteUtils.h"
#include "device/MeasData.h"
#include "device/MiPribor.h"
#include "device/PriborProtocol.h"
#include "device/QtSerialPriborPort.h"
#include "engine/MeasText.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <cstdio>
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

// Opens the port and gives the identity answer its 200 ms; false when the port cannot be opened.
bool OpenAndIdentify(TPribor &pribor, const QString &port) {
  try {
    pribor.Init(port);
  } catch (const EPriborPortError &e) {
    Message(QStringLiteral("cannot open %1: %2").arg(port, e.text()));
    return false;
  }
  Delay(TPribor::ProbeDelayMs);
  return true;
}

int Identify(TPribor &pribor, const QString &port) {
  if (!OpenAndIdentify(pribor, port) || pribor.SN() == 0) {
    if (pribor.Connected())
      Message(QStringLiteral("no identity answer within %1 ms").arg(TPribor::ProbeDelayMs));
    PrintJson({{"ok", false}});
    return 1;
  }
  PrintJson({{"ok", true},
             {"sn", pribor.SN()},
             {"sndata", pribor.SNData()},
             {"id", pribor.Id()},
             {"iap", pribor.IAPVers()},
             {"scheme", pribor.SchemeVers()},
             {"main", pribor.MainVers()}});
  return 0;
}

int Measure(TPribor &pribor, const QString &port, int points, int period, const QString &out) {
  if (!OpenAndIdentify(pribor, port)) return 2;
  if (pribor.SN() == 0) Message(QStringLiteral("no identity answer; measuring anyway"));
  const std::vector<uint8_t> data = pribor.Meas(points, period);
  if (!pribor.MeasResult()) return 2;  // the message went to stderr through the dialog service
  auto samples = std::make_unique<TSignalArray>();
  if (!MeasData::DecodeMeasData(data, *samples)) {
    Message(QStringLiteral("incomplete measurement: %1 of %2 bytes")
                .arg(data.size())
                .arg(PriborProtocol::MeasDataBytes));
    return 2;
  }
  try {
    WriteMeasureFile(QFile::encodeName(out).toStdString(), TSignalArrays{*samples}, period);
  } catch (const std::exception &e) {
    Message(QStringLiteral("cannot write %1: %2").arg(out, QString::fromLocal8Bit(e.what())));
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

int Func(TPribor &pribor, const QString &port, const std::vector<uint8_t> &payload) {
  if (!OpenAndIdentify(pribor, port)) {
    PrintJson({{"ok", false}});
    return 1;
  }
  uint8_t res1 = 0, res2 = 0;
  if (!pribor.DeviceFuncion(payload, res1, res2)) {
    Message(QStringLiteral("no device-function answer within %1 ms").arg(TPribor::DeviceFunctionTimeoutMs));
    PrintJson({{"ok", false}});
    return 1;
  }
  PrintJson({{"ok", true}, {"res1", res1}, {"res2", res2}});
  return 0;
}

}  // namespace

int main(int argc, char *argv[]) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("sarvo-device"));
  TConsoleDialogService console;
  SetDialogService(&console);

  QCommandLineParser parser;
  parser.setApplicationDescription(
      QStringLiteral("Device diagnostics.\n"
                     "  identify                          identity answer as JSON\n"
                     "  measure --out FILE.brt2           one raw measurement written as a .brt2 file\n"
                     "  func (--data-hex HEX | --data-file F)  the device function's two bytes\n"
                     "  find [--remembered P] [--candidates P1,P2]  the port the device is on"));
  parser.addHelpOption();
  parser.addPositionalArgument("command", "identify, measure, func or find");
  parser.addOptions({
      {"port", "The device's port (a name or a full device path).", "PATH"},
      {"points", "Samples per measurement (default 65536).", "N", "65536"},
      {"period", "Sampling period in 0.1 us (default 1526).", "N", "1526"},
      {"out", "The .brt2 file a measurement is written to.", "FILE"},
      {"data-hex", "Device-function data as hexadecimal digits.", "HEX"},
      {"data-file", "Device-function data: the bytes of the file.", "F"},
      {"remembered", "The remembered port tried first by find.", "PATH"},
      {"candidates", "Ports find tries instead of the system's list.", "P1,P2,..."},
      {"trace", "Trace every frame and chunk (hex, with times) into the file.", "FILE"},
  });
  parser.process(app);

  const QStringList args = parser.positionalArguments();
  if (args.size() != 1) {
    Message(QStringLiteral("one command expected: identify, measure, func or find"));
    return ExitUsage;
  }
  const QString command = args.first();
  const QString port = parser.value("port");

  TPribor::TPortLister lister = &TQtSerialPriborPort::AvailablePorts;
  if (parser.isSet("candidates")) {
    const QStringList candidates = parser.value("candidates").split(',', Qt::SkipEmptyParts);
    lister = [candidates] { return candidates; };
  }
  TPribor pribor([] { return std::make_unique<TQtSerialPriborPort>(); }, lister);
  if (parser.isSet("trace") && !pribor.SetTraceFile(parser.value("trace"))) {
    Message(QStringLiteral("cannot write the trace file %1").arg(parser.value("trace")));
    return ExitUsage;
  }

  if (command == "find") {
    QString p = parser.value("remembered");
    if (pribor.AutoConnect(p)) {
      PrintJson({{"ok", true}, {"port", p.toStdString()}});
      return 0;
    }
    PrintJson({{"ok", false}});
    return 1;
  }
  if (port.isEmpty()) {
    Message(QStringLiteral("--port is needed for %1").arg(command));
    return ExitUsage;
  }
  if (command == "identify") return Identify(pribor, port);
  if (command == "measure") {
    bool ok1 = false, ok2 = false;
    const int points = parser.value("points").toInt(&ok1);
    const int period = parser.value("period").toInt(&ok2);
    if (!ok1 || !ok2 || !parser.isSet("out")) {
      Message(QStringLiteral("measure needs --out FILE and numeric --points/--period"));
      return ExitUsage;
    }
    return Measure(pribor, port, points, period, parser.value("out"));
  }
  if (command == "func") {
    std::vector<uint8_t> payload;
    if (parser.isSet("data-hex") == parser.isSet("data-file")) {
      Message(QStringLiteral("func needs either --data-hex or --data-file"));
      return ExitUsage;
    }
    if (parser.isSet("data-hex")) {
      if (!ByteUtils::FromHex(parser.value("data-hex").toStdString(), payload)) {
        Message(QStringLiteral("--data-hex: pairs of hexadecimal digits expected"));
        return ExitUsage;
      }
    } else {
      QFile f(parser.value("data-file"));
      if (!f.open(QIODevice::ReadOnly)) {
        Message(QStringLiteral("cannot read %1").arg(f.fileName()));
        return ExitUsage;
      }
      const QByteArray b = f.readAll();
      payload.assign(b.begin(), b.end());
    }
    if (payload.size() > PriborProtocol::MaxFrameData) {
      Message(QStringLiteral("at most %1 data bytes fit in a frame").arg(PriborProtocol::MaxFrameData));
      return ExitUsage;
    }
    return Func(pribor, port, payload);
  }
  Message(QStringLiteral("unknown command %1").arg(command));
  return ExitUsage;
}
