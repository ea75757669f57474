// The device-context layer: back buffer pixels, inversion, clipping, fonts and PDF output.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "TestUtil.h"
#include "platform/gdi/Gdi.h"
#include "tavra_painter/InkTestUtil.h"

using namespace platform::gdi;
using namespace inktest;

// Drives the device context on small in-memory images: most tests create one, draw on it and read
// single pixels or the ink bounds back, while the font tests compare measured values with one
// another and with the face's proportions. A font has to be created and selected before text is
// measured or drawn, and its owner stays in scope while the context uses it. Rectangles are given
// as left, top, right, bottom. Expected text positions allow a pixel or two of slack, while fills,
// inversion and scrolling are checked exactly.
TEST(TavraGdiDc, ImageStartsWhiteAndFillsExactRectangles) {
    auto dc = Dc::CreateImage(40, 30);
    ASSERT_TRUE(dc);
    EXPECT_EQ(dc->GetDeviceCaps(kLogPixelsX), 96);
    EXPECT_EQ(dc->GetDeviceCaps(kLogPixelsY), 96);
    EXPECT_EQ(dc->GetPixel(0, 0), kWhite);
    // Covers columns 5 to 9 and rows 6 to 7, so the probes below sit on the last filled pixel and
    // on the first one past each edge.
    dc->FillSolidRect(Rect{5, 6, 10, 8}, kRed);
    EXPECT_EQ(dc->GetPixel(5, 6), kRed);
    EXPECT_EQ(dc->GetPixel(9, 7), kRed);
    EXPECT_EQ(dc->GetPixel(10, 7), kWhite);  // right edge excluded
    EXPECT_EQ(dc->GetPixel(9, 8), kWhite);   // bottom edge excluded
    EXPECT_EQ(dc->GetPixel(4, 6), kWhite);
    dc->SetBkColor(Rgb(0, 0, 255));
    // Takes no colour argument: it paints with the background colour set on the line before.
    dc->FillOpaque(Rect{0, 0, 2, 2});
    EXPECT_EQ(dc->GetPixel(1, 1), Rgb(0, 0, 255));
}

TEST(TavraGdiDc, InvertTwiceRestores) {
    auto dc = Dc::CreateImage(20, 20);
    dc->FillSolidRect(Rect{0, 0, 10, 20}, Rgb(10, 200, 30));
    dc->InvertRect(Rect{5, 5, 15, 15});
    // Each channel becomes 255 minus itself: 10, 200, 30 turns into 245, 55, 225. This point lies
    // where the fill and the inverted square overlap, (12, 6) is inverted white, and (4, 4) lies
    // outside the square.
    EXPECT_EQ(dc->GetPixel(6, 6), Rgb(245, 55, 225));
    EXPECT_EQ(dc->GetPixel(12, 6), Rgb(0, 0, 0));
    EXPECT_EQ(dc->GetPixel(4, 4), Rgb(10, 200, 30));
    dc->InvertRect(Rect{5, 5, 15, 15});
    EXPECT_EQ(dc->GetPixel(6, 6), Rgb(10, 200, 30));
    EXPECT_EQ(dc->GetPixel(12, 6), kWhite);
}

TEST(TavraGdiDc, ClipLimitsDrawingAndCanBeRemoved) {
    auto dc = Dc::CreateImage(20, 20);
    dc->SetClip(Rect{0, 0, 5, 5});
    ASSERT_TRUE(dc->GetClip().has_value());
    // The fill asks for the whole image, but only columns and rows 0 to 4 may change, so x = 5 is
    // the first untouched column.
    dc->FillSolidRect(Rect{0, 0, 20, 20}, kRed);
    EXPECT_EQ(dc->GetPixel(4, 4), kRed);
    EXPECT_EQ(dc->GetPixel(5, 4), kWhite);
    dc->SetClip(std::nullopt);
    EXPECT_FALSE(dc->GetClip().has_value());
    // This square lies wholly outside the earlier clip, so red here proves that the clip is really
    // gone.
    dc->FillSolidRect(Rect{10, 10, 12, 12}, kRed);
    EXPECT_EQ(dc->GetPixel(11, 11), kRed);
}

TEST(TavraGdiDc, ScrollMovesPixelsInsideTheRectangleOnly) {
    struct Case {
        const char* name;
        int dx, dy;
    };
    const Case cases[] = {
        {.name = "up", .dx = 0, .dy = -4},
        {.name = "down", .dx = 0, .dy = 4},
        {.name = "left", .dx = -3, .dy = 0},
        {.name = "right", .dx = 3, .dy = 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto dc = Dc::CreateImage(40, 40);
        dc->FillSolidRect(Rect{10, 10, 12, 12}, kRed);    // inside the scrolled area
        dc->FillSolidRect(Rect{0, 0, 2, 2}, kRed);        // outside it
        // The small square starts far enough from the borders to stay inside 5..30 in every case.
        // With dy = -4, for example, its rows 10 and 11 become 6 and 7.
        dc->ScrollRect(Rect{5, 5, 30, 30}, c.dx, c.dy);
        EXPECT_EQ(dc->GetPixel(10 + c.dx, 10 + c.dy), kRed);
        EXPECT_EQ(dc->GetPixel(11 + c.dx, 11 + c.dy), kRed);
        EXPECT_EQ(dc->GetPixel(0, 0), kRed);
        EXPECT_EQ(dc->GetPixel(4, 4), kWhite);
    }
    // Pixels moved out of the rectangle are dropped.
    auto dc = Dc::CreateImage(40, 40);
    dc->FillSolidRect(Rect{5, 5, 7, 7}, kRed);
    // Shifting by -4 would carry columns 5 and 6 to 1 and 2, left of the scrolled rectangle, where
    // nothing may be written.
    dc->ScrollRect(Rect{5, 5, 30, 30}, -4, 0);
    EXPECT_EQ(dc->GetPixel(1, 5), kWhite);
    EXPECT_EQ(dc->GetPixel(3, 5), kWhite);
}

TEST(TavraGdiFonts, TemplateFacesMapToMetricCompatibleFaces) {
    struct Case {
        const char* face;
        const char* expected;
    };
    // Letter case does not matter and the "cyr" variants share the face of the plain name. A name
    // without a mapping comes back unchanged.
    const Case cases[] = {
        {.face = "Arial", .expected = "Liberation Sans"},
        {.face = "arial cyr", .expected = "Liberation Sans"},
        {.face = "Times New Roman", .expected = "Liberation Serif"},
        {.face = "times new roman cyr", .expected = "Liberation Serif"},
        {.face = "Courier New", .expected = "Liberation Mono"},
        {.face = "tahoma", .expected = "DejaVu Sans Condensed"},
        {.face = "eankorvel", .expected = "eankorvel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.face);
        EXPECT_EQ(MapFaceName(c.face), c.expected);
    }
}

TEST(TavraGdiFonts, MetricsFollowTheHeightAndTheBoldWeight) {
    auto dc = Dc::CreateImage(10, 10);
    LogFont lf;
    // A negative height asks for the em size without the internal leading: 16 pixels here, so the
    // full height is about 1.117 * 16 = 17.9 and the leading about 2.
    lf.height = -16;
    lf.weight = 400;
    lf.faceName = "arial";
    auto font = Font::Create(lf);
    dc->SelectFont(font.get());
    TextMetric tm;
    ASSERT_TRUE(dc->GetTextMetrics(tm));
    // Liberation Sans: ascent 0.905 em, descent 0.212 em.
    EXPECT_NEAR(tm.height, 18, 1);
    EXPECT_EQ(tm.height, tm.ascent + tm.descent);
    EXPECT_EQ(tm.internalLeading, tm.height - 16);
    EXPECT_NEAR(tm.aveCharWidth, 7, 1);
    const std::string text = W("Итого 1234");
    int normal = dc->GetTextExtent(text.data(), static_cast<int>(text.size())).cx;
    lf.weight = 700;
    auto bold = Font::Create(lf);
    dc->SelectFont(bold.get());
    int heavy = dc->GetTextExtent(text.data(), static_cast<int>(text.size())).cx;
    EXPECT_GT(heavy, normal);
    // The extent is the sum of the advances (no kerning).
    int sum = 0;
    // The cast keeps bytes above 127 from turning into negative character codes where char is
    // signed.
    for (char ch : text) sum += dc->GetCharWidth(static_cast<unsigned char>(ch));
    EXPECT_EQ(heavy, sum);
    AbcWidth abc;
    ASSERT_TRUE(dc->GetCharAbcWidths(static_cast<unsigned char>('W'), abc));
    EXPECT_EQ(abc.a + abc.b + abc.c, dc->GetCharWidth(static_cast<unsigned char>('W')));
    EXPECT_GT(abc.b, 0);
}

TEST(TavraGdiFonts, TextIsDrawnInTheTextColourBelowItsTopLeft) {
    auto dc = Dc::CreateImage(200, 60);
    LogFont lf;
    lf.height = -20;
    lf.weight = 400;
    lf.faceName = "arial";
    auto font = Font::Create(lf);
    dc->SelectFont(font.get());
    dc->SetTextColor(Rgb(0, 0, 0));
    const std::string text = W("ЖЖЖ");
    dc->TextOut(50, 20, text.data(), static_cast<int>(text.size()));
    Rect ink = InkBox(*dc, Rect{0, 0, 200, 60});
    TextMetric tm;
    dc->GetTextMetrics(tm);
    EXPECT_GE(ink.left, 50);
    EXPECT_LE(ink.left, 52);
    // The letters have neither accents nor descenders, so their ink should fill just the band
    // between the internal leading and the baseline.
    EXPECT_GE(ink.top, 20 + tm.internalLeading - 1);  // capitals start below the internal leading
    EXPECT_LE(ink.bottom, 20 + tm.ascent + 1);         // and stand on the baseline
}

TEST(TavraGdiFonts, TurnedTextRunsUpwardsOrDownwards) {
    struct Case {
        const char* name;
        // In tenths of a degree, so 900 is a quarter turn; positive values turn counter-clockwise.
        int escapement;
        bool above;  // the text lies above the reference point
    };
    const Case cases[] = {
        {.name = "counter-clockwise", .escapement = 900, .above = true},
        {.name = "clockwise", .escapement = -900, .above = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto dc = Dc::CreateImage(100, 200);
        LogFont lf;
        lf.height = -16;
        lf.escapement = c.escapement;
        lf.faceName = "arial";
        auto font = Font::Create(lf);
        dc->SelectFont(font.get());
        const std::string text = "HHHHHH";
        dc->TextOut(50, 100, text.data(), static_cast<int>(text.size()));
        Rect ink = InkBox(*dc, Rect{0, 0, 100, 200});
        ASSERT_FALSE(ink.IsEmpty());
        // Six letters in a row are wider than tall when unturned, so this fails if the escapement
        // is ignored.
        EXPECT_GT(ink.Height(), ink.Width());
        if (c.above) {
            EXPECT_LE(ink.bottom, 101);
            EXPECT_GE(ink.left, 49);  // glyph tops face left: the cell extends to the right
        } else {
            EXPECT_GE(ink.top, 99);
            // Turned clockwise, the glyph tops face right, so the cell extends to the left of the
            // reference point.
            EXPECT_LE(ink.right, 51);
        }
    }
}
