/*
 * Stores a table of texts as a vector of rows, with FColCount as the length every row is kept at.
 * Changing the column count resizes each existing row, and new rows are created at that width, so
 * Cell and SetCell can index any row up to FColCount. SetCell grows the table on demand, and Reset
 * rebuilds it from scratch.
 */
#include "engine/GridView.h"

#include <stdexcept>

namespace {
const std::string kEmpty;
}

void TGridView::SetColCount(int count) {
  if (count < 0) throw std::invalid_argument("TGridView: negative column count");
  FColCount = count;
  for (auto &row : FRows) row.resize(static_cast<size_t>(count));
}

void TGridView::SetRowCount(int count) {
  if (count < 0) throw std::invalid_argument("TGridView: negative row count");
  FRows.resize(static_cast<size_t>(count), std::vector<std::string>(static_cast<size_t>(FColCount)));
}

void TGridView::SetCell(int row, int col, std::string text) {
  if (row < 0 || col < 0) throw std::invalid_argument("TGridView: negative cell index");
  // Columns are widened before rows are added, so rows created by SetRowCount already have the new
  // width.
  if (col >= FColCount) SetColCount(col + 1);
  if (row >= RowCount()) SetRowCount(row + 1);
  FRows[static_cast<size_t>(row)][static_cast<size_t>(col)] = std::move(text);
}

const std::string &TGridView::Cell(int row, int col) const {
  // A static empty string lets reads outside the table return a reference without a cell to point
  // at.
  if (row < 0 || col < 0 || row >= RowCount() || col >= FColCount) return kEmpty;
  return FRows[static_cast<size_t>(row)][static_cast<size_t>(col)];
}

void TGridView::Clear() {
  FRows.clear();
  FColCount = 0;
}

void TGridView::Reset(int rowCount, int colCount) {
  Clear();
  SetColCount(colCount);
  SetRowCount(rowCount);
}
