/*
 * Keeps a doubly linked chain of rows or columns that owns its items, and holds the count, the
 * indexes and, for rows, the below links of the cells in step on each insert and removal. Items
 * enter through Insert, which checks everything before it changes a link, and leave through
 * RemoveRange, which frees the piece it cuts out or hands it to the caller. Columns only borrow
 * the cells of the first row, and neither path sets those links, so LinkColumns has to run again
 * after such a change.
 */
#include "controls/tavra/model/AxisSizes.h"

#include <new>

// Any kind other than kRow makes a column axis. cellsPerRow_ is computed from kind_, which works
// because kind_ is declared first in the class.
CAxisSizes::CAxisSizes(int kind, int cellsPerRow)
    : kind_(kind == CAxisList::kRow ? CAxisList::kRow : CAxisList::kColumn),
      cellsPerRow_(kind_ == CAxisList::kRow && cellsPerRow > 0 ? cellsPerRow : 0) {}

CAxisSizes::~CAxisSizes() { Clear(); }

CAxisList* CAxisSizes::ItemAt(int index) const {
    if (index < 0 || index >= count_) return nullptr;
    CAxisList* it = first_;
    while (it && index-- > 0) it = it->next;
    return it;
}

bool CAxisSizes::Owns(const CAxisList* item) const {
    for (const CAxisList* it = first_; it; it = it->next)
        if (it == item) return true;
    return false;
}

namespace {
thread_local long long renumbered = 0;
}  // namespace

long long CAxisSizes::RenumberedItems() { return renumbered; }

void CAxisSizes::Renumber(CAxisList* from) {
    // Items ahead of from keep their numbers: after a predecessor with index 4, from becomes 5. A
    // null from, as after removing the tail, changes nothing.
    int i = from && from->prev ? from->prev->index + 1 : 0;
    for (CAxisList* it = from; it; it = it->next) {
        it->index = i++;
        ++renumbered;
    }
}

CAxisList* CAxisSizes::AppendRow(CAxisList* before, double size) {
    if (kind_ != CAxisList::kRow) return nullptr;
    CAxisList* item = new (std::nothrow) CAxisList(CAxisList::kRow, size, cellsPerRow_);
    if (!item) return nullptr;
    if (!Insert(before, item)) {
        delete item;  // out of memory for its cells, or a foreign "before"
        return nullptr;
    }
    return item;
}

CAxisList* CAxisSizes::AppendColumn(CAxisList* before, double size) {
    if (kind_ != CAxisList::kColumn) return nullptr;
    CAxisList* item = new (std::nothrow) CAxisList(CAxisList::kColumn, size, 0);
    if (!item) return nullptr;
    if (!Insert(before, item)) {
        delete item;
        return nullptr;
    }
    return item;
}

bool CAxisSizes::Insert(CAxisList* before, CAxisList* item) {
    if (!item || item->kind != kind_) return false;
    if (kind_ == CAxisList::kRow && item->cellCount != cellsPerRow_) return false;
    if (before && !Owns(before)) return false;

    CAxisList* after = before ? before->prev : last_;
    item->prev = after;
    item->next = before;
    if (after) after->next = item; else first_ = item;
    if (before) before->prev = item; else last_ = item;
    ++count_;
    Renumber(item);
    // Both neighbours passed the same cell count check, so LinkBelow has no reason to refuse. With
    // a null before, the new last row's below links become null.
    if (kind_ == CAxisList::kRow) {
        if (after) after->LinkBelow(item);
        item->LinkBelow(before);
    }
    return true;
}

bool CAxisSizes::LinkColumns(CAxisList* firstRow) {
    if (kind_ != CAxisList::kColumn) return false;
    if (firstRow && (firstRow->kind != CAxisList::kRow || firstRow->cellCount != count_)) return false;
    CCell* c = firstRow ? firstRow->firstCell : nullptr;
    for (CAxisList* col = first_; col; col = col->next) {
        col->firstCell = c;
        if (c) c = c->next;
    }
    return true;
}

CAxisList* CAxisSizes::RemoveRange(CAxisList* from, CAxisList* to, bool freeItems) {
    if (!from || from == to || !Owns(from)) return nullptr;
    // "to" must follow "from" in this axis.
    if (to) {
        bool found = false;
        for (CAxisList* it = from->next; it; it = it->next)
            if (it == to) { found = true; break; }
        if (!found) return nullptr;
    }
    CAxisList* before = from->prev;
    CAxisList* lastRemoved = to ? to->prev : last_;
    int removed = 0;
    // Counted while the chain is intact; once lastRemoved->next is null this walk would never meet
    // a non-null to.
    for (CAxisList* it = from; it != to; it = it->next) ++removed;

    if (before) before->next = to; else first_ = to;
    if (to) to->prev = before; else last_ = before;
    count_ -= removed;
    from->prev = nullptr;
    lastRemoved->next = nullptr;

    // The row above the gap is joined to the row below it, and the detached rows stop pointing at
    // cells that stay in the axis.
    if (kind_ == CAxisList::kRow) {
        if (before) before->LinkBelow(to);
        lastRemoved->LinkBelow(nullptr);
    }
    Renumber(to);
    if (freeItems) {
        FreeChain(from);
        return nullptr;
    }
    return from;
}

void CAxisSizes::FreeChain(CAxisList* chain) {
    while (chain) {
        CAxisList* n = chain->next;
        delete chain;
        chain = n;
    }
}

void CAxisSizes::Clear() {
    if (first_) RemoveRange(first_, nullptr, true);
    first_ = last_ = nullptr;
    count_ = 0;
}

void CAxisSizes::MarkReplicationDividers(CAxisList* item, int firstCell, int count, bool onUpper) {
    if (!item) return;
    CCell* c = item->CellAt(firstCell);
    for (int i = 0; (count < 0 || i < count) && c; ++i) {
        // A row item pairs each cell with the one below; a column item with its right neighbour.
        CCell* other = item->IsRow() ? c->below : c->next;
        if (!other) break;
        int mySide = item->IsRow() ? kSideBottom : kSideRight;
        int otherSide = item->IsRow() ? kSideTop : kSideLeft;
        // Only a merged pair with no line between them gets the divider. Its style is not
        // kLineNone, so it splits the pair for later tests of merged regions; the side's colour is
        // kept.
        if (c->IsMerged() && other->IsMerged() && !c->HasLine(mySide) && !other->HasLine(otherSide)) {
            CCell* target = onUpper ? c : other;
            int side = onUpper ? mySide : otherSide;
            target->SetLine(side, kLineReplicationDivider, target->LineColor(side));
        }
        c = item->IsRow() ? c->next : c->below;
    }
}
