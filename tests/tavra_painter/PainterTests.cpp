// The painter, the grid painter and the text helpers of the sheet-form control.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "TestUtil.h"
#include "controls/tavra/draw/BorderStyleTable.h"
#include "controls/tavra/draw/DcPainter.h"
#include "controls/tavra/draw/TextHelpers.h"
#include "controls/tavra/template/ByteBuffer.h"
#include "tavra_painter/InkTestUtil.h"

using platform::gdi::ColorRef;
using platform::gdi::Dc;
using platform::gdi::LogFont;
using platform::gdi::Rect;
using platform::gdi::Rgb;
using namespace inktest;

namespace {

// Checks the drawing of sheet cells from the border arithmetic up to finished pixels. The border
// table turns junctions, cell fills and font requests into calls on a painter; the tests either
// record those calls with a substitute painter or let a device painter draw on an in-memory image
// and look at the ink. Lines go through BeginLine, AddJunction for each position in ascending
// order, then EndLine; fills go through ResetFills, AddFill and FlushFills. Text needs a font
// selected on an attached painter. The remaining tests cover text, buffer and print-context
// helpers on their own.
LogFont Font(const char* face, int height, int escapement = 0) {
    LogFont lf;
    lf.height = height;
    lf.weight = 400;
    lf.escapement = escapement;
    lf.charSet = 204;
    lf.faceName = face;
    return lf;
}

// Records the fills it is asked for.
class RecordingPainter : public CPainter {
public:
    struct Fill {
        Rect rect;
        ColorRef color;
    };
    std::vector<Fill> fills;
    std::vector<LogFont> fonts;
    // Stores a copy of the rectangle, so the record stays valid after the caller's variable is
    // gone. The pointer is dereferenced unchecked and must not be null here.
    void FillRect(const Rect* rect, ColorRef color) override { fills.push_back({*rect, color}); }
    void FillSegment(const Rect* rect, ColorRef color) override { fills.push_back({*rect, color}); }
    void DrawDottedRun(const Rect&, ColorRef, bool, int, const int*) override {}
    int HalfAverageCharWidth() override { return 0; }
    int TextWidth(const char*, int, Size*) override { return 0; }
    void DrawCellText(const char*, const Rect*, const Rect*, const Rect*, ColorRef, int, int, bool, bool, int) override {}
    // Every call is kept, repeated fonts included, so the length of the list shows how many
    // requests got through the table's cache.
    void SelectFont(const LogFont& font) override { fonts.push_back(font); }
    void DrawCornerTriangle(const Rect&, ColorRef) override {}
    void DrawBisection(const Rect&, ColorRef, int, int) override {}
};

// A device painter that records the dots of dotted runs.
class DotRecorder : public CDcPainter {
public:
    std::vector<Rect> dots;
    // The inherited DrawDottedRun paints each dot through this virtual call. Overriding it
    // captures the dots without attaching a device.
    void FillRect(const Rect* rect, ColorRef) override { dots.push_back(*rect); }
};

// An image with a painter attached to it.
struct Canvas {
    // Declared before the painter because members are built in this order and the constructor
    // attaches the finished image.
    std::unique_ptr<Dc> dc;
    CDcPainter painter;
    Canvas(int w, int h, bool print = false) : dc(Dc::CreateImage(w, h)), painter(print) { painter.Attach(dc.get()); }
    // The destructor body runs before the members are destroyed, so the painter lets go of the
    // image while it still exists.
    ~Canvas() { painter.Detach(); }
};

}  // namespace

// ---- junction masks ----

TEST(TavraPainterJunctionMasks, AreTheTransposeOfTheSwappedArms) {
    // A mask holds a 3 by 3 grid, with bit r * 3 + c for row r and column c. Transposing swaps the
    // two indices: 56, the middle row (bits 3, 4, 5), becomes 146, the middle column (bits 1, 4,
    // 7).
    auto transpose = [](uint16_t m) {
        uint16_t t = 0;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                if (m >> (r * 3 + c) & 1) t |= uint16_t(1u << (c * 3 + r));
        return t;
    };
    // Goes through all 625 combinations of the five styles on the four arms.
    for (int l = 0; l < 5; ++l)
        for (int r = 0; r < 5; ++r)
            for (int t = 0; t < 5; ++t)
                for (int b = 0; b < 5; ++b) {
                    SCOPED_TRACE(testing::Message() << l << r << t << b);
                    // Exchanging the horizontal arms with the vertical ones must mirror the
                    // pattern about its diagonal. The table has 144 (bits 4 and 7) for a lone
                    // bottom arm of style 1, so a lone right arm must give 48 (bits 4 and 5).
                    // Without this symmetry the horizontal and vertical passes would disagree
                    // about a crossing.
                    EXPECT_EQ(CBorderStyleTable::JunctionMask(l, r, t, b),
                              transpose(CBorderStyleTable::JunctionMask(t, b, l, r)));
                }
}

TEST(TavraPainterJunctionMasks, EveryArmReachesTheEdgeOfItsJunction) {
    // An arm's lanes are set in the outer cells on its side (left column, right
    // column, top row, bottom row), so a line never breaks at a crossing.
    for (int l = 0; l < 5; ++l)
        for (int r = 0; r < 5; ++r)
            for (int t = 0; t < 5; ++t)
                for (int b = 0; b < 5; ++b) {
                    SCOPED_TRACE(testing::Message() << l << r << t << b);
                    const uint16_t m = CBorderStyleTable::JunctionMask(l, r, t, b);
                    for (int lane = 0; lane < 3; ++lane) {
                        // Tells whether a style inks the current lane. Style 4 has profile 5, so
                        // it answers yes for lanes 0 and 2 and no for the middle one.
                        auto on = [&](int style) { return (CBorderStyleTable::LaneProfile(style) >> lane) & 1; };
                        // The implication runs one way only: a lane in use must reach the edge,
                        // but an edge cell may also be set because of another arm. With arms 4, 3,
                        // 1, 3 the mask is 511, although the top arm uses only the middle lane.
                        EXPECT_TRUE(!on(l) || ((m >> (lane * 3)) & 1)) << "left lane " << lane;
                        EXPECT_TRUE(!on(r) || ((m >> (lane * 3 + 2)) & 1)) << "right lane " << lane;
                        EXPECT_TRUE(!on(t) || ((m >> lane) & 1)) << "top lane " << lane;
                        EXPECT_TRUE(!on(b) || ((m >> (6 + lane)) & 1)) << "bottom lane " << lane;
                    }
                }
}

TEST(TavraPainterJunctionMasks, EntriesOfTheTable) {
    struct Case {
        int left, right, top, bottom;
        uint16_t mask;
    };
    // Read each mask as three rows of three bits, lowest bit at the top left. 186 is a plus sign
    // (bits 1, 3, 4, 5, 7), 325 is the four corners with an open cross between them, and 365 is
    // the two outer columns.
    const Case cases[] = {
        {.left = 0, .right = 0, .top = 0, .bottom = 0, .mask = 0},
        {.left = 0, .right = 0, .top = 0, .bottom = 1, .mask = 144},
        {.left = 0, .right = 0, .top = 4, .bottom = 4, .mask = 365},
        {.left = 0, .right = 4, .top = 0, .bottom = 0, .mask = 390},
        {.left = 1, .right = 1, .top = 0, .bottom = 0, .mask = 56},
        {.left = 1, .right = 1, .top = 1, .bottom = 1, .mask = 186},
        {.left = 1, .right = 4, .top = 0, .bottom = 0, .mask = 284},
        {.left = 2, .right = 2, .top = 2, .bottom = 2, .mask = 255},
        {.left = 3, .right = 3, .top = 0, .bottom = 0, .mask = 511},
        {.left = 3, .right = 4, .top = 4, .bottom = 4, .mask = 333},
        {.left = 4, .right = 1, .top = 0, .bottom = 0, .mask = 113},
        {.left = 4, .right = 3, .top = 1, .bottom = 3, .mask = 511},
        {.left = 4, .right = 4, .top = 0, .bottom = 0, .mask = 455},
        {.left = 4, .right = 4, .top = 4, .bottom = 4, .mask = 325},
        {.left = 4, .right = 4, .top = 4, .bottom = 0, .mask = 453},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.left << c.right << c.top << c.bottom);
        EXPECT_EQ(CBorderStyleTable::JunctionMask(c.left, c.right, c.top, c.bottom), c.mask);
    }
}

TEST(TavraPainterJunctionMasks, LaneProfilesOfTheStyles) {
    // Bit n stands for lane n across the line: 2 is the middle lane alone, 3 the first two, 7 all
    // three, and 5 the two outer lanes with a gap between them.
    EXPECT_EQ(CBorderStyleTable::LaneProfile(0), 0);
    EXPECT_EQ(CBorderStyleTable::LaneProfile(1), 2);
    EXPECT_EQ(CBorderStyleTable::LaneProfile(2), 3);
    EXPECT_EQ(CBorderStyleTable::LaneProfile(3), 7);
    EXPECT_EQ(CBorderStyleTable::LaneProfile(4), 5);
}

// ---- grid lines ----

TEST(TavraPainterGridLines, DoubleLineThroughADoubleJunctionKeepsItsMiddleLaneEmpty) {
    Canvas c(60, 30);
    CBorderStyleTable table(&c.painter);
    const uint8_t none[4] = {0, 0, 0, 0};
    // For a horizontal line, entry 0 is the arm on the left and entry 2 the arm on the right. The
    // first junction therefore fills only entry 2 and the last one only entry 0.
    const uint8_t start[4] = {0, 0, 4, 0};
    const uint8_t through[4] = {4, 0, 4, 0};
    const uint8_t end[4] = {4, 0, 0, 0};
    // The line starts at x = 5 on centre row 15 with lanes 3 pixels thick; the last argument
    // selects horizontal.
    table.BeginLine(5, 15, 3, true);
    table.AddJunction(5, kBlack, kBlack, start, none);
    table.AddJunction(25, kBlack, kBlack, through, none);
    table.AddJunction(45, kBlack, kBlack, end, none);
    table.EndLine();
    // w = 3: middle lane rows 14..16, first lane 11..13, last lane 17..19.
    for (int x : {8, 25, 40}) {
        SCOPED_TRACE(x);
        EXPECT_EQ(c.dc->GetPixel(x, 12), kBlack);
        EXPECT_EQ(c.dc->GetPixel(x, 18), kBlack);
        EXPECT_EQ(c.dc->GetPixel(x, 15), kWhite);
    }
    // Three lanes of 3 pixels centred on row 15 cover rows 11 to 19, so rows 10 and 20 are the
    // nearest that must stay clean.
    EXPECT_EQ(c.dc->GetPixel(10, 10), kWhite);
    EXPECT_EQ(c.dc->GetPixel(10, 20), kWhite);
    // Left end: mask(0, 4, 0, 0) = 390 (rows 0 and 2 from the middle column on).
    EXPECT_EQ(c.dc->GetPixel(1, 12), kWhite);
    // The end junction spans x = 1 to 9 in three columns of 3 pixels. Column x = 1 falls in the
    // empty first one, x = 4 in the middle one where mask 390 begins.
    EXPECT_EQ(c.dc->GetPixel(4, 12), kBlack);
}

TEST(TavraPainterGridLines, CrossingOfThinLinesAndAThickArm) {
    Canvas c(60, 60);
    CBorderStyleTable table(&c.painter);
    const uint8_t none[4] = {0, 0, 0, 0};
    // A vertical line at x = 30 from y = 10 to 50, width 1, crossed at y = 30 by
    // a thin left arm and a thick right arm (for a vertical line: top, right, bottom, left).
    const uint8_t first[4] = {0, 0, 1, 0};
    const uint8_t cross[4] = {1, 3, 1, 1};
    const uint8_t last[4] = {1, 0, 0, 0};
    table.BeginLine(30, 10, 1, false);
    table.AddJunction(10, kBlack, kBlack, first, none);
    // The second colour belongs to the junction itself. Using red for it alone separates the
    // crossing from the black stretches around it.
    table.AddJunction(30, kBlack, kRed, cross, none);
    table.AddJunction(50, kBlack, kBlack, last, none);
    table.EndLine();
    EXPECT_EQ(c.dc->GetPixel(30, 20), kBlack);
    EXPECT_EQ(c.dc->GetPixel(30, 45), kBlack);
    // Style 1 uses only the middle lane, so at width 1 the line is the single column x = 30.
    EXPECT_EQ(c.dc->GetPixel(29, 20), kWhite);
    // mask(1, 3, 1, 1) = 446; a vertical line draws the lanes of its own arms
    // (the middle column), the thick arm's lanes belong to the horizontal pass.
    for (int y = 29; y <= 31; ++y) EXPECT_EQ(c.dc->GetPixel(30, y), kRed) << y;
    EXPECT_EQ(c.dc->GetPixel(29, 30), kWhite);
    EXPECT_EQ(c.dc->GetPixel(31, 30), kWhite);
    // The 3 by 3 junction covers rows 29 to 31. Rows 28 and 32 are the first pixels of the
    // adjoining stretches, and being black they show that no gap or overlap arises.
    EXPECT_EQ(c.dc->GetPixel(30, 28), kBlack);
    EXPECT_EQ(c.dc->GetPixel(30, 32), kBlack);
}

TEST(TavraPainterGridLines, DottedRunKeepsItsDotsAlignedToTheAnchors) {
    DotRecorder p;
    const int positions[] = {40};
    // An anchor is a coordinate along the run at which a dot has to start.
    p.DrawDottedRun(Rect{0, 0, 100, 2}, kBlack, true, 1, positions);
    std::vector<int> starts;
    for (const Rect& r : p.dots) {
        EXPECT_EQ(r.Width(), 2);
        EXPECT_EQ(r.Height(), 2);
        starts.push_back(r.left);
    }
    // Dots are as long as the run is thick, 2 pixels, and normally start 12 apart. The pattern
    // bends to meet fixed points: the step from 24 to the anchor at 40 is 16, and the last two
    // steps are 11 so that the final dot starts at 98 and ends exactly at 100.
    EXPECT_EQ(starts, (std::vector<int>{0, 12, 24, 40, 52, 64, 76, 87, 98}));
}

TEST(TavraPainterGridLines, DottedRunShorterThanADotIsFilledWhole) {
    DotRecorder p;
    // The run is 2 pixels long but 3 thick, so not even one full dot fits. One rectangle of the
    // run's own size is expected, not one reaching past its end.
    p.DrawDottedRun(Rect{10, 0, 12, 3}, kBlack, true, 0, nullptr);
    ASSERT_EQ(p.dots.size(), 1u);
    EXPECT_EQ(p.dots[0], (Rect{10, 0, 12, 3}));
}

TEST(TavraPainterGridLines, VerticalDottedRunSwapsTheAxes) {
    DotRecorder p;
    p.DrawDottedRun(Rect{0, 0, 1, 20}, kBlack, false, 0, nullptr);
    std::vector<int> starts;
    for (const Rect& r : p.dots) {
        EXPECT_EQ(r.Width(), 1);
        starts.push_back(r.top);
    }
    // With a thickness of 1 the usual step is 6, and the last dot starts at 19 to close the run at
    // 20, hence a final step of 7.
    EXPECT_EQ(starts, (std::vector<int>{0, 6, 12, 19}));
}

TEST(TavraPainterGridLines, WhiteLinesAreDrawnOverFills) {
    Canvas c(40, 20);
    Rect all{0, 0, 40, 20};
    // On a white image a white line could not be told from a missing one, so the background is
    // blackened first.
    c.painter.FillRect(&all, kBlack);
    CBorderStyleTable table(&c.painter);
    const uint8_t none[4] = {0, 0, 0, 0};
    const uint8_t a[4] = {0, 0, 1, 0}, b[4] = {1, 0, 0, 0};
    table.BeginLine(5, 10, 1, true);
    table.AddJunction(5, kWhite, kWhite, a, none);
    table.AddJunction(35, kWhite, kWhite, b, none);
    table.EndLine();
    EXPECT_EQ(c.dc->GetPixel(20, 10), kWhite);
    // The row next to the line keeps the fill, which shows that only the one-pixel lane was
    // painted.
    EXPECT_EQ(c.dc->GetPixel(20, 9), kBlack);
}

// ---- fill merging ----

TEST(TavraPainterFillMerging, CellsOfOneColourBecomeFewRectangles) {
    struct Case {
        const char* name;
        std::vector<RecordingPainter::Fill> cells;
        std::vector<RecordingPainter::Fill> expected;
    };
    const ColorRef g = Rgb(0, 128, 0);
    // Neighbouring cells of one colour in a row join into one run, and whole rows join downwards
    // when their runs match. In the two-colour case the second row merges to 0..30, but it cannot
    // join the row above, which is split at x = 10.
    const Case cases[] = {
        {.name = "two cells of one row",
         .cells = {{{0, 0, 10, 5}, g}, {{10, 0, 30, 5}, g}},
         .expected = {{{0, 0, 30, 5}, g}}},
        {.name = "two whole rows of one colour",
         .cells = {{{0, 0, 10, 5}, g}, {{10, 0, 30, 5}, g}, {{0, 5, 10, 9}, g}, {{10, 5, 30, 9}, g}},
         .expected = {{{0, 0, 30, 9}, g}}},
        {.name = "a row with two colours",
         .cells = {{{0, 0, 10, 5}, g}, {{10, 0, 30, 5}, kRed}, {{0, 5, 10, 9}, g}, {{10, 5, 30, 9}, g}},
         .expected = {{{0, 0, 10, 5}, g}, {{10, 0, 30, 5}, kRed}, {{0, 5, 30, 9}, g}}},
        {.name = "rows of different colours",
         .cells = {{{0, 0, 30, 5}, g}, {{0, 5, 30, 9}, kRed}},
         .expected = {{{0, 0, 30, 5}, g}, {{0, 5, 30, 9}, kRed}}},
        {.name = "empty rectangles are ignored",
         .cells = {{{0, 0, 0, 5}, kRed}, {{0, 0, 30, 5}, g}},
         .expected = {{{0, 0, 30, 5}, g}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingPainter p;
        CBorderStyleTable table(&p);
        // ResetFills starts a new collection, and the cells are then added row by row, left to
        // right. FlushFills has to come last, since the painter's record is complete only after
        // it.
        table.ResetFills();
        for (const auto& cell : c.cells) table.AddFill(cell.rect, cell.color);
        table.FlushFills();
        // Stops the test on a different count, because the loop below uses the same index for both
        // lists.
        ASSERT_EQ(p.fills.size(), c.expected.size());
        for (size_t i = 0; i < p.fills.size(); ++i) {
            EXPECT_EQ(p.fills[i].rect, c.expected[i].rect) << i;
            EXPECT_EQ(p.fills[i].color, c.expected[i].color) << i;
        }
    }
}

TEST(TavraPainterFontCache, SameFontIsSelectedOnce) {
    RecordingPainter p;
    CBorderStyleTable table(&p);
    table.SelectFont(Font("arial", -13));
    // Equal in every field to the font before it, so it must not reach the painter. The next
    // request differs only in height and does, which makes two in total.
    table.SelectFont(Font("arial", -13));
    table.SelectFont(Font("arial", -14));
    EXPECT_EQ(p.fonts.size(), 2u);
    CBorderStyleTable none(nullptr);
    none.SelectFont(Font("arial", -13));  // no painter: nothing happens
}

// ---- painter ----

TEST(TavraPainterDc, ScreenAndPrintFillsLandOnTheDevice) {
    for (bool print : {false, true}) {
        SCOPED_TRACE(print);
        Canvas c(20, 20, print);
        Rect r{2, 3, 6, 7};
        c.painter.FillRect(&r, kRed);
        // A null rectangle has to be ignored. If it were taken as the whole image, the probe at
        // (6, 6) would turn black.
        c.painter.FillRect(nullptr, kBlack);
        EXPECT_EQ(c.dc->GetPixel(2, 3), kRed);
        EXPECT_EQ(c.dc->GetPixel(5, 6), kRed);
        EXPECT_EQ(c.dc->GetPixel(6, 6), kWhite);
    }
}

TEST(TavraPainterDc, AttachReadsTheResolutionAndDetachRestoresTheFont) {
    // Different resolutions for the two axes reveal a mix-up between them.
    auto dc = Dc::CreateImage(10, 10, 120, 144);
    CDcPainter p;
    // Before a device is attached the painter reports -1 as its resolution.
    EXPECT_EQ(p.LogPixelsX(), -1);
    p.Attach(dc.get());
    EXPECT_EQ(p.LogPixelsX(), 120);
    EXPECT_EQ(p.LogPixelsY(), 144);
    EXPECT_EQ(dc->SelectedFont(), nullptr);
    p.SelectFont(Font("arial", -12));
    EXPECT_NE(dc->SelectedFont(), nullptr);
    EXPECT_TRUE(p.IsFontSelected());
    p.Detach();
    // The context had no font before Attach, so Detach must bring back null and not leave the
    // painter's own font selected.
    EXPECT_EQ(dc->SelectedFont(), nullptr);
    EXPECT_FALSE(p.IsAttached());
    EXPECT_FALSE(p.IsFontSelected());
}

TEST(TavraPainterDc, TextWidthIsTheInkWidth) {
    Canvas c(10, 10);
    // Without a selected font there is nothing to measure, so the result is 0 and not an error.
    EXPECT_EQ(c.painter.TextWidth("W", 1, nullptr), 0);  // no font yet
    c.painter.SelectFont(Font("arial", -20));
    platform::gdi::AbcWidth w;
    c.dc->GetCharAbcWidths('W', w);
    platform::gdi::Size s;
    EXPECT_EQ(c.painter.TextWidth("W", 1, &s), w.b);
    // The optional third argument returns more than the width: its cy field receives w.a here, not
    // a text height.
    EXPECT_EQ(s.cy, w.a);
    EXPECT_EQ(c.painter.TextWidth("", 0, &s), 0);
    EXPECT_EQ(s.cx, 0);
    // Turned text sums the characters: the same ink width as unturned text.
    int flat = c.painter.TextWidth("WAVE", 4, nullptr);
    c.painter.SelectFont(Font("arial", -20, 900));
    // Only the direction of the text changes, so anything laid out from this width needs no
    // special case for turned cells.
    EXPECT_EQ(c.painter.TextWidth("WAVE", 4, nullptr), flat);
}

TEST(TavraPainterDc, RightAlignedTextEndsAtTheInsetRightEdge) {
    Canvas c(200, 40);
    c.painter.SelectFont(Font("arial", -16));
    // Text keeps this distance from the side of its box. It depends on the selected font, so it is
    // read after SelectFont.
    const int o = c.painter.HalfAverageCharWidth();
    Rect box{10, 5, 150, 35};
    for (const char* text : {"Итого", "1.5", "W"}) {
        SCOPED_TRACE(text);
        Rect all{0, 0, 200, 40};
        // The image is reused for each text, and leftovers of a longer one would enlarge the ink
        // box of the next.
        c.painter.FillRect(&all, kWhite);
        std::string t = W(text);
        c.painter.DrawCellText(t.c_str(), &box, nullptr, nullptr, kBlack, 2, 1, false, false, 1);
        Rect ink = InkBox(*c.dc, all);
        // Alignment 2 pins the right end of the ink, so texts of different lengths must all end
        // near 150 - o.
        EXPECT_NEAR(ink.right, 150 - o, 1);
    }
}

TEST(TavraPainterDc, TwoCarriageReturnsGiveThreeLines) {
    Canvas c(200, 100);
    c.painter.SelectFont(Font("arial", -14));
    Rect box{0, 0, 200, 100};
    c.painter.DrawCellText("AAA\rBBB\rCCC", &box, nullptr, nullptr, kBlack, 0, 0, false, false, 1);
    int bands = 0;
    bool inBand = false;
    for (int y = 0; y < 100; ++y) {
        bool ink = RowHasInk(*c.dc, y, 0, 200);
        // A band begins where an inked row follows an empty one. The capitals are unbroken from
        // top to bottom, so each line of text counts once and two line breaks give three bands.
        if (ink && !inBand) ++bands;
        inBand = ink;
    }
    EXPECT_EQ(bands, 3);
}

TEST(TavraPainterDc, WrapsLongTextAtBreakCharacters) {
    Canvas c(300, 200);
    c.painter.SelectFont(Font("arial", -14));
    // Far narrower than the image, so ink past x = 80 would show up if a line were not broken.
    Rect box{0, 0, 80, 200};
    std::string text = W("Сумма налога к уплате за отчетный период");
    c.painter.DrawCellText(text.c_str(), &box, nullptr, nullptr, kBlack, 0, 0, true, false, 1);
    Rect ink = InkBox(*c.dc, Rect{0, 0, 300, 200});
    EXPECT_LE(ink.right, 80);   // nothing beyond the box
    // At this font size a line is about 16 pixels high, so more than 40 takes at least three
    // lines.
    EXPECT_GT(ink.Height(), 40);  // several lines
    // Alignment 3 wraps without the wrap flag.
    Canvas d(300, 200);
    d.painter.SelectFont(Font("arial", -14));
    d.painter.DrawCellText(text.c_str(), &box, nullptr, nullptr, kBlack, 3, 0, false, false, 1);
    EXPECT_EQ(InkBox(*d.dc, Rect{0, 0, 300, 200}), ink);
}

TEST(TavraPainterDc, TurnedTextWrapsAcrossColumnsWithAlignmentThree) {
    struct Case {
        const char* name;
        int escapement;
        int vAlign;
        bool severalLines;
    };
    // The wrap flag is off in every case, so only the vertical alignment decides: 3 breaks turned
    // text into several columns, 0 leaves it in one.
    const Case cases[] = {
        {.name = "counter-clockwise, one line", .escapement = 900, .vAlign = 0, .severalLines = false},
        {.name = "counter-clockwise, several lines", .escapement = 900, .vAlign = 3, .severalLines = true},
        {.name = "clockwise, several lines", .escapement = -900, .vAlign = 3, .severalLines = true},
    };
    const std::string text = W("Сумма налога к уплате за период");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas k(200, 200);
        k.painter.SelectFont(Font("arial", -14, c.escapement));
        Rect box{20, 10, 180, 110};
        k.painter.DrawCellText(text.c_str(), &box, nullptr, nullptr, kBlack, 0, c.vAlign, false, false, 1);
        Rect ink = InkBox(*k.dc, Rect{0, 0, 200, 200});
        ASSERT_FALSE(ink.IsEmpty());
        // The limits hold for the one-line case as well, where the text must not run out of the
        // box even though it is not wrapped.
        EXPECT_GE(ink.left, box.left);
        EXPECT_LE(ink.right, box.right);
        EXPECT_GE(ink.top, box.top);
        EXPECT_LE(ink.bottom, box.bottom);
        // A turned line of 14-pixel text is one column less than 20 pixels wide, so a width above
        // 30 needs at least two columns side by side.
        if (c.severalLines)
            EXPECT_GT(ink.Width(), 30);
        else
            EXPECT_LT(ink.Width(), 20);
    }
}

TEST(TavraPainterDc, GroupedDigitsAreWiderByTheBlanks) {
    Canvas c(300, 40);
    c.painter.SelectFont(Font("arial", -14));
    Rect box{0, 0, 300, 40};
    c.painter.DrawCellText("1234567.89", &box, nullptr, nullptr, kBlack, 0, 0, false, true, 1);
    Rect grouped = InkBox(*c.dc, box);
    Canvas d(300, 40);
    d.painter.SelectFont(Font("arial", -14));
    d.painter.DrawCellText("1234567.89", &box, nullptr, nullptr, kBlack, 0, 0, false, false, 1);
    Rect plain = InkBox(*d.dc, box);
    // Grouping turns 1234567.89 into 1 234 567.89. That adds two blanks and moves no other glyph
    // apart, so the widths differ by two blank advances, give or take a pixel.
    EXPECT_NEAR(grouped.Width() - plain.Width(), 2 * d.dc->GetCharWidth(' '), 1);
}

TEST(TavraPainterDc, TextIsClippedToTheBoxAndTheClipBox) {
    Canvas c(300, 40);
    c.painter.SelectFont(Font("arial", -14));
    Rect box{0, 0, 40, 40};
    // Narrower than the cell box, so the limit of 20 checked below can only come from the clip and
    // not from the box.
    Rect clip{0, 0, 20, 40};
    c.painter.DrawCellText("WWWWWWWWWW", &box, nullptr, &clip, kBlack, 0, 1, false, false, 1);
    Rect ink = InkBox(*c.dc, Rect{0, 0, 300, 40});
    EXPECT_LE(ink.right, 20);
    EXPECT_FALSE(c.dc->GetClip().has_value());  // the previous (no) clip is back
}

TEST(TavraPainterDc, BarcodeCellsShowTheReplacementCentred) {
    const std::string code = "4601234567893";
    const std::string replacement = W("Штрихкод");
    struct Case {
        const char* name;
        bool replace;
    };
    const Case cases[] = {{.name = "replaced", .replace = true}, {.name = "kept", .replace = false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Canvas c(400, 120);
        // The switch and the replacement text are set before the barcode face is selected for the
        // first time.
        c.painter.FontTable().SetReplace(k.replace);
        c.painter.FontTable().SetReplaceText(replacement.c_str());
        CBorderStyleTable table(&c.painter);
        Rect boxes[2] = {{0, 0, 400, 60}, {0, 60, 400, 120}};
        for (const Rect& box : boxes) {
            // The table passes equal fonts on only once, so for the second box the painter gets no
            // new selection. It must still know that the cell is a barcode after drawing the
            // replacement in another font for the first box.
            table.SelectFont(Font("eankorvel", -30));
            c.painter.DrawCellText(code.c_str(), &box, nullptr, nullptr, kBlack, 0, 0, false, false, 1);
        }
        for (const Rect& box : boxes) {
            Rect ink = InkBox(*c.dc, box);
            ASSERT_FALSE(ink.IsEmpty());
            if (k.replace) {
                // Arial 8 points at 96 dpi: a short word centred both ways.
                EXPECT_NEAR((ink.left + ink.right) / 2, 200, 3);
                EXPECT_NEAR((ink.top + ink.bottom) / 2, (box.top + box.bottom) / 2, 4);
                EXPECT_LT(ink.Height(), 15);
            } else {
                EXPECT_LT(ink.left, 20);  // the code itself, left-aligned in its own font
                EXPECT_GT(ink.Height(), 15);
            }
        }
    }
}

TEST(TavraPainterDc, CornerTriangleInTheTopLeftCorner) {
    Canvas c(60, 40);
    Rect box{10, 10, 40, 30};
    c.painter.DrawCornerTriangle(box, kRed);
    struct Case {
        int y, firstX, endX;
    };
    // The mark keeps one pixel clear of the box's top and left edges. Its rows start at x = 11 and
    // shrink by one: row 11 covers 11 to 15 (five pixels), row 15 only x = 11. endX is the first
    // column after the ink.
    const Case rows[] = {{11, 11, 16}, {12, 11, 15}, {13, 11, 14}, {14, 11, 13}, {15, 11, 12}};
    for (const Case& r : rows) {
        SCOPED_TRACE(r.y);
        EXPECT_EQ(c.dc->GetPixel(r.firstX - 1, r.y), kWhite);
        EXPECT_EQ(c.dc->GetPixel(r.firstX, r.y), kRed);
        EXPECT_EQ(c.dc->GetPixel(r.endX - 1, r.y), kRed);
        EXPECT_EQ(c.dc->GetPixel(r.endX, r.y), kWhite);
    }
    // Row 10 is the top row of the box and row 16 the first below the mark; both must be empty
    // across the whole image.
    EXPECT_FALSE(RowHasInk(*c.dc, 10, 0, 60));
    EXPECT_FALSE(RowHasInk(*c.dc, 16, 0, 60));
    // A box one pixel high has no room for the mark.
    Canvas d(60, 40);
    d.painter.DrawCornerTriangle(Rect{10, 10, 40, 11}, kRed);
    EXPECT_TRUE(InkBox(*d.dc, Rect{0, 0, 60, 40}).IsEmpty());
}

TEST(TavraPainterDc, BisectionBarsCrossTheMiddleOfTheBox) {
    struct Case {
        const char* name;
        int direction;
        int w;
    };
    const Case cases[] = {
        {.name = "horizontal thin", .direction = 1, .w = 1},
        {.name = "vertical thin", .direction = 0, .w = 1},
        {.name = "horizontal wide", .direction = 1, .w = 3},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Canvas c(100, 60);
        Rect box{10, 10, 90, 50};
        c.painter.DrawBisection(box, kBlack, k.direction, k.w);
        Rect ink = InkBox(*c.dc, Rect{0, 0, 100, 60});
        // Direction 1 draws across the box from side to side; 0 draws from top to bottom.
        if (k.direction == 1) {
            EXPECT_EQ(ink.left, 10);
            EXPECT_EQ(ink.right, 90);
            EXPECT_EQ(ink.Height(), k.w);
            // The box is centred on row 30. A bar of width 3 starting at row 29 has its middle at
            // 30.5, well within the tolerance, so the exact rounding is left open.
            EXPECT_NEAR(ink.top + k.w / 2.0, 30, 2.5);
        } else {
            EXPECT_EQ(ink.top, 10);
            EXPECT_EQ(ink.bottom, 50);
            EXPECT_EQ(ink.Width(), k.w);
            EXPECT_NEAR(ink.left + k.w / 2.0, 50, 2.5);
        }
    }
}

// ---- helpers ----

TEST(TavraPainterTextHelpers, GroupDigits) {
    struct Case {
        const char* in;
        const char* out;
    };
    // Blanks are inserted in threes counted leftwards from the first point, or from the end if
    // there is none. A minus sign gets no blank after it (-123 stays as it is), and text after the
    // first point is left alone.
    const Case cases[] = {
        {.in = "1234567.89", .out = "1 234 567.89"},
        {.in = "-123", .out = "-123"},
        {.in = "-1234", .out = "-1 234"},
        {.in = "123456", .out = "123 456"},
        {.in = "999", .out = "999"},
        {.in = "1000.5.5", .out = "1 000.5.5"},
        {.in = "", .out = ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        // The function works in place and makes the text longer: 1234567.89 grows from 10 to 12
        // characters, so the buffer needs spare room.
        char buffer[64] = {};
        std::strcpy(buffer, c.in);
        GroupDigits(buffer);
        EXPECT_STREQ(buffer, c.out);
    }
}

TEST(TavraPainterTextHelpers, SmallTextFunctions) {
    EXPECT_EQ(CountChar("a\rb\rc", '\r'), 2);
    EXPECT_EQ(CountChar(nullptr, 'a'), 0);
    // Holds a backslash followed by n, not real line breaks. Each such pair shrinks to one
    // character in place, which needs a writable array; other escapes such as \x stay untouched.
    char text[] = "one\\ntwo\\n\\x";
    UnescapeNewlines(text, '\r');
    EXPECT_STREQ(text, "one\rtwo\r\\x");
    // Steps past the given number of separators and returns a pointer into the same string. "a;b"
    // has only one separator, so asking for two gives null.
    EXPECT_STREQ(SkipFields("a;b;c", 2, ';'), "c");
    EXPECT_STREQ(SkipFields("a;b;c", 0, ';'), "a;b;c");
    EXPECT_EQ(SkipFields("a;b", 2, ';'), nullptr);
    EXPECT_EQ(Align4(0), 0);
    // Rounds up to the next multiple of 4 and leaves exact multiples alone.
    EXPECT_EQ(Align4(5), 8);
    EXPECT_EQ(Align4(8), 8);
    // The quotient is rounded to nearest: 768 / 72 = 10.67 gives 11 and 960 / 72 = 13.33 gives 13.
    // A zero divisor yields -1.
    EXPECT_EQ(MulDiv(8, 96, 72), 11);
    EXPECT_EQ(MulDiv(8, 120, 72), 13);
    EXPECT_EQ(MulDiv(1, 1, 0), -1);
    // Both axes are reversed here (10 > 0 and 20 > 5), so each pair has to be swapped.
    Rect r{10, 20, 0, 5};
    NormalizeRect(r);
    EXPECT_EQ(r, (Rect{0, 5, 10, 20}));
}

TEST(TavraPainterTextHelpers, WideSizeNeeded) {
    const std::string text = W("Лист");
    char16_t small[3];
    // Four letters and the terminator need 5 units, more than the 3 available, so the required
    // size is returned. A result of 0 means that the text fitted and was converted.
    EXPECT_EQ(WideSizeNeeded(small, 3, text.c_str()), 5);
    char16_t big[8] = {};
    EXPECT_EQ(WideSizeNeeded(big, 8, text.c_str()), 0);
    EXPECT_EQ(std::u16string(big), u"Лист");
}

TEST(TavraPainterTextHelpers, ByteBufferGrowsAndShrinksInBlocks) {
    struct Case {
        int request;
        int capacity;
    };
    CByteBuffer buffer(128);
    // A new buffer asked for no bytes has nothing to hand out and returns null.
    EXPECT_EQ(buffer.Get(0), nullptr);
    // The steps share one buffer, so their order matters. Capacity is the request rounded up to
    // blocks of 128: 129 needs 256, 200 stays there, 128 drops back to one block, and 300 needs
    // three, or 384.
    const Case steps[] = {{1, 128}, {128, 128}, {129, 256}, {200, 256}, {128, 128}, {300, 384}, {10, 128}};
    for (const Case& s : steps) {
        SCOPED_TRACE(s.request);
        EXPECT_NE(buffer.Get(s.request), nullptr);
        EXPECT_EQ(buffer.Capacity(), s.capacity);
    }
    const char* copy = AssignInBlocks(buffer, "abc");
    EXPECT_STREQ(copy, "abc");
    // Null is passed through as null and is not stored as an empty string.
    EXPECT_EQ(AssignInBlocks(buffer, nullptr), nullptr);
}

TEST(TavraPainterTextHelpers, CheckPrintContextNamesWhatIsWrong) {
    struct Case {
        const char* name;
        int painter;  // 0 none, 1 recording (not a device context), 2 screen, 3 print
        bool ok;
        const char* error;
    };
    const Case cases[] = {
        {.name = "no painter", .painter = 0, .ok = false, .error = ""},
        {.name = "not a context", .painter = 1, .ok = false, .error = "Не контекст"},
        {.name = "screen", .painter = 2, .ok = false, .error = "Контекст не для печати"},
        {.name = "printer", .painter = 3, .ok = true, .error = ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingPainter recording;
        CDcPainter screen(false), print(true);
        // The casts give the branches one common pointer type, which the conditional operator
        // needs for two unrelated derived classes.
        CPainter* p = c.painter == 1 ? static_cast<CPainter*>(&recording)
                      : c.painter == 2 ? static_cast<CPainter*>(&screen)
                      : c.painter == 3 ? static_cast<CPainter*>(&print)
                                       : nullptr;
        CBorderStyleTable table(p);
        std::string error;
        // In the first case no table is passed at all. The check then fails but leaves the error
        // empty, unlike the two cases that have a painter of the wrong kind.
        EXPECT_EQ(CheckPrintContext(c.painter ? &table : nullptr, error), c.ok);
        EXPECT_EQ(U(error), c.error);
    }
}

TEST(TavraPainterFontTable, DefaultFontIsArialEightPoints) {
    struct Case {
        int dpi;
        int height;
    };
    // Eight points are 8 * dpi / 72 pixels, rounded and negated to mean the em height: 10.67
    // becomes -11, 13.33 becomes -13 and 66.67 becomes -67.
    const Case cases[] = {{96, -11}, {120, -13}, {600, -67}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dpi);
        auto dc = Dc::CreateImage(4, 4, c.dpi, c.dpi);
        CDcFontTable table;
        // The resolution is taken from the context passed in, so the same table code gives a size
        // that fits a screen or a printer.
        const LogFont& lf = table.DefaultFont(*dc);
        EXPECT_EQ(lf.height, c.height);
        EXPECT_EQ(lf.weight, 400);
        EXPECT_EQ(lf.charSet, 1);
        EXPECT_EQ(lf.faceName, "Arial");
    }
}
