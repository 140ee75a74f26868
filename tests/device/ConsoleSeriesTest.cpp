// The engineering console's link and series against the device emulator in its console mode on a real
// pseudo-terminal: identity, parameters, a whole series with its files read back sample by sample, and
// the faults that end a series (silent, garbage-sending and vanished ports, artifacts).
#include "device/ConsoleLink.h"
#include "device/ConsoleSeries.h"
#include "device/MeasData.h"
#include "device/MiPribor.h"
#include "engine/MeasText.h"
#include "tests/support/EmulatorProcess.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>
#include <random>

namespace {

// Prepends --console so the emulator speaks the console's protocol variant.
QStringList ConsoleArgs(QStringList extra = {}) { return QStringList{"--console"} + extra; }

// Waits for the series' end; false when it did not end in time.
bool WaitFinished(QSignalSpy &spy, int ms) { return !spy.isEmpty() || spy.wait(ms); }

// Setup shared by the series tests. Surname, sex and age end up in the file names, checked as the
// name prefix and the "_М_41" suffix. The 1500 ms watchdog bounds how long a silent or stalled
// device takes to end a series.
TConsoleSeriesSetup SeriesSetup(const QString &folder, int count) {
  TConsoleSeriesSetup s;
  s.count = count;
  s.threshold = 20;
  s.surname = QStringLiteral("Петров");
  s.female = false;
  s.age = 41;
  s.folder = folder;
  s.pauseMs = 200;
  s.watchdogMs = 1500;
  return s;
}

// The identity exchange that gives the link the device's address (as the window's opening does).
bool Identify(TConsoleLink &link) {
  // The spy exists before the request is sent, so an answer that arrives quickly is still counted.
  QSignalSpy identity(&link, &TConsoleLink::identityReceived);
  return link.RequestIdentity() && identity.wait(3000);
}

// Converts to the file-system encoding for the std::string file readers.
std::string Local(const QString &path) { return QFile::encodeName(path).toStdString(); }

// A pseudo-terminal that sends random bytes and never answers: a port with something else on it.
class TGarbagePort {
public:
  // Opens a pseudo-terminal master. If opening, granting or unlocking fails, FSlave stays empty,
  // which the test checks before using the port. The master is non-blocking so the drain loop
  // below ends once nothing is left to read.
  TGarbagePort() {
    FMaster = posix_openpt(O_RDWR | O_NOCTTY);
    if (FMaster < 0 || grantpt(FMaster) != 0 || unlockpt(FMaster) != 0) return;
    FSlave = QString::fromLocal8Bit(ptsname(FMaster));
    ::fcntl(FMaster, F_SETFL, ::fcntl(FMaster, F_GETFL) | O_NONBLOCK);
    FTimer.setInterval(20);
    // Every 20 ms it writes 64 random bytes from a generator seeded with 7, so runs repeat. It
    // then drains whatever the link sent, so the link's writes never fill the terminal's buffer.
    QObject::connect(&FTimer, &QTimer::timeout, [this] {
      char bytes[64];
      for (char &b : bytes) b = char(FByte(FRng));
      // A short or failed write only means less garbage this tick.
      [[maybe_unused]] const ssize_t n = ::write(FMaster, bytes, sizeof bytes);
      char sink[4096];
      while (::read(FMaster, sink, sizeof sink) > 0) {}
    });
    FTimer.start();
  }
  ~TGarbagePort() {
    if (FMaster >= 0) ::close(FMaster);
  }
  QString slave() const { return FSlave; }

private:
  int FMaster = -1;
  QString FSlave;
  QTimer FTimer;
  std::mt19937 FRng{7};
  std::uniform_int_distribution<int> FByte{0, 255};
};

}  // namespace

// Checks the identity frame's text and the address and version fields taken from the answer. It
// then writes parameters and reads them back; Period is zeroed before the read so the value must
// come from the device. Finally a start pressed on the emulator must raise startRequested.
TEST(ConsoleLink, IdentityAndParametersOfTheOlderVariant) {
  TEmulatorProcess emulator(ConsoleArgs());
  ASSERT_TRUE(emulator.started());
  TConsoleLink link;
  ASSERT_TRUE(link.Open(emulator.link())) << link.LastError().toStdString();
  QSignalSpy identity(&link, &TConsoleLink::identityReceived);
  QSignalSpy sent(&link, &TConsoleLink::frameSent);
  ASSERT_TRUE(link.RequestIdentity());
  EXPECT_EQ(sent.takeFirst().at(0).toString(), QStringLiteral("5A F0 00 01 4B "));
  ASSERT_TRUE(identity.wait(3000));
  EXPECT_EQ(link.SN_H, 0x30);
  EXPECT_EQ(link.SN_L, 0x39);
  EXPECT_EQ(link.SN_txt, 0x39);
  EXPECT_EQ(link.V_scheme, 2);
  EXPECT_EQ(link.V_soft, 7);

  // The window opens with period 100; the device reports what was written, points less one.
  EXPECT_EQ(link.Period, 100);
  QSignalSpy params(&link, &TConsoleLink::paramsReceived);
  ASSERT_TRUE(link.WriteParams(1526, 65536));
  ASSERT_TRUE(params.wait(3000));
  EXPECT_EQ(link.Period, 1526);
  EXPECT_EQ(link.Points, 65536);
  // Cleared so the read-back proves the device's answer, not the earlier write, sets Period.
  link.Period = 0;
  ASSERT_TRUE(link.ReadParams());
  ASSERT_TRUE(params.wait(3000));
  EXPECT_EQ(link.Period, 1526);
  EXPECT_EQ(link.Points, 65536);

  QSignalSpy start(&link, &TConsoleLink::startRequested);
  emulator.pressStartBySignal();
  EXPECT_TRUE(start.wait(3000));
}

// After a failed Open, LastError explains the failure, and both sending calls return false without
// emitting frameSent.
TEST(ConsoleLink, NothingIsSentOnAClosedPort) {
  TConsoleLink link;
  EXPECT_FALSE(link.Open(QStringLiteral("/dev/no-such-port")));
  EXPECT_FALSE(link.LastError().isEmpty());
  QSignalSpy sent(&link, &TConsoleLink::frameSent);
  EXPECT_FALSE(link.RequestIdentity());
  EXPECT_FALSE(link.StartMeasurement());
  EXPECT_EQ(sent.count(), 0);
}

// Period is set before the series so the file header carries it. Statistics and block heads are
// collected from the series' signals as each measurement is checked and decoded.
TEST(ConsoleSeries, FilesHoldWhatTheDeviceSent) {
  TEmulatorProcess emulator(ConsoleArgs({"--seed", "5"}));
  ASSERT_TRUE(emulator.started());
  QTemporaryDir out;
  TConsoleLink link;
  ASSERT_TRUE(link.Open(emulator.link()));
  ASSERT_TRUE(Identify(link));
  link.Period = 1526;
  TConsoleSeries series(link);
  QSignalSpy finished(&series, &TConsoleSeries::finished);
  QList<TConsoleMeasStats> stats;
  QObject::connect(&series, &TConsoleSeries::measurementChecked,
                   [&stats](const TConsoleMeasStats &s) { stats << s; });
  QList<std::vector<uint32_t>> heads;
  QObject::connect(&series, &TConsoleSeries::measurementDecoded,
                   [&heads](int, const std::vector<uint32_t> &v) { heads << v; });

  const int n = 3;
  TConsoleSeriesSetup setup = SeriesSetup(out.path(), n);
  setup.pauseMs = 1000;  // file names carry the second: one measurement a second at most
  ASSERT_TRUE(series.Start(setup));
  EXPECT_TRUE(series.is_measing());
  // finished carries success first and the message second; the message is printed when a run
  // fails.
  ASSERT_TRUE(WaitFinished(finished, 30000));
  EXPECT_TRUE(finished.first().at(0).toBool()) << finished.first().at(1).toString().toStdString();
  EXPECT_FALSE(series.is_measing());
  EXPECT_FALSE(series.errorDuringMeas());

  // n .brt2 files and one .brt3, named after the patient boxes, in the order written.
  const QStringList files = series.Files();
  ASSERT_EQ(files.size(), n + 1);
  for (int i = 0; i < n; ++i) {
    EXPECT_TRUE(QFileInfo(files[i]).fileName().startsWith(QStringLiteral("Петров_")))
        << files[i].toStdString();
    EXPECT_TRUE(files[i].endsWith(QStringLiteral("_М_41.brt2"))) << files[i].toStdString();
  }
  EXPECT_TRUE(files[n].endsWith(QStringLiteral("_М_41.brt3")));
  EXPECT_EQ(series.finalFileName(), files[n]);

  // Each measurement is compared sample for sample with what the emulator sent, both in its own
  // .brt2 file and inside the series' .brt3 file.
  const TReadSignals whole = ReadSeriesFileSignals(Local(files[n]));
  ASSERT_EQ(int(whole.size()), n);
  for (int i = 0; i < n; ++i) {
    SCOPED_TRACE(i + 1);
    const TSignalArray sent = emulator.sent(i + 1);
    const TReadSignals one = ReadMeasureFileSignals(Local(files[i]));
    ASSERT_EQ(one.size(), 1u);
    ASSERT_EQ(one[0].sampleCount, kSamplesPerMeasurement);
    ASSERT_EQ(whole[size_t(i)].sampleCount, kSamplesPerMeasurement);
    for (size_t j = 0; j < sent.size(); ++j) {
      ASSERT_EQ(one[0].samples[j], sent[j]) << "sample " << j;
      ASSERT_EQ(whole[size_t(i)].samples[j], sent[j]) << "sample " << j;
    }
    EXPECT_TRUE(series.arMeasedPoints()[size_t(i)] == sent);
    // The statistics of the row.
    const MeasData::TArtifactCheck check = MeasData::CheckArtifacts(sent, 20);
    ASSERT_LT(i, stats.size());
    EXPECT_EQ(stats[i].number, i + 1);
    EXPECT_DOUBLE_EQ(stats[i].mean, check.mean);
    EXPECT_EQ(stats[i].pointValue, VeltaNormalize(sent[65535]));
    EXPECT_TRUE(stats[i].good);
    // The block heads carry each block's first sample index.
    ASSERT_EQ(heads[i].size(), 32u);
    EXPECT_EQ(heads[i][31], 31u * 2048u);
  }
  // measedPoints holds only the last measurement of the series.
  EXPECT_TRUE(series.measedPoints() == emulator.sent(n));
  // The header gives the period and points of the boxes.
  QFile f(files[0]);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // The header text, with its decimal comma and CRLF line ends, comes before the data; 65 bytes
  // reach just past the DATA line.
  EXPECT_EQ(f.read(65),
            QByteArray("ADC: 12\r\nVref: 4,096 B\r\nPeriod: 1526 mks\r\nPoints: 65536\r\nDATA:\r\nh"));
}

TEST(ConsoleSeries, GarbageBetweenAnswersChangesNothing) {
  // Garbage with a 30 ms gap between answers must neither break the series nor alter the samples.
  TEmulatorProcess emulator(ConsoleArgs({"--fault", "garbage", "--gap", "30"}));
  ASSERT_TRUE(emulator.started());
  QTemporaryDir out;
  TConsoleLink link;
  ASSERT_TRUE(link.Open(emulator.link()));
  ASSERT_TRUE(Identify(link));
  TConsoleSeries series(link);
  QSignalSpy finished(&series, &TConsoleSeries::finished);
  ASSERT_TRUE(series.Start(SeriesSetup(out.path(), 2)));
  ASSERT_TRUE(WaitFinished(finished, 30000));
  EXPECT_TRUE(finished.first().at(0).toBool()) << finished.first().at(1).toString().toStdString();
  EXPECT_TRUE(series.arMeasedPoints()[1] == emulator.sent(2));
}

// Each fault ends the series with its message; what was written before stays.
TEST(ConsoleSeries, FaultsEndTheSeriesWithTheirMessage) {
  // The three link faults end the series before anything is written. The flat signal is written
  // first and then stops the series with the artifacts message, leaving one file. The folder on
  // disk must agree with Files().
  struct Row {
    const char *what;
    QStringList args;
    QString message;
    int filesKept;
  };
  const Row rows[] = {
      {"silent device", {"--fault", "silent"}, TPribor::MsgLinkLost, 0},
      {"data stop half-way", {"--fault", "stall"}, TPribor::MsgLinkLost, 0},
      {"no data-follows answer", {"--fault", "short-status"}, TPribor::MsgLinkLost, 0},
      // The measurement arrives, is written, and has artifacts.
      {"flat signal", {"--fault", "flat"}, TConsoleSeries::MsgArtifacts, 1},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.what);
    TEmulatorProcess emulator(ConsoleArgs(r.args));
    ASSERT_TRUE(emulator.started());
    QTemporaryDir out;
    TConsoleLink link;
    ASSERT_TRUE(link.Open(emulator.link()));
    // The result is ignored because a silent device never answers the identity request.
    Identify(link);  // a silent device does not answer
    TConsoleSeries series(link);
    QSignalSpy finished(&series, &TConsoleSeries::finished);
    ASSERT_TRUE(series.Start(SeriesSetup(out.path(), 3)));
    ASSERT_TRUE(WaitFinished(finished, 20000));
    EXPECT_FALSE(finished.first().at(0).toBool());
    EXPECT_EQ(finished.first().at(1).toString(), r.message);
    EXPECT_TRUE(series.errorDuringMeas());
    EXPECT_FALSE(series.is_measing());
    EXPECT_EQ(series.Files().size(), r.filesKept);
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files).size(), r.filesKept);
  }
}

// There is no emulator and no identity here. Random bytes alone must end the series with the
// lost-link message and leave the output folder empty.
TEST(ConsoleSeries, GarbageSendingPortEndsTheSeries) {
  TGarbagePort port;
  ASSERT_FALSE(port.slave().isEmpty());
  QTemporaryDir out;
  TConsoleLink link;
  ASSERT_TRUE(link.Open(port.slave())) << link.LastError().toStdString();
  TConsoleSeries series(link);
  QSignalSpy finished(&series, &TConsoleSeries::finished);
  ASSERT_TRUE(series.Start(SeriesSetup(out.path(), 2)));
  ASSERT_TRUE(WaitFinished(finished, 20000));
  EXPECT_FALSE(finished.first().at(0).toBool());
  EXPECT_EQ(finished.first().at(1).toString(), TPribor::MsgLinkLost);
  EXPECT_TRUE(QDir(out.path()).entryList(QDir::Files).isEmpty());
}

TEST(ConsoleSeries, VanishedDeviceKeepsTheFilesWritten) {
  // Held by pointer so the emulator can be destroyed in the middle of the series.
  auto emulator = std::make_unique<TEmulatorProcess>(ConsoleArgs());
  ASSERT_TRUE(emulator->started());
  QTemporaryDir out;
  TConsoleLink link;
  ASSERT_TRUE(link.Open(emulator->slave()));
  ASSERT_TRUE(Identify(link));
  TConsoleSeries series(link);
  QSignalSpy finished(&series, &TConsoleSeries::finished);
  // The reset is deferred with a zero-delay timer, so the emulator goes away after fileWritten
  // returns, during the 1000 ms pause.
  QObject::connect(&series, &TConsoleSeries::fileWritten, [&emulator](const QString &) {
    // The device goes away after the first measurement, during the pause.
    QTimer::singleShot(0, [&emulator] { emulator.reset(); });
  });
  TConsoleSeriesSetup setup = SeriesSetup(out.path(), 3);
  setup.pauseMs = 1000;
  ASSERT_TRUE(series.Start(setup));
  ASSERT_TRUE(WaitFinished(finished, 20000));
  EXPECT_FALSE(finished.first().at(0).toBool());
  EXPECT_EQ(finished.first().at(1).toString(), TPribor::MsgLinkLost);
  ASSERT_EQ(series.Files().size(), 1);
  const TReadSignals kept = ReadMeasureFileSignals(Local(series.Files()[0]));
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_TRUE(kept[0].samples == series.arMeasedPoints()[0]);
}

// The link was never opened, yet Start accepts the series and reports the send error through
// finished. A second Start while the first series runs is refused.
TEST(ConsoleSeries, ClosedPortCannotStart) {
  QTemporaryDir out;
  TConsoleLink link;
  TConsoleSeries series(link);
  QSignalSpy finished(&series, &TConsoleSeries::finished);
  ASSERT_TRUE(series.Start(SeriesSetup(out.path(), 2)));
  EXPECT_FALSE(series.Start(SeriesSetup(out.path(), 2)));  // one series at a time
  ASSERT_TRUE(WaitFinished(finished, 1000));
  EXPECT_EQ(finished.first().at(1).toString(), TPribor::MsgSendError);
}
