#include "device/ConsoleSeries.h"

#include "common/DisplayFormats.h"
#include "device/ConsoleLink.h"
#include "device/ConsoleProtocol.h"
#include "device/MeasData.h"
#include "device/MiPribor.h"
#include "engine/MeasText.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QMetaObject>
#include <QTime>
#include <exception>
#include <stdexcept>

const QString TConsoleSeries::MsgArtifacts =
    QStringLiteral("Измерение проведено некорректно, имеются артефакты…");

namespace {
// How often the watchdog looks at the link while a measurement is awaited.
constexpr int WatchIntervalMs = 100;
constexpr int SecondMs = 1000;
}  // namespace

TConsoleSeries::TConsoleSeries(TConsoleLink &link, QObject *parent)
    : QObject(parent), FLink(link), FMeasedPoints(std::make_unique<TSignalArray>()) {
  FMeasedPoints->fill(0);
  FWatchdog.setInterval(WatchIntervalMs);
  connect(&FWatchdog, &QTimer::timeout, this, &TConsoleSeries::Watch);
  FPause.setSingleShot(true);
  connect(&FPause, &QTimer::timeout, this, [this] {
    FSecond.stop();
    NextMeasurement();
  });
  FSecond.setInterval(SecondMs);
  connect(&FSecond, &QTimer::timeout, this, &TConsoleSeries::progressStep);
  connect(&FLink, &TConsoleLink::dataFollows, this, &TConsoleSeries::Activity);
  connect(&FLink, &TConsoleLink::dataReceived, this, &TConsoleSeries::Activity);
  connect(&FLink, &TConsoleLink::measurementComplete, this, &TConsoleSeries::MeasurementComplete);
}

TConsoleSeries::~TConsoleSeries() = default;

bool TConsoleSeries::Start(const TConsoleSeriesSetup &setup) {
  if (FRunning || setup.count < 1) return false;
  FSetup = setup;
  FRunning = true;
  FMeasing = false;
  FError = false;
  FCurrent = -1;
  FFiles.clear();
  FFinalFileName.clear();
  FSeries.assign(size_t(setup.count), TSignalArray{});
  NextMeasurement();
  return true;
}

void TConsoleSeries::Abort() {
  if (!FRunning) return;
  FWatchdog.stop();
  FPause.stop();
  FSecond.stop();
  FMeasing = false;
  FRunning = false;
  FError = true;
  FLink.ResetCollection();
}

void TConsoleSeries::NextMeasurement() {
  if (!FRunning) return;
  FCurrent = FCurrent < 1 ? 1 : FCurrent + 1;
  FMeasing = true;
  FLink.ResetCollection();
  Q_EMIT measurementStarted(FCurrent);
  if (!FLink.StartMeasurement()) {
    // A port that closed during the series lost its device; one never open, or refusing the frame,
    // could not send.
    Finish(false, FCurrent > 1 && !FLink.IsOpen() ? TPribor::MsgLinkLost : TPribor::MsgSendError);
    return;
  }
  FLastActivity.start();
  FWatchdog.start();
}

void TConsoleSeries::Activity() {
  if (FMeasing) FLastActivity.start();
}

void TConsoleSeries::Watch() {
  if (!FMeasing) return;
  if (!FLink.IsOpen() || FLastActivity.elapsed() > FSetup.watchdogMs) Finish(false, TPribor::MsgLinkLost);
}

void TConsoleSeries::MeasurementComplete() {
  if (!FMeasing) return;  // data nobody waits for
  FWatchdog.stop();
  FMeasing = false;
  try {
    BuildData();
  } catch (const std::exception &e) {
    Finish(false, QString::fromUtf8(e.what()));
    return;
  }
  const MeasData::TArtifactCheck check = MeasData::CheckArtifacts(*FMeasedPoints, FSetup.threshold);
  TConsoleMeasStats stats;
  stats.number = FCurrent;
  stats.mean = check.mean;
  stats.pointValue = VeltaNormalize((*FMeasedPoints)[kSamplesPerMeasurement - 1]);
  stats.minimum = check.minimum;
  stats.maximum = check.maximum;
  stats.good = !check.artifacts;
  Q_EMIT measurementChecked(stats);
  if (!stats.good) {
    Finish(false, MsgArtifacts);
  } else if (FCurrent >= FSetup.count) {
    Finish(true, QString());
  } else {
    FSecond.start();
    FPause.start(FSetup.pauseMs);
  }
}

void TConsoleSeries::BuildData() {
  const std::vector<uint8_t> bytes = FLink.TakeMeasData();
  std::vector<uint32_t> blockValues;
  if (!ConsoleProtocol::DecodeMeasData(bytes, *FMeasedPoints, &blockValues))
    throw std::runtime_error("измерение получено не полностью");
  FSeries[size_t(FCurrent - 1)] = *FMeasedPoints;
  Q_EMIT measurementDecoded(FCurrent, blockValues);
  WriteFile(TSignalArrays{*FMeasedPoints}, "brt2");
  if (FCurrent == FSetup.count) {
    WriteFile(FSeries, "brt3");
    FFinalFileName = FFiles.last();
  }
}

void TConsoleSeries::WriteFile(const TSignalArrays &signalList, const char *extension) {
  QDir().mkpath(FSetup.folder);
  const std::string name = MakeMeasureFileName(
      FSetup.surname.toStdString(), QDate::currentDate().toString(DateDisplayFormat()).toStdString(),
      QTime::currentTime().toString(LongTimeDisplayFormat()).toStdString(), FSetup.female, FSetup.age,
      extension);
  const QString path = QDir(FSetup.folder).filePath(QString::fromStdString(name));
  WriteMeasureFile(QFile::encodeName(path).toStdString(), signalList, FSetup.headerPeriod,
                   FSetup.headerPoints);
  FFiles << path;
  Q_EMIT fileWritten(path);
}

void TConsoleSeries::Finish(bool ok, const QString &message) {
  FWatchdog.stop();
  FPause.stop();
  FSecond.stop();
  FMeasing = false;
  FError = !ok;
  if (!ok) FLink.ResetCollection();
  // The series stays "running" until its end has been handled: no second one starts in between.
  QMetaObject::invokeMethod(
      this,
      [this, ok, message] {
        FRunning = false;
        Q_EMIT finished(ok, message);
      },
      Qt::QueuedConnection);
}
