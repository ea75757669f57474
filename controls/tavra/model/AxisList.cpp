/*
 * Builds and edits the items of an axis: a row owns a chain of cells, while a column only points
 * at its first cell and runs down through the cells of the rows. The range methods share one
 * pattern: Span clamps the requested range to the cells that exist, CellAt finds the first, and
 * Step moves on along the item, so one loop can serve rows and columns. A count below zero
 * therefore means the rest of the item.
 */
#include "controls/tavra/model/AxisList.h"

#include <new>
#include <string>

// Any kind other than kRow becomes a column. Columns borrow firstCell_; rows ignore it and make
// their own cells.
CAxisList::CAxisList(int kind_, double size_, int cellCount_, CCell* firstCell_)
    : kind(kind_ == kRow ? kRow : kColumn), size(size_) {
    if (kind != kRow) {
        firstCell = firstCell_;
        return;
    }
    if (cellCount_ <= 0) return;
    // Out of memory: free what was made; the row has no cells.
    try {
        CCell* last = nullptr;
        for (int i = 0; i < cellCount_; ++i) {
            CCell* c = new CCell;
            // The chain is linked as it grows, so after a failed allocation FreeCells finds every
            // cell made so far.
            if (last) last->next = c; else firstCell = c;
            last = c;
        }
        cellCount = cellCount_;
    } catch (const std::bad_alloc&) {
        FreeCells();
    }
}

CAxisList::~CAxisList() {
    // Column cells belong to the rows, so deleting a column must leave them.
    if (kind == kRow) FreeCells();
}

void CAxisList::FreeCells() {
    CCell* c = firstCell;
    while (c) {
        CCell* n = c->next;
        delete c;
        c = n;
    }
    firstCell = nullptr;
    cellCount = 0;
}

CCell* CAxisList::CellAt(int n) const {
    if (n < 0) return nullptr;
    CCell* c = firstCell;
    while (c && n > 0) {
        c = Step(c);
        --n;
    }
    return c;
}

// For a row of ten cells, first 7 and count 5 give 3; a negative count gives 3 too, and a first of
// 12 gives 0.
int CAxisList::Span(int first, int count) const {
    if (first < 0) return 0;
    int available = 0;
    if (kind == kRow) {
        available = cellCount - first;
    } else {
        for (CCell* c = CellAt(first); c; c = c->below) ++available;
    }
    if (available < 0) available = 0;
    return (count < 0 || count > available) ? available : count;
}

bool CAxisList::LinkBelow(CAxisList* nextRow) {
    if (kind != kRow) return false;
    // Cells are paired one to one, so unequal rows are refused; a null row sets every below link
    // to null.
    if (nextRow && (nextRow->kind != kRow || nextRow->cellCount != cellCount)) return false;
    CCell* lower = nextRow ? nextRow->firstCell : nullptr;
    for (CCell* c = firstCell; c; c = c->next) {
        c->below = lower;
        if (lower) lower = lower->next;
    }
    return true;
}

void CAxisList::CopyFrom(const CAxisList& source, bool copySize, bool copyCells,
                         int firstDest, int firstSource, int count) {
    if (copySize) {
        size = source.size;
        pixelSize = source.pixelSize;
        pixelStart = source.pixelStart;
    }
    if (!copyCells) return;
    int n = Span(firstDest, count);
    int m = source.Span(firstSource, count);
    // The shorter of the two ranges decides, so neither item is run past its end.
    if (m < n) n = m;
    CCell* d = CellAt(firstDest);
    const CCell* s = source.CellAt(firstSource);
    for (int i = 0; i < n && d && s; ++i) {
        d->CopyContent(*s);
        d = Step(d);
        s = source.Step(s);
    }
}

void CAxisList::ClearCells(bool resetSize, bool clearCells, int first, int count) {
    if (resetSize) {
        size = 0;
        pixelSize = 0;
        pixelStart = 0;
    }
    if (!clearCells) return;
    int n = Span(first, count);
    CCell* c = CellAt(first);
    for (int i = 0; i < n && c; ++i, c = Step(c)) c->Clear();
}

void CAxisList::ClearTexts(int first, int count) {
    int n = Span(first, count);
    CCell* c = CellAt(first);
    for (int i = 0; i < n && c; ++i, c = Step(c)) {
        c->text.clear();
        // Clearing alone may keep the buffer; the request to shrink lets it be released.
        c->text.shrink_to_fit();
    }
}

bool CAxisList::HasRowNumberField(const std::string& identifier) {
    int hashes = 0;
    for (char ch : identifier)
        if (ch == '#' && ++hashes >= 3) return true;
    return false;
}

std::string CAxisList::NumberIdentifier(const std::string& identifier, int n) {
    // The field lies between the third '#' and the fourth one (or the end).
    size_t pos = 0;
    for (int i = 0; i < 3; ++i) {
        pos = identifier.find('#', pos);
        if (pos == std::string::npos) return identifier;
        ++pos;
    }
    size_t end = identifier.find('#', pos);
    // With n = 12, a#b#c#7#d becomes a#b#c#12#d: the text before the field and from the fourth
    // mark on is kept.
    std::string out = identifier.substr(0, pos) + std::to_string(n);
    if (end != std::string::npos) out += identifier.substr(end);
    if (out.size() > kMaxIdentifier) out.resize(kMaxIdentifier);
    return out;
}

void CAxisList::NumberIdentifiers(int n, int first, int count) {
    const int span = Span(first, count);
    CCell* c = CellAt(first);
    for (int i = 0; i < span && c; ++i, c = Step(c))
        if (HasRowNumberField(c->identifier)) c->identifier = NumberIdentifier(c->identifier, n);
}

// Copies lines and dots between sides. Mode 1 copies only where the source style number is higher,
// -1 only where it is lower, any other mode on every cell: over a 2, a source of 1 is refused by
// mode 1 and taken by -1. With clearSource the source line goes even where nothing was copied.
void CAxisList::CopySides(const CAxisList& source, int sourceSide, int destSide, int mode,
                          bool clearSource, int firstDest, int firstSource, int count) {
    if (sourceSide < kSideLeft || sourceSide > kSideBottom) return;
    // The destination stays on the same axis as the source side.
    int dside;
    if (sourceSide == kSideTop || sourceSide == kSideBottom)
        dside = destSide == kSideTop ? kSideTop : kSideBottom;
    else
        dside = destSide != kSideLeft ? kSideRight : kSideLeft;

    int n = Span(firstDest, count);
    int m = source.Span(firstSource, count);
    if (m < n) n = m;
    CCell* d = CellAt(firstDest);
    CCell* s = source.CellAt(firstSource);
    for (int i = 0; i < n && d && s; ++i, d = Step(d), s = source.Step(s)) {
        int style = s->LineStyle(sourceSide);
        int color = s->LineColor(sourceSide);
        int dots = s->Dotted(sourceSide);
        // A divider of colour 0 is a placeholder: it travels as no line.
        if (style == kLineReplicationDivider && color == 0) {
            // As style 0 it erases the destination line in mode 0, but cannot replace an existing
            // line in mode 1.
            style = 0;
            dots = 0;
        }
        int current = d->LineStyle(dside);
        bool copy = mode == 1 ? style > current : mode == -1 ? style < current : true;
        if (copy) {
            d->SetLine(dside, style, color);
            d->SetDotted(dside, dots);
        }
        // Moving a side onto itself keeps it.
        if (clearSource && !(s == d && dside == sourceSide)) s->ClearLine(sourceSide);
    }
}

void CAxisList::ClearSide(int side, int first, int count) {
    int s = side == kSideTop ? kSideTop : kSideBottom;
    int n = Span(first, count);
    CCell* c = CellAt(first);
    for (int i = 0; i < n && c; ++i, c = Step(c)) c->ClearLine(s);
}

namespace {
void ResetDivider(CCell* c, int side) {
    if (c && c->LineStyle(side) == kLineReplicationDivider) c->ClearLine(side);
}
}  // namespace

void CAxisList::ResetDividers(int side, int first, int count) {
    int n = Span(first, count);
    if (n <= 0) return;
    CCell* c = CellAt(first);
    // Sides across the item are reset on every cell; sides along it only at the ends.
    bool across = kind == kRow ? (side == kSideTop || side == kSideBottom)
                               : (side == kSideLeft || side == kSideRight);
    if (across) {
        for (int i = 0; i < n && c; ++i, c = Step(c)) ResetDivider(c, side);
        return;
    }
    // For a row with first 2 and count 3, the right side is reset on cell 4 alone, the left side
    // on cell 2.
    if (side == kSideLeft || side == kSideTop) {
        ResetDivider(c, side);
    } else {
        ResetDivider(CellAt(first + n - 1), side);
    }
}

// Compares by StyleWeight, not by style number as CopySides does; columns and empty ranges give 0.
int CAxisList::MaxSideWeight(int side, int first, int count) const {
    if (kind != kRow) return 0;
    int s = side == kSideTop ? kSideTop : kSideBottom;
    int n = Span(first, count);
    int best = 0;
    const CCell* c = CellAt(first);
    for (int i = 0; i < n && c; ++i, c = Step(c)) {
        int w = CCell::StyleWeight(c->LineStyle(s));
        if (w > best) best = w;
    }
    return best;
}
