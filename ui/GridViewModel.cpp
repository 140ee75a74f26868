#include "ui/GridViewModel.h"

TGridViewModel::TGridViewModel(QObject *parent) : QAbstractTableModel(parent) {}

void TGridViewModel::SetGrid(TGridView grid) {
  beginResetModel();
  FGrid = std::move(grid);
  endResetModel();
}

void TGridViewModel::Repaint() {
  if (rowCount() > 0 && columnCount() > 0)
    Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

int TGridViewModel::rowCount(const QModelIndex &parent) const {
  if (parent.isValid()) return 0;
  return FHeaderRow ? std::max(0, FGrid.RowCount() - 1) : FGrid.RowCount();
}

int TGridViewModel::columnCount(const QModelIndex &parent) const {
  if (parent.isValid()) return 0;
  return FColumnLimit > 0 ? std::min(FColumnLimit, FGrid.ColCount()) : FGrid.ColCount();
}

QVariant TGridViewModel::data(const QModelIndex &index, int role) const {
  if (!index.isValid()) return QVariant();
  const int row = GridRow(index.row());
  const int col = index.column();
  if (!FLook) {
    if (role == Qt::DisplayRole) return QString::fromStdString(FGrid.Cell(row, col));
    return QVariant();
  }
  switch (role) {
    case Qt::DisplayRole: return FLook(FGrid, row, col).text;
    case Qt::BackgroundRole: {
      const TGridCellLook look = FLook(FGrid, row, col);
      return look.background ? QVariant(*look.background) : QVariant();
    }
    case Qt::ForegroundRole: {
      const TGridCellLook look = FLook(FGrid, row, col);
      return look.foreground ? QVariant(*look.foreground) : QVariant();
    }
    case Qt::FontRole: {
      if (!FLook(FGrid, row, col).bold) return QVariant();
      QFont font;
      font.setBold(true);
      return font;
    }
    case Qt::TextAlignmentRole: return int(FLook(FGrid, row, col).alignment);
    default: return QVariant();
  }
}

QVariant TGridViewModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return QVariant();
  if (orientation == Qt::Horizontal && FHeaderRow) return QString::fromStdString(FGrid.Cell(0, section));
  return QString::number(section);
}
