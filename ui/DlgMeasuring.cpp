#include "ui/DlgMeasuring.h"

#include "common/Delay.h"
#include "common/DialogService.h"
#include "common/MidasRegistration.h"
#include "common/OffThread.h"
#include "device/MeasData.h"
#include "device/MiPribor.h"
#include "session/MeasuringSession.h"
#include "store/SessionStore.h"
#include "store/TavLogs.h"
#include "ui/Patients.h"

#include <QCloseEvent>
#include <QElapsedTimer>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <stdexcept>

const QString TfMeasuring::kCaption = QStringLiteral("Тестирование");
const QString TfMeasuring::kWarningText = QStringLiteral(
    "Внимание! Идёт тестирование, просим не двигать руку с аппаратом, иначе результаты теста будут "
    "некорректны!");
const QString TfMeasuring::kMsgNoConnection = QStringLiteral(
    "Нет связи с прибором!\r\nВозможные причины:\r\n - сбой по питанию прибора;\r\n - прибор не "
    "подключен;\r\n"
    " - подключено другое устройство.");
const QString TfMeasuring::kMsgAbortQuestion = QStringLiteral("Вы уверены, что желаете прервать измерение?");
const QString TfMeasuring::kMsgShowFailed = QStringLiteral("Не удалось показать окно тестирования: ");
const QString TfMeasuring::kMsgAnalysisFailed = QStringLiteral("Не удалось обработать результаты теста: ");
const QString TfMeasuring::kMsgResultNotSaved = QStringLiteral(
    "Результат тестирования не сохранён: запись в базу данных не удалась.\r\n"
    "Записи всех измерений сохранены, по ним результат можно получить снова.");
const QString TfMeasuring::kMsgResultAndRowsNotSaved = QStringLiteral(
    "Результат тестирования не сохранён: запись в базу данных не удалась.\r\n"
    "Записи некоторых измерений тоже не сохранены. Подробности записаны в журнал программы.");
const QString TfMeasuring::kMsgNoPatient = QStringLiteral("пользователь %1 не найден в базе данных");

namespace {

TMeasuringTimings &CurrentTimings() {
  static TMeasuringTimings timings;
  return timings;
}

qint64 SteadyMs() {
  static QElapsedTimer clock;
  if (!clock.isValid()) clock.start();
  return clock.elapsed();
}

// The device on the wrist: a forearm across the picture, the strap around the wrist, the device's
// body on it with its display and start button.
QPixmap DeviceOnWristPicture(const QSize &size) {
  QPixmap pixmap(size);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal w = size.width();
  const qreal h = size.height();
  // the forearm, coming in from the left and ending in a hand on the right
  QPainterPath arm;
  arm.moveTo(0, h * 0.38);
  arm.cubicTo(w * 0.35, h * 0.34, w * 0.62, h * 0.36, w * 0.78, h * 0.32);
  arm.cubicTo(w * 0.92, h * 0.28, w * 1.0, h * 0.40, w * 0.98, h * 0.52);
  arm.cubicTo(w * 0.96, h * 0.66, w * 0.86, h * 0.70, w * 0.76, h * 0.66);
  arm.cubicTo(w * 0.60, h * 0.64, w * 0.35, h * 0.66, 0, h * 0.64);
  arm.closeSubpath();
  p.setPen(QPen(QColor(176, 120, 88), 2));
  p.setBrush(QColor(241, 194, 160));
  p.drawPath(arm);
  // the strap around the wrist, a little wider than the arm
  const QRectF strap(w * 0.50, h * 0.27, w * 0.14, h * 0.46);
  p.setPen(QPen(QColor(30, 30, 30), 1.5));
  p.setBrush(QColor(55, 60, 70));
  p.drawRoundedRect(strap, 5, 5);
  // the device's body on the strap, with its display and start button
  const QRectF body(w * 0.39, h * 0.14, w * 0.36, h * 0.33);
  p.setPen(QPen(QColor(40, 40, 40), 2));
  p.setBrush(QColor(210, 214, 220));
  p.drawRoundedRect(body, 10, 10);
  const QRectF display(body.left() + body.width() * 0.12, body.top() + body.height() * 0.2,
                       body.width() * 0.5, body.height() * 0.45);
  p.setPen(QPen(QColor(20, 60, 30), 1.5));
  p.setBrush(QColor(120, 200, 140));
  p.drawRoundedRect(display, 3, 3);
  const qreal r = body.height() * 0.14;
  const QPointF button(body.right() - body.width() * 0.18, body.center().y());
  p.setPen(QPen(QColor(40, 40, 40), 1.5));
  p.setBrush(QColor(46, 139, 87));
  p.drawEllipse(button, r, r);
  return pixmap;
}

}  // namespace

const TMeasuringTimings &TfMeasuring::Timings() { return CurrentTimings(); }

void TfMeasuring::SetTimingsForTesting(const TMeasuringTimings &timings) { CurrentTimings() = timings; }

void TfMeasuring::ResetTimings() { CurrentTimings() = TMeasuringTimings(); }

TfMeasuring::TfMeasuring(TPribor &device, TTavDataBase &db, int patientId, int tests, QWidget *parent)
    : QDialog(parent), FDevice(device), FPatId(patientId), FCount(tests), FResidue(tests) {
  FStore = std::make_unique<TSessionStore>(db);
  FSession = std::make_unique<TMeasuringSession>(*FStore, &FDevice, patientId, tests);
  if (!FSession->LoadPatient(QDate::currentDate()))
    throw std::runtime_error(kMsgNoPatient.arg(patientId).toStdString());
  setObjectName(QStringLiteral("fMeasuring"));
  setWindowTitle(kCaption);
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setModal(true);
  setFixedSize(kWidth, kHeight);
  CreateLayout();
  const TMeasuringTimings &t = Timings();
  auto makeTimer = [this](const char *name, int interval) {
    auto *timer = new QTimer(this);
    timer->setObjectName(QLatin1String(name));
    timer->setInterval(interval);
    return timer;
  };
  tStart = makeTimer("tStart", t.startMs);
  tShowProgress = makeTimer("tShowProgress", t.showProgressMs);
  tCheckWork = makeTimer("tCheckWork", t.checkWorkMs);
  tProgress = makeTimer("tProgress", t.progressMs);
  connect(tStart, &QTimer::timeout, this, [this] { tStartTimer(); });
  connect(tShowProgress, &QTimer::timeout, this, [this] { tShowProgressTimer(); });
  connect(tCheckWork, &QTimer::timeout, this, [this] { tCheckWorkTimer(); });
  connect(bExit, &QPushButton::clicked, this, [this] { bExitClick(); });
}

TfMeasuring::~TfMeasuring() = default;

void TfMeasuring::CreateLayout() {
  auto *root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);

  auto *top = new QFrame(this);
  top->setObjectName(QStringLiteral("pTop"));
  top->setFrameShape(QFrame::StyledPanel);
  top->setStyleSheet(QStringLiteral("QFrame#pTop { background: #e8eef6; }"));
  auto *topLayout = new QVBoxLayout(top);
  topLayout->setContentsMargins(16, 14, 16, 10);
  pbMeasuring = new QProgressBar(top);
  pbMeasuring->setObjectName(QStringLiteral("pbMeasuring"));
  pbMeasuring->setRange(0, 100);
  pbMeasuring->setValue(0);
  pbMeasuring->setFormat(QStringLiteral("%p%"));
  pbMeasuring->setAlignment(Qt::AlignCenter);
  pbMeasuring->setMinimumHeight(30);
  pbMeasuring->setFont(QFont(QStringLiteral("Verdana"), 11, QFont::Bold));
  topLayout->addWidget(pbMeasuring);
  lInfo = new QLabel(top);
  lInfo->setObjectName(QStringLiteral("lInfo"));
  lInfo->hide();
  topLayout->addWidget(lInfo);
  root->addWidget(top);

  auto *bottom = new QFrame(this);
  bottom->setObjectName(QStringLiteral("pBottom"));
  auto *bottomLayout = new QHBoxLayout(bottom);
  bottomLayout->setContentsMargins(16, 12, 16, 14);
  bottomLayout->setSpacing(14);
  lWarning = new QLabel(kWarningText, bottom);
  lWarning->setObjectName(QStringLiteral("lWarning"));
  lWarning->setFont(QFont(QStringLiteral("Verdana"), 15, QFont::Bold));
  lWarning->setStyleSheet(QStringLiteral("color: #1f3a68;"));
  lWarning->setWordWrap(true);
  lWarning->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
  bottomLayout->addWidget(lWarning, 1);
  auto *right = new QVBoxLayout;
  right->setSpacing(10);
  iDevice = new QLabel(bottom);
  iDevice->setObjectName(QStringLiteral("iDevice"));
  iDevice->setPixmap(DeviceOnWristPicture(QSize(190, 170)));
  iDevice->setAlignment(Qt::AlignCenter);
  right->addWidget(iDevice, 1);
  bExit = new QPushButton(QStringLiteral("Прервать"), bottom);
  bExit->setObjectName(QStringLiteral("bExit"));
  bExit->setFont(QFont(QStringLiteral("Verdana"), 12, QFont::Bold));
  bExit->setStyleSheet(QStringLiteral("color: #d00000;"));
  bExit->setMinimumHeight(40);
  bExit->setAutoDefault(false);
  right->addWidget(bExit);
  bottomLayout->addLayout(right);
  root->addWidget(bottom, 1);
}

qint64 TfMeasuring::Now() const {
  const TMeasuringTimings &t = Timings();
  return t.clock ? t.clock() : SteadyMs();
}

void TfMeasuring::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  if (!FShown) {
    FShown = true;
    FormShow();
  }
}

void TfMeasuring::FormShow() {
  FDoClose = false;
  FStep = 100.0 / (50.0 * FCount + 10.0 * (FCount - 1)) / 1000.0;
  FProgressStart = Now();
  tShowProgress->start();
  tStart->start();
}

void TfMeasuring::tShowProgressTimer() {
  const double percent = double(Now() - FProgressStart) * FStep;
  pbMeasuring->setValue(std::clamp(int(percent), 0, 100));
}

void TfMeasuring::Pause(int ms) {
  FInPause = true;
  Delay(unsigned(std::max(ms, 0)));
  FInPause = false;
}

void TfMeasuring::tStartTimer() {
  tStart->stop();
  if (FFinished) return;
  FCycleRunning = true;
  FSession->BeginTest();
  FResidue = FSession->Residue();
  tCheckWork->start();
  FLastPos = 0;
  FStall = 0;
  FErrorDuringMeas = false;
  FPeriod = TMeasuringSession::kPeriod;
  FPoints = TMeasuringSession::kPoints;
  for (FMeasNum = 1; FMeasNum <= TMeasuringSession::kMeasPerTest; ++FMeasNum) {
    std::vector<uint8_t> bytes = FDevice.Meas(FPoints, FPeriod);
    FErrorDuringMeas = !FDevice.MeasResult();
    if (FDeviceLost) {
      // The watchdog stopped this measurement: nothing of it is processed.
      FCycleRunning = false;
      Finish(3);
      return;
    }
    if (FErrorDuringMeas) break;
    if (FDoClose) {
      FCycleRunning = false;
      Finish(2);
      return;
    }
    ProcessMeasurement(std::move(bytes));
    if (FErrorDuringMeas) break;
    if (FMeasNum < TMeasuringSession::kMeasPerTest) {
      tProgress->start();
      Pause(Timings().measPauseMs);
      tProgress->stop();
      if (FDeviceLost) {
        FCycleRunning = false;
        Finish(3);
        return;
      }
    }
  }
  if (FMeasNum > TMeasuringSession::kMeasPerTest) FMeasNum = TMeasuringSession::kMeasPerTest;
  if (!FErrorDuringMeas && FResidue > 0) {
    FMeasNum = 0;
    Pause(Timings().testPauseMs);
    FCycleRunning = false;
    if (!FFinished) tStart->start();  // the window stays open for the next test
    return;
  }
  FCycleRunning = false;
  if (FDeviceLost)
    Finish(3);
  else if (FErrorDuringMeas || !FResultSaved)
    Finish(2);
  else
    Finish(1);
}

void TfMeasuring::ProcessMeasurement(std::vector<uint8_t> bytes) {
  const size_t received = bytes.size();
  const TMeasStatus status = FSession->AddMeasurement(FMeasNum, bytes, QDateTime::currentDateTime());
  bytes.clear();
  bytes.shrink_to_fit();
  if (status == TMeasStatus::BadStream) {
    FErrorDuringMeas = true;
    tCheckWork->stop();
    AddToLog(QStringLiteral("Измерение %1 пользователя %2: получено %3 байт вместо 131424")
                 .arg(FMeasNum)
                 .arg(FPatId)
                 .arg(received),
             rtError);
    ShowErrorMsg(TPribor::MsgSendError, this);
    return;
  }
  if (status == TMeasStatus::Artifacts) {
    FErrorDuringMeas = true;
    tCheckWork->stop();
    ShowErrorMsg(QString::fromUtf8(MeasData::MsgArtifacts), this);
    return;
  }
  if (FMeasNum == TMeasuringSession::kMeasPerTest) CompleteTest();
}

void TfMeasuring::CompleteTest() {
  FProcessing = true;
  // The analysis here (its device exchange waits in the event loop); the database work off this
  // thread: a statement that waits for the disk never stops the window.
  TTestOutcome outcome = FSession->AnalyseCurrentTest();
  RunOffThread([&] { FSession->StoreCurrentTest(outcome, QDateTime::currentDateTime()); });
  if (!outcome.analysed) {
    FProcessing = false;
    FErrorDuringMeas = true;
    tCheckWork->stop();
    ShowErrorMsg(kMsgAnalysisFailed + outcome.analysisError, this);
    return;
  }
  bool stored = true;
  if (FSession->Residue() == 0)
    RunOffThread([&] { stored = FSession->StoreResult(QDateTime::currentDateTime()); });
  if (!stored) {
    FResultSaved = false;
    AddToLog(QStringLiteral("Результат тестирования пользователя %1 не сохранён").arg(FPatId), rtError);
    ShowErrorMsg(FSession->FailedRawRows() == 0 ? kMsgResultNotSaved : kMsgResultAndRowsNotSaved, this);
  }
  FProcessing = false;
}

void TfMeasuring::tCheckWorkTimer() {
  tCheckWork->stop();
  if (FFinished) return;
  const int p = pbMeasuring->value();
  if (p != FLastPos || FLastPos >= 100) {
    FLastPos = p;
    FStall = 0;
  } else if (++FStall >= Timings().stallChecks && FMeasNum != 0) {
    TavMessageDlg(DlgTitles::Warning, kMsgNoConnection, mtWarning, mbOK, DlgCaptions::OK, 0, this);
    tProgress->stop();
    tStart->stop();
    FErrorDuringMeas = true;
    FDeviceLost = true;
    FDevice.StopMeasing();
    PurgeMidasRegistration();
    AddToLog(QStringLiteral("Нет связи с прибором: ход тестирования остановился"), rtError);
    if (!FCycleRunning) Finish(3);
    return;  // the watchdog stays off
  }
  tCheckWork->start();
}

void TfMeasuring::bExitClick() {
  if (FDoClose || FFinished) return;
  if (TavMessageDlg(DlgTitles::Question, kMsgAbortQuestion, mtConfirmation, mbYes | mbNo, DlgCaptions::YesNo,
                    1, this) == mrYes)
    ConfirmAbort();
}

void TfMeasuring::ConfirmAbort() {
  if (FDoClose || FFinished) return;
  FDoClose = true;
  FDevice.StopMeasing();
  AddToLog(QStringLiteral("Тестирование пользователя %1 прервано").arg(FPatId), rtTest);
  // With no test running (the moment before one starts) nothing else would close the window.
  if (!FCycleRunning) Finish(2);
}

bool TfMeasuring::CloseRequested() {
  if (FFinished) return true;
  if (pbMeasuring->value() != 0) return false;
  ConfirmAbort();
  return false;  // the cycle (or ConfirmAbort) closes the window
}

void TfMeasuring::reject() {
  if (FFinished) {
    QDialog::reject();
    return;
  }
  CloseRequested();
}

void TfMeasuring::closeEvent(QCloseEvent *event) {
  if (FFinished) {
    QDialog::closeEvent(event);
    return;
  }
  event->ignore();
  CloseRequested();
}

bool TfMeasuring::event(QEvent *event) {
  if (event->type() == kStartRequestEvent) return true;  // the start button starts nothing here
  return QDialog::event(event);
}

void TfMeasuring::Finish(int result) {
  if (FFinished) return;
  FFinished = true;
  tStart->stop();
  tShowProgress->stop();
  tCheckWork->stop();
  tProgress->stop();
  done(result);
}

uint8_t ShowMeasuring(int patientId, int tests, TPribor *device, TTavDataBase *db, QWidget *parent) {
  try {
    if (!device) throw std::runtime_error("нет прибора");
    if (!db) throw std::runtime_error("база данных не подключена");
    TfMeasuring dialog(*device, *db, patientId, tests, parent);
    AddToLog(QStringLiteral("Тестирование пользователя %1 начато").arg(patientId), rtTest);
    QElapsedTimer wall;
    wall.start();
    const int result = dialog.exec();
    AddToLog(QStringLiteral("Тестирование пользователя %1 закончено с результатом %2 за %3 с")
                 .arg(patientId)
                 .arg(result)
                 .arg(double(wall.elapsed()) / 1000.0, 0, 'f', 1),
             rtTest);
    return uint8_t(result);
  } catch (const std::exception &e) {
    const QString reason = QString::fromUtf8(e.what());
    AddToLog(TfMeasuring::kMsgShowFailed + reason, rtError);
    ShowErrorMsg(TfMeasuring::kMsgShowFailed + reason, parent);
    return 0;
  }
}
