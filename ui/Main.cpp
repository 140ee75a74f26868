#include "ui/Main.h"

#include "common/AppPaths.h"
#include "common/DialogService.h"
#include "common/DisplayFormats.h"
#include "common/OffThread.h"
#include "common/SxSettings.h"
#include "device/IdentifiedDevice.h"
#include "device/MiPribor.h"
#include "engine/EngineErrors.h"
#include "engine/MeasText.h"
#include "engine/SharedRoutines.h"
#include "engine/sarvo_core.h"
#include "export/EdfRecording.h"
#include "export/ExportError.h"
#include "store/DBMain.h"
#include "store/StoredMeasurings.h"
#include "store/TavLogs.h"
#include "ui/EntryPoints.h"
#include "ui/ExportFiles.h"
#include "ui/GridViewModel.h"
#include "ui/MainConsole.h"
#include "ui/Matrix.h"
#include "ui/NoslFreqModel.h"
#include "ui/Patients.h"
#include "ui/PortSetupDialog.h"
#include "ui/Shape.h"
#include "ui/SignalModel.h"

#include <QApplication>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <exception>

const QString TfMain::MsgNoDevice = QStringLiteral("Не удалось получить данные! Прибор не подключен.");
const QString TfMain::MsgReadFailed = QStringLiteral("Ошибка получения данных по измерению!");
const QString TfMain::MsgWriteFailed = QStringLiteral("Ошибка выгрузки данных измерения!");

namespace {

const QString kTitle = QStringLiteral("Мирел");
const QString kHeading = QStringLiteral("Анализ стресс-состояний оганов и систем");
const QString kLoadCaption = QStringLiteral("Загрузка измерения из файла");
const QString kSaveEdfCaption = QStringLiteral("Сохранить как EDF+");
const QString kMeasurementPrefix = QStringLiteral("Измерение ");
const QString kEdfSaved = QStringLiteral("Запись сохранена в файл «%1».");
const QString kFileFilter = QStringLiteral("Velta file (*.brt *.brt2 *.brt3)");
const QString kMale = QStringLiteral("Мужской ");
const QString kFemale = QStringLiteral("Женский");
const QString kSampleSurname = QStringLiteral("Иванов");
const QString kSampleName = QStringLiteral("Иван");
constexpr int kInitialAge = 25;
constexpr int kDesignWidth = 1400;
constexpr int kDesignHeight = 900;
constexpr int kBlinkMs = 500;
constexpr int kMatrixColumnWidth = 140;
constexpr int kOrganIdsLast = 70;
constexpr int kPsychIdsFirst = 72;
constexpr int kPsychIdsLast = 76;
constexpr int kMainSemaphore = 100;
constexpr int kSemaphore103 = 103;
constexpr int kSemaphore104 = 104;
// The line chart draws at most this many points of a signal (its envelope).
constexpr size_t kChartPoints = TMainConsole::ChartPoints;

QColor ToColor(const TRgb &c) { return QColor(c.r, c.g, c.b); }

char DecimalSeparator() {
  const QString point = QLocale().decimalPoint();
  return point == QStringLiteral(".") ? '.' : ',';
}

TIntegerList IdRange(int first, int last) {
  TIntegerList ids;
  for (int id = first; id <= last; ++id) ids.Add(id);
  return ids;
}

QTableView *GridView(QAbstractItemModel *model, bool headerRowShown, bool numbersShown) {
  auto *view = new QTableView;
  view->setModel(model);
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view->setWordWrap(false);
  view->horizontalHeader()->setVisible(headerRowShown);
  view->verticalHeader()->setVisible(numbersShown);
  view->verticalHeader()->setDefaultSectionSize(20);
  view->horizontalHeader()->setDefaultSectionSize(64);
  return view;
}

QLabel *Caption(const QString &text) {
  auto *l = new QLabel(text);
  QFont f = l->font();
  f.setBold(true);
  l->setFont(f);
  return l;
}

void SetLabelColour(QLabel *label, const TRgb &background) {
  label->setStyleSheet(
      QStringLiteral("QLabel { background-color: rgb(%1, %2, %3); color: %4; padding: 1px 4px; }")
          .arg(background.r)
          .arg(background.g)
          .arg(background.b)
          .arg(background == MainRules::Black ? QStringLiteral("white") : QStringLiteral("black")));
}

}  // namespace

TMainHooks::TMainHooks()
    : ShowOrganState([](int clr1, int clr2, int semaphore, const QString &name, QWidget *parent) {
        ShowMatrix(-1, semaphore, -1, clr2, clr1, name, parent);
      }),
      ChooseFile([](QWidget *parent) {
        return QFileDialog::getOpenFileName(parent, kLoadCaption, ResultsDir(), kFileFilter);
      }),
      ChooseEdfFile([](QWidget *parent, const QString &suggested) {
        return ChooseSaveFileDialog(parent, kSaveEdfCaption, suggested, ExportFileTexts::EdfFilter);
      }) {}

// Everything one display shows, computed before any widget changes.
struct TfMain::TViews {
  TGridView signal;
  TChartView signalChart;
  TGridView results;
  TGridView spectr;
  TChartView spectrChart;
  TGridView delts;
  std::vector<TNoslFreqRow> freq;
  TGridView matrix;
  TGridView psych;
  int level = 0;
  int level103 = 0;
  int level104 = 0;
  int sum12 = 0;
};

TfMain::TfMain(TfdmMain *dataModule, const std::optional<TPatientData> &user, IDeviceFunction *device,
               QWidget *parent)
    : QDialog(parent), FDataModule(dataModule), FUser(user), FDevice(device) {
  setWindowTitle(kTitle);
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                 Qt::WindowCloseButtonHint);
  resize(kDesignWidth, kDesignHeight);
  TMainConsoleHooks hooks;
  hooks.surname = [this] { return eSurname->text(); };
  hooks.female = [this] { return cbSex->currentIndex() == kSexFemale; };
  hooks.age = [this] { return eAge->value(); };
  hooks.server = [this] { return cbServer->isChecked(); };
  hooks.protection = [this] { return cbProtection->isChecked(); };
  hooks.analyse = [this](const TSignalArrays &signalList) { AnalyseSeries(signalList); };
  hooks.fileWritten = [this](const QString &) { RefreshFileList(); };
  hooks.setupPort = [](TPortSettings &settings, QWidget *parent) {
    TfPortSetup dialog(parent);
    return dialog.Execute(settings);
  };
  FConsole = new TMainConsole(this, hooks);
  CreateModels();
  CreateLayout();
  tBlink.setInterval(kBlinkMs);
  connect(&tBlink, &QTimer::timeout, this, [this] { shSmall->setHidden(!shSmall->isHidden()); });
}

TfMain::~TfMain() { Finish(); }

// ---------------------------------------------------------------------------------------------
// Layout

void TfMain::CreateModels() {
  const QColor fixed = palette().color(QPalette::Button);
  auto matrixLook = [this, fixed](bool psych) {
    return [this, fixed, psych](const TGridView &grid, int row, int col) {
      const MainRules::TCellLook c =
          MainRules::MatrixCell(grid, row, col, psych, eResOrgan->text().toInt(), eResNos->text().toInt());
      TGridCellLook look;
      look.text = c.text;
      look.bold = true;
      look.alignment = Qt::AlignCenter;
      if (c.header)
        look.background = fixed;
      else if (c.grey)
        look.background = ToColor(MainRules::Grey);
      else if (c.coloured)
        look.background = ToColor(c.colour);
      return look;
    };
  };
  mMatrix = new TGridViewModel(this);
  mMatrix->SetLook(matrixLook(false));
  mMatrix->SetColumnLimit(MainRules::kOrganMatrixColumns);
  mPsych = new TGridViewModel(this);
  mPsych->SetLook(matrixLook(true));
  mPsych->SetColumnLimit(MainRules::kPsychMatrixColumns);

  mResults = new TGridViewModel(this);
  mResults->SetHeaderRow(true);
  mResults->SetLook([this](const TGridView &grid, int row, int col) {
    TGridCellLook look;
    look.text = QString::fromStdString(grid.Cell(row, col));
    look.bold = true;
    look.alignment = col == 0 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter;
    if (col == 1) {
      bool ok = false;
      const double value = look.text.toDouble(&ok);
      if (ok) {
        const bool state = MainRules::IsTopLevelName(QString::fromStdString(grid.Cell(row, 0)));
        const int i = MainRules::LegendIndex(value, Ranges(state));
        if (i >= 0) {
          look.background = ToColor(MainRules::LegendRows()[size_t(i)].colour);
          look.foreground = ToColor(MainRules::LegendRows()[size_t(i)].text);
        }
      }
    } else if (col == 2 || col == 3) {
      look.background = ToColor(MainRules::Grey);
      look.foreground = QColor(Qt::black);
    }
    return look;
  });

  mSignal = new TSignalModel(this);
  mSpectr = new TGridViewModel(this);
  mSpectr->SetHeaderRow(true);
  mDelts = new TGridViewModel(this);
  mDelts->SetHeaderRow(true);
  mDelts->SetLook([](const TGridView &grid, int row, int col) {
    TGridCellLook look;
    look.text = QString::fromStdString(grid.Cell(row, col));
    look.alignment = Qt::AlignRight | Qt::AlignVCenter;
    bool ok = false;
    const double value = QString(look.text).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    if (ok && value > 0) look.background = ToColor(MainRules::Yellow);
    return look;
  });
  mFreq = new TNoslFreqModel(this);
}

void TfMain::CreateLayout() {
  auto *top = new QHBoxLayout;
  top->addWidget(CreateSourceColumn());
  top->addWidget(FConsole->gbDevice);
  top->addWidget(CreatePatientGroup());
  top->addWidget(CreateSettingsGroup());
  top->addWidget(CreateSemaphorePanel());

  eResOrgan = new QLineEdit(QStringLiteral("0"));
  eResNos = new QLineEdit(QStringLiteral("0"));
  auto *boxes = new QHBoxLayout;
  for (QLineEdit *e : {eResOrgan, eResNos}) {
    e->setReadOnly(true);
    e->setMaximumWidth(40);
    e->setAlignment(Qt::AlignCenter);
    connect(e, &QLineEdit::textChanged, this, [this] { mMatrix->Repaint(); });
  }
  eResOrgan->setToolTip(QStringLiteral("ResOrgan"));
  eResNos->setToolTip(QStringLiteral("ResNos"));
  boxes->addWidget(eResOrgan);
  boxes->addWidget(eResNos);
  boxes->addStretch();

  CreatePages();
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->addLayout(top);
  layout->addLayout(boxes);
  layout->addWidget(pcMain, 1);
}

QWidget *TfMain::CreateSourceColumn() {
  auto *column = new QWidget;
  auto *layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 0, 0, 0);
  auto *heading = Caption(kHeading);
  heading->setWordWrap(true);
  layout->addWidget(heading);
  bLoadMeasure = new QPushButton(kLoadCaption);
  bLoadMeasure->setObjectName(QStringLiteral("actLoadMeasure"));
  bLoadMeasure->setMinimumHeight(30);
  connect(bLoadMeasure, &QPushButton::clicked, this, [this] {
    const QString file = FHooks.ChooseFile ? FHooks.ChooseFile(this) : QString();
    if (!file.isEmpty()) LoadFile(file);
  });
  layout->addWidget(bLoadMeasure);

  pcSource = new QTabWidget;
  gMeasurings = new QTableWidget(0, 2);
  gMeasurings->setHorizontalHeaderLabels({QStringLiteral("Дата"), QStringLiteral("Тип")});
  gMeasurings->setSelectionBehavior(QAbstractItemView::SelectRows);
  gMeasurings->setSelectionMode(QAbstractItemView::SingleSelection);
  gMeasurings->setEditTriggers(QAbstractItemView::NoEditTriggers);
  gMeasurings->verticalHeader()->setVisible(false);
  gMeasurings->verticalHeader()->setDefaultSectionSize(20);
  gMeasurings->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
  connect(gMeasurings, &QTableWidget::cellDoubleClicked, this, [this] { ShowData(); });
  lbFiles = new QListWidget;
  connect(lbFiles, &QListWidget::itemDoubleClicked, this, [this] { ShowData(); });
  pcSource->addTab(gMeasurings, QStringLiteral("Из базы"));
  pcSource->addTab(lbFiles, QStringLiteral("Из папки"));
  layout->addWidget(pcSource, 1);
  bShowData = new QPushButton(QStringLiteral("Посмотреть"));
  connect(bShowData, &QPushButton::clicked, this, &TfMain::ShowData);
  layout->addWidget(bShowData);
  bSaveEdf = new QPushButton(kSaveEdfCaption + QStringLiteral("…"));
  bSaveEdf->setObjectName(QStringLiteral("bSaveEdf"));
  bSaveEdf->setEnabled(false);
  connect(bSaveEdf, &QPushButton::clicked, this, &TfMain::SaveEdf);
  layout->addWidget(bSaveEdf);
  column->setMinimumWidth(250);
  column->setMaximumWidth(300);
  return column;
}

QGroupBox *TfMain::CreatePatientGroup() {
  auto *group = new QGroupBox(QStringLiteral("Пациент"));
  auto *form = new QGridLayout(group);
  eSurname = new QLineEdit(kSampleSurname);
  eName = new QLineEdit(kSampleName);
  eLastname = new QLineEdit;
  cbSex = new QComboBox;
  cbSex->addItems({kMale, kFemale});
  eAge = new QSpinBox;
  eAge->setRange(0, 150);
  eAge->setValue(kInitialAge);
  int row = 0;
  for (auto [caption, widget] :
       std::initializer_list<std::pair<const char *, QWidget *>>{{"Фамилия", eSurname},
                                                                 {"Имя", eName},
                                                                 {"Отчество", eLastname},
                                                                 {"Пол", cbSex},
                                                                 {"Возраст", eAge}}) {
    form->addWidget(new QLabel(QString::fromUtf8(caption)), row, 0);
    form->addWidget(widget, row++, 1);
  }
  form->setRowStretch(row, 1);
  group->setMaximumWidth(260);
  return group;
}

QGroupBox *TfMain::CreateSettingsGroup() {
  auto *group = new QGroupBox(QStringLiteral("Настройки ЭС"));
  auto *form = new QGridLayout(group);
  eTreshold = new QLineEdit(QStringLiteral("0,001"));
  eFreqDelt = new QLineEdit(QStringLiteral("20"));
  eCoridor = new QLineEdit(QStringLiteral("7"));
  form->addWidget(new QLabel(QStringLiteral("Уровень значимости")), 0, 0);
  form->addWidget(eTreshold, 1, 0);
  form->addWidget(new QLabel(QStringLiteral("Дельта по частоте")), 2, 0);
  form->addWidget(eFreqDelt, 3, 0);
  form->addWidget(new QLabel(QStringLiteral("КорN для ОтноКор (%)")), 4, 0);
  form->addWidget(eCoridor, 5, 0);
  cbAge = new QCheckBox(QStringLiteral("Без учета возраста"));
  cbAllowMeas = new QCheckBox(QStringLiteral("Разрешать мерять всегда"));
  cbAllowMeas->setChecked(true);
  cbVersion = new QCheckBox(QStringLiteral("Врачебная"));
  cbServer = new QCheckBox(QStringLiteral("Сервер"));
  cbServer->setChecked(true);
  int row = 6;
  for (QCheckBox *c : {cbAge, cbAllowMeas, cbVersion, cbServer}) form->addWidget(c, row++, 0, 1, 2);
  l103 = new QLabel(QStringLiteral("0,001"));
  l104 = new QLabel(QStringLiteral("0,002"));
  auto *labels = new QHBoxLayout;
  labels->addWidget(l103);
  labels->addWidget(l104);
  labels->addStretch();
  form->addLayout(labels, row++, 0, 1, 2);
  form->setRowStretch(row, 1);
  group->setMaximumWidth(230);
  return group;
}

QWidget *TfMain::CreateSemaphorePanel() {
  auto *panel = new QWidget;
  auto *grid = new QGridLayout(panel);
  shMain = new TShape(72);
  shSmall = new TShape(30);
  shOverall = new TShape(30);
  shMain->setToolTip(QStringLiteral("Семафор"));
  shOverall->setToolTip(QStringLiteral("Общий уровень"));
  lSemaphore = new QLabel(QStringLiteral("0"));
  QFont f = lSemaphore->font();
  f.setPointSize(28);
  f.setBold(true);
  lSemaphore->setFont(f);
  lSemaphore->setAlignment(Qt::AlignCenter);
  cbRelative = new QCheckBox(QStringLiteral("Относит дельты"));
  cbProtection = new QCheckBox(QStringLiteral("Защита от запуска"));
  // The small circle keeps its place while it blinks.
  auto *smallPlace = new QWidget;
  smallPlace->setFixedSize(30, 30);
  shSmall->setParent(smallPlace);
  grid->addWidget(shMain, 0, 0, 2, 1);
  grid->addWidget(smallPlace, 0, 1);
  grid->addWidget(shOverall, 1, 1);
  grid->addWidget(lSemaphore, 0, 2, 2, 1);
  grid->addWidget(cbRelative, 2, 0, 1, 3);
  grid->addWidget(cbProtection, 3, 0, 1, 3);
  grid->setRowStretch(4, 1);
  return panel;
}

void TfMain::CreatePages() {
  pcMain = new QTabWidget;
  tsMatrix = new QWidget;
  auto *matrix = new QVBoxLayout(tsMatrix);
  gMatrix = GridView(mMatrix, false, false);
  gPsych = GridView(mPsych, false, false);
  for (QTableView *v : {gMatrix, gPsych}) {
    QFont f = v->font();
    f.setPointSize(10);
    f.setBold(true);
    v->setFont(f);
    v->verticalHeader()->setDefaultSectionSize(22);
  }
  gMatrix->horizontalHeader()->setStretchLastSection(true);
  connect(gMatrix, &QTableView::doubleClicked, this,
          [this](const QModelIndex &index) { OrganMatrixDoubleClicked(index.row()); });
  matrix->addWidget(gMatrix, 4);
  matrix->addWidget(gPsych, 1);
  pcMain->addTab(tsMatrix, QStringLiteral("Мирел"));

  tsResults = CreateResultsPage();
  pcMain->addTab(tsResults, QStringLiteral("Результаты"));
  tsDebug = CreateDebugPage();
  pcMain->addTab(tsDebug, QStringLiteral("Отладка"));

  tsSpectr = new QWidget;
  FSpectrChart = new QChart;
  FSpectrChart->legend()->hide();
  FBars = new QBarSeries;
  FBars->setBarWidth(1.0);
  FSpectrChart->addSeries(FBars);
  auto *binAxis = new QValueAxis;  // the bars stand at their bin numbers
  binAxis->setRange(-0.5, 1000.5);
  binAxis->setVisible(false);
  auto *hzAxis = new QValueAxis;
  hzAxis->setRange(0, 100);
  hzAxis->setTitleText(QStringLiteral("Гц"));
  auto *amplitudeAxis = new QValueAxis;
  amplitudeAxis->setLabelFormat(QStringLiteral("%.2f"));
  FSpectrChart->addAxis(binAxis, Qt::AlignBottom);
  FSpectrChart->addAxis(hzAxis, Qt::AlignBottom);
  FSpectrChart->addAxis(amplitudeAxis, Qt::AlignLeft);
  FBars->attachAxis(binAxis);
  FBars->attachAxis(amplitudeAxis);
  chSpectr = new QChartView(FSpectrChart);
  (new QVBoxLayout(tsSpectr))->addWidget(chSpectr);
  pcMain->addTab(tsSpectr, QStringLiteral("Спектр"));

  tsMeasure = new QWidget;
  FSignalChart = new QChart;
  FSignalChart->legend()->hide();
  FSignalLine = new QLineSeries;
  FSignalChart->addSeries(FSignalLine);
  auto *timeAxis = new QValueAxis;
  timeAxis->setRange(0, double(kSamplesPerMeasurement) / kSamplingRate);
  timeAxis->setTitleText(QStringLiteral("с"));
  auto *sampleAxis = new QValueAxis;
  sampleAxis->setRange(0, 4096);
  sampleAxis->setLabelFormat(QStringLiteral("%.0f"));
  FSignalChart->addAxis(timeAxis, Qt::AlignBottom);
  FSignalChart->addAxis(sampleAxis, Qt::AlignLeft);
  FSignalLine->attachAxis(timeAxis);
  FSignalLine->attachAxis(sampleAxis);
  chSignal = new QChartView(FSignalChart);
  (new QVBoxLayout(tsMeasure))->addWidget(chSignal);
  pcMain->addTab(tsMeasure, QStringLiteral("Измерение"));

  pcMain->addTab(FConsole->tsDeviceDebug, QStringLiteral("Отладка прибора"));
  pcMain->addTab(FConsole->tsDeviceChart, QStringLiteral("График прибора"));
}

QWidget *TfMain::CreateResultsPage() {
  auto *page = new QWidget;
  auto *layout = new QHBoxLayout(page);
  gResults = GridView(mResults, true, false);
  QFont f = gResults->font();
  f.setPointSize(10);
  f.setBold(true);
  gResults->setFont(f);
  auto *altS = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_S), gResults);
  altS->setContext(Qt::WidgetWithChildrenShortcut);
  connect(altS, &QShortcut::activated, this, &TfMain::ToggleFrequencyTable);
  layout->addWidget(gResults, 3);

  auto legend = [](const QString &title, bool state, std::vector<std::array<QLineEdit *, 2>> &edits) {
    auto *group = new QGroupBox(title);
    auto *grid = new QGridLayout(group);
    int row = 0;
    for (const MainRules::TLegendRow &r : MainRules::LegendRows()) {
      auto *swatch = new QLabel(QString::fromUtf8(state ? r.stateText : r.riskText));
      swatch->setStyleSheet(
          QStringLiteral("QLabel { background-color: rgb(%1, %2, %3); color: rgb(%4, %5, %6); "
                         "padding: 2px; }")
              .arg(r.colour.r)
              .arg(r.colour.g)
              .arg(r.colour.b)
              .arg(r.text.r)
              .arg(r.text.g)
              .arg(r.text.b));
      auto *lower = new QLineEdit(QString::number(state ? r.stateLower : r.riskLower));
      auto *upper = new QLineEdit(QString::number(state ? r.stateUpper : r.riskUpper));
      lower->setMaximumWidth(50);
      upper->setMaximumWidth(50);
      grid->addWidget(swatch, row, 0);
      grid->addWidget(lower, row, 1);
      grid->addWidget(upper, row, 2);
      edits.push_back({lower, upper});
      ++row;
    }
    return group;
  };
  auto *legends = new QVBoxLayout;
  legends->addWidget(legend(MainRules::kStateLegendTitle, true, eStateRanges));
  legends->addWidget(legend(MainRules::kRiskLegendTitle, false, eRiskRanges));
  legends->addStretch();
  for (auto *edits : {&eStateRanges, &eRiskRanges})
    for (auto &pair : *edits)
      for (QLineEdit *e : pair) connect(e, &QLineEdit::textChanged, this, [this] { mResults->Repaint(); });
  layout->addLayout(legends, 2);
  return page;
}

QWidget *TfMain::CreateDebugPage() {
  auto *page = new QWidget;
  auto *layout = new QHBoxLayout(page);
  auto *grids = new QVBoxLayout;
  gSignal = GridView(mSignal, true, true);
  gSpectr = GridView(mSpectr, true, true);
  gDelts = GridView(mDelts, true, true);
  grids->addWidget(Caption(QStringLiteral("Сигнал")));
  grids->addWidget(gSignal);
  grids->addWidget(Caption(QStringLiteral("Спектр")));
  grids->addWidget(gSpectr);
  grids->addWidget(Caption(QStringLiteral("Дельты")));
  grids->addWidget(gDelts);
  layout->addLayout(grids, 3);

  pFreq = new QWidget;
  auto *freq = new QVBoxLayout(pFreq);
  freq->setContentsMargins(0, 0, 0, 0);
  auto *sort = new QHBoxLayout;
  sort->addWidget(new QLabel(QStringLiteral("Сортировка")));
  cbFreqSort = new QComboBox;
  cbFreqSort->addItems({QStringLiteral("Частота"), QStringLiteral("Нозология")});
  connect(cbFreqSort, &QComboBox::currentIndexChanged, this, [this](int i) {
    mFreq->SetSort(i == 0 ? TNoslFreqModel::TSort::Frequency : TNoslFreqModel::TSort::Name);
  });
  sort->addWidget(cbFreqSort);
  sort->addStretch();
  freq->addLayout(sort);
  gFreq = GridView(mFreq, true, false);
  gFreq->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
  freq->addWidget(gFreq);
  pFreq->setVisible(false);
  layout->addWidget(pFreq, 2);
  return page;
}

// ---------------------------------------------------------------------------------------------
// Opening and closing

void TfMain::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  if (!FOpened) Opening();
}

void TfMain::Opening() {
  if (FOpened) return;
  FOpened = true;
  if (const QScreen *screen = this->screen()) {
    const QSize available = screen->availableGeometry().size();
    if (available.width() < width() || available.height() < height()) setWindowState(Qt::WindowMaximized);
  }
  eSurname->setText(QString::fromStdString(patient.surname));
  eName->setText(QString::fromStdString(patient.name));
  eLastname->setText(QString::fromStdString(patient.lastname));
  const QDate birth = QDate::fromString(QString::fromStdString(patient.birth), DateDisplayFormat());
  if (birth.isValid()) eAge->setValue(std::clamp(WholeYears(birth.daysTo(QDate::currentDate())), 0, 150));
  cbSex->setCurrentIndex(patient.sex == kSexFemale ? 1 : 0);
  LoadSettings();
  QDir().mkpath(ResultsDir());
  pcMain->setCurrentWidget(cbVersion->isChecked() ? tsResults : tsMatrix);
  FillMeasurings();
  RefreshFileList();
  pcSource->setCurrentIndex(0);
}

void TfMain::done(int result) {
  Finish();
  QDialog::done(result);
}

void TfMain::Finish() {
  if (FFinished) return;
  FFinished = true;
  tBlink.stop();
  FConsole->Shutdown();
  if (FOpened) SaveSettings();
}

TSxSettings TfMain::ControlSettings() const {
  TSxSettings s;
  s.coridorNorm = eCoridor->text();
  s.freqDelt = eTreshold->text();
  s.freqDeltRange = eFreqDelt->text();
  s.fluctuation = FConsole->Edit12->text();
  s.numMeas = FConsole->Edit13->text();
  s.port = FConsole->PortName();
  s.version = cbVersion->isChecked();
  s.server = cbServer->isChecked();
  s.semaphoreDelts = cbRelative->isChecked();
  s.age = cbAge->isChecked();
  s.allowMeas = cbAllowMeas->isChecked();
  return s;
}

void TfMain::LoadSettings() {
  // Elements missing from the file leave their controls as they are.
  TSxSettings s = ControlSettings();
  QString error;
  FSettingsReadable = s.Load(SxSettingsPath(), &error);
  if (!FSettingsReadable) AddToLog(error, rtError);
  eCoridor->setText(s.coridorNorm);
  eTreshold->setText(s.freqDelt);
  eFreqDelt->setText(s.freqDeltRange);
  FConsole->Edit12->setText(s.fluctuation);
  FConsole->Edit13->setText(s.numMeas);
  cbVersion->setChecked(s.version);
  cbServer->setChecked(s.server);
  cbRelative->setChecked(s.semaphoreDelts);
  cbAge->setChecked(s.age);
  cbAllowMeas->setChecked(s.allowMeas);
  FConsole->Opening(s.port);
}

void TfMain::SaveSettings() {
  if (!FSettingsReadable) {
    AddToLog(QStringLiteral("Настройки анализа не записаны: файл %1 не читается как файл настроек")
                 .arg(SxSettingsPath()),
             rtError);
    return;
  }
  QString error;
  if (!ControlSettings().Save(SxSettingsPath(), &error)) AddToLog(error, rtError);
}

void TfMain::FillMeasurings() {
  gMeasurings->setRowCount(0);
  if (!FDataModule || !FUser) return;
  try {
    const QVector<TMeasuringItem> items = ListMeasurings(*FDataModule, FUser->Id);
    gMeasurings->setRowCount(items.size());
    for (int r = 0; r < items.size(); ++r) {
      auto *date = new QTableWidgetItem(items[r].created.toString(FDataModule->MainMeasDtCreateFormat));
      date->setData(Qt::UserRole, items[r].id);
      gMeasurings->setItem(r, 0, date);
      gMeasurings->setItem(r, 1, new QTableWidgetItem(items[r].kind));
    }
    if (!items.isEmpty()) gMeasurings->selectRow(items.size() - 1);
  } catch (const std::exception &e) {
    AddToLog(QString::fromUtf8(e.what()), rtError);
  }
}

void TfMain::RefreshFileList() {
  const QString folder = QDir(ResultsDir()).exists() ? ResultsDir() : AppDir();
  const QString current = lbFiles->currentItem() ? lbFiles->currentItem()->text() : QString();
  lbFiles->clear();
  lbFiles->addItems(QDir(folder).entryList({QStringLiteral("*.brt*")}, QDir::Files, QDir::Name));
  lbFiles->setProperty("folder", folder);
  const QList<QListWidgetItem *> same = lbFiles->findItems(current, Qt::MatchExactly);
  if (!same.isEmpty())
    lbFiles->setCurrentItem(same.first());
  else if (lbFiles->count() > 0)
    lbFiles->setCurrentRow(0);
}

// ---------------------------------------------------------------------------------------------
// Loading and analysing

void TfMain::ShowData() {
  if (pcSource->currentIndex() == 0) {
    ShowStoredMeasuring();
    return;
  }
  if (QListWidgetItem *item = lbFiles->currentItem())
    LoadFile(QDir(lbFiles->property("folder").toString()).filePath(item->text()));
}

void TfMain::ShowStoredMeasuring() {
  const int row = gMeasurings->currentRow();
  if (row < 0 || !FDataModule || !FUser) return;
  const qint64 id = gMeasurings->item(row, 0)->data(Qt::UserRole).toLongLong();
  TStoredMeasuring m;
  try {
    if (!ReadMeasuring(*FDataModule, id, m)) {
      ShowErrorMsg(MsgReadFailed, this);
      return;
    }
  } catch (const std::exception &e) {
    AddToLog(QString::fromUtf8(e.what()), rtError);
    ShowErrorMsg(MsgReadFailed, this);
    return;
  }
  QDir().mkpath(ResultsDir());
  const QString path = QDir(ResultsDir()).filePath(MeasuringFileName(*FUser, m));
  try {
    WriteStoredTextFile(QFile::encodeName(path).toStdString(), m.data.toStdString(), m.period, m.points);
  } catch (const std::exception &e) {
    AddToLog(QStringLiteral("Ошибка записи в файл: ") + QString::fromUtf8(e.what()), rtError);
    ShowErrorMsg(MsgWriteFailed, this);
    return;
  }
  RefreshFileList();
  LoadFile(path);
  if (FShownFile == path) SetShown(path, {}, m.created, QString::number(m.patientId));
}

void TfMain::LoadFile(const QString &fileName) {
  const QString ext = QFileInfo(fileName).suffix().toLower();
  const bool single = ext == QStringLiteral("brt") || ext == QStringLiteral("brt2");
  if (!single && ext != QStringLiteral("brt3")) return;
  if (ext != QStringLiteral("brt")) {
    TMeasureFileName name;
    try {
      name = ParseMeasureFileName(QFileInfo(fileName).fileName().toStdString());
    } catch (const std::exception &e) {
      AddToLog(QString::fromUtf8(e.what()), rtError);
      ShowErrorMsg(QString::fromUtf8(e.what()), this);
      return;
    }
    eSurname->setText(QString::fromStdString(name.person));
    cbSex->setCurrentIndex(name.sex == kSexMale ? 0 : 1);
    eAge->setValue(std::clamp(name.age, eAge->minimum(), eAge->maximum()));
  }
  const std::string local = QFile::encodeName(fileName).toStdString();
  const bool shown = Analyse([&](TSarvoCore &core, TGridView &signal, TChartView &chart) {
    if (ext == QStringLiteral("brt3"))
      core.ProcessByFileWithMutipleFiesDebug(local, &signal, &chart);
    else
      core.ProcessByFileDebug(local, &signal, &chart);
  });
  if (shown) SetShown(fileName, {}, QFileInfo(fileName).lastModified(), QString());
}

void TfMain::AnalyseSeries(const TSignalArrays &signalList) {
  const bool shown =
      Analyse([&](TSarvoCore &core, TGridView &,
                  TChartView &chart) { core.ProcessByArrayDataDebug(signalList, nullptr, &chart); },
              &signalList);
  if (shown) SetShown(QString(), signalList, QDateTime::currentDateTime(), QString());
}

void TfMain::SetShown(const QString &file, const TSignalArrays &series, const QDateTime &start,
                      const QString &code) {
  FShownFile = file;
  FShownSeries = series;
  FShownStart = start;
  FShownCode = code;
  bSaveEdf->setEnabled(!file.isEmpty() || !series.empty());
}

void TfMain::SaveEdf() {
  if (FShownFile.isEmpty() && FShownSeries.empty()) return;
  const QString suggested =
      FShownFile.isEmpty()
          ? QDir(ExportStartFolder())
                .filePath(QStringLiteral("series_%1.edf")
                              .arg(FShownStart.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"))))
          : QDir(QFileInfo(FShownFile).absolutePath())
                .filePath(QFileInfo(FShownFile).completeBaseName() + QStringLiteral(".edf"));
  const QString path = FHooks.ChooseEdfFile ? FHooks.ChooseEdfFile(this, suggested) : QString();
  if (path.isEmpty() || !AskOverwrite(path, this)) return;
  try {
    TEdfRecording recording;
    recording.Start = FShownStart;
    recording.PatientCode = FShownCode;
    recording.AdminCode = FShownFile.isEmpty() ? QStringLiteral("CONSOLE-SERIES") : QStringLiteral("FILE");
    recording.Segments = FShownFile.isEmpty() ? SegmentsOfSignals(FShownSeries, kMeasurementPrefix)
                                              : SegmentsOfFile(FShownFile, kMeasurementPrefix);
    RunOffThread([&] { SaveEdfRecording(path, recording, true); });
  } catch (const TExportError &e) {
    AddToLog(e.Message(), rtError);
    ShowErrorMsg(e.Message(), this);
    return;
  }
  ShowInfoMsg(kEdfSaved.arg(QDir::toNativeSeparators(path)), this);
}

bool TfMain::Analyse(const std::function<void(TSarvoCore &, TGridView &, TChartView &)> &process,
                     const TSignalArrays *signalList) {
  TViews v;
  std::unique_ptr<TSarvoCore> core;
  try {
    TExprtSysModeControls controls;
    controls.coridorNorm = eCoridor->text().toStdString();
    controls.tresholdDelta = eTreshold->text().toStdString();
    controls.freqDelt = eFreqDelt->text().toStdString();
    controls.semaphoreDelts = cbRelative->isChecked();
    controls.age = cbAge->isChecked();
    core = std::make_unique<TSarvoCore>(GetExprtSysMode(controls), cbSex->currentIndex(), eAge->value(),
                                        FDevice);
    process(*core, v.signal, v.signalChart);
    const char separator = DecimalSeparator();
    TExprtSys &sys = *core->ExpSys();
    core->FillResultTbl(v.results);
    sys.FillSpectrTbl(v.spectr, separator);
    sys.FillSpectrChart(v.spectrChart);
    sys.FillDelts(v.delts, separator);
    core->FillNoslFreq(v.freq);
    core->FillMatrix(v.matrix, IdRange(0, kOrganIdsLast), false);
    core->FillMatrix(v.psych, IdRange(kPsychIdsFirst, kPsychIdsLast), true);
    v.sum12 = core->GetSumOneTwo();
    v.level = core->Calculatesemaphore(kMainSemaphore);
    v.level103 = core->Calculatesemaphore(kSemaphore103);
    v.level104 = core->Calculatesemaphore(kSemaphore104);
    v.signal.SetRowCount(core->MeasNum());
  } catch (const std::exception &e) {
    AddToLog(QString::fromUtf8(e.what()), rtError);
    ShowErrorMsg(QString::fromUtf8(e.what()), this);
    return false;
  }
  Display(*core, v);
  if (signalList) mSignal->SetSignals(*signalList);
  return true;
}

void TfMain::Display(TSarvoCore &core, TViews &v) {
  uint8_t resOrgan = 0;
  uint8_t resNos = 0;
  if (core.GetAdditionalData(resOrgan, resNos)) {
    eResNos->setText(QString::number(resNos));
    eResOrgan->setText(QString::number(resOrgan));
  } else {
    ShowErrorMsg(MsgNoDevice, this);
    eResNos->setText(QStringLiteral("0"));
    eResOrgan->setText(QStringLiteral("0"));
  }
  FSum12 = v.sum12;
  SetSemaphore(v.level);
  SetLabelColour(l103, MainRules::SemaphoreLevelColour(v.level103));
  SetLabelColour(l104, MainRules::SemaphoreLevelColour(v.level104));
  SetOverall();

  mResults->SetGrid(std::move(v.results));
  mSpectr->SetGrid(std::move(v.spectr));
  mDelts->SetGrid(std::move(v.delts));
  mFreq->SetRows({});
  mFreq->SetRows(std::move(v.freq));
  mMatrix->SetGrid(std::move(v.matrix));
  mPsych->SetGrid(std::move(v.psych));
  mSignal->SetGrid(std::move(v.signal));
  // The name columns as wide as the longer of them, the grade columns alike, the titles spanned.
  gMatrix->resizeColumnToContents(0);
  gPsych->resizeColumnToContents(0);
  const int nameWidth = std::max(gMatrix->columnWidth(0), gPsych->columnWidth(0));
  gMatrix->setColumnWidth(0, nameWidth);
  gPsych->setColumnWidth(0, nameWidth);
  for (int c = 1; c < MainRules::kOrganMatrixColumns - 1; ++c) {
    gMatrix->setColumnWidth(c, kMatrixColumnWidth);
    if (c < MainRules::kPsychMatrixColumns) gPsych->setColumnWidth(c, kMatrixColumnWidth);
  }
  gMatrix->clearSpans();
  gPsych->clearSpans();
  if (mMatrix->rowCount() > 0) {
    gMatrix->setSpan(0, 1, 1, 3);
    gMatrix->setSpan(0, 4, 1, 3);
  }
  if (mPsych->rowCount() > 0) gPsych->setSpan(0, 1, 1, 3);
  if (mResults->columnCount() > 0)
    gResults->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);

  // The spectrum bars of the first measurement.
  FBars->clear();
  auto *bars = new QBarSet(QString());
  bars->setColor(Qt::red);
  bars->setBorderColor(Qt::red);
  QList<qreal> heights;
  double highest = 0;
  for (const TChartPoint &p : v.spectrChart.points) {
    heights << p.y;
    highest = std::max(highest, p.y);
  }
  bars->append(heights);
  FBars->append(bars);
  static_cast<QValueAxis *>(FBars->attachedAxes().at(1))->setRange(0, highest > 0 ? highest * 1.05 : 1);

  // The signal.
  QList<QPointF> drawn;
  double low = 4096;
  double high = 0;
  for (const TChartPoint &p : MainRules::Envelope(v.signalChart.points, kChartPoints)) {
    drawn << QPointF(p.x, p.y);
    low = std::min(low, p.y);
    high = std::max(high, p.y);
  }
  FSignalLine->replace(drawn);
  if (!drawn.isEmpty()) {
    const double margin = std::max(1.0, (high - low) * 0.05);
    static_cast<QValueAxis *>(FSignalLine->attachedAxes().at(1))->setRange(low - margin, high + margin);
  }
}

void TfMain::SetSemaphore(int level) {
  FSemaphoreLevel = level;
  const MainRules::TSemaphoreLook look = MainRules::SemaphoreLook(level);
  shMain->SetColor(ToColor(look.large));
  shSmall->SetColor(ToColor(look.small));
  if (look.setsLabel) lSemaphore->setText(look.label);
  shSmall->setVisible(true);
  if (look.blinking)
    tBlink.start();
  else
    tBlink.stop();
}

bool TfMain::SmallCircleBlinking() const { return tBlink.isActive(); }

void TfMain::SetOverall() {
  const TOverallLevel overall =
      GetOverallLevel(FSum12, eResOrgan->text().toInt(), eResNos->text().toInt(), eAge->value());
  shOverall->SetColor(ToColor(MainRules::OverallColour(overall)));
}

std::vector<MainRules::TRange> TfMain::Ranges(bool state) const {
  std::vector<MainRules::TRange> ranges;
  for (const auto &pair : state ? eStateRanges : eRiskRanges)
    ranges.push_back(MainRules::ParseRange(pair[0]->text(), pair[1]->text()));
  return ranges;
}

// ---------------------------------------------------------------------------------------------
// Frequency table and organ-state window

void TfMain::ToggleFrequencyTable() { pFreq->setHidden(!pFreq->isHidden()); }

void TfMain::OrganMatrixDoubleClicked(int row) {
  MainRules::TOrganGrades grades;
  if (!MainRules::OrganRowGrades(mMatrix->Grid(), row, eResOrgan->text().toInt(), eResNos->text().toInt(),
                                 grades))
    return;
  if (FHooks.ShowOrganState)
    FHooks.ShowOrganState(grades.state, grades.risk, FSemaphoreLevel, grades.name, this);
}

// ---------------------------------------------------------------------------------------------
// Entry point of the users window

void ShowEngineeringWindow(QWidget *parent) {
  try {
    std::optional<TPatientData> user;
    std::unique_ptr<TIdentifiedDevice> device;
    if (auto *patients = qobject_cast<TfPatients *>(parent)) {
      if (const TPatientRow *row = patients->Patients().Current()) user = row->Data;
      if (patients->Device()) device = std::make_unique<TIdentifiedDevice>(*patients->Device());
    }
    TfMain window(fdmMain, user, device.get(), parent);
    window.exec();
  } catch (const std::exception &e) {
    ShowErrorMsg(QStringLiteral("Не удалось показать окно анализа данных: ") + QString::fromUtf8(e.what()),
                 parent);
  }
}
