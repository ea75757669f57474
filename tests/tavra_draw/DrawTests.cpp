// Sheet drawing on an image back buffer and on a PDF page: lines, fills, regions,
// texts, marks and the focus frame at the pixel positions the geometry computed.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "TestUtil.h"
#include "controls/tavra/draw/BorderStyleTable.h"
#include "controls/tavra/draw/DcPainter.h"
#include "platform/gdi/Gdi.h"
#include "tavra_painter/InkTestUtil.h"
#include "tavra_sheet/TavraLoad.h"

using platform::gdi::ColorRef;
using platform::gdi::Dc;
using platform::gdi::LogFont;
using platform::gdi::Rect;
using platform::gdi::Rgb;
using namespace inktest;

namespace {

constexpr ColorRef kYellow = Rgb(255, 255, 0);
constexpr ColorRef kLineBlue = Rgb(0x33, 0x33, 0x99);  // palette 6
constexpr ColorRef kGreen = Rgb(0, 0x80, 0);         // palette 22
constexpr ColorRef kLineGrey = Rgb(0x66, 0x66, 0x99);  // palette 7

// A 5 x 4 sheet with one feature per cell (template text, readable form).
const char* const kTemplate[] = {
    "</fonts/>",
    "Arial",
    "Times New Roman",
    "</DRAW/>",
    "28.35;28.35;28.35;28.35;0",
    "20;20;20;30;20",
    "60;60;60;60",
    // row 0: yellow fills, thin, thick (3 against 2) and double lines
    "00M0000000;101010100000;00;", "0;10;Итого",
    "00M0000000;103010100000;00;", "0;10;",
    "0050000000;201010100000;00;", "0;10;",
    "0050000000;104610100000;00;", "0;10;",
    // row 1: merged pair with centred bold text, corner triangle, dotted bottom
    "1151000100;100010100000;00;", "0;10;Объединено",
    "1151000000;001010100000;00;", "0;10;",
    "0050000002;101010100000;00;", "0;10;",
    "0050000000;101010100001;00;", "0;10;",
    // row 2: a long text over its empty neighbours, stopped by a text
    "0050000000;101000000000;00;", "0;10;Длинный текст выходит",
    "0050000000;000000000000;00;", "0;10;",
    "0050000000;000000000000;00;", "0;10;",
    "0050000000;000000000000;00;", "0;10;X",
    // row 3: turned text, replication divider (not drawn), place divider (drawn thin)
    "0050010000;100010100000;00;", "0;10;Вверх",
    "0050000000;500010100000;00;", "0;10;",
    "0050000000;600010100000;00;", "0;10;",
    "0050000000;000010100000;00;", "0;10;",
    // row 4: digits, another face, a dynamic cell
    "0050000000;101010100000;00;", "0;10;1234567.89",
    "0050000000;101010100000;00;", "1;10;Шрифт",
    "0050000000;101610100000;11;SUM", "0;10;",
    "0050000000;171010100000;00;", "0;10;",
    "</end/>",
};

// Regions: overflow to the left and to both sides, multi-place fields, a merged pair.
const char* const kRegions[] = {
    "</REG/>",
    "0;0;0;0;0",
    "20;20;20",
    "30;30;30;30;30;30",
    "0050000000;000000000000;00;", "0;10;",
    "0050000000;000000000000;00;", "0;10;",
    "2050000000;000000000000;00;", "0;10;Правый край текста",
    "0050000000;000000000000;00;", "0;10;",
    "1050000000;000000000000;00;", "0;10;Посередине длинно",
    "0050000000;000000000000;00;", "0;10;",
    "0050000000;106010100000;11;INN", "0;10;",
    "0050000000;606010100000;11;", "0;10;",
    "0050000000;601010100000;11;", "0;10;",
    "0051000000;100010100000;00;", "0;10;М",
    "0051000000;001010100000;00;", "0;10;",
    "0050000000;101010600000;11;KPP", "0;10;",
    "0050000000;000000000000;00;", "0;10;",
    "0050000000;000000000000;00;", "0;10;",
    "0050000000;000000000000;00;", "0;10;",
    "0050000000;000000000000;00;", "0;10;",
    "0050000000;000000000000;00;", "0;10;",
    "0050000000;101060100000;11;", "0;10;",
    "</end/>",
};

// The test's own folder below the build tree, made on first use and removed
// with everything in it when the program ends.
const std::string& TempDir() {
    // A function-local static is built by the first call, so a run that never asks for a path
    // makes no folder. Its destructor runs at program exit, which is why paths returned earlier
    // stay usable for the whole run.
    static const TempFolder folder("tavra_draw");
    return folder.Path();
}

// N is taken from the array, so a template can gain lines without a count to keep in step. Binary
// mode keeps the written CR LF as it is.
template <size_t N>
std::string WriteTemplate(const char* const (&lines)[N], const char* name) {
    // The name alone decides the file. A second call with the same name overwrites the first, so
    // differing templates need differing names, as draw.txt and regions.txt have.
    std::string path = TempDir() + "/" + name;
    std::ofstream out(path, std::ios::binary);
    for (const char* line : lines) out << W(line) << "\r\n";
    // The stream closes itself as the function returns, so the file is complete on disk before the
    // caller loads it.
    return path;
}

// Serves as the default argument of Drawing, which C++ evaluates at each construction that gives
// no path. Each such Drawing therefore writes draw.txt again before loading it.
std::string WriteTemplate() { return WriteTemplate(kTemplate, "draw.txt"); }

// A loaded sheet drawn on an image at a scale.
struct Drawing {
    // Holds the sheets that the pointer below refers to, so it has to live as long as the Drawing
    // does.
    LoadedDoc doc;
    // Stays null when the template fails to load, and the image is then not created either. Tests
    // must check it before calling Paint or any of the position helpers.
    CSheet* sheet = nullptr;
    std::unique_ptr<Dc> dc;
    CDcPainter painter;
    // Takes the address of the painter, so it is declared after it. Members are destroyed in
    // reverse order, and the table goes before the painter it points to.
    CBorderStyleTable table{&painter};

    // Loads the template, makes the image, attaches the painter, hands the table to the sheet and
    // sets the scale last, when a painter is there to work with. The region marks are ready once
    // this returns: LayoutMarksEveryKindOfRegion reads them without painting.
    explicit Drawing(int scale, bool print = false, const std::string& path = WriteTemplate()) : painter(print) {
        if (!LoadTemplate(path, doc) || doc.sheets.empty()) return;
        sheet = &doc.sheets[0]->sheet;
        dc = Dc::CreateImage(1000, 600);
        painter.Attach(dc.get());
        sheet->drawingContext = &table;
        sheet->SetScale(scale, nullptr, true);
    }
    // The body runs before the members are destroyed, so the painter lets go of the image while
    // the image still exists. A test may have detached the painter already, as the PDF text test
    // does, so a second Detach has to be harmless.
    ~Drawing() { painter.Detach(); }
    // Paints the whole image and not just the sheet, so the area to the right of the sheet and
    // below it is covered as well.
    void Paint() { sheet->PaintRect(Rect{0, 0, dc->Width(), dc->Height()}); }
    const CAxisList* Row(int i) const { return sheet->Rows()->ItemAt(i); }
    const CAxisList* Col(int i) const { return sheet->Columns()->ItemAt(i); }
    // Pixel edge before column c / row r (after the last one for the count).
    int X(int c) const {
        // With four columns, X(0) to X(3) are the starts of the columns and X(4) is the last start
        // plus the last size, the right edge of the sheet. Neighbouring cells share an edge: X(1)
        // ends column 0 and starts column 1.
        const CAxisList* last = sheet->Columns()->Last();
        return c < sheet->Columns()->Count() ? Col(c)->pixelStart : last->pixelStart + last->pixelSize;
    }
    int Y(int r) const {
        const CAxisList* last = sheet->Rows()->Last();
        return r < sheet->Rows()->Count() ? Row(r)->pixelStart : last->pixelStart + last->pixelSize;
    }
    // Half way down the row, away from the horizontal lines on its edges, so that a sample taken
    // here meets vertical lines.
    int MidY(int r) const { return Row(r)->pixelStart + Row(r)->pixelSize / 2; }
    CCell* Cell(int r, int c) const { return sheet->CellAt(r, c); }
    ColorRef Px(int x, int y) const { return dc->GetPixel(x, y); }
};

}  // namespace

// The parameter is the scale in percent. Expected positions are taken from the sheet's own
// geometry at that scale, so one test body serves all the scales.
class TavraDrawSheet : public testing::TestWithParam<int> {};

// Samples single pixels across a column edge. Where two cells give their common edge different
// lines, the heavier one must be drawn, and between equal styles the right cell decides the
// colour.
TEST_P(TavraDrawSheet, GridLinesSitOnTheColumnEdges) {
    Drawing d(GetParam());
    ASSERT_TRUE(d.sheet) << U(d.doc.error);
    d.Paint();
    struct Case {
        const char* name;
        int row, boundary;
        std::vector<int> inked;   // offsets from the boundary drawn in the colour
        std::vector<int> clear;   // offsets left in the fill
        ColorRef color;
    };
    // In the template's second field the first pair of digits is the left line and the second pair
    // the right line, style before colour. At boundary 2 of row 0 the left cell gives 30 and the
    // right cell 20, so style 3 wins. At boundary 3 of row 4 they give 16 and 17: equal styles,
    // and colour 7 of the right cell is expected.
    const Case cases[] = {
        {.name = "thin", .row = 0, .boundary = 1, .inked = {0}, .clear = {-2, 2}, .color = kBlack},
        {.name = "thick wins over medium", .row = 0, .boundary = 2, .inked = {-1, 0, 1}, .clear = {-3, 3},
         .color = kBlack},
        {.name = "double at the right edge", .row = 0, .boundary = 4, .inked = {-1, 1}, .clear = {0},
         .color = kLineBlue},
        {.name = "replication divider", .row = 3, .boundary = 1, .inked = {}, .clear = {-1, 0, 1}, .color = kBlack},
        {.name = "place divider", .row = 3, .boundary = 2, .inked = {0}, .clear = {-2, 2}, .color = kBlack},
        {.name = "equal styles: the right cell's colour", .row = 4, .boundary = 3, .inked = {0}, .clear = {-2, 2},
         .color = kLineGrey},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int x = d.X(c.boundary), y = d.MidY(c.row);
        // The replication divider has no inked offsets, so this loop does nothing for it and the
        // clear offsets alone prove that no line was drawn.
        for (int o : c.inked) EXPECT_EQ(d.Px(x + o, y), c.color) << "offset " << o;
        // Asks just for a colour other than the line's, so the fill on either side may differ, as
        // it does at boundary 2 between a yellow cell and a white one.
        for (int o : c.clear) EXPECT_NE(d.Px(x + o, y), c.color) << "offset " << o;
    }
    // Horizontal lines on the row edges of column 2.
    const int mx = (d.X(2) + d.X(3)) / 2;
    EXPECT_EQ(d.Px(mx, d.Y(0)), kBlack);
    EXPECT_EQ(d.Px(mx, d.Y(1)), kBlack);
    EXPECT_NE(d.Px(mx, d.Y(1) + 2), kBlack);
}

TEST_P(TavraDrawSheet, FillsAndTheMergedRegion) {
    Drawing d(GetParam());
    ASSERT_TRUE(d.sheet);
    d.Paint();
    // Cell fills, joined over the two yellow cells.
    EXPECT_EQ(d.Px(d.X(2) - 3, d.Y(1) - 3), kYellow);
    // Cells 0 and 1 of row 0 are both yellow. The line above samples the far corner of the second
    // and this one the near corner of the first, each 3 pixels in, clear of the lines.
    EXPECT_EQ(d.Px(d.X(1) + 3, d.Y(0) + 3), kYellow);
    EXPECT_EQ(d.Px(d.X(3) - 3, d.Y(1) - 3), kWhite);
    // No line inside the merged pair; the text is centred on the pair.
    EXPECT_EQ(d.Px(d.X(1), d.Y(1) + 1), kWhite);
    // Leaves out the pixels of the surrounding grid lines, which would otherwise count as ink and
    // stretch the box to the whole pair.
    Rect region{d.X(0) + 2, d.Y(1) + 1, d.X(2) - 1, d.Y(2)};
    Rect ink = InkBox(*d.dc, region);
    ASSERT_FALSE(ink.IsEmpty());
    // The tolerance grows with the scale by integer division: 2, 3 and 4 pixels across at 50, 100
    // and 200 percent, and 3, 4 and 6 pixels down in the next check.
    EXPECT_NEAR((ink.left + ink.right) / 2.0, (d.X(0) + d.X(2)) / 2.0, 2 + GetParam() / 100);
    EXPECT_NEAR((ink.top + ink.bottom) / 2.0, (d.Y(1) + d.Y(2)) / 2.0, 2 + GetParam() / 50);
}

TEST_P(TavraDrawSheet, MarksAndTurnedText) {
    Drawing d(GetParam());
    ASSERT_TRUE(d.sheet);
    // Has to come before Paint to be drawn. This cell has no text, so the bar is the one thing
    // inked inside it.
    d.Cell(4, 3)->SetBisection(1);
    d.Paint();
    // Corner triangle: rows of 5, 4, ... pixels from the cell's corner.
    const int l = d.X(2), t = d.Y(1);
    // The first row, at t + 1, runs from l + 1 to l + 5, and the fifth, at t + 5, is the single
    // pixel l + 1. The offsets are the same at each scale: the triangle does not grow with the
    // sheet.
    EXPECT_EQ(d.Px(l + 1, t + 1), kGreen);
    EXPECT_EQ(d.Px(l + 5, t + 1), kGreen);
    EXPECT_NE(d.Px(l + 6, t + 1), kGreen);
    EXPECT_EQ(d.Px(l + 1, t + 5), kGreen);
    EXPECT_NE(d.Px(l + 2, t + 5), kGreen);
    // Bisection across the middle of the cell: one horizontal bar.
    Rect inside{d.X(3) + 2, d.Y(4) + 2, d.X(4) - 1, d.Y(5) - 1};
    Rect bar = InkBox(*d.dc, inside);
    ASSERT_FALSE(bar.IsEmpty());
    // One pixel high at 200 percent too, and starting at the left end of the sampled area, so the
    // bar is neither scaled nor inset by more than the lines left out here.
    EXPECT_EQ(bar.Height(), 1);
    EXPECT_EQ(bar.left, inside.left);
    EXPECT_NEAR(bar.top, (d.Y(4) + d.Y(5)) / 2.0, 2);
    // Turned text stands upright in its cell.
    Rect turned = InkBox(*d.dc, Rect{d.X(0) + 2, d.Y(3) + 2, d.X(1) - 1, d.Y(4) - 1});
    ASSERT_FALSE(turned.IsEmpty());
    // The word is wider than it is high when written normally, so a box higher than wide shows
    // that it was turned.
    EXPECT_GT(turned.Height(), turned.Width());
}

// Counts black pixels along the bottom edge of cell (1, 3) instead of expecting an exact pattern.
// A solid line would ink all of them and a missing one none, and both fall outside the bounds of
// an eighth and a half.
TEST_P(TavraDrawSheet, DottedLineHasGaps) {
    Drawing d(GetParam());
    ASSERT_TRUE(d.sheet);
    d.Paint();
    int inked = 0, total = 0;
    // Starts and stops 3 pixels short of the column edges, where the vertical lines would add
    // black pixels of their own.
    for (int x = d.X(3) + 3; x < d.X(4) - 3; ++x, ++total)
        if (d.Px(x, d.Y(2)) == kBlack) ++inked;
    EXPECT_GT(inked, total / 8);
    EXPECT_LT(inked, total / 2);
}

TEST_P(TavraDrawSheet, OverflowRegionStopsAtTheNextText) {
    Drawing d(GetParam());
    ASSERT_TRUE(d.sheet);
    d.Paint();
    // The four edge bits of a region: 0x04 is the left edge, 0x08 the right, and 0x10 with 0x20
    // top and bottom. A region of one cell has all four, 0x3C. The first cell of a wider one has
    // 0x34, a middle cell 0x30 and the last 0x38.
    const uint8_t kRegion = 0x3C;
    EXPECT_EQ(d.Cell(2, 0)->marks & kRegion, 0x34);  // left, top, bottom
    EXPECT_EQ(d.Cell(2, 3)->marks & kRegion, 0x3C);  // its own one-cell region
    // How far the text runs depends on its measured width, so the end column is looked up and not
    // fixed. It can be 1 or 2, because the text in column 3 stops the region. Zero means that no
    // end was marked.
    int last = 0;
    for (int c = 1; c < 3; ++c)
        if (d.Cell(2, c)->marks & 0x08) last = c;
    ASSERT_GT(last, 0);
    EXPECT_EQ(d.Cell(2, last)->marks & kRegion, 0x38);
    // The text reaches into the next column and stops before the region's end.
    Rect ink = InkBox(*d.dc, Rect{d.X(0) + 2, d.Y(2) + 2, d.X(3) - 2, d.Y(3) - 1});
    EXPECT_GT(ink.right, d.X(1) + 2);
    // Column last closes the region, so its right edge, X(last + 1), is the limit for the ink.
    EXPECT_LE(ink.right, d.X(last + 1));
}

// Any rectangle may be repainted by itself, so a region cut by its border must come out exactly as
// in a full paint. Text, fills, lines and marks are compared pixel by pixel.
TEST_P(TavraDrawSheet, PaintingInTilesGivesTheWholePicture) {
    Drawing whole(GetParam());
    ASSERT_TRUE(whole.sheet);
    // Marks on a region that the tiles cut: a bar across the merged pair and its triangle.
    auto marks = [](Drawing& d) {
        d.Cell(1, 0)->SetBisection(2);
        d.Cell(1, 0)->SetTriangle(true);
    };
    marks(whole);
    whole.Paint();
    Drawing tiled(GetParam());
    marks(tiled);
    // Red does not occur in this picture, so a pixel that no tile painted stays red and shows up
    // as a difference.
    tiled.dc->FillSolidRect(Rect{0, 0, tiled.dc->Width(), tiled.dc->Height()}, kRed);
    // These sizes do not divide the 1000 x 600 image. The last column of tiles starts at 999 and
    // ends at 1036, so rectangles reaching past the image are covered too.
    const int tw = 37, th = 23;
    for (int y = 0; y < tiled.dc->Height(); y += th)
        for (int x = 0; x < tiled.dc->Width(); x += tw) tiled.sheet->PaintRect(Rect{x, y, x + tw, y + th});
    int differing = 0;
    for (int y = 0; y < whole.dc->Height(); ++y)
        for (int x = 0; x < whole.dc->Width(); ++x)
            if (whole.Px(x, y) != tiled.Px(x, y)) {
                // Reports the first five positions and merely counts the rest, since a shifted
                // picture could otherwise print hundreds of thousands of failures.
                if (differing++ < 5) ADD_FAILURE() << "pixel " << x << "," << y;
            }
    EXPECT_EQ(differing, 0);
}

// The sample form of the fixtures: a merged title, labels, a yellow input field,
// a grey dynamic cell and a dotted signature row.
TEST_P(TavraDrawSheet, SampleFormAtItsComputedPositions) {
    Drawing d(GetParam(), false, TavraData("sample.txt"));
    ASSERT_TRUE(d.sheet) << U(d.doc.error);
    d.Paint();
    const ColorRef paleYellow = Rgb(0xFF, 0xFF, 0x99), silver = Rgb(0xC0, 0xC0, 0xC0);
    // Title centred over the three merged cells of the first row.
    Rect title = InkBox(*d.dc, Rect{0, 0, d.X(3), d.Y(1)});
    ASSERT_FALSE(title.IsEmpty());
    EXPECT_NEAR((title.left + title.right) / 2.0, d.X(3) / 2.0, 3);
    // Fills of the input field and of the year.
    EXPECT_EQ(d.Px(d.X(2) - 4, d.Y(2) - 3), paleYellow);
    EXPECT_EQ(d.Px(d.X(2) + 3, d.Y(2) - 3), silver);
    // Thin lines round the field.
    for (int c = 0; c < 4; ++c) EXPECT_EQ(d.Px(d.X(c), d.MidY(1)), kBlack) << c;
    EXPECT_EQ(d.Px((d.X(0) + d.X(1)) / 2, d.Y(1)), kBlack);
    EXPECT_EQ(d.Px((d.X(0) + d.X(1)) / 2, d.Y(2)), kBlack);
    // The label stays inside its cell.
    Rect label = InkBox(*d.dc, Rect{d.X(0) + 1, d.Y(1) + 1, d.X(1), d.Y(2)});
    ASSERT_FALSE(label.IsEmpty());
    EXPECT_GE(label.left, d.X(0) + 1);
    EXPECT_LT(label.right, d.X(1));
    // Focus frame on the input field.
    d.sheet->focus.Set(d.sheet->Rows()->ItemAt(1), d.sheet->Columns()->ItemAt(1), d.Cell(1, 1));
    Rect focus;
    ASSERT_TRUE(d.sheet->FocusRect(focus));
    EXPECT_EQ(focus, (Rect{d.X(1), d.Y(1), d.X(2), d.Y(2)}));
    const ColorRef before = d.Px(focus.left + 1, (focus.top + focus.bottom) / 2);
    d.sheet->DrawFocusMark(focus);
    // The mark inverts what lies under it. The mask keeps the 24 colour bits, because the
    // complement alone would also set the unused top byte: white 0xFFFFFF has to give 0.
    EXPECT_EQ(d.Px(focus.left + 1, (focus.top + focus.bottom) / 2), 0xFFFFFFu & ~before);
}

// The last argument names the instances, so a single scale can be picked with a filter such as
// *Scale50. Test names may hold only letters, digits and underscores, hence no percent sign.
INSTANTIATE_TEST_SUITE_P(TavraDraw, TavraDrawSheet, testing::Values(50, 100, 200),
                         [](const testing::TestParamInfo<int>& i) { return "Scale" + std::to_string(i.param); });

// Reads the marks without painting, so it covers the layout by itself. The same regions are
// expected at each scale, although text widths do not scale quite evenly.
TEST(TavraDrawRegions, LayoutMarksEveryKindOfRegion) {
    for (int scale : {50, 100, 200}) {
        SCOPED_TRACE(scale);
        Drawing d(scale, false, WriteTemplate(kRegions, "regions.txt"));
        ASSERT_TRUE(d.sheet) << U(d.doc.error);
        struct Case {
            const char* name;
            int row, col;
            int marks;
        };
        // In row 0 the right-aligned text of column 2 takes columns 0 to 2, which leaves the
        // centred text of column 4 the columns 3 to 5. The places of a multi-place field are each
        // a region of their own (0x3C), while the merged pair shares one (0x34 and 0x38).
        const Case cases[] = {
            {.name = "right-aligned text reaches left", .row = 0, .col = 0, .marks = 0x34},
            {.name = "inside it", .row = 0, .col = 1, .marks = 0x30},
            {.name = "its own cell ends it", .row = 0, .col = 2, .marks = 0x38},
            {.name = "centred text starts after that region", .row = 0, .col = 3, .marks = 0x34},
            {.name = "centred text's cell", .row = 0, .col = 4, .marks = 0x30},
            {.name = "centred text reaches right", .row = 0, .col = 5, .marks = 0x38},
            {.name = "first place", .row = 1, .col = 0, .marks = 0x3C},
            {.name = "second place", .row = 1, .col = 1, .marks = 0x3C},
            {.name = "third place", .row = 1, .col = 2, .marks = 0x3C},
            {.name = "merged pair left", .row = 1, .col = 3, .marks = 0x34},
            {.name = "merged pair right", .row = 1, .col = 4, .marks = 0x38},
            {.name = "field running down", .row = 1, .col = 5, .marks = 0x3C},
            {.name = "its second place", .row = 2, .col = 5, .marks = 0x3C},
            {.name = "empty cell", .row = 2, .col = 2, .marks = 0},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(d.Cell(c.row, c.col)->marks & 0x3C, c.marks);
        }
        // The merged pair is one region for the view.
        CCellPos pos;
        // Starts from the second cell of the pair, so RegionOf has to search to the left for the
        // start and cannot just return the cell it was given.
        pos.Set(d.sheet->Rows()->ItemAt(1), d.sheet->Columns()->ItemAt(4), d.Cell(1, 4));
        CCellRange region;
        ASSERT_TRUE(d.sheet->RegionOf(pos, region));
        EXPECT_EQ(region.start.cell, d.Cell(1, 3));
        EXPECT_EQ(region.end.cell, d.Cell(1, 4));
    }
}

TEST(TavraDrawRegions, MergedPairIsOneRegionAndFocusFrame) {
    Drawing d(100);
    ASSERT_TRUE(d.sheet);
    d.Paint();
    // The focus is on the second cell of the pair, yet the frame expected below starts at column
    // 0: the focus rectangle is that of the region.
    d.sheet->focus.Set(d.sheet->Rows()->ItemAt(1), d.sheet->Columns()->ItemAt(1), d.Cell(1, 1));
    Rect focus;
    ASSERT_TRUE(d.sheet->FocusRect(focus));
    EXPECT_EQ(focus, (Rect{d.X(0), d.Y(1), d.X(2), d.Y(2)}));
    Rect editor;
    ASSERT_TRUE(d.sheet->EditorRect(editor));
    // The editor begins one pixel further right and down than the frame, which keeps the left and
    // top grid lines visible, and ends at the same edges.
    EXPECT_EQ(editor, (Rect{d.X(0) + 1, d.Y(1) + 1, d.X(2), d.Y(2)}));

    // The frame on a cell away from the image's edges.
    d.sheet->focus.Set(d.sheet->Rows()->ItemAt(2), d.sheet->Columns()->ItemAt(2), d.Cell(2, 2));
    ASSERT_TRUE(d.sheet->FocusRect(focus));
    EXPECT_EQ(focus, (Rect{d.X(2), d.Y(2), d.X(3), d.Y(3)}));

    // Keep a copy of the area, draw the mark, check its strips, draw it again.
    const Rect area{focus.left - 5, focus.top - 5, focus.right + 6, focus.bottom + 6};
    std::vector<ColorRef> before;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x) before.push_back(d.Px(x, y));
    auto inverted = [](ColorRef c) { return 0xFFFFFFu & ~c; };
    // The copy is stored row by row, so a point is found at its row offset times the width plus
    // its column offset. The column l - 1 of the first row has index 4.
    auto at = [&](int x, int y) { return before[size_t((y - area.top) * area.Width() + (x - area.left))]; };
    d.sheet->DrawFocusMark(focus);
    const int l = focus.left, t = focus.top, r = focus.right, b = focus.bottom;
    struct Case {
        const char* name;
        int x, y;
        bool flipped;
    };
    // A strip covers the pixels from one before the edge to one after it. The handle at the lower
    // right reaches from r - 2, b - 2 to r + 2, b + 2. At r - 3 the bottom strip is interrupted,
    // which sets the handle apart from the frame.
    const Case cases[] = {
        {.name = "left strip", .x = l - 1, .y = t + 5, .flipped = true},
        {.name = "left strip inner", .x = l + 1, .y = t + 5, .flipped = true},
        {.name = "inside", .x = l + 3, .y = t + 5, .flipped = false},
        {.name = "top strip", .x = l + 20, .y = t - 1, .flipped = true},
        {.name = "above", .x = l + 20, .y = t - 2, .flipped = false},
        {.name = "bottom strip", .x = l + 20, .y = b + 1, .flipped = true},
        {.name = "right strip", .x = r + 1, .y = t + 5, .flipped = true},
        {.name = "handle", .x = r + 2, .y = b + 2, .flipped = true},
        {.name = "handle corner", .x = r - 2, .y = b - 2, .flipped = true},
        {.name = "square round the handle", .x = r - 3, .y = b, .flipped = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(d.Px(c.x, c.y), c.flipped ? inverted(at(c.x, c.y)) : at(c.x, c.y));
    }
    // Inverting twice gives the first colours back, so the mark is erased by drawing it again with
    // the same rectangle, without repainting the cells.
    d.sheet->DrawFocusMark(focus);
    // The index advances with each pixel, whether it changed or not, and the loops must run in the
    // order in which the copy was filled.
    size_t i = 0, changed = 0;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            if (d.Px(x, y) != before[i++]) ++changed;
    EXPECT_EQ(changed, 0u);
}

TEST(TavraDrawRegions, PrintModeUsesTemplateColoursAndNoTriangle) {
    struct Case {
        const char* name;
        bool print;
        ColorRef fill;
        bool triangle;
    };
    const Case cases[] = {
        {.name = "screen", .print = false, .fill = kRed, .triangle = true},
        {.name = "print", .print = true, .fill = kWhite, .triangle = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Drawing d(100, c.print);
        ASSERT_TRUE(d.sheet);
        // Set after loading and before Paint, so the cell's current colour differs from the
        // template's. The screen shows the current one, printing the template's.
        d.Cell(4, 3)->fillColor = 37;  // the host's colour; the template's stays white
        d.Paint();
        EXPECT_EQ(d.Px(d.X(3) + 5, d.Y(4) + 5), c.fill);
        // The first pixel of the corner triangle of cell (1, 2), compared as a yes or no so that
        // one line serves both modes.
        EXPECT_EQ(d.Px(d.X(2) + 1, d.Y(1) + 1) == kGreen, c.triangle);
    }
}

TEST(TavraDrawRegions, AreaBeyondTheSheetIsWhite) {
    Drawing d(100);
    ASSERT_TRUE(d.sheet);
    // The image is made red first, so that white found afterwards must have come from PaintRect.
    d.dc->FillSolidRect(Rect{0, 0, d.dc->Width(), d.dc->Height()}, kRed);
    d.Paint();
    // Two pixels beyond the edge, because the outer half of the double line still lies at X(4) +
    // 1.
    EXPECT_EQ(d.Px(d.X(4) + 2, 10), kWhite);
    EXPECT_EQ(d.Px(10, d.Y(5) + 2), kWhite);
    EXPECT_EQ(d.Px(d.dc->Width() - 1, d.dc->Height() - 1), kWhite);
    EXPECT_EQ(d.Px(d.X(4) - 1, d.MidY(0)), kLineBlue);  // the sheet itself is drawn over it
    // A rectangle wholly beyond the sheet is only filled.
    d.dc->FillSolidRect(Rect{0, 0, d.dc->Width(), d.dc->Height()}, kRed);
    d.sheet->PaintRect(Rect{d.X(4) + 10, 0, d.X(4) + 40, 40});
    EXPECT_EQ(d.Px(d.X(4) + 20, 20), kWhite);
    // The thick line at boundary 2 would be black here. It is still red, so painting outside the
    // sheet did not touch the cells.
    EXPECT_EQ(d.Px(d.X(2), d.MidY(0)), kRed);
}

// A sheet without rows or columns, with its palette and context set by hand because no template
// was loaded. Painting must still fill the rectangle, and redrawing a focus that does not exist
// must do nothing harmful.
TEST(TavraDrawRegions, AnEmptySheetPaintsWhite) {
    CSheet empty;
    CColorPalette palette;
    empty.palette = &palette;
    auto dc = Dc::CreateImage(50, 50);
    dc->FillSolidRect(Rect{0, 0, 50, 50}, kRed);
    CDcPainter painter;
    CBorderStyleTable table(&painter);
    painter.Attach(dc.get());
    empty.drawingContext = &table;
    empty.SetScale(100, nullptr, true);
    empty.PaintRect(Rect{0, 0, 50, 50});
    empty.RedrawCell(CSheet::kSelectFocus);
    Rect focus;
    EXPECT_FALSE(empty.FocusRect(focus));
    painter.Detach();
    EXPECT_EQ(dc->GetPixel(25, 25), kWhite);
}

TEST(TavraDrawRegions, EachRegionTextIsDrawnOnce) {
    struct Recorder : CPainter {
        // Collects the texts in drawing order. The other overrides do nothing, and the measuring
        // ones return 0, so the recorder is put in place after Drawing has laid out the regions
        // with its real painter.
        std::vector<std::string> texts;
        void FillRect(const Rect*, ColorRef) override {}
        void FillSegment(const Rect*, ColorRef) override {}
        void DrawDottedRun(const Rect&, ColorRef, bool, int, const int*) override {}
        int HalfAverageCharWidth() override { return 0; }
        int TextWidth(const char*, int, Size*) override { return 0; }
        void DrawCellText(const char* text, const Rect*, const Rect*, const Rect*, ColorRef, int, int, bool, bool,
                          int) override {
            texts.push_back(text);
        }
        void SelectFont(const LogFont&) override {}
        void DrawCornerTriangle(const Rect&, ColorRef) override {}
        void DrawBisection(const Rect&, ColorRef, int, int) override {}
    };
    Drawing d(100);
    ASSERT_TRUE(d.sheet);
    Recorder rec;
    CBorderStyleTable table(&rec);
    d.sheet->drawingContext = &table;
    d.sheet->DrawRange(d.sheet->WholeRange(), 0, 0, 1);
    int merged = 0;
    for (const std::string& t : rec.texts)
        if (t == W("Объединено")) ++merged;
    // Both cells of the pair lie in the drawn range, so a text drawn per cell instead of per
    // region would be counted twice.
    EXPECT_EQ(merged, 1);
    // The template's texts by row are one, one, two, one and two, seven in all. Cells that a text
    // merely runs over must add nothing.
    EXPECT_EQ(rec.texts.size(), 7u);  // every text cell once
    // Drawing only the pair's second cell still draws the region's text.
    rec.texts.clear();
    // RedrawCell with kSelectCurrent goes by current and not by the focus, so current is what has
    // to be set here.
    d.sheet->current.Set(d.sheet->Rows()->ItemAt(1), d.sheet->Columns()->ItemAt(1), d.Cell(1, 1));
    d.sheet->RedrawCell(CSheet::kSelectCurrent);
    ASSERT_EQ(rec.texts.size(), 1u);
    EXPECT_EQ(rec.texts[0], W("Объединено"));
}

TEST(TavraDrawRegions, EdgeWeightsOfTheWholeSheet) {
    Drawing d(100);
    ASSERT_TRUE(d.sheet);
    const CCellRange all = d.sheet->WholeRange();
    EXPECT_EQ(d.sheet->EdgeWeight(all, 0), 1);
    // The weight of a side is that of its heaviest line. Just the first row ends in the double
    // line, the others in thin lines or none, and the whole right side still weighs 3.
    EXPECT_EQ(d.sheet->EdgeWeight(all, 1), 3);  // the double line
    EXPECT_EQ(d.sheet->EdgeWeight(all, 2), 1);
    EXPECT_EQ(d.sheet->EdgeWeight(all, 3), 1);
}

namespace {

// Returns what the command wrote to standard output. The status is the raw value from pclose, 0
// for a normal end with exit code 0, or -1 when no pipe could be opened. The output is read to its
// end before pclose, so the command is not cut off while writing.
std::string RunCommand(const std::string& command, int& status) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        status = -1;
        return output;
    }
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) output.append(buf, n);
    status = pclose(pipe);
    return output;
}

}  // namespace

// Prints into a 600 x 1200 rectangle, turns the PDF back into pixels and measures the dark area.
// The width has to shrink from 1040 to at most 600, while the height keeps its natural size.
TEST(TavraDrawPrinting, WideSheetIsShrunkIntoThePageWidthOnly) {
    Drawing d(100);
    ASSERT_TRUE(d.sheet);
    const std::string pdf = TempDir() + "/fit.pdf";
    auto printer = Dc::CreatePdf(pdf, false, 300);
    ASSERT_TRUE(printer);
    CDcPainter printPainter(true);
    CBorderStyleTable printTable(&printPainter);
    printPainter.Attach(printer.get());
    // 240 points of columns need 300 * 240 / 69.2 = 1040 pixels: more than the page gives.
    const Rect page{100, 200, 700, 1400};
    ASSERT_TRUE(d.sheet->PrintPage(&printTable, page, 3));
    // The painter lets go before EndDoc completes the file, and the file must be complete before
    // another program reads it.
    printPainter.Detach();
    ASSERT_TRUE(printer->EndDoc());

    int status = 0;
    // Rendered at the 300 dots per inch the PDF was made with, so one image pixel is one printer
    // pixel and the box can be compared with the page rectangle directly.
    RunCommand("pdftoppm -r 300 -gray -png '" + pdf + "' '" + TempDir() + "/fit'", status);
    ASSERT_EQ(status, 0);
    // getbbox finds pixels that are not zero, so dark ones are turned into 255 and the rest,
    // yellow fills included, into 0. An empty page gives no box, and the script then fails with a
    // non-zero status. The text goes inside double quotes in the shell and must not contain any
    // itself.
    const std::string script =
        "import sys\nfrom PIL import Image\n"
        "im = Image.open(sys.argv[1]).convert('L').point(lambda v: 255 if v < 128 else 0)\n"
        "print(*im.getbbox())\n";
    const std::string bbox =
        RunCommand("/usr/bin/python3 -c \"" + script + "\" '" + TempDir() + "/fit-1.png'", status);
    ASSERT_EQ(status, 0) << bbox;
    int l = 0, t = 0, r = 0, b = 0;
    ASSERT_EQ(std::sscanf(bbox.c_str(), "%d %d %d %d", &l, &t, &r, &b), 4) << bbox;
    EXPECT_GE(l, page.left);
    EXPECT_LE(r, page.right + 1);
    EXPECT_GT(r - l, page.Width() * 9 / 10);  // shrunk to the width, not below it
    EXPECT_GE(t, page.top);
    // The height (110 points, 300 * 110 / 74.907 = 441 pixels) fits and is kept.
    EXPECT_NEAR(b - t, 441, 6);
}

TEST(TavraDrawPrinting, PageGoesToPdfWithItsCyrillicText) {
    Drawing d(100);
    ASSERT_TRUE(d.sheet);
    const std::string pdf = TempDir() + "/page.pdf";
    auto printer = Dc::CreatePdf(pdf, false, 300);
    ASSERT_TRUE(printer);
    CDcPainter printPainter(true);
    CBorderStyleTable printTable(&printPainter);
    printPainter.Attach(printer.get());
    // Width and marks are noted before printing, because PrintPage lays the same sheet out for the
    // printer and has to put the screen layout back by itself.
    const int screenWidth = d.Col(1)->pixelSize;
    std::vector<uint8_t> screenMarks;
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 4; ++c) screenMarks.push_back(d.Cell(r, c)->marks);
    d.painter.Detach();  // printing runs while the screen has no context
    // The screen painter is no printer: refused.
    EXPECT_FALSE(d.sheet->PrintPage(&d.table, Rect{0, 0, 2000, 3000}, 3));
    EXPECT_TRUE(d.sheet->PrintPage(&printTable, Rect{59, 59, 2421, 3449}, 300 / 100));
    printPainter.Detach();
    ASSERT_TRUE(printer->EndDoc());
    // The screen geometry and its regions are back.
    EXPECT_EQ(d.Col(1)->pixelSize, screenWidth);
    // The sheet must point to the screen table again and not to printTable, which is a local of
    // this test.
    EXPECT_EQ(d.sheet->drawingContext, &d.table);
    std::vector<uint8_t> after;
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 4; ++c) after.push_back(d.Cell(r, c)->marks);
    // All 20 marks are compared, so a region that came out longer or shorter on the printer may
    // not leave its edges behind on the screen.
    EXPECT_EQ(after, screenMarks);

    // The dash sends the text to standard output. It arrives as UTF-8 and is searched for the
    // words as they stand in this source, so the letters must be stored in the PDF as real text
    // and not just as shapes.
    const std::string command = "pdftotext -enc UTF-8 '" + pdf + "' -";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string text;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) text.append(buf, n);
    ASSERT_EQ(pclose(pipe), 0);
    for (const char* word : {"Итого", "Объединено", "Длинный", "Шрифт"}) {
        SCOPED_TRACE(word);
        EXPECT_NE(text.find(word), std::string::npos) << text;
    }
}
