// TSignalModel: the engineering window's signal grid ("Сигнал") as a Qt table model: one row per
// measurement, sample n in column n. It shows either the engine's table of a loaded file (the signal in
// row 0, the other rows empty) or a recorded series itself, whose samples are written out only when a
// cell is drawn (a long series is not turned into millions of texts).
#pragma once

#include "engine/AnalysisTypes.h"
#include "engine/GridView.h"

#include <QAbstractTableModel>

class TSignalModel : public QAbstractTableModel {
  Q_OBJECT
public:
  explicit TSignalModel(QObject *parent = nullptr);

  // The engine's table (the model is reset).
  void SetGrid(TGridView grid);
  // A recorded series (the model is reset).
  void SetSignals(TSignalArrays signalList);

  int rowCount(const QModelIndex &parent = QModelIndex()) const override;
  int columnCount(const QModelIndex &parent = QModelIndex()) const override;
  QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
  TGridView FGrid;
  TSignalArrays FSignals;
  bool FFromSignals = false;
};
