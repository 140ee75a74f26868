// A plain grid of texts, the engine's form of every grid view; windows copy it into widgets.
#pragma once

#include <string>
#include <vector>

class TStringGrid
{
public:
    int RowCount() const { return static_cast<int>(FRows.size()); }
    int ColCount() const { return FColCount; }
    // Sets the size; cells inside the new size keep their text, new cells are empty.
    void SetRowCount(int rows);
    void SetColCount(int cols);
    // The cell of column col and row row (the grid grows to hold it).
    std::string &Cell(int col, int row);
    // The cell's text, or an empty text outside the grid.
    std::string Cell(int col, int row) const;
    const std::vector<std::string> &Row(int row) const { return FRows.at(row); }

private:
    std::vector<std::vector<std::string>> FRows;
    int FColCount = 0;
};
