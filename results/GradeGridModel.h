// TGradeGridModel: one grid of the results window over the rows of its dataset (qSUser, qSRUser,
// qMLUser, qMRUser, qMFUser): displayed texts, colours, fonts and captions by the cell rules.
#pragma once

#include "results/CellRules.h"
#include "store/DbRows.h"

#include <QAbstractTableModel>
#include <QStringList>

class TGradeGridModel : public QAbstractTableModel {
  Q_OBJECT
public:
  // Roles beyond Qt's: what the dataset holds, and what the rules make of it.
  enum TRole {
    RawTextRole = Qt::UserRole + 1,  // the stored value's text (empty for NULL)
    CodeRole,                        // grade code of the displayed text, -1 for none
    FillRole,                        // the grade colour (QColor) of a coloured cell, else invalid
    CellRoleRole,                    // TCellRole of the column (int)
    DominantRole,                    // bool: a trend count of 60 % or more
    CaptionRole                      // header: the caption as stored (CR LF between its lines)
  };

  explicit TGradeGridModel(TGridKind kind, QObject *parent = nullptr);

  TGridKind Kind() const { return FKind; }
  bool Trend() const { return FTrend; }
  // The dataset's rows (columns in field order) with the captions of the grid's columns. For the
  // single organ grid the fields are NAME_NOSOL, KOEF1, KOEF2 and the grid has five columns (the
  // two panes between and after the grades).
  void SetRows(const TDbRows &rows, const QStringList &captions, bool trend);
  void Clear();
  bool IsEmpty() const { return FRows.isEmpty(); }

  // The single organ grid's panes: line k of each text in grid row k (the header row is row 0).
  void SetPanes(const QString &functional, const QString &energy);
  QString FunctionalPane() const { return FPane1; }
  QString EnergyPane() const { return FPane2; }

  QString Raw(int row, int column) const;   // stored text of a cell ("" for a pane)
  QString Text(int row, int column) const;  // displayed text
  TCellLook Look(int row, int column) const;
  QString Caption(int column) const;
  QStringList Captions() const { return FCaptions; }

  int rowCount(const QModelIndex &parent = QModelIndex()) const override;
  int columnCount(const QModelIndex &parent = QModelIndex()) const override;
  QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
  int FieldOf(int column) const;  // the dataset column of a grid column, -1 for a pane

  TGridKind FKind;
  bool FTrend = false;
  QVector<QStringList> FRows;  // stored texts by dataset column
  int FFields = 0;
  QStringList FCaptions;
  QString FPane1;
  QString FPane2;
};
