// TfConclusions ("Анализ тестов"): one user's stored results — the measurement list with its check
// marks and the single, multi, trend and graphic views — over the results layer's models.
#pragma once

#include "results/BadMeasCheck.h"
#include "results/MeasuresModel.h"
#include "results/ResultsView.h"
#include "store/PatientData.h"

#include <QDialog>
#include <array>
#include <cstdint>
#include <functional>

class QAction;
class QCheckBox;
class QFrame;
class QLabel;
class QMenuBar;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QStackedWidget;
class QTableView;
class QTextEdit;
class QTimer;
class TLightsPanel;
class TfdmMain;
class TfConclusions;

namespace ConclusionsTexts {
extern const QString Caption;  // "Анализ тестов"
extern const QString DeleteOne;  // "Удалить отмеченный результат тестирования?"
extern const QString DeleteMany;  // "Удалить отмеченные результаты тестирований?"
extern const QString ShowFailed;  // "Не удалось показать окно результатов тестирований: "
extern const QString LoadFailed;  // "Не удалось загрузить результаты тестирований: "
extern const QString IniSection;  // "concl"
}  // namespace ConclusionsTexts

// What the window hands to other units: each defaults to the unit's entry point; tests replace them.
struct TConclusionsHooks {
  TConclusionsHooks();
  std::function<void(TfConclusions &)> Print;         // "Печать"
  std::function<void(TfConclusions &)> OpenDesigner;  // Ctrl+Shift+Alt+E
  std::function<void(TfConclusions &)> AskMail;       // "Отправить по почте"
  std::function<void(TfConclusions &)> SendMail;      // tSendMail: build and send the mail of the view
  std::function<void(TfConclusions &)> ShowGraphic;   // the graphic page was (re)entered
  std::function<void(TfConclusions &)> ExportEdf;     // "Экспорт записей (EDF)…"
  std::function<void(TfConclusions &)> ExportCsv;     // "Экспорт результатов (CSV)…"
  // The file and folder choices of the exports: caption, suggested path (start folder), filter.
  std::function<QString(QWidget *, const QString &, const QString &, const QString &)> ChooseSaveFile;
  std::function<QString(QWidget *, const QString &, const QString &)> ChooseFolder;
  std::function<void(TMeasuresModel &, int row, QWidget *)> EditComment;  // the diary of a row
  std::function<void(QWidget *)> Help;                                    // "Помощь"
  // The organ-state window: MainColor, SemaphoreColor, AdditionalColor, Clr2, Clr1, Nosology.
  std::function<void(int, int, int, int, int, const QString &, QWidget *)> ShowMatrix;
  // The information dialog of the long warnings: text, width, height.
  std::function<void(const QString &, int, int, QWidget *)> ShowBadMsg;
};

class TfConclusions : public QDialog {
  Q_OBJECT
public:
  // The view modes of SetViewMode.
  enum class TMode : uint8_t { SingleMulti, Trend, Graphic };
  static constexpr int kClientWidth = 1361;
  static constexpr int kClientHeight = 722;
  static constexpr int kMinWidth = 800;
  static constexpr int kMinHeight = 600;
  static constexpr int kHeaderHeight = 55;
  static constexpr int kMeasuresHeight = 134;
  static constexpr int kBottomHeight = 110;
  static constexpr int kDefaultOrgansWidth = 185;

  TfConclusions(TfdmMain *dataModule, const TPatientData &patient, bool firstAfterMeas,
                QWidget *parent = nullptr);
  ~TfConclusions() override;

  TConclusionsHooks &Hooks() { return FHooks; }
  TfdmMain *DataModule() const { return FDataModule; }

  // What the window shows, for the units that print, mail and draw it.
  const TPatientData &Patient() const { return FPatient; }
  bool FirstAfterMeas() const { return FFirstAfterMeas; }
  TMeasuresModel &Measures() { return FMeasures; }
  TResultsView &View() { return FView; }
  TMode Mode() const { return FMode; }
  int DataCount() const { return FDataCount; }       // FDataCount: results checked at the last refresh
  int Score() const { return FView.Score(); }        // FScore
  QString Scores() const { return FView.Scores(); }  // FScores
  int FirstShapeLevel() const { return FView.LastLevel(); }  // the level of FFirstShape
  qint64 NoMoreNo() const { return FNoMoreNo; }              // FNoMoreNo
  QString PatientInfo() const;                               // the text of lPatientInfo
  int CurrentRow() const;                                    // the current row of the list, -1 for none
  void SetCurrentRow(int row);
  QString FReceiver;                            // the recipient of the next mail (empty until set)
  int FOrgansWidth = kDefaultOrgansWidth;       // width of the graphic page's organ list (organs_width)
  std::array<uint8_t, 3> FGr{{255, 255, 255}};  // the organ in graph slot 1, 2, 3; 255: free

  // Refresh (actShowResults): the view of what is checked.
  void ShowResults();
  // SetViewMode: ClearResults, then the controls of the mode.
  void SetViewMode(TMode mode);
  // ClearResults: lights, grids and texts emptied; the diary and the mail disabled.
  void ClearResults();
  // The inconsistent-measurement check (tCheckBadMeas).
  TBadMeasReport CheckBadMeas();

  // Controls (names as the window's design names them).
  QMenuBar *mMenu = nullptr;
  QWidget *pHeader = nullptr;
  QLabel *lPatientInfo = nullptr;
  QCheckBox *cbShowTrend = nullptr;
  QCheckBox *cbShowGraphic = nullptr;
  QCheckBox *cbShowAlgorithm = nullptr;
  QLabel *lMailSending = nullptr;
  QLabel *lTopInfo = nullptr;
  QTextEdit *mSingleResult = nullptr;
  QWidget *pMeasures = nullptr;
  QTableView *gMeasures = nullptr;
  QPushButton *bHelp = nullptr;
  QPushButton *bPrint = nullptr;
  QPushButton *bComment = nullptr;
  QPushButton *bDelete = nullptr;
  TLightsPanel *pLightSignals = nullptr;
  QWidget *pTopInfo = nullptr;
  QPlainTextEdit *mTopInfo = nullptr;
  QSplitter *sBottom = nullptr;  // the horizontal splitter above the bottom strip
  QStackedWidget *nbResults = nullptr;
  QWidget *tsSingle = nullptr;
  QWidget *tsMultiple = nullptr;
  QWidget *tsGraphic = nullptr;
  QTableView *gSingle = nullptr;
  QTableView *gMultiLeft = nullptr;
  QPlainTextEdit *mOrganInfo = nullptr;
  QTableView *gMultiRight = nullptr;
  QPlainTextEdit *mNosolInfo = nullptr;
  QLabel *pRisks = nullptr;
  QWidget *pRisksSpacer = nullptr;  // keeps the left grid's rows beside the right grid's
  QWidget *pBottom = nullptr;
  QSplitter *sResult = nullptr;  // between gResultTable and mResultDesc
  QTableView *gResultTable = nullptr;
  QPlainTextEdit *mResultDesc = nullptr;

  QAction *actShowResults = nullptr;
  QAction *actTends = nullptr;
  QAction *actGraphic = nullptr;
  QAction *miTends = nullptr;    // menu item "Показать тенденции"
  QAction *miGraphic = nullptr;  // menu item "Показать график"
  QAction *actPrint = nullptr;
  QAction *actComment = nullptr;
  QAction *actSendMail = nullptr;
  QAction *actDelete = nullptr;
  QAction *actExportEdf = nullptr;  // "Экспорт записей (EDF)…": the checked results' recordings
  QAction *actExportCsv = nullptr;  // "Экспорт результатов (CSV)…": the checked results as a table
  QAction *actHelp = nullptr;
  QAction *actClose = nullptr;
  QAction *actOpenEditor = nullptr;
  QTimer *tCheckBadMeas = nullptr;
  QTimer *tSendMail = nullptr;

  void done(int result) override;

protected:
  void showEvent(QShowEvent *event) override;

private:
  void CreateActions();
  void CreateLayout();
  QWidget *CreateHeader();
  QWidget *CreateMeasuresStrip();
  QWidget *CreateSinglePage();
  QWidget *CreateMultiplePage();
  QWidget *CreateBottom();
  QTableView *NewGrid(QAbstractItemModel *model);
  void Opening();
  void SetTends(bool on);
  void SetGraphic(bool on);
  void ShowMeasures(const QVector<qint64> &ids);
  void ShowTrends(const QVector<qint64> &ids);
  void ShowOrganList();
  // Runs a view's loading; a database failure is logged and reported, the window stays open. A
  // result deleted elsewhere makes the list read again and the view refreshed.
  void LoadView(const std::function<QVector<qint64>()> &load);
  void ReloadList();
  void FormatSingle();
  void FormatMulti(bool trend);
  void UpdateTexts();
  void UpdatePaneSpans();
  void SyncRow(QTableView *from, QTableView *to, int row);
  void OrganDoubleClicked(const QModelIndex &index);
  void DeleteChecked();
  void Diary();
  void Print();
  void SendMailAction();
  void OpenEditor();
  void SendMailTimer();
  QString TopInfoComment() const;

  TfdmMain *FDataModule;
  TPatientData FPatient;
  bool FFirstAfterMeas;
  TConclusionsHooks FHooks;
  TMeasuresModel FMeasures;
  TResultsView FView;
  TMode FMode = TMode::SingleMulti;
  int FDataCount = 0;
  qint64 FNoMoreNo = -1;
  bool FOpened = false;
  bool FSyncing = false;
  int FReloads = 0;  // nested re-reads after a vanished result
};
