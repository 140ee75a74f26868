// TfMeasuring: the measuring session window "Тестирование" (623 × 353, fixed, centred, no title-bar
// buttons): three tests of four device measurements each for one user, their raw rows and, after the
// last test, the session's result row. What happens to the data is TMeasuringSession's
// (session/MeasuringSession.h); this window runs the device, the clock, the pauses and the messages.
//
// The screen: on top the progress bar pbMeasuring (0 ... 100, whole percent) and a hidden label; at
// the bottom the warning text (Verdana, large), a picture of the device on the wrist and bExit
// "Прервать" (Verdana, red), which carries the result 2.
//
// Timers: tStart (100 ms) starts the next test and stops at once; tShowProgress (100 ms) sets the bar
// to (now − start) × FStep, FStep = 100 % over 50 s per test and 10 s per pause between tests
// (170 s for three tests), so the bar follows the clock; tCheckWork (1000 ms) is the watchdog;
// tProgress (1000 ms) runs during the pauses between measurements and does nothing.
//
// The test cycle (tStart): one test fewer remains; for measurements 1 ... 4: the device's Meas
// (65536 points, period 1526); a link failure (its message is the device's) ends the session with 2;
// a confirmed abort ends it with 2 without processing what came; the measurement is processed
// (decoding, text, artifacts: the message "Тестирование проведено некорректно, имеются артефакты."
// and 2); after measurements 1 ... 3 a pause of 3000 ms. The fourth completes the test (analysis,
// whole-test text, raw rows; the database statements run off the window's thread while its event
// loop turns) and, after the last test, the result row. Between tests a pause of
// 10000 ms, then tStart again; after the last test the window closes with 1.
//
// The watchdog: every 1000 ms it takes the bar's whole percent; when it has not changed for five
// checks in a row (and is below 100) while a test's measurements run, it shows "Нет связи с
// прибором! ..." (caption "Внимание!"), stops the device's measurement and ends the session with 3
// when the cycle regains control (the stopped measurement is not processed).
//
// Abort: "Прервать" asks "Вы уверены, что желаете прервать измерение?" ("&Нет" the default). "&Да"
// stops the running measurement; the cycle closes the window with 2 when the device's measurement
// returns, so an abort confirmed during a pause or while a test is processed takes effect after
// the next device measurement, and one confirmed while the last test is processed does not stop it
// (result 1, its row stored). Nothing of the interrupted test is stored; finished tests keep their
// raw rows; no result row. "&Нет" changes nothing. A second click after a confirmed abort does
// nothing. With no test running (the 100 ms before one starts) a confirmed abort closes at once.
//
// Closing: the window closes only with a result, or (Esc, the system's close) while the bar still
// shows 0 %, which counts as a confirmed abort. The device's start request is dropped while the
// window is up.
//
// Beyond the plain rules: when the analysis of a test fails, its raw rows are stored and the session
// ends with 2 after "Не удалось обработать результаты теста: " and the reason; when the result row
// cannot be stored, the operator is told that the result was not saved (and whether the raw rows
// are all there) and the session ends with 2, so nobody is sent to a results window without it.
#pragma once

#include <QDialog>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class TMeasuringSession;
class TPribor;
class TSessionStore;
class TTavDataBase;

// The session's clock and intervals; tests shorten them, the program keeps these values.
struct TMeasuringTimings {
  int startMs = 100;              // tStart
  int showProgressMs = 100;       // tShowProgress
  int checkWorkMs = 1000;         // tCheckWork
  int progressMs = 1000;          // tProgress
  int measPauseMs = 3000;         // between two measurements of a test
  int testPauseMs = 10000;        // between two tests
  int stallChecks = 5;            // watchdog checks without progress that mean the device is lost
  std::function<qint64()> clock;  // milliseconds the bar follows; empty: a steady clock
};

class TfMeasuring : public QDialog {
  Q_OBJECT
public:
  static constexpr int kWidth = 623;
  static constexpr int kHeight = 353;
  static const QString kCaption;          // "Тестирование"
  static const QString kWarningText;      // the warning at the bottom
  static const QString kMsgNoConnection;  // the watchdog's message
  static const QString kMsgAbortQuestion;  // "Вы уверены, что желаете прервать измерение?"
  static const QString kMsgShowFailed;  // "Не удалось показать окно тестирования: "
  static const QString kMsgAnalysisFailed;  // "Не удалось обработать результаты теста: "
  static const QString kMsgResultNotSaved;         // the result row was not stored, the raw rows are
  static const QString kMsgResultAndRowsNotSaved;  // ... and some raw rows are missing too
  static const QString kMsgNoPatient;  // "пользователь %1 не найден в базе данных"

  // Throws std::runtime_error (kMsgNoPatient) when the user cannot be read.
  TfMeasuring(TPribor &device, TTavDataBase &db, int patientId, int tests, QWidget *parent = nullptr);
  ~TfMeasuring() override;

  static const TMeasuringTimings &Timings();
  static void SetTimingsForTesting(const TMeasuringTimings &timings);
  static void ResetTimings();

  // State the cycle's flags describe (the window's tests read them).
  int MeasNum() const { return FMeasNum; }  // 1 ... 4; 0 during the pause between tests
  int Residue() const { return FResidue; }
  bool Processing() const { return FProcessing; }
  bool InPause() const { return FInPause; }
  bool DoClose() const { return FDoClose; }
  const TMeasuringSession &Session() const { return *FSession; }

  QProgressBar *pbMeasuring = nullptr;
  QLabel *lInfo = nullptr;
  QLabel *lWarning = nullptr;
  QLabel *iDevice = nullptr;
  QPushButton *bExit = nullptr;
  QTimer *tStart = nullptr;
  QTimer *tShowProgress = nullptr;
  QTimer *tCheckWork = nullptr;
  QTimer *tProgress = nullptr;

protected:
  void showEvent(QShowEvent *event) override;
  void closeEvent(QCloseEvent *event) override;
  void reject() override;
  bool event(QEvent *event) override;

private:
  void CreateLayout();
  void FormShow();
  void tStartTimer();
  void tShowProgressTimer();
  void tCheckWorkTimer();
  void bExitClick();
  // One finished device measurement; sets FErrorDuringMeas on failure.
  void ProcessMeasurement(std::vector<uint8_t> bytes);
  void CompleteTest();
  // A close request (Esc, the system's close): allowed while the bar shows 0 %, as an abort.
  bool CloseRequested();
  void ConfirmAbort();
  void Finish(int result);
  qint64 Now() const;
  void Pause(int ms);

  TPribor &FDevice;
  std::unique_ptr<TSessionStore> FStore;
  std::unique_ptr<TMeasuringSession> FSession;
  int FPatId = 0;
  int32_t FPeriod = 1526;
  int32_t FPoints = 65536;
  int FMeasNum = 0;
  bool FErrorDuringMeas = false;
  int FCount = 0;
  int FResidue = 0;
  int FLastPos = 0;
  int FStall = 0;
  bool FDoClose = false;
  qint64 FProgressStart = 0;
  double FStep = 0;
  bool FShown = false;
  bool FCycleRunning = false;
  bool FProcessing = false;
  bool FInPause = false;
  bool FDeviceLost = false;  // the watchdog fired
  bool FResultSaved = true;  // false when the result row could not be stored
  bool FFinished = false;
};

// The measuring session for a user and a number of tests (the users window passes 3) with the
// program's device and database: 1 all tests done and stored; 2 cancelled or failed; 3 the device
// was lost; 0 when the window could not be shown ("Не удалось показать окно тестирования: " and
// the reason). The start and the end of a session (its result and wall time) are logged.
uint8_t ShowMeasuring(int patientId, int tests, TPribor *device, TTavDataBase *db, QWidget *parent = nullptr);
