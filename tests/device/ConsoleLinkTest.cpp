// The console's link over an in-process port: how received chunks are taken apart.
#include "device/ConsoleLink.h"
#include "device/ConsoleProtocol.h"
#include "tests/device/FakePriborPort.h"

#include <gtest/gtest.h>
#include <QSignalSpy>

namespace {

QByteArray MeasAnswer(uint8_t status) {
  QByteArray a("\x5A\x30\x39\x11", 4);
  a += char(status);
  a += QByteArray(5, 0);
  a += QByteArray("\xF6\x05\xFF\xFF\x00", 5);
  return a;
}

struct Fixture {
  TFakePriborPort *port = nullptr;
  TConsoleLink link{[this] {
    auto p = std::make_unique<TFakePriborPort>();
    port = p.get();
    return p;
  }};
  Fixture() { link.Open(QStringLiteral("COM7")); }
};

}  // namespace

TEST(ConsoleLinkChunks, ParametersAndDataFollowInOnePieceStartTheCollection) {
  Fixture f;
  QSignalSpy params(&f.link, &TConsoleLink::paramsReceived);
  QSignalSpy follows(&f.link, &TConsoleLink::dataFollows);
  QSignalSpy complete(&f.link, &TConsoleLink::measurementComplete);
  QSignalSpy progress(&f.link, &TConsoleLink::progressStep);
  // The answer of "Параметры запись", the answer of the start and 100 data bytes in one piece.
  f.port->deliver(MeasAnswer(1) + MeasAnswer(2) + QByteArray(100, '\x07'));
  EXPECT_EQ(params.count(), 1);
  EXPECT_EQ(f.link.Period, 1526);
  EXPECT_EQ(f.link.Points, 65536);
  EXPECT_EQ(follows.count(), 1);
  EXPECT_TRUE(f.link.dataMarker);
  EXPECT_EQ(f.link.currentMeasByte, 100);
  // The rest of the measurement, and more than it holds in the last piece: the surplus is dropped.
  const int rest = int(ConsoleProtocol::MeasDataBytes) - 100;
  for (int left = rest; left > 0;) {
    const int n = std::min(4095, left);
    left -= n;
    f.port->deliver(QByteArray(n + (left == 0 ? 9 : 0), '\x01'));
  }
  ASSERT_EQ(complete.count(), 1);
  EXPECT_EQ(progress.count(), 32);  // one step a block, whatever the pieces
  EXPECT_FALSE(f.link.dataMarker);
  const std::vector<uint8_t> data = f.link.TakeMeasData();
  ASSERT_EQ(data.size(), ConsoleProtocol::MeasDataBytes);
  EXPECT_EQ(data[99], 7);
  EXPECT_EQ(data[100], 1);
}

TEST(ConsoleLinkChunks, WhileCollectingAnswersAreData) {
  Fixture f;
  f.port->deliver(MeasAnswer(2));
  ASSERT_TRUE(f.link.dataMarker);
  QSignalSpy start(&f.link, &TConsoleLink::startRequested);
  QSignalSpy params(&f.link, &TConsoleLink::paramsReceived);
  f.port->deliver(MeasAnswer(5) + MeasAnswer(1));  // a start request during the data is lost
  QCoreApplication::processEvents();
  EXPECT_EQ(start.count(), 0);
  EXPECT_EQ(params.count(), 0);
  EXPECT_EQ(f.link.currentMeasByte, 30);
}
