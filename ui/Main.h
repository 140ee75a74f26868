// TfMain: the engineering window "Мирел". A specialist loads a measurement file or a stored measuring of
// the current user, runs the analysis with the settings of the window and looks at every stage: signal,
// spectra, deltas, frequency counts, coefficient list, organ and psycho-emotional matrices, semaphore and
// overall level. It also hosts the device console (MainConsole.h), whose series it analyses.
//
// Behaviour:
// - Opening (first showing): maximised when the screen is smaller than the window; the patient boxes
//   from `patient`; the settings of Data/sx.dat applied (TSxSettings; the console's port opened);
//   Results/ made; the page "Результаты" first when "Врачебная" is ticked, else the matrix page. On
//   closing the settings are written back; a settings file that exists but cannot be read as one is
//   never written over (its content would be lost), the failure is logged.
// - Loading (LoadFile): .brt, .brt2, .brt3 (any case); any other extension is ignored without a
//   message. The name of a .brt2/.brt3 sets surname, sex and age first (fields 0, 3, 4 of the "_"-
//   separated name; fewer than five fields is an error). Then an analysis with the mode of the
//   settings boxes, the sex choice and the age, and the results are displayed.
// - A stored measuring ("Из базы") is written to Results/ as its export file (StoredMeasurings.h) and
//   loaded; "Из папки" loads the chosen file.
// - Display: every view is computed from the facade first; only when all succeeded are the widgets
//   changed. Any error of reading, arithmetic or a settings box that is not a number is shown as its
//   message and the previous results stay on screen. Then the device's additional data: without an
//   answer both boxes show 0 and "Не удалось получить данные! Прибор не подключен." is shown once per
//   display.
// - Large grids are models (GridViewModel.h); the line charts draw the envelope of a signal.
// - A double click on an organ row opens the organ-state window with the row's grades and the
//   semaphore level; the psycho-emotional matrix does not react.
// - "Сохранить как EDF+…" (enabled once a file or a console series is shown) writes what is shown as
//   an EDF+ file (export/EdfRecording.h): the file's measurements, or the series; the person only as
//   the database's code when the source is a stored measuring, never the name. An existing file is
//   replaced only after the question; a failure is shown and logged, nothing is written.
#pragma once

#include "engine/AnalysisTypes.h"
#include "engine/GridView.h"
#include "store/PatientData.h"
#include "ui/MainRules.h"

#include <QDateTime>
#include <QDialog>
#include <QTimer>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class IDeviceFunction;
class QBarSeries;
class QChart;
class QChartView;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QLineSeries;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableView;
class QTableWidget;
class QWidget;
class TfdmMain;
class TGridViewModel;
class TMainConsole;
class TNoslFreqModel;
class TSarvoCore;
class TSxSettings;
class TShape;
class TSignalModel;

// What the window opens; tests replace them.
struct TMainHooks {
  // The organ-state window: state grade, risk grade, semaphore level, organ name.
  std::function<void(int clr1, int clr2, int semaphore, const QString &name, QWidget *parent)> ShowOrganState;
  // The file dialog of "Загрузка измерения из файла": the chosen file or an empty text.
  std::function<QString(QWidget *parent)> ChooseFile;
  // The save dialog of "Сохранить как EDF+…" (suggested path): the chosen file or an empty text.
  std::function<QString(QWidget *parent, const QString &suggested)> ChooseEdfFile;
  TMainHooks();  // the program's windows
};

class TfMain : public QDialog {
  Q_OBJECT
public:
  static const QString MsgNoDevice;  // "Не удалось получить данные! Прибор не подключен."
  static const QString MsgReadFailed;  // "Ошибка получения данных по измерению!"
  static const QString MsgWriteFailed;  // "Ошибка выгрузки данных измерения!"

  // dataModule: the stored measurings of `user` (may be null: the page "Из базы" stays empty);
  // device: the device function of the analysis (may be null: no device).
  TfMain(TfdmMain *dataModule, const std::optional<TPatientData> &user, IDeviceFunction *device,
         QWidget *parent = nullptr);
  ~TfMain() override;

  TMainHooks &Hooks() { return FHooks; }

  // Loads and analyses a measurement file (see above).
  void LoadFile(const QString &fileName);
  // "Посмотреть": the selected stored measuring or file.
  void ShowData();
  // Analyses and displays a series recorded by the console.
  void AnalyseSeries(const TSignalArrays &signalList);
  // "Сохранить как EDF+…": the file or series shown, as an EDF+ file (see above).
  void SaveEdf();
  // The list of measurement files of "Из папки", read again.
  void RefreshFileList();
  // The opening steps; run by the first showing (tests may call it on a hidden window).
  void Opening();
  // Closes the window; the console stops and the settings are written.
  void done(int result) override;
  // Shows or hides the frequency table (Alt+S in the coefficient list).
  void ToggleFrequencyTable();
  // The double click on row `row` of the organ matrix.
  void OrganMatrixDoubleClicked(int row);

  // The person shown in the window; nothing fills it before the window opens.
  TPatient patient;
  // Semaphore level of the last display (0 before any).
  int SemaphoreLevel() const { return FSemaphoreLevel; }
  bool SmallCircleBlinking() const;
  TMainConsole *Console() const { return FConsole; }

  // Upper part.
  QPushButton *bLoadMeasure = nullptr;  // actLoadMeasure: "Загрузка измерения из файла"
  QTabWidget *pcSource = nullptr;       // "Из базы", "Из папки"
  QTableWidget *gMeasurings = nullptr;  // "Дата", "Тип"
  QListWidget *lbFiles = nullptr;
  QPushButton *bShowData = nullptr;   // "Посмотреть"
  QPushButton *bSaveEdf = nullptr;    // "Сохранить как EDF+…"
  QLineEdit *eSurname = nullptr;      // "Фамилия"
  QLineEdit *eName = nullptr;         // "Имя"
  QLineEdit *eLastname = nullptr;     // "Отчество"
  QComboBox *cbSex = nullptr;         // "Пол": "Мужской ", "Женский"
  QSpinBox *eAge = nullptr;           // "Возраст"
  QLineEdit *eTreshold = nullptr;     // "Уровень значимости"
  QLineEdit *eFreqDelt = nullptr;     // "Дельта по частоте"
  QLineEdit *eCoridor = nullptr;      // "КорN для ОтноКор (%)"
  QCheckBox *cbAge = nullptr;         // "Без учета возраста"
  QCheckBox *cbAllowMeas = nullptr;   // "Разрешать мерять всегда"
  QCheckBox *cbVersion = nullptr;     // "Врачебная"
  QCheckBox *cbServer = nullptr;      // "Сервер"
  QCheckBox *cbRelative = nullptr;    // "Относит дельты"
  QCheckBox *cbProtection = nullptr;  // "Защита от запуска"
  QLabel *l103 = nullptr;             // "0,001"
  QLabel *l104 = nullptr;             // "0,002"
  TShape *shMain = nullptr;           // the large circle
  TShape *shSmall = nullptr;          // the small, sometimes blinking circle
  TShape *shOverall = nullptr;        // the overall level
  QLabel *lSemaphore = nullptr;       // the semaphore mark
  QLineEdit *eResOrgan = nullptr;     // the device's additional data
  QLineEdit *eResNos = nullptr;

  // Lower pages.
  QTabWidget *pcMain = nullptr;
  QWidget *tsMatrix = nullptr;   // "Мирел"
  QWidget *tsResults = nullptr;  // "Результаты"
  QWidget *tsDebug = nullptr;    // "Отладка"
  QWidget *tsSpectr = nullptr;   // "Спектр"
  QWidget *tsMeasure = nullptr;  // "Измерение"
  QTableView *gMatrix = nullptr;
  QTableView *gPsych = nullptr;
  QTableView *gResults = nullptr;
  QTableView *gSignal = nullptr;  // "Сигнал"
  QTableView *gSpectr = nullptr;  // "Спектр"
  QTableView *gDelts = nullptr;   // "Дельты"
  QWidget *pFreq = nullptr;       // the frequency table with its sort choice, hidden at first
  QTableView *gFreq = nullptr;
  QComboBox *cbFreqSort = nullptr;  // "Сортировка": "Частота", "Нозология"
  QChartView *chSpectr = nullptr;
  QChartView *chSignal = nullptr;
  // The legends' range boxes: [row][0 lower, 1 upper], state and risk.
  std::vector<std::array<QLineEdit *, 2>> eStateRanges;
  std::vector<std::array<QLineEdit *, 2>> eRiskRanges;

  TGridViewModel *mMatrix = nullptr;
  TGridViewModel *mPsych = nullptr;
  TGridViewModel *mResults = nullptr;
  TSignalModel *mSignal = nullptr;
  TGridViewModel *mSpectr = nullptr;
  TGridViewModel *mDelts = nullptr;
  TNoslFreqModel *mFreq = nullptr;

protected:
  void showEvent(QShowEvent *event) override;

private:
  struct TViews;
  void CreateLayout();
  QWidget *CreateSourceColumn();
  QGroupBox *CreatePatientGroup();
  QGroupBox *CreateSettingsGroup();
  QWidget *CreateSemaphorePanel();
  void CreatePages();
  QWidget *CreateResultsPage();
  QWidget *CreateDebugPage();
  void CreateModels();
  // The settings as the controls hold them.
  TSxSettings ControlSettings() const;
  void LoadSettings();
  void SaveSettings();
  void FillMeasurings();
  void ShowStoredMeasuring();
  // Runs an analysis (process: the facade's processing call) and displays it; an error is shown and the
  // previous results stay.
  // signalList: a recorded series, shown in the signal grid as it is (the processing then fills no table).
  // True when the results are on screen.
  bool Analyse(const std::function<void(TSarvoCore &, TGridView &signal, TChartView &chart)> &process,
               const TSignalArrays *signalList = nullptr);
  // What is shown now, for "Сохранить как EDF+…": a file or a series, when it was recorded, the
  // database's code of the person (stored measurings only).
  void SetShown(const QString &file, const TSignalArrays &series, const QDateTime &start,
                const QString &code);
  void Display(TSarvoCore &core, TViews &views);
  void SetSemaphore(int level);
  void SetOverall();
  std::vector<MainRules::TRange> Ranges(bool state) const;
  void Finish();

  TfdmMain *FDataModule;
  std::optional<TPatientData> FUser;
  QString FShownFile;
  TSignalArrays FShownSeries;
  QDateTime FShownStart;
  QString FShownCode;
  IDeviceFunction *FDevice;
  TMainHooks FHooks;
  TMainConsole *FConsole = nullptr;
  bool FOpened = false;
  bool FFinished = false;
  bool FSettingsReadable = true;
  int FSemaphoreLevel = 0;
  int FSum12 = 0;
  QTimer tBlink;
  QChart *FSpectrChart = nullptr;
  QBarSeries *FBars = nullptr;
  QChart *FSignalChart = nullptr;
  QLineSeries *FSignalLine = nullptr;
};

// The entry point of the users window lives in EntryPoints.h (ShowEngineeringWindow).
