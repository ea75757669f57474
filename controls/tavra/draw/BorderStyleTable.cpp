/*
 * Turns the cell fills and grid lines of a sheet into few drawing calls on a CPainter. Fills given
 * to AddFill wait as two rectangles of one shared colour until the colour or the row pattern
 * breaks. A grid line is BeginLine, then AddJunction for its crossings in rising order, then
 * EndLine; each crossing takes a 3x3 picture from the mask table, and Continue extends or closes
 * the runs of three parallel lanes, which DrawRun hands to the painter. The last runs and fills
 * stay pending, so EndLine and FlushFills must close their sequences or that part is not drawn.
 */
#include "controls/tavra/draw/BorderStyleTable.h"

#include <algorithm>

#include "controls/tavra/draw/DcPainter.h"
#include "platform/text/CodePage.h"

namespace {

// [left][right][top][bottom], each arm 0 none, 1 thin, 2 medium, 3 thick, 4 double;
// one line per (left, right), 25 values by (top, bottom).
const uint16_t kMasks[625] = {
      0, 144, 216, 504, 360,  18, 146, 218, 506, 338,  27, 155, 219, 507, 347,  63, 191, 255, 511, 383,  45, 149, 221, 509, 365,  // 0, 0
     48, 176, 248, 504, 376,  50, 178, 250, 506, 378,  59, 187, 251, 507, 379,  63, 191, 255, 511, 383,  61, 189, 253, 509, 365,  // 0, 1
     54, 182, 255, 511, 383,  54, 182, 255, 511, 383,  63, 191, 255, 511, 383,  63, 191, 255, 511, 383,  63, 191, 255, 511, 365,  // 0, 2
    438, 438, 511, 511, 511, 438, 438, 511, 511, 511, 511, 511, 511, 511, 511, 511, 511, 511, 511, 511, 511, 511, 511, 511, 365,  // 0, 3
    390, 406, 479, 511, 335, 406, 406, 479, 511, 335, 479, 479, 479, 511, 335, 511, 511, 511, 511, 335, 461, 461, 461, 461, 333,  // 0, 4
     24, 152, 216, 504, 376,  26, 154, 218, 506, 378,  27, 155, 219, 507, 379,  63, 191, 255, 511, 383,  61, 189, 253, 509, 365,  // 1, 0
     56, 184, 248, 504, 376,  58, 186, 250, 506, 378,  59, 187, 251, 507, 379,  63, 191, 255, 511, 383,  61, 189, 253, 509, 365,  // 1, 1
     62, 190, 255, 511, 383,  62, 190, 255, 511, 383,  63, 191, 255, 511, 383,  63, 191, 255, 511, 383,  63, 191, 255, 511, 365,  // 1, 2
    446, 446, 511, 511, 511, 446, 446, 511, 511, 511, 511, 511, 511, 511, 511, 511, 511, 511, 511, 511, 511, 511, 511, 511, 365,  // 1, 3
    284, 414, 479, 511, 335, 414, 414, 479, 511, 335, 479, 479, 479, 511, 335, 511, 511, 511, 511, 335, 461, 461, 461, 461, 333,  // 1, 4
     27, 155, 219, 511, 383,  27, 155, 219, 511, 383,  27, 155, 219, 511, 383,  63, 191, 255, 511, 383,  63, 191, 255, 511, 365,  // 2, 0
     59, 187, 251, 511, 383,  59, 187, 251, 511, 383,  59, 187, 251, 511, 383,  63, 191, 255, 511, 383,  63, 191, 255, 511, 365,  // 2, 1
     63, 191, 255, 511, 383,  63, 191, 255, 511, 383,  63, 191, 255, 511, 383,  63, 191, 255, 511, 383,  63, 191, 255, 511, 365,  // 2, 2
    447, 447, 511, 511, 511, 447, 447, 511, 511, 511, 511, 511, 511, 511, 511, 511, 511, 511, 511, 511, 511, 511, 511, 511, 365,  // 2, 3
    287, 415, 479, 511, 335, 415, 415, 479, 511, 335, 479, 479, 479, 511, 335, 511, 511, 511, 511, 335, 461, 461, 461, 461, 333,  // 2, 4
    219, 219, 219, 511, 511, 219, 219, 219, 511, 511, 219, 219, 219, 511, 511, 511, 511, 511, 511, 511, 511, 511, 511, 511, 365,  // 3, 0
    251, 251, 251, 511, 511, 251, 251, 251, 511, 511, 251, 251, 251, 511, 511, 511, 511, 511, 511, 511, 511, 511, 511, 511, 365,  // 3, 1
    255, 255, 255, 511, 511, 255, 255, 255, 511, 511, 255, 255, 255, 511, 511, 511, 511, 511, 511, 511, 511, 511, 511, 511, 365,  // 3, 2
    511, 511, 511, 511, 511, 511, 511, 511, 511, 511, 511, 511, 511, 511, 511, 511, 511, 511, 511, 511, 511, 511, 511, 511, 365,  // 3, 3
    479, 479, 479, 511, 335, 479, 479, 479, 511, 335, 479, 479, 479, 511, 335, 511, 511, 511, 511, 335, 461, 461, 461, 461, 333,  // 3, 4
    195, 211, 219, 511, 359, 211, 211, 219, 511, 359, 219, 219, 219, 511, 359, 511, 511, 511, 511, 359, 485, 485, 485, 485, 357,  // 4, 0
    113, 243, 251, 511, 359, 243, 243, 251, 511, 359, 251, 251, 251, 511, 359, 511, 511, 511, 511, 359, 485, 485, 485, 485, 357,  // 4, 1
    119, 247, 255, 511, 359, 247, 247, 255, 511, 359, 255, 255, 255, 511, 359, 511, 511, 511, 511, 359, 485, 485, 485, 485, 357,  // 4, 2
    503, 503, 511, 511, 359, 503, 503, 511, 511, 359, 511, 511, 511, 511, 359, 511, 511, 511, 511, 359, 485, 485, 485, 485, 357,  // 4, 3
    455, 455, 455, 455, 327, 455, 455, 455, 455, 327, 455, 455, 455, 455, 327, 455, 455, 455, 455, 327, 453, 453, 453, 453, 325,  // 4, 4
};

// Bit sets of occupied lanes by style: 2 is the middle lane, 3 adds the first, 7 takes all three,
// and 5 leaves the middle one empty, which gives a double line its gap.
const uint8_t kLaneProfiles[5] = {0, 2, 3, 7, 5};

bool Empty(const platform::gdi::Rect& r) { return r.right <= r.left || r.bottom <= r.top; }

}  // namespace

// The four arms are read as digits of a base-5 number. Left 1 and right 1 with nothing above or
// below give index 150 and the mask 56, bits 3 to 5, which is the middle row of the picture.
// Styles outside 0..4 are clamped so the index stays inside the table.
uint16_t CBorderStyleTable::JunctionMask(int left, int right, int top, int bottom) {
    auto arm = [](int s) { return std::clamp(s, 0, 4); };
    return kMasks[((arm(left) * 5 + arm(right)) * 5 + arm(top)) * 5 + arm(bottom)];
}

uint8_t CBorderStyleTable::LaneProfile(int style) { return kLaneProfiles[std::clamp(style, 0, 4)]; }

CBorderStyleTable::CBorderStyleTable(CPainter* painter) : m_painter(painter) {}

void CBorderStyleTable::ResetFills() { m_reset = 1; }

// Draws with m_fillColor, so pending rectangles must go out before that colour is changed. The
// rectangle is emptied even without a painter.
void CBorderStyleTable::FillPending(Rect& rect) {
    if (!Empty(rect) && m_painter) m_painter->FillRect(&rect, m_fillColor);
    rect = Rect{};
}

// m_fill2 gathers the current row and m_fill1 the finished rows above it, both in m_fillColor.
// Cells 0..10 and 10..20 of one colour become 0..20 in m_fill2; the first cell of the next row
// moves that into m_fill1, and FlushFills can then draw both rows as one rectangle.
void CBorderStyleTable::AddFill(const Rect& rect, ColorRef color) {
    if (Empty(rect)) return;
    if (m_reset) {
        m_reset = 0;
        m_fill2 = rect;
        m_fill1 = Rect{};
        // The left edge of the first fill marks where a row starts. A run that begins further
        // right follows a colour change within its row and is not joined with the rows above.
        m_firstLeft = rect.left;
        m_fillColor = color;
        return;
    }
    if (rect.top == m_fill2.top) {
        if (color == m_fillColor) {
            // The union also covers a gap between the two rectangles, so the cells of a row have
            // to arrive as neighbours.
            m_fill2.left = std::min(m_fill2.left, rect.left);
            m_fill2.right = std::max(m_fill2.right, rect.right);
            m_fill2.bottom = std::max(m_fill2.bottom, rect.bottom);
            return;
        }
        // A colour change inside a row ends both waiting rectangles, since they share the one
        // colour that is about to be replaced.
        FillPending(m_fill1);
        FillPending(m_fill2);
    } else if (m_fill2.left == m_firstLeft) {
        // A whole row of one colour joins the rows of that colour above it.
        if (Empty(m_fill1)) {
            m_fill1 = m_fill2;
        } else {
            m_fill1.left = std::min(m_fill1.left, m_fill2.left);
            m_fill1.top = std::min(m_fill1.top, m_fill2.top);
            m_fill1.right = std::max(m_fill1.right, m_fill2.right);
            m_fill1.bottom = std::max(m_fill1.bottom, m_fill2.bottom);
        }
        m_fill2 = Rect{};
        if (color != m_fillColor) FillPending(m_fill1);
    } else {
        FillPending(m_fill2);
        // Rows above that were joined wait no longer once a row breaks the run.
        FillPending(m_fill1);
    }
    m_fill2 = rect;
    m_fillColor = color;
}

void CBorderStyleTable::FlushFills() {
    // A last whole row of the joined rows' colour goes with them.
    if (!Empty(m_fill1) && !Empty(m_fill2) && m_fill2.left == m_firstLeft && m_fill2.top == m_fill1.bottom &&
        m_fill2.right == m_fill1.right) {
        m_fill1.bottom = m_fill2.bottom;
        m_fill2 = Rect{};
    }
    FillPending(m_fill1);
    FillPending(m_fill2);
    m_reset = 1;
}

// A line of width w covers (w - 1) / 2 pixels before its coordinate and w / 2 after it, so
// m_halfBefore and m_halfAfter add up to w. With w = 3 and y = 10 the middle lane starts at 9, the
// first at 6 and the last at 12.
void CBorderStyleTable::BeginLine(int x, int y, int w, bool horizontal) {
    if (w < 1) w = 1;
    m_width = w;
    m_horizontal = horizontal ? 1 : 0;
    m_halfBefore = (w - 1) / 2;
    m_halfAfter = w / 2 + 1;
    const int across = horizontal ? y : x;
    const int along = horizontal ? x : y;
    m_laneFrom[1] = across - m_halfBefore;
    m_laneFrom[0] = m_laneFrom[1] - w;
    m_laneFrom[2] = m_laneFrom[1] + w;
    for (Lane& lane : m_lanes) {
        // Lanes start, without colour, where the 3x3 picture of a crossing at the line's own
        // starting point begins.
        lane.start = lane.end = along - m_halfBefore - w;
        lane.color = kNoColor;
        lane.dotted = 0;
        lane.count = 0;
    }
}

void CBorderStyleTable::DrawRun(int index) {
    Lane& lane = m_lanes[index];
    if (lane.color == kNoColor || lane.end <= lane.start || !m_painter) return;
    Rect r = m_horizontal ? Rect{lane.start, m_laneFrom[index], lane.end, m_laneFrom[index] + m_width}
                          : Rect{m_laneFrom[index], lane.start, m_laneFrom[index] + m_width, lane.end};
    if (lane.dotted) {
        // A vertical dotted run that met no crossing gets one alignment position at its middle,
        // one pixel earlier for even widths.
        if (!m_horizontal && lane.count == 0) {
            int half = (lane.end - lane.start) / 2;
            if (m_width % 2 == 0) --half;
            lane.positions[lane.count++] = half;
        }
        m_painter->DrawDottedRun(r, lane.color, m_horizontal != 0, lane.count, lane.positions);
    } else {
        m_painter->FillSegment(&r, lane.color);
    }
}

// Extends the lane's run while colour and dotting stay the same; otherwise draws the run and
// starts a new one at its end, so runs neither overlap nor leave gaps. Uncoloured stretches are
// runs as well, but DrawRun skips them.
void CBorderStyleTable::Continue(int index, int to, ColorRef color, uint8_t dotted) {
    Lane& lane = m_lanes[index];
    if (to < lane.end) to = lane.end;  // crossings closer than a junction's width
    if (lane.color == color && lane.dotted == dotted) {
        lane.end = to;
        return;
    }
    DrawRun(index);
    lane.start = lane.end;
    lane.end = to;
    lane.color = color;
    lane.dotted = dotted;
    lane.count = 0;
}

void CBorderStyleTable::AddJunction(int a, ColorRef beforeColor, ColorRef junctionColor, const uint8_t arms[4],
                                    const uint8_t dotted[4]) {
    const int before = std::min<int>(arms[0], 4);
    const int side1 = std::min<int>(arms[1], 4);
    const int after = std::min<int>(arms[2], 4);
    const int side2 = std::min<int>(arms[3], 4);
    // JunctionMask wants left, right, top, bottom. Along a vertical line the arms come as top,
    // right, bottom, left, so side2 is the left arm and side1 the right one.
    const uint16_t mask = m_horizontal ? JunctionMask(before, after, side1, side2)
                                       : JunctionMask(side2, side1, before, after);
    const uint8_t dotBefore = dotted[0] ? 1 : 0;
    const uint8_t dotAfter = dotted[2] ? 1 : 0;
    // The middle cell is dotted when both arms along the line are dotted; with a single arm it
    // follows that arm.
    uint8_t dotMiddle = 0;
    if (before && after)
        dotMiddle = (dotBefore && dotAfter) ? 1 : 0;
    else if (before)
        dotMiddle = dotBefore;
    else if (after)
        dotMiddle = dotAfter;
    const int hb = m_halfBefore, ha = m_halfAfter, w = m_width;
    // Ends of the three picture cells along the line, each w long. For a = 20 and w = 3 the
    // stretch before the crossing ends at 16 and the cells end at 19, 22 and 25.
    const int ends[3] = {a - hb, a + ha, a + ha + w};
    const uint8_t cellDots[3] = {dotBefore, dotMiddle, dotAfter};
    const uint8_t lanes = LaneProfile(before) | LaneProfile(after);
    for (int l = 0; l < 3; ++l) {
        // A lane that neither arm occupies is left where it ended. If a later arm takes it up, the
        // first Continue there bridges the distance with an uncoloured run.
        if (!(lanes & (1 << l))) continue;
        Continue(l, a - hb - w, (LaneProfile(before) & (1 << l)) ? beforeColor : kNoColor, dotBefore);
        for (int k = 0; k < 3; ++k) {
            // The lane is the row of the picture on a horizontal line and its column on a vertical
            // one.
            const int bit = m_horizontal ? l * 3 + k : k * 3 + l;
            Continue(l, ends[k], (mask >> bit) & 1 ? junctionColor : kNoColor, cellDots[k]);
        }
        Lane& lane = m_lanes[l];
        if ((side1 || side2) && lane.dotted == 1 && lane.count < kMaxPositions) {
            // Crossings are kept relative to the run's start so the painter can put a dot on them.
            // A crossing right at the start is left out because the painter puts a dot there
            // anyway.
            const int p = a - lane.start;
            if (!(lane.count == 0 && p == hb)) lane.positions[lane.count++] = p;
        }
    }
}

void CBorderStyleTable::EndLine() {
    // An uncoloured continuation of no length differs from a coloured run, which makes Continue
    // draw what is still pending.
    for (int l = 0; l < 3; ++l) Continue(l, m_lanes[l].end, kNoColor, 0);
}

void CBorderStyleTable::SelectFont(const platform::gdi::LogFont& font) {
    if (!m_painter) return;
    // The painter's own record of its font is checked too: a barcode cell selects the
    // default font behind the cache's back.
    CDcPainter* dc = m_painter->AsDcPainter();
    if (dc ? (dc->IsFontSelected() && font == m_font && dc->SelectedFont() == font) : (m_fontCached && font == m_font))
        return;
    m_fontCached = 1;
    m_font = font;
    m_painter->SelectFont(font);
}

// On success, and when the table or painter is null, error keeps its earlier content, so callers
// must go by the return value.
bool CheckPrintContext(const CBorderStyleTable* table, std::string& error) {
    if (!table || !table->Painter()) return false;
    const CDcPainter* painter = table->Painter()->AsDcPainter();
    if (!painter) {
        error = platform::text::Utf8ToCp1251("Не контекст");
        return false;
    }
    if (!painter->IsPrintMode()) {
        error = platform::text::Utf8ToCp1251("Контекст не для печати");
        return false;
    }
    return true;
}
