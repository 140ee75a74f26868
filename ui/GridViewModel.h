// TGridViewModel: a plain table of the engine (TGridView) as a Qt table model, for grids of any size
// (a signal of 65536 columns is one row of texts, no widget per cell). How a cell is drawn comes from
// a look function; without one a cell shows its text.
#pragma once

#include "engine/GridView.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QFont>
#include <functional>
#include <optional>

// How one cell is drawn.
struct TGridCellLook {
  QString text;
  std::optional<QColor> background;
  std::optional<QColor> foreground;
  bool bold = false;
  Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
};

class TGridViewModel : public QAbstractTableModel {
  Q_OBJECT
public:
  using TLook = std::function<TGridCellLook(const TGridView &grid, int row, int col)>;

  explicit TGridViewModel(QObject *parent = nullptr);

  void SetLook(TLook look) { FLook = std::move(look); }
  // Row 0 of the grid gives the horizontal header's labels (a spectrum grid's frequencies) instead of a row.
  void SetHeaderRow(bool rowZeroIsHeader) { FHeaderRow = rowZeroIsHeader; }
  // Only the first `columns` columns are shown (0: all of the grid).
  void SetColumnLimit(int columns) { FColumnLimit = columns; }
  // Replaces the table (the model is reset).
  void SetGrid(TGridView grid);
  const TGridView &Grid() const { return FGrid; }
  // The grid's row of a model row.
  int GridRow(int modelRow) const { return FHeaderRow ? modelRow + 1 : modelRow; }
  // Every cell is drawn again (a look that reads other controls changed).
  void Repaint();

  int rowCount(const QModelIndex &parent = QModelIndex()) const override;
  int columnCount(const QModelIndex &parent = QModelIndex()) const override;
  QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
  TGridView FGrid;
  TLook FLook;
  bool FHeaderRow = false;
  int FColumnLimit = 0;
};
