#include "controls/tavra/layout/SpanBuilder.h"

#include <new>

CSpanBuilder::CSpanBuilder(int cellsPerRow) : pool_(CAxisList::kRow, cellsPerRow) {}

bool CSpanBuilder::Recycle(CAxisSizes& axis, CAxisList* from, CAxisList* to) {
    if (axis.Kind() != CAxisList::kRow || axis.CellsPerRow() != pool_.CellsPerRow()) return false;
    CAxisList* chain = axis.RemoveRange(from, to, false);
    while (chain) {
        CAxisList* n = chain->next;
        chain->prev = chain->next = nullptr;
        pool_.Insert(nullptr, chain);  // same kind and cell count: cannot be refused
        chain = n;
    }
    return true;
}

CAxisList* CSpanBuilder::Take() {
    CAxisList* row = pool_.First();
    if (row) return pool_.RemoveRange(row, row->next, false);
    row = new (std::nothrow) CAxisList(CAxisList::kRow, 0, pool_.CellsPerRow());
    if (row && row->cellCount != pool_.CellsPerRow()) {
        delete row;  // its cells could not be made
        return nullptr;
    }
    return row;
}
