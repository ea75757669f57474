// One axis of a sheet's grid: a chain of rows or of columns, numbered from 0.
// For a row axis every row has the same number of cells and each cell's below
// link points to the cell with the same index in the next row.
#pragma once

#include "controls/tavra/model/AxisList.h"

class CAxisSizes {
public:
    // kind: CAxisList::kRow or kColumn; cellsPerRow matters for a row axis.
    CAxisSizes(int kind, int cellsPerRow);
    ~CAxisSizes();
    CAxisSizes(const CAxisSizes&) = delete;
    CAxisSizes& operator=(const CAxisSizes&) = delete;

    int Kind() const { return kind_; }
    int CellsPerRow() const { return cellsPerRow_; }
    CAxisList* First() const { return first_; }
    CAxisList* Last() const { return last_; }
    int Count() const { return count_; }
    // The item with that index; null when out of range.
    CAxisList* ItemAt(int index) const;

    // A new row (refused on a column axis) or column (refused on a row axis)
    // inserted before "before" (at the end when null); null when refused or out of memory.
    CAxisList* AppendRow(CAxisList* before, double size);
    CAxisList* AppendColumn(CAxisList* before, double size);
    // Takes ownership of item and inserts it before "before" (at the end when
    // null); refused (false, item not taken) when the kind or cell count differs
    // or "before" is not an item of this axis.
    bool Insert(CAxisList* before, CAxisList* item);
    // A column axis: every column points at the cell of firstRow with its index;
    // refused when the column count and the row's cell count differ.
    bool LinkColumns(CAxisList* firstRow);
    // Unchains the items from "from" up to, not including, "to" (the end when
    // null). With freeItems they are deleted and null is returned; otherwise the
    // detached chain (its own prev/next links, the last next null) is returned
    // and belongs to the caller.
    CAxisList* RemoveRange(CAxisList* from, CAxisList* to, bool freeItems);
    void Clear();
    // Sets replication dividers between item and its next neighbour (see the source).
    void MarkReplicationDividers(CAxisList* item, int firstCell, int count, bool onUpper);

    // Deletes a chain returned by RemoveRange.
    static void FreeChain(CAxisList* chain);
    // Items renumbered so far by the axes of the calling thread. Renumbering is
    // what inserting and removing cost, so the count measures the work of laying
    // rows out (it must grow with the rows placed, not with their square).
    static long long RenumberedItems();

private:
    void Renumber(CAxisList* from);
    bool Owns(const CAxisList* item) const;

    int kind_;
    int cellsPerRow_;
    int count_ = 0;
    CAxisList* first_ = nullptr;
    CAxisList* last_ = nullptr;
};
