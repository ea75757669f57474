// What the document paints: grid lines, fills, marks and the focus frame of the
// FIELDS sheet at computed pixel positions, greys for a disabled sheet, the
// state-0 picture, and no repaint while redrawing is off.
#include <gtest/gtest.h>

#include <functional>

#include "DocHarness.h"

namespace {

using platform::gdi::ColorRef;
constexpr ColorRef Rgb(unsigned r, unsigned g, unsigned b) { return CColorPalette::Rgb(r, g, b); }
constexpr ColorRef kBlack = Rgb(0, 0, 0);
constexpr ColorRef kWhite = Rgb(255, 255, 255);
constexpr ColorRef kLightYellow = Rgb(0xFF, 0xFF, 0x99);  // palette 30
constexpr ColorRef kSilver = Rgb(0xC0, 0xC0, 0xC0);       // palette 4
constexpr ColorRef kPaleGreen = Rgb(0xCC, 0xFF, 0xCC);    // palette 25
constexpr ColorRef kGreen = Rgb(0, 0x80, 0);              // palette 22, the corner triangle
constexpr ColorRef kMonoFill = Rgb(0xDD, 0xDD, 0xDD);
constexpr ColorRef kMonoLine = Rgb(0x96, 0x96, 0x96);
ColorRef Inverted(ColorRef c) { return 0xFFFFFFu & ~c; }

class DocumentRender : public testing::TestWithParam<int> {
protected:
    void SetUp() override {
        ASSERT_TRUE(h.Load("tavra_document/document.txt", GetParam())) << h.Err();
        ASSERT_TRUE(h.SetState(1));
        ASSERT_TRUE(h.doc.Draw(h.client));
    }
    const CSheet& Sheet() { return h.doc.Sheets().Active()->Sheet(); }
    // Pixel edge before column c / row r.
    int X(int c) { return Sheet().Columns()->ItemAt(c)->pixelStart; }
    int Y(int r) { return Sheet().Rows()->ItemAt(r)->pixelStart; }
    int MidX(int c) { return X(c) + Sheet().Columns()->ItemAt(c)->pixelSize / 2; }
    int MidY(int r) { return Y(r) + Sheet().Rows()->ItemAt(r)->pixelSize / 2; }

    DocHarness h;
};

TEST_P(DocumentRender, GridLinesAndFillsAtTheirPositions) {
    // Column edges computed from the template: 40 points each.
    const double k = GetParam() / 100.0 * 96 / 72;
    for (int c = 1; c < 5; ++c) EXPECT_EQ(X(c), CSheet::SheetRound(40 * c * k)) << c;
    for (int r = 1; r < 4; ++r) EXPECT_EQ(Y(r), CSheet::SheetRound(20 * r * k)) << r;
    struct Case {
        const char* name;
        int x, y;
        ColorRef color;
    };
    const Case cases[] = {
        {"line between the static cells of row 2", X(3), MidY(2), kBlack},
        {"line between rows 1 and 2 under the static text", MidX(3), Y(2), kBlack},
        {"no line between the merged total cells", X(1), MidY(3), kWhite},
        {"fill of the field INN", X(0) + 3, Y(0) + 3, kLightYellow},
        {"fill of the read-only field", MidX(1) - 3, Y(2) + 3, kSilver},
        {"fill of the amount", X(2) + 3, Y(3) + 3, kPaleGreen},
        {"no fill in a static cell", X(2) + 3, Y(2) + 3, kWhite},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(h.Px(c.x, c.y), c.color);
    }
}

TEST_P(DocumentRender, MarksSetThroughTheDocumentAreDrawn) {
    int on = 1, across = 1;
    ASSERT_TRUE(h.doc.SetCellId(CSheetDocument::kSelectCurrent, "BIS"));
    ASSERT_TRUE(h.doc.CellTriangle(CSheetDocument::kSelectCurrent, true, on));
    ASSERT_TRUE(h.doc.CellBisection(CSheetDocument::kSelectCurrent, true, across));
    // The setters redrew the cell: the triangle in the top-left corner, the bar across the middle.
    EXPECT_EQ(h.Px(X(0) + 1, Y(2) + 1), kGreen);
    EXPECT_EQ(h.Px(X(0) + 3, Y(2) + 1), kGreen);
    EXPECT_NE(h.Px(X(0) + 8, Y(2) + 1), kGreen);
    const int mid = (Y(2) + Y(3)) / 2;
    int bar = 0;
    for (int y = Y(2) + 2; y < Y(3) - 1; ++y)
        if (h.Px(X(1) - 4, y) == kBlack) {
            ++bar;
            EXPECT_NEAR(y, mid, 2);
        }
    EXPECT_EQ(bar, 1);
    // A new fill colour reaches the whole field, including the cell merged below its last place.
    int fill = 29;  // #FFFF00
    ASSERT_TRUE(h.doc.SetCellId(CSheetDocument::kSelectCurrent, "INN"));
    ASSERT_TRUE(h.doc.CellFillColor(CSheetDocument::kSelectCurrent, true, fill));
    for (auto [x, y] : {std::pair{X(0) + 3, Y(0) + 3}, {X(2) + 3, Y(1) + 3}, {MidX(1), Y(1) + 3}})
        EXPECT_EQ(h.Px(x, y), Rgb(0xFF, 0xFF, 0)) << x << "," << y;
}

TEST_P(DocumentRender, FocusFrameSitsOnTheFocusRegion) {
    // Focus on the one-place field BIS, emptied: white with black lines around it.
    ASSERT_TRUE(h.doc.SetCellId(CSheetDocument::kSelectCurrent, "BIS"));
    ASSERT_TRUE(h.doc.SetCellText(CSheetDocument::kSelectCurrent, ""));
    ASSERT_TRUE(h.Activate("", -1, -1, 0, 2));
    platform::gdi::Rect focus;
    ASSERT_TRUE(h.doc.GetFocusRect(focus));
    EXPECT_EQ(focus, (platform::gdi::Rect{X(0), Y(2), X(1), Y(3)}));
    const int y = MidY(2);
    EXPECT_EQ(h.Px(focus.left + 1, y), Inverted(kWhite));   // the frame over the fill
    EXPECT_EQ(h.Px(focus.right, y), Inverted(kBlack));      // over the grid line
    EXPECT_EQ(h.Px(focus.left + 4, y), kWhite);              // inside: untouched
    // Moving the focus off it repaints the cell without the frame.
    ASSERT_TRUE(h.Activate("", -1, -1, 2, 2));
    EXPECT_EQ(h.Px(X(0) + 1, y), kWhite);
    EXPECT_EQ(h.Px(X(1), y), kBlack);
    ASSERT_TRUE(h.doc.GetFocusRect(focus));
    EXPECT_EQ(h.Px(focus.left + 1, y), Inverted(kWhite));
}

TEST_P(DocumentRender, DisabledSheetIsGrey) {
    ASSERT_TRUE(h.Activate("", -1, -1, -1, -1, 0));
    EXPECT_EQ(h.Px(X(0) + 3, Y(0) + 3), kMonoFill);
    EXPECT_EQ(h.Px(X(2) + 3, Y(2) + 3), kWhite);
    EXPECT_EQ(h.Px(X(3), MidY(2)), kMonoLine);
    ASSERT_TRUE(h.Activate("", -1, -1, -1, -1, 1));
    EXPECT_EQ(h.Px(X(0) + 3, Y(0) + 3), kLightYellow);
}

INSTANTIATE_TEST_SUITE_P(Scales, DocumentRender, testing::Values(50, 100, 200),
                         [](const testing::TestParamInfo<int>& p) { return "at" + std::to_string(p.param); });

TEST(DocumentPicture, StateZeroShowsItsText) {
    DocHarness h(300, 120);
    ASSERT_TRUE(h.Load("tavra_document/document.txt"));
    ASSERT_TRUE(h.SetState(0, W("Документ не выбран")));
    const ColorRef back = CSheetDocument::kAppWorkspace;
    EXPECT_EQ(h.Px(0, 0), back);
    EXPECT_EQ(h.Px(299, 119), back);
    EXPECT_EQ(h.Px(3, 3), back);  // the text starts at (5, 5)
    int ink = 0, left = 300, top = 120;
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 300; ++x)
            if (h.Px(x, y) != back) {
                ++ink;
                left = std::min(left, x);
                top = std::min(top, y);
            }
    EXPECT_GT(ink, 30);
    EXPECT_GE(left, 5);
    EXPECT_GE(top, 5);
    EXPECT_LT(top, 20);
    // A text with a line break shows two lines.
    ASSERT_TRUE(h.SetState(0, "A\rB"));
    int bottom = 0;
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 300; ++x)
            if (h.Px(x, y) != back) bottom = std::max(bottom, y);
    EXPECT_GT(bottom, 20);
}

TEST(DocumentPicture, NothingIsRepaintedWhileRedrawingIsOff) {
    DocHarness h;
    ASSERT_TRUE(h.Load("tavra_document/document.txt"));
    ASSERT_TRUE(h.SetState(1));
    ASSERT_TRUE(h.doc.Draw(h.client));
    const int x = h.doc.Sheets().Active()->Sheet().Columns()->ItemAt(0)->pixelStart + 3;
    const int y = h.doc.Sheets().Active()->Sheet().Rows()->ItemAt(0)->pixelStart + 3;
    ASSERT_EQ(h.Px(x, y), kLightYellow);
    h.doc.RedrawEnabled() = 0;
    int fill = 37;
    ASSERT_TRUE(h.doc.SetCellId(CSheetDocument::kSelectCurrent, "INN"));
    ASSERT_TRUE(h.doc.CellFillColor(CSheetDocument::kSelectCurrent, true, fill));
    EXPECT_TRUE(h.doc.Draw(h.client));
    ASSERT_TRUE(h.doc.SetScale(h.client, 200));
    EXPECT_EQ(h.Px(x, y), kLightYellow);
    h.doc.RedrawEnabled() = 1;
    ASSERT_TRUE(h.doc.Draw(h.client));
    EXPECT_EQ(h.Px(x, y), Rgb(0xFF, 0, 0));
}

}  // namespace

namespace {

constexpr ColorRef kMagenta = Rgb(0xFF, 0, 0xFF);

TEST(DocumentPicture, OnlyRealChangesRepaint) {
    DocHarness h;
    ASSERT_TRUE(h.Load("tavra_document/document.txt"));
    auto untouched = [&] { return h.Px(5, 5) == kMagenta; };
    h.dc->FillSolidRect(h.client, kMagenta);
    struct Case {
        const char* name;
        std::function<bool()> call;
        bool repaints;
    };
    const Case cases[] = {
        // Showing the document refreshes the bars only; the host activates to paint.
        {"non-zero state", [&] { return h.SetState(1); }, false},
        {"the active sheet again", [&] { return h.Activate("FIELDS"); }, false},
        {"the active sheet, forced", [&] { return h.Activate("FIELDS", -1, -1, -1, -1, -1, true); }, true},
        {"another sheet", [&] { return h.Activate("SECOND"); }, true},
        {"the first sheet", [&] { return h.Activate("\x01"); }, true},
        {"the first sheet again", [&] { return h.Activate("\x01"); }, false},
        {"the enabled flag", [&] { return h.Activate("", -1, -1, -1, -1, 1); }, true},
        {"the focus only", [&] { return h.Activate("", -1, -1, 1, 1); }, false},
        {"a scale", [&] { return h.doc.SetScale(h.client, 120); }, true},
        {"clearing the sheet", [&] { return h.doc.ClearSheet(h.client); }, true},
        {"state 0 paints its text", [&] { return h.SetState(0); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        h.dc->FillSolidRect(h.client, kMagenta);
        ASSERT_TRUE(c.call()) << h.Err();
        EXPECT_EQ(!untouched(), c.repaints);
    }
}

TEST(DocumentPicture, ScrollingAndPointing) {
    DocHarness h(120, 80);
    ASSERT_TRUE(h.Load("tavra_document/document.txt", 200));
    ASSERT_TRUE(h.SetState(1));
    const CSheet& sheet = h.doc.Sheets().Active()->Sheet();
    // A line down, a line right, the end: the left-top cell and the bars follow.
    h.doc.ScrollBy(h.client, false, CSheetView::kLineDown, 0, &h.vertical);
    EXPECT_EQ(h.doc.GetPos(0), 1);
    EXPECT_EQ(h.vertical.Position(), 1);
    h.doc.ScrollBy(h.client, true, CSheetView::kLineDown, 0, &h.horizontal);
    EXPECT_EQ(h.doc.GetPos(1), 1);
    EXPECT_EQ(h.horizontal.Position(), 1);
    h.doc.ScrollBy(h.client, false, CSheetView::kEndScroll, 0, &h.vertical);
    EXPECT_EQ(h.doc.GetPos(0), 1);
    h.doc.ScrollTo(h.client, true, 3, &h.horizontal);
    EXPECT_EQ(h.doc.GetPos(1), 3);
    EXPECT_EQ(h.horizontal.Position(), 3);
    // The focus brought into view moves the left-top back.
    ASSERT_TRUE(h.Activate("", -1, -1, 0, 0));
    ASSERT_TRUE(h.doc.EnsureFocusVisible(h.client, &h.vertical, &h.horizontal));
    EXPECT_EQ(h.doc.GetPos(0), 0);
    EXPECT_EQ(h.doc.GetPos(1), 0);
    // A click in the second row and second column: the focus goes there.
    const int x = sheet.Columns()->ItemAt(1)->pixelStart + 3;
    const int y = sheet.Rows()->ItemAt(1)->pixelStart + 3;
    EXPECT_TRUE(h.doc.MoveFocusToPoint(x, y));
    EXPECT_EQ(h.doc.GetPos(2), 1);
    EXPECT_EQ(h.doc.GetPos(3), 1);
    // In state 0 neither scrolling nor pointing does anything.
    ASSERT_TRUE(h.SetState(0));
    h.doc.ScrollBy(h.client, false, CSheetView::kLineDown, 0, &h.vertical);
    EXPECT_EQ(h.doc.GetPos(0), 0);
    EXPECT_FALSE(h.doc.MoveFocusToPoint(1, 1));
    EXPECT_EQ(h.doc.GetPos(2), 1);
}

}  // namespace
