// The sheet list and the sheet view: loading, positions, refusals of a disabled
// sheet, the focus frame around moves, scrolling of the window contents, the
// printed page rectangle and the scroll-bar holder.
#include <gtest/gtest.h>

#include <string>

#include "FakeEditWindow.h"
#include "ViewFixture.h"
#include "controls/tavra/document/CellEditor.h"
#include "controls/tavra/model/SheetFocus.h"

namespace {

// A position is set while the bar is still hidden, then the bar is shown, so the holder must keep
// the clamped value itself and hand it over later. RecordingBar starts at -1, which means an
// expected 0 also proves that a position was really sent.
TEST(TavraViewScrollBar, PositionIsClampedToTheMaximum) {
    struct Case {
        const char* name;
        int maximum;
        int position;
        int expected;
    };
    // The expected values fit a position cut to 16 unsigned bits before it is compared with the
    // maximum: 65537 - 65536 = 1, and -1 turns into 65535, which lies above 10 and so ends at 10.
    const Case cases[] = {
        {.name = "inside", .maximum = 10, .position = 4, .expected = 4},
        {.name = "at the maximum", .maximum = 10, .position = 10, .expected = 10},
        {.name = "beyond", .maximum = 10, .position = 11, .expected = 10},
        {.name = "negative reads as beyond", .maximum = 10, .position = -1, .expected = 10},
        {.name = "16-bit value", .maximum = 70000, .position = 65537, .expected = 1},
        {.name = "no range", .maximum = 0, .position = 3, .expected = 0},
    };
    // Bar and holder are made anew per case, so the call count and the stored position start
    // clean.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingBar bar;
        CScrollBarHolder holder;
        holder.Init(&bar, CScrollBarHolder::kVert);
        holder.SetRange(c.maximum);
        holder.SetPos(c.position);
        EXPECT_EQ(holder.Position(), c.expected);
        EXPECT_EQ(bar.posCalls, 0) << "a hidden bar is not touched";
        holder.Show(true);
        // Asking to show a bar with maximum 0 leaves it hidden, yet its position is still brought
        // to 0 by the next check.
        EXPECT_EQ(bar.visible, c.maximum != 0);
        EXPECT_EQ(bar.position, c.expected);
    }
}

// Follows one holder through a chain of calls, where the result of a step is the start of the
// next: 0 + 15 = 15, the shorter range cuts that to 7, and 7 - 3 = 4.
TEST(TavraViewScrollBar, RangeReclampsAndScrollByMoves) {
    RecordingBar bar;
    CScrollBarHolder holder;
    holder.Init(&bar, CScrollBarHolder::kHorz);
    holder.SetRange(20);
    holder.Show(true);
    EXPECT_TRUE(bar.visible);
    EXPECT_EQ(bar.minimum, 0);
    EXPECT_EQ(bar.maximum, 20);
    holder.ScrollBy(15);
    EXPECT_EQ(bar.position, 15);
    // Shrinking the range below the position must move both the holder and the visible bar;
    // otherwise the two would disagree until the next scroll.
    holder.SetRange(7);
    EXPECT_EQ(holder.Position(), 7);
    EXPECT_EQ(bar.position, 7);
    // The count is taken after the range change, since that may itself send a position. A move by
    // 0 must then add no further call.
    const int calls = bar.posCalls;
    holder.ScrollBy(0);
    EXPECT_EQ(bar.posCalls, calls);
    holder.ScrollBy(-3);
    EXPECT_EQ(bar.position, 4);
    holder.Show(false);
    EXPECT_FALSE(bar.visible);
    EXPECT_FALSE(holder.IsShown());
    // A second Init drops the old range and position, so a holder can be set up again without
    // carrying over 7 and 4.
    holder.Init(&bar, CScrollBarHolder::kHorz);
    EXPECT_EQ(holder.Maximum(), 0);
    EXPECT_EQ(holder.Position(), 0);
}

using TavraViewSheetList = ScreenFixture;

// Both sheets come from one file, and the first one loaded is active without any Activate call.
// The page values are those of the record's second line, and its fifth number selects landscape.
TEST_F(TavraViewSheetList, ViewsInTemplateOrderWithTheirPageSetup) {
    ASSERT_EQ(list.Count(), 2);
    CSheetView* grid = list.At(0);
    CSheetView* wide = list.At(1);
    EXPECT_EQ(grid->Identifier(), "GRID");
    EXPECT_EQ(grid->Index(), 0);
    EXPECT_EQ(wide->Index(), 1);
    EXPECT_DOUBLE_EQ(grid->Page().leftMargin, 56.7);
    EXPECT_DOUBLE_EQ(grid->Page().rightMargin, 28.35);
    EXPECT_DOUBLE_EQ(grid->Page().topMargin, 14.175);
    EXPECT_FALSE(grid->IsLandscape());
    EXPECT_TRUE(wide->IsLandscape());
    EXPECT_EQ(grid->Sheet().rowCount, 8);
    EXPECT_EQ(wide->Sheet().columnCount, 2);
    EXPECT_TRUE(grid->IsEnabled());
    EXPECT_EQ(list.Active(), grid);
    EXPECT_EQ(list.Find("WIDE"), wide);
    // Lookup takes the whole identifier with its case: neither another spelling nor a prefix may
    // match.
    EXPECT_EQ(list.Find("wide"), nullptr);
    EXPECT_EQ(list.Find("WID"), nullptr);
    wide->Activate();
    EXPECT_EQ(list.Active(), wide);
    // The local grid is the sheet view and hides the fixture's member of that name, hence this->
    // for the painter. SetUp gives the painter to the list before loading, and the view must
    // report the same one.
    EXPECT_EQ(grid->GridPainter(), &this->grid);
    // Clearing comes last because grid and wide point at views of this list and are not used after
    // it. The active view must become null as well.
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Active(), nullptr);
}

TEST_F(TavraViewSheetList, UnreadableRecordAddsNoView) {
    struct Case {
        const char* name;
        const char* text;
    };
    // In both texts the closing tag stands where a data line is due: in the first in place of the
    // page line, in the second in place of the column widths, after the page and row lines were
    // read.
    const Case cases[] = {
        {.name = "no page line", .text = "</BAD/>\r\n</end/>\r\n"},
        {.name = "no column line", .text = "</BAD/>\r\n0;0;0;0;0\r\n15;15\r\n</end/>\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSheetList other;
        temp.MakeFile("bad.txt", c.text);
        std::string error;
        EXPECT_FALSE(LoadInto(temp / "bad.txt", other, fonts, palette, error));
        // LoadInto can also fail without a message, when the first line is not a tag. Requiring a
        // text shows that the failure came with a reason.
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(other.Count(), 0);
        EXPECT_EQ(other.Active(), nullptr);
    }
}

// Uses a 40-character identifier and then searches for its first 31 characters. A name shortened
// on storing would fail the first comparison; one compared over a limited length would fail the
// last.
TEST_F(TavraViewSheetList, LongIdentifierIsKeptWhole) {
    const std::string id(40, 'L');
    temp.MakeFile("long.txt", "</" + id + "/>\r\n0;0;0;0;0\r\n15\r\n30\r\n0050000000;101010100000;00;\r\n0;10;\r\n</end/>\r\n");
    CSheetList other;
    std::string error;
    ASSERT_TRUE(LoadInto(temp / "long.txt", other, fonts, palette, error)) << U(error);
    ASSERT_EQ(other.Count(), 1);
    EXPECT_EQ(other.At(0)->Identifier(), id);
    EXPECT_EQ(other.Find(id), other.At(0));
    EXPECT_EQ(other.Find(id.substr(0, 31)), nullptr);
}

// The maximum is the last index, not the count: 8 rows give 7 and 6 columns give 5. The holders
// are shared, so they take the range of whichever sheet updated them last, here the 2 x 2 one.
TEST_F(TavraViewSheetList, ScrollRangesFollowTheGrid) {
    EXPECT_EQ(vertical.Maximum(), 7);
    EXPECT_EQ(horizontal.Maximum(), 5);
    list.At(1)->UpdateScrollRanges(&vertical, &horizontal);
    EXPECT_EQ(vertical.Maximum(), 1);
    EXPECT_EQ(horizontal.Maximum(), 1);
}

TEST_F(TavraViewSheetList, TagIsCopied) {
    EXPECT_FALSE(View().HasTag());
    std::string tag = W("Метка");
    View().SetTag(tag);
    // Changing the caller's string afterwards shows whether the view holds its own text or still
    // depends on this one.
    tag[0] = 'x';
    EXPECT_EQ(View().GetTag(), W("Метка"));
}

using TavraViewSheet = ScreenFixture;

// The cases run in order on one sheet, so a refused request is checked against the value left by
// an earlier one: row 8 lies outside 0 to 7 and the focus stays at 5. Moving the left-top row
// answers kRepaint and takes the bar along; setting the same row again answers kSet.
TEST_F(TavraViewSheet, SetPositionAnswers) {
    struct Case {
        const char* name;
        int selector;
        int value;
        int answer;
        int position;   // the sheet's position afterwards
        int bar;        // the vertical bar's position afterwards
    };
    const Case cases[] = {
        {.name = "focus row", .selector = 2, .value = 5, .answer = CSheetView::kSet, .position = 5, .bar = 0},
        {.name = "focus row outside", .selector = 2, .value = 8, .answer = CSheetView::kRefused, .position = 5, .bar = 0},
        {.name = "focus column", .selector = 3, .value = 4, .answer = CSheetView::kSet, .position = 4, .bar = 0},
        {.name = "left-top row scrolls", .selector = 0, .value = 3, .answer = CSheetView::kRepaint, .position = 3, .bar = 3},
        {.name = "left-top row unchanged", .selector = 0, .value = 3, .answer = CSheetView::kSet, .position = 3, .bar = 3},
        {.name = "left-top row back", .selector = 0, .value = 1, .answer = CSheetView::kRepaint, .position = 1, .bar = 1},
        {.name = "left-top row outside", .selector = 0, .value = -1, .answer = CSheetView::kRefused, .position = 1, .bar = 1},
        {.name = "unknown selector", .selector = 7, .value = 0, .answer = CSheetView::kRefused, .position = -1, .bar = 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The value goes before the selector here, the reverse of the order in the table; both are
        // int, so a swap would compile.
        EXPECT_EQ(View().SetPosition(c.value, c.selector, &vertical), c.answer);
        EXPECT_EQ(View().GetPosition(c.selector), c.position);
        EXPECT_EQ(vertical.Position(), c.bar);
    }
}

// Runs the focus requests on a disabled sheet and expects each to answer false or 0 with the focus
// column still 0. Afterwards two of them are repeated on the enabled sheet, which shows that the
// refusal came from the state and not from the arguments.
TEST_F(TavraViewSheet, DisabledSheetRefusesFocusWork) {
    View().SetEnabled(false);
    FakeEditWindow window;
    RecordingControl control;
    CCellEditor editor;
    // The editor is fully created first, so that a missing window cannot be the reason for
    // BeginEdit's refusal.
    editor.Create(&window, &control);
    EXPECT_FALSE(View().Move(CSheet::kSelectFocus, kMoveRight));
    EXPECT_FALSE(View().MoveEx(CSheet::kSelectFocus, kFilterFirst, 0, 0));
    EXPECT_FALSE(View().MoveMask(CSheet::kSelectFocus, kMaskFirst, "*"));
    EXPECT_FALSE(View().MoveExMask(CSheet::kSelectFocus, kMaskFirst, "*", 0, 0));
    EXPECT_FALSE(View().MoveFocusToPoint(100, 30));
    EXPECT_EQ(View().Focus2Cell(1, true), 0);
    EXPECT_FALSE(View().BeginEdit(editor));
    EXPECT_FALSE(View().EnsureFocusVisible(client, &vertical, &horizontal));
    EXPECT_EQ(View().GetPosition(CSheet::kFocusColumn), 0);
    // The current cell still moves, and takes the focus's place on request.
    EXPECT_TRUE(View().Move(CSheet::kSelectCurrent, kMoveRight));
    // The first argument gives the direction: 0 puts the current cell on the focus, 1 the focus on
    // the current cell. Here the current cell had moved right and returns to column 0.
    EXPECT_EQ(View().Focus2Cell(0, false), 1);
    EXPECT_EQ(View().Sheet().current.column->index, 0);
    View().SetEnabled(true);
    EXPECT_TRUE(View().Move(CSheet::kSelectFocus, kMoveDown));
    // With columns of 40 and rows of 20 pixels and nothing scrolled, the point (100, 30) falls in
    // column 100 / 40 = 2 and row 30 / 20 = 1.
    EXPECT_TRUE(View().MoveFocusToPoint(100, 30));
    EXPECT_EQ(View().GetPosition(CSheet::kFocusColumn), 2);
    EXPECT_EQ(View().GetPosition(CSheet::kFocusRow), 1);
}

// Compares the window, updated step by step, with a full drawing of the same sheet on a new image.
// The steps build on one another, so a frame left behind by one would also show up in the later
// comparisons.
TEST_F(TavraViewSheet, FocusFrameFollowsTheFocus) {
    View().Draw(client);
    // Each request leaves the window as a fresh drawing at the new focus would be:
    // no frame left behind, exactly one frame drawn.
    struct Step {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing; the result says
        // whether the request was accepted.
        bool (*act)(CSheetView&);
    };
    const Step steps[] = {
        {"move right", [](CSheetView& v) { return v.Move(CSheet::kSelectFocus, kMoveRight); }},
        {"move down", [](CSheetView& v) { return v.Move(CSheet::kSelectFocus, kMoveDown); }},
        {"point", [](CSheetView& v) { return v.MoveFocusToPoint(215, 70); }},
        {"to the cell", [](CSheetView& v) { return v.SetCellId(CSheet::kSelectFocus, "ED"); }},
        {"focus row", [](CSheetView& v) { return v.SetPosition(4, CSheet::kFocusRow, nullptr) == CSheetView::kSet; }},
        {"onto the current cell", [](CSheetView& v) { return v.Focus2Cell(1, true) == 1; }},
        {"redrawn focus cell", [](CSheetView& v) {
             // The text is changed directly in the model, which paints nothing. The window matches
             // the fresh drawing only if RedrawCell shows the new text and puts the frame back
             // over it.
             v.Sheet().focus.cell->text = "88";
             v.RedrawCell(CSheet::kSelectFocus);
             return true;
         }},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        EXPECT_TRUE(s.act(View()));
        // FreshDrawing attaches the painter to the new image and then back to the window, so the
        // next step paints on the window again.
        auto fresh = FreshDrawing();
        EXPECT_EQ(Differences(*dc, *fresh), 0);
    }
    // The current cell was not moved in this test, so taking the focus onto it ends at the top
    // left cell with its corner at 0, 0.
    platform::gdi::Rect focus;
    ASSERT_TRUE(View().GetFocusRect(focus));
    EXPECT_EQ(focus.left, 0);
    EXPECT_EQ(focus.top, 0);
}

// Starts from a drawn window and applies the cases in order, each from the position the previous
// one left. That is why the column stays 1 through the vertical jumps to the bottom and top, until
// the left end code resets it.
TEST_F(TavraViewSheet, ScrollCodesMoveTheLeftTopAndTheWindow) {
    View().Draw(client);
    struct Case {
        const char* name;
        bool horizontal;
        int code;
        // Distance 0 moves by one row, while 1 moves by three rows vertically (1 to 4 and back)
        // but by one column horizontally.
        int distance;
        int row, column;  // left-top afterwards
    };
    // Rows are 20 pixels, columns 40; the client is 140 pixels high and 300 wide.
    const Case cases[] = {
        {.name = "arrow down", .horizontal = false, .code = 1, .distance = 0, .row = 1, .column = 0},
        {.name = "wheel down", .horizontal = false, .code = 1, .distance = 1, .row = 4, .column = 0},
        {.name = "wheel up", .horizontal = false, .code = 0, .distance = 1, .row = 1, .column = 0},
        {.name = "arrow up", .horizontal = false, .code = 0, .distance = 0, .row = 0, .column = 0},
        {.name = "arrow up at the top", .horizontal = false, .code = 0, .distance = 0, .row = 0, .column = 0},
        {.name = "end of scrolling", .horizontal = false, .code = 8, .distance = 0, .row = 0, .column = 0},
        {.name = "unknown code", .horizontal = false, .code = 5, .distance = 0, .row = 0, .column = 0},
        {.name = "right, a wheel step is one column", .horizontal = true, .code = 1, .distance = 1, .row = 0, .column = 1},
        {.name = "bottom end", .horizontal = false, .code = 7, .distance = 0, .row = 7, .column = 1},
        {.name = "top end", .horizontal = false, .code = 6, .distance = 0, .row = 0, .column = 1},
        {.name = "left end", .horizontal = true, .code = 6, .distance = 0, .row = 0, .column = 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        View().ScrollBy(client, c.horizontal, c.code, c.distance, c.horizontal ? &horizontal : &vertical);
        EXPECT_EQ(View().GetPosition(CSheet::kLeftTopRow), c.row);
        EXPECT_EQ(View().GetPosition(CSheet::kLeftTopColumn), c.column);
        // Both bars are checked after each case, so a scroll in one direction that disturbs the
        // other bar is noticed too.
        EXPECT_EQ(vertical.Position(), c.row);
        EXPECT_EQ(horizontal.Position(), c.column);
        // At row 7 a single row of 20 pixels remains and the other 120 pixels of the client lie
        // below the grid. The comparison covers them, so old rows left there would count as
        // differences.
        auto fresh = FreshDrawing();
        EXPECT_EQ(Differences(*dc, *fresh), 0);
    }
}

TEST_F(TavraViewSheet, PageScrollAndScrollTo) {
    View().Draw(client);
    // The exact page size is left open between 5 and 7 rows; what is fixed is that the bar agrees
    // with the sheet and that one page up leads back to the top.
    View().ScrollBy(client, false, CSheetView::kPageDown, 0, &vertical);
    const int afterPage = View().GetPosition(CSheet::kLeftTopRow);
    EXPECT_GE(afterPage, 5);  // a page of 140 pixels is at least five whole rows of 20
    EXPECT_LE(afterPage, 7);
    EXPECT_EQ(vertical.Position(), afterPage);
    View().ScrollBy(client, false, CSheetView::kPageUp, 0, &vertical);
    EXPECT_EQ(View().GetPosition(CSheet::kLeftTopRow), 0);
    // ScrollTo takes an absolute column, unlike ScrollBy, which works from a code relative to the
    // present position.
    View().ScrollTo(client, true, 3, &horizontal);
    EXPECT_EQ(View().GetPosition(CSheet::kLeftTopColumn), 3);
    EXPECT_EQ(horizontal.Position(), 3);
    auto fresh = FreshDrawing();
    EXPECT_EQ(Differences(*dc, *fresh), 0);
}

TEST_F(TavraViewSheet, EnsureFocusVisibleScrollsBothWays) {
    // A window of 150 x 100 pixels shows three columns and five rows.
    const platform::gdi::Rect small{0, 0, 150, 100};
    View().Draw(client);
    // Moving the focus does not scroll, so no bar is passed. Cell (7,5) now starts at 200, 140,
    // outside the small window in both directions.
    ASSERT_EQ(View().SetPosition(7, CSheet::kFocusRow, nullptr), CSheetView::kSet);
    ASSERT_EQ(View().SetPosition(5, CSheet::kFocusColumn, nullptr), CSheetView::kSet);
    EXPECT_TRUE(View().EnsureFocusVisible(small, &vertical, &horizontal));
    platform::gdi::Rect focus;
    ASSERT_TRUE(View().GetFocusRect(focus));
    EXPECT_GE(focus.top, 0);
    EXPECT_LE(focus.bottom, small.bottom);
    EXPECT_GE(focus.left, 0);
    EXPECT_LE(focus.right, small.right);
    EXPECT_EQ(vertical.Position(), View().GetPosition(CSheet::kLeftTopRow));
    EXPECT_EQ(horizontal.Position(), View().GetPosition(CSheet::kLeftTopColumn));
    // To bring row 7 into five rows and column 5 into three columns, the left-top must be at least
    // 3 both ways, so both bars have to leave 0.
    EXPECT_GT(vertical.Position(), 0);
    EXPECT_GT(horizontal.Position(), 0);
    auto fresh = FreshDrawing();
    // The fresh image is drawn for the whole client, but the scrolling was asked for the small
    // window, so the comparison is limited to that area.
    EXPECT_EQ(Differences(*dc, *fresh, small), 0);
    // Already in view: nothing moves.
    const int row = vertical.Position(), column = horizontal.Position();
    // The answer is true here as well: it does not tell whether anything was scrolled.
    EXPECT_TRUE(View().EnsureFocusVisible(small, &vertical, &horizontal));
    EXPECT_EQ(vertical.Position(), row);
    EXPECT_EQ(horizontal.Position(), column);
}

TEST_F(TavraViewSheet, DisabledSheetDrawsInGreys) {
    View().SetEnabled(false);
    // The sheet is drawn explicitly after each change of state, as the test reads pixels from the
    // image. A grey is recognised by equal red, green and blue, whatever its brightness.
    View().Draw(client);
    // The fill of (0,0) (palette 21) in the monochrome mode.
    const platform::gdi::ColorRef pixel = dc->GetPixel(20, 14);
    EXPECT_EQ(platform::gdi::GetRValue(pixel), platform::gdi::GetGValue(pixel));
    EXPECT_EQ(platform::gdi::GetGValue(pixel), platform::gdi::GetBValue(pixel));
    View().SetEnabled(true);
    View().Draw(client);
    // An exact match with the palette also confirms that the sampled point lies on the fill of the
    // 40 x 20 cell, not on its text or border.
    EXPECT_EQ(dc->GetPixel(20, 14), palette.FillColor(21));
}

// The same editor is offered first a cell that may not be edited and then one that may, so the two
// answers depend on the cell alone. The editor must then take over the place, colours and font of
// that cell.
TEST_F(TavraViewSheet, BeginEditPlacesTheEditorOverAnEditableCell) {
    FakeEditWindow window;
    RecordingControl control;
    CCellEditor editor;
    editor.Create(&window, &control);
    ASSERT_TRUE(View().SetCellId(CSheet::kSelectFocus, "RO"));
    EXPECT_FALSE(View().BeginEdit(editor));
    ASSERT_TRUE(View().SetCellId(CSheet::kSelectFocus, "ED"));
    ASSERT_TRUE(View().BeginEdit(editor));
    platform::gdi::Rect focus;
    ASSERT_TRUE(View().GetFocusRect(focus));
    // Left and top move in by one pixel while right and bottom stay on the focus rectangle; for
    // this cell at the origin the window starts at 1, 1.
    EXPECT_EQ(window.rect.left, focus.left + 1);
    EXPECT_EQ(window.rect.top, focus.top + 1);
    EXPECT_EQ(window.rect.right, focus.right);
    EXPECT_EQ(window.rect.bottom, focus.bottom);
    // The background is looked up with TextColor for fill entry 21, not with FillColor, which the
    // drawn cell is compared with in DisabledSheetDrawsInGreys.
    EXPECT_EQ(editor.BackgroundColor(), palette.TextColor(21));
    EXPECT_EQ(editor.TextColor(), palette.TextColor(0));
    ASSERT_TRUE(editor.HasCellFont());
    // 10 * 96 / 72 = 13.33, cut to 13. In GDI a negative height means the character height without
    // internal leading.
    EXPECT_EQ(editor.CellFont().height, -13);  // 10 points at 96 dpi
    editor.Start("5", 256, "");
    EXPECT_TRUE(window.hasFont);
    EXPECT_EQ(window.font.height, -13);
}

// Margins are in points and the result in pixels counted from the printable origin. Parts of a
// pixel go up: 56.7 * 300 / 72 = 236.25 gives 237, and 5 mm at 300 dpi, 59.06, gives 60. With an
// offset of 150 the left edge, 60 - 150, is held at 0 and the right one is 2481 - 60 - 150 = 2271.
// The bottom, 3509 - 60 - 100 = 3349, is limited to the 3300 printable rows.
TEST(TavraViewPage, PageRectangle) {
    struct Case {
        const char* name;
        CPageSetup page;
        int dpi, horzRes, vertRes, offsetX, offsetY;
        platform::gdi::Rect expected;
    };
    // A4 at 600 dpi: 4962 x 7017 pixels; at 300 dpi 2481 x 3509.
    const Case cases[] = {
        {.name = "zero margins, no border: 5 mm", .page = {}, .dpi = 600, .horzRes = 4962, .vertRes = 7017,
         .offsetX = 0, .offsetY = 0, .expected = {119, 119, 4962 - 119, 7017 - 119}},
        {.name = "template margins", .page = {.leftMargin = 56.7, .rightMargin = 28.35, .topMargin = 42.525,
                                              .bottomMargin = 28.35},
         .dpi = 300, .horzRes = 2481, .vertRes = 3509, .offsetX = 0, .offsetY = 0,
         .expected = {237, 178, 2481 - 119, 3509 - 119}},
        {.name = "unprintable border wider than the margins", .page = {}, .dpi = 300, .horzRes = 2400,
         .vertRes = 3300, .offsetX = 150, .offsetY = 100, .expected = {0, 0, 2481 - 60 - 150, 3300}},
        {.name = "landscape", .page = {.orientation = 1}, .dpi = 300, .horzRes = 3509, .vertRes = 2481,
         .offsetX = 0, .offsetY = 0, .expected = {60, 60, 3509 - 60, 2481 - 60}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CSheetView::PageRect(c.page, c.dpi, c.dpi, c.horzRes, c.vertRes, c.offsetX, c.offsetY), c.expected);
    }
}

}  // namespace
