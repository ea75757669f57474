// One row or one column of a sheet's grid, chained to its neighbours.
// A row owns its cells (chained by their next links); a column only points at
// the cell of the first row in that column and reaches the rest by below links.
#pragma once

#include <cstdint>

#include "controls/tavra/model/Cell.h"

class CAxisList {
public:
    enum Kind : int { kColumn = 0, kRow = 1 };
    // Set when a dotted line crosses the line under the item.
    static constexpr int kFlagDottedCrossing = 0x40;

    int kind;
    double size;          // points, from the template
    int pixelSize = 0;    // at the current scale
    int pixelStart = 0;   // at the current scale
    int index = 0;        // position in its axis from 0
    int cellCount = 0;    // a row: the number of cells it owns
    int flags = 0;
    CAxisList* prev = nullptr;
    CAxisList* next = nullptr;
    CCell* firstCell = nullptr;

    // A row makes cellCount empty cells (none when memory runs out); a column
    // takes firstCell as its link into the first row.
    CAxisList(int kind, double size, int cellCount, CCell* firstCell = nullptr);
    ~CAxisList();
    CAxisList(const CAxisList&) = delete;
    CAxisList& operator=(const CAxisList&) = delete;

    bool IsRow() const { return kind == kRow; }

    // The n-th cell: along next links for a row, below links for a column; null when out of range.
    CCell* CellAt(int n) const;
    // The row's cells point to the next row's cells (to null without one);
    // refused when the cell counts differ.
    bool LinkBelow(CAxisList* nextRow);
    // Size and pixel fields (copySize) and count cells, every field but the
    // links (copyCells), from another item. A negative count means up to the
    // end of either item.
    void CopyFrom(const CAxisList& source, bool copySize, bool copyCells,
                  int firstDest, int firstSource, int count);
    // Size and pixel fields to 0 (resetSize) and count cells to empty (clearCells).
    void ClearCells(bool resetSize, bool clearCells, int first, int count);
    // Frees the texts of count cells.
    void ClearTexts(int first, int count);
    // Every identifier holding at least three '#' among count cells from first
    // (negative: to the end) gets n as its row-number field.
    void NumberIdentifiers(int n, int first = 0, int count = -1);
    // Copies one side of count cells of source onto this item (see the source file
    // for the side and mode rules).
    void CopySides(const CAxisList& source, int sourceSide, int destSide, int mode,
                   bool clearSource, int firstDest, int firstSource, int count);
    // Empties the top side (side 2) or the bottom side (any other value) of count cells.
    void ClearSide(int side, int first, int count);
    // Turns replication dividers into no line on one outer side of a block.
    void ResetDividers(int side, int first, int count);
    // A row: the heaviest weight among the top (side 2) or bottom sides of count cells; 0 for a column.
    int MaxSideWeight(int side, int first, int count) const;

    // Identifier with its row-number field replaced; at most kMaxIdentifier characters.
    static constexpr size_t kMaxIdentifier = 95;
    static bool HasRowNumberField(const std::string& identifier);
    static std::string NumberIdentifier(const std::string& identifier, int n);

private:
    // The cell that follows c in this item's direction.
    CCell* Step(const CCell* c) const { return kind == kRow ? c->next : c->below; }
    // Number of cells available from first on, limited by count (negative = all).
    int Span(int first, int count) const;
    void FreeCells();
};
