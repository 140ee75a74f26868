// TNoslFreqModel: the engineering window's frequency table (every frequency of every knowledge entry with
// its counts) as a Qt table model, sorted by frequency or by name.
#pragma once

#include "engine/nosology.h"

#include <QAbstractTableModel>
#include <vector>

class TNoslFreqModel : public QAbstractTableModel {
  Q_OBJECT
public:
  enum class TSort { Frequency, Name };

  explicit TNoslFreqModel(QObject *parent = nullptr);

  // Empties the table and fills it again (in the order of the current sort).
  void SetRows(std::vector<TNoslFreqRow> rows);
  void SetSort(TSort sort);
  TSort Sort() const { return FSort; }
  const std::vector<TNoslFreqRow> &Rows() const { return FRows; }

  // Columns "Нозология", "f", "Теор", "Выпало", "Теор(вес)", "Практ(вес)".
  int rowCount(const QModelIndex &parent = QModelIndex()) const override;
  int columnCount(const QModelIndex &parent = QModelIndex()) const override;
  QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
  void Order();
  std::vector<TNoslFreqRow> FRows;
  TSort FSort = TSort::Frequency;
};
