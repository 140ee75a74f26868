// sarvo-device against the device emulator.
#include "common/Cp1251.h"
#include "common/SxSettings.h"
#include "engine/MeasText.h"
#include "tests/support/EmulatorProcess.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <nlohmann/json.hpp>

namespace {

// Result of one run of the tool. exitCode stays -1 when the run did not finish in time, and json
// stays null when stdout is empty. Output that is not JSON parses to a discarded value without
// throwing, so any comparison against it simply fails.
struct TToolRun {
  int exitCode = -1;
  nlohmann::json json;
  QString out;
  QString err;
};

// Runs the tool binary that TEmulatorProcess::binary locates and waits up to timeoutMs. On a
// timeout it kills the process and waits again, so no child is left running, and it returns the
// default TToolRun. Stdout is trimmed before being stored and parsed, so the tool's trailing
// newline does not count.
TToolRun SarvoDevice(const QStringList &args, int timeoutMs = 20000) {
  QProcess p;
  p.start(TEmulatorProcess::binary("sarvo-device"), args);
  TToolRun r;
  // False both on a timeout and when the process never started; either way the result keeps exit
  // code -1.
  if (!p.waitForFinished(timeoutMs)) {
    p.kill();
    p.waitForFinished();
    return r;
  }
  r.exitCode = p.exitCode();
  r.err = QString::fromUtf8(p.readAllStandardError());
  const QByteArray out = p.readAllStandardOutput().trimmed();
  r.out = QString::fromUtf8(out);
  // With a null callback and exceptions off, invalid JSON yields a discarded value instead of
  // throwing.
  if (!out.isEmpty()) r.json = nlohmann::json::parse(out.toStdString(), nullptr, false);
  return r;
}

}  // namespace

// Runs identify, measure, func and find in turn against one emulator seeded with 11. identify's
// JSON is compared as a whole object, so any extra or missing key fails the check.
TEST(SarvoDeviceTool, IdentifyMeasureFuncFind) {
  TEmulatorProcess emulator({"--seed", "11"});
  ASSERT_TRUE(emulator.started());

  const TToolRun id = SarvoDevice({"--port", emulator.link(), "identify"});
  EXPECT_EQ(id.exitCode, 0);
  EXPECT_EQ(id.json, nlohmann::json::parse(R"({"ok": true, "sn": 16789561, "sndata": 553660473, "id": 2,
                                               "iap": 3, "scheme": 2, "main": 7})"));

  // The measurement file is read back and its single signal is compared sample for sample with
  // what the emulator reports having sent as measurement 1.
  const QString out = emulator.dir() + "/got.brt2";
  const TToolRun m = SarvoDevice({"--port", emulator.link(), "measure", "--out", out});
  ASSERT_EQ(m.exitCode, 0) << m.err.toStdString();
  EXPECT_EQ(m.json["ok"], true);
  const TReadSignals got = ReadMeasureFileSignals(out.toStdString());
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].sampleCount, 65536);
  EXPECT_TRUE(got[0].samples == emulator.sent(1));

  // Sum 0x01 + 0x02 + 0x04 = 7 → ResOrgan 1; exclusive or 7 → ResNos 1.
  const TToolRun f = SarvoDevice({"--port", emulator.link(), "func", "--data-hex", "010204"});
  EXPECT_EQ(f.exitCode, 0);
  EXPECT_EQ(f.json, nlohmann::json::parse(R"({"ok": true, "res1": 1, "res2": 1})"));

  // The remembered file does not exist and the first candidate "x" does not exist either, so the
  // only port find can report is the second entry of the comma-separated list, the slave side
  // rather than the link.
  const TToolRun found = SarvoDevice({"find", "--remembered", emulator.dir() + "/none", "--candidates",
                                      emulator.dir() + "/x," + emulator.slave()});
  EXPECT_EQ(found.exitCode, 0);
  EXPECT_EQ(found.json, (nlohmann::json{{"ok", true}, {"port", emulator.slave().toStdString()}}));
}

// The pair given to the emulator by --func comes back as res1 and res2. The 456 bytes of 0x11
// reach the tool through --data-file instead of --data-hex.
TEST(SarvoDeviceTool, FuncDataFromAFile) {
  TEmulatorProcess emulator({"--func", "2,0"});
  ASSERT_TRUE(emulator.started());
  const QString file = emulator.dir() + "/payload.bin";
  ASSERT_TRUE(WriteTestFile(file, QByteArray(456, char(0x11))));
  const TToolRun f = SarvoDevice({"--port", emulator.link(), "func", "--data-file", file});
  EXPECT_EQ(f.exitCode, 0);
  EXPECT_EQ(f.json, nlohmann::json::parse(R"({"ok": true, "res1": 2, "res2": 0})"));
}

// With a silent device, both identify and find without --remembered exit 1, and their JSON holds
// nothing but ok false.
TEST(SarvoDeviceTool, SilentDevice) {
  TEmulatorProcess emulator({"--fault", "silent"});
  ASSERT_TRUE(emulator.started());
  const TToolRun id = SarvoDevice({"--port", emulator.link(), "identify"});
  EXPECT_EQ(id.exitCode, 1);
  EXPECT_EQ(id.json, nlohmann::json::parse(R"({"ok": false})"));
  const TToolRun found = SarvoDevice({"find", "--candidates", emulator.link()});
  EXPECT_EQ(found.exitCode, 1);
  EXPECT_EQ(found.json, nlohmann::json::parse(R"({"ok": false})"));
}

// The same unopenable port gives different exit codes by command: identify exits 1 with JSON,
// while measure exits 2 and explains itself on stderr.
TEST(SarvoDeviceTool, UnopenablePort) {
  const TToolRun id = SarvoDevice({"--port", "/nonexistent/tty", "identify"});
  EXPECT_EQ(id.exitCode, 1);
  EXPECT_EQ(id.json, nlohmann::json::parse(R"({"ok": false})"));
  const TToolRun m = SarvoDevice({"--port", "/nonexistent/tty", "measure", "--out", "/nonexistent/x.brt2"});
  EXPECT_EQ(m.exitCode, 2);
  EXPECT_FALSE(m.err.isEmpty());
}

// The settings path lies in a subfolder that does not exist yet; success here means the tool
// creates it. The tool's JSON echoes both the port and the file path.
TEST(SarvoDeviceTool, RememberPortWritesThePortAndKeepsABrokenFile) {
  const QTemporaryDir dir;
  const QString file = dir.filePath("Data/sx.dat");
  const TToolRun run = SarvoDevice({"--port", "/dev/pts/7", "remember-port", "--settings", file});
  EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
  EXPECT_EQ(run.json, (nlohmann::json{{"ok", true}, {"port", "/dev/pts/7"}, {"file", file.toStdString()}}));
  TSxSettings settings;
  ASSERT_TRUE(settings.Load(file));
  EXPECT_EQ(settings.port, "/dev/pts/7");

  // A truncated settings document. The tool must refuse to overwrite it, exit 1, and leave its
  // bytes exactly as they were.
  const QByteArray broken("<settings><port>COM3");
  ASSERT_TRUE(WriteTestFile(file, broken));
  const TToolRun refused = SarvoDevice({"--port", "/dev/pts/8", "remember-port", "--settings", file});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_EQ(refused.json, nlohmann::json::parse(R"({"ok": false})"));
  EXPECT_FALSE(refused.err.isEmpty());
  EXPECT_EQ(ReadTestFile(file), broken);
}

// Each row lacks something required or gives something invalid: no --port, no --out, no data for
// func, the non-hex digit "0g", the unknown command "fly", and remember-port with neither port nor
// settings. Every row must exit 64 with a message on stderr.
TEST(SarvoDeviceTool, BadArguments) {
  struct Row {
    QStringList args;
  };
  const Row rows[] = {
      {{"identify"}},
      {{"--port", "x", "measure"}},
      {{"--port", "x", "func"}},
      {{"--port", "x", "func", "--data-hex", "0g"}},
      {{"--port", "x", "fly"}},
      {{"remember-port"}},
  };
  for (const Row &r : rows) {
    const TToolRun run = SarvoDevice(r.args);
    // The joined arguments name the failing row in the test output.
    EXPECT_EQ(run.exitCode, 64) << r.args.join(' ').toStdString();
    EXPECT_FALSE(run.err.isEmpty());
  }
}

// When the data stop mid-measurement, measure exits 2, the lost-link message appears on stderr,
// and no partial output file is left behind.
TEST(SarvoDeviceTool, StalledMeasurementExits2WithTheMessage) {
  TEmulatorProcess emulator({"--fault", "stall"});
  ASSERT_TRUE(emulator.started());
  const TToolRun m = SarvoDevice({"--port", emulator.link(), "measure", "--out", emulator.dir() + "/x.brt2"});
  EXPECT_EQ(m.exitCode, 2);
  EXPECT_TRUE(m.err.contains(QString::fromUtf8("Был зафиксирован обрыв связи с прибором.")))
      << m.err.toStdString();
  EXPECT_FALSE(QFile::exists(emulator.dir() + "/x.brt2"));
}

TEST(SarvoDeviceTool, SilentDeviceFunctionExits1) {
  TEmulatorProcess emulator({"--fault", "silent-func"});
  ASSERT_TRUE(emulator.started());
  const TToolRun f = SarvoDevice({"--port", emulator.link(), "func", "--data-hex", "00"});
  EXPECT_EQ(f.exitCode, 1);
  EXPECT_EQ(f.json, nlohmann::json::parse(R"({"ok": false})"));
}

// The remembered port points to a path that does not exist. The settings bytes are captured before
// the run and compared afterwards to prove that doctor reports the better port without rewriting
// the file.
TEST(SarvoDeviceTool, DoctorFindsTheDeviceAndLeavesTheRememberedPortAlone) {
  TEmulatorProcess emulator;
  ASSERT_TRUE(emulator.started());
  const QString settings = emulator.dir() + "/Data/sx.dat";
  TSxSettings sx;
  sx.port = emulator.dir() + "/gone";
  ASSERT_TRUE(sx.Save(settings));
  const QByteArray before = ReadTestFile(settings);

  const TToolRun run = SarvoDevice({"doctor", "--settings", settings, "--candidates", emulator.slave()});
  EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
  const QStringList lines = run.out.split('\n');
  // Guards the indexing of the first two report lines below.
  ASSERT_GE(lines.size(), 3);
  EXPECT_EQ(lines[0], QStringLiteral("Проверка связи с прибором"));
  EXPECT_EQ(lines[1], QStringLiteral("Запомненный порт: %1").arg(sx.port));
  EXPECT_TRUE(run.out.contains(QStringLiteral("%1, запомненный — Порта нет в системе").arg(sx.port)))
      << run.out.toStdString();
  EXPECT_TRUE(run.out.contains(QStringLiteral("%1 — Прибор найден").arg(emulator.slave())));
  EXPECT_TRUE(
      run.out.contains(QStringLiteral("Запомненный порт — %1; чтобы работать с прибором, выберите порт %2 "
                                      "в настройках порта (F12).")
                           .arg(sx.port, emulator.slave())));
  EXPECT_EQ(ReadTestFile(settings), before);
}

// An empty --candidates leaves only the --port to probe. That explains the single entry in ports
// and the null found.
TEST(SarvoDeviceTool, DoctorWithoutTheDeviceExits1) {
  const TToolRun run =
      SarvoDevice({"doctor", "--port", "/nonexistent/ttyUSB7", "--candidates", "", "--json"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.json["ok"], false);
  EXPECT_EQ(run.json["found"], nullptr);
  ASSERT_EQ(run.json["ports"].size(), 1u);
  EXPECT_EQ(run.json["ports"][0]["verdict"], "absent");
  EXPECT_EQ(run.json["ports"][0]["title"], "Порта нет в системе");
}

// The silent emulator is given as --port and the healthy one as the only candidate. ports[0] is
// the silent one and ports[1] the device, so the report keeps the order in which ports were
// probed. The run still exits 0 because a device was found.
TEST(SarvoDeviceTool, DoctorBundle) {
  TEmulatorProcess silent({"--fault", "silent"});
  TEmulatorProcess healthy;
  ASSERT_TRUE(silent.started() && healthy.started());
  // the program's logs: records about the link and others, in the program's code page
  const QString logs = healthy.dir() + "/Logs";
  ASSERT_TRUE(QDir().mkpath(logs));
  // Log files are written in the program's code page with CRLF line ends, the way the program
  // itself writes them.
  ASSERT_TRUE(
      WriteTestFile(logs + "/2026.05.31_.log", ToCp1251("Время;\tТип сообщения;\tТекст сообщения\r\n"
                                                        "10:00:00;\tОшибка;\tПоиск прибора: нет ответа\r\n"
                                                        "10:00:01;\tПрочее;\tПользователь вошёл\r\n")));
  ASSERT_TRUE(WriteTestFile(logs + "/2026.06.01_.log",
                            ToCp1251("Время;\tТип сообщения;\tТекст сообщения\r\n"
                                     "09:00:00;\tОшибка;\tПорт прибора: Permission denied\r\n"
                                     "  вторая строка\r\n"
                                     "09:00:05;\tОшибка;\tОшибка базы 2: x\r\n")));
  const QString bundleFile = healthy.dir() + "/bundle.json";
  const TToolRun run = SarvoDevice({"doctor", "--port", silent.slave(), "--candidates", healthy.slave(),
                                    "--json", "--bundle", bundleFile, "--logs", logs});
  EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
  EXPECT_EQ(run.json["ok"], true);
  EXPECT_EQ(run.json["found"], healthy.slave().toStdString());
  EXPECT_EQ(run.json["ports"][0]["verdict"], "silent");
  EXPECT_EQ(run.json["ports"][1]["verdict"], "device");
  EXPECT_EQ(run.json["ports"][1]["sn"], 16789561);
  EXPECT_TRUE(run.json["ports"][1]["function_ms"].is_number());
  // Byte traces are kept out of the printed JSON; they appear only in the bundle's diagnosis.
  EXPECT_FALSE(run.json["ports"][1].contains("trace"));

  // Parsed without exceptions. The is_object check catches a missing or malformed bundle file.
  const nlohmann::json b = nlohmann::json::parse(ReadTestFile(bundleFile).toStdString(), nullptr, false);
  ASSERT_TRUE(b.is_object());
  EXPECT_FALSE(b["program"]["version"].get<std::string>().empty());
  EXPECT_TRUE(b["system_ports"].is_array());
  EXPECT_EQ(b["report"][0], "Проверка связи с прибором");
  // Only link records survive, in file order. Each is prefixed with the part of its file name
  // before the underscore and a space. A continuation line joins its record after a newline with
  // the CR dropped, and the other two records are left out.
  EXPECT_EQ(b["link_log"], nlohmann::json::parse(R"([
      "2026.05.31 10:00:00;\tОшибка;\tПоиск прибора: нет ответа",
      "2026.06.01 09:00:00;\tОшибка;\tПорт прибора: Permission denied\n  вторая строка"])"));
  const nlohmann::json &trace = b["diagnosis"]["ports"][1]["trace"];
  ASSERT_TRUE(trace.is_array());
  std::vector<std::string> what;
  for (const auto &t : trace) what.push_back(t["what"]);
  EXPECT_EQ(what.front(), "open");
  EXPECT_EQ(what.back(), "close");
  // trace[1] is the first frame sent after open and trace[2] the answer received, each shown as
  // upper-case hex bytes separated by spaces.
  EXPECT_EQ(trace[1]["hex"], "5A F0 00 00 00 01 4B");
  EXPECT_EQ(trace[2]["what"], "RX");
  EXPECT_EQ(trace[2]["hex"], "5A 21 00 30 39 01 00 03 02 07 F1");
}
