// Focus moves by direction code, the two cell filters, hit tests and scrolling.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <utility>

#include "controls/tavra/model/SheetFocus.h"
#include "tavra_focus/SheetLoad.h"

namespace {

using RC = std::pair<int, int>;  // row, column

// Turns a position into comparable indices. An incomplete position has no row or column to read,
// so it becomes {-1, -1}, the value the range cases expect when nothing is covered.
RC At(const CCellPos& p) { return p.IsIncomplete() ? RC{-1, -1} : RC{p.row->index, p.column->index}; }

// focus_moves.txt, 4 rows of 20 points by 5 columns of 40:
//   row 0: HEAD (editable) | "title" merged over columns 1-3        | R#1 (read-only)
//   row 1: A1 (editable)   | A12 (editable) | static | static        | B#X (editable)
//   row 2: PLACES (editable), a field of four places joined by place dividers | static
//   row 3: static          | RO#1 (read-only) | static | LAST (editable) | static
class TavraFocusMoves : public ::testing::Test {
protected:
    // The tables below address cells by fixed indices, so the 4 by 5 shape is asserted first. A
    // fatal failure here keeps the test body from running on a null holder or a sheet of another
    // size.
    void SetUp() override {
        holder = LoadSheet(FocusData("focus_moves.txt"));
        ASSERT_TRUE(holder);
        ASSERT_EQ(sheet().rowCount, 4);
        ASSERT_EQ(sheet().columnCount, 5);
    }
    // Dereferences the holder without a test, so it may be called only after SetUp has found the
    // holder set.
    CSheet& sheet() { return holder->sheet; }
    // Writes through the pointer that Position returns for the selector, so row, column and cell
    // pointer are replaced together by a matching set from PositionAt.
    void Place(int selector, RC at) { *sheet().Position(selector) = sheet().PositionAt(at.first, at.second); }

    // Owns the font list together with the sheet that was loaded with a pointer to it, so both
    // live until the test ends.
    std::unique_ptr<SheetHolder> holder;
};

// One move and its outcome. A failing case leaves out the target, because RunMoves then compares
// with the start instead.
struct MoveCase {
    int code;
    RC from;
    bool ok;
    RC to = {-1, -1};  // where the position stands afterwards (unchanged on failure)
};

// Runs a table of moves on the position behind the selector. The callback makes the actual call,
// so plain, tag-filtered and mask moves share the same checks of result and final position.
void RunMoves(CSheet& sheet, const MoveCase* cases, size_t n, int selector,
              const std::function<bool(int, const MoveCase&)>& move) {
    // The position is set afresh in each round, so a case does not depend on where the one before
    // it ended and the table can be reordered.
    for (size_t i = 0; i < n; ++i) {
        const MoveCase& c = cases[i];
        SCOPED_TRACE("code " + std::to_string(c.code) + " from (" + std::to_string(c.from.first) + "," +
                     std::to_string(c.from.second) + ")");
        *sheet.Position(selector) = sheet.PositionAt(c.from.first, c.from.second);
        EXPECT_EQ(move(selector, c), c.ok);
        // A refused move must also leave the position alone: code 50 from {3, 3} returns false and
        // the position still has to read {3, 3}.
        EXPECT_EQ(At(*sheet.Position(selector)), c.ok ? c.to : c.from);
    }
}

// The fixture makes neighbouring codes give different answers. From {2, 0}, code 50 passes the
// read-only RO#1 and lands on {3, 3}, while 63 accepts it and stops at {3, 1}. From {1, 0}, code
// 60 goes back to {0, 0}, but 64 stops at the read-only {0, 4}. Code 59 undoes 51: 51 leads from
// {3, 3} to {1, 4}, 59 leads back.
TEST_F(TavraFocusMoves, DirectionCodes) {
    const MoveCase cases[] = {
        // 50: next editable dynamic cell, row-major; a multi-place field is one stop.
        {.code = 50, .from = {0, 0}, .ok = true, .to = {1, 0}},
        {.code = 50, .from = {1, 1}, .ok = true, .to = {1, 4}},
        {.code = 50, .from = {1, 4}, .ok = true, .to = {2, 0}},
        {.code = 50, .from = {2, 0}, .ok = true, .to = {3, 3}},
        {.code = 50, .from = {3, 3}, .ok = false},
        // 51: column-major.
        {.code = 51, .from = {0, 0}, .ok = true, .to = {1, 0}},
        {.code = 51, .from = {2, 0}, .ok = true, .to = {1, 1}},
        {.code = 51, .from = {1, 1}, .ok = true, .to = {3, 3}},
        {.code = 51, .from = {3, 3}, .ok = true, .to = {1, 4}},
        {.code = 51, .from = {1, 4}, .ok = false},
        // 52..55: one region over, snapped to its top-left.
        {.code = 52, .from = {0, 0}, .ok = true, .to = {0, 1}},
        {.code = 52, .from = {0, 1}, .ok = true, .to = {0, 4}},
        {.code = 52, .from = {2, 0}, .ok = true, .to = {2, 4}},
        {.code = 52, .from = {0, 4}, .ok = false},
        {.code = 53, .from = {0, 2}, .ok = true, .to = {0, 0}},  // from inside the merged region
        {.code = 53, .from = {2, 4}, .ok = true, .to = {2, 0}},
        {.code = 53, .from = {1, 0}, .ok = false},
        {.code = 54, .from = {1, 2}, .ok = true, .to = {0, 1}},
        {.code = 54, .from = {0, 3}, .ok = false},
        {.code = 55, .from = {0, 2}, .ok = true, .to = {1, 2}},
        {.code = 55, .from = {3, 0}, .ok = false},
        // 56: the sheet's top-left; succeeds only when the cell changes.
        {.code = 56, .from = {2, 2}, .ok = true, .to = {0, 0}},
        {.code = 56, .from = {0, 0}, .ok = false},
        {.code = 57, .from = {3, 3}, .ok = true, .to = {0, 0}},
        // 58: the next cell, no test.
        {.code = 58, .from = {0, 4}, .ok = true, .to = {1, 0}},
        {.code = 58, .from = {2, 1}, .ok = true, .to = {2, 2}},
        {.code = 58, .from = {3, 4}, .ok = false},
        // 59, 60: backwards.
        {.code = 59, .from = {1, 4}, .ok = true, .to = {3, 3}},
        {.code = 59, .from = {0, 0}, .ok = false},
        {.code = 60, .from = {3, 3}, .ok = true, .to = {2, 0}},
        {.code = 60, .from = {1, 0}, .ok = true, .to = {0, 0}},
        {.code = 60, .from = {0, 0}, .ok = false},
        // 62..64: dynamic cells, editable or not.
        {.code = 62, .from = {3, 3}, .ok = true, .to = {0, 0}},
        {.code = 63, .from = {0, 0}, .ok = true, .to = {0, 4}},
        {.code = 63, .from = {2, 0}, .ok = true, .to = {3, 1}},
        {.code = 63, .from = {3, 3}, .ok = false},
        {.code = 64, .from = {1, 0}, .ok = true, .to = {0, 4}},
        {.code = 64, .from = {0, 0}, .ok = false},
        // Codes nobody knows move nothing.
        {.code = 61, .from = {1, 1}, .ok = false},
        {.code = 0, .from = {1, 1}, .ok = false},
        {.code = 49, .from = {1, 1}, .ok = false},
        {.code = 65, .from = {1, 1}, .ok = false},
        {.code = 255, .from = {1, 1}, .ok = false},
    };
    // The same table runs on the focus and on the current position, since a direction code must
    // mean the same for both.
    for (int selector : {CSheet::kSelectFocus, CSheet::kSelectCurrent}) {
        SCOPED_TRACE("selector " + std::to_string(selector));
        RunMoves(sheet(), cases, std::size(cases), selector,
                 [&](int sel, const MoveCase& c) { return sheet().Move(sel, c.code); });
    }
}

// The two positions start in different cells, so a move that touched the wrong one, or both, would
// show in the comparison.
TEST_F(TavraFocusMoves, OnlyTheAddressedPositionMoves) {
    Place(CSheet::kSelectFocus, {0, 0});
    Place(CSheet::kSelectCurrent, {3, 3});
    EXPECT_TRUE(sheet().Move(CSheet::kSelectFocus, 50));
    EXPECT_EQ(At(sheet().focus), RC(1, 0));
    EXPECT_EQ(At(sheet().current), RC(3, 3));
    // Code 50 has just succeeded and the focus at {1, 0} still has an editable cell after it, yet
    // the selectors 14 and 17 are refused.
    EXPECT_FALSE(sheet().Move(14, 50));
    EXPECT_FALSE(sheet().Move(17, 50));
}

// The expected cells fit this rule: an editable dynamic cell passes whatever the mask, a read-only
// one passes when its tag masked by the first number equals the second, and a static one fails.
// Tag 6 with mask 2 gives 2 and passes; with mask 1 it gives 0, not 1, so code 72 goes on from {0,
// 4} to {1, 0}.
TEST_F(TavraFocusMoves, TagFilter) {
    // Both read-only cells get their tags here, so the results do not rest on tags stored in the
    // fixture. With mask 7 and value 7 neither 6 nor 1 passes, which leaves just the editable
    // cells as targets for code 73.
    sheet().CellAt(0, 4)->tag = 6;  // R#1, read-only
    sheet().CellAt(3, 1)->tag = 1;  // RO#1, read-only
    struct Case {
        const char* name;
        int32_t mask, value;
        MoveCase move;
    };
    // Codes 71 and 73 try the column they start in and then the row from its first column. Down
    // from {1, 4} meets a static cell at {2, 4} and so ends at {2, 0}; up from {1, 1} meets the
    // static title and ends at {0, 0}.
    const Case cases[] = {
        {"read-only tag 6 passes mask 2 value 2", 2, 2, {.code = 72, .from = {0, 0}, .ok = true, .to = {0, 4}}},
        {"read-only tag 6 fails mask 1 value 1", 1, 1, {.code = 72, .from = {0, 0}, .ok = true, .to = {1, 0}}},
        {"next passing", 1, 1, {.code = 72, .from = {2, 0}, .ok = true, .to = {3, 1}}},
        {"previous passing", 2, 2, {.code = 74, .from = {1, 0}, .ok = true, .to = {0, 4}}},
        {"previous at the start", 2, 2, {.code = 74, .from = {0, 0}, .ok = false}},
        {"first: the top-left passes", 0, 5, {.code = 70, .from = {3, 3}, .ok = true, .to = {0, 0}}},
        {"down from a merged region", 1, 1, {.code = 71, .from = {0, 1}, .ok = true, .to = {1, 1}}},
        {"down wraps to the first column", 1, 1, {.code = 71, .from = {1, 4}, .ok = true, .to = {2, 0}}},
        {"down from the last row", 1, 1, {.code = 71, .from = {3, 3}, .ok = false}},
        {"up from the current column, then the first", 7, 7, {.code = 73, .from = {3, 3}, .ok = true, .to = {2, 0}}},
        {"up to the row above", 7, 7, {.code = 73, .from = {1, 1}, .ok = true, .to = {0, 0}}},
        {"unknown code", 1, 1, {.code = 75, .from = {1, 1}, .ok = false}},
    };
    // A table of one move is passed in each round, because mask and value differ from case to case
    // and reach FilteredMove through the capture.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RunMoves(sheet(), &c.move, 1, CSheet::kSelectFocus,
                 [&](int sel, const MoveCase& m) { return sheet().FilteredMove(sel, m.code, c.mask, c.value); });
    }
}

// Identifier masks choose among dynamic cells, read-only ones included, unless the tag filter is
// added. Code 82 with *1 finds R#1 at {0, 4} first; with the filter, tag 6 under mask 1 gives 0,
// so R#1 drops out and A1 at {1, 0} is the first match.
TEST_F(TavraFocusMoves, IdentifierMask) {
    sheet().CellAt(0, 4)->tag = 6;
    struct Case {
        const char* name;
        const char* mask;
        bool tagFilter;
        MoveCase move;
    };
    // Code 82 searches from the top whatever the start, while 83 and 84 go on from the position.
    // From {1, 0}, code 83 with *1 passes A12, which ends in 2, and R#1 lies behind it, so the
    // answer is RO#1 at {3, 1}.
    const Case cases[] = {
        {"first *1", "*1", false, {.code = 82, .from = {3, 3}, .ok = true, .to = {0, 4}}},
        {"next *1 skips A12", "*1", false, {.code = 83, .from = {1, 0}, .ok = true, .to = {3, 1}}},
        {"previous *1", "*1", false, {.code = 84, .from = {3, 1}, .ok = true, .to = {1, 0}}},
        {"first A*", "A*", false, {.code = 82, .from = {3, 3}, .ok = true, .to = {1, 0}}},
        {"no match", "Z*", false, {.code = 82, .from = {3, 3}, .ok = false}},
        {"filtered skips a read-only cell", "*1", true, {.code = 82, .from = {3, 3}, .ok = true, .to = {1, 0}}},
        {"filtered next", "*#*", true, {.code = 83, .from = {0, 0}, .ok = true, .to = {1, 4}}},
        {"unknown code", "*", false, {.code = 81, .from = {0, 0}, .ok = false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RunMoves(sheet(), &c.move, 1, CSheet::kSelectCurrent, [&](int sel, const MoveCase& m) {
            // Mask 1 and value 1 are fixed for the filtered cases, so tag 6 on R#1 fails there.
            // The unfiltered call does not look at tags.
            return c.tagFilter ? sheet().MaskFilteredMove(sel, m.code, c.mask, 1, 1)
                               : sheet().MaskMove(sel, m.code, c.mask);
        });
    }
}

// A star stands for one or more characters, not for none: A* refuses "A", and *#* refuses "B#"
// because nothing follows the sign. It can take several, as *X does with "B#" in "B#X". The rest
// of the mask must match in order, in full and in the same case.
TEST(TavraFocusFilter, IdentifierMaskMatching) {
    struct Case {
        const char* mask;
        const char* id;
        bool match;
    };
    const Case cases[] = {
        {"*1", "A1", true},      {"*1", "A12", false},   {"A*", "A1", true},     {"A*", "A", false},
        {"*#*", "B#X", true},    {"*#*", "B#", false},   {"*#*", "BX", false},   {"A1", "A1", true},
        {"A1", "A12", false},    {"A12", "A1", false},   {"*", "x", true},       {"*", "", false},
        {"", "", true},          {"", "A", false},       {"*X", "B#X", true},    {"*1*2", "a1b2", true},
        {"*1*2", "a2b1", false}, {"T#*#C", "T#R#C", true}, {"a", "A", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mask) + " ~ " + c.id);
        EXPECT_EQ(IdentifierMaskMatches(c.mask, c.id), c.match);
    }
}

// Tests the filter on single cells, without a sheet. Being dynamic comes first, then being
// editable, and the tag counts just for a read-only dynamic cell.
TEST(TavraFocusFilter, TagFilter) {
    CCell readOnly;
    readOnly.SetDynamic(true);
    readOnly.tag = 6;
    CCell editable;
    editable.SetDynamic(true);
    editable.SetEditable(true);
    CCell fixed;
    fixed.tag = 6;
    EXPECT_TRUE(TagFilterPasses(readOnly, 2, 2));
    EXPECT_FALSE(TagFilterPasses(readOnly, 1, 1));
    EXPECT_TRUE(TagFilterPasses(editable, 2, 2));
    EXPECT_TRUE(TagFilterPasses(editable, 1, 1));
    EXPECT_FALSE(TagFilterPasses(fixed, 2, 2));
    // Mask 0 with value 0 would fit any tag, so this refusal can come only from the cell being
    // static.
    EXPECT_FALSE(TagFilterPasses(fixed, 0, 0));
}

// The flags tell which axis was clamped: 1 for a point left or right of the sheet, 2 for one above
// or below, 3 for both. A position is filled in even then, with the nearest cell on that axis.
TEST_F(TavraFocusMoves, PointToCellAtCellBorders) {
    // Columns end at 40, 80, 120, 160, 200 pixels, rows at 20, 40, 60, 80. A
    // pixel belongs to the cell whose line lies one pixel left of (above) it; the
    // last column and row own their closing line too.
    struct Case {
        int x, y;
        int flags;
        RC at;
    };
    // Pixel 38 is still in column 0 and 39 already in column 1, since the line of the border at 40
    // lies at 39. By the same rule 199 would belong to a sixth column, so the last column keeps
    // it; 200 is outside. On the other side -1 counts as inside and -2 does not. The extreme
    // integers must clamp without overflowing when offsets are added.
    const Case cases[] = {
        {0, 0, 0, {0, 0}},     {-1, -1, 0, {0, 0}},  {38, 18, 0, {0, 0}},  {39, 19, 0, {1, 1}},
        {40, 20, 0, {1, 1}},   {198, 78, 0, {3, 4}}, {199, 79, 0, {3, 4}}, {200, 5, 1, {0, 4}},
        {-2, 5, 1, {0, 0}},    {5, 80, 2, {3, 0}},   {5, 5000, 2, {3, 0}}, {-50, -50, 3, {0, 0}},
        {INT_MAX, INT_MAX, 3, {3, 4}}, {INT_MIN, INT_MIN, 3, {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("(" + std::to_string(c.x) + "," + std::to_string(c.y) + ")");
        CCellPos p;
        EXPECT_EQ(sheet().PointToCell(c.x, c.y, p), c.flags);
        EXPECT_EQ(At(p), c.at);
        // A position holds the cell pointer beside its row and column, and code that uses the
        // pointer relies on the three agreeing.
        EXPECT_EQ(p.cell, sheet().CellAt(c.at.first, c.at.second));
    }
}

// Point coordinates are relative to the left-top cell, so the scrolled distance is added before
// the search. The sheet is scrolled by two columns and one row here, which is 80 and 20 pixels.
TEST_F(TavraFocusMoves, PointToCellCountsFromTheLeftTopCell) {
    int di = 0, dp = 0;
    sheet().ScrollTo(true, 2, di, dp);
    sheet().ScrollTo(false, 1, di, dp);
    CCellPos p;
    EXPECT_EQ(sheet().PointToCell(0, 0, p), 0);
    EXPECT_EQ(At(p), RC(1, 2));
    // Left of the left-top cell lie the columns scrolled away.
    EXPECT_EQ(sheet().PointToCell(-2, -2, p), 0);
    // The point becomes 80 - 2 = 78 across and 20 - 2 = 18 down, which is column 1 and row 0. Both
    // are inside the sheet, so no flag is set though the point was negative.
    EXPECT_EQ(At(p), RC(0, 1));
    EXPECT_EQ(sheet().PointToCell(-100, 0, p), 1);
    // Here 80 - 100 = -20 lies left of the whole sheet: the column is clamped to 0 with flag 1,
    // while the row stays that of the left-top cell.
    EXPECT_EQ(At(p), RC(1, 0));
}

// The result tells whether the focus changed, not whether the point hit a cell. The focus is
// carried from one case to the next, so their order matters: the second expects false because the
// first has already put the focus on the title.
TEST_F(TavraFocusMoves, FocusToPointSnapsToTheRegion) {
    struct Case {
        int x, y;
        bool moved;
        RC focus;
    };
    // The point {90, 5} falls in column 2 and snaps to the title's first cell at {0, 1}. The point
    // {100, 45} falls in row 2, column 2, a place of the field, and snaps to {2, 0}. At height 500
    // the row is clamped to 3, and the focus still moves.
    const Case cases[] = {
        {90, 5, true, {0, 1}},    // inside the merged title
        {100, 10, false, {0, 1}}, // the same region again
        {100, 45, true, {2, 0}},  // a place of the field
        {170, 500, true, {3, 4}}, // below the sheet: the last row
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("(" + std::to_string(c.x) + "," + std::to_string(c.y) + ")");
        EXPECT_EQ(sheet().FocusToPoint(c.x, c.y), c.moved);
        EXPECT_EQ(At(sheet().focus), c.focus);
    }
}

// Flags 1 and 4 report left and top overhang, 2 and 8 right and bottom. The value 15 has two
// meanings: a rectangle over all four edges gives it with a full range, one that covers nothing
// gives it with an empty range. A caller has to look at the range to tell them apart.
TEST_F(TavraFocusMoves, RectToRange) {
    struct Case {
        const char* name;
        int left, top, right, bottom;
        int flags;
        RC start, end;
    };
    const RC none{-1, -1};
    // The right and bottom edges may equal the sheet's size, 200 and 80, without counting as
    // overhang. In the fourth case left 100 gives column 2 and top 70 gives row 3, while the far
    // ends clamp to {3, 4}.
    const Case cases[] = {
        {"whole sheet", 0, 0, 200, 80, 0, {0, 0}, {3, 4}},
        {"one cell", 50, 25, 60, 35, 0, {1, 1}, {1, 1}},
        {"over every edge", -10, -10, 300, 300, 15, {0, 0}, {3, 4}},
        {"right and bottom out", 100, 70, 400, 90, 2 | 8, {3, 2}, {3, 4}},
        {"left and top out", -20, -20, 10, 10, 1 | 4, {0, 0}, {0, 0}},
        {"empty", 10, 10, 10, 20, 15, none, none},
        {"inverted", 50, 50, 10, 10, 15, none, none},
        {"right of the sheet", 250, 0, 300, 10, 15, none, none},
        {"below the sheet", 0, 100, 10, 120, 15, none, none},
        {"left of the sheet", -50, 0, -10, 10, 15, none, none},
        {"above the sheet", 0, -50, 10, -10, 15, none, none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CCellRange r;
        // With a start already filled in, a call that returned 15 but left the range untouched
        // would fail the check for {-1, -1}.
        r.start = sheet().PositionAt(1, 1);  // must be replaced
        EXPECT_EQ(sheet().RectToRange(c.left, c.top, c.right, c.bottom, r), c.flags);
        EXPECT_EQ(At(r.start), c.start);
        EXPECT_EQ(At(r.end), c.end);
    }
}

// 30 rows of 20 points and 10 columns of 40, a region over rows 10 to 24 of the first column.
class TavraFocusScrolling : public ::testing::Test {
protected:
    // Builds the template as text, with a separator before each row height but the first. The
    // region is marked after loading and covers rows 10 to 24, 15 rows of 20 points or 300 pixels,
    // which is taller than the client area used below.
    void SetUp() override {
        std::string text = "</S/>\r\n0;0;0;0;0\r\n";
        for (int r = 0; r < 30; ++r) text += r ? ";20" : "20";
        text += "\r\n40;40;40;40;40;40;40;40;40;40\r\n</end/>\r\n";
        holder = tmp.Load(text);
        ASSERT_TRUE(holder);
        for (int r = 10; r < 25; ++r) sheet().CellAt(r, 0)->SetMerged(true);
    }
    CSheet& sheet() { return holder->sheet; }
    TempTemplate tmp;
    std::unique_ptr<SheetHolder> holder;
};

// ScrollBy applies the items first and the pixels from there. One row and 100 pixels from row 0 go
// to row 1 and then five rows further, to row 6. The two changes report what was really moved
// after clamping, so this gives 6 and 120, not 1 and 100.
TEST_F(TavraFocusScrolling, ScrollByAndScrollToClampToTheAxis) {
    struct Case {
        const char* name;
        bool absolute;
        int from, items, pixels;  // items is the index for ScrollTo
        int row, indexChange, pixelChange;
    };
    // Stopping at an end shortens the reported change: 100 rows down from row 0 stop at row 29 and
    // report 29 and 29 * 20 = 580. The huge and the most negative values must clamp the same way,
    // without wrapping round in the sum.
    const Case cases[] = {
        {"one row", false, 0, 1, 0, 1, 1, 20},
        {"past the end", false, 0, 100, 0, 29, 29, 580},
        {"before the start", false, 3, -5, 0, 0, -3, -60},
        {"page down: a row, then the page's pixels", false, 0, 1, 100, 6, 6, 120},
        {"to the end by pixels", false, 4, 0, 2000000000, 29, 25, 500},
        {"to the start by pixels", false, 10, 0, -2000000000, 0, -10, -200},
        {"extreme values", false, 10, INT_MIN, INT_MIN, 0, -10, -200},
        {"no move", false, 7, 0, 0, 7, 0, 0},
        {"to an index", true, 0, 5, 0, 5, 5, 100},
        {"to a negative index", true, 10, -1, 0, 0, -10, -200},
        {"to a very negative index", true, 10, -70000, 0, 0, -10, -200},
        {"to the most negative index", true, 10, INT_MIN, 0, 0, -10, -200},
        {"beyond the end", true, 10, 1000, 0, 29, 19, 380},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sheet().leftTop = sheet().PositionAt(c.from, 0);
        // Starting from -99 shows that both outputs are written even when nothing moves, where 0
        // is expected.
        int di = -99, dp = -99;
        if (c.absolute)
            sheet().ScrollTo(false, c.items, di, dp);
        else
            sheet().ScrollBy(false, c.items, c.pixels, di, dp);
        EXPECT_EQ(At(sheet().leftTop), RC(c.row, 0));
        // Scrolling replaces the row of the left-top position, so its cell pointer must be looked
        // up again to match.
        EXPECT_EQ(sheet().leftTop.cell, sheet().CellAt(c.row, 0));
        EXPECT_EQ(di, c.indexChange);
        EXPECT_EQ(dp, c.pixelChange);
    }
}

// The client area is 200 by 100 pixels, and one axis is handled per call. A focus before the
// left-top cell becomes the first line; one beyond the far edge is brought in by the smallest
// scroll that shows its end.
TEST_F(TavraFocusScrolling, EnsureFocusVisible) {
    struct Case {
        const char* name;
        bool horizontal;
        RC leftTop, focus;
        bool moved;
        int newLeftTop, indexChange, pixelChange;
    };
    // Row 7 ends at 160, and 160 - 100 = 60 makes row 3 the first. Column 8 ends at 360, and 360 -
    // 200 = 160 makes column 4 the first. The focus at row 12 belongs to the 300 pixel region,
    // which cannot fit in 100, so the region's first row, 10, goes to the top.
    const Case cases[] = {
        {"already visible", false, {0, 0}, {3, 1}, false, 0, 0, 0},
        {"below: scrolled until its bottom is in view", false, {0, 0}, {7, 1}, true, 3, 3, 60},
        {"above: becomes the first row", false, {5, 0}, {2, 1}, true, 2, -3, -60},
        {"taller than the client: its top row at the top", false, {0, 0}, {12, 0}, true, 10, 10, 200},
        {"right: scrolled until its right edge is in view", true, {0, 0}, {0, 8}, true, 4, 4, 160},
        {"left: becomes the first column", true, {0, 6}, {0, 2}, true, 2, -4, -160},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sheet().leftTop = sheet().PositionAt(c.leftTop.first, c.leftTop.second);
        sheet().focus = sheet().PositionAt(c.focus.first, c.focus.second);
        int di = -99, dp = -99;
        EXPECT_EQ(sheet().EnsureFocusVisible(c.horizontal, 0, 0, 200, 100, di, dp), c.moved);
        const CCellPos& lt = sheet().leftTop;
        // Just the axis that was asked for is compared, by the index of its first visible line.
        EXPECT_EQ(c.horizontal ? lt.column->index : lt.row->index, c.newLeftTop);
        EXPECT_EQ(lt.cell, lt.row->CellAt(lt.column->index));
        EXPECT_EQ(di, c.indexChange);
        EXPECT_EQ(dp, c.pixelChange);
    }
}

}  // namespace

namespace {

// Filters on static cells always fail: a sheet without dynamic cells makes
// every filtered move fail and leaves the position where it was.
TEST_F(TavraFocusScrolling, FiltersFailOnASheetWithoutDynamicCells) {
    // Mask 0 and value 0 would let any tag through, so tags cannot be what makes these moves fail.
    for (int code : {70, 71, 72, 73, 74}) {
        SCOPED_TRACE(code);
        sheet().focus = sheet().PositionAt(3, 3);
        EXPECT_FALSE(sheet().FilteredMove(CSheet::kSelectFocus, code, 0, 0));
        EXPECT_EQ(At(sheet().focus), RC(3, 3));
    }
    // The empty mask is tried as well, because it matches an empty identifier and could otherwise
    // let a static cell through.
    for (int code : {82, 83, 84}) {
        SCOPED_TRACE(code);
        EXPECT_FALSE(sheet().MaskMove(CSheet::kSelectFocus, code, "*"));
        EXPECT_FALSE(sheet().MaskMove(CSheet::kSelectFocus, code, ""));
        EXPECT_FALSE(sheet().MaskFilteredMove(CSheet::kSelectFocus, code, "*", 0, 0));
        EXPECT_EQ(At(sheet().focus), RC(3, 3));
    }
    // Codes 52 to 56 and 58 are left out: they step by region or cell without asking for a dynamic
    // one, so from {3, 3} they would succeed on this sheet too.
    for (int code : {50, 51, 57, 59, 60, 62, 63, 64}) {
        SCOPED_TRACE(code);
        EXPECT_FALSE(sheet().Move(CSheet::kSelectFocus, code));
        EXPECT_EQ(At(sheet().focus), RC(3, 3));
    }
}

}  // namespace
