// TConsoleSeries: a series of measurements recorded over the engineering console's link, with the
// statistics of every measurement and the measurement files.
//
// A series of n measurements, driven by events (no wait blocks the event loop):
//   for i = 1 .. n: the start command (mode 2 with the link's Period and Points) is sent; the data
//   are collected by the link; then BuildData: the 131360 bytes are decoded into 65536 samples
//   (measedPoints and entry i - 1 of arMeasedPoints), the measurement is written as a .brt2 file and,
//   after the last one, the whole series as a .brt3 file; then the statistics: the mean of all
//   samples, the minimum and maximum over samples 5 .. 65535, the normalised value of sample 65535.
//   The measurement is good when the mean is below 4090 and maximum - minimum is at least the
//   threshold ("Порог флюктуаций"); otherwise the series ends with MsgArtifacts. Between two
//   measurements the series pauses (3000 ms; progressStep once a second).
// Files: <folder>/<surname>_<date>_<time>_<sex letter>_<age>.brt2 / .brt3, date and time of the moment
// each is written (system short date, long time); header: the period and points given in the setup.
// Files already written stay when a later measurement fails.
//
// Faults the console meets, each ending the series with a message (the files written so far stay):
//   the port is not open at the start, or refuses a frame     MsgSendError
//   nothing arrives for watchdogMs (5000 ms) after the start  MsgLinkLost
//   or the data stop that long, or the port closes during
//   the series (a device that vanished)
//   a file cannot be written                                  the writer's message
#pragma once

#include "engine/AnalysisTypes.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <cstdint>
#include <memory>
#include <vector>

class TConsoleLink;

struct TConsoleSeriesSetup {
  int count = 3;                              // "Число измерений"
  int threshold = 20;                         // "Порог флюктуаций"
  int headerPeriod = kStandardPeriodMks;      // header of the files: the period box
  int headerPoints = kSamplesPerMeasurement;  // and the points box
  QString surname;                            // the patient boxes give the file names
  bool female = false;
  int age = 0;
  QString folder;         // where the files go (made when missing)
  int pauseMs = 3000;     // between two measurements
  int watchdogMs = 5000;  // silence that ends the series
};

// The statistics of one measurement (a row of the series table).
struct TConsoleMeasStats {
  int number = 0;      // 1 on
  double mean = 0;     // over all samples
  int pointValue = 0;  // VeltaNormalize of sample 65535
  uint16_t minimum = 0;
  uint16_t maximum = 0;
  bool good = false;
};

class TConsoleSeries : public QObject {
  Q_OBJECT
public:
  static const QString MsgArtifacts;  // "Измерение проведено некорректно, имеются артефакты…"

  explicit TConsoleSeries(TConsoleLink &link, QObject *parent = nullptr);
  ~TConsoleSeries() override;

  // Starts a series; false when one is running or the count is below 1.
  bool Start(const TConsoleSeriesSetup &setup);
  // Ends a running series at once, without a message (the window closes).
  void Abort();

  bool is_measing() const { return FRunning; }             // a series is running
  bool measing() const { return FMeasing; }                // a measurement is awaited
  bool errorDuringMeas() const { return FError; }          // the series failed
  int currentMeasNumInSeries() const { return FCurrent; }  // 1 on; -1 before the first
  const TSignalArray &measedPoints() const { return *FMeasedPoints; }
  const TSignalArrays &arMeasedPoints() const { return FSeries; }
  const QStringList &Files() const { return FFiles; }       // written so far, in order
  QString finalFileName() const { return FFinalFileName; }  // the .brt3 of the series

Q_SIGNALS:
  void measurementStarted(int number);
  // BuildData: the samples of measurement `number` and the values of its 32 block heads.
  void measurementDecoded(int number, const std::vector<uint32_t> &blockValues);
  void fileWritten(const QString &path);
  void measurementChecked(const TConsoleMeasStats &stats);
  // One second of a pause passed.
  void progressStep();
  // The series ended: ok, or the message of the fault. Posted: its handler may show dialogs.
  void finished(bool ok, const QString &message);

private:
  void NextMeasurement();
  void MeasurementComplete();
  void BuildData();
  void WriteFile(const TSignalArrays &signalList, const char *extension);
  void Watch();
  void Activity();
  void Finish(bool ok, const QString &message);

  TConsoleLink &FLink;
  TConsoleSeriesSetup FSetup;
  bool FRunning = false;
  bool FMeasing = false;
  bool FError = false;
  int FCurrent = -1;
  std::unique_ptr<TSignalArray> FMeasedPoints;
  TSignalArrays FSeries;
  QStringList FFiles;
  QString FFinalFileName;
  QTimer FWatchdog;  // looks at the link while a measurement is awaited
  QTimer FPause;     // the pause between two measurements
  QTimer FSecond;    // progress during the pause
  QElapsedTimer FLastActivity;
};
