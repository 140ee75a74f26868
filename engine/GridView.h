// A plain table of texts that the engine fills and a window copies into its grid.
#pragma once

#include <string>
#include <vector>

class TGridView {
public:
  int ColCount() const { return FColCount; }
  int RowCount() const { return static_cast<int>(FRows.size()); }
  // Sets the column count of every row (existing rows are cut or padded with empty texts).
  void SetColCount(int count);
  // Sets the row count (new rows have ColCount() empty cells).
  void SetRowCount(int count);
  // Writes a cell, growing the table when row or col lies outside it.
  void SetCell(int row, int col, std::string text);
  // The text of a cell; an empty text outside the table.
  const std::string &Cell(int row, int col) const;
  const std::vector<std::vector<std::string>> &Rows() const { return FRows; }
  void Clear();
  // Empties the table and gives it rowCount rows of colCount empty cells.
  void Reset(int rowCount, int colCount);

private:
  int FColCount = 0;
  std::vector<std::vector<std::string>> FRows;
};
