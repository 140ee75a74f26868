// The rows of one statement as plain values: column names and one QVariantList per row.
#pragma once

#include <QString>
#include <QVariant>
#include <QVector>

struct TDbColumn {
  QString name;  // the column's alias as the statement names it (upper case unless quoted)
  bool isBlob = false;
  bool isText = false;  // a character column or a text blob
};

struct TDbRows {
  QVector<TDbColumn> columns;
  QVector<QVariantList> rows;

  // Index of the column of that name (case-insensitive), -1 when there is none.
  int ColumnIndex(const QString &name) const {
    for (int i = 0; i < columns.size(); ++i)
      if (columns[i].name.compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
  }
  // The value of a named column of a row; an invalid QVariant for an unknown column or row.
  QVariant Value(int row, const QString &name) const {
    const int c = ColumnIndex(name);
    if (c < 0 || row < 0 || row >= rows.size()) return QVariant();
    return rows[row][c];
  }
  int RowCount() const { return rows.size(); }
};
