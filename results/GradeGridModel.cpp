/*
 * Holds one results grid as rows of stored cell texts and answers Qt's item roles by passing each
 * cell through the rules of CellRules. SetRows converts every value once with RawCellText, while
 * Text, Look and the roles are derived again on every request. On the single organ grid the
 * columns are remapped: dataset fields 0, 1 and 2 sit in grid columns 0, 1 and 3, and columns 2
 * and 4 each show one line of a pane text per row. The panes are set by SetPanes, which has to
 * follow SetRows because SetRows clears them.
 */
#include "results/GradeGridModel.h"

#include "results/ResultTexts.h"

#include <QBrush>
#include <QFont>

TGradeGridModel::TGradeGridModel(TGridKind kind, QObject *parent)
    : QAbstractTableModel(parent), FKind(kind) {}

void TGradeGridModel::SetRows(const TDbRows &rows, const QStringList &captions, bool trend) {
  beginResetModel();
  FTrend = trend;
  FCaptions = captions;
  // The field count is kept apart from the rows so columnCount still holds when the dataset has no
  // rows.
  FFields = rows.columns.size();
  FRows.clear();
  FRows.reserve(rows.RowCount());
  for (const QVariantList &row : rows.rows) {
    QStringList texts;
    texts.reserve(row.size());
    for (const QVariant &v : row) texts << RawCellText(v);
    FRows << texts;
  }
  // The panes describe the previous rows, so a new row set drops them.
  FPane1.clear();
  FPane2.clear();
  endResetModel();
}

void TGradeGridModel::Clear() {
  beginResetModel();
  FRows.clear();
  FFields = 0;
  FCaptions.clear();
  FPane1.clear();
  FPane2.clear();
  FTrend = false;
  endResetModel();
}

void TGradeGridModel::SetPanes(const QString &functional, const QString &energy) {
  // Only the single organ grid has panes, and unchanged texts emit nothing.
  if (FKind != TGridKind::SingleOrgans || (functional == FPane1 && energy == FPane2)) return;
  FPane1 = functional;
  FPane2 = energy;
  if (!FRows.isEmpty()) {
    // Only the two pane columns change, so views repaint just those.
    emit dataChanged(index(0, 2), index(FRows.size() - 1, 2));
    emit dataChanged(index(0, 4), index(FRows.size() - 1, 4));
  }
}

int TGradeGridModel::FieldOf(int column) const {
  // The other grids keep their fields in grid column order.
  if (FKind != TGridKind::SingleOrgans) return column;
  switch (column) {
    case 0: return 0;
    case 1: return 1;
    case 3: return 2;
    // Columns 2 and 4 are panes with no field behind them.
    default: return -1;
  }
}

QString TGradeGridModel::Raw(int row, int column) const {
  if (row < 0 || row >= FRows.size()) return QString();
  const int field = FieldOf(column);
  // A field beyond a row's length reads as empty rather than failing.
  return field >= 0 && field < FRows[row].size() ? FRows[row][field] : QString();
}

QString TGradeGridModel::Text(int row, int column) const {
  if (row < 0 || row >= FRows.size()) return QString();
  if (CellRoleOf(FKind, column) == TCellRole::Pane) return PaneLine(column == 2 ? FPane1 : FPane2, row + 1);
  return CellDisplayText(FKind, FTrend, column, Raw(row, column));
}

TCellLook TGradeGridModel::Look(int row, int column) const {
  return CellLookOf(FKind, FTrend, column, Raw(row, column));
}

QString TGradeGridModel::Caption(int column) const {
  return column >= 0 && column < FCaptions.size() ? FCaptions[column] : QString();
}

int TGradeGridModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : FRows.size(); }

int TGradeGridModel::columnCount(const QModelIndex &parent) const {
  if (parent.isValid()) return 0;
  if (FKind == TGridKind::SingleOrgans) return 5;
  // The wider of fields and captions, so captions without data still give columns.
  return qMax(FFields, int(FCaptions.size()));
}

QVariant TGradeGridModel::data(const QModelIndex &index, int role) const {
  if (!index.isValid() || index.row() >= FRows.size()) return QVariant();
  const int row = index.row();
  const int column = index.column();
  const TCellRole cellRole = CellRoleOf(FKind, column);
  switch (role) {
    case Qt::DisplayRole: return Text(row, column);
    case RawTextRole: return Raw(row, column);
    // The code comes from the displayed text, so a blanked grade gives -1.
    case CodeRole: return cellRole == TCellRole::Grade ? CellCode(Text(row, column)) : -1;
    case CellRoleRole: return int(cellRole);
    case DominantRole: return Look(row, column).dominant;
    case FillRole: {
      const TCellLook look = Look(row, column);
      return look.fill ? QVariant(*look.fill) : QVariant();
    }
    case Qt::BackgroundRole: {
      // Name cells are grey and pane cells white, whatever the grade rules would give.
      if (cellRole == TCellRole::Name) return QBrush(ResultColours::NameColumn);
      if (cellRole == TCellRole::Pane) return QBrush(Qt::white);
      const TCellLook look = Look(row, column);
      return look.fill ? QBrush(*look.fill) : QBrush(Qt::white);
    }
    case Qt::ForegroundRole:
      return QBrush(cellRole == TCellRole::Pane ? ResultColours::PaneText : QColor(Qt::black));
    case Qt::FontRole: {
      // Returning no font keeps the view's default for every cell that is not dominant.
      if (!Look(row, column).dominant) return QVariant();
      QFont font;
      font.setBold(true);
      font.setItalic(true);
      font.setPointSize(14);
      return font;
    }
    case Qt::TextAlignmentRole:
      return cellRole == TCellRole::Grade ? int(Qt::AlignCenter) : int(Qt::AlignLeft | Qt::AlignVCenter);
    default: return QVariant();
  }
}

QVariant TGradeGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal) return QVariant();
  switch (role) {
    // Captions are stored with CR LF and shown in the header with plain line breaks.
    case Qt::DisplayRole: return Caption(section).replace(QLatin1String("\r\n"), QLatin1String("\n"));
    case CaptionRole: return Caption(section);
    case Qt::TextAlignmentRole: return int(Qt::AlignCenter);
    case Qt::FontRole: {
      QFont font;
      font.setBold(true);
      font.setPointSize(10);
      return font;
    }
    default: return QVariant();
  }
}

Qt::ItemFlags TGradeGridModel::flags(const QModelIndex &index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  // Cells can be selected but never edited.
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}
