/*
 * Presents either an engine grid or a recorded series as a flat table. Each setter resets the
 * model, empties the other source and sets FFromSignals, which every query reads to choose its
 * source.
 */
#include "ui/SignalModel.h"

TSignalModel::TSignalModel(QObject *parent) : QAbstractTableModel(parent) {}

void TSignalModel::SetGrid(TGridView grid) {
  beginResetModel();
  FGrid = std::move(grid);
  FSignals.clear();
  FFromSignals = false;
  endResetModel();
}

void TSignalModel::SetSignals(TSignalArrays signalList) {
  beginResetModel();
  FGrid.Clear();
  FSignals = std::move(signalList);
  FFromSignals = true;
  endResetModel();
}

int TSignalModel::rowCount(const QModelIndex &parent) const {
  if (parent.isValid()) return 0;
  return FFromSignals ? int(FSignals.size()) : FGrid.RowCount();
}

int TSignalModel::columnCount(const QModelIndex &parent) const {
  if (parent.isValid()) return 0;
  // An empty series has no columns; otherwise every row is assumed to hold kSamplesPerMeasurement
  // samples.
  if (FFromSignals) return FSignals.empty() ? 0 : kSamplesPerMeasurement;
  return FGrid.ColCount();
}

QVariant TSignalModel::data(const QModelIndex &index, int role) const {
  if (!index.isValid() || role != Qt::DisplayRole) return QVariant();
  // Samples are turned into text only here, one displayed cell at a time.
  if (FFromSignals) return QString::number(FSignals[size_t(index.row())][size_t(index.column())]);
  return QString::fromStdString(FGrid.Cell(index.row(), index.column()));
}

// Both orientations number their sections from 0.
QVariant TSignalModel::headerData(int section, Qt::Orientation, int role) const {
  return role == Qt::DisplayRole ? QVariant(QString::number(section)) : QVariant();
}
