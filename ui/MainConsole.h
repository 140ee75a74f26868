// TMainConsole: the device console of the engineering window: the group "Прибор" with its manual commands
// and series recording, and the tabs "Отладка прибора" (raw diagnostics) and "График прибора" (the last
// measurement). It talks to the device over its own port in the older protocol variant
// (device/ConsoleLink.h) and records series with device/ConsoleSeries.h; the window hands it the
// patient boxes and its check boxes and analyses a finished series.
//
// Behaviour:
// - Opening (the window's first showing): Points 65536, Period 100, the collection reset, the port of
//   the settings opened (a failure is ignored), the series table headed; one second later
//   "Инициализация" runs when the port is open: reopened, queues cleared, identity requested; half a
//   second after that the parameters of the two boxes are written and "Измерение" is enabled.
// - "Измерение" (or the device's start request, 300 ms later, unless a series runs): n = "Число
//   измерений"; the progress bar runs to 32 n + 3 n - 3. With "Защита от запуска" ticked and a series
//   recorded since the window opened, the series is refused with MsgProtection and "Измерение" stays
//   disabled for 30 minutes. Otherwise the series runs; each measurement fills its row of the series
//   table (mean with two decimals, normalised value of the last sample) and the two diagnostics tabs.
// - The end of a series: "Измерение" is enabled again. A fault shows its message; artifacts also take
//   one off the count of series recorded. A whole series is handed to the window's analysis unless
//   "Сервер" is ticked, then counted, and MsgFinished is shown.
// - A text in "Число измерений" or "Порог флюктуаций" that is not a number is reported and nothing starts.
#pragma once

#include "device/PriborPort.h"
#include "engine/AnalysisTypes.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>

class QChart;
class QChartView;
class QGroupBox;
class QLineEdit;
class QLineSeries;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QWidget;
class TConsoleLink;
class TConsoleSeries;
struct TConsoleMeasStats;

// What the console takes from the window.
struct TMainConsoleHooks {
  std::function<QString()> surname;
  std::function<bool()> female;
  std::function<int()> age;
  std::function<bool()> server;      // "Сервер"
  std::function<bool()> protection;  // "Защита от запуска"
  // Analyses a whole series (unless "Сервер" is ticked).
  std::function<void(const TSignalArrays &)> analyse;
  // A measurement file was written.
  std::function<void(const QString &)> fileWritten;
  // The port setup dialog: true with the edited settings when confirmed.
  std::function<bool(TPortSettings &, QWidget *)> setupPort;
};

class TMainConsole : public QObject {
  Q_OBJECT
public:
  static const QString MsgProtection;  // "ВНИМАНИЕ !!! Необходимо отложить тестирование на 30 минут, …"
  static const QString MsgFinished;  // "Измерение закончено. Снимите прибор с руки."
  static constexpr int ProtectionMs = 1800000;
  static constexpr int InitDelayMs = 1000;
  static constexpr int ParamsDelayMs = 500;
  static constexpr int StartRequestDelayMs = 300;
  static constexpr int BlockZeroSamples = 2048;
  // The line charts draw at most this many points of a measurement (its envelope).
  static constexpr size_t ChartPoints = 4096;

  // window: the engineering window (parent of the widgets and of the messages).
  TMainConsole(QWidget *window, TMainConsoleHooks hooks);
  ~TMainConsole() override;

  // The opening of the window with the port of the settings.
  void Opening(const QString &port);
  // "Измерение".
  void RunSeries();
  // Ends a running series without a message and closes the port (the window closes).
  void Shutdown();
  // "Инициализация": the port is opened again (when onlyWhenOpen, only an open one), its queues cleared,
  // the identity requested; the parameters follow half a second later.
  void Initialize(bool onlyWhenOpen);

  QString PortName() const;
  TConsoleLink &Link() { return *FLink; }
  TConsoleSeries &Series() { return *FSeries; }
  int numMeas2 = 0;  // series recorded since the window opened (start protection)

  // The group "Прибор".
  QGroupBox *gbDevice = nullptr;
  QPushButton *Button1 = nullptr;        // "Настройки"
  QPushButton *Button2 = nullptr;        // "Инициализация"
  QPushButton *Button5 = nullptr;        // "Get SN"
  QPushButton *Button4 = nullptr;        // "Параметры считать"
  QPushButton *Button3 = nullptr;        // "Параметры запись"
  QLineEdit *Edit6 = nullptr;            // serial number
  QLineEdit *DBNumberEditEh2 = nullptr;  // "Число точек"
  QLineEdit *DBNumberEditEh3 = nullptr;  // "Период"
  QLineEdit *Edit12 = nullptr;           // "Порог флюктуаций"
  QLineEdit *Edit13 = nullptr;           // "Число измерений"
  QPushButton *BitBtn1 = nullptr;        // "Измерение"
  QProgressBar *ProgressBar1 = nullptr;
  QTableWidget *sgSeries = nullptr;  // "Среднее значение измерения", "Значение точки"
  // The tab "Отладка прибора".
  QWidget *tsDeviceDebug = nullptr;
  QPlainTextEdit *Memo1 = nullptr;  // the last frame sent
  QPlainTextEdit *Memo3 = nullptr;  // byte counts of the chunks received
  QPlainTextEdit *Memo5 = nullptr;  // the values of the block heads
  QPlainTextEdit *Memo2 = nullptr;  // the samples of block 0
  QLineEdit *Edit8 = nullptr;       // samples of the last measurement decoded
  QLineEdit *Edit9 = nullptr;       // bytes collected (Button6)
  QPushButton *Button6 = nullptr;
  // The tab "График прибора".
  QWidget *tsDeviceChart = nullptr;
  QChartView *chDevice = nullptr;

  QTimer Timer2;  // initialisation after the opening
  QTimer Timer3;  // parameters after the identity request
  QTimer Timer4;  // a series after the device's start request
  QTimer Timer6;  // end of the start protection

private:
  void CreateGroup(QWidget *window);
  void CreateDebugPage();
  void CreateChartPage();
  void Connect();
  void PortOpened();
  void Button1Click();
  void Button3Click();
  void MeasurementDecoded(int number, const std::vector<uint32_t> &blockValues);
  void MeasurementChecked(const TConsoleMeasStats &stats);
  void SeriesFinished(bool ok, const QString &message);
  void StepProgress();

  QWidget *FWindow;
  TMainConsoleHooks FHooks;
  std::unique_ptr<TConsoleLink> FLink;
  std::unique_ptr<TConsoleSeries> FSeries;
  QChart *FChart = nullptr;
  QLineSeries *FLine = nullptr;
};
