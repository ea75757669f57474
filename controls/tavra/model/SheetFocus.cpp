// Focus moves, hit tests and scrolling of a sheet.
#include "controls/tavra/model/SheetFocus.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <functional>
#include <vector>

#include "controls/tavra/model/Sheet.h"

bool TagFilterPasses(const CCell& cell, int32_t mask, int32_t value) {
    return cell.IsDynamic() && (cell.IsEditable() || (cell.tag & mask) == value);
}

// Runs once over both strings. Mask "A*C1" on "ABC1" takes A, finds C at 2, goes on at 3 and
// matches 1; on "ABCC1" it stops at the first C and fails, as another C follows.
bool IdentifierMaskMatches(std::string_view mask, std::string_view id) {
    // Past this test neither string is empty, and the two checks ending the loop keep i and j in
    // range for the next round.
    if (mask.empty() || id.empty()) return mask.empty() && id.empty();
    size_t i = 0, j = 0;
    for (;;) {
        if (mask[i] == '*') {
            if (i + 1 == mask.size()) return true;  // matches the rest
            size_t at = id.find(mask[i + 1], j);
            if (at == std::string_view::npos) return false;
            j = at + 1;
            i += 2;
        } else {
            if (j >= id.size() || id[j] != mask[i]) return false;
            ++i;
            ++j;
        }
        if (i == mask.size()) return j == id.size();
        // This also rules on a trailing '*': "AB*" matches "ABC" but not "AB", whose characters
        // run out before the '*' is reached.
        if (j == id.size()) return false;  // the mask goes on, so must the identifier
    }
}

namespace {

using Filter = std::function<bool(const CCell&)>;

// The higher of the two facing line styles counts, so a line set on one cell is enough to separate
// both. A null neighbour joins nothing.
bool Joined(const CCell* a, int sideA, const CCell* b, int sideB, bool places) {
    if (!a || !b) return false;
    int line = std::max(a->LineStyle(sideA), b->LineStyle(sideB));
    return (line == kLineNone && a->IsMerged() && b->IsMerged()) || (places && line == kLinePlaceDivider);
}

// The four steps move row, column and cell together and leave p untouched on failure, which the
// walks below rely on when they change rows or columns.
bool StepRight(CCellPos& p) {
    if (!p.column->next || !p.cell->next) return false;
    p.Set(p.row, p.column->next, p.cell->next);
    return true;
}
bool StepLeft(CCellPos& p) {
    if (!p.column->prev) return false;
    CCell* c = p.row->CellAt(p.column->prev->index);
    if (!c) return false;
    p.Set(p.row, p.column->prev, c);
    return true;
}
bool StepDown(CCellPos& p) {
    if (!p.row->next || !p.cell->below) return false;
    p.Set(p.row->next, p.column, p.cell->below);
    return true;
}
bool StepUp(CCellPos& p) {
    if (!p.row->prev) return false;
    CCell* c = p.row->prev->CellAt(p.column->index);
    if (!c) return false;
    p.Set(p.row->prev, p.column, c);
    return true;
}

// Neighbours inside the same region (character-place dividers join too).
bool JoinedRight(const CCellPos& p) { return Joined(p.cell, kSideRight, p.cell->next, kSideLeft, true); }
bool JoinedBelow(const CCellPos& p) { return Joined(p.cell, kSideBottom, p.cell->below, kSideTop, true); }
bool JoinedLeft(const CCellPos& p) {
    CCellPos q = p;
    return StepLeft(q) && Joined(q.cell, kSideRight, p.cell, kSideLeft, true);
}
bool JoinedAbove(const CCellPos& p) {
    CCellPos q = p;
    return StepUp(q) && Joined(q.cell, kSideBottom, p.cell, kSideTop, true);
}

// Goes up and left in turns until a whole round moves nothing, since a step left can open a new
// way up. Say row 2, column 3 is joined to its left neighbour only, and that one to the cell
// above: round one goes left, round two up, round three ends the loop.
CCellPos TopLeftOf(CCellPos p) {
    for (bool moved = true; moved;) {
        moved = false;
        while (JoinedAbove(p) && StepUp(p)) moved = true;
        while (JoinedLeft(p) && StepLeft(p)) moved = true;
    }
    return p;
}
CCellPos RightEdgeOf(CCellPos p) {
    while (JoinedRight(p) && StepRight(p)) {}
    return p;
}
CCellPos BottomEdgeOf(CCellPos p) {
    while (JoinedBelow(p) && StepDown(p)) {}
    return p;
}
CCellPos LeftEdgeOf(CCellPos p) {
    while (JoinedLeft(p) && StepLeft(p)) {}
    return p;
}
CCellPos TopEdgeOf(CCellPos p) {
    while (JoinedAbove(p) && StepUp(p)) {}
    return p;
}

// Walk orders.
bool NextRowMajor(CCellPos& p, CAxisList* firstColumn) {
    // At the end of a row the walk goes on in the first column of the next. If no cell is there, p
    // is left incomplete, so callers pass a copy.
    if (StepRight(p)) return true;
    if (!p.row->next || !firstColumn) return false;
    p.Set(p.row->next, firstColumn, p.row->next->firstCell);
    return p.cell != nullptr;
}
bool PrevRowMajor(CCellPos& p, CAxisList* lastColumn) {
    if (StepLeft(p)) return true;
    if (!p.row->prev || !lastColumn) return false;
    p.Set(p.row->prev, lastColumn, p.row->prev->CellAt(lastColumn->index));
    return p.cell != nullptr;
}
bool NextColumnMajor(CCellPos& p, CAxisList* firstRow) {
    if (StepDown(p)) return true;
    if (!p.column->next || !firstRow) return false;
    p.Set(firstRow, p.column->next, firstRow->CellAt(p.column->next->index));
    return p.cell != nullptr;
}
bool PrevColumnMajor(CCellPos& p, CAxisList* lastRow) {
    if (StepUp(p)) return true;
    if (!p.column->prev || !lastRow) return false;
    p.Set(lastRow, p.column->prev, lastRow->CellAt(p.column->prev->index));
    return p.cell != nullptr;
}

// One number that sorts in walk order: row 2, column 3 gives 131075. This holds while the column
// index is below 65536; the cast keeps row 40000 from overflowing int.
long long RowMajorKey(const CCellPos& p) { return (long long)p.row->index * 65536 + p.column->index; }
long long ColumnMajorKey(const CCellPos& p) { return (long long)p.column->index * 65536 + p.row->index; }

// Walks from start in one order to the first cell that passes, snapped to its
// region's top-left (which must pass too and lie beyond start in that order,
// so that a region is one stop and walks never turn back).
bool Search(CCellPos& pos, const std::function<bool(CCellPos&)>& step, bool forward, bool rowMajor,
            const Filter& pass) {
    const CCellPos start = pos;
    auto key = rowMajor ? RowMajorKey : ColumnMajorKey;
    const long long startKey = key(start);
    // Compared by region, so that a start inside a merged region does not find that same region
    // again.
    const CCell* startRegion = TopLeftOf(start).cell;
    CCellPos p = start;
    while (step(p)) {
        if (!pass(*p.cell)) continue;
        CCellPos tl = TopLeftOf(p);
        // The top-left cell decides for its region: an inner cell that passes is not enough.
        if (tl.cell == startRegion || !pass(*tl.cell)) continue;
        long long k = key(tl);
        // Going forward from row 1, column 2, the cell in column 3 may belong to a region that
        // starts in row 0. Its key 3 is below the start key 65538, so it is skipped; otherwise
        // repeated moves could circle.
        if (forward ? k <= startKey : k >= startKey) continue;
        pos = tl;
        return true;
    }
    return false;
}

// Pixel walk along an axis from start by d pixels: forward the item where the
// remainder turns negative (the last visible item one pixel wider, for its
// closing line); backward the item where it is no longer negative. Null when
// the walk leaves the axis.
CAxisList* WalkPixels(CAxisList* start, long long d, const CAxisList* lastVisible) {
    // With items of 10 pixels, d = 9 gives the start item, d = 10 the next, d = -1 and d = -10 the
    // one before, and d = -11 the one before that.
    CAxisList* item = start;
    if (!item) return nullptr;
    if (d >= 0) {
        for (; item; item = item->next) {
            d -= item->pixelSize + (item == lastVisible ? 1 : 0);
            if (d < 0) return item;
        }
        return nullptr;
    }
    while (d < 0) {
        item = item->prev;
        if (!item) return nullptr;
        d += item->pixelSize;
    }
    return item;
}

}  // namespace

CCellPos CSheet::SnapToRegion(const CCellPos& pos) const {
    return pos.IsIncomplete() ? pos : TopLeftOf(pos);
}

// Works on a copy and writes the selected position back on success only, so a failed move leaves
// it in place.
bool CSheet::Move(int selector, int code) {
    CCellPos* target = Position(selector);
    if (!target || target->IsIncomplete() || !firstRow || !firstColumn) return false;
    CCellPos pos = *target;
    auto editable = [](const CCell& c) { return c.IsDynamic() && c.IsEditable(); };
    auto dynamic = [](const CCell& c) { return c.IsDynamic(); };
    auto nextRow = [this](CCellPos& p) { return NextRowMajor(p, firstColumn); };
    auto prevRow = [this](CCellPos& p) { return PrevRowMajor(p, lastColumn); };
    auto nextCol = [this](CCellPos& p) { return NextColumnMajor(p, firstRow); };
    auto prevCol = [this](CCellPos& p) { return PrevColumnMajor(p, lastRow); };
    const CCellPos sheetStart = PositionAt(0, 0);
    bool ok = false;
    switch (code) {
    case kMoveNextEditable: ok = Search(pos, nextRow, true, true, editable); break;
    case kMoveNextEditableDown: ok = Search(pos, nextCol, true, false, editable); break;
    case kMovePrevEditableUp: ok = Search(pos, prevCol, false, false, editable); break;
    case kMovePrevEditable: ok = Search(pos, prevRow, false, true, editable); break;
    case kMoveNextDynamic: ok = Search(pos, nextRow, true, true, dynamic); break;
    case kMovePrevDynamic: ok = Search(pos, prevRow, false, true, dynamic); break;
    case kMoveRight:
        // Goes to the region's edge first so that one step leaves it: in a region over columns 2
        // to 4, a start at 2 goes to 4 and lands on 5.
        pos = RightEdgeOf(pos);
        ok = StepRight(pos);
        break;
    case kMoveLeft:
        pos = LeftEdgeOf(pos);
        ok = StepLeft(pos);
        break;
    case kMoveUp:
        pos = TopEdgeOf(pos);
        ok = StepUp(pos);
        break;
    case kMoveDown:
        pos = BottomEdgeOf(pos);
        ok = StepDown(pos);
        break;
    case kMoveSheetStart:
        pos = sheetStart;
        ok = !pos.IsIncomplete();
        break;
    case kMoveFirstEditable:
    case kMoveFirstDynamic: {
        pos = sheetStart;
        if (pos.IsIncomplete()) break;
        bool wantEditable = code == kMoveFirstEditable;
        // The first cell is tested here because Search does not return its start. This case
        // returns by itself, so it succeeds even when the position does not change.
        ok = wantEditable ? editable(*pos.cell) : dynamic(*pos.cell);
        if (!ok)
            ok = wantEditable ? Search(pos, nextRow, true, true, editable) : Search(pos, nextRow, true, true, dynamic);
        if (ok) *target = pos;
        return ok;
    }
    // Code 58 lies outside the range that is snapped below, so this move can end on an inner cell
    // of a region.
    case kMoveNextCell: ok = NextRowMajor(pos, firstColumn); break;
    default: return false;
    }
    if (!ok) return false;
    // Steps by region snap and succeed only when the cell changed.
    if (code >= kMoveRight && code <= kMoveSheetStart) {
        pos = TopLeftOf(pos);
        if (pos.cell == target->cell) return false;
    }
    *target = pos;
    return true;
}

bool CSheet::FilteredMove(int selector, int code, int32_t mask, int32_t value) {
    CCellPos* target = Position(selector);
    if (!target || target->IsIncomplete()) return false;
    auto pass = [mask, value](const CCell& c) { return TagFilterPasses(c, mask, value); };
    auto nextRow = [this](CCellPos& p) { return NextRowMajor(p, firstColumn); };
    auto prevRow = [this](CCellPos& p) { return PrevRowMajor(p, lastColumn); };
    CCellPos pos = *target;
    bool ok = false;
    switch (code) {
    case kFilterFirst:
        pos = PositionAt(0, 0);
        if (pos.IsIncomplete()) return false;
        ok = pass(*pos.cell) || Search(pos, nextRow, true, true, pass);
        break;
    case kFilterNext: ok = Search(pos, nextRow, true, true, pass); break;
    case kFilterPrev: ok = Search(pos, prevRow, false, true, pass); break;
    case kFilterDown:
    case kFilterUp: {
        // Row by row below (above) the current region; in each row from the
        // region's column to the end, then from the first column.
        const CCellPos tl = TopLeftOf(pos);
        // Down starts below the last joined row in the top-left cell's column, so a tall region is
        // left in one move.
        CAxisList* row = code == kFilterDown ? BottomEdgeOf(tl).row->next : tl.row->prev;
        std::vector<CAxisList*> columns;
        for (CAxisList* c = firstColumn; c; c = c->next) columns.push_back(c);
        std::vector<CCell*> cells;
        for (; row && !ok; row = code == kFilterDown ? row->next : row->prev) {
            cells.clear();
            // Cells and columns are paired by their place in the two lists, which counts on a
            // row's cells being linked in column order without gaps.
            for (CCell* c = row->firstCell; c; c = c->next) cells.push_back(c);
            const size_t n = std::min(columns.size(), cells.size());
            for (size_t i = 0; i < n && !ok; ++i) {
                // Wraps round within the row: with the region in column 3 and n = 5 the order is
                // 3, 4, 0, 1, 2.
                size_t ci = (size_t(tl.column->index) + i) % n;
                CCellPos p;
                p.Set(row, columns[ci], cells[ci]);
                if (!pass(*p.cell)) continue;
                CCellPos snapped = TopLeftOf(p);
                // Search's order test is not made here: a region reaching into this row counts at
                // its top-left cell, even if that lies in a higher row.
                if (snapped.cell == tl.cell || !pass(*snapped.cell)) continue;
                pos = snapped;
                ok = true;
            }
        }
        break;
    }
    default: return false;
    }
    if (ok) *target = pos;
    return ok;
}

bool CSheet::MaskMove(int selector, int code, const std::string& idMask) {
    return MaskFilteredMove(selector, code, idMask, 0, 0, false);
}

bool CSheet::MaskFilteredMove(int selector, int code, const std::string& idMask, int32_t mask, int32_t value) {
    return MaskFilteredMove(selector, code, idMask, mask, value, true);
}

bool CSheet::MaskFilteredMove(int selector, int code, const std::string& idMask, int32_t mask, int32_t value,
                              bool tagFilter) {
    CCellPos* target = Position(selector);
    if (!target || target->IsIncomplete()) return false;
    // Repeating the identifier search until a cell passes the tag filter too
    // is one search with both tests.
    auto pass = [&](const CCell& c) {
        // The dynamic test stands on its own because TagFilterPasses is not called when tagFilter
        // is false.
        return c.IsDynamic() && IdentifierMaskMatches(idMask, c.identifier) &&
               (!tagFilter || TagFilterPasses(c, mask, value));
    };
    auto nextRow = [this](CCellPos& p) { return NextRowMajor(p, firstColumn); };
    auto prevRow = [this](CCellPos& p) { return PrevRowMajor(p, lastColumn); };
    CCellPos pos = *target;
    bool ok = false;
    switch (code) {
    case kMaskFirst:
        pos = PositionAt(0, 0);
        if (pos.IsIncomplete()) return false;
        ok = pass(*pos.cell) || Search(pos, nextRow, true, true, pass);
        break;
    case kMaskNext: ok = Search(pos, nextRow, true, true, pass); break;
    case kMaskPrev: ok = Search(pos, prevRow, false, true, pass); break;
    default: return false;
    }
    if (ok) *target = pos;
    return ok;
}

// Flag 1 means that x left the columns, flag 2 that y left the rows; the position is then pulled
// to the visible edge on that side. It can still be incomplete, so callers test it.
int CSheet::PointToCell(int x, int y, CCellPos& out) const {
    int flags = 0;
    // The added 1 puts x = -1 at the start of the left-top column. With a width of 10, x = 8 is
    // still inside and x = 9 falls in the next column, unless this is the last visible one, which
    // takes x = 9 too.
    CAxisList* col = WalkPixels(leftTop.column, (long long)x + 1, lastVisibleColumn);
    if (!col) {
        flags |= 1;
        col = x < -1 ? firstVisibleColumn : lastVisibleColumn;
    }
    CAxisList* row = WalkPixels(leftTop.row, (long long)y + 1, lastVisibleRow);
    if (!row) {
        flags |= 2;
        row = y < -1 ? firstVisibleRow : lastVisibleRow;
    }
    if (row && col)
        out.Set(row, col, row->CellAt(col->index));
    else
        out.Clear();
    return flags;
}

// The flags are dropped, so a point outside the cells takes a cell at the visible edge. The result
// tells whether focus changed.
bool CSheet::FocusToPoint(int x, int y) {
    CCellPos pos;
    PointToCell(x, y, pos);
    if (pos.IsIncomplete()) return false;
    pos = TopLeftOf(pos);
    bool moved = !(pos == focus);
    focus = pos;
    return moved;
}

int CSheet::RectToRange(int left, int top, int right, int bottom, CCellRange& out) const {
    out.start.Clear();
    out.end.Clear();
    if (right <= left || bottom <= top) return 15;
    CCellPos a, b;
    int fa = PointToCell(left, top, a);
    // right and bottom are exclusive: for 0 to 10 the pixels tested are 0 and 9.
    int fb = PointToCell(right - 1, bottom - 1, b);
    if (a.IsIncomplete() || b.IsIncomplete()) return 15;
    // Top-left corner right of or below the sheet, bottom-right corner left of or above it.
    if (((fa & 1) && left >= -1) || ((fa & 2) && top >= -1)) return 15;
    if (((fb & 1) && right - 1 < -1) || ((fb & 2) && bottom - 1 < -1)) return 15;
    out.start = a;
    out.end = b;
    // 1, 2, 4 and 8 mark a range cut off at the left, right, top and bottom. All four together
    // give 15 as well, but with out filled, while the early returns leave it cleared.
    return ((fa & 1) ? 1 : 0) | ((fb & 1) ? 2 : 0) | ((fa & 2) ? 4 : 0) | ((fb & 2) ? 8 : 0);
}

void CSheet::ScrollBy(bool horizontal, int items, int pixels, int& indexChange, int& pixelChange) {
    indexChange = pixelChange = 0;
    CAxisList*& lt = horizontal ? leftTop.column : leftTop.row;
    CAxisList* first = horizontal ? firstColumn : firstRow;
    CAxisList* last = horizontal ? lastColumn : lastRow;
    if (!first) return;
    CAxisList* old = lt ? lt : first;
    CAxisList* item = old;
    long long moved = 0;
    // Clamped at either end of the axis, never wrapped.
    while (moved < items && item->next) {
        item = item->next;
        ++moved;
    }
    while (moved > items && item->prev) {
        item = item->prev;
        --moved;
    }
    // Pixels count when their number exceeds that of the items passed, and are walked from the
    // item reached. With no items, 25 pixels and a size of 20, the next item is taken: indexChange
    // 1, pixelChange 20, not 25.
    if (std::llabs(moved) < std::llabs((long long)pixels)) {
        CAxisList* walked = WalkPixels(item, pixels, horizontal ? lastVisibleColumn : lastVisibleRow);
        item = walked ? walked : pixels > 0 ? last : first;
    }
    indexChange = item->index - old->index;
    pixelChange = item->pixelStart - old->pixelStart;
    lt = item;
    // The cell has to follow the new row or column, or leftTop would no longer be one position.
    if (leftTop.row && leftTop.column) leftTop.cell = leftTop.row->CellAt(leftTop.column->index);
}

void CSheet::ScrollTo(bool horizontal, int index, int& indexChange, int& pixelChange) {
    const CAxisList* lt = horizontal ? leftTop.column : leftTop.row;
    // A missing left-top item counts as index 0, as ScrollBy then starts from the first item.
    // Going from 5 to index 2 gives -3.
    long long delta = (long long)std::max(index, 0) - (lt ? lt->index : 0);
    ScrollBy(horizontal, int(std::clamp<long long>(delta, INT_MIN + 1, INT_MAX)), 0, indexChange, pixelChange);
}

bool CSheet::EnsureFocusVisible(bool horizontal, int left, int top, int right, int bottom, int& indexChange,
                                int& pixelChange) {
    indexChange = pixelChange = 0;
    if (focus.IsIncomplete()) return false;
    CAxisList*& lt = horizontal ? leftTop.column : leftTop.row;
    if (!lt) return false;
    const long long c0 = horizontal ? left : top;
    const long long c1 = horizontal ? right : bottom;
    const CCellPos tl = TopLeftOf(focus);
    CAxisList* startItem = horizontal ? tl.column : tl.row;
    CAxisList* endItem = horizontal ? RightEdgeOf(tl).column : BottomEdgeOf(tl).row;
    long long f0 = (long long)startItem->pixelStart - lt->pixelStart;
    long long f1 = (long long)endItem->pixelStart + endItem->pixelSize - lt->pixelStart;
    // A region larger than the client keeps its start in view.
    if (f1 - f0 > c1 - c0) f1 = f0 + (c1 - c0);
    CAxisList* item = lt;
    if (f0 < 0) {
        item = startItem;
    } else if (f1 > c1) {
        // Finds the item holding the last pixel that must go and takes the one after it. With
        // items of 20, a client end of 50 and the focus at 60 to 80, the walk by 29 ends on the
        // second item, so the third becomes left-top. The -1 matters for an excess of exactly 20:
        // one item is scrolled then, not two.
        CAxisList* walked = WalkPixels(lt, f1 - c1 - 1, horizontal ? lastVisibleColumn : lastVisibleRow);
        if (walked && walked->next) item = walked->next;
    }
    if (item == lt) return false;
    // Both changes are taken before lt is assigned, because lt refers to leftTop itself and they
    // would be 0 afterwards.
    indexChange = item->index - lt->index;
    pixelChange = item->pixelStart - lt->pixelStart;
    lt = item;
    if (leftTop.row && leftTop.column) leftTop.cell = leftTop.row->CellAt(leftTop.column->index);
    return true;
}
