// Loading sheets from the template fixtures: cells, bands and the pixel geometry.
#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "TavraLoad.h"
#include "TempFolder.h"
#include "controls/tavra/model/SlotTable.h"

namespace {

// The defaults describe a plain cell, with size 10 and fill colour 5 as in a newly made row, so a
// case names just what differs. A new field needs a default that suits the existing cases.
struct CellCase {
    const char* name = "";
    int row = 0, col = 0;
    std::string text = {};  // UTF-8
    int font = 0, size = 10;
    int hAlign = 0, vAlign = 0, direction = 0;
    bool wrap = false, merged = false, bold = false, italic = false, underline = false, triangle = false;
    bool dynamic = false, editable = false;
    int textColor = 0, fillColor = 5;
    std::string id = {};
    // left, right, top, bottom: style, colour, dotted
    int sides[4][3] = {};
};

// Compares a loaded cell with its expected description. The ASSERT on a missing cell leaves this
// function only, so the remaining cases of the calling loop still run.
void ExpectCell(const CSheet& sheet, const CellCase& c) {
    SCOPED_TRACE(c.name);
    const CCell* cell = sheet.CellAt(c.row, c.col);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(U(cell->text), c.text);
    EXPECT_EQ(cell->fontNumber, c.font);
    EXPECT_EQ(cell->fontSize, c.size);
    EXPECT_EQ(cell->HAlign(), c.hAlign);
    EXPECT_EQ(cell->VAlign(), c.vAlign);
    EXPECT_EQ(cell->Direction(), c.direction);
    EXPECT_EQ(cell->IsWrap(), c.wrap);
    EXPECT_EQ(cell->IsMerged(), c.merged);
    EXPECT_EQ(cell->IsBold(), c.bold);
    EXPECT_EQ(cell->IsItalic(), c.italic);
    EXPECT_EQ(cell->IsUnderline(), c.underline);
    EXPECT_EQ(cell->HasTriangle(), c.triangle);
    EXPECT_EQ(cell->IsDynamic(), c.dynamic);
    EXPECT_EQ(cell->IsEditable(), c.editable);
    // Strike-out, grouping, tag and bisection have no field in CellCase; they are expected to be
    // unset in each cell checked here. A fixture that uses one of them needs a new field first.
    EXPECT_FALSE(cell->IsStrikeOut());
    EXPECT_FALSE(cell->IsGrouped());
    EXPECT_EQ(cell->textColor, c.textColor);
    // Right after loading the current colours equal the template colours, so one expected value
    // serves for both.
    EXPECT_EQ(cell->templateTextColor, c.textColor);
    EXPECT_EQ(cell->fillColor, c.fillColor);
    EXPECT_EQ(cell->templateFillColor, c.fillColor);
    EXPECT_EQ(cell->identifier, c.id);
    EXPECT_EQ(cell->tag, 0);
    EXPECT_EQ(cell->Bisection(), 0);
    // The side number s indexes the expected table and the cell alike, so the order left, right,
    // top, bottom in CellCase has to match the side constants.
    for (int s = 0; s < 4; ++s) {
        SCOPED_TRACE(s);
        EXPECT_EQ(cell->LineStyle(s), c.sides[s][0]);
        EXPECT_EQ(cell->LineColor(s), c.sides[s][1]);
        EXPECT_EQ(cell->Dotted(s), c.sides[s][2]);
    }
}

TEST(TavraSheetLoad, SampleCells) {
    LoadedDoc doc;
    // An ASSERT rather than an EXPECT: the lines after it index into the sheets and would be out
    // of bounds if nothing had been loaded.
    ASSERT_TRUE(LoadTemplate(TavraData("sample.txt"), doc)) << U(doc.error);
    ASSERT_EQ(doc.sheets.size(), 1u);
    LoadedSheet& s = *doc.sheets[0];
    EXPECT_EQ(s.id, "SPRAVKA");
    EXPECT_DOUBLE_EQ(s.page.leftMargin, 56.7);
    EXPECT_DOUBLE_EQ(s.page.bottomMargin, 28.35);
    EXPECT_EQ(s.page.orientation, 0);
    EXPECT_EQ(s.sheet.rowCount, 4);
    EXPECT_EQ(s.sheet.columnCount, 3);
    EXPECT_EQ(doc.fonts.Count(), 2);

    // In merged groups the cells are not copies of each other: the second title cell has the font
    // but neither text nor centring, and the right half of the amount has no identifier and is not
    // dynamic.
    const CellCase cases[] = {
        {.name = "title", .row = 0, .col = 0, .text = "Справка о доходах", .font = 1, .size = 14,
         .hAlign = 1, .vAlign = 1, .merged = true, .bold = true, .fillColor = 5},
        {.name = "title, repeated merged cell", .row = 0, .col = 2, .text = "", .font = 1, .size = 14,
         .merged = true, .fillColor = 5},
        {.name = "label", .row = 1, .col = 0, .text = "Ф.И.О.:", .size = 10, .vAlign = 1, .fillColor = 5,
         .sides = {{1, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 0, 0}}},
        {.name = "editable field", .row = 1, .col = 1, .text = "", .size = 10, .dynamic = true,
         .editable = true, .fillColor = 30, .id = "FIO", .sides = {{1, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 0, 0}}},
        {.name = "read-only field", .row = 1, .col = 2, .text = "2026", .size = 10, .hAlign = 1,
         .dynamic = true, .fillColor = 4, .id = "YEAR", .sides = {{1, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 0, 0}}},
        {.name = "text with ';'", .row = 2, .col = 0, .text = "Сумма; руб.:", .size = 10, .vAlign = 1,
         .fillColor = 5, .sides = {{1, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 0, 0}}},
        {.name = "merged amount, left half", .row = 2, .col = 1, .text = "", .size = 10, .hAlign = 2,
         .merged = true, .dynamic = true, .editable = true, .fillColor = 5, .id = "SUM",
         .sides = {{1, 0, 0}, {0, 0, 0}, {1, 0, 0}, {1, 0, 0}}},
        {.name = "merged amount, right half (static: no identifier)", .row = 2, .col = 2, .text = "",
         .size = 10, .merged = true, .fillColor = 5, .sides = {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 0, 0}}},
        {.name = "signature, dotted bottom", .row = 3, .col = 2, .text = "Подпись", .size = 8, .vAlign = 2,
         .italic = true, .fillColor = 5, .sides = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {2, 0, 1}}},
    };
    for (const auto& c : cases) ExpectCell(s.sheet, c);
}

// Loads a fixture on first use and keeps it for the rest of the run. The document is shared
// between tests, so treat it as read-only; tests that scale or move positions load their own copy.
LoadedDoc& Fixture(const std::string& file) {
    static std::map<std::string, std::unique_ptr<LoadedDoc>> cache;
    // operator[] creates an empty pointer for a new file name, and that is what triggers the load.
    // The document sits behind a unique_ptr, so references handed out earlier stay valid as the
    // map grows.
    auto& doc = cache[file];
    if (!doc) {
        doc = std::make_unique<LoadedDoc>();
        // A failed load is reported once, but the document stays in the cache, so later callers
        // get it as it is without a second attempt.
        EXPECT_TRUE(LoadTemplate(TavraData(file), *doc)) << file << ": " << U(doc->error);
    }
    return *doc;
}

// Returns a reference, so it cannot report a missing sheet with null. It records a failure and
// hands out a shared empty sheet, letting the caller go on to its next case.
CSheet& SheetOf(const std::string& file, const std::string& id) {
    LoadedSheet* s = Fixture(file).Find(id);
    if (!s) {
        ADD_FAILURE() << "no sheet " << id << " in " << file;
        static CSheet empty;
        return empty;
    }
    return s->sheet;
}

std::vector<double> Sizes(const CAxisSizes* axis) {
    std::vector<double> v;
    // A null axis is accepted and gives an empty vector.
    for (CAxisList* it = axis ? axis->First() : nullptr; it; it = it->next) v.push_back(it->size);
    return v;
}
std::vector<int> Pixels(const CAxisSizes* axis) {
    std::vector<int> v;
    for (CAxisList* it = axis ? axis->First() : nullptr; it; it = it->next) v.push_back(it->pixelSize);
    return v;
}

TEST(TavraSheetLoad, EveryFixtureLoads) {
    struct Case {
        const char* file;
        std::vector<std::string> ids;
        int fonts;
        int rows, columns;  // of the first sheet
        double width, height;
    };
    // The extents are sums over the axes. For sample.txt the columns of 120, 150 and 90 points
    // make 360, and the rows of 24, 18, 18 and 30 make 90.
    const Case cases[] = {
        {.file = "sample.txt", .ids = {"SPRAVKA"}, .fonts = 2, .rows = 4, .columns = 3, .width = 360, .height = 90},
        {.file = "merged.txt", .ids = {"MERGED"}, .fonts = 0, .rows = 3, .columns = 6, .width = 160, .height = 70},
        {.file = "bands.txt", .ids = {"BANDS", "PAGES"}, .fonts = 1, .rows = 9, .columns = 4, .width = 260,
         .height = 212},
        {.file = "replicated.txt", .ids = {"REPORT"}, .fonts = 1, .rows = 6, .columns = 4, .width = 440,
         .height = 605},
        {.file = "fonts.txt", .ids = {"FONTS"}, .fonts = 9, .rows = 12, .columns = 2, .width = 160, .height = 360},
        {.file = "large.txt", .ids = {"LARGE"}, .fonts = 2, .rows = 600, .columns = 12, .width = 570,
         .height = 7785},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        LoadedDoc& doc = Fixture(c.file);
        std::vector<std::string> ids;
        for (auto& s : doc.sheets) ids.push_back(s->id);
        EXPECT_EQ(ids, c.ids);
        EXPECT_EQ(doc.fonts.Count(), c.fonts);
        // Guards the access to sheets[0]. The mismatch in ids has already been recorded, so
        // skipping hides nothing.
        if (doc.sheets.empty()) continue;
        const CSheet& s = doc.sheets[0]->sheet;
        EXPECT_EQ(s.rowCount, c.rows);
        EXPECT_EQ(s.columnCount, c.columns);
        EXPECT_NEAR(s.width, c.width, 1e-9);
        EXPECT_NEAR(s.height, c.height, 1e-9);
        EXPECT_EQ(s.firstRow, s.Rows()->First());
        EXPECT_EQ(s.lastRow, s.Rows()->Last());
        EXPECT_EQ(s.firstColumn, s.Columns()->First());
        EXPECT_EQ(s.lastColumn, s.Columns()->Last());
        // Positions start at the top-left cell; columns reach the cells of the first row.
        EXPECT_EQ(s.current.cell, s.CellAt(0, 0));
        EXPECT_EQ(s.focus.cell, s.CellAt(0, 0));
        EXPECT_EQ(s.leftTop.cell, s.CellAt(0, 0));
        // Reaches the bottom-right cell in two ways: down the last column through the below links,
        // and by row and column index. They must be the same object, which proves the links
        // unbroken for that whole column.
        EXPECT_EQ(s.lastColumn->CellAt(s.rowCount - 1), s.CellAt(s.rowCount - 1, s.columnCount - 1));
    }
}

TEST(TavraSheetLoad, CellsOfTheFixtures) {
    struct FixtureCase {
        const char* file;
        const char* sheet;
        CellCase cell;
    };
    // A field spread over several cells has its identifier in the first one; the last place is
    // dynamic but its identifier is empty. In the turned cell the doubled backslash stands for a
    // backslash followed by n, two characters that loading leaves as they are instead of making a
    // line break.
    const FixtureCase cases[] = {
        {"merged.txt", "MERGED",
         {.name = "merged pair, left", .row = 0, .col = 0, .text = "AB", .size = 9, .merged = true,
          .sides = {{1, 0, 0}, {0, 0, 0}, {1, 0, 0}, {1, 0, 0}}}},
        {"merged.txt", "MERGED",
         {.name = "first place of a field", .row = 0, .col = 3, .size = 9, .dynamic = true, .editable = true,
          .id = "INN", .sides = {{2, 0, 0}, {6, 2, 0}, {2, 0, 0}, {2, 0, 0}}}},
        {"merged.txt", "MERGED",
         {.name = "last place of a field (no identifier of its own)", .row = 0, .col = 5, .size = 9,
          .dynamic = true, .editable = true, .sides = {{6, 2, 0}, {2, 0, 0}, {2, 0, 0}, {2, 0, 0}}}},
        {"merged.txt", "MERGED",
         {.name = "turned, wrapped, every mark", .row = 2, .col = 5, .text = "Текст\\nидёт вверх", .size = 12,
          .hAlign = 3, .vAlign = 3, .direction = 1, .wrap = true, .merged = true, .underline = true,
          .triangle = true, .textColor = 37, .fillColor = 29,
          .sides = {{3, 7, 0}, {4, 1, 0}, {0, 0, 0}, {7, 3, 0}}}},
        {"bands.txt", "BANDS",
         {.name = "repeated band field", .row = 3, .col = 2, .size = 10, .dynamic = true, .editable = true,
          .id = "R#1#1#0#A", .sides = {{1, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 0, 0}}}},
        {"bands.txt", "PAGES",
         {.name = "second sheet", .row = 3, .col = 1, .text = "d", .size = 10,
          .sides = {{1, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 0, 0}}}},
        {"replicated.txt", "REPORT",
         {.name = "numbered identifier", .row = 2, .col = 3, .size = 9, .hAlign = 2, .dynamic = true,
          .editable = true, .id = "T#1#1#0#SUM", .sides = {{1, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 0, 0}}}},
        {"replicated.txt", "REPORT",
         {.name = "dotted top", .row = 3, .col = 0, .size = 8, .merged = true,
          .sides = {{1, 0, 0}, {1, 0, 0}, {1, 0, 1}, {1, 0, 0}}}},
        {"fonts.txt", "FONTS",
         {.name = "72 pt in the 8th font", .row = 11, .col = 0, .text = "72 pt", .font = 3, .size = 72,
          .sides = {{1, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 0, 0}}}},
        {"fonts.txt", "FONTS",
         {.name = "empty font fields", .row = 5, .col = 1, .text = "turned 14", .size = 10, .direction = 2,
          .sides = {{1, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 0, 0}}}},
        {"large.txt", "LARGE",
         {.name = "a field deep in a large form", .row = 594, .col = 1, .size = 9, .dynamic = true,
          .editable = true, .fillColor = 15, .id = "C594_1", .sides = {{1, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 0, 0}}}},
        {"large.txt", "LARGE",
         {.name = "last cell of a large form", .row = 599, .col = 11, .text = "r599c11", .size = 9,
          .sides = {{1, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 0, 0}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        ExpectCell(SheetOf(c.file, c.sheet), c.cell);
    }
    LoadedDoc& fonts = Fixture("fonts.txt");
    struct FontCase {
        int index;
        std::string face;
        int charset;
    };
    const FontCase faces[] = {{0, "arial", 204}, {3, "eankorvel", 1}, {4, "arial", 204},
                              {5, std::string(31, 'a'), 204}, {6, "arial", 204}, {8, "tahoma", 204}};
    for (const auto& f : faces) {
        SCOPED_TRACE(f.index);
        // A fresh entry per case, so that values from the previous font cannot make a check pass.
        CFontEntry e;
        fonts.fonts.GetFont(f.index, e);
        EXPECT_EQ(e.face, f.face);
        EXPECT_EQ(e.charset, f.charset);
    }
}

// A band is described by row index instead of by pointer, so the expected values can be written as
// tables. The kinds are the raw numbers stored in the band.
struct BandSpec {
    int kind, start, count;  // start: row index, -1 for none (end of the axis)
    double size;
};

void ExpectBands(const CBorderList& list, const std::vector<BandSpec>& want) {
    // Stops on a length mismatch, because At() gives null past the end and the loop dereferences
    // its result.
    ASSERT_EQ(list.Count(), int(want.size()));
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        const CBand* b = list.At(int(i));
        EXPECT_EQ(b->kind, want[i].kind);
        // A band without a start item is one that begins at the end of the axis. It has no rows,
        // so it is written as {kind, -1, 0, 0}.
        EXPECT_EQ(b->start ? b->start->index : -1, want[i].start);
        EXPECT_EQ(b->count, want[i].count);
        EXPECT_NEAR(b->size, want[i].size, 1e-9);
    }
}

TEST(TavraSheetLoad, Bands) {
    struct Case {
        const char* file;
        const char* sheet;
        std::vector<BandSpec> rows, columns, pages;
        int bodyStart, footerStart;  // -1: none
    };
    // The bands cover the axis without gaps: the rows of BANDS add up to 20 + 12 + 12 + 24 + 12 +
    // 12 + 100 + 20 = 212, the sheet's height. Its page range starts at the body row and stops
    // before the band of kind -1, with 72 points in rows 1 to 6. LARGE has no such band, so its
    // range runs on through the footer: 599 rows.
    const Case cases[] = {
        {.file = "bands.txt", .sheet = "BANDS",
         .rows = {{-2, 0, 1, 20}, {0, 1, 1, 12}, {2, 2, 1, 12}, {1, 3, 2, 24}, {3, 5, 1, 12}, {0, 6, 1, 12},
                  {-1, 7, 1, 100}, {-3, 8, 1, 20}},
         .columns = {{-2, 0, 1, 30}, {0, 1, 2, 200}, {-3, 3, 1, 30}},
         .pages = {{1, 1, 6, 72}},
         .bodyStart = 1, .footerStart = 8},
        {.file = "bands.txt", .sheet = "PAGES",
         .rows = {{0, 0, 2, 30}, {0, 2, 2, 30}, {0, -1, 0, 0}},
         .columns = {{0, 0, 1, 50}, {0, 1, 1, 50}},
         .pages = {{1, 0, 2, 30}, {1, 2, 2, 30}, {1, -1, 0, 0}},
         .bodyStart = 0, .footerStart = -1},
        {.file = "replicated.txt", .sheet = "REPORT",
         .rows = {{-2, 0, 2, 50}, {1, 2, 2, 30}, {-1, 4, 1, 500}, {-3, 5, 1, 25}},
         .columns = {{0, 0, 4, 440}},
         .pages = {{1, 2, 2, 30}},
         .bodyStart = 2, .footerStart = 5},
        {.file = "sample.txt", .sheet = "SPRAVKA",
         .rows = {{0, 0, 4, 90}}, .columns = {{0, 0, 3, 360}}, .pages = {{1, 0, 4, 90}},
         .bodyStart = 0, .footerStart = -1},
        {.file = "large.txt", .sheet = "LARGE",
         .rows = {{-2, 0, 1, 15}, {0, 1, 598, 7785 - 15 - 12.75}, {-3, 599, 1, 12.75}},
         .columns = {{0, 0, 12, 570}}, .pages = {{1, 1, 599, 7785 - 15}},
         .bodyStart = 1, .footerStart = 599},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.sheet);
        // This is the cached sheet, so the checks below must not change it.
        CSheet& s = SheetOf(c.file, c.sheet);
        {
            SCOPED_TRACE("rows");
            ExpectBands(s.rowBands, c.rows);
        }
        {
            SCOPED_TRACE("columns");
            ExpectBands(s.columnBands, c.columns);
        }
        {
            SCOPED_TRACE("pages");
            ExpectBands(s.pageRanges, c.pages);
        }
        CAxisList* body = s.BodyStartRow();
        CAxisList* footer = s.FooterStartRow();
        // A missing body or footer is a null row and is compared as -1. PAGES and SPRAVKA have no
        // band of kind -3 and so no footer.
        EXPECT_EQ(body ? body->index : -1, c.bodyStart);
        EXPECT_EQ(footer ? footer->index : -1, c.footerStart);
    }
}

TEST(TavraSheetScale, PixelsAtScalesAndResolutions) {
    struct Case {
        const char* file;
        int scale, dpi;
        std::vector<int> rows, columns;
        int titleFontHeight;  // of cell (0, 0)
    };
    // Pixels are points * dpi / 72 * scale / 100. The first row of sample.txt has 24 points, which
    // is 32 pixels at 96 dpi and 100%, and 16 at 50%. Its title font of 14 points gives 18.67,
    // stored as -19. In merged.txt columns of 20 points end at 26.67, 53.33 and 80, rounded to 27,
    // 53 and 80, so the sizes are 27, 26 and 27.
    const Case cases[] = {
        {"sample.txt", 50, 96, {16, 12, 12, 20}, {80, 100, 60}, -9},
        {"sample.txt", 100, 96, {32, 24, 24, 40}, {160, 200, 120}, -19},
        {"sample.txt", 200, 96, {64, 48, 48, 80}, {320, 400, 240}, -37},
        {"sample.txt", 50, 600, {100, 75, 75, 125}, {500, 625, 375}, -58},
        {"sample.txt", 100, 600, {200, 150, 150, 250}, {1000, 1250, 750}, -117},
        {"sample.txt", 200, 600, {400, 300, 300, 500}, {2000, 2500, 1500}, -233},
        // Fractional boundaries: each end is rounded from the running sum.
        {"merged.txt", 50, 96, {10, 10, 27}, {13, 14, 13, 13, 14, 40}, -6},
        {"merged.txt", 100, 96, {20, 20, 53}, {27, 26, 27, 27, 26, 80}, -12},
        {"merged.txt", 200, 96, {40, 40, 107}, {53, 54, 53, 53, 54, 160}, -24},
        {"merged.txt", 100, 600, {125, 125, 333}, {167, 166, 167, 167, 166, 500}, -75},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.scale) + "% " + std::to_string(c.dpi) + " dpi");
        // Loaded anew for each case because ApplyScale changes the sheet, and the cached fixture
        // is shared.
        LoadedDoc doc;
        ASSERT_TRUE(LoadTemplate(TavraData(c.file), doc));
        CSheet& s = doc.sheets[0]->sheet;
        std::vector<double> pointsBefore = Sizes(s.Rows());
        s.ApplyScale(c.scale, c.dpi, c.dpi);
        EXPECT_EQ(s.scale, c.scale);
        // Scaling has to start from the points each time. If it changed them, applying scales one
        // after another would add up the rounding errors.
        EXPECT_EQ(Sizes(s.Rows()), pointsBefore);  // points stay as loaded
        EXPECT_EQ(Pixels(s.Rows()), c.rows);
        EXPECT_EQ(Pixels(s.Columns()), c.columns);
        // Each row begins exactly where the previous one ends, without gaps or overlaps. This
        // follows from rounding the boundaries instead of the single sizes.
        int start = 0;
        for (CAxisList* r = s.firstRow; r; r = r->next) {
            EXPECT_EQ(r->pixelStart, start);
            start += r->pixelSize;
        }
        EXPECT_EQ(s.CellAt(0, 0)->fontHeight, c.titleFontHeight);
        EXPECT_EQ(s.firstVisibleRow, s.firstRow);
        EXPECT_EQ(s.lastVisibleColumn, s.lastColumn);
    }
}

TEST(TavraSheetScale, TurnedTextUsesTheHorizontalResolution) {
    LoadedDoc doc;
    ASSERT_TRUE(LoadTemplate(TavraData("fonts.txt"), doc));
    CSheet& s = doc.sheets[0]->sheet;
    // Two different resolutions show which of them a font uses. With 72 and 144 pixels per inch
    // one point is 1 pixel across and 2 pixels down.
    s.ApplyScale(100, 72, 144);
    EXPECT_EQ(s.CellAt(4, 0)->fontHeight, -24);  // 12 pt, upright: vertical 2 px per point
    EXPECT_EQ(s.CellAt(4, 1)->fontHeight, -10);  // 10 pt, turned: horizontal 1 px per point
    EXPECT_EQ(s.CellAt(0, 0)->fontHeight, -12);  // 6 pt
}

TEST(TavraSheetScale, SheetRound) {
    struct Case {
        double v;
        int r;
    };
    // The fraction at which a value goes up is not one half: 12.55 and 12.555555 give 12, while
    // 12.5556 gives 13. Among negatives -0.3 gives 0 and -0.5 gives -1. Huge values are limited to
    // INT_MAX / 4 either way, since converting a double outside the range of int is undefined in
    // C++.
    const Case cases[] = {{12.55, 12}, {12.56, 13}, {12.555555, 12}, {12.5556, 13}, {0, 0}, {0.4, 0},
                          {7.0, 7}, {-0.3, 0}, {-0.5, -1}, {1e300, INT_MAX / 4}, {-1e300, -(INT_MAX / 4)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.v);
        EXPECT_EQ(CSheet::SheetRound(c.v), c.r);
    }
}

TEST(TavraSheetScale, ResolveScale) {
    LoadedDoc doc;
    ASSERT_TRUE(LoadTemplate(TavraData("sample.txt"), doc));  // 360 x 90 points
    CSheet& s = doc.sheets[0]->sheet;
    struct Case {
        const char* name;
        int mode;
        bool withSize;
        int cx, cy, dpi;
        int scale;  // 0: nothing to do
    };
    // At 96 dpi the sheet is 480 x 120 pixels at 100%. A height of 121 allows 101%, as 121.2
    // rounds to 121; a height of 119 allows 99%, as 118.8 rounds to 119. A width of 500 allows
    // 104% (499.2) but not 105% (504). Modes 1 to 3 choose a fit, other values here apart from -1
    // are percentages, and results are held between 10 and 400.
    const Case cases[] = {
        {"mode -1 before any scale", -1, false, 0, 0, 96, 0},
        {"fit height exactly", 1, true, 0, 120, 96, 100},
        {"fit height, the next percent rounds down into the area", 1, true, 0, 121, 96, 101},
        {"fit height, the next percent would not fit", 1, true, 0, 119, 96, 99},
        {"fit width", 2, true, 500, 0, 96, 104},
        {"fit both takes the smaller", 3, true, 500, 120, 96, 100},
        {"fit at 600 dpi", 2, true, 3000, 0, 600, 100},
        {"fit without a size does nothing", 1, false, 0, 0, 96, 0},
        {"fit into nothing", 1, true, 0, 0, 96, 10},
        {"fit into a negative area", 3, true, -50, -50, 96, 10},
        {"fit into a huge area", 2, true, 1 << 30, 0, 96, 400},
        {"a percentage", 150, false, 0, 0, 96, 150},
        {"above the largest scale", 405, false, 0, 0, 96, 400},
        {"below the smallest scale", 5, false, 0, 0, 96, 10},
        {"zero", 0, false, 0, 0, 96, 10},
        {"no resolution reads as one pixel per inch", 2, true, 500, 0, 0, 400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cases without a size pass null, which differs from a size of 0 x 0: the first gives 0
        // for nothing to do, the second gives the smallest scale.
        CSheetExtent size{c.cx, c.cy};
        EXPECT_EQ(s.ResolveScale(c.mode, c.withSize ? &size : nullptr, c.dpi, c.dpi), c.scale);
    }
    s.ApplyScale(150, 96, 96);
    // Mode -1 returns the scale in force. It gave 0 in the first case because none had been
    // applied, which also means the ResolveScale calls in the loop must not store their result.
    EXPECT_EQ(s.ResolveScale(-1, nullptr, 96, 96), 150);
    s.ApplyScale(1000, 96, 96);
    EXPECT_EQ(s.scale, 400);
    // ApplyScale takes a plain percentage, not a mode, so a negative value is raised to the
    // smallest scale.
    s.ApplyScale(-3, 96, 96);
    EXPECT_EQ(s.scale, 10);
}

TEST(TavraSheetScale, EmptyAndTinyItems) {
    // Sheets with no extent at all, and with a column of 0.4 points.
    struct Case {
        const char* name;
        const char* rows;
        const char* columns;
        int firstVisibleColumn, lastVisibleColumn, firstVisibleRow;  // indexes, -1 none
    };
    // At 72 dpi and 100% one point is one pixel. A column of 0.4 points rounds to 0 pixels and is
    // passed over, so the first visible column has index 1. The trailing column of size 0 is not
    // visible either, so the last visible one is also 1.
    const Case cases[] = {
        {"zero-size sheet", "", "", -1, -1, -1},
        {"zero sizes", "0;0", "0;0;0", -1, -1, -1},
        {"a 0.4-point column is skipped", "0.4;5", "0.4;10;0", 1, 1, 1},
        {"negative sizes read as 0", "-5;5", "-10;3;-1", 1, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir("velt_tavra_sheet");
        std::string file = dir / "t.txt";
        // Writes the smallest template the cases need: a sheet tag, a page line, the row sizes and
        // the column sizes, with no cell lines after them.
        TempFolder::WriteFile(file, std::string("</S/>\n0;0;0;0;0\n") + c.rows + "\n" + c.columns + "\n");
        LoadedDoc d;
        ASSERT_TRUE(LoadTemplate(file, d)) << U(d.error);
        CSheet& s = d.sheets[0]->sheet;
        CSheetExtent size{800, 600};
        // A sheet without extent gives the fit nothing to divide by. The exact result is left
        // open; it just has to lie within the permitted scales.
        int fitted = s.ResolveScale(3, &size, 72, 72);
        EXPECT_GE(fitted, CSheet::kMinScale);
        EXPECT_LE(fitted, CSheet::kMaxScale);
        s.ApplyScale(100, 72, 72);
        auto index = [](CAxisList* it) { return it ? it->index : -1; };
        EXPECT_EQ(index(s.firstVisibleColumn), c.firstVisibleColumn);
        EXPECT_EQ(index(s.lastVisibleColumn), c.lastVisibleColumn);
        EXPECT_EQ(index(s.firstVisibleRow), c.firstVisibleRow);
        for (CAxisList* col = s.firstColumn; col; col = col->next) EXPECT_GE(col->pixelSize, 0);
    }
}

TEST(TavraSheetScale, BadResolutionsAndScalesAreClamped) {
    LoadedDoc doc;
    ASSERT_TRUE(LoadTemplate(TavraData("sample.txt"), doc));
    CSheet& s = doc.sheets[0]->sheet;
    struct Case {
        const char* name;
        int scale, lpx, lpy;
        int storedScale;
        int firstRowPixels, firstColumnPixels;
    };
    // One pixel per inch makes 24 points 0.33 pixels, so 0, and 120 points 1.67, so 2. At 400%
    // these are 1.33 and 6.67, so 1 and 7. At 72 dpi the smallest scale gives 2.4 and 12, so 2 and
    // 12.
    const Case cases[] = {
        {"negative resolutions read as one pixel per inch", 100, -96, -600, 100, 0, 2},
        {"zero resolutions", 400, 0, 0, 400, 1, 7},
        {"negative scale", -100, 72, 72, 10, 2, 12},
        {"scale far above the largest", 100000, 72, 72, 400, 96, 480},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The same sheet is used throughout. This works because each call computes from the points
        // and does not depend on the scale before it.
        s.ApplyScale(c.scale, c.lpx, c.lpy);
        EXPECT_EQ(s.scale, c.storedScale);
        EXPECT_EQ(s.firstRow->pixelSize, c.firstRowPixels);
        EXPECT_EQ(s.firstColumn->pixelSize, c.firstColumnPixels);
        for (CAxisList* r = s.firstRow; r; r = r->next) EXPECT_GE(r->pixelSize, 0);
        for (CAxisList* col = s.firstColumn; col; col = col->next) EXPECT_GE(col->pixelSize, 0);
        EXPECT_LE(s.CellAt(0, 0)->fontHeight, 0);
    }
}

TEST(TavraSheetPositions, ByIdentifierAndIndex) {
    LoadedDoc doc;
    ASSERT_TRUE(LoadTemplate(TavraData("sample.txt"), doc));
    CSheet& s = doc.sheets[0]->sheet;

    // A failed search returns false and leaves the position as it was, which the check of the
    // focus cell below confirms.
    EXPECT_FALSE(s.SetPosById(CSheet::kSelectFocus, "NONE"));
    EXPECT_FALSE(s.SetPosById(CSheet::kSelectFocus, ""));  // cells without identifier do not match
    // 99 is not a known position selector. The identifier exists, so it is the selector that
    // causes the refusal.
    EXPECT_FALSE(s.SetPosById(99, "SUM"));
    EXPECT_EQ(s.focus.cell, s.CellAt(0, 0));

    // SUM belongs to the left half of a merged pair, so the match is cell (2, 1). Cell, row and
    // column of the position change together, while the current cell stays where it was.
    ASSERT_TRUE(s.SetPosById(CSheet::kSelectFocus, "SUM"));
    EXPECT_EQ(s.focus.cell, s.CellAt(2, 1));
    EXPECT_EQ(s.focus.row->index, 2);
    EXPECT_EQ(s.focus.column->index, 1);
    EXPECT_EQ(s.current.cell, s.CellAt(0, 0));
    EXPECT_EQ(s.GetPositionIndex(CSheet::kFocusRow), 2);
    EXPECT_EQ(s.GetPositionIndex(CSheet::kFocusColumn), 1);
    EXPECT_EQ(s.GetPositionIndex(CSheet::kLeftTopRow), 0);
    EXPECT_EQ(s.GetPositionIndex(7), -1);

    EXPECT_TRUE(s.CopyPosition(false));  // the current cell takes the focus
    EXPECT_EQ(s.current.cell, s.CellAt(2, 1));
    // Both positions are already equal after the first copy, and this second call returns false.
    EXPECT_FALSE(s.CopyPosition(true));

    CCellPos found;
    // FindById fills the position passed in and moves neither the focus nor the current cell.
    ASSERT_TRUE(s.FindById("YEAR", found));
    EXPECT_EQ(found.cell, s.CellAt(1, 2));
    EXPECT_EQ(found.column->index, 2);
    // Moves just the current cell. The focus stays at row 2, column 1, which is where the cases
    // below start from.
    ASSERT_TRUE(s.SetPosById(CSheet::kSelectCurrent, "FIO"));
    EXPECT_EQ(s.current.cell, s.CellAt(1, 1));

    struct Case {
        const char* name;
        int kind, index;
        bool ok;
        int row, column;  // focus or left-top afterwards
    };
    // The cases build on each other, so their order matters: each starts from the position the one
    // before left. A move changes one coordinate, and a refused move changes nothing.
    const Case cases[] = {
        {"focus down", CSheet::kFocusRow, 3, true, 3, 1},
        {"focus past the last row", CSheet::kFocusRow, 4, false, 3, 1},
        {"focus above the first row", CSheet::kFocusRow, -1, false, 3, 1},
        {"focus to the first column", CSheet::kFocusColumn, 0, true, 3, 0},
        {"focus past the last column", CSheet::kFocusColumn, 3, false, 3, 0},
        {"left-top column", CSheet::kLeftTopColumn, 2, true, 0, 2},
        {"left-top row", CSheet::kLeftTopRow, 1, true, 1, 2},
        {"unknown kind", 9, 0, false, 1, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(s.SetPositionIndex(c.kind, c.index), c.ok);
        // An unknown kind falls to the left-top position, which must still be where the previous
        // case put it.
        const CCellPos& pos = c.kind == CSheet::kFocusRow || c.kind == CSheet::kFocusColumn ? s.focus : s.leftTop;
        EXPECT_EQ(pos.row->index, c.row);
        EXPECT_EQ(pos.column->index, c.column);
        // The cell has to follow the row and column; a stale cell pointer would show up here.
        EXPECT_EQ(pos.cell, s.CellAt(c.row, c.column));
    }
    CCellPos none;
    EXPECT_TRUE(none.IsIncomplete());
    none.Assign(&s.focus);
    EXPECT_FALSE(none.IsIncomplete());
    // Assigning null empties the position again, so it serves as a reset.
    none.Assign(nullptr);
    EXPECT_TRUE(none.IsIncomplete());
    CCellRange range;
    range.start = s.focus;
    // A range counts as incomplete until both its start and its end are complete.
    EXPECT_TRUE(range.IsIncomplete());
    range.end = s.leftTop;
    EXPECT_FALSE(range.IsIncomplete());
    // Four rows have the indexes 0 to 3, so row 4 yields an incomplete position instead of the
    // nearest cell.
    EXPECT_TRUE(s.PositionAt(4, 0).IsIncomplete());
    EXPECT_EQ(s.CellAt(0, 3), nullptr);
}

TEST(TavraSheetLoad, ReloadFreesThePreviousGrid) {
    LoadedDoc doc;
    ASSERT_TRUE(LoadTemplate(TavraData("sample.txt"), doc));
    CSheet& s = doc.sheets[0]->sheet;
    CTemplateReader reader;
    ASSERT_TRUE(reader.Open(TavraData("merged.txt")));
    std::string name;
    // Load expects a reader that is past the sheet's tag and its page line, so both are read here
    // first. Skipping one of them would make Load take the wrong line for the row sizes.
    ASSERT_EQ(reader.ReadLine(name), CTemplateReader::kTagLine);
    ASSERT_EQ(reader.ReadLine(name), CTemplateReader::kDataLine);  // page line
    ASSERT_TRUE(s.Load(name, reader, &doc.fonts, &doc.palette));
    // The string is passed by reference and Load leaves the tag it stopped at in it. A caller that
    // reads several sheets depends on this to know what comes next.
    EXPECT_EQ(name, "end");
    EXPECT_EQ(s.rowCount, 3);
    EXPECT_EQ(s.columnCount, 6);
    // The counts of 1 show that the bands were replaced and not added to those of the first load.
    EXPECT_EQ(s.rowBands.Count(), 1);
    EXPECT_EQ(s.pageRanges.Count(), 1);
    // The positions pointed into the old grid, so they must be set to cells of the new one or they
    // would dangle.
    EXPECT_EQ(s.focus.cell, s.CellAt(0, 0));
}

TEST(TavraPalette, ColoursAndMonochrome) {
    CColorPalette p;
    EXPECT_TRUE(p.ColorMode());
    struct Case {
        int index;
        uint32_t rgb;  // #RRGGBB
    };
    const Case cases[] = {{0, 0x000000}, {5, 0xFFFFFF}, {12, 0x0000FF}, {23, 0x37AA71},
                          {37, 0xFF0000}, {39, 0xFF99CC}};
    // The table holds colours as #RRGGBB, while the palette returns them with red in the low byte,
    // so expected values go through Rgb first.
    auto ref = [](uint32_t rgb) { return CColorPalette::Rgb(rgb >> 16, (rgb >> 8) & 0xFF, rgb & 0xFF); };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(p.TextColor(c.index), ref(c.rgb));
        EXPECT_EQ(p.FillColor(c.index), ref(c.rgb));
    }
    EXPECT_EQ(CColorPalette::Rgb(0x12, 0x34, 0x56), 0x563412u);  // red in the low byte
    // An index past the end or below 0 gives black instead of reading outside the table. The last
    // index tested as valid is 39.
    EXPECT_EQ(p.TextColor(40), ref(0x000000));   // outside the palette
    EXPECT_EQ(p.FillColor(-1), ref(0x000000));
    // In monochrome mode white stays white for text and fill, but red text turns grey and a black
    // fill becomes light grey. Entry still returns the stored colour, whatever the mode.
    p.SetColorMode(false);
    EXPECT_EQ(p.TextColor(5), ref(0xFFFFFF));
    EXPECT_EQ(p.TextColor(37), ref(0x969696));
    EXPECT_EQ(p.FillColor(5), ref(0xFFFFFF));
    EXPECT_EQ(p.FillColor(0), ref(0xDDDDDD));
    EXPECT_EQ(p.Entry(37), ref(0xFF0000));
}

TEST(TavraSlotTable, CountsAndUnjoinedPlaces) {
    CSlotTable t;
    EXPECT_EQ(t.Direction(), 1);
    CCellPos pos;
    t.Add(1, nullptr);  // no position: ignored
    EXPECT_EQ(t.Count(), 0);
    // Adds 130 entries, of which 128 are kept and the last two are dropped. Multiples of 3 get the
    // value 0, which is what marks a place as unjoined.
    for (int i = 0; i < 130; ++i) t.Add(i % 3 == 0 ? 0 : 1, &pos);
    EXPECT_EQ(t.Count(), 128);
    std::string list = t.ListUnjoinedPlaces();
    // Count 128, then the indexes 3, 6, ... 48 (16 of them), then 0.
    ASSERT_EQ(list.size(), 18u);
    // The cast is needed where char is signed: a count of 128 would otherwise compare as -128.
    EXPECT_EQ((unsigned char)list[0], 128);
    EXPECT_EQ(list[1], 3);
    EXPECT_EQ(list[16], 48);
    EXPECT_EQ(list[17], 0);
    // Changed first, so that the check after Reset shows the direction going back to 1 and not
    // merely staying there.
    t.SetDirection(0);
    t.Reset();
    EXPECT_EQ(t.Count(), 0);
    EXPECT_EQ(t.Direction(), 1);
    // An empty table still gives the count byte and the closing 0. The explicit length is needed
    // because a string built from the literal alone would end at the first zero byte.
    EXPECT_EQ(t.ListUnjoinedPlaces(), std::string("\0\0", 2));
}

}  // namespace
