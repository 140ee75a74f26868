/*
 * Builds the device console's widgets and drives the device through the link and series objects it
 * owns. Work runs as a chain of single-shot timers and signals: Opening opens the port and starts
 * Timer2, which runs Initialize; that starts Timer3, which writes the parameters and enables
 * "Измерение". RunSeries checks the boxes and the start protection, then starts the series. The
 * series' signals fill the diagnostics tabs, the chart and the table rows, and its end hands the
 * samples to the window through the hooks. numMeas2 is shared between RunSeries, SeriesFinished
 * and Timer6 and carries the start protection. Shutdown stops every timer before the series and
 * the port.
 */
#include "ui/MainConsole.h"

#include "common/AppPaths.h"
#include "common/DialogService.h"
#include "device/ConsoleLink.h"
#include "device/ConsoleSeries.h"
#include "device/MiPribor.h"
#include "engine/EngineErrors.h"
#include "ui/MainRules.h"

#include <QChart>
#include <QChartView>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QLocale>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QValueAxis>

const QString TMainConsole::MsgProtection = QStringLiteral(
    "ВНИМАНИЕ !!! Необходимо отложить тестирование на 30 минут, поскольку наблюдается ПЕРЕАКТИВАЦИЯ "
    "тестируемой точки… Полученные данные будут некорректны.");
const QString TMainConsole::MsgFinished = QStringLiteral("Измерение закончено. Снимите прибор с руки.");

namespace {

// A right-aligned box between 64 and 80 pixels wide, used both for values the device reports
// (read-only) and for values the operator types.
QLineEdit *NumberBox(const QString &text, bool readOnly) {
  auto *e = new QLineEdit(text);
  e->setReadOnly(readOnly);
  e->setAlignment(Qt::AlignRight);
  e->setMinimumWidth(64);
  e->setMaximumWidth(80);
  return e;
}

// A read-only log without wrapping. The block limit drops the oldest lines once 100000 are
// reached, so chunk counts appended over a long session stay bounded.
QPlainTextEdit *Memo() {
  auto *m = new QPlainTextEdit;
  m->setReadOnly(true);
  m->setLineWrapMode(QPlainTextEdit::NoWrap);
  m->setMaximumBlockCount(100000);
  return m;
}

}  // namespace

// FSeries is built over *FLink, so the link must be declared and constructed first; both are
// destroyed with the console after Shutdown has run.
TMainConsole::TMainConsole(QWidget *window, TMainConsoleHooks hooks)
    : QObject(window),
      FWindow(window),
      FHooks(std::move(hooks)),
      FLink(std::make_unique<TConsoleLink>()),
      FSeries(std::make_unique<TConsoleSeries>(*FLink)) {
  // The widgets must exist before Connect, because it connects their pointers.
  CreateGroup(window);
  CreateDebugPage();
  CreateChartPage();
  // Every timer is single-shot, so each start gives exactly one delayed step and the chain cannot
  // repeat by itself.
  Timer2.setSingleShot(true);
  Timer2.setInterval(InitDelayMs);
  Timer3.setSingleShot(true);
  Timer3.setInterval(ParamsDelayMs);
  Timer4.setSingleShot(true);
  Timer4.setInterval(StartRequestDelayMs);
  Timer6.setSingleShot(true);
  Timer6.setInterval(ProtectionMs);
  Connect();
}

// Stops pending timers, aborts a running series and closes the port when the window destroys the
// console.
TMainConsole::~TMainConsole() { Shutdown(); }

void TMainConsole::CreateGroup(QWidget *window) {
  gbDevice = new QGroupBox(QStringLiteral("Прибор"), window);
  auto *grid = new QGridLayout(gbDevice);
  grid->setContentsMargins(6, 4, 6, 4);
  grid->setVerticalSpacing(3);
  Button1 = new QPushButton(QStringLiteral("Настройки"));
  Button2 = new QPushButton(QStringLiteral("Инициализация"));
  Button5 = new QPushButton(QStringLiteral("Get SN"));
  Button4 = new QPushButton(QStringLiteral("Параметры считать"));
  Button3 = new QPushButton(QStringLiteral("Параметры запись"));
  // These commands need an open port; PortOpened enables them.
  for (QPushButton *b : {Button5, Button4, Button3}) b->setEnabled(false);
  Edit6 = NumberBox(QString(), true);
  // Placeholders until the device reports its parameters (paramsReceived); Button3Click and
  // RunSeries read whatever the boxes hold.
  DBNumberEditEh2 = NumberBox(QStringLiteral("65536"), true);
  DBNumberEditEh3 = NumberBox(QStringLiteral("1526"), true);
  Edit12 = NumberBox(QStringLiteral("20"), false);
  Edit13 = NumberBox(QStringLiteral("3"), false);
  BitBtn1 = new QPushButton(QStringLiteral("Измерение"));
  BitBtn1->setEnabled(false);
  BitBtn1->setMinimumHeight(30);
  ProgressBar1 = new QProgressBar;
  ProgressBar1->setValue(0);
  ProgressBar1->setTextVisible(false);
  ProgressBar1->setMaximumHeight(14);
  // Starts with no rows; RunSeries gives it one row per measurement.
  sgSeries = new QTableWidget(0, 2);
  sgSeries->setHorizontalHeaderLabels(
      {QStringLiteral("Среднее значение измерения"), QStringLiteral("Значение точки")});
  sgSeries->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  sgSeries->horizontalHeader()->setDefaultAlignment(Qt::Alignment(Qt::AlignCenter | Qt::TextWordWrap));
  sgSeries->horizontalHeader()->setMinimumHeight(50);
  sgSeries->verticalHeader()->setDefaultSectionSize(18);
  sgSeries->setEditTriggers(QAbstractItemView::NoEditTriggers);
  sgSeries->setMinimumWidth(230);

  int row = 0;
  grid->addWidget(Button1, row, 0);
  grid->addWidget(new QLabel(QStringLiteral("Серийный номер")), row, 1);
  grid->addWidget(Edit6, row, 2);
  grid->addWidget(Button2, ++row, 0);
  grid->addWidget(new QLabel(QStringLiteral("Число точек")), row, 1);
  grid->addWidget(DBNumberEditEh2, row, 2);
  grid->addWidget(Button5, ++row, 0);
  grid->addWidget(new QLabel(QStringLiteral("Период")), row, 1);
  grid->addWidget(DBNumberEditEh3, row, 2);
  grid->addWidget(Button4, ++row, 0);
  grid->addWidget(new QLabel(QStringLiteral("Порог флюктуаций")), row, 1);
  grid->addWidget(Edit12, row, 2);
  grid->addWidget(Button3, ++row, 0);
  grid->addWidget(new QLabel(QStringLiteral("Число измерений")), row, 1);
  grid->addWidget(Edit13, row, 2);
  grid->addWidget(BitBtn1, ++row, 0, 1, 3);
  grid->addWidget(ProgressBar1, ++row, 0, 1, 3);
  // The series table fills column 3 across every row used on the left, and only that column
  // stretches.
  grid->addWidget(sgSeries, 0, 3, row + 1, 1);
  grid->setColumnStretch(3, 1);
}

void TMainConsole::CreateDebugPage() {
  tsDeviceDebug = new QWidget;
  auto *grid = new QGridLayout(tsDeviceDebug);
  Memo1 = Memo();
  Memo3 = Memo();
  Memo5 = Memo();
  Memo2 = Memo();
  Memo1->setMaximumHeight(60);
  Edit8 = NumberBox(QString(), true);
  Edit9 = NumberBox(QString(), true);
  Button6 = new QPushButton(QStringLiteral("Button6"));
  grid->addWidget(new QLabel(QStringLiteral("Отправлено")), 0, 0);
  grid->addWidget(Memo1, 1, 0, 1, 4);
  grid->addWidget(new QLabel(QStringLiteral("Принято байт")), 2, 0);
  grid->addWidget(new QLabel(QStringLiteral("Заголовки блоков")), 2, 1);
  grid->addWidget(new QLabel(QStringLiteral("Отсчёты блока 0")), 2, 2);
  grid->addWidget(Memo3, 3, 0);
  grid->addWidget(Memo5, 3, 1);
  grid->addWidget(Memo2, 3, 2);
  auto *side = new QVBoxLayout;
  side->addWidget(new QLabel(QStringLiteral("Отсчётов")));
  side->addWidget(Edit8);
  side->addWidget(Button6);
  side->addWidget(Edit9);
  side->addStretch();
  grid->addLayout(side, 3, 3);
  grid->setRowStretch(3, 1);
}

void TMainConsole::CreateChartPage() {
  tsDeviceChart = new QWidget;
  auto *layout = new QVBoxLayout(tsDeviceChart);
  FChart = new QChart;
  FChart->legend()->hide();
  FLine = new QLineSeries;
  FChart->addSeries(FLine);
  auto *x = new QValueAxis;
  x->setTitleText(QStringLiteral("с"));
  // The x axis is in seconds: one measurement's samples divided by the sampling rate. The y axis
  // covers 0 to 4096.
  x->setRange(0, double(kSamplesPerMeasurement) / kSamplingRate);
  auto *y = new QValueAxis;
  y->setRange(0, 4096);
  FChart->addAxis(x, Qt::AlignBottom);
  FChart->addAxis(y, Qt::AlignLeft);
  FLine->attachAxis(x);
  FLine->attachAxis(y);
  chDevice = new QChartView(FChart);
  layout->addWidget(chDevice);
}

void TMainConsole::Connect() {
  connect(Button1, &QPushButton::clicked, this, &TMainConsole::Button1Click);
  connect(Button2, &QPushButton::clicked, this, [this] { Initialize(false); });
  connect(Button5, &QPushButton::clicked, this, [this] { FLink->RequestIdentity(); });
  connect(Button4, &QPushButton::clicked, this, [this] { FLink->ReadParams(); });
  connect(Button3, &QPushButton::clicked, this, &TMainConsole::Button3Click);
  connect(BitBtn1, &QPushButton::clicked, this, &TMainConsole::RunSeries);
  connect(Button6, &QPushButton::clicked, this,
          [this] { Edit9->setText(QString::number(FLink->currentMeasByte)); });
  // Fires one second after Opening, and only proceeds when the port actually opened.
  connect(&Timer2, &QTimer::timeout, this, [this] { Initialize(true); });
  // The path that first enables "Измерение" after opening: the boxes' parameters are written, then
  // the button is released.
  connect(&Timer3, &QTimer::timeout, this, [this] {
    Button3Click();
    BitBtn1->setEnabled(true);
  });
  connect(&Timer4, &QTimer::timeout, this, &TMainConsole::RunSeries);
  // After 30 minutes the count of recorded series is reset, so the next RunSeries passes the
  // protection check.
  connect(&Timer6, &QTimer::timeout, this, [this] {
    numMeas2 = 0;
    BitBtn1->setEnabled(true);
  });

  connect(FLink.get(), &TConsoleLink::frameSent, this,
          [this](const QString &hex) { Memo1->setPlainText(hex); });
  connect(FLink.get(), &TConsoleLink::chunkReceived, this,
          [this](int count) { Memo3->appendPlainText(QString::number(count)); });
  connect(FLink.get(), &TConsoleLink::identityReceived, this,
          [this] { Edit6->setText(QString::number(FLink->SN_txt)); });
  // The device's values overwrite both boxes; the next parameter write and the next series header
  // use them.
  connect(FLink.get(), &TConsoleLink::paramsReceived, this, [this] {
    DBNumberEditEh3->setText(QString::number(FLink->Period));
    DBNumberEditEh2->setText(QString::number(FLink->Points));
  });
  // Clears the diagnostics so they show only the transfer that is starting.
  connect(FLink.get(), &TConsoleLink::dataFollows, this, [this] {
    Memo3->clear();
    Memo5->clear();
  });
  connect(FLink.get(), &TConsoleLink::progressStep, this, &TMainConsole::StepProgress);
  // A start request from the device waits 300 ms and is ignored while a series runs; RunSeries
  // checks this again when the timer fires.
  connect(FLink.get(), &TConsoleLink::startRequested, this, [this] {
    if (!FSeries->is_measing()) Timer4.start();
  });
  connect(FSeries.get(), &TConsoleSeries::progressStep, this, &TMainConsole::StepProgress);
  connect(FSeries.get(), &TConsoleSeries::measurementDecoded, this, &TMainConsole::MeasurementDecoded);
  connect(FSeries.get(), &TConsoleSeries::measurementChecked, this, &TMainConsole::MeasurementChecked);
  connect(FSeries.get(), &TConsoleSeries::fileWritten, this, [this](const QString &path) {
    if (FHooks.fileWritten) FHooks.fileWritten(path);
  });
  connect(FSeries.get(), &TConsoleSeries::finished, this, &TMainConsole::SeriesFinished);
}

QString TMainConsole::PortName() const { return FLink->PortName(); }

// Points and Period are set before the collection reset. An empty port name skips opening, and
// Initialize(true) then does nothing. The results folder is made here because the series writes
// its files there.
void TMainConsole::Opening(const QString &port) {
  FLink->Points = kSamplesPerMeasurement;
  FLink->Period = 100;
  FLink->ResetCollection();
  if (!port.isEmpty() && FLink->Open(port)) PortOpened();  // a failure is ignored
  QDir().mkpath(ResultsDir());
  sgSeries->setRowCount(0);
  Timer2.start();
}

void TMainConsole::PortOpened() {
  for (QPushButton *b : {Button5, Button4, Button3}) b->setEnabled(true);
}

// Reinit failing stops the chain, so the parameters are not written and "Измерение" stays as it
// was.
void TMainConsole::Initialize(bool onlyWhenOpen) {
  if (onlyWhenOpen && !FLink->IsOpen()) return;
  if (!FLink->Reinit()) return;
  PortOpened();
  Timer3.start();
}

// New settings are applied only when the hook exists and confirms, but the port is opened again
// either way.
void TMainConsole::Button1Click() {
  TPortSettings settings = FLink->PortSettings();
  if (FHooks.setupPort && FHooks.setupPort(settings, FWindow)) FLink->SetPortSettings(settings);
  if (FLink->OpenPort()) PortOpened();  // an error is ignored
}

void TMainConsole::Button3Click() {
  FLink->WriteParams(DBNumberEditEh3->text().toInt(), DBNumberEditEh2->text().toInt());
}

// Both the link and the series step the same bar; the value is clamped at the maximum, so extra
// steps do nothing.
void TMainConsole::StepProgress() {
  ProgressBar1->setValue(std::min(ProgressBar1->maximum(), ProgressBar1->value() + 1));
}

// The order matters. Bad box text is reported before anything changes. The bar is then reset even
// if the protection refuses the series. The protection applies only after at least one series in
// this session and only when the hook reports the box ticked. Example: "3" measurements gives a
// bar maximum of 32·3 + 3·3 − 3 = 102.
void TMainConsole::RunSeries() {
  if (FSeries->is_measing()) return;
  TConsoleSeriesSetup setup;
  try {
    setup.count = MainRules::ParseMeasCount(Edit13->text());
    setup.threshold = MainRules::ParseFluctuation(Edit12->text());
  } catch (const EEngineError &e) {
    ShowErrorMsg(QString::fromUtf8(e.what()), FWindow);
    return;
  }
  ProgressBar1->setMaximum(MainRules::SeriesProgressMaximum(setup.count));
  ProgressBar1->setValue(0);
  if (numMeas2 > 0 && FHooks.protection && FHooks.protection()) {
    ShowWarningMsg(MsgProtection, FWindow);
    BitBtn1->setEnabled(false);
    Timer6.start();
    return;
  }
  // Disabled until SeriesFinished. Old results are cleared and one empty row is made per
  // measurement.
  BitBtn1->setEnabled(false);
  sgSeries->clearContents();
  sgSeries->setRowCount(setup.count);
  setup.headerPeriod = DBNumberEditEh3->text().toInt();
  setup.headerPoints = DBNumberEditEh2->text().toInt();
  // Missing hooks give an empty surname, male sex and age 0.
  setup.surname = FHooks.surname ? FHooks.surname() : QString();
  setup.female = FHooks.female && FHooks.female();
  setup.age = FHooks.age ? FHooks.age() : 0;
  setup.folder = ResultsDir();
  FSeries->Start(setup);
}

// Writes each block head as "index: value" and the first BlockZeroSamples samples of the decoded
// measurement to the debug tab. It then charts the envelope of all samples, at most ChartPoints
// points, with x in seconds.
void TMainConsole::MeasurementDecoded(int number, const std::vector<uint32_t> &blockValues) {
  Q_UNUSED(number);
  const TSignalArray &samples = FSeries->measedPoints();
  QString heads;
  for (size_t k = 0; k < blockValues.size(); ++k)
    heads += QStringLiteral("%1: %2\n").arg(k).arg(blockValues[k]);
  Memo5->setPlainText(heads);
  QString block0;
  block0.reserve(BlockZeroSamples * 6);
  for (int j = 0; j < BlockZeroSamples; ++j) {
    block0 += QString::number(samples[size_t(j)]);
    block0 += QLatin1Char('\n');
  }
  Memo2->setPlainText(block0);
  std::vector<TChartPoint> points(samples.size());
  for (size_t j = 0; j < samples.size(); ++j) points[j] = {double(j) / kSamplingRate, double(samples[j])};
  QList<QPointF> drawn;
  for (const TChartPoint &p : MainRules::Envelope(points, ChartPoints)) drawn << QPointF(p.x, p.y);
  FLine->replace(drawn);
  Edit8->setText(QString::number(samples.size()));
}

void TMainConsole::MeasurementChecked(const TConsoleMeasStats &stats) {
  // Measurements are numbered from 1; a number outside the table's rows is dropped.
  const int row = stats.number - 1;
  if (row < 0 || row >= sgSeries->rowCount()) return;
  sgSeries->setItem(row, 0, new QTableWidgetItem(MainRules::NumberLocale().toString(stats.mean, 'f', 2)));
  sgSeries->setItem(row, 1, new QTableWidgetItem(QString::number(stats.pointValue)));
}

// Any end re-enables "Измерение". A fault is not counted. An artifacts fault also undoes one
// earlier count, never going below zero. A whole series is counted even when "Сервер" suppresses
// the analysis.
void TMainConsole::SeriesFinished(bool ok, const QString &message) {
  BitBtn1->setEnabled(true);
  if (!ok) {
    if (message == TConsoleSeries::MsgArtifacts && numMeas2 > 0) --numMeas2;
    ShowErrorMsg(message, FWindow);
    return;
  }
  if (!(FHooks.server && FHooks.server()) && FHooks.analyse) FHooks.analyse(FSeries->arMeasedPoints());
  ++numMeas2;
  ShowInfoMsg(MsgFinished, FWindow);
}

// Timers stop first so no delayed step starts work after the abort; the series is aborted before
// its link closes.
void TMainConsole::Shutdown() {
  Timer2.stop();
  Timer3.stop();
  Timer4.stop();
  Timer6.stop();
  if (FSeries) FSeries->Abort();
  if (FLink) FLink->Close();
}
