/*
 * Keeps its rows as vectors of texts, each FColCount long. SetColCount resizes every row and
 * SetRowCount pads new rows to the current width, so the grid stays rectangular when the writable
 * Cell grows it.
 */
#include "engine/StringGrid.h"

void TStringGrid::SetRowCount(int rows)
{
    FRows.resize(rows < 0 ? 0 : rows, std::vector<std::string>(FColCount));
}

void TStringGrid::SetColCount(int cols)
{
    FColCount = cols < 0 ? 0 : cols;
    for (auto &r : FRows)
        r.resize(FColCount);
}

std::string &TStringGrid::Cell(int col, int row)
{
    if (col >= FColCount)
        SetColCount(col + 1);
    if (row >= RowCount())
        SetRowCount(row + 1);
    return FRows[row][col];
}

std::string TStringGrid::Cell(int col, int row) const
{
    if (row < 0 || row >= RowCount() || col < 0 || col >= FColCount)
        return std::string();
    return FRows[row][col];
}
