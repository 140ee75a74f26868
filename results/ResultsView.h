// TResultsView: what the results window shows for chosen results, without widgets: the single
// view (organ and psycho-emotional grids, panes, one light), the multi view (two side-by-side grids,
// the psycho-emotional grid, one light per result, FScores) and the trend view (grade counts, one
// averaged light, summary texts). The window puts widgets on these models; sarvo-db reads them.
#pragma once

#include "results/GradeGridModel.h"
#include "results/LevelLight.h"
#include "store/PatientData.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QVector>
#include <cstdint>
#include <optional>

class TfdmMain;

enum class TViewKind : uint8_t { None, Single, Multi, Trend };

// One shown result as read for its light, its column caption and the alignment of the grids.
struct TShownResult {
  qint64 Id = 0;
  QDateTime Created;
  TLevelInputs Level;
  QVector<int> Y;  // RES_Y_0 ... RES_Y_20 (NULL read as -1)
  QVector<int> X;  // RES_X_0 ... RES_X_20
};

// The arguments of the organ-state window for a row of the single view.
struct TOrganMatrix {
  int MainColor = -1;      // no coefficient: the grades below count
  int SemaphoreColor = 0;  // the level of the last light
  int AdditionalColor = -1;
  int Clr2 = 0;      // GetColor2ByMirelCoeff of the coeff2 code
  int Clr1 = 0;      // GetColor1ByMirelCoeff of the coeff1 code
  QString Nosology;  // the organ's name
};

class TResultsView : public QObject {
  Q_OBJECT
public:
  explicit TResultsView(TfdmMain *dataModule, QObject *parent = nullptr);

  // The user whose results are shown; the age counts in whole years up to today.
  void SetPatient(const TPatientData &patient, const QDate &today = QDate::currentDate());
  const TPatientData &Patient() const { return FPatient; }
  int Age() const { return FAge; }

  // Empties every grid, light and text.
  void Clear();
  // Each shows its view of the results (ids oldest first). A database failure throws TDbError and
  // leaves the view empty. A result that no longer exists shows nothing: the missing ids come back
  // (empty when all were there) and the view stays empty.
  QVector<qint64> ShowSingle(qint64 id);
  QVector<qint64> ShowMulti(const QVector<qint64> &ids);
  QVector<qint64> ShowTrend(const QVector<qint64> &ids);

  // The selection rules: the current row of a grid changed.
  void OrganRowSelected(int row);   // single view: the two panes
  void PsychoRowSelected(int row);  // single view: the state's text; trend view: its summary
  void MultiRowSelected(int row);   // trend view: both organ summaries (the grids share the row)
  // The organ-state window of a row of the single view: only when both grade cells show a code and
  // the risk is not negative; none otherwise.
  std::optional<TOrganMatrix> OrganMatrix(int row) const;
  // Its text (GetText), CR LF between the lines; empty when the row opens no window.
  QString OrganStateText(int row) const;

  TViewKind Kind() const { return FKind; }
  const QVector<qint64> &Ids() const { return FIds; }
  const QVector<TShownResult> &Results() const { return FResults; }
  TGradeGridModel &Organs() { return FOrgans; }  // gSingle
  TGradeGridModel &Psycho() { return FPsycho; }  // gResultTable
  TGradeGridModel &MultiLeft() { return FMultiLeft; }
  TGradeGridModel &MultiRight() { return FMultiRight; }
  const TGradeGridModel &Organs() const { return FOrgans; }
  const TGradeGridModel &Psycho() const { return FPsycho; }
  const TGradeGridModel &MultiLeft() const { return FMultiLeft; }
  const TGradeGridModel &MultiRight() const { return FMultiRight; }

  // The lights in the order they were added; the last one is the window's FFirstShape.
  const QVector<TLevelLight> &Lights() const { return FLights; }
  int Score() const { return FLights.isEmpty() ? 0 : FLights.last().Grade; }      // FScore
  int LastLevel() const { return FLights.isEmpty() ? 0 : FLights.last().Level; }  // FFirstShape's level
  QString Scores() const { return FScores; }  // the multi view's grade digits, oldest first

  QString SingleResultText() const { return FSingleResult; }  // mSingleResult (single view)
  QString ResultDescText() const { return FResultDesc; }      // mResultDesc
  QString TrendLevelInfo() const { return FTrendLevel; }      // mTopInfo of the trend view
  QString OrganInfoText() const { return FOrganInfo; }        // mOrganInfo (trend view)
  QString NosolInfoText() const { return FNosolInfo; }        // mNosolInfo (trend view)

  // The multi view's column caption of a result: day and month, a line break (CR LF), the time.
  static QString ResultCaption(const QDateTime &created);
  // The label of a light in the multi view: day and month, a blank, the time.
  static QString LightLabel(const QDateTime &created);

signals:
  // After a view was shown or cleared (models, lights and texts are new).
  void Changed();
  // After a selection rule changed a text.
  void TextsChanged();

private:
  void Reset();  // Clear without the signal
  // Reads the shown results; false with the missing ids when any is gone. Throws TDbError.
  bool ReadResults(const QVector<qint64> &ids, QVector<qint64> &missing);
  const QHash<QString, int> &ItemsByName();
  // The right grid's rows put beside the left grid's items (a missing item: an empty row).
  TDbRows AlignRight(const TDbRows &left, const TDbRows &right, bool trend);
  QStringList TrendCounts(const TGradeGridModel &model, int row) const;

  TfdmMain *FDataModule;
  TPatientData FPatient;
  int FAge = 0;
  TViewKind FKind = TViewKind::None;
  QVector<qint64> FIds;
  QVector<TShownResult> FResults;
  QHash<QString, int> FItems;  // catalogue name -> item index
  TGradeGridModel FOrgans{TGridKind::SingleOrgans};
  TGradeGridModel FPsycho{TGridKind::Psycho};
  TGradeGridModel FMultiLeft{TGridKind::MultiLeft};
  TGradeGridModel FMultiRight{TGridKind::MultiRight};
  QVector<TLevelLight> FLights;
  QString FScores;
  QString FSingleResult;
  QString FResultDesc;
  QString FTrendLevel;
  QString FOrganInfo;
  QString FNosolInfo;
};
