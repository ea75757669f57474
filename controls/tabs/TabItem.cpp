/*
 * Paints one tab as a trapezoid, row by row, and tells which zone of it a point falls in. Both use
 * the same slope arithmetic, so drawing and hit testing agree as long as the caller passes the
 * same position and last row. The separate slope parts let a caller redraw just the area where two
 * neighbours overlap.
 */
#include "controls/tabs/TabItem.h"

#include "controls/tabs/TabPaintContext.h"

using platform::gdi::Dc;
using platform::gdi::Rect;

namespace {

void Pixel(Dc& dc, int x, int y, ColorRef color) { dc.FillSolidRect(Rect{x, y, x + 1, y + 1}, color); }

// A row from x1 up to, not including, x2 (a pen line from left to right).
void Line(Dc& dc, int x1, int x2, int y, ColorRef color) {
    // An empty range is normal here: at the bottom row of a left slope, from and to in Draw meet.
    if (x2 > x1) dc.FillSolidRect(Rect{x1, y, x2, y + 1}, color);
}

// Rounds down to even, then halves: floor(v / 2) for negative values too.
int HalfDown(int v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); }

}  // namespace

// With x = 0, width 40 and lastRow 20 the slope is 10: row 0 runs from pixel 0 to 61, row 20 from
// 10 to 51.
void CTabItem::Draw(Dc& dc, const CTabPaintContext& paint, int x, int lastRow, Part part, bool current) const {
    if (lastRow < 0) return;
    const int s = SlopeWidth(lastRow);
    const int w = width;
    const ColorRef fill = current ? paint.currentFill : paint.otherFill;
    for (int y = 0; y <= lastRow; ++y) {
        const int left = LeftAt(x, y);
        const int right = RightAt(x, y, lastRow);
        if (part != Part::RightSlope) {
            Pixel(dc, left, y, paint.outlineColor);
            Pixel(dc, left + 1, y, paint.innerLeftColor);
        }
        if (part != Part::LeftSlope) {
            Pixel(dc, right, y, paint.outlineColor);
            if (!current) Pixel(dc, right - 1, y, paint.innerRightColor);
        }
        const int from = part == Part::RightSlope ? x + s + w : left + 2;
        // The end is exclusive. A tab that is not current stops one pixel earlier, because its
        // inner right pixel is already drawn there.
        const int to = part == Part::LeftSlope ? x + s + 2 : (current ? right : right - 1);
        Line(dc, from, to, y, fill);
    }
    const int bottomLeft = LeftAt(x, lastRow);
    switch (part) {
    case Part::Whole: {
        // Goes over the fill of the last row, so it must follow the loop; the slope parts restore
        // just the end pixels of this line.
        Line(dc, bottomLeft + 1, RightAt(x, lastRow, lastRow), lastRow, paint.innerRightColor);
        if (caption && !caption->empty()) {
            // Centred on x + s + w div 2 + 1, standing on the baseline.
            dc.SetTextColor(highlight ? paint.highlightColor : paint.captionColor);
            platform::gdi::TextMetric tm;
            dc.GetTextMetrics(tm);
            const int length = static_cast<int>(caption->size());
            const platform::gdi::Size extent = dc.GetTextExtent(caption->data(), length);
            dc.TextOut(x + s + w / 2 + 1 - extent.cx / 2, paint.baseline - tm.ascent, caption->data(), length);
        }
        break;
    }
    case Part::LeftSlope:
        Pixel(dc, bottomLeft + 1, lastRow, paint.innerRightColor);
        break;
    case Part::RightSlope:
        Pixel(dc, x + s + w, lastRow, paint.innerRightColor);
        break;
    }
}

// With p = 0, width 40 and lastRow 20, row 0 gives 0..10 left slope, 11..50 body and 51..61 right
// slope.
CTabItem::Hit CTabItem::HitTest(int p, int px, int py, int lastRow) const {
    const int yy = HalfDown(py);
    const int hh = HalfDown(lastRow);
    const int w = width;
    if (p + yy <= px && px <= p + hh) return Hit::LeftSlope;
    if (p + hh + 1 <= px && px <= p + hh + w) return Hit::Body;
    if (p + hh + w + 1 <= px && px <= p + 2 * hh - yy + w + 1) return Hit::RightSlope;
    return Hit::None;
}
