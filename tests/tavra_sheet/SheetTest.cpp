// Loading sheets from the template fixtures: cells, bands and the pixel geometry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TavraLoad.h"

namespace {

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
    EXPECT_FALSE(cell->IsStrikeOut());
    EXPECT_FALSE(cell->IsGrouped());
    EXPECT_EQ(cell->textColor, c.textColor);
    EXPECT_EQ(cell->templateTextColor, c.textColor);
    EXPECT_EQ(cell->fillColor, c.fillColor);
    EXPECT_EQ(cell->templateFillColor, c.fillColor);
    EXPECT_EQ(cell->identifier, c.id);
    EXPECT_EQ(cell->tag, 0);
    EXPECT_EQ(cell->Bisection(), 0);
    for (int s = 0; s < 4; ++s) {
        SCOPED_TRACE(s);
        EXPECT_EQ(cell->LineStyle(s), c.sides[s][0]);
        EXPECT_EQ(cell->LineColor(s), c.sides[s][1]);
        EXPECT_EQ(cell->Dotted(s), c.sides[s][2]);
    }
}

TEST(TavraSheetLoad, SampleCells) {
    LoadedDoc doc;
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

}  // namespace
