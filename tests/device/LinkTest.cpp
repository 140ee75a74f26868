// TPribor against the device emulator on a real pseudo-terminal.
#include "device/MeasData.h"
#include "device/MiPribor.h"
#include "device/PriborProtocol.h"
#include "device/QtSerialPriborPort.h"
#include "tests/support/EmulatorProcess.h"
#include "tests/support/TestDialogs.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSerialPort>
#include <QSignalSpy>
#include <QTimer>
#include <memory>

namespace {

// Members are built in declaration order, emulator first, and destroyed in reverse, so the pribor
// is gone before its emulator is. The dialogs object answers and records the messages the link
// shows.
struct Link {
  TEmulatorProcess emulator;
  TTestDialogs dialogs;
  TPribor pribor;
  explicit Link(const QStringList &args = {}) : emulator(args) {}
  // AutoConnect may rewrite the name it is given, as the list test below shows; here that copy is
  // thrown away.
  bool connect() {
    QString port = emulator.link();
    return pribor.AutoConnect(port);
  }
};

// The documented rule of the emulator: ResOrgan = sum mod 3, ResNos = exclusive or mod 3.
std::pair<uint8_t, uint8_t> RuleOf(const std::vector<uint8_t> &data) {
  // Worked example for {5, 6, 7}: the sum 18 gives 0, and the XOR 5^6^7 = 4 gives 1, so the pair
  // is {0, 1}. The sum is unsigned, so even 456 bytes of 255 cannot overflow it.
  unsigned sum = 0;
  uint8_t x = 0;
  for (uint8_t b : data) {
    sum += b;
    x ^= b;
  }
  return {uint8_t(sum % 3), uint8_t(x % 3)};
}

// The array goes on the heap because of its size. A null result means DecodeMeasData refused the
// data, for instance data not of one measurement's exact length.
std::unique_ptr<TSignalArray> Decode(const std::vector<uint8_t> &data) {
  auto s = std::make_unique<TSignalArray>();
  if (!MeasData::DecodeMeasData(data, *s)) return nullptr;
  return s;
}

}  // namespace

TEST(DeviceLink, IdentityThroughTheRememberedLink) {
  Link l;
  ASSERT_TRUE(l.emulator.started());
  QString port = l.emulator.link();
  // With a working remembered link, AutoConnect must leave the name it was given as it was.
  ASSERT_TRUE(l.pribor.AutoConnect(port));
  EXPECT_EQ(port, l.emulator.link());
  EXPECT_EQ(l.pribor.GetComPort(), l.emulator.link());
  // The raw identity value and the serial number differ only in the top byte, 0x21 against 0x01.
  EXPECT_EQ(l.pribor.SNData(), 0x21003039u);
  EXPECT_EQ(l.pribor.SN(), 0x01003039u);
  EXPECT_EQ(l.pribor.Id(), 2);
  EXPECT_EQ(l.pribor.IAPVers(), 3);
  EXPECT_EQ(l.pribor.SchemeVers(), 2);
  EXPECT_EQ(l.pribor.MainVers(), 7);
  EXPECT_TRUE(l.pribor.Connected());
}

TEST(DeviceLink, MeasurementsEqualWhatTheDeviceSent) {
  Link l({"--seed", "42"});
  ASSERT_TRUE(l.connect());
  for (int n = 1; n <= 2; ++n) {
    // Each measurement must be a new one: measurement n is compared with what the emulator says it
    // sent as its n-th.
    const std::vector<uint8_t> data = l.pribor.Meas(65536, 1526);
    ASSERT_TRUE(l.pribor.MeasResult());
    ASSERT_EQ(data.size(), PriborProtocol::MeasDataBytes);
    const auto got = Decode(data);
    ASSERT_TRUE(got);
    const TSignalArray sent = l.emulator.sent(n);
    for (size_t j = 0; j < sent.size(); ++j)
      ASSERT_EQ((*got)[j], sent[j]) << "measurement " << n << " sample " << j;
    EXPECT_FALSE(MeasData::HasArtifacts(*got));
    // The text made from the decoded samples must equal the stored text of the one sent signal.
    EXPECT_EQ(MeasData::MeasurementText(*got), MakeStoredText(TSignalArrays{sent}));
  }
}

TEST(DeviceLink, PlaysBackAMeasurementSeries) {
  QTemporaryDir dir;
  // There are two ramp signals within 0..4095. For example, j = 400 gives 5200 % 4096 = 1104 in
  // the first and 4095 - 2000 = 2095 in the second.
  auto series = std::make_unique<TSignalArrays>(2);
  for (size_t j = 0; j < (*series)[0].size(); ++j) {
    (*series)[0][j] = uint16_t((j * 13) % 4096);
    (*series)[1][j] = uint16_t(4095 - (j * 5) % 4096);
  }
  const QString file = dir.filePath("series.brt3");
  WriteMeasureFile(file.toStdString(), *series);
  Link l({"--play", file});
  ASSERT_TRUE(l.connect());
  // n % 2 picks signals 0, 1, 0, so the third comparison checks that playback wraps around.
  for (int n = 0; n < 3; ++n) {  // the third measurement starts the series again
    const auto got = Decode(l.pribor.Meas(65536, 1526));
    ASSERT_TRUE(got);
    EXPECT_TRUE(*got == (*series)[size_t(n % 2)]) << n;
  }
}

TEST(DeviceLink, DeviceFunctionFollowsTheRule) {
  Link l;
  ASSERT_TRUE(l.connect());
  for (int seed = 0; seed < 4; ++seed) {
    std::vector<uint8_t> data(456);
    // The bytes vary with the seed. The results are preset to 9, which no mod-3 rule can give, so
    // outputs left unwritten cannot pass.
    for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t((i * 31 + seed * 7) & 0xFF);
    uint8_t r1 = 9;
    uint8_t r2 = 9;
    ASSERT_TRUE(l.pribor.DeviceFuncion(data, r1, r2));
    EXPECT_EQ(r1, RuleOf(data).first);
    EXPECT_EQ(r2, RuleOf(data).second);
  }
}

TEST(DeviceLink, DeviceFunctionFixedValues) {
  Link l({"--func", "2,1"});
  ASSERT_TRUE(l.connect());
  uint8_t r1 = 0;
  uint8_t r2 = 0;
  ASSERT_TRUE(l.pribor.DeviceFuncion({1, 2, 3}, r1, r2));
  EXPECT_EQ(r1, 2);  // ResOrgan, answer byte 7
  EXPECT_EQ(r2, 1);  // ResNos, answer byte 6
}

TEST(DeviceLink, StartRequestBySignalAndByControlLine) {
  Link l;
  ASSERT_TRUE(l.connect());
  QSignalSpy spy(&l.pribor, &TPribor::startRequested);
  l.emulator.pressStartBySignal();
  ASSERT_TRUE(spy.wait(3000));
  l.emulator.pressStartByFifo();
  ASSERT_TRUE(spy.wait(3000));
  EXPECT_EQ(spy.count(), 2);
}

TEST(DeviceLink, AutoConnectFindsTheDeviceInTheList) {
  TEmulatorProcess emulator;
  ASSERT_TRUE(emulator.started());
  const QString missing = emulator.dir() + "/none";
  // The port factory and the candidate list are given here. Because the remembered name does not
  // exist, the device can only be found in the list, and its name is written back into port.
  TPribor pribor([] { return std::make_unique<TQtSerialPriborPort>(); },
                 [&] {
                   return QStringList{emulator.slave(), missing};
                 });
  QString port = missing;  // unusable remembered port
  ASSERT_TRUE(pribor.AutoConnect(port));
  EXPECT_EQ(port, emulator.slave());
}

// Fault modes of the device, one test each (the link waits are real: they run in parallel).
TEST(DeviceFault, SilentDeviceIsNotFound) {
  Link l({"--fault", "silent"});
  QString port = l.emulator.link();
  // With an empty candidate list, only the silent remembered link is tried. The serial number then
  // stays 0.
  TPribor pribor([] { return std::make_unique<TQtSerialPriborPort>(); }, [] { return QStringList(); });
  EXPECT_FALSE(pribor.AutoConnect(port));
  EXPECT_EQ(pribor.SN(), 0u);
}

TEST(DeviceFault, SilentDeviceMeasurementIsALinkFailure) {
  Link l({"--fault", "silent"});
  l.pribor.Init(l.emulator.link());
  // The answer is queued before the call so that the one link-lost message box is closed with OK
  // instead of blocking.
  l.dialogs.answer(mrOk);
  EXPECT_TRUE(l.pribor.Meas(65536, 1526).empty());
  EXPECT_FALSE(l.pribor.MeasResult());
  ASSERT_EQ(l.dialogs.records().size(), 1);
  EXPECT_EQ(l.dialogs.last().message.text, TPribor::MsgLinkLost);
}

class DeviceFaultMeasurement : public ::testing::TestWithParam<const char *> {};

TEST_P(DeviceFaultMeasurement, EndsAsALinkFailureWithItsMessage) {
  Link l({"--fault", GetParam()});
  ASSERT_TRUE(l.connect());
  l.dialogs.answer(mrOk);
  QElapsedTimer t;
  t.start();
  EXPECT_TRUE(l.pribor.Meas(65536, 1526).empty());
  EXPECT_FALSE(l.pribor.MeasResult());
  // Both stall and short-status faults must be waited out for at least 5 s before the link gives
  // up.
  EXPECT_GE(t.elapsed(), 5000);
  ASSERT_EQ(l.dialogs.records().size(), 1);
  EXPECT_EQ(l.dialogs.last().message.text, TPribor::MsgLinkLost);
  EXPECT_EQ(l.dialogs.last().message.caption, DlgTitles::Error);
  // The link is still usable afterwards.
  l.pribor.Init(l.emulator.link());
  uint8_t r1;
  uint8_t r2;
  EXPECT_TRUE(l.pribor.DeviceFuncion({1}, r1, r2));
}

// The name generator is needed because gtest accepts only letters, digits and underscores in
// parameter names, and "short-status" has a hyphen.
INSTANTIATE_TEST_SUITE_P(Faults, DeviceFaultMeasurement, ::testing::Values("stall", "short-status"),
                         [](const ::testing::TestParamInfo<const char *> &i) {
                           return std::string(i.param) == "stall" ? std::string("Stall")
                                                                  : std::string("ShortStatus");
                         });

TEST(DeviceFault, SilentDeviceFunctionGivesUpAfter5000Ms) {
  Link l({"--fault", "silent-func"});
  ASSERT_TRUE(l.connect());
  uint8_t r1 = 7;
  uint8_t r2 = 7;
  QElapsedTimer t;
  t.start();
  // The exchange must fail between 5 s and 7 s. Both results must be zeroed even though they were
  // preset to 7.
  EXPECT_FALSE(l.pribor.DeviceFuncion(std::vector<uint8_t>(456, 1), r1, r2));
  EXPECT_GE(t.elapsed(), 5000);
  EXPECT_LT(t.elapsed(), 7000);
  EXPECT_EQ(r1, 0);
  EXPECT_EQ(r2, 0);
}

TEST(DeviceFault, GarbageBetweenAnswersChangesNothing) {
  // Garbage the emulator sends between answers must not disturb the identity, the measurement or
  // the device function.
  Link l({"--fault", "garbage", "--seed", "7"});
  ASSERT_TRUE(l.connect());
  EXPECT_EQ(l.pribor.SNData(), 0x21003039u);
  const auto got = Decode(l.pribor.Meas(65536, 1526));
  ASSERT_TRUE(got);
  EXPECT_TRUE(*got == l.emulator.sent(1));
  uint8_t r1;
  uint8_t r2;
  const std::vector<uint8_t> data{5, 6, 7};
  ASSERT_TRUE(l.pribor.DeviceFuncion(data, r1, r2));
  EXPECT_EQ(r1, RuleOf(data).first);
  EXPECT_EQ(r2, RuleOf(data).second);
}

class DeviceFaultSignal : public ::testing::TestWithParam<const char *> {};

TEST_P(DeviceFaultSignal, MeasurementArrivesWithArtifacts) {
  Link l({"--fault", GetParam()});
  ASSERT_TRUE(l.connect());
  // The flat and saturated data must arrive exactly as sent and then be flagged by the artifact
  // check.
  const auto got = Decode(l.pribor.Meas(65536, 1526));
  ASSERT_TRUE(got);
  EXPECT_TRUE(*got == l.emulator.sent(1));
  EXPECT_TRUE(MeasData::HasArtifacts(*got));
}

INSTANTIATE_TEST_SUITE_P(Faults, DeviceFaultSignal, ::testing::Values("flat", "saturated"));

// The older variant spoken by the engineering console: raw frames over the port.
namespace {
struct RawPort {
  QSerialPort port;
  explicit RawPort(const QString &name) {
    // Opening is not checked here; the test asserts isOpen itself.
    port.setPortName(name);
    port.open(QIODevice::ReadWrite);
    port.setBaudRate(115200);
  }
  // The checksum appended is the byte sum mod 256. For 5A F0 00 01 that is 0x14B, so 4B is
  // appended. Reading stops at expect bytes or at the timeout, polling every 100 ms, so the result
  // can be shorter, or longer if a chunk overshoots.
  QByteArray exchange(const QByteArray &frameWithoutChecksum, int expect, int timeoutMs = 3000) {
    QByteArray f = frameWithoutChecksum;
    unsigned sum = 0;
    for (char c : f) sum += uint8_t(c);
    f.append(char(sum & 0xFF));
    port.write(f);
    port.flush();
    QByteArray got;
    QElapsedTimer t;
    t.start();
    while (got.size() < expect && t.elapsed() < timeoutMs) {
      if (port.waitForReadyRead(100)) got += port.readAll();
    }
    return got;
  }
};
QByteArray Hex(const char *h) { return QByteArray::fromHex(h); }
}  // namespace

TEST(DeviceConsoleVariant, IdentityParametersAndData) {
  TEmulatorProcess emulator({"--console", "--seed", "3"});
  ASSERT_TRUE(emulator.started());
  RawPort raw(emulator.link());
  ASSERT_TRUE(raw.port.isOpen());

  // The identity request carries two address bytes of zero. The six-byte answer begins with the
  // device's two address bytes and its command.
  const QByteArray id = raw.exchange(Hex("5AF00001"), 6);
  ASSERT_EQ(id.size(), 6);
  EXPECT_EQ(id.left(4), Hex("5A303901"));   // two address bytes, command at byte 3
  EXPECT_EQ(uint8_t(id[4]), (2 << 4) | 7);  // scheme version high, soft version low

  // Write 1526 / 65536, read them back: the device reports 65535 points.
  const QByteArray w = raw.exchange(Hex("5A303911"
                                        "01"
                                        "0000000000"
                                        "F605"
                                        "0000"),
                                    15);
  ASSERT_EQ(w.size(), 15);
  // The read-back request has all fields zero. The answer's bytes 10..13, F6 05 FF FF, read low
  // byte first as 0x05F6 = 1526 and 0xFFFF = 65535.
  const QByteArray r = raw.exchange(Hex("5A303911"
                                        "00"
                                        "0000000000"
                                        "0000"
                                        "0000"),
                                    15);
  ASSERT_EQ(r.size(), 15);
  // Bytes 3 and 4 of the answer are the command 11 and the read mode 00.
  EXPECT_EQ(r.mid(3, 2), Hex("1100"));
  EXPECT_EQ(r.mid(10, 4), Hex("F605FFFF"));

  // The answer is a 15-byte head plus 32 blocks of 4105 bytes, 131375 in all. Each block holds
  // 2048 samples starting at offset 8, so 32 * 2048 = 65536 samples. The 10 s timeout covers the
  // longer transfer.
  const int total = 15 + 32 * 4105;
  const QByteArray m = raw.exchange(Hex("5A303911"
                                        "02"
                                        "0000000000"
                                        "F605"
                                        "0000"),
                                    total, 10000);
  ASSERT_EQ(m.size(), total);
  // Byte 4 is the mode the request sent, 02.
  EXPECT_EQ(uint8_t(m[4]), 2);
  const TSignalArray sent = emulator.sent(1);
  for (int k = 0; k < 32; ++k) {
    const int block = 15 + k * 4105;
    EXPECT_EQ(m.mid(block, 3), Hex("5A3039")) << k;
    for (int i = 0; i < 2048; ++i) {
      // Each sample is two bytes, low byte first.
      const uint16_t v = uint16_t(uint8_t(m[block + 8 + 2 * i]) | (uint8_t(m[block + 8 + 2 * i + 1]) << 8));
      ASSERT_EQ(v, sent[size_t(k * 2048 + i)]) << k << " " << i;
    }
  }
}

TEST(DeviceFault, DeviceThatVanishesMidMeasurement) {
  TTestDialogs dialogs;
  auto emulator = std::make_unique<TEmulatorProcess>();
  ASSERT_TRUE(emulator->started());
  TPribor pribor;
  QString port = emulator->link();
  ASSERT_TRUE(pribor.AutoConnect(port));
  // The device goes away while the data come in.
  QObject::connect(&pribor, &TPribor::measProgress, [&] { emulator.reset(); });
  dialogs.answer(mrOk);
  EXPECT_TRUE(pribor.Meas(65536, 1526).empty());
  EXPECT_FALSE(pribor.MeasResult());
  ASSERT_EQ(dialogs.records().size(), 1);
  EXPECT_EQ(dialogs.last().message.text, TPribor::MsgLinkLost);
  // After the line dies the port is closed, so the link no longer counts as connected.
  EXPECT_FALSE(pribor.Connected());  // the dead line closed the port
}

TEST(DeviceLink, StartRequestHandlerRunsAWholeMeasurement) {
  // As the users window does: the start button starts a test, whose measurement runs inside the handler.
  Link l({"--seed", "5"});
  ASSERT_TRUE(l.connect());
  bool done = false;
  std::vector<uint8_t> data;
  // The measurement runs inside the signal handler. The loop below keeps the events flowing for up
  // to 15 s, 100 ms at a time, until the handler ends.
  QObject::connect(&l.pribor, &TPribor::startRequested, [&] {
    data = l.pribor.Meas(65536, 1526);
    done = true;
  });
  l.emulator.pressStartByFifo();
  QElapsedTimer t;
  t.start();
  while (!done && t.elapsed() < 15000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
  ASSERT_TRUE(done);
  ASSERT_TRUE(l.pribor.MeasResult());
  const auto got = Decode(data);
  ASSERT_TRUE(got);
  EXPECT_TRUE(*got == l.emulator.sent(1));
}

TEST(DeviceLink, StartRequestBetweenTwoDataBlocksLeavesTheMeasurementWhole) {
  // The emulator sends a start request between blocks 16 and 17 of its second measurement.
  Link l({"--seed", "9", "--start-in-data", "2", "--data-delay", "20"});
  ASSERT_TRUE(l.connect());
  QSignalSpy starts(&l.pribor, &TPribor::startRequested);
  for (int n = 1; n <= 2; ++n) {
    SCOPED_TRACE(n);
    const std::vector<uint8_t> data = l.pribor.Meas(65536, 1526);
    ASSERT_TRUE(l.pribor.MeasResult());
    const auto got = Decode(data);
    ASSERT_TRUE(got);
    EXPECT_TRUE(*got == l.emulator.sent(n));
    // Pending events are delivered before counting: after measurement 1 no start request is
    // expected, after measurement 2 exactly one.
    QCoreApplication::processEvents();
    EXPECT_EQ(starts.count(), n - 1);
  }
  // A start request among the data must not be taken for a broken link, so no message is shown.
  EXPECT_TRUE(l.dialogs.records().isEmpty());
}

TEST(DeviceLink, StartButtonPressedWhileDataGoOutComesBetweenTwoBlocks) {
  // At the device's own pace a measurement's data take about 11.4 s; the button is pressed a second
  // into them.
  Link l({"--seed", "10", "--realtime"});
  ASSERT_TRUE(l.connect());
  QSignalSpy starts(&l.pribor, &TPribor::startRequested);
  // The timer fires ParamsDelayMs + 1300 ms after Meas begins, so it can only run if Meas keeps
  // processing events while it waits.
  QTimer::singleShot(TPribor::ParamsDelayMs + 1300, [&] { l.emulator.pressStartBySignal(); });
  const std::vector<uint8_t> data = l.pribor.Meas(65536, 1526);
  ASSERT_TRUE(l.pribor.MeasResult());
  const auto got = Decode(data);
  ASSERT_TRUE(got);
  EXPECT_TRUE(*got == l.emulator.sent(1));
  QCoreApplication::processEvents();
  EXPECT_EQ(starts.count(), 1);
}
