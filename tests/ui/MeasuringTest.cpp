// The measuring session window against the device emulator on a real pseudo-terminal and a real
// database, with the scripted dialogs: the screen, a finished session, every fault and abort, and the
// rows each leaves behind. The session's pauses are shortened; its device link is the real one.
#include "common/Cp1251.h"
#include "common/DialogService.h"
#include "device/MeasData.h"
#include "device/MiPribor.h"
#include "engine/MeasText.h"
#include "store/FbConnection.h"
#include "store/SessionStore.h"
#include "store/TavLogs.h"
#include "tests/support/EmulatorProcess.h"
#include "tests/support/TestDb.h"
#include "tests/support/TestDialogs.h"
#include "tests/ui/SessionTimings.h"
#include "tools/sample-series/SampleSignal.h"
#include "ui/DlgMeasuring.h"
#include "ui/Patients.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <functional>
#include <ostream>

namespace {

// The messages, read when a test runs (other libraries' texts are not there yet when this file's
// statics are made).
QString LinkLost() { return TPribor::MsgLinkLost; }
QString Artifacts() { return QString::fromUtf8(MeasData::MsgArtifacts); }
// Caption of every error message the session shows for a fault, an unstored row or a window that
// cannot open.
const QString kError = QStringLiteral("Ошибка!");

// The session window on the screen, or null.
TfMeasuring *SessionWindow() {
  // Only a visible TfMeasuring counts, so the polling in When does nothing until the session's
  // window is actually on the screen.
  for (QWidget *w : QApplication::topLevelWidgets())
    if (auto *d = qobject_cast<TfMeasuring *>(w); d && d->isVisible()) return d;
  return nullptr;
}

// Each test gets its own database, a wrapper connected to it, and one patient row; the emulator
// and the device are started only by tests that need them.
class MeasuringTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Shortened pauses are installed before any window is built; TearDown puts the defaults back
    // so that later tests are not affected.
    TfMeasuring::SetTimingsForTesting(FastSessionTimings());
    FConnection = FDb.Connection();
    FWrapper = std::make_unique<TTavDataBase>(FConnection.get());
    ASSERT_TRUE(FWrapper->Connect(QString(), QString(), false));
    // LAST_MEAS starts at 2000-01-01, so a test can tell whether the session stamped the patient:
    // fault runs that store no rows expect this value unchanged.
    FPatient = FWrapper
                   ->ExecSQL(QStringLiteral("insert into PATIENTS (ID_PATIENT, PATIENT_NAME, BIRTH_DAY, SEX, "
                                            "LAST_MEAS) values (0, 'Иван', '1970-03-04', 1, '2000-01-01') "
                                            "returning ID_PATIENT"),
                             {}, QStringLiteral("ID_PATIENT"), ertInteger)
                   .toInt();
    ASSERT_GT(FPatient, 0);
  }
  // The device is dropped before the emulator process that provides its port; allAnswersUsed fails
  // a test that queued an answer for a dialog that never appeared.
  void TearDown() override {
    TfMeasuring::ResetTimings();
    FDevice.reset();
    FEmulator.reset();
    EXPECT_TRUE(FDialogs.allAnswersUsed());
  }

  // The emulator with the given options, the device object found on it (or only opened on it).
  void StartDevice(const QStringList &args = {}, bool identify = true) {
    FEmulator = std::make_unique<TEmulatorProcess>(QStringList{"--data-delay", "20"} + args);
    ASSERT_TRUE(FEmulator->started());
    FDevice = std::make_unique<TPribor>();
    QString port = FEmulator->link();
    // With identify false only Init opens the port, so the session itself is the first to meet a
    // device that does not answer.
    if (identify)
      ASSERT_TRUE(FDevice->AutoConnect(port));
    else
      FDevice->Init(port);
  }

  // A finished run of this fixture sends 12 measurements, in three tests of four, and stores NUM=3
  // in MEASURES.
  int Run() { return ShowMeasuring(FPatient, 3, FDevice.get(), FWrapper.get()); }

  // Runs action once on the session window as soon as condition holds (looked at every 2 ms, also
  // inside the session's waits, as a click would come).
  void When(std::function<bool(TfMeasuring &)> condition, std::function<void(TfMeasuring &)> action) {
    // Parented to qApp rather than to the test, the timer keeps firing inside the session's own
    // event loops, which is where a real click would arrive.
    auto *poll = new QTimer(qApp);
    poll->setInterval(2);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, condition, action] {
      TfMeasuring *d = SessionWindow();
      if (!d || !condition(*d)) return;
      // The timer is stopped before the action runs because an action may itself spin the event
      // loop (qWait); without the stop, the poll would fire again and repeat the action.
      poll->stop();
      poll->deleteLater();
      action(*d);
    });
    poll->start();
  }

  // The :ID parameter is bound to FPatient, so each count covers this patient's rows only.
  int Count(const QString &where) {
    return FWrapper
        ->ExecSQL(QStringLiteral("select count(*) N from %1").arg(where), {FPatient}, QStringLiteral("N"),
                  ertInteger)
        .toInt();
  }
  int RawRows() { return Count(QStringLiteral("MEASURINGS where ID_PATIENT=:ID")); }
  int Results() { return Count(QStringLiteral("MEASURES where ID_PATIENT=:ID")); }
  QDateTime LastMeas() {
    return FWrapper
        ->ExecSQL(QStringLiteral("select LAST_MEAS from PATIENTS where ID_PATIENT=:ID"), {FPatient},
                  QStringLiteral("LAST_MEAS"), ertDateTime)
        .toDateTime();
  }
  // Measurements the emulator has sent.
  int Sent() const {
    // The emulator leaves one meas-*.brt2 file for every measurement it has sent, so the file
    // count is the number of measurements sent.
    return QDir(FEmulator->dir()).entryList({QStringLiteral("meas-*.brt2")}, QDir::Files).size();
  }
  // The raw rows in order: STEP and DATA.
  QVector<QPair<int, QString>> Rows() {
    // Rows come back ordered by ID_MEASURING, which is the order in which they were inserted.
    QVector<QPair<int, QString>> rows;
    EXPECT_TRUE(FWrapper->ExecSQLRes(
        QStringLiteral("select STEP, DATA from MEASURINGS where ID_PATIENT=:ID order by ID_MEASURING"),
        {FPatient}));
    for (; !FWrapper->QueryResEof(); FWrapper->QueryResNext(1))
      rows.append({FWrapper->QueryResField(QStringLiteral("STEP")).toInt(),
                   FWrapper->QueryResField(QStringLiteral("DATA")).toString()});
    FWrapper->QueryResClose();
    return rows;
  }
  // Every finished test's rows hold what the emulator sent: per test the whole test, then its four
  // measurements.
  void ExpectRowsAsSent(int tests) {
    // Each test leaves five rows: one STEP 0 row holding the whole test, then one STEP 1 row per
    // measurement. For three tests that makes 15 rows; for example, test 2 (t=1) uses the sent
    // measurements 5 to 8 and its rows are 5 to 9.
    const QVector<QPair<int, QString>> rows = Rows();
    ASSERT_EQ(rows.size(), 5 * tests);
    for (int t = 0; t < tests; ++t) {
      TSignalArrays series;
      for (int m = 1; m <= 4; ++m) series.push_back(FEmulator->sent(4 * t + m));
      EXPECT_EQ(rows[5 * t].first, 0);
      EXPECT_EQ(rows[5 * t].second.toStdString(), MakeStoredText(series)) << "test " << t + 1;
      // Three "@@@\r\n" separators in the whole-test row show that all four series are stored
      // together in it.
      EXPECT_EQ(rows[5 * t].second.count(QStringLiteral("@@@\r\n")), 3);
      for (int m = 1; m <= 4; ++m) {
        EXPECT_EQ(rows[5 * t + m].first, 1);
        EXPECT_EQ(rows[5 * t + m].second.toStdString(), MakeStoredText(TSignalArrays{series[size_t(m - 1)]}))
            << "test " << t + 1 << " measurement " << m;
      }
    }
  }
  void ExpectMessages(const QList<QPair<QString, QString>> &captionAndText) {
    // The count is checked first, and every shown text is printed on failure, so an unexpected
    // extra dialog can be read at once.
    ASSERT_EQ(FDialogs.records().size(), captionAndText.size()) << FDialogs.texts().join("|").toStdString();
    for (int i = 0; i < captionAndText.size(); ++i) {
      EXPECT_EQ(FDialogs.records()[i].message.caption, captionAndText[i].first) << i;
      EXPECT_EQ(FDialogs.records()[i].message.text, captionAndText[i].second) << i;
    }
  }
  void ExpectAbortQuestion(int index) {
    ASSERT_GT(FDialogs.records().size(), index);
    const TMessageDlgRequest &q = FDialogs.records()[index].message;
    EXPECT_EQ(q.caption, QStringLiteral("Вопрос"));
    EXPECT_EQ(q.text, QStringLiteral("Вы уверены, что желаете прервать измерение?"));
    EXPECT_EQ(q.dlgType, mtConfirmation);
    EXPECT_EQ(q.buttons, TMsgDlgButtons(mbYes | mbNo));
    EXPECT_EQ(q.captions, QStringList({QStringLiteral("&Да"), QStringLiteral("&Нет")}));
    // The focus is on the second button, so a plain Enter answers No.
    EXPECT_EQ(q.focusButton, 1);  // "&Нет"
  }

  TTestDialogs FDialogs;
  TTestDb FDb;
  std::unique_ptr<TFbConnection> FConnection;
  std::unique_ptr<TTavDataBase> FWrapper;
  std::unique_ptr<TEmulatorProcess> FEmulator;
  std::unique_ptr<TPribor> FDevice;
  int FPatient = 0;
};

TEST_F(MeasuringTest, ScreenTextsAndTheBarFollowingTheClock) {
  // The window reads the time from this injected clock, so the test moves the bar by changing
  // clock instead of waiting.
  qint64 clock = 1000;
  TMeasuringTimings t = FastSessionTimings();
  // With a start delay of an hour, no test begins while the screen is checked.
  t.startMs = 3600 * 1000;  // no test starts
  t.clock = [&clock] { return clock; };
  TfMeasuring::SetTimingsForTesting(t);
  TPribor device;
  TfMeasuring d(device, *FWrapper, FPatient, 3);
  EXPECT_EQ(d.windowTitle(), QStringLiteral("Тестирование"));
  EXPECT_EQ(d.size(), QSize(623, 353));
  EXPECT_EQ(d.minimumSize(), d.maximumSize());
  EXPECT_FALSE(d.windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(d.windowFlags() & Qt::WindowMinMaxButtonsHint);
  EXPECT_EQ(d.lWarning->text(),
            QStringLiteral("Внимание! Идёт тестирование, просим не двигать руку с аппаратом, "
                           "иначе результаты теста будут некорректны!"));
  EXPECT_EQ(d.lWarning->font().family(), QStringLiteral("Verdana"));
  EXPECT_EQ(d.bExit->text(), QStringLiteral("Прервать"));
  EXPECT_TRUE(d.bExit->styleSheet().contains(QStringLiteral("#d00000")));
  EXPECT_FALSE(d.iDevice->pixmap().isNull());
  EXPECT_FALSE(d.lInfo->isVisibleTo(&d));
  EXPECT_EQ(d.pbMeasuring->minimum(), 0);
  EXPECT_EQ(d.pbMeasuring->maximum(), 100);
  d.show();
  // 170 s make 100 %: 85 s are half.
  for (const auto &[elapsed, percent] :
       {std::pair{0, 0}, {1699, 0}, {1700, 1}, {85000, 50}, {169999, 99}, {170000, 100}, {400000, 100}}) {
    // Elapsed time is counted from 1000, the clock value when the window was built. The percentage
    // is rounded down and capped: 1699 ms gives 1699*100/170000 = 0.99, shown as 0 %, while 400 s
    // stays at 100 %.
    clock = 1000 + elapsed;
    // The wait gives the window's timer time to read the moved clock and redraw the bar.
    QTest::qWait(130);
    EXPECT_EQ(d.pbMeasuring->value(), percent) << elapsed;
    EXPECT_EQ(d.pbMeasuring->text(), QString::number(percent) + QLatin1Char('%'));
  }
  // With the bar past 0 % neither Esc nor the system's close ends the session.
  QTest::keyClick(&d, Qt::Key_Escape);
  d.close();
  EXPECT_TRUE(d.isVisible());
  // DoClose reports false because no abort was asked for or confirmed.
  EXPECT_FALSE(d.DoClose());
}

TEST_F(MeasuringTest, FinishedSessionStoresEveryRowOnceAndAsksTheDeviceOncePerTest) {
  StartDevice({"--seed", "21", "--func", "1,2"});
  const QString trace = QDir(FDb.Dir()).filePath(QStringLiteral("trace.txt"));
  // The trace records every frame sent to the device; it is counted at the end of this test.
  ASSERT_TRUE(FDevice->SetTraceFile(trace));
  const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
  // A finished session returns 1, with no dialog on the way.
  EXPECT_EQ(Run(), 1);
  EXPECT_TRUE(FDialogs.records().isEmpty()) << FDialogs.texts().join("|").toStdString();
  EXPECT_EQ(Sent(), 12);
  ExpectRowsAsSent(3);
  // The four measurement rows of a test point at its whole-test row.
  EXPECT_EQ(
      Count(QStringLiteral("MEASURINGS m where ID_PATIENT=:ID and STEP=1 and ID_RESULT=(select max(t.ID_"
                           "MEASURING) from MEASURINGS t where t.STEP=0 and t.ID_MEASURING<m.ID_MEASURING)")),
      12);
  // Whole-test rows carry ID_RESULT 0; the query checks all three at once along with their fixed
  // PERIOD, POINTS and empty COMMENT.
  EXPECT_EQ(
      Count(QStringLiteral("MEASURINGS where ID_PATIENT=:ID and STEP=0 and ID_RESULT=0 and PERIOD=1526 and "
                           "POINTS=65536 and COMMENT=''")),
      3);
  EXPECT_EQ(Count(QStringLiteral("MEASURES where ID_PATIENT=:ID and NUM=3 and ADD_OR=1 and ADD_NO=2")), 1);
  // LAST_MEAS is compared with a time one second before the run, so a stamp made within that same
  // second still passes.
  EXPECT_GE(LastMeas(), before);
  // One device-function exchange per test: frames of 7 + 456 bytes sent.
  QFile f(trace);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromLatin1(f.readAll()).count(QStringLiteral(" TX 463: ")), 3);
}

// Each fault of the device ends the session as it should, with its message, result and rows.
enum class TFaultMessage { None, LinkLost, Artifacts };
// One fault scenario: the emulator arguments, whether the device is identified first, the expected
// return of ShowMeasuring, which message appears and how many raw rows remain.
struct TFaultCase {
  const char *name;
  QStringList args;
  bool identify;
  int result;
  TFaultMessage message;
  int rawRows;
};

// Gives each parameter its name in the test output instead of a byte dump.
void PrintTo(const TFaultCase &c, std::ostream *os) { *os << c.name; }

class MeasuringFaultTest : public MeasuringTest, public ::testing::WithParamInterface<TFaultCase> {};

TEST_P(MeasuringFaultTest, EndsWithItsMessageResultAndRows) {
  const TFaultCase &c = GetParam();
  StartDevice(c.args, c.identify);
  QList<QPair<QString, QString>> messages;
  if (c.message == TFaultMessage::LinkLost) messages.append({kError, LinkLost()});
  if (c.message == TFaultMessage::Artifacts) messages.append({kError, Artifacts()});
  // Each expected message is an OK box, so exactly one mrOk is queued per message; TearDown then
  // checks that all of them were used.
  for (int i = 0; i < messages.size(); ++i) FDialogs.answer(mrOk);
  EXPECT_EQ(Run(), c.result);
  ExpectMessages(messages);
  EXPECT_EQ(RawRows(), c.rawRows);
  // A result row exists only when the session finished, which here is the garbage case returning
  // 1.
  EXPECT_EQ(Results(), c.result == 1 ? 1 : 0);
  // With no rows stored, the patient's LAST_MEAS must keep the value that SetUp inserted.
  if (c.rawRows == 0) {
    EXPECT_EQ(LastMeas(), QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
  }
}

// Every fault except garbage ends with 2 and no rows. Garbage with a 20 gap still finishes: 3
// tests times 5 rows gives 15, and a result is stored.
INSTANTIATE_TEST_SUITE_P(
    Faults, MeasuringFaultTest,
    ::testing::Values(
        TFaultCase{"silent", {"--fault", "silent"}, false, 2, TFaultMessage::LinkLost, 0},
        TFaultCase{"stall", {"--fault", "stall"}, true, 2, TFaultMessage::LinkLost, 0},
        TFaultCase{"short_status", {"--fault", "short-status"}, true, 2, TFaultMessage::LinkLost, 0},
        TFaultCase{"flat", {"--fault", "flat"}, true, 2, TFaultMessage::Artifacts, 0},
        TFaultCase{"saturated", {"--fault", "saturated"}, true, 2, TFaultMessage::Artifacts, 0},
        TFaultCase{"garbage", {"--fault", "garbage", "--gap", "20"}, true, 1, TFaultMessage::None, 15}),
    [](const ::testing::TestParamInfo<TFaultCase> &info) { return std::string(info.param.name); });

TEST_F(MeasuringTest, ArtifactsInTheSecondTestKeepTheFirstTestsRows) {
  // Four ordinary measurements, then a flat one.
  QTemporaryDir dir;
  QStringList args;
  for (int m = 0; m < 5; ++m) {
    // The first four signals make an ordinary first test; the fifth, filled with one constant
    // value, is the first measurement of the second test and raises the artifacts message.
    TSignalArray s = MakeSyntheticSignal(DefaultSyntheticSignal(77, m));
    if (m == 4) s.fill(2000);
    const QString name = dir.filePath(QStringLiteral("m%1.brt2").arg(m));
    WriteMeasureFile(QFile::encodeName(name).toStdString(), TSignalArrays{s});
    args << "--play" << name;
  }
  StartDevice(args);
  FDialogs.answer(mrOk);
  // The session ends with 2, the first test's five rows stay, no result is stored, and five
  // measurements were sent in all.
  EXPECT_EQ(Run(), 2);
  ExpectMessages({{kError, Artifacts()}});
  ExpectRowsAsSent(1);
  EXPECT_EQ(Results(), 0);
  EXPECT_EQ(Sent(), 5);
}

TEST_F(MeasuringTest, DeviceUnpluggedInTheSecondTest) {
  StartDevice({"--seed", "22"});
  // Residue 1 with MeasNum 2 falls inside the second test; killing the emulator while the device
  // is measuring cuts the line in mid-transfer, after the first test's rows were stored.
  When([this](TfMeasuring &d) { return d.Residue() == 1 && d.MeasNum() == 2 && FDevice->Measing(); },
       [this](TfMeasuring &) { FEmulator.reset(); });
  FDialogs.answer(mrOk);
  EXPECT_EQ(Run(), 2);
  ExpectMessages({{kError, LinkLost()}});
  EXPECT_EQ(RawRows(), 5);  // the first test's
  EXPECT_EQ(Results(), 0);
  EXPECT_FALSE(FDevice->Connected());  // the dead line closed the port
}

TEST_F(MeasuringTest, AbortConfirmedDuringATransferStopsAtOnce) {
  // Realtime makes the transfer take its full length, so a click one second in lands inside the
  // transfer.
  StartDevice({"--seed", "23", "--realtime"});
  FDialogs.answer(mrYes);
  QElapsedTimer clicked;
  When([this](TfMeasuring &d) { return d.Residue() == 2 && d.MeasNum() == 1 && FDevice->Measing(); },
       [&clicked](TfMeasuring &d) {
         QTest::qWait(1000);  // a second into the transfer
         clicked.start();
         d.bExit->click();
       });
  EXPECT_EQ(Run(), 2);
  // The clock starts at the click, so the session must end within a second of it instead of
  // finishing the transfer.
  EXPECT_LT(clicked.elapsed(), 1000);  // not the 11.4 s of the transfer
  ExpectAbortQuestion(0);
  EXPECT_EQ(FDialogs.records().size(), 1);
  // Residue 2 is the first test, so nothing has been stored when the abort is confirmed.
  EXPECT_EQ(RawRows(), 0);
  EXPECT_EQ(Results(), 0);
}

TEST_F(MeasuringTest, AbortConfirmedDuringAPauseTakesEffectAfterTheNextMeasurement) {
  StartDevice({"--seed", "24"});
  FDialogs.answer(mrYes);
  int sentAtClick = -1;
  // The click comes in the pause after the second test's second measurement: six sent so far (four
  // plus two).
  When([](TfMeasuring &d) { return d.Residue() == 1 && d.MeasNum() == 2 && d.InPause(); },
       [&](TfMeasuring &d) {
         sentAtClick = Sent();
         d.bExit->click();
         // Once Yes is answered the window agrees to close, yet the session still runs the one
         // measurement that follows before it stops.
         EXPECT_TRUE(d.DoClose());
       });
  EXPECT_EQ(Run(), 2);
  EXPECT_EQ(sentAtClick, 6);
  EXPECT_EQ(Sent(), 7);  // the next measurement ran; nothing of it is kept
  ExpectAbortQuestion(0);
  ExpectRowsAsSent(1);
  EXPECT_EQ(Results(), 0);
}

TEST_F(MeasuringTest, DeclinedAbortLetsTheSessionFinish) {
  StartDevice({"--seed", "25"});
  // Answering No leaves the session running as if nothing had been clicked, so all three tests and
  // the result are stored.
  FDialogs.answer(mrNo);
  When([this](TfMeasuring &d) { return d.Residue() == 1 && d.MeasNum() == 1 && FDevice->Measing(); },
       [](TfMeasuring &d) { d.bExit->click(); });
  EXPECT_EQ(Run(), 1);
  ExpectAbortQuestion(0);
  EXPECT_EQ(FDialogs.records().size(), 1);
  ExpectRowsAsSent(3);
  EXPECT_EQ(Results(), 1);
}

TEST_F(MeasuringTest, AbortConfirmedWhileTheLastTestIsProcessedStoresTheResult) {
  StartDevice({"--seed", "26"});
  FDialogs.answer(mrYes);
  bool clicked = false;
  // Residue 0 while Processing means every measurement has been sent and the last test is being
  // worked out; a confirmed abort at this point still stores the result and returns 1.
  When([](TfMeasuring &d) { return d.Residue() == 0 && d.Processing(); },
       [&clicked](TfMeasuring &d) {
         clicked = true;
         d.bExit->click();
         d.bExit->click();  // a second click asks nothing
       });
  EXPECT_EQ(Run(), 1);
  EXPECT_TRUE(clicked);
  ExpectAbortQuestion(0);
  EXPECT_EQ(FDialogs.records().size(), 1);
  EXPECT_EQ(Sent(), 12);
  ExpectRowsAsSent(3);
  EXPECT_EQ(Results(), 1);
}

TEST_F(MeasuringTest, EscAtZeroPercentIsAnAbortWithoutQuestion) {
  StartDevice({"--seed", "27", "--realtime"});
  // At 0 % Esc ends the session with no question, whereas past 0 % Esc is ignored, as the screen
  // test shows.
  When([this](
           TfMeasuring &d) { return d.MeasNum() == 1 && FDevice->Measing() && d.pbMeasuring->value() == 0; },
       [](TfMeasuring &d) { QTest::keyClick(&d, Qt::Key_Escape); });
  EXPECT_EQ(Run(), 2);
  EXPECT_TRUE(FDialogs.records().isEmpty());
  EXPECT_EQ(RawRows(), 0);
}

TEST_F(MeasuringTest, DeviceLostByTheWatchdogWhenTheProgressStops) {
  // The bar's clock stands still: five checks without progress while a measurement runs.
  TMeasuringTimings t = FastSessionTimings();
  // A clock that never moves keeps the bar from moving, so the watchdog checks every 100 ms and
  // gives up after five checks, well before the transfer ends.
  t.checkWorkMs = 100;
  t.clock = [] { return qint64(5000); };
  TfMeasuring::SetTimingsForTesting(t);
  StartDevice({"--seed", "28", "--realtime"});
  FDialogs.answer(mrOk);
  QElapsedTimer run;
  run.start();
  // The watchdog ends the session with 3, unlike the 2 of the other faults, and shows a warning
  // instead of an error.
  EXPECT_EQ(Run(), 3);
  EXPECT_LT(run.elapsed(), 5000);  // stopped, not waiting for the 11.4 s transfer
  ASSERT_EQ(FDialogs.records().size(), 1);
  EXPECT_EQ(FDialogs.last().message.caption, QStringLiteral("Внимание!"));
  EXPECT_EQ(FDialogs.last().message.dlgType, mtWarning);
  EXPECT_EQ(FDialogs.last().message.text,
            QStringLiteral("Нет связи с прибором!\r\nВозможные причины:\r\n - сбой по питанию прибора;\r\n"
                           " - прибор не подключен;\r\n - подключено другое устройство."));
  EXPECT_EQ(RawRows(), 0);
  EXPECT_EQ(Results(), 0);
}

TEST_F(MeasuringTest, StartButtonBetweenTwoDataBlocksIsDroppedAndTheMeasurementKept) {
  // The sixth measurement's data carry a start request between two blocks; the program hands it to
  // the active window, which is the session's.
  StartDevice({"--seed", "29", "--start-in-data", "6"});
  QSignalSpy starts(FDevice.get(), &TPribor::startRequested);
  // Routes the device's start request the way the program does; since the session's window is the
  // active one, the request is dropped and the measurement goes on.
  QObject::connect(FDevice.get(), &TPribor::startRequested, [] { TfPatients::DeliverStartRequest(nullptr); });
  EXPECT_EQ(Run(), 1);
  // The start request arrives exactly once, the session shows no dialog and finishes all three
  // tests.
  EXPECT_EQ(starts.count(), 1);
  EXPECT_TRUE(FDialogs.records().isEmpty());
  ExpectRowsAsSent(3);
  EXPECT_EQ(Results(), 1);
}

TEST_F(MeasuringTest, DatabaseLostBetweenTestsKeepsMeasuringAndSaysWhatWasNotStored) {
  const QString logs = QDir(FDb.Dir()).filePath(QStringLiteral("Logs"));
  // The log writer runs so that the rows the session could not store can be counted in the log
  // files afterwards.
  StartLogWriter(logs);
  StartDevice({"--seed", "30"});
  QDateTime firstStamp;
  // When this holds, the first test's rows and its LAST_MEAS stamp are already stored, as the
  // later checks show; pointing the wrapper at a database file that does not exist makes every
  // later write fail.
  When([](TfMeasuring &d) { return d.Residue() == 2 && d.MeasNum() == 0; },
       [&](TfMeasuring &) {
         firstStamp = LastMeas();
         FWrapper->Disconnect(false);
         FWrapper->SetPath(QDir(FDb.Dir()).filePath(QStringLiteral("gone/Data.fdb")));
       });
  FDialogs.answer(mrOk);
  EXPECT_EQ(Run(), 2);
  ExpectMessages({{kError, TfMeasuring::kMsgResultAndRowsNotSaved}});
  EXPECT_EQ(Sent(), 12);  // the session went on
  // The wrapper is reconnected to the real database only to read back what was stored.
  FWrapper->SetPath(FDb.Path());
  ASSERT_TRUE(FWrapper->Connect(QString(), QString(), false)) << FWrapper->LastError().toStdString();
  ExpectRowsAsSent(1);
  EXPECT_EQ(Results(), 0);
  EXPECT_EQ(LastMeas(), firstStamp);
  EXPECT_GT(firstStamp.date().year(), 2000);
  // The log queue is emptied before the writer stops, so every line is on disk before the files
  // are read in CP1251.
  WaitForEmptyLogQueue(5000);
  StopLogWriter();
  QString log;
  for (const QString &name : QDir(logs).entryList({QStringLiteral("*.log")}, QDir::Files)) {
    QFile f(QDir(logs).filePath(name));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    log += FromCp1251(f.readAll());
  }
  // Tests 2 and 3: five raw rows each; then the result.
  EXPECT_EQ(
      log.count(QStringLiteral("Запись измерения не сохранена (пользователь %1, тест целиком").arg(FPatient)),
      2)
      << log.toStdString();
  EXPECT_EQ(
      log.count(
          QStringLiteral("Запись измерения не сохранена (пользователь %1, одно измерение").arg(FPatient)),
      8);
  EXPECT_EQ(log.count(QStringLiteral("Результат тестирования не сохранён (пользователь %1").arg(FPatient)),
            1);
}

TEST_F(MeasuringTest, ResultRowThatCannotBeStoredIsReportedAndTheRawRowsStay) {
  // The trigger raises an exception on every insert into MEASURES, so only the result row fails;
  // set term lets the trigger body keep its own semicolon inside the script.
  FWrapper->ExecScript(QStringLiteral(
      "create exception E_REFUSED 'отказано';\nset term ^ ;\ncreate trigger T_REFUSE for "
      "MEASURES active before insert position 5 as begin exception E_REFUSED; end^\nset term ; ^\n"));
  StartDevice({"--seed", "31"});
  FDialogs.answer(mrOk);
  EXPECT_EQ(Run(), 2);
  ExpectMessages({{kError, TfMeasuring::kMsgResultNotSaved}});
  EXPECT_EQ(TfMeasuring::kMsgResultNotSaved,
            QStringLiteral("Результат тестирования не сохранён: запись в базу данных не удалась.\r\n"
                           "Записи всех измерений сохранены, по ним результат можно получить снова."));
  ExpectRowsAsSent(3);
  EXPECT_EQ(Results(), 0);
}

TEST_F(MeasuringTest, WindowThatCannotBeShownGivesZero) {
  TPribor device;
  FDialogs.answer(mrOk);
  // A patient id that is not in the database gives 0 and an error, without starting any session.
  EXPECT_EQ(ShowMeasuring(FPatient + 1000, 3, &device, FWrapper.get()), 0);
  ExpectMessages(
      {{kError,
        QStringLiteral("Не удалось показать окно тестирования: пользователь %1 не найден в базе данных")
            .arg(FPatient + 1000)}});
  FDialogs.answer(mrOk);
  // A null device also gives 0, with its own message.
  EXPECT_EQ(ShowMeasuring(FPatient, 3, nullptr, FWrapper.get()), 0);
  EXPECT_EQ(FDialogs.last().message.text,
            QStringLiteral("Не удалось показать окно тестирования: нет прибора"));
}

}  // namespace
