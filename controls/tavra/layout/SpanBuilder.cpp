/*
 * Keeps spare rows in a linked chain for reuse. Recycle appends rows taken out of an axis, Take
 * hands out the oldest or makes a new one, and the destructor frees those still in the chain.
 */
#include "controls/tavra/layout/SpanBuilder.h"

#include <new>

CSpanBuilder::CSpanBuilder(int cellsPerRow) : cellsPerRow_(cellsPerRow > 0 ? cellsPerRow : 0) {}

CSpanBuilder::~CSpanBuilder() { CAxisSizes::FreeChain(first_); }

bool CSpanBuilder::Recycle(CAxisSizes& axis, CAxisList* from, CAxisList* to) {
    // Take hands out pooled rows without looking at them, so only rows of the right width may
    // enter.
    if (axis.Kind() != CAxisList::kRow || axis.CellsPerRow() != cellsPerRow_) return false;
    CAxisList* chain = axis.RemoveRange(from, to, false);
    if (!chain) return true;
    chain->prev = last_;
    if (last_) last_->next = chain; else first_ = chain;
    for (CAxisList* row = chain; row; row = row->next) {
        ++count_;
        last_ = row;
    }
    return true;
}

CAxisList* CSpanBuilder::Take() {
    if (CAxisList* row = first_) {
        first_ = row->next;
        if (first_) first_->prev = nullptr; else last_ = nullptr;
        --count_;
        // Fully unlinked, the row now belongs to the caller.
        row->prev = row->next = nullptr;
        row->LinkBelow(nullptr);  // its cells still pointed at the next pooled row
        return row;
    }
    CAxisList* row = new (std::nothrow) CAxisList(CAxisList::kRow, 0, cellsPerRow_);
    if (row && row->cellCount != cellsPerRow_) {
        delete row;  // its cells could not be made
        return nullptr;
    }
    return row;
}
