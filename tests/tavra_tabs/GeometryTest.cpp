// Where the trapezoid tabs lie, what a point hits, how the strip scrolls and
// how it is painted, on an image context.
#include <gtest/gtest.h>

#include "TabsTestUtil.h"

namespace {

using platform::gdi::ColorRef;
using platform::gdi::Rect;
using Hit = CTabItem::Hit;
using Part = CTabItem::Part;

// Checks the tab strip by calling it on an off-screen image and comparing positions, tab numbers
// and single pixels with values worked out by hand. CTabItem gives the shape of one tab, and
// CTabStrip chains tabs so that the next one overlaps the right slope of the one before.
// ImageStrip holds a strip together with the device and client rectangle its calls take. In a
// strip 20 high the slope is 9, so a tab of width w spans w + 20 columns on its top row and the
// next tab starts w + 9 after it.
constexpr ColorRef kBlack = 0x000000, kWhite = 0xFFFFFF, kFace = tab_colors::kButtonFace,
                   kShadow = tab_colors::kButtonShadow;

}  // namespace

TEST(TavraTabsGeometry, CornerPointsOfATab) {
    struct Case {
        const char* name;
        int height, x, width;
        int slope, topLeft, topRight, bottomLeft, bottomRight, nextX;
    };
    // The slope is half of the last row number, rounded down: height 20 gives 19 / 2 = 9. The top
    // right corner is x + 2 * slope + width + 1, here 0 + 18 + 40 + 1 = 59, and the bottom corners
    // lie one slope further in, at 9 and 50. Height 2 gives 1 / 2 = 0, so the sides are upright.
    const Case cases[] = {
        {.name = "height 20, width 40", .height = 20, .x = 0, .width = 40,
         .slope = 9, .topLeft = 0, .topRight = 59, .bottomLeft = 9, .bottomRight = 50, .nextX = 49},
        {.name = "odd height 21", .height = 21, .x = 5, .width = 30,
         .slope = 10, .topLeft = 5, .topRight = 56, .bottomLeft = 15, .bottomRight = 46, .nextX = 45},
        {.name = "height 2: no slope", .height = 2, .x = 0, .width = 6,
         .slope = 0, .topLeft = 0, .topRight = 7, .bottomLeft = 0, .bottomRight = 7, .nextX = 6},
        {.name = "left of the edge", .height = 24, .x = -21, .width = 10,
         .slope = 11, .topLeft = -21, .topRight = 12, .bottomLeft = -10, .bottomRight = 1, .nextX = 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTabItem tab;
        tab.width = c.width;
        const int last = c.height - 1;
        EXPECT_EQ(CTabItem::SlopeWidth(last), c.slope);
        EXPECT_EQ(tab.LeftAt(c.x, 0), c.topLeft);
        EXPECT_EQ(tab.RightAt(c.x, 0, last), c.topRight);
        EXPECT_EQ(tab.LeftAt(c.x, last), c.bottomLeft);
        EXPECT_EQ(tab.RightAt(c.x, last, last), c.bottomRight);
        // The following tab starts where this one's body ends: 0 + 9 + 40 = 49. That is ten pixels
        // before the top right corner at 59, so the two slopes cross.
        EXPECT_EQ(c.x + c.slope + c.width, c.nextX);

        // Drawn alone on the background, the outline sits on the corners and
        // nothing of the tab lies outside them.
        ImageStrip image(120, c.height);
        // The background colour differs from the outline, so a stray outline pixel next to a
        // corner shows up in the checks below.
        image.dc->FillSolidRect(image.client, kFace);
        image.strip.PaintContext().Begin(*image.dc, c.height);
        tab.Draw(*image.dc, image.strip.PaintContext(), c.x, last, Part::Whole, false);
        image.strip.PaintContext().End();
        for (auto [x, y] : {std::pair{c.topLeft, 0}, {c.topRight, 0}, {c.bottomLeft, last}, {c.bottomRight, last}}) {
            // In the last case both left corners have a negative x and lie off the image. Its
            // right corners, at 12 and 1, are still checked.
            if (x < 0) continue;
            EXPECT_EQ(image.Pixel(x, y), kBlack) << x << "," << y;
        }
        if (c.topLeft > 0) { EXPECT_EQ(image.Pixel(c.topLeft - 1, 0), kFace); }
        EXPECT_EQ(image.Pixel(c.topRight + 1, 0), kFace);
        if (c.bottomLeft > 0) { EXPECT_EQ(image.Pixel(c.bottomLeft - 1, last), kFace); }
        EXPECT_EQ(image.Pixel(c.bottomRight + 1, last), kFace);
    }
}

TEST(TavraTabsGeometry, HitTestsAtTheBorders) {
    CTabItem tab;
    tab.width = 40;  // height 20: slope 9; the tab spans 0..59 on row 0 and 9..50 on row 19
    struct Case {
        int px, py;
        Hit hit;
    };
    // The edges move in by one pixel every two rows: row 0 and row 1 span 0..59, row 2 spans
    // 1..58, and rows 18 and 19 span 9..50. The body is columns 10..49 in every row, and whatever
    // lies between it and an edge counts as a slope. On row 19 each slope is down to one column, 9
    // or 50.
    const Case cases[] = {
        {-1, 0, Hit::None},        {0, 0, Hit::LeftSlope},   {9, 0, Hit::LeftSlope},   {10, 0, Hit::Body},
        {49, 0, Hit::Body},        {50, 0, Hit::RightSlope}, {59, 0, Hit::RightSlope}, {60, 0, Hit::None},
        {59, 1, Hit::RightSlope},  {0, 1, Hit::LeftSlope},   {0, 2, Hit::None},        {1, 2, Hit::LeftSlope},
        {58, 2, Hit::RightSlope},  {59, 2, Hit::None},       {8, 19, Hit::None},       {9, 19, Hit::LeftSlope},
        {10, 19, Hit::Body},       {50, 19, Hit::RightSlope}, {51, 19, Hit::None},     {9, 18, Hit::LeftSlope},
        {51, 18, Hit::None},       {30, 40, Hit::Body},  // the height is not compared
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.px) + "," + std::to_string(c.py));
        EXPECT_EQ(tab.HitTest(0, c.px, c.py, 19), c.hit);
        EXPECT_EQ(tab.HitTest(100, c.px + 100, c.py, 19), c.hit);  // the same relative to the tab's x
    }
}

TEST(TavraTabsGeometry, CaptionWidthsAreMeasuredWithTheStripFont) {
    // The height in pixels is 8 * dpi / 72, negated: 96 dpi gives 10.67, so -11, and 120 dpi gives
    // 13.33, so -13. A negative height asks for the character height without the internal leading.
    EXPECT_EQ(CTabPaintContext::StripFont(96).height, -11);  // 8 points: 10.67 rounded
    EXPECT_EQ(CTabPaintContext::StripFont(120).height, -13);
    EXPECT_EQ(CTabPaintContext::StripFont(72).height, -8);
    EXPECT_EQ(CTabPaintContext::StripFont(96).faceName, "MS Sans Serif");
    EXPECT_EQ(CTabPaintContext::StripFont(96).charSet, 204);

    ImageStrip s(400, 20);
    auto font = platform::gdi::Font::Create(CTabPaintContext::StripFont(96));
    struct Case {
        const char* caption;
    };
    // Ordered from the shortest to the longest caption, because the loop expects each width to be
    // greater than the one before.
    const Case cases[] = {{""}, {"A"}, {"Лист 1"}, {"Очень длинная надпись закладки"}};
    int i = 0, previous = -1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        CTabStrip::Values v;
        v.key = std::to_string(++i);
        v.caption = W(c.caption);
        ASSERT_EQ(s.strip.Add(*s.dc, s.client, i, v), i);
        // The expected width comes from a separate context with its own copy of the font, so it
        // doesn't depend on what the strip left selected in its device.
        auto measure = platform::gdi::Dc::CreateImage(10, 10);
        measure->SelectFont(font.get());
        const int extent = measure->GetTextExtent(v.caption->data(), int(v.caption->size())).cx;
        measure->SelectFont(nullptr);
        EXPECT_EQ(s.Tab(i)->width, extent + 6);
        EXPECT_GT(s.Tab(i)->width, previous);
        previous = s.Tab(i)->width;
    }
    // An empty caption has extent 0, which leaves just the 6 pixels of padding.
    EXPECT_EQ(s.Tab(1)->width, 6);
}

TEST(TavraTabsGeometry, LayoutFromTheFirstVisibleTab) {
    ImageStrip s(200, 20);
    s.AddTabs({40, 30, 50, 60, 40});
    struct Case {
        int tab;
        bool placed;
        int x;
    };
    // Each starts s + w after the one before; the fifth starts beyond the edge.
    const Case cases[] = {{1, true, 0}, {2, true, 49}, {3, true, 88}, {4, true, 147}, {5, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tab);
        int x = -999;
        EXPECT_EQ(s.strip.TabX(s.Tab(c.tab), s.client, x), c.placed);
        if (c.placed) { EXPECT_EQ(x, c.x); }
    }
    // With the second tab first visible, the first lies left of the edge so
    // that its right slope shows.
    s.strip.Scroll(*s.dc, s.client, 1);
    ASSERT_EQ(s.strip.FirstVisible(), s.Tab(2));
    int x = 0;
    ASSERT_TRUE(s.strip.TabX(s.Tab(1), s.client, x));
    // One tab back from the edge: -(9 + 40). The tab's top right corner is then at -49 + 59 = 10,
    // inside the client area.
    EXPECT_EQ(x, -49);
    ASSERT_TRUE(s.strip.TabX(s.Tab(5), s.client, x));
    // The second, third and fourth tabs take 30 + 9, 50 + 9 and 60 + 9, so the fifth now starts at
    // 167 and is placed.
    EXPECT_EQ(x, 0 + 39 + 59 + 69);
}

TEST(TavraTabsGeometry, TheTabAtAPoint) {
    // Tabs at 0 (w 40), 49 (w 30), 88 (w 50); on row 0 the first covers 0..59,
    // the second 49..98, the third 88..157.
    struct Case {
        const char* name;
        int current;
        int px, py;
        int tab;  // 0: none
    };
    // Where two slopes overlap, the current tab wins, and if neither is current the right one
    // does. A body beats a neighbour's slope: column 49 is the last body column of the first tab
    // and the first slope column of the second, and it goes to the first. On row 19 the first tab
    // ends at 50 and the second begins at 58, so 52 hits nothing.
    const Case cases[] = {
        {.name = "left slope of the first", .current = 1, .px = 0, .py = 0, .tab = 1},
        {.name = "overlap, left one current", .current = 1, .px = 52, .py = 0, .tab = 1},
        {.name = "overlap, right one current", .current = 2, .px = 52, .py = 0, .tab = 2},
        {.name = "overlap, neither current", .current = 3, .px = 52, .py = 0, .tab = 2},
        {.name = "body of the left one under the right one's slope", .current = 3, .px = 49, .py = 0, .tab = 1},
        {.name = "right slope of the first, past the second's slope", .current = 1, .px = 59, .py = 0, .tab = 1},
        {.name = "second's body", .current = 1, .px = 59, .py = 10, .tab = 2},
        {.name = "gap at the bottom between two tabs", .current = 1, .px = 52, .py = 19, .tab = 0},
        {.name = "right of the last tab", .current = 1, .px = 170, .py = 0, .tab = 0},
        {.name = "right slope of the last tab", .current = 1, .px = 157, .py = 0, .tab = 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImageStrip s(200, 20);
        s.AddTabs({40, 30, 50});
        ASSERT_TRUE(s.strip.SetCurrentIndex(*s.dc, s.client, c.current));
        EXPECT_EQ(s.IndexOf(s.strip.TabAtPoint(c.px, c.py, s.client)), c.tab);
        // Selecting there makes that tab current, or changes nothing.
        s.strip.SelectAtPoint(*s.dc, s.client, c.px, c.py);
        // A click that hits no tab has to leave the selection as it was.
        EXPECT_EQ(s.IndexOf(s.strip.Current()), c.tab ? c.tab : c.current);
    }
}

TEST(TavraTabsGeometry, ScrollingAndBringingTabsIntoView) {
    struct Case {
        const char* name;
        int clientWidth;
        std::vector<int> widths;
        int firstVisible;        // before
        std::vector<int> steps;  // Scroll directions; 0 = select at the right edge
        int expected;            // first visible after
        int current = 1;
    };
    // A step of 1 or -1 moves by one tab, while a larger number goes straight to the last or the
    // first tab. Bringing the last tab into view moves no further than needed: from the third tab
    // the sixth would end at 226, past the edge at 200, but from the fourth it ends at 167, so 4
    // is expected.
    const Case cases[] = {
        {.name = "one step right", .clientWidth = 200, .widths = {40, 30, 50, 60, 40, 30}, .firstVisible = 1,
         .steps = {1}, .expected = 2},
        {.name = "right, then back left", .clientWidth = 200, .widths = {40, 30, 50, 60, 40, 30}, .firstVisible = 1,
         .steps = {1, 1, -1}, .expected = 2},
        {.name = "left at the first tab does nothing", .clientWidth = 200, .widths = {40, 30}, .firstVisible = 1,
         .steps = {-1}, .expected = 1},
        {.name = "right when the tabs end before the edge does nothing", .clientWidth = 200, .widths = {40, 30},
         .firstVisible = 1, .steps = {1}, .expected = 1},
        {.name = "right when the first visible reaches the edge", .clientWidth = 50, .widths = {40, 30},
         .firstVisible = 1, .steps = {1}, .expected = 2},
        {.name = "right at the last tab reaching the edge does nothing", .clientWidth = 50, .widths = {40, 30},
         .firstVisible = 1, .steps = {1, 1}, .expected = 2},
        {.name = "the last tab into view", .clientWidth = 200, .widths = {40, 30, 50, 60, 40, 30}, .firstVisible = 1,
         .steps = {5}, .expected = 4},
        {.name = "the first tab into view", .clientWidth = 200, .widths = {40, 30, 50, 60, 40, 30}, .firstVisible = 1,
         .steps = {1, 1, -2}, .expected = 1},
        {.name = "a tab wider than the strip becomes first visible", .clientWidth = 100, .widths = {40, 30, 150},
         .firstVisible = 1, .steps = {99}, .expected = 3},
        {.name = "selecting a tab hidden in part at the right", .clientWidth = 200,
         .widths = {40, 30, 50, 60, 40, 30}, .firstVisible = 1, .steps = {0}, .expected = 2, .current = 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImageStrip s(c.clientWidth, 20);
        s.AddTabs(c.widths);
        ASSERT_EQ(s.IndexOf(s.strip.FirstVisible()), c.firstVisible);
        for (int step : c.steps) {
            // With the first tab at 0, the point at column 199 lies in the body of the fourth tab,
            // which spans 147..226 on row 0. Selecting it has to scroll by one tab, after which it
            // spans 98..177.
            if (step == 0) s.strip.SelectAtPoint(*s.dc, s.client, c.clientWidth - 1, 0);
            else s.strip.Scroll(*s.dc, s.client, int16_t(step));
        }
        EXPECT_EQ(s.IndexOf(s.strip.FirstVisible()), c.expected);
        EXPECT_EQ(s.IndexOf(s.strip.Current()), c.current);  // scrolling never changes it
        // Holds just for the case that selects a tab; the others leave the first one current.
        if (c.current != 1) {
            // The selected tab now ends inside the client area.
            int x = 0;
            ASSERT_TRUE(s.strip.TabX(s.strip.Current(), s.client, x));
            EXPECT_LT(s.strip.Current()->RightAt(x, 0, 19), c.clientWidth);
        }
    }
}

// A one-step scroll moves the pixels and paints what it uncovered: the result
// is the picture a full repaint gives.
TEST(TavraTabsGeometry, AStepScrollPaintsWhatAFullPaintPaints) {
    for (int direction : {1, -1}) {
        SCOPED_TRACE(direction);
        ImageStrip s(200, 20);
        s.AddTabs({40, 30, 50, 60, 40, 30});
        ASSERT_TRUE(s.strip.SetCurrentIndex(*s.dc, s.client, 2));
        // Two steps right first, so that there is room to step back. Both directions then end with
        // the second tab first visible, reached from opposite sides.
        if (direction == -1) {
            s.strip.Scroll(*s.dc, s.client, 1);
            s.strip.Scroll(*s.dc, s.client, 1);
        }
        s.strip.Scroll(*s.dc, s.client, int16_t(direction));
        ImageStrip full(200, 20);
        full.AddTabs({40, 30, 50, 60, 40, 30});
        ASSERT_TRUE(full.strip.SetCurrentIndex(*full.dc, full.client, 2));
        // The comparison strip is brought to the same first visible tab. It starts at the first
        // tab and only steps right, so the loop ends because the target is never to the left of
        // it.
        while (full.strip.FirstVisible() != full.Tab(s.IndexOf(s.strip.FirstVisible())))
            full.strip.Scroll(*full.dc, full.client, 1);
        // Stepping also moved pixels in this image, so the whole strip is painted again to make it
        // a reference that doesn't depend on scrolling.
        full.strip.PaintFrom(*full.dc, full.client, full.strip.FirstVisible());
        int differ = 0;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 200; ++x)
                if (s.Pixel(x, y) != full.Pixel(x, y)) ++differ;
        EXPECT_EQ(differ, 0);
    }
}

TEST(TavraTabsPainting, OutlinesFillsAndTheCurrentTabInFront) {
    ImageStrip s(200, 20);
    s.AddTabs({40, 30, 50});  // at 0, 49, 88; the first is current
    struct Case {
        const char* name;
        int x, y;
        ColorRef color;
    };
    // The points follow from the top row spans 0..59, 49..98 and 88..157. Column 49 is white
    // because the current first tab covers the second one's corner, while column 88 is black
    // because between tabs that aren't current the later one lies in front. Lower down the tabs
    // part: on row 19 the second ends at 89 and the third begins at 97, so 93 shows the
    // background.
    const Case cases[] = {
        {"current: outline at top left", 0, 0, kBlack},
        {"current: inner left edge", 1, 0, kWhite},
        {"current: fill", 30, 1, kWhite},
        {"current: outline at top right", 59, 0, kBlack},
        {"current: no inner right edge", 58, 0, kWhite},
        {"current lies over the second's left slope", 49, 0, kWhite},
        {"current: outline at bottom left", 9, 19, kBlack},
        {"current: bottom line", 20, 19, kShadow},
        {"current: outline at bottom right", 50, 19, kBlack},
        {"second: outline of its left slope below the current", 58, 18, kBlack},
        {"second: fill", 75, 1, kFace},
        {"second: its right edge at the bottom", 89, 19, kBlack},
        {"second: inner right edge at the bottom", 88, 18, kShadow},
        {"gap between the second and the third at the bottom", 93, 19, kFace},
        {"third: outline at top left over the second", 88, 0, kBlack},
        {"third: inner left edge", 89, 0, kWhite},
        {"third: inner right edge", 156, 0, kShadow},
        {"third: outline at top right", 157, 0, kBlack},
        {"background right of the last tab", 158, 0, kFace},
        {"background at the right edge", 199, 10, kFace},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(s.Pixel(c.x, c.y), c.color) << std::hex << s.Pixel(c.x, c.y);
    }
}

TEST(TavraTabsPainting, HighlightedCaptionsAreDarkRed) {
    ImageStrip s(300, 20);
    s.AddTabs({60, 60});
    // The widths stay as measured from here: captions fit their tabs.
    CTabStrip::Values v;
    // The key is left unset in these values; just the caption and the highlight are given.
    v.caption = "WWWW";
    v.highlight = true;
    ASSERT_TRUE(s.strip.SetAt(*s.dc, s.client, 2, v));
    v.highlight = false;
    ASSERT_TRUE(s.strip.SetAt(*s.dc, s.client, 1, v));
    // Counts matching pixels on rows 2 to 17, which keeps the top edge and the bottom line out of
    // the result.
    auto count = [&](int from, int to, auto pred) {
        int n = 0;
        for (int y = 2; y < 18; ++y)
            for (int x = from; x < to; ++x) n += pred(s.Pixel(x, y)) ? 1 : 0;
        return n;
    };
    // Limits instead of exact colours, since smoothed glyph edges blend with the fill. A pixel
    // can't be both red and dark: red needs more than 90 in the red channel, dark less than 60.
    const auto red = [](ColorRef c) { return platform::gdi::GetRValue(c) > 90 && platform::gdi::GetGValue(c) < 60 && platform::gdi::GetBValue(c) < 60; };
    const auto dark = [](ColorRef c) { return platform::gdi::GetRValue(c) < 60 && platform::gdi::GetGValue(c) < 60 && platform::gdi::GetBValue(c) < 60; };
    int x1 = 0, x2 = 0;
    ASSERT_TRUE(s.strip.TabX(s.Tab(1), s.client, x1));
    ASSERT_TRUE(s.strip.TabX(s.Tab(2), s.client, x2));
    const int s9 = 9;
    // Inside each tab's body, away from its edges.
    EXPECT_GT(count(x1 + s9 + 2, x1 + s9 + s.Tab(1)->width, dark), 10);
    // The first tab was set after the highlighted one, so a red text colour left over in the
    // device would show up here.
    EXPECT_EQ(count(x1 + s9 + 2, x1 + s9 + s.Tab(1)->width, red), 0);
    EXPECT_GT(count(x2 + s9 + 2, x2 + s9 + s.Tab(2)->width, red), 10);
}

// A selection change repaints only the two tabs concerned, and a one-step
// scroll moves the pixels already there instead of painting them again.
TEST(TavraTabsPainting, SelectionAndStepScrollsLeaveTheOtherTabsPixelsAlone) {
    ImageStrip s(200, 20);
    s.AddTabs({40, 30, 50, 60, 40, 30});  // at 0, 49, 88, 147
    // A colour the strip isn't expected to paint with, so the pixel survives just where nothing is
    // painted over it.
    constexpr ColorRef kMarker = 0xFF00FF;
    // The right and bottom bounds are exclusive, so this is the single pixel at 120, 1. The third
    // tab spans 88..157 there.
    s.dc->FillSolidRect(Rect{120, 1, 121, 2}, kMarker);  // inside the third tab
    // On row 10 the first tab ends at 54 and the body of the second begins at 59, so this point
    // belongs to the second alone.
    s.strip.SelectAtPoint(*s.dc, s.client, 60, 10);      // the second tab
    ASSERT_EQ(s.IndexOf(s.strip.Current()), 2);
    EXPECT_EQ(s.Pixel(120, 1), kMarker);
    EXPECT_EQ(s.Pixel(49, 0), kBlack);  // the second tab, now current, lies over the first's slope
    // This was the black top right corner of the first tab while that one was in front.
    EXPECT_EQ(s.Pixel(59, 0), kWhite);
    // One step right: the third tab's pixels move left by 40 + 9; the fourth
    // tab, under the right edge, is painted from there on.
    s.strip.Scroll(*s.dc, s.client, 1);
    ASSERT_EQ(s.IndexOf(s.strip.FirstVisible()), 2);
    EXPECT_EQ(s.Pixel(120 - 49, 1), kMarker);
    // The marker has moved and was not copied. After the step, column 120 belongs to the fourth
    // tab, which now starts at 98.
    EXPECT_NE(s.Pixel(120, 1), kMarker);
}

TEST(TavraTabsPainting, ThePaintContextSelectsItsFontAndGivesThePreviousOneBack) {
    auto dc = platform::gdi::Dc::CreateImage(50, 20);
    platform::gdi::LogFont lf;
    // Size and face both differ from the strip font, so the checks can tell which of the two is
    // selected.
    lf.height = -20;
    lf.faceName = "Arial";
    auto hostFont = platform::gdi::Font::Create(lf);
    dc->SelectFont(hostFont.get());
    CTabPaintContext paint;
    paint.Begin(*dc, 20);
    ASSERT_TRUE(paint.IsBegun());
    platform::gdi::Font* stripFont = dc->SelectedFont();
    ASSERT_NE(stripFont, hostFont.get());
    EXPECT_EQ(stripFont->Description(), CTabPaintContext::StripFont(96));
    platform::gdi::TextMetric tm;
    ASSERT_TRUE(dc->GetTextMetrics(tm));
    // The last term is half the strip height, 20 / 2. The first is half the height of the
    // characters without the internal leading, which centres the text on that middle line.
    EXPECT_EQ(paint.baseline, (tm.ascent - tm.internalLeading) / 2 + 10);
    // Computed again for height 40, the baseline would end in + 20 instead of + 10, and a second
    // saving of the font would record the strip font as the one to give back.
    paint.Begin(*dc, 40);  // already begun: nothing changes
    EXPECT_EQ(dc->SelectedFont(), stripFont);
    EXPECT_EQ(paint.baseline, (tm.ascent - tm.internalLeading) / 2 + 10);
    paint.End();
    EXPECT_FALSE(paint.IsBegun());
    EXPECT_EQ(dc->SelectedFont(), hostFont.get());
    paint.End();  // not begun: nothing happens
    EXPECT_EQ(dc->SelectedFont(), hostFont.get());
    // Locals are destroyed in reverse order, so hostFont goes before dc. Deselecting it here keeps
    // the device from holding a font that no longer exists.
    dc->SelectFont(nullptr);
}
