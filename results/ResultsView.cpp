/*
 * Builds, without widgets, what the results window shows for a single result, several results side
 * by side, or the trend of several results. Each Show method first resets the state, then reads
 * the results' summary rows into FResults, then opens the grid statements for organ items 0..17
 * and psycho-emotional items 18..20, fills the grade-grid models, and last adds the lights and
 * texts. AlignRight and the lights read FResults, so the reading has to come first. Any exception
 * thrown while the grids are built clears the view and is rethrown. The selection handlers rebuild
 * the pane and summary texts from the current grid cells and emit TextsChanged.
 */
#include "results/ResultsView.h"

#include "common/DisplayFormats.h"
#include "engine/Grades.h"
#include "engine/OrganStateText.h"
#include "results/ResultTexts.h"
#include "store/DBMain.h"
#include "store/ResultQueries.h"

namespace {

constexpr int kFirstOrgan = 0;
constexpr int kLastOrgan = 17;
constexpr int kFirstPsycho = 18;
constexpr int kLastPsycho = 20;

// An invalid or NULL value gives the fallback, so a NULL RES_X_3 is read as -1.
int IntOr(const QVariant &v, int fallback) { return v.isValid() && !v.isNull() ? v.toInt() : fallback; }

QVariantMap Range(int from, int to) { return {{QStringLiteral("I"), from}, {QStringLiteral("FIN"), to}}; }

// Trend grid headers are the optional first caption and then "1" to "5", one per grade code. A
// null first (QString()) gives only the five, as for the right grid; an empty but non-null string
// would still be added.
QStringList TrendCaptions(const QString &first) {
  QStringList captions;
  if (!first.isNull()) captions << first;
  for (int c = 1; c <= 5; ++c) captions << QString::number(c);
  return captions;
}

// The grade counts of one item over the results, the dominant one (60 % or more) negative.
QVector<int> ExpectedCounts(const QVector<TShownResult> &results, int item) {
  // Only codes 1..5 are counted. Example: codes 2,2,2,3,-1 give [0,3,1,0,0] with a total of 4; 3/4
  // = 0.75 ≥ 0.6, so the result is [0,-3,1,0,0].
  QVector<int> counts(5, 0);
  for (const TShownResult &r : results) {
    const int code = r.X.value(item, -1);
    if (code >= 1 && code <= 5) ++counts[code - 1];
  }
  int total = 0;
  for (int c : counts) total += c;
  // The guard skips the division when no grade was counted, so all-zero counts stay zero.
  if (total > 0)
    for (int &c : counts)
      if (1.0 * c / total >= 0.6) c = -c;
  return counts;
}

// A row matches only with the same number of cells, none NULL, each equal to its count, including
// the negated dominant count.
bool RowEquals(const QVariantList &row, const QVector<int> &counts) {
  if (row.size() != counts.size()) return false;
  for (int k = 0; k < counts.size(); ++k)
    if (row[k].isNull() || row[k].toInt() != counts[k]) return false;
  return true;
}

}  // namespace

// dataModule may be null: ReadResults then throws and ItemsByName stays empty.
TResultsView::TResultsView(TfdmMain *dataModule, QObject *parent)
    : QObject(parent), FDataModule(dataModule) {}

void TResultsView::SetPatient(const TPatientData &patient, const QDate &today) {
  FPatient = patient;
  FAge = AgeOn(patient.BirthDay, today);
}

QString TResultsView::ResultCaption(const QDateTime &created) {
  return created.toString(DayMonthDisplayFormat()) + QStringLiteral("\r\n") +
         created.toString(ShortTimeDisplayFormat());
}

QString TResultsView::LightLabel(const QDateTime &created) {
  return created.toString(DayMonthDisplayFormat()) + QLatin1Char(' ') +
         created.toString(ShortTimeDisplayFormat());
}

// Reset plus the signal; the Show methods call this on failure so that listeners see the empty
// view.
void TResultsView::Clear() {
  Reset();
  emit Changed();
}

// FItems is not cleared, so the catalogue cache outlives every view.
void TResultsView::Reset() {
  FKind = TViewKind::None;
  FIds.clear();
  FResults.clear();
  FOrgans.Clear();
  FPsycho.Clear();
  FMultiLeft.Clear();
  FMultiRight.Clear();
  FLights.clear();
  FScores.clear();
  FSingleResult.clear();
  FResultDesc.clear();
  FTrendLevel.clear();
  FOrganInfo.clear();
  FNosolInfo.clear();
}

// Appends to the caller's missing without clearing it, so a reused vector keeps its earlier ids.
bool TResultsView::ReadResults(const QVector<qint64> &ids, QVector<qint64> &missing) {
  if (!FDataModule) throw TDbError(QStringLiteral("База данных не подключена."));
  FResults.clear();
  for (qint64 id : ids) {
    // One summary query per id; an id without a row is recorded and skipped.
    const TDbRows rows = FDataModule->Open(ResultSql::ResultSummary, {{QStringLiteral("ID_MEASURE"), id}});
    if (rows.RowCount() == 0) {
      missing << id;
      continue;
    }
    TShownResult r;
    r.Id = id;
    r.Created = rows.Value(0, QStringLiteral("DT_CREATE")).toDateTime();
    r.Level.Sem = IntOr(rows.Value(0, QStringLiteral("SEM")), 0);
    r.Level.OT = IntOr(rows.Value(0, QStringLiteral("O_T")), 0);
    r.Level.AddOr = IntOr(rows.Value(0, QStringLiteral("ADD_OR")), 0);
    r.Level.AddNo = IntOr(rows.Value(0, QStringLiteral("ADD_NO")), 0);
    r.Level.Val = IntOr(rows.Value(0, QStringLiteral("VAL")), 0);
    r.Level.Tag = IntOr(rows.Value(0, QStringLiteral("TAG")), 0);
    // Indices 0..20 cover both the organ and the psycho-emotional items, so Y and X always hold 21
    // entries.
    for (int i = 0; i <= 20; ++i) {
      r.Y << IntOr(rows.Value(0, QStringLiteral("RES_Y_") + QString::number(i)), -1);
      r.X << IntOr(rows.Value(0, QStringLiteral("RES_X_") + QString::number(i)), -1);
    }
    FResults << r;
  }
  // A partial set is dropped, so the view never shows only some of the chosen results.
  if (!missing.isEmpty()) FResults.clear();
  return missing.isEmpty();
}

// Filled lazily on first use. ID_NOSOLOGY starts at 1 and is stored minus one to match the item
// index. For a duplicate name the later row wins. An empty catalogue is queried again on the next
// call.
const QHash<QString, int> &TResultsView::ItemsByName() {
  if (FItems.isEmpty() && FDataModule) {
    const TDbRows rows = FDataModule->Open(ResultSql::Catalogue);
    for (int r = 0; r < rows.RowCount(); ++r)
      FItems.insert(rows.Value(r, QStringLiteral("NAME_NOSOLOGY")).toString(),
                    rows.Value(r, QStringLiteral("ID_NOSOLOGY")).toInt() - 1);
  }
  return FItems;
}

TDbRows TResultsView::AlignRight(const TDbRows &left, const TDbRows &right, bool trend) {
  // The items of the right rows. Side by side a row is there when the first result's second grade
  // is 0 or more; the counts of an item are there when a grade was counted last, so the rows are
  // matched to the items by their counts.
  QVector<int> rightItems;
  if (!trend) {
    for (int i = kFirstOrgan; i <= kLastOrgan && !FResults.isEmpty(); ++i)
      if (FResults.first().X.value(i, -1) >= 0) rightItems << i;
  } else {
    // Walks items in order and moves to the next right row only when an item had any grade of 0 or
    // more and its expected counts equal that row. This assumes the right rows come in item order.
    int next = 0;
    for (int i = kFirstOrgan; i <= kLastOrgan && next < right.RowCount(); ++i) {
      bool counted = false;
      for (const TShownResult &r : FResults) counted = counted || r.X.value(i, -1) >= 0;
      if (counted && RowEquals(right.rows[next], ExpectedCounts(FResults, i))) {
        rightItems << i;
        ++next;
      }
    }
  }
  const QHash<QString, int> &items = ItemsByName();
  const int nameColumn = left.ColumnIndex(QStringLiteral("NAME_NOSOL"));
  // Aligning needs exactly one found item per right row and a name column; any left name missing
  // from the catalogue also cancels it.
  bool byItem = rightItems.size() == right.RowCount() && nameColumn >= 0;
  for (int r = 0; byItem && r < left.RowCount(); ++r)
    byItem = items.contains(left.rows[r][nameColumn].toString());
  if (!byItem) return right;  // an unknown catalogue: the rows as the statement gives them
  TDbRows aligned;
  aligned.columns = right.columns;
  // A row of NULL cells, one per column, for left items with no right row.
  const QVariantList empty(right.columns.size());
  for (int r = 0; r < left.RowCount(); ++r) {
    // Looks up the left row's item index; an item not in rightItems gets the empty row.
    const int k = rightItems.indexOf(items.value(left.rows[r][nameColumn].toString()));
    aligned.rows << (k >= 0 ? right.rows[k] : empty);
  }
  return aligned;
}

QVector<qint64> TResultsView::ShowSingle(qint64 id) {
  Reset();
  QVector<qint64> missing;
  if (!ReadResults({id}, missing)) {
    emit Changed();
    return missing;
  }
  try {
    // Organ rows of this result, items kFirstOrgan..kLastOrgan.
    const QVariantMap organs = {
        {QStringLiteral("ID"), id}, {QStringLiteral("I"), kFirstOrgan}, {QStringLiteral("FIN"), kLastOrgan}};
    // Five column captions with empty ones in between; false marks a non-trend grid.
    FOrgans.SetRows(FDataModule->Open(DataSets::qSUser.select, organs),
                    {ResultTexts::OrgansCaption, QString(), ResultTexts::FunctionalCaption, QString(),
                     ResultTexts::EnergyCaption},
                    false);
    const QVariantMap states = {{QStringLiteral("ID"), id},
                                {QStringLiteral("I"), kFirstPsycho},
                                {QStringLiteral("FIN"), kLastPsycho}};
    FPsycho.SetRows(FDataModule->Open(DataSets::qSRUser.select, states),
                    {ResultTexts::PsychoCaption, QStringLiteral(" ")}, false);
  } catch (...) {
    Clear();
    throw;
  }
  FKind = TViewKind::Single;
  FIds = {id};
  // Fills the panes and the state text from each grid's first row.
  OrganRowSelected(0);
  PsychoRowSelected(0);
  // The single light uses the only result's level and an empty label.
  FLights << ResultLevelLight(FResults.first().Level, FAge, QString());
  FSingleResult = SingleLevelText(FLights.last().ColourCode);
  emit Changed();
  return {};
}

QVector<qint64> TResultsView::ShowMulti(const QVector<qint64> &ids) {
  Reset();
  QVector<qint64> missing;
  // Empty ids return an empty missing list, with the view left empty and Changed emitted.
  if (ids.isEmpty() || !ReadResults(ids, missing)) {
    emit Changed();
    return missing;
  }
  try {
    // Runs before the three statements below are opened.
    FDataModule->CreateQueryMulty(std::vector<int64_t>(ids.begin(), ids.end()));
    QStringList captions;
    for (const TShownResult &r : FResults) captions << ResultCaption(r.Created);
    const TDbRows left = FDataModule->Open(FDataModule->qMLUserSql, Range(kFirstOrgan, kLastOrgan));
    const TDbRows right = FDataModule->Open(FDataModule->qMRUserSql, Range(kFirstOrgan, kLastOrgan));
    const TDbRows states = FDataModule->Open(FDataModule->qMFUserSql, Range(kFirstPsycho, kLastPsycho));
    // The left grid has the organ-name column and then one column per result, oldest first.
    FMultiLeft.SetRows(left, QStringList{ResultTexts::OrgansCaption} + captions, false);
    // The right grid has no name column, only result captions, and its rows are aligned to the
    // left grid's organs.
    FMultiRight.SetRows(AlignRight(left, right, false), captions, false);
    FPsycho.SetRows(states, QStringList{ResultTexts::PsychoCaption} + captions, false);
  } catch (...) {
    Clear();
    throw;
  }
  FKind = TViewKind::Multi;
  FIds = ids;
  for (const TShownResult &r : FResults) {
    FLights << ResultLevelLight(r.Level, FAge, LightLabel(r.Created));
    // Grades are appended without a separator: grades 3 and 4 give "34".
    FScores += QString::number(FLights.last().Grade);
  }
  emit Changed();
  return {};
}

QVector<qint64> TResultsView::ShowTrend(const QVector<qint64> &ids) {
  Reset();
  QVector<qint64> missing;
  if (ids.isEmpty() || !ReadResults(ids, missing)) {
    emit Changed();
    return missing;
  }
  try {
    // Runs before the three statements below are opened.
    FDataModule->CreateQueryTend(std::vector<int64_t>(ids.begin(), ids.end()));
    const TDbRows left = FDataModule->Open(FDataModule->qMLUserSql, Range(kFirstOrgan, kLastOrgan));
    const TDbRows right = FDataModule->Open(FDataModule->qMRUserSql, Range(kFirstOrgan, kLastOrgan));
    const TDbRows states = FDataModule->Open(FDataModule->qMFUserSql, Range(kFirstPsycho, kLastPsycho));
    // true makes these trend grids; their columns are the grade codes "1".."5".
    FMultiLeft.SetRows(left, TrendCaptions(ResultTexts::OrgansCaption), true);
    FMultiRight.SetRows(AlignRight(left, right, true), TrendCaptions(QString()), true);
    FPsycho.SetRows(states, TrendCaptions(ResultTexts::PsychoCaption), true);
  } catch (...) {
    Clear();
    throw;
  }
  FKind = TViewKind::Trend;
  FIds = ids;
  QVector<TLevelInputs> inputs;
  for (const TShownResult &r : FResults) inputs << r.Level;
  // One light averaged over the levels of all results.
  FLights << AveragedLevelLight(inputs, FAge);
  FTrendLevel = TrendLevelText(FLights.last().ColourCode);
  // Fills the summary texts from the first row of each grid.
  MultiRowSelected(0);
  PsychoRowSelected(0);
  emit Changed();
  return {};
}

QStringList TResultsView::TrendCounts(const TGradeGridModel &model, int row) const {
  QStringList counts;
  // Reads the five count cells of the row in grade-code order, mapping each code to its column for
  // the grid's kind.
  for (int code = 1; code <= 5; ++code) counts << model.Text(row, TrendColumnOfCode(model.Kind(), code));
  return counts;
}

void TResultsView::OrganRowSelected(int row) {
  // Works only in the single or empty view. A blank cell (empty or one space) leaves the panes as
  // they are and emits nothing.
  if (FKind != TViewKind::Single && FKind != TViewKind::None) return;
  if (row < 0 || row >= FOrgans.rowCount()) return;
  const QString coeff1 = FOrgans.Text(row, 1);
  if (coeff1.isEmpty() || coeff1 == QLatin1String(" ")) return;
  const std::optional<QString> functional = FunctionalPaneText(CellCode(coeff1));
  const std::optional<QString> energy = EnergyPaneText(FOrgans.Text(row, 3), FOrgans.Text(row, 0), FAge);
  // When no text exists for a code, the pane keeps the text it had.
  FOrgans.SetPanes(functional.value_or(FOrgans.FunctionalPane()), energy.value_or(FOrgans.EnergyPane()));
  emit TextsChanged();
}

void TResultsView::PsychoRowSelected(int row) {
  if (row < 0 || row >= FPsycho.rowCount()) return;
  // A trend grid gets a summary from its counts; a single view gets the state text of the code;
  // the multi view changes nothing and emits nothing.
  if (FPsycho.Trend()) {
    FResultDesc = PsychoTrendText(TrendSummaryGrade(TrendCounts(FPsycho, row)));
  } else if (FKind == TViewKind::Single || FKind == TViewKind::None) {
    const QString text = FPsycho.Text(row, 1);
    if (text.isEmpty() || text == QLatin1String(" ")) return;
    const std::optional<QString> desc = PsychoStateText(CellCode(text));
    if (!desc) return;
    FResultDesc = *desc;
  } else {
    return;
  }
  emit TextsChanged();
}

void TResultsView::MultiRowSelected(int row) {
  // Works only in the trend view. A row outside one grid leaves that grid's text unchanged, but
  // the signal is still emitted.
  if (!FMultiLeft.Trend()) return;
  if (row >= 0 && row < FMultiLeft.rowCount())
    FOrganInfo = OrganTrendText(TrendSummaryGrade(TrendCounts(FMultiLeft, row)));
  if (row >= 0 && row < FMultiRight.rowCount())
    FNosolInfo = NosolTrendText(TrendSummaryGrade(TrendCounts(FMultiRight, row)));
  emit TextsChanged();
}

std::optional<TOrganMatrix> TResultsView::OrganMatrix(int row) const {
  if (FKind != TViewKind::Single || row < 0 || row >= FOrgans.rowCount()) return std::nullopt;
  const QString coeff1 = FOrgans.Text(row, 1);
  const QString coeff2 = FOrgans.Text(row, 3);
  auto shown = [](const QString &t) { return !t.isEmpty() && t != QLatin1String(" "); };
  // A coeff2 that contains '-' counts as a negative risk and opens no window.
  if (!shown(coeff1) || !shown(coeff2) || coeff2.contains(QLatin1Char('-'))) return std::nullopt;
  TOrganMatrix m;
  // Taken from the last light, which in the single view is its only light.
  m.SemaphoreColor = LastLevel();
  m.Clr2 = GetColor2ByMirelCoeff(CellCode(coeff2));
  m.Clr1 = GetColor1ByMirelCoeff(CellCode(coeff1));
  m.Nosology = FOrgans.Text(row, 0);
  return m;
}

QString TResultsView::OrganStateText(int row) const {
  const std::optional<TOrganMatrix> m = OrganMatrix(row);
  // An empty string when the row opens no window.
  if (!m) return QString();
  return QString::fromStdString(
      GetText(m->MainColor, m->AdditionalColor, m->Clr2, m->Clr1, m->SemaphoreColor));
}
