// Sheet drawing: region layout, fills, grid lines with their crossings, texts
// and marks, the focus frame, printing a page and the rectangles of the view.
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "controls/tavra/draw/BorderStyleTable.h"
#include "controls/tavra/draw/DcPainter.h"
#include "controls/tavra/draw/TextHelpers.h"
#include "controls/tavra/model/ColorPalette.h"
#include "controls/tavra/model/DocFontList.h"
#include "controls/tavra/model/Sheet.h"
#include "platform/gdi/Gdi.h"

using platform::gdi::ColorRef;
using platform::gdi::LogFont;
using platform::gdi::Rect;

namespace {

// Region markers in a cell's marks byte.
constexpr uint8_t kMarkLeft = 0x04;
// A region's left column carries 0x04, its right column 0x08, its top row 0x10 and its bottom row
// 0x20; inner cells of a large region therefore carry no bits at all.
constexpr uint8_t kMarkRight = 0x08;
constexpr uint8_t kMarkTop = 0x10;
constexpr uint8_t kMarkBottom = 0x20;
// Union of the four edge bits, 0x04 + 0x08 + 0x10 + 0x20. It clears or tests them without touching
// the other bits of the marks byte.
constexpr uint8_t kMarkAll = 0x3C;
// Palette index, resolved through TextColor like the cell text colours.
constexpr int kTriangleColor = 22;

// Rank used for crossing colours and edge weights: 1 and 6 are light, 2 is medium, 3, 4 and 7 are
// heavy. Other codes, 0 and 5 among them, weigh nothing.
int StyleWeight(int style) {
    switch (style) {
        case 1:
        case 6: return 1;
        case 2: return 2;
        case 3:
        case 4:
        case 7: return 3;
        default: return 0;
    }
}

// One resolved line segment between two cells.
struct Line {
    int style = 0;  // template code 0..7
    int color = 0;  // palette index
    int dotted = 0;
    // Folds the style into an arm code: 6 gives 1, 7 gives 2 and 5 gives 0, which a crossing
    // treats as no line. The order differs from StyleWeight, where 7 ranks with 3 and 4.
    int Arm() const { return style % 5; }
};

// A missing cell yields style 0, so boundaries at the sheet's outer edge need no special case.
Line SideLine(const CCell* c, int side) {
    Line l;
    if (!c) return l;
    l.style = c->LineStyle(side);
    l.color = c->LineColor(side);
    l.dotted = c->Dotted(side) ? 1 : 0;
    return l;
}

// The second (right or lower) cell's side wins when it has a line at least as heavy.
Line Resolve(const CCell* first, int firstSide, const CCell* second, int secondSide) {
    if (!first) return SideLine(second, secondSide);
    Line a = SideLine(first, firstSide);
    if (!second) return a;
    Line b = SideLine(second, secondSide);
    // Heaviness here is the arm code, not StyleWeight: first 4 against second 7 compares 4 with 2
    // and keeps the first, while first 1 against second 6 compares 1 with 1 and takes the second.
    // The test for style 0 keeps an absent second side from replacing a first side of style 5,
    // whose arm is 0 too.
    if (b.style != 0 && b.style % 5 >= a.style % 5) return b;
    return a;
}

// The sheet's grid as index tables, built for one drawing or layout call.
struct Grid {
    // Borrowed pointers into the sheet's axis lists. Positions are read through them when asked
    // for, but the visibility tables are fixed at construction, so a grid must be rebuilt after
    // pixel sizes change.
    std::vector<CAxisList*> rows, cols;
    // Row by row, cols.size() entries each; nullptr where a row's chain is shorter than the column
    // list.
    std::vector<CCell*> cells;
    std::vector<int> vrows, vcols;  // indexes of the items with a pixel size
    // One entry longer than the axis, so that the index just past a range can be looked up as
    // well.
    std::vector<int> vrowOf, vcolOf;  // item index -> first visible index at or after it

    explicit Grid(const CSheet& s) {
        if (s.Rows())
            for (CAxisList* r = s.Rows()->First(); r; r = r->next) rows.push_back(r);
        if (s.Columns())
            for (CAxisList* c = s.Columns()->First(); c; c = c->next) cols.push_back(c);
        const size_t nc = cols.size();
        cells.assign(rows.size() * nc, nullptr);
        // Cells are placed by their order in the row's chain. Chain entries beyond the last column
        // are ignored.
        for (size_t r = 0; r < rows.size(); ++r) {
            size_t c = 0;
            for (CCell* cell = rows[r]->firstCell; cell && c < nc; cell = cell->next) cells[r * nc + c++] = cell;
        }
        Visible(rows, vrows, vrowOf);
        Visible(cols, vcols, vcolOf);
    }
    // Sizes 10, 0, 20 give visible = {0, 2} and of = {0, 1, 1, 2}: the hidden item maps to the
    // next visible one, and the extra last entry holds the visible count.
    static void Visible(const std::vector<CAxisList*>& items, std::vector<int>& visible, std::vector<int>& of) {
        of.assign(items.size() + 1, 0);
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i]->pixelSize > 0) visible.push_back(static_cast<int>(i));
        size_t v = visible.size();
        // Runs from the end so that v only moves down, which makes the whole table a single pass.
        // The decrement inside the test keeps the unsigned counter from passing below zero.
        for (size_t i = items.size() + 1; i-- > 0;) {
            while (v > 0 && visible[v - 1] >= static_cast<int>(i)) --v;
            of[i] = static_cast<int>(v);
        }
    }
    int R() const { return static_cast<int>(rows.size()); }
    int C() const { return static_cast<int>(cols.size()); }
    // Indexes outside the sheet give nullptr instead of failing; callers rely on this when they
    // ask for the neighbour beyond an edge.
    CCell* At(int r, int c) const {
        if (r < 0 || c < 0 || r >= R() || c >= C()) return nullptr;
        return cells[static_cast<size_t>(r) * cols.size() + static_cast<size_t>(c)];
    }
    // Cell at visible indexes.
    CCell* AtV(int vr, int vc) const {
        if (vr < 0 || vc < 0 || vr >= static_cast<int>(vrows.size()) || vc >= static_cast<int>(vcols.size()))
            return nullptr;
        return At(vrows[vr], vcols[vc]);
    }
    // Pixel coordinate of the boundary before visible item v (after the last one for v == count).
    static int Edge(const std::vector<CAxisList*>& items, const std::vector<int>& visible, int v) {
        // With nothing visible there is no item to take a position from. v must not be negative.
        if (visible.empty()) return 0;
        if (v >= static_cast<int>(visible.size())) {
            const CAxisList* last = items[visible.back()];
            return last->pixelStart + last->pixelSize;
        }
        return items[visible[v]]->pixelStart;
    }
    int X(int vc) const { return Edge(cols, vcols, vc); }
    int Y(int vr) const { return Edge(rows, vrows, vr); }
    // Vertical segment left of visible column vc in visible row vr.
    Line VSeg(int vr, int vc) const {
        // Only vr needs a check: vc 0 resolves from the first column's left side alone, and vc
        // equal to the visible count from the last column's right side. Neighbours are taken by
        // visible index, so the sides of hidden columns do not take part.
        if (vr < 0 || vr >= static_cast<int>(vrows.size())) return Line{};
        return Resolve(AtV(vr, vc - 1), kSideRight, AtV(vr, vc), kSideLeft);
    }
    // Horizontal segment above visible row vr in visible column vc.
    Line HSeg(int vr, int vc) const {
        if (vc < 0 || vc >= static_cast<int>(vcols.size())) return Line{};
        return Resolve(AtV(vr - 1, vc), kSideBottom, AtV(vr, vc), kSideTop);
    }
};

// The four segments at the crossing above visible row vr and left of visible column vc,
// and the colour of the crossing: the heaviest of them, the first on a tie.
struct Crossing {
    Line left, up, right, down;
    int color = 0;
    Crossing(const Grid& g, int vr, int vc) {
        left = g.HSeg(vr, vc - 1);
        right = g.HSeg(vr, vc);
        up = g.VSeg(vr - 1, vc);
        down = g.VSeg(vr, vc);
        const Line* arms[4] = {&left, &up, &right, &down};
        int best = -1;
        // The strict comparison keeps the first of equal weights, in the order left, up, right,
        // down. Arms of 0 are passed over, so a crossing without lines keeps colour 0.
        for (const Line* l : arms)
            if (StyleWeight(l->style) > best && l->Arm() != 0) {
                best = StyleWeight(l->style);
                color = l->color;
            }
    }
};

// Region extent from a top-left cell: right to the cell marked as right edge,
// down to the one marked as bottom edge (the cell alone when it has no markers).
void RegionFrom(const Grid& g, int r, int c, int& r1, int& c1) {
    r1 = r;
    c1 = c;
    const CCell* cell = g.At(r, c);
    if (!cell || (cell->marks & kMarkAll) == 0) return;
    // A missing cell counts as marked on every side, which ends the walk there. The walks read
    // only the top row and the left column, so (r, c) has to be the region's top-left cell.
    auto marks = [&](int rr, int cc) {
        const CCell* x = g.At(rr, cc);
        return x ? x->marks : kMarkAll;
    };
    while (c1 < g.C() - 1 && !(marks(r, c1) & kMarkRight)) ++c1;
    while (r1 < g.R() - 1 && !(marks(r1, c) & kMarkBottom)) ++r1;
}

// The top-left cell of the region that holds (r, c).
void RegionTopLeft(const Grid& g, int r, int c, int& r0, int& c0) {
    // Goes left along row r first, then up the column found. This works because LayoutRegions
    // writes the left marker into every row of a region and the top marker into every column.
    r0 = r;
    c0 = c;
    const CCell* cell = g.At(r, c);
    if (!cell || (cell->marks & kMarkAll) == 0) return;
    auto marks = [&](int rr, int cc) {
        const CCell* x = g.At(rr, cc);
        return x ? x->marks : kMarkAll;
    };
    while (c0 > 0 && !(marks(r, c0) & kMarkLeft)) --c0;
    while (r0 > 0 && !(marks(r0, c0) & kMarkTop)) --r0;
}

// Decides between screen and template colours in DrawRange. A missing table, a missing painter or
// one that does not draw to a device context all count as not printing.
bool IsPrintPainter(CBorderStyleTable* table) {
    if (!table || !table->Painter()) return false;
    CDcPainter* p = table->Painter()->AsDcPainter();
    return p && p->IsPrintMode();
}

}  // namespace

// ---------------------------------------------------------------- geometry

CCellRange CSheet::WholeRange() const {
    CCellRange range;
    // An empty sheet returns the default range; callers test IsIncomplete before using it.
    if (!firstRow || !firstColumn || !lastRow || !lastColumn) return range;
    range.start.Set(firstRow, firstColumn, firstRow->CellAt(firstColumn->index));
    range.end.Set(lastRow, lastColumn, lastRow->CellAt(lastColumn->index));
    return range;
}

// Gives pixels relative to the left-top cell of the view. With the view starting at pixel 40, a
// column at 100 of width 50 has its left at 60 and its right at 110, or 111 when inclusive adds
// the pixel of the closing line. x and y stay unset when the result is false.
bool CSheet::PositionCorner(const CCellPos& pos, bool topLeft, bool inclusive, int& x, int& y) const {
    if (pos.IsIncomplete() || leftTop.IsIncomplete()) return false;
    const int ox = leftTop.column->pixelStart, oy = leftTop.row->pixelStart;
    if (topLeft) {
        x = pos.column->pixelStart - ox;
        y = pos.row->pixelStart - oy;
    } else {
        const int extra = inclusive ? 1 : 0;
        x = pos.column->pixelStart + pos.column->pixelSize - ox + extra;
        y = pos.row->pixelStart + pos.row->pixelSize - oy + extra;
    }
    return true;
}

// out is written only when both corners can be placed, so a caller's rectangle survives a failure.
bool CSheet::RangeRect(const CCellRange& range, bool inclusive, Rect& out) const {
    int l, t, r, b;
    if (!PositionCorner(range.start, true, inclusive, l, t) || !PositionCorner(range.end, false, inclusive, r, b))
        return false;
    out = Rect{l, t, r, b};
    return true;
}

// Does the work of RegionTopLeft and RegionFrom for one position by following the axis links,
// without building a Grid. It depends on the markers left by the last LayoutRegions call.
bool CSheet::RegionOf(const CCellPos& pos, CCellRange& out) const {
    if (pos.IsIncomplete()) return false;
    const CCell* cell = pos.cell;
    if ((cell->marks & kMarkAll) == 0) {
        out.start = pos;
        out.end = pos;
        return true;
    }
    // Walk the axes from the position by the markers.
    auto marks = [](const CAxisList* row, const CAxisList* col) {
        const CCell* c = row->CellAt(col->index);
        return c ? c->marks : kMarkAll;  // a missing cell ends every walk
    };
    CAxisList* col = pos.column;
    CAxisList* row = pos.row;
    while (col->prev && !(marks(row, col) & kMarkLeft)) col = col->prev;
    while (row->prev && !(marks(row, col) & kMarkTop)) row = row->prev;
    // The right and lower edges are searched from the corner just found, not from pos, so the
    // walks run along the region's top row and left column.
    CAxisList* col1 = col;
    CAxisList* row1 = row;
    while (col1->next && !(marks(row, col1) & kMarkRight)) col1 = col1->next;
    while (row1->next && !(marks(row1, col) & kMarkBottom)) row1 = row1->next;
    out.start.Set(row, col, row->CellAt(col->index));
    out.end.Set(row1, col1, row1->CellAt(col1->index));
    return !out.IsIncomplete();
}

// The rectangle covers the whole region around the focus cell, not just the cell, and leaves out
// the closing line's pixel.
bool CSheet::FocusRect(Rect& out) const {
    CCellRange region;
    if (!RegionOf(focus, region)) return false;
    return RangeRect(region, false, out);
}

bool CSheet::EditorRect(Rect& out) const {
    if (!FocusRect(out)) return false;
    // Grid lines are placed at a cell's first pixel column and row, so the left and top edges step
    // over them. The right and bottom edges already stop before theirs.
    out.left += 1;
    out.top += 1;
    return true;
}

// Heaviest line along one edge of the range: 0 is left, 1 right, 2 top and any other value bottom.
// Both cells at the boundary are consulted through Resolve, so a line stored on the outer
// neighbour counts. The range must run from top-left to bottom-right; a reversed one gives 0.
int CSheet::EdgeWeight(const CCellRange& range, int edge) const {
    if (range.IsIncomplete()) return 0;
    Grid g(*this);
    const int r0 = range.start.row->index, r1 = range.end.row->index;
    const int c0 = range.start.column->index, c1 = range.end.column->index;
    int best = 0;
    if (edge == 0 || edge == 1) {
        for (int r = r0; r <= r1; ++r) {
            Line l = edge == 0 ? Resolve(g.At(r, c0 - 1), kSideRight, g.At(r, c0), kSideLeft)
                               : Resolve(g.At(r, c1), kSideRight, g.At(r, c1 + 1), kSideLeft);
            best = std::max(best, StyleWeight(l.style));
        }
    } else {
        for (int c = c0; c <= c1; ++c) {
            Line l = edge == 2 ? Resolve(g.At(r0 - 1, c), kSideBottom, g.At(r0, c), kSideTop)
                               : Resolve(g.At(r1, c), kSideBottom, g.At(r1 + 1, c), kSideTop);
            best = std::max(best, StyleWeight(l.style));
        }
    }
    return best;
}

// Builds the font from the cell's current fontHeight, so the scale has to be applied before this
// is called.
void CSheet::CellFont(const CCell& cell, LogFont& out) const {
    out = LogFont{};
    out.height = cell.fontHeight;
    const int direction = cell.Direction();
    // Escapement is in tenths of a degree: direction 1 turns the text 90 degrees counterclockwise,
    // any other non-zero one clockwise.
    out.escapement = direction == 0 ? 0 : direction == 1 ? 900 : -900;
    out.weight = cell.IsBold() ? 700 : 400;
    out.italic = cell.IsItalic() ? 1 : 0;
    out.underline = cell.IsUnderline() ? 1 : 0;
    out.strikeOut = cell.IsStrikeOut() ? 1 : 0;
    // Without a font list the entry keeps its default charset and face.
    CFontEntry entry;
    if (fonts) fonts->GetFont(cell.fontNumber, entry);
    out.charSet = entry.charset;
    out.faceName = entry.face;
}

// ---------------------------------------------------------------- region layout

void CSheet::LayoutRegions(bool refresh) {
    (void)refresh;  // every marker is recomputed: the dynamic and merged ones come out the same
    CCellRange all = WholeRange();
    if (!all.IsIncomplete()) LayoutRegions(all, true, true, 1);
}

// Clears the edge markers in the range and assigns them anew. Dynamic cells and formats above 15
// get merged regions, other texts spill over free neighbours, and empty cells claimed by nobody
// stay unmarked. Widths are compared in pixels, so column sizes, font heights and drawingContext
// must already be those of the target device.
void CSheet::LayoutRegions(const CCellRange& range, bool markDynamic, bool markOverflow, int lineWidth) {
    if (range.IsIncomplete()) return;
    Grid g(*this);
    const int r0 = range.start.row->index, r1 = range.end.row->index;
    const int c0 = range.start.column->index, c1 = range.end.column->index;
    if (r1 < r0 || c1 < c0) return;
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c)
            if (CCell* cell = g.At(r, c)) cell->marks &= uint8_t(~kMarkAll);

    // Cells claimed by a region during this call. They are skipped as starting points and block
    // later spills to the right.
    std::unordered_set<const CCell*> covered;
    // Writes the edge bits of one rectangle: a single cell gets all four, 0x3C, while a row of two
    // gets 0x34 on the left and 0x38 on the right. The rectangle may reach beyond the range,
    // because merges and spills follow neighbours.
    auto mark = [&](int top, int left, int bottom, int right) {
        for (int r = top; r <= bottom; ++r)
            for (int c = left; c <= right; ++c) {
                CCell* cell = g.At(r, c);
                if (!cell) continue;
                uint8_t m = 0;
                if (r == top) m |= kMarkTop;
                if (r == bottom) m |= kMarkBottom;
                if (c == left) m |= kMarkLeft;
                if (c == right) m |= kMarkRight;
                // Only the edge bits are replaced; the remaining bits of the byte are kept.
                cell->marks = uint8_t((cell->marks & ~kMarkAll) | m);
                covered.insert(cell);
            }
    };
    // Merged region: cells with the merge flag and no line between them.
    auto joinedRight = [&](int r, int c) {
        // A neighbour outside the sheet is nullptr and ends the merge. A line on either of the two
        // facing sides separates the cells.
        const CCell* a = g.At(r, c);
        const CCell* b = g.At(r, c + 1);
        return a && b && a->IsMerged() && b->IsMerged() &&
               std::max(a->LineStyle(kSideRight), b->LineStyle(kSideLeft)) == 0;
    };
    auto joinedDown = [&](int r, int c) {
        const CCell* a = g.At(r, c);
        const CCell* b = g.At(r + 1, c);
        return a && b && a->IsMerged() && b->IsMerged() &&
               std::max(a->LineStyle(kSideBottom), b->LineStyle(kSideTop)) == 0;
    };
    // Measures the extent along the first row and the first column only, marks the rectangle they
    // span and returns its bottom and right indexes so that the caller can continue from there.
    auto markMerged = [&](int r, int c) {
        int right = c, bottom = r;
        while (joinedRight(r, right)) ++right;
        while (joinedDown(bottom, c)) ++bottom;
        mark(r, c, bottom, right);
        return std::pair<int, int>(bottom, right);
    };
    // The larger of the two facing line codes has to be the divider, so a higher code on the other
    // cell cancels it.
    auto placeDivider = [&](const CCell* a, int sa, const CCell* b, int sb) {
        return a && b && std::max(a->LineStyle(sa), b->LineStyle(sb)) == kLinePlaceDivider;
    };
    // May be null, in which case text widths stay 0 below and only the fixed terms of the formulas
    // remain.
    CDcPainter* painter = drawingContext && drawingContext->Painter() ? drawingContext->Painter()->AsDcPainter() : nullptr;

    // Columns run on the outside, so everything to the left within the range has its final markers
    // by the time a text looks for room there.
    for (int c = c0; c <= c1; ++c) {
        for (int r = r0; r <= r1; ++r) {
            CCell* cell = g.At(r, c);
            if (!cell || covered.count(cell)) continue;
            if (cell->IsDynamic()) {
                if (!markDynamic) continue;
                auto [bottom, right] = markMerged(r, c);
                // Further places of a multi-place field: to the right, else downwards.
                if (placeDivider(g.At(r, right), kSideRight, g.At(r, right + 1), kSideLeft)) {
                    int pc = right;
                    // Each place may itself be several cells wide. markMerged returns the right
                    // edge of the place just marked, and the next divider is looked for at that
                    // edge; a cell already claimed ends the chain.
                    while (placeDivider(g.At(r, pc), kSideRight, g.At(r, pc + 1), kSideLeft) && !covered.count(g.At(r, pc + 1)))
                        pc = markMerged(r, pc + 1).second;
                } else {
                    int pr = bottom;
                    // The same chain downwards, continued from the bottom edge. It is tried only
                    // when there is no divider on the right.
                    while (placeDivider(g.At(pr, c), kSideBottom, g.At(pr + 1, c), kSideTop) && !covered.count(g.At(pr + 1, c)))
                        pr = markMerged(pr + 1, c).first;
                }
                continue;
            }
            if (cell->text.empty()) continue;
            // These formats keep to their merged cells and do not spill. DrawRange tests the same
            // limit, so the two must change together.
            if (cell->format > 15) {
                markMerged(r, c);
                continue;
            }
            if (!markOverflow) continue;
            // A one-line text may spill over its empty neighbours.
            LogFont lf;
            CellFont(*cell, lf);
            // w becomes the width of the widest line; h is a margin of half an average character,
            // added for left and right alignment.
            int w = 0, h = 0;
            if (painter && drawingContext) {
                drawingContext->SelectFont(lf);
                std::string text = cell->text;
                UnescapeNewlines(text.data(), '\r');
                // Unescaping shortens the text in place, so the string is cut at its new
                // terminator; otherwise stale characters at the end would be measured too.
                text.resize(std::char_traits<char>::length(text.c_str()));
                size_t from = 0;
                // The <= lets the last line be measured although no break follows it; from then
                // becomes size + 1 and the loop ends.
                while (from <= text.size()) {
                    size_t to = text.find('\r', from);
                    if (to == std::string::npos) to = text.size();
                    w = std::max(w, painter->TextWidth(text.data() + from, static_cast<int>(to - from), nullptr));
                    from = to + 1;
                }
                h = painter->HalfAverageCharWidth();
            }
            const int cw = g.cols[c]->pixelSize;
            // Shares of the line width on the two sides of a boundary, together lineWidth - 1:
            // width 1 gives 0 and 0, width 2 gives 1 and 0, width 3 gives 1 and 1.
            const int a = lineWidth / 2, b = (lineWidth - 1) / 2;
            int left = 0, need = 0;
            switch (cell->HAlign()) {
                case 1:
                    // Centred: the excess is split. With w 100, cw 40 and line width 1, left is 50
                    // - 20 = 30 and need is 70; left then becomes 31, and 30 pixels remain to the
                    // right once cw is taken off.
                    left = w / 2 - (cw + a - b + 1) / 2;
                    need = w + b - left;
                    left += a + 1;
                    break;
                case 2:
                    // Right-aligned: all the excess goes left. With w 100, h 3, cw 40 and line
                    // width 1 that is 64 pixels; need equals cw, so nothing is sought on the
                    // right.
                    left = std::max(0, b + a + h + w - cw + 1);
                    need = cw;
                    break;
                default:
                    // Left-aligned: nothing to the left. The same numbers give need 104, of which
                    // 64 lie beyond the cell.
                    left = 0;
                    need = b + w + h + a + 1;
            }
            int first = c;
            if (left > 0) {
                int remaining = left;
                int k = c;
                while (remaining > 0 && k > 0) {
                    const CCell* prev = g.At(r, k - 1);
                    // Text in the cell to the left needs no test here: within the range it has
                    // been laid out already, and its region ends with a right marker.
                    if (!prev || (prev->marks & kMarkRight) || prev->IsMerged() || prev->IsDynamic()) break;
                    --k;
                    // A hidden column takes nothing off the remainder, so the walk passes through
                    // it.
                    remaining -= g.cols[k]->pixelSize;
                }
                first = k;
            }
            int last = c;
            // From here need counts only the pixels beyond the cell's own right edge; zero or less
            // means the text fits.
            need -= cw;
            while (need > 0) {
                const CCell* next = g.At(r, last + 1);
                // Cells to the right have not been visited yet, so their text, flags and earlier
                // claims are tested directly instead of their markers.
                if (!next || !next->text.empty() || next->IsMerged() || next->IsDynamic() || covered.count(next)) break;
                if (next->LineStyle(kSideTop) == kLinePlaceDivider || next->LineStyle(kSideBottom) == kLinePlaceDivider)
                    break;
                // A divider may be stored on the neighbour's facing side, so the rows above and
                // below are checked as well. Off the sheet they are nullptr and do not block.
                const CCell* above = g.At(r - 1, last + 1);
                const CCell* below = g.At(r + 1, last + 1);
                if ((above && above->LineStyle(kSideBottom) == kLinePlaceDivider) ||
                    (below && below->LineStyle(kSideTop) == kLinePlaceDivider))
                    break;
                ++last;
                need -= g.cols[last]->pixelSize;
            }
            // A text that fits, or has no free neighbour, still gets a region of its own cell. If
            // the neighbours run out early the region is just narrower than the text.
            mark(r, first, r, last);
        }
    }
}

// ---------------------------------------------------------------- drawing

void CSheet::DrawRange(const CCellRange& range, int dx, int dy, int lineWidth) {
    if (range.IsIncomplete() || !drawingContext || !palette || leftTop.IsIncomplete()) return;
    CPainter* painter = drawingContext->Painter();
    if (!painter) return;
    const bool print = IsPrintPainter(drawingContext);
    CDcPainter* dcPainter = painter->AsDcPainter();
    Grid g(*this);
    if (g.R() == 0 || g.C() == 0) return;
    int r0 = std::min(range.start.row->index, range.end.row->index);
    int r1 = std::max(range.start.row->index, range.end.row->index);
    int c0 = std::min(range.start.column->index, range.end.column->index);
    int c1 = std::max(range.start.column->index, range.end.column->index);
    // Rows and columns of no pixels next to the range go with it.
    while (r0 > 0 && g.rows[r0 - 1]->pixelSize == 0) --r0;
    while (r1 < g.R() - 1 && g.rows[r1 + 1]->pixelSize == 0) ++r1;
    while (c0 > 0 && g.cols[c0 - 1]->pixelSize == 0) --c0;
    while (c1 < g.C() - 1 && g.cols[c1 + 1]->pixelSize == 0) ++c1;
    // Client offset: pixel positions count from the left-top cell.
    dx -= leftTop.column->pixelStart;
    // After this, dx and dy can be added straight to any pixelStart.
    dy -= leftTop.row->pixelStart;

    // Fills, merged into few rectangles.
    drawingContext->ResetFills();
    for (int r = r0; r <= r1; ++r) {
        const CAxisList* row = g.rows[r];
        for (int c = c0; c <= c1; ++c) {
            const CAxisList* col = g.cols[c];
            const CCell* cell = g.At(r, c);
            if (!cell) continue;
            Rect rect{col->pixelStart + dx, row->pixelStart + dy, col->pixelStart + col->pixelSize + dx,
                      row->pixelStart + row->pixelSize + dy};
            // No further cell fills the pixel under the sheet's closing line, so the last visible
            // column and row take it over.
            if (col == lastVisibleColumn) rect.right += 1;
            if (row == lastVisibleRow) rect.bottom += 1;
            drawingContext->AddFill(rect, palette->FillColor(print ? cell->templateFillColor : cell->fillColor));
        }
    }
    drawingContext->FlushFills();

    // Texts and marks, once per region, clipped to the range.
    const Rect clip{g.cols[c0]->pixelStart + dx, g.rows[r0]->pixelStart + dy,
                    g.cols[c1]->pixelStart + g.cols[c1]->pixelSize + dx + 1,
                    g.rows[r1]->pixelStart + g.rows[r1]->pixelSize + dy + 1};
    // Keyed by the region's top-left cell. Every cell of the range leads to its region, but only
    // the first one to arrive paints it.
    std::unordered_set<const CCell*> drawn;
    std::string scratch;
    for (int c = c0; c <= c1; ++c) {
        for (int r = r0; r <= r1; ++r) {
            int tr, tc;
            // The region may begin outside the range; it is still found and drawn with its full
            // box, so a partial repaint places things as a complete one does.
            RegionTopLeft(g, r, c, tr, tc);
            const CCell* cell = g.At(tr, tc);
            if (!cell || !drawn.insert(cell).second) continue;
            int br, bc;
            RegionFrom(g, tr, tc, br, bc);
            const CAxisList* top = g.rows[tr];
            const CAxisList* left = g.cols[tc];
            const CAxisList* bottom = g.rows[br];
            const CAxisList* right = g.cols[bc];
            const Rect box{left->pixelStart + dx, top->pixelStart + dy, right->pixelStart + right->pixelSize + dx,
                           bottom->pixelStart + bottom->pixelSize + dy};
            // A region whose rows or columns are all hidden has no area.
            if (box.Width() <= 0 || box.Height() <= 0) continue;
            const ColorRef textColor = palette->TextColor(print ? cell->templateTextColor : cell->textColor);
            if (!cell->text.empty()) {
                LogFont lf;
                CellFont(*cell, lf);
                drawingContext->SelectFont(lf);
                scratch = cell->text;
                UnescapeNewlines(scratch.data(), '\r');
                scratch.resize(std::char_traits<char>::length(scratch.c_str()));
                Rect own{g.cols[tc]->pixelStart + dx, top->pixelStart + dy,
                         g.cols[tc]->pixelStart + g.cols[tc]->pixelSize + dx, top->pixelStart + top->pixelSize + dy};
                // Matches the spilling branch of LayoutRegions. Merged regions pass null in place
                // of the single cell's rectangle.
                const bool span = !cell->IsDynamic() && cell->format <= 15;
                painter->DrawCellText(scratch.c_str(), &box, span ? &own : nullptr, &clip, textColor, cell->HAlign(),
                                      cell->VAlign(), cell->IsWrap(), cell->IsGrouped(), lineWidth);
            }
            // Marks sit where the whole region puts them; the range's clip keeps them inside it.
            const int kind = cell->Bisection();
            const bool triangle = cell->HasTriangle() && !print;
            if (kind || triangle) {
                platform::gdi::Dc* dc = dcPainter && dcPainter->IsAttached() ? dcPainter->GetDc() : nullptr;
                std::optional<Rect> oldClip;
                if (dc) {
                    oldClip = dc->GetClip();
                    // Intersecting keeps a narrower clip that was already set in force.
                    dc->SetClip(oldClip ? platform::gdi::Intersect(*oldClip, clip) : clip);
                }
                if (kind) painter->DrawBisection(box, textColor, kind == 1 ? 1 : 0, lineWidth);
                if (triangle) painter->DrawCornerTriangle(box, palette->TextColor(kTriangleColor));
                // oldClip may be empty, so this also restores the state of having no clip.
                if (dc) dc->SetClip(oldClip);
            }
        }
    }

    // Grid lines: every vertical line, then every horizontal line, each drawn
    // through its crossings so that junctions take their shape from the masks.
    const int vr0 = g.vrowOf[r0], vr1 = g.vrowOf[r1 + 1];  // visible rows [vr0, vr1)
    const int vc0 = g.vcolOf[c0], vc1 = g.vcolOf[c1 + 1];
    // The tables map r1 + 1 and c1 + 1 to exclusive ends. Equal ends mean that everything in the
    // range is hidden.
    if (vr0 >= vr1 || vc0 >= vc1) return;
    auto color = [&](const Line& l) { return palette->TextColor(l.color); };
    // The end is included because three columns have four boundaries.
    for (int vc = vc0; vc <= vc1; ++vc) {
        // A dotted line is walked from the sheet's first row so that its dots keep their places.
        const Line first = g.VSeg(vr0, vc);
        // Only the first segment within the range decides where the walk begins.
        const int start = first.Arm() && first.dotted ? 0 : vr0;
        drawingContext->BeginLine(g.X(vc) + dx, g.Y(start) + dy, lineWidth, false);
        // One crossing more than there are segments. Each junction hands over the colour of the
        // segment leading up to it together with the colour of the crossing.
        for (int vr = start; vr <= vr1; ++vr) {
            Crossing k(g, vr, vc);
            // Arms are ordered as seen along the line: the one behind, a crossing one, the one
            // ahead, the other crossing one. Here that is up, right, down, left.
            const uint8_t arms[4] = {uint8_t(k.up.Arm()), uint8_t(k.right.Arm()), uint8_t(k.down.Arm()),
                                     uint8_t(k.left.Arm())};
            // Only the arms along the line carry their dots; the crossing arms pass 0 in both
            // passes.
            const uint8_t dots[4] = {uint8_t(k.up.dotted), 0, uint8_t(k.down.dotted), 0};
            drawingContext->AddJunction(g.Y(vr) + dy, color(k.up), palette->TextColor(k.color), arms, dots);
        }
        drawingContext->EndLine();
    }
    for (int vr = vr0; vr <= vr1; ++vr) {
        const Line first = g.HSeg(vr, vc0);
        const int start = first.Arm() && first.dotted ? 0 : vc0;
        drawingContext->BeginLine(g.X(start) + dx, g.Y(vr) + dy, lineWidth, true);
        for (int vc = start; vc <= vc1; ++vc) {
            Crossing k(g, vr, vc);
            // The same order for a horizontal line: left behind, up, right ahead, down.
            const uint8_t arms[4] = {uint8_t(k.left.Arm()), uint8_t(k.up.Arm()), uint8_t(k.right.Arm()),
                                     uint8_t(k.down.Arm())};
            const uint8_t dots[4] = {uint8_t(k.left.dotted), 0, uint8_t(k.right.dotted), 0};
            drawingContext->AddJunction(g.X(vc) + dx, color(k.left), palette->TextColor(k.color), arms, dots);
        }
        drawingContext->EndLine();
    }
}

// Whitens the area outside the sheet and then draws the cells the rectangle touches.
void CSheet::PaintRect(const Rect& rect) {
    if (!drawingContext || !drawingContext->Painter() || rect.IsEmpty()) return;
    CPainter* painter = drawingContext->Painter();
    const ColorRef white = CColorPalette::Rgb(255, 255, 255);
    CCellRange range;
    // Bit 2 means the rectangle reaches past the right edge and bit 8 past the bottom; 15 is
    // treated as touching no cell, so everything turns white.
    const int outside =
        leftTop.IsIncomplete() ? 15 : RectToRange(rect.left, rect.top, rect.right, rect.bottom, range);
    Rect edges;
    if (outside == 15 || range.IsIncomplete() || !RangeRect(range, false, edges)) {
        painter->FillRect(&rect, white);
        return;
    }
    // Beyond the sheet's right and bottom edges (past the last line's pixel) the area is white.
    if (outside & 2) {
        // With edges.right at 200, pixel 200 belongs to the closing line and white begins at 201.
        Rect right{std::max(rect.left, edges.right + 1), rect.top, rect.right, rect.bottom};
        if (!right.IsEmpty()) painter->FillRect(&right, white);
    }
    if (outside & 8) {
        // Stops at edges.right + 1, since the strip on the right covers the full height and the
        // corner with it.
        Rect below{rect.left, std::max(rect.top, edges.bottom + 1), std::min(rect.right, edges.right + 1), rect.bottom};
        if (!below.IsEmpty()) painter->FillRect(&below, white);
    }
    DrawRange(range, 0, 0, 1);
}

// Redraws the whole region around the position, because a text or mark may extend over several
// cells. A selector without a position does nothing.
void CSheet::RedrawCell(int selector) {
    CCellPos* pos = Position(selector);
    if (!pos) return;
    CCellRange region;
    if (RegionOf(*pos, region)) DrawRange(region, 0, 0, 1);
}

// Works by inversion, so a second call with the same rectangle over unchanged pixels removes the
// mark.
void CSheet::DrawFocusMark(const Rect& rect) {
    if (!drawingContext || !drawingContext->Painter()) return;
    CDcPainter* painter = drawingContext->Painter()->AsDcPainter();
    if (!painter || !painter->IsAttached()) return;
    platform::gdi::Dc* dc = painter->GetDc();
    const int l = rect.left, t = rect.top, r = rect.right, b = rect.bottom;
    const Rect handle{r - 3, b - 3, r + 3, b + 3};
    // Pixels inverted twice return to their old value. The strips therefore must not overlap each
    // other, and the second inversion below deliberately cancels the first around the handle.
    auto strip = [&](const Rect& s) {
        if (s.IsEmpty()) return;
        dc->InvertRect(s);
        // The frame leaves the square around the handle alone.
        Rect overlap = platform::gdi::Intersect(s, handle);
        if (!overlap.IsEmpty()) dc->InvertRect(overlap);
    };
    // Three pixels wide, cut at r - 1 so that it does not run into the right strip when the
    // rectangle is very narrow.
    strip(Rect{l - 1, t - 1, std::min(l + 2, r - 1), b + 2});
    strip(Rect{r - 1, t - 1, r + 2, b + 2});
    // The horizontal strips fit between the vertical ones, which own the corners. In a narrow
    // rectangle they come out empty and are skipped.
    strip(Rect{l + 2, t - 1, r - 1, std::min(t + 2, b - 1)});
    strip(Rect{l + 2, b - 1, r - 1, b + 2});
    // Five pixels square inside the six-pixel square left free, so one plain pixel separates it
    // from the frame on the left and on top.
    dc->InvertRect(Rect{r - 2, b - 2, r + 3, b + 3});
}

// ---------------------------------------------------------------- scale and printing

void CSheet::SetScale(int mode, const CSheetExtent* size, bool refresh) {
    // 96 pixels per inch applies until a painter reports a resolution of its own.
    int lpx = 96, lpy = 96;
    CDcPainter* painter = drawingContext && drawingContext->Painter() ? drawingContext->Painter()->AsDcPainter() : nullptr;
    if (painter && painter->LogPixelsX() > 0) {
        lpx = painter->LogPixelsX();
        lpy = painter->LogPixelsY();
    }
    const int s = ResolveScale(mode, size, lpx, lpy);
    // A result of 0 leaves the current scale and regions as they are.
    if (s == 0) return;
    ApplyScale(s, lpx, lpy);
    // Has to follow ApplyScale, since spilling depends on the new pixel sizes and fonts.
    LayoutRegions(refresh);
}

// Scales the sheet itself to the printer, draws it and puts the screen state back, so nothing else
// may use the sheet's geometry meanwhile. All failure exits come before the first change and leave
// the sheet as it was.
bool CSheet::PrintPage(CBorderStyleTable* context, const Rect& page, int lineWidth) {
    if (!context || !context->Painter()) return false;
    CDcPainter* printer = context->Painter()->AsDcPainter();
    if (!printer || !printer->IsAttached() || !printer->GetDc()->IsPrinter()) return false;
    CCellRange all = WholeRange();
    if (all.IsIncomplete()) return false;
    const int w = std::max(lineWidth, 1);
    // Half the line lies before its position, and a medium or heavy edge takes one more line
    // width. With w 3 and weight 2 the inset is 1 + 3 = 4.
    const int leftInset = (w - 1) / 2 + (EdgeWeight(all, 0) > 1 ? w : 0);
    const int topInset = (w - 1) / 2 + (EdgeWeight(all, 2) > 1 ? w : 0);
    // With page width 1000, w 3, left inset 4 and a heavy right edge, 1000 - 1 - 3 - 1 - 4 = 991
    // pixels remain.
    const int availableWidth = page.Width() - 1 - (EdgeWeight(all, 1) >= 3 ? w : 0) - w / 2 - leftInset;
    const int availableHeight = page.Height() - 1 - (EdgeWeight(all, 3) >= 3 ? w : 0) - w / 2 - topInset;
    const double lpx = printer->LogPixelsX(), lpy = printer->LogPixelsY();
    // 69.2 and 74.907 points per inch: the sheet's own print proportions; shrink only.
    double fx = lpx / 69.2, fy = lpy / 74.907;
    // At 692 pixels per inch fx is 10, and a width of 100 needs 1000 pixels; with 800 available
    // the factor 0.8 makes it 8. Each axis shrinks by itself, so the proportions can change.
    if (width > 0) fx *= std::min(1.0, std::max(0, availableWidth) / (lpx * width / 69.2));
    if (height > 0) fy *= std::min(1.0, std::max(0, availableHeight) / (lpy * height / 74.907));

    // The screen's region markers are kept aside: the page lays texts out at its own resolution.
    std::vector<uint8_t> screenMarks;
    // Stored row by row in chain order; the loop that restores them must walk the same way.
    for (CAxisList* r = Rows()->First(); r; r = r->next)
        for (CCell* c = r->firstCell; c; c = c->next) screenMarks.push_back(c->marks);

    CBorderStyleTable* screen = drawingContext;
    ScaleAxis(Columns(), fx, 1.0, firstVisibleColumn, lastVisibleColumn);
    ScaleAxis(Rows(), fy, 1.0, firstVisibleRow, lastVisibleRow);
    // A negative height asks for the character height without internal leading. Turned text runs
    // along the other axis and so takes the horizontal factor.
    for (CAxisList* r = Rows()->First(); r; r = r->next)
        for (CCell* c = r->firstCell; c; c = c->next) c->fontHeight = -SheetRound((c->IsTurned() ? fx : fy) * c->fontSize);
    // The switch must come before the layout, which measures texts through drawingContext, and
    // before DrawRange, which paints through it.
    drawingContext = context;
    LayoutRegions(all, true, true, w);
    // DrawRange subtracts the left-top cell's start. Adding it here cancels that, so a scrolled
    // view still prints from the sheet's origin.
    const int x = page.left + leftInset + 1 + (leftTop.column ? leftTop.column->pixelStart : 0);
    const int y = page.top + topInset + 1 + (leftTop.row ? leftTop.row->pixelStart : 0);
    DrawRange(all, x, y, w);

    // Back to the screen geometry and its regions.
    drawingContext = screen;
    CDcPainter* sp = screen && screen->Painter() ? screen->Painter()->AsDcPainter() : nullptr;
    const int slx = sp && sp->LogPixelsX() > 0 ? sp->LogPixelsX() : 96;
    const int sly = sp && sp->LogPixelsY() > 0 ? sp->LogPixelsY() : 96;
    // Must follow the switch back to the screen context, whose resolution is used here. A scale
    // not yet set counts as 100.
    ApplyScale(scale > 0 ? scale : 100, slx, sly);
    size_t i = 0;
    // Puts back the saved markers instead of laying the regions out again.
    for (CAxisList* r = Rows()->First(); r; r = r->next)
        for (CCell* c = r->firstCell; c && i < screenMarks.size(); c = c->next) c->marks = screenMarks[i++];
    return true;
}
