// TPribor over the in-process port: answers, the measurement's state, waits and the port search.
#include "common/Delay.h"
#include "device/ByteUtils.h"
#include "device/IdentifiedDevice.h"
#include "device/MiPribor.h"
#include "device/PortSettingsEditor.h"
#include "device/PriborProtocol.h"
#include "tests/device/FakePriborPort.h"
#include "tests/support/TestDialogs.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

using namespace PriborProtocol;

namespace {

// Each int is stored as one char, so values above 127 such as 0xF6 keep their low 8 bits.
QByteArray B(std::initializer_list<int> bytes) {
  QByteArray b;
  for (int v : bytes) b.append(char(v));
  return b;
}
// This is an identity answer from address 21 00 30 39 with versions 3, 2 and 7 in bytes 7..9. A
// length other than 11 pads it with zeros or cuts it, as the 10-byte case needs.
QByteArray Identity(int length = 11) {
  QByteArray a = B({0x5A, 0x21, 0x00, 0x30, 0x39, 0x01, 0x00, 0x03, 0x02, 0x07, 0x00});
  a.resize(length, 0);
  return a;
}
QByteArray Status(int status, int length = 17) {
  // Byte 6 carries the status. The last byte is left 0 instead of a checksum, and
  // StartRequestFrame below puts the real sum there.
  QByteArray a = B({0x5A, 0x21, 0x00, 0x30, 0x39, 0x11, status, 0, 0, 0, 0, 0, 0xF6, 0x05, 0, 0, 0});
  a.resize(length, 0);
  return a;
}
QByteArray FuncAnswer(int resNos, int resOrgan) {
  // ResNos goes to byte 6 and ResOrgan to byte 7 of a 9-byte answer to command 19.
  return B({0x5A, 0x21, 0x00, 0x30, 0x39, 0x13, resNos, resOrgan, 0});
}
uint8_t Command(const QByteArray &frame) { return uint8_t(frame.at(5)); }
// Data chunks of the given sizes (byte 5 of each is the given value, to look like an answer).
QList<QByteArray> DataChunks(const QList<int> &sizes, int byte5 = 0x12) {
  QList<QByteArray> out;
  for (int n : sizes) {
    // Chunks of 5 bytes or fewer have no byte 5, so they stay plain 0x40 filler.
    QByteArray c(n, char(0x40));
    if (n > 5) c[5] = char(byte5);
    out << c;
  }
  return out;
}

struct Fixture {
  // The factory sets this each time TPribor asks it for a port, so after a reopening it points to
  // the newest port object.
  TFakePriborPort *port = nullptr;  // owned by the link
  QStringList systemPorts;
  std::unique_ptr<TPribor> pribor;
  TTestDialogs dialogs;
  Fixture() {
    pribor = std::make_unique<TPribor>(
        [this] {
          auto p = std::make_unique<TFakePriborPort>();
          port = p.get();
          return p;
        },
        [this] { return systemPorts; });
  }
  // A device that identifies itself and answers a measurement with the given chunks after status 2.
  void measuringDevice(const QList<QByteArray> &afterStart, const QByteArray &startAnswer = Status(2)) {
    // A mode 1 request gets status 1 alone. A mode 2 request gets startAnswer followed by the data
    // chunks, each as a chunk of its own. Any other frame gets nothing.
    port->device = [=](const QByteArray &frame) -> QList<QByteArray> {
      if (Command(frame) == 1) return {Identity()};
      if (Command(frame) == 17 && frame.at(6) == 1) return {Status(1)};
      if (Command(frame) == 17 && frame.at(6) == 2) return QList<QByteArray>{startAnswer} + afterStart;
      return {};
    };
  }
};

QList<int> WholeStream() {
  QList<int> sizes;
  // There are 32 chunks of 4000 bytes and one of 131424 − 128000 = 3424. All 33 exceed 1024 bytes,
  // which the expected progress count of 33 relies on.
  for (int i = 0; i < 32; ++i) sizes << 4000;
  sizes << int(MeasDataBytes) - 32 * 4000;
  return sizes;
}

}  // namespace

TEST(Pribor, IdentityAnswerOf11BytesSetsEveryField) {
  Fixture f;
  f.pribor->Init("ttyX");
  ASSERT_TRUE(f.pribor->Connected());
  EXPECT_EQ(f.port->written.value(0), B({0x5A, 0xF0, 0, 0, 0, 0x01, 0x4B}));
  // The 10-byte identity is too short and leaves SN at 0. The 11-byte one sets snData to
  // 0x21003039, SN to 0x01003039 and Id to 2, its top nibble.
  f.port->deliver(Identity(10));
  EXPECT_EQ(f.pribor->SN(), 0u);
  f.port->deliver(Identity(11));
  EXPECT_EQ(f.pribor->SNData(), 0x21003039u);
  EXPECT_EQ(f.pribor->SN(), 0x01003039u);
  EXPECT_EQ(f.pribor->Id(), 2);
  EXPECT_EQ(f.pribor->IAPVers(), 3);
  EXPECT_EQ(f.pribor->SchemeVers(), 2);
  EXPECT_EQ(f.pribor->MainVers(), 7);
  EXPECT_EQ(f.pribor->GetComPort(), "ttyX");
}

TEST(Pribor, InitRaisesWhenThePortCannotBeOpened) {
  Fixture f;
  f.pribor->Init("ttyA");
  // ttyA is open before the failed Init on ttyB. Afterwards the link is not connected at all, so
  // the earlier port is not kept.
  f.port->refused << "ttyB";
  EXPECT_THROW(f.pribor->Init("ttyB"), EPriborPortError);
  EXPECT_FALSE(f.pribor->Connected());
}

TEST(Pribor, WholeMeasurementInChunks) {
  Fixture f;
  f.pribor->Init("ttyX");
  f.port->deliver(Identity());
  f.measuringDevice(DataChunks(WholeStream()));
  QSignalSpy progress(f.pribor.get(), &TPribor::measProgress);
  const auto data = f.pribor->Meas(65536, 1526);
  EXPECT_TRUE(f.pribor->MeasResult());
  EXPECT_EQ(data.size(), MeasDataBytes);
  QCoreApplication::processEvents();
  EXPECT_EQ(progress.count(), 33);  // every chunk is above 1024 bytes
  EXPECT_FALSE(f.pribor->Measing());
  // Mode 1, then mode 2, both addressed to the identified serial.
  ASSERT_EQ(f.port->written.size(), 3);
  EXPECT_EQ(f.port->written[1].mid(1, 4), B({0x21, 0x00, 0x30, 0x39}));
  EXPECT_EQ(f.port->written[1].at(6), 1);
  EXPECT_EQ(f.port->written[2].at(6), 2);
}

TEST(Pribor, DataChunksThatLookLikeAnswersStayData) {
  Fixture f;
  f.pribor->Init("ttyX");
  f.port->deliver(Identity());
  // Every chunk of the stream has byte 5 = 1 (identity), then 19 and 17 with status 5 at byte 6.
  QList<QByteArray> chunks = DataChunks({20000, 20000, 20000}, 1);
  chunks += DataChunks({20000, 20000}, 19);
  // These chunks add up to exactly MeasDataBytes: five of 20000 and the rest filled with 5. In
  // that last chunk byte 5 is 17 and byte 6 is 5, so it looks like a start request.
  QByteArray start(int(MeasDataBytes) - 100000, char(5));
  start[5] = char(17);
  chunks << start;
  f.measuringDevice(chunks);
  QSignalSpy startSpy(f.pribor.get(), &TPribor::startRequested);
  const auto data = f.pribor->Meas(65536, 1526);
  EXPECT_TRUE(f.pribor->MeasResult());
  EXPECT_EQ(data.size(), MeasDataBytes);
  EXPECT_EQ(f.pribor->SNData(), 0x21003039u);  // not replaced by a data chunk
  EXPECT_EQ(startSpy.count(), 0);
  uint8_t r1 = 9;
  uint8_t r2 = 9;
  f.port->device = nullptr;
  // No device-function answer was left behind by the data.
  QTimer::singleShot(50, [&] { f.port->deliver(FuncAnswer(1, 2)); });
  EXPECT_TRUE(f.pribor->DeviceFuncion({1, 2, 3}, r1, r2));
  EXPECT_EQ(r1, 2);
  EXPECT_EQ(r2, 1);
}

TEST(Pribor, StartRequestOutsideAMeasurementIsASignal) {
  Fixture f;
  f.pribor->Init("ttyX");
  QSignalSpy startSpy(f.pribor.get(), &TPribor::startRequested);
  // Only the full 17-byte status 5 raises the signal, even though its last byte is 0. The 16-byte
  // one and status 3 raise nothing, so one signal is expected in all.
  f.port->deliver(Status(5));
  f.port->deliver(Status(5, 16));  // too short: ignored
  f.port->deliver(Status(3));
  EXPECT_EQ(startSpy.count(), 0);  // posted, not sent from inside the receive handler
  QCoreApplication::processEvents();
  EXPECT_EQ(startSpy.count(), 1);
}

TEST(Pribor, DeviceFunctionAnswerBytes) {
  Fixture f;
  f.pribor->Init("ttyX");
  f.port->deliver(Identity());
  f.port->device = [](const QByteArray &frame) -> QList<QByteArray> {
    if (Command(frame) == 19) return {FuncAnswer(0x01, 0x02)};
    return {};
  };
  uint8_t r1 = 0;
  uint8_t r2 = 0;
  const std::vector<uint8_t> data(456, 0x33);
  EXPECT_TRUE(f.pribor->DeviceFuncion(data, r1, r2));
  EXPECT_EQ(r1, 0x02);  // ResOrgan, answer byte 7
  EXPECT_EQ(r2, 0x01);  // ResNos, answer byte 6
  const QByteArray &frame = f.port->written.last();
  // The frame holds the 456 data bytes plus 7 bytes of framing.
  EXPECT_EQ(frame.size(), 456 + 7);
  EXPECT_EQ(Command(frame), 19);
}

TEST(Pribor, DeviceFunctionTooLongForAFrameIsRefused) {
  Fixture f;
  f.pribor->Init("ttyX");
  uint8_t r1 = 7;
  uint8_t r2 = 7;
  // 495 data bytes exceed the frame limit, so nothing is sent and both result bytes are set to 0
  // instead of keeping 7.
  EXPECT_FALSE(f.pribor->DeviceFuncion(std::vector<uint8_t>(495, 0), r1, r2));
  EXPECT_EQ(r1, 0);
  EXPECT_EQ(r2, 0);
}

TEST(Pribor, SendErrorEndsTheMeasurementWithItsMessage) {
  Fixture f;
  f.pribor->Init("ttyX");
  f.port->failWrites = true;
  // The answer for the one expected error dialog is set before Meas shows it.
  f.dialogs.answer(mrOk);
  const auto data = f.pribor->Meas(65536, 1526);
  EXPECT_FALSE(f.pribor->MeasResult());
  EXPECT_TRUE(data.empty());
  ASSERT_EQ(f.dialogs.records().size(), 1);
  EXPECT_EQ(f.dialogs.last().message.text, TPribor::MsgSendError);
  EXPECT_EQ(f.dialogs.last().message.caption, DlgTitles::Error);
  EXPECT_EQ(f.dialogs.last().message.dlgType, mtError);
}

TEST(Pribor, StopMeasingReturnsWhatWasCollected) {
  Fixture f;
  f.pribor->Init("ttyX");
  f.port->deliver(Identity());
  f.measuringDevice(DataChunks({4000, 4000}));
  int chunks = 0;
  QObject::connect(f.pribor.get(), &TPribor::measProgress, [&] {
    // Stopping from the progress handler of the second chunk ends Meas with the 8000 bytes already
    // collected, and MeasResult still reports success.
    if (++chunks == 2) f.pribor->StopMeasing();
  });
  const auto data = f.pribor->Meas(65536, 1526);
  EXPECT_TRUE(f.pribor->MeasResult());
  EXPECT_EQ(data.size(), 8000u);
  // The rest of the abandoned stream is dropped, even where it looks like an identity.
  f.port->deliver(DataChunks({4000}, 1).first());
  EXPECT_EQ(f.pribor->SNData(), 0x21003039u);
}

// Fault cases that end by the 5000 ms link watchdog (each a test of its own, so they run in parallel).
struct TWatchdogCase {
  const char *name;
  QByteArray startAnswer;
  QList<int> chunks;
};

// Lets gtest print a parameter by its name.
void PrintTo(const TWatchdogCase &c, std::ostream *os) { *os << c.name; }

class PriborWatchdog : public ::testing::TestWithParam<TWatchdogCase> {};

TEST_P(PriborWatchdog, EndsAsALinkFailure) {
  Fixture f;
  f.pribor->Init("ttyX");
  f.port->deliver(Identity());
  f.measuringDevice(DataChunks(GetParam().chunks), GetParam().startAnswer);
  f.dialogs.answer(mrOk);
  QElapsedTimer t;
  t.start();
  const auto data = f.pribor->Meas(65536, 1526);
  // The run ends only through the 5000 ms watchdog, so it lasts at least that long. The upper
  // bound catches a run that waits much longer.
  EXPECT_GE(t.elapsed(), 5000);
  EXPECT_LT(t.elapsed(), 7000);
  EXPECT_FALSE(f.pribor->MeasResult());
  EXPECT_TRUE(data.empty());
  ASSERT_EQ(f.dialogs.records().size(), 1);
  EXPECT_EQ(f.dialogs.last().message.text, TPribor::MsgLinkLost);
  EXPECT_FALSE(f.pribor->Measing());
}

// Each case runs as its own test, named after the case. A 16-byte status is ignored, so collecting
// never starts. Two chunks totalling MeasDataBytes + 10 overshoot the end. 65000 bytes fall short
// of the 131424 expected. A silent device never answers at all.
INSTANTIATE_TEST_SUITE_P(
    Faults, PriborWatchdog,
    ::testing::Values(TWatchdogCase{"ShortStatusAnswer", Status(2, 16), {4000, 4000}},
                      TWatchdogCase{"ChunkJumpsPastTheEnd", Status(2), {int(MeasDataBytes) - 10, 20}},
                      TWatchdogCase{"DataStopHalfWay", Status(2), {40000, 25000}},
                      TWatchdogCase{"NoAnswerAtAll", QByteArray(), {}}),
    [](const ::testing::TestParamInfo<TWatchdogCase> &info) { return std::string(info.param.name); });

TEST(Pribor, DeviceFunctionWithoutAnswerGivesUpAfter5000Ms) {
  Fixture f;
  f.pribor->Init("ttyX");
  // A too short device-function answer does not complete it.
  f.port->device = [](const QByteArray &) -> QList<QByteArray> { return {B({0x5A, 0, 0, 0, 0, 0x13, 1})}; };
  uint8_t r1 = 5;
  uint8_t r2 = 5;
  QElapsedTimer t;
  t.start();
  EXPECT_FALSE(f.pribor->DeviceFuncion({1}, r1, r2));
  // Every request gets only the 7-byte answer, so the wait runs its full 5000 ms and both result
  // bytes are set to 0.
  EXPECT_GE(t.elapsed(), 5000);
  EXPECT_LT(t.elapsed(), 6500);
  EXPECT_EQ(r1, 0);
  EXPECT_EQ(r2, 0);
}

TEST(Pribor, CutPortName) {
  EXPECT_EQ(TPribor::CutPortName("COM3"), "COM3");
  // Everything from the first blank on is dropped; a name without blanks, a path included, comes
  // back unchanged.
  EXPECT_EQ(TPribor::CutPortName("COM3 (USB serial)"), "COM3");
  EXPECT_EQ(TPribor::CutPortName("ttyUSB0"), "ttyUSB0");
  EXPECT_EQ(TPribor::CutPortName("/tmp/x/tty"), "/tmp/x/tty");
}

TEST(PriborAutoConnect, TriesTheRememberedPortThenTheSortedList) {
  struct Row {
    const char *what;
    QString remembered;
    QStringList system;
    QString devicePort;  // the port where the device answers
    bool found;
    QString port;
    QStringList opened;
  };
  // The remembered port is tried first, with its name cut at the first blank, then each listed
  // port in order. The expected COM1, com10, COM2 shows entries compared without regard to case
  // and character by character, not by number. A port that refuses to open, like COM9, sends
  // nothing and so is not recorded. The reported port is the entry as given, uncut; when nothing
  // answers, it keeps the remembered text.
  const Row rows[] = {
      {"remembered port answers", "COM7", {"COM1", "COM7"}, "COM7", true, "COM7", {"COM7"}},
      {"empty remembered goes to the list, sorted as text",
       "",
       {"COM2", "com10", "COM1"},
       "COM2",
       true,
       "COM2",
       {"COM1", "com10", "COM2"}},
      {"unusable remembered falls back to the list", "COM9", {"COM4"}, "COM4", true, "COM4", {"COM4"}},
      {"remembered name is cut at its first blank", "COM4 (USB)", {}, "COM4", true, "COM4 (USB)", {"COM4"}},
      {"list entries are cut too; the entry is reported as listed",
       "",
       {"ttyS0 x"},
       "ttyS0",
       true,
       "ttyS0 x",
       {"ttyS0"}},
      {"no device anywhere", "COM1", {"COM2"}, "COM8", false, "COM1", {"COM1", "COM2"}},
  };
  for (const Row &r : rows) {
    Fixture f;
    f.systemPorts = r.system;
    QStringList opened;
    // Each new port object refuses COM9 and answers the identity only on the device's port.
    f.pribor = std::make_unique<TPribor>(
        [&] {
          auto p = std::make_unique<TFakePriborPort>();
          p->refused << "COM9";
          auto *raw = p.get();
          raw->device = [raw, &r, &opened](const QByteArray &frame) -> QList<QByteArray> {
            // A name is recorded once per written frame, so each appearing once means a single
            // identity request per port.
            opened << raw->settings().portName;
            if (Command(frame) == 1 && raw->settings().portName == r.devicePort) return {Identity()};
            return {};
          };
          return p;
        },
        [&] { return r.system; });
    QString port = r.remembered;
    EXPECT_EQ(f.pribor->AutoConnect(port), r.found) << r.what;
    EXPECT_EQ(port, r.port) << r.what;
    EXPECT_EQ(opened, r.opened) << r.what;
    // a search that finds nothing holds no port open: no other program's device is kept busy, and
    // no test starts on a port without the device
    EXPECT_EQ(f.pribor->Connected(), r.found) << r.what;
    if (!r.found) {
      // After a failed search GetComPort still reports the remembered name.
      EXPECT_EQ(f.pribor->GetComPort(), r.remembered) << r.what;
    }
  }
}

TEST(Pribor, SetupDialogThenInitWithTheChosenPort) {
  struct Editor : TPortSettingsEditor {
    bool confirm = true;
    TPortSettings shown;
    // The editor is shown the current settings: 115200 baud, 8 data bits, no parity, 1 stop bit
    // and no flow control. It always changes the name, and its return value decides whether the
    // new name is used.
    bool Execute(TPortSettings &s) override {
      shown = s;
      s.portName = "ttyUSB3";
      return confirm;
    }
  } editor;
  Fixture f;
  f.pribor->Init("ttyS0");
  // Confirming reopens the port under the new name and sends an identity request right away.
  f.pribor->ShowSetupDialog(editor);
  EXPECT_EQ(editor.shown.portName, "ttyS0");
  EXPECT_EQ(editor.shown.baudRate, 115200);
  EXPECT_EQ(editor.shown.dataBits, 8);
  EXPECT_EQ(editor.shown.parity, 'N');
  EXPECT_EQ(editor.shown.stopBits, 1);
  EXPECT_EQ(editor.shown.flowControl, 'N');
  EXPECT_EQ(f.pribor->GetComPort(), "ttyUSB3");
  EXPECT_EQ(f.port->opened.last(), "ttyUSB3");
  EXPECT_EQ(Command(f.port->written.last()), 1);  // identity request after the reopening
  // Cancelled: the port is opened again under its old name.
  editor.confirm = false;
  f.pribor->ShowSetupDialog(editor);
  EXPECT_EQ(f.port->opened.last(), "ttyUSB3");
  f.port->refused << "ttyUSB3";
  // A cancelled dialog still reopens the port, so a port that refuses to open makes
  // ShowSetupDialog throw.
  EXPECT_THROW(f.pribor->ShowSetupDialog(editor), EPriborPortError);
}

TEST(Pribor, TraceOfFramesAndChunks) {
  QTemporaryDir dir;
  const QString path = dir.filePath("trace.txt");
  Fixture f;
  ASSERT_TRUE(f.pribor->SetTraceFile(path));
  f.pribor->Init("ttyX");
  f.port->deliver(Identity());
  // An empty path ends tracing before the file is read back.
  f.pribor->SetTraceFile(QString());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // Each traced frame is one line: a time as hh:mm:ss.zzz, then TX or RX, the byte count and the
  // bytes as hex pairs.
  const QStringList lines = QString::fromLatin1(file.readAll()).split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 2);
  const QRegularExpression time("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d ");
  EXPECT_TRUE(time.match(lines[0]).hasMatch()) << lines[0].toStdString();
  EXPECT_TRUE(lines[0].endsWith("TX 7: 5A F0 00 00 00 01 4B")) << lines[0].toStdString();
  EXPECT_TRUE(lines[1].endsWith("RX 11: 5A 21 00 30 39 01 00 03 02 07 00")) << lines[1].toStdString();
}

TEST(Pribor, DataOfAMeasurementStoppedBeforeTheyBeganAreDropped) {
  Fixture f;
  f.pribor->Init("ttyX");
  f.port->deliver(Identity());
  // The device answers the start late, after the measurement was stopped.
  f.port->device = [](const QByteArray &frame) -> QList<QByteArray> {
    if (Command(frame) == 17 && frame.at(6) == 1) return {Status(1)};
    return {};
  };
  // The device never answers mode 2, so only the stop at 400 ms ends the wait. A stop before any
  // data still counts as success, with no data.
  QTimer::singleShot(400, [&] { f.pribor->StopMeasing(); });
  const auto data = f.pribor->Meas(65536, 1526);
  EXPECT_TRUE(f.pribor->MeasResult());
  EXPECT_TRUE(data.empty());
  QSignalSpy startSpy(f.pribor.get(), &TPribor::startRequested);
  // Everything the device sends late for the stopped measurement is dropped: status 2, a chunk
  // shaped like an identity and a status 5. The serial keeps its value and no start request is
  // signalled.
  f.port->deliver(Status(2));
  f.port->deliver(DataChunks({4000}, 1).first());  // looks like an identity answer
  f.port->deliver(Status(5));                      // looks like a start request
  EXPECT_EQ(f.pribor->SNData(), 0x21003039u);
  QCoreApplication::processEvents();
  EXPECT_EQ(startSpy.count(), 0);
}

TEST(Pribor, AfterAnAbandonedStreamFallsQuietAnswersCountAgain) {
  Fixture f;
  f.pribor->Init("ttyX");
  f.port->deliver(Identity());
  f.measuringDevice(DataChunks({4000}));
  int chunks = 0;
  QObject::connect(f.pribor.get(), &TPribor::measProgress, [&] {
    if (++chunks == 1) f.pribor->StopMeasing();
  });
  f.pribor->Meas(65536, 1526);
  QByteArray other = Identity();
  // This is the same identity but with address 31 00 30 39, so a change in SNData shows whether it
  // was taken as an answer.
  other[1] = char(0x31);
  f.port->deliver(other);  // still part of the abandoned stream
  EXPECT_EQ(f.pribor->SNData(), 0x21003039u);
  // Silence longer than MeasWatchdogMs ends the abandoned stream, and after it the same answer
  // sets the new serial.
  Delay(TPribor::MeasWatchdogMs + 200);
  f.port->deliver(other);
  EXPECT_EQ(f.pribor->SNData(), 0x31003039u);
}

TEST(Pribor, TheNextMeasurementWaitsUntilAStoppedOnesDataAreThrough) {
  // The device sends a stopped measurement's data to their end, and answers what it is asked next
  // right behind them: in one chunk with their tail, where the answer would be taken for data.
  Fixture f;
  f.pribor->Init("ttyX");
  f.port->deliver(Identity());
  f.measuringDevice(DataChunks({4000, 4000}));
  int chunks = 0;
  QObject::connect(f.pribor.get(), &TPribor::measProgress, [&] {
    if (++chunks == 2) f.pribor->StopMeasing();  // the first measurement only
  });
  f.pribor->Meas(65536, 1526);
  QByteArray tail = DataChunks({int(MeasDataBytes) - 8000}).first();
  // The device consumes tail from the front. A mode 1 request gets half of what is left, with
  // status 1 appended in the same chunk. The start gets the rest with status 2 appended, then a
  // whole new stream. The timer below shares tail and delivers whatever remains.
  f.port->device = [&](const QByteArray &frame) -> QList<QByteArray> {
    if (Command(frame) != 17) return {};
    const bool start = frame.at(6) == 2;
    const QByteArray piece = tail.left(start ? tail.size() : tail.size() / 2);
    tail.remove(0, piece.size());
    QList<QByteArray> out{piece + (start ? Status(2) : Status(1))};
    if (start) out += DataChunks(WholeStream());
    return out;
  };
  // Nothing asked: the tail comes on its own.
  QTimer::singleShot(TPribor::ParamsDelayMs + 700, [&] {
    const QByteArray rest = tail;
    tail.clear();
    if (!rest.isEmpty()) f.port->deliver(rest);
  });
  // A full stream and no dialog show that the old tail was taken as leftover data and the status
  // answers behind it were still recognised.
  const auto data = f.pribor->Meas(65536, 1526);
  EXPECT_TRUE(f.pribor->MeasResult());
  EXPECT_EQ(data.size(), MeasDataBytes);
  EXPECT_TRUE(f.dialogs.records().isEmpty());
}

namespace {

// A measurement's stream as the device sends it: 32 blocks, each 5A, the address, 12, the first
// sample's index, 2048 samples, a checksum.
QByteArray DeviceStream() {
  QByteArray s;
  for (int k = 0; k < 32; ++k) {
    // The head is 5A, the address, command 12 and the first sample's index over four bytes
    // little-endian. 2048 samples of (index × 7) mod 4096 follow it.
    QByteArray block = B({0x5A, 0x21, 0x00, 0x30, 0x39, 0x12, (k * 2048) & 0xFF, (k * 2048) >> 8, 0, 0});
    for (int i = 0; i < 2048; ++i) {
      const int v = (k * 2048 + i) * 7 % 4096;
      block.append(char(v & 0xFF)).append(char(v >> 8));
    }
    // The checksum covers all 4106 earlier bytes of the block, so each block is 4107 bytes long.
    block.append(char(
        ByteUtils::Checksum(reinterpret_cast<const uint8_t *>(block.constData()), size_t(block.size()))));
    s += block;
  }
  return s;
}

// A start request exactly as the device sends it (with its checksum).
QByteArray StartRequestFrame() {
  QByteArray a = Status(5);
  // The sum of the first 16 bytes replaces the 0 that Status leaves in byte 16, giving a frame
  // IsStartRequestFrame accepts.
  a[16] = char(ByteUtils::Checksum(reinterpret_cast<const uint8_t *>(a.constData()), 16));
  return a;
}

}  // namespace

TEST(Pribor, StartRequestBetweenDataBlocksIsTakenOutOfTheMeasurement) {
  const QByteArray stream = DeviceStream();
  const QByteArray start = StartRequestFrame();
  // This is where block 16 begins, a block boundary halfway through the stream.
  const int b16 = 16 * int(BlockSize);
  struct TCase {
    const char *what;
    QList<QByteArray> chunks;
  };
  // The request sits at a boundary on its own, mixed with block bytes in one chunk, cut over two
  // chunks, cut inside its head along with the next block's head, before block 0 and after block
  // 31. In every case the data must equal the stream exactly and the request must raise one
  // signal.
  const TCase cases[] = {
      {"alone between two blocks", {stream.left(b16), start, stream.mid(b16)}},
      {"in one chunk with the blocks around it",
       {stream.left(b16 - 1000), stream.mid(b16 - 1000, 1000) + start + stream.mid(b16, 2000),
        stream.mid(b16 + 2000)}},
      {"split over two chunks", {stream.left(b16) + start.left(5), start.mid(5) + stream.mid(b16)}},
      {"split inside its head, the next block too",
       {stream.left(b16) + start.left(2), start.mid(2) + stream.mid(b16, 3), stream.mid(b16 + 3)}},
      {"before the first block", {start + stream.left(5000), stream.mid(5000)}},
      {"after the last block, in the same chunk", {stream.left(b16), stream.mid(b16) + start}},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f;
    f.pribor->Init("ttyX");
    f.port->deliver(Identity());
    f.measuringDevice(c.chunks);
    QSignalSpy startSpy(f.pribor.get(), &TPribor::startRequested);
    const auto data = f.pribor->Meas(65536, 1526);
    ASSERT_TRUE(f.pribor->MeasResult());
    ASSERT_EQ(data.size(), MeasDataBytes);
    EXPECT_TRUE(QByteArray(reinterpret_cast<const char *>(data.data()), int(data.size())) == stream);
    QCoreApplication::processEvents();
    EXPECT_EQ(startSpy.count(), 1);
    EXPECT_TRUE(f.dialogs.records().isEmpty());
  }
}

TEST(Pribor, InsideABlockOrWithoutItsChecksumAStartRequestIsData) {
  // The frame's bytes stand in for data bytes, so the stream keeps its length and stays whole.
  QByteArray badSum = StartRequestFrame();
  badSum[16] = char(badSum[16] + 1);
  const int b3 = 3 * int(BlockSize);
  const struct {
    const char *what;
    int at;
    QByteArray frame;
  } cases[] = {{"inside a block", b3 + 100, StartRequestFrame()},
               {"wrong checksum at a boundary", b3, badSum}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    QByteArray stream = DeviceStream();
    // Each case overwrites 17 bytes of the stream, so its length stays the same. 100 bytes into
    // block 3 a valid frame sits inside a block, and at block 3's start a frame's checksum is off
    // by one; both must stay data.
    stream.replace(c.at, c.frame.size(), c.frame);
    Fixture f;
    f.pribor->Init("ttyX");
    f.port->deliver(Identity());
    f.measuringDevice({stream.left(c.at), stream.mid(c.at)});
    QSignalSpy startSpy(f.pribor.get(), &TPribor::startRequested);
    const auto data = f.pribor->Meas(65536, 1526);
    ASSERT_TRUE(f.pribor->MeasResult());
    EXPECT_TRUE(QByteArray(reinterpret_cast<const char *>(data.data()), int(data.size())) == stream);
    QCoreApplication::processEvents();
    EXPECT_EQ(startSpy.count(), 0);
  }
}

// The device as an analysis sees it: present only once it has identified itself.
TEST(IdentifiedDevice, ConnectedOnlyAfterAnIdentityAnswer) {
  TFakePriborPort *port = nullptr;
  TPribor pribor(
      [&port] {
        auto p = std::make_unique<TFakePriborPort>();
        port = p.get();
        return p;
      },
      [] { return QStringList(); });
  TIdentifiedDevice device(pribor);
  // Before Init there is no port. After Init the port is open, but the device counts as connected
  // only once an identity answer arrives.
  EXPECT_FALSE(device.Connected());     // no port at all
  pribor.Init(QStringLiteral("COM3"));  // a port without a device: open, silent
  EXPECT_TRUE(pribor.Connected());
  EXPECT_FALSE(device.Connected());
  port->deliver(Identity());
  EXPECT_TRUE(device.Connected());
  port->device = [](const QByteArray &frame) {
    return Command(frame) == CmdDeviceFunction ? QList<QByteArray>{FuncAnswer(2, 1)} : QList<QByteArray>{};
  };
  uint8_t resOrgan = 0;
  uint8_t resNos = 0;
  // Here the order is resOrgan then resNos: FuncAnswer(2, 1) puts ResNos 2 at byte 6 and ResOrgan
  // 1 at byte 7.
  EXPECT_TRUE(device.DeviceFuncion({1, 2, 3}, resOrgan, resNos));
  EXPECT_EQ(resOrgan, 1);
  EXPECT_EQ(resNos, 2);
}
