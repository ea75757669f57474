// Whole templates, sound and damaged: each loads as the format says or is refused
// with its error text, and never crashes.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "TemplateFiles.h"
#include "tavra_sheet/TavraLoad.h"

namespace {

// Minimal sheet: page line, one row of 10 points, one column of 20 points.
const std::string kHead = "</S/>\n0;0;0;0;0\n10\n20\n";
// The property line of a cell: fields of 10, 12 and 2 one-character codes and an empty identifier.
// The line after it gives the cell's font number, font size and text, as in "0;10;abc".
const std::string kCell = "0000000000;000000000000;00;\n";

// Loads through a real file, so each case passes through the same reading of bytes and line ends
// as a template on disk.
class TavraTemplateLoad : public TemplateFilesTest {
protected:
    bool Load(const std::string& bytes, LoadedDoc& doc) { return LoadTemplate(Write("t.txt", bytes), doc); }
};

// Each case gives the exact bytes of a template and either the error it is refused with or a check
// of what was loaded. Damage inside a cell is mostly repaired by clamping or defaults, while a
// wrong first line or a missing or oversized grid refuses the template.
TEST_F(TavraTemplateLoad, DamagedTemplates) {
    struct Case {
        const char* name;
        std::string bytes;
        bool loads;
        std::string error = {};  // UTF-8, when refused
        // Run only after a successful load; may be left out.
        std::function<void(LoadedDoc&)> check = nullptr;
    };
    const std::string longText(100000, 'T');
    // 33,000 is just above 32,767, so a row count kept in a signed 16-bit number would turn
    // negative.
    std::string tallRowLine;
    for (int i = 0; i < 33000; ++i) tallRowLine += i ? ";1" : "1";
    // 70,000 is above 65,535, the largest value that 16 bits can hold.
    std::string wideColumnLine;
    for (int i = 0; i < 70000; ++i) wideColumnLine += i ? ";1" : "1";
    // 3000 rows by 2000 columns make 6,000,000 cells. Each count alone is small enough, so the
    // refusal has to come from their product.
    std::string bigRows, bigCols;
    for (int i = 0; i < 3000; ++i) bigRows += i ? ";1" : "1";
    for (int i = 0; i < 2000; ++i) bigCols += i ? ";1" : "1";

    const Case cases[] = {
        {.name = "missing end record, last line without LF",
         .bytes = kHead + kCell + "0;10;abc", .loads = true,
         .check = [](LoadedDoc& d) { EXPECT_EQ(d.sheets[0]->sheet.CellAt(0, 0)->text, "abc"); }},
        {.name = "empty file: no sheets", .bytes = "", .loads = true,
         .check = [](LoadedDoc& d) { EXPECT_TRUE(d.sheets.empty()); }},
        {.name = "first line is data", .bytes = "hello\n" + kHead, .loads = false,
         .error = "Файл должен начинаться с идентификатора листа"},
        {.name = "UTF-8 byte order mark: not a template", .bytes = "\xEF\xBB\xBF" + kHead, .loads = false,
         .error = "Файл должен начинаться с идентификатора листа"},
        {.name = "UTF-16 text: not a template",
         .bytes = std::string("\xFF\xFE<\0/\0S\0/\0>\0\n\0", 14), .loads = false,
         .error = "Файл должен начинаться с идентификатора листа"},
        {.name = "binary bytes: not a template", .bytes = std::string("\x7F" "ELF\0\0\x01\x02\xFF", 9),
         .loads = false, .error = "Файл должен начинаться с идентификатора листа"},
        {.name = "unknown record is a sheet without a grid", .bytes = kHead + "</foo/>\nsome text\n</end/>\n",
         .loads = false, .error = "В описании листа отсутствует строка высот строк"},
        {.name = "sheet without a column line", .bytes = "</S/>\n0;0;0;0;0\n10;10\n</end/>\n", .loads = false,
         .error = "В описании листа отсутствует строка ширин столбцов"},
        {.name = "truncated cell definition: properties kept, text missing",
         .bytes = kHead + "1050000100;303030300000;00;\n</end/>\n", .loads = true,
         .check = [](LoadedDoc& d) {
             // The property line was complete, so its codes apply: the leading 1 is the horizontal
             // alignment. The end record stands where the text line should be, which leaves the
             // text empty and the font size at 10 although no line gave one.
             const CCell* c = d.sheets[0]->sheet.CellAt(0, 0);
             EXPECT_EQ(c->HAlign(), 1);
             EXPECT_TRUE(c->IsBold());
             EXPECT_EQ(c->LineStyle(kSideBottom), 3);
             EXPECT_TRUE(c->text.empty());
             EXPECT_EQ(c->fontSize, 10);
         }},
        {.name = "truncated cell definition before a band tag: the tag still counts",
         .bytes = "</S/>\n0;0;0;0;0\n10;10\n20\n</ld1/>\n" + kCell + "</ld8/>\n" + kCell + "0;10;x\n",
         .loads = true,
         .check = [](LoadedDoc& d) {
             // The first definition lacks its text line and is followed by a band tag. If the
             // loader took the tag for that text, the second band would be missing and "x" would
             // not land in row 1.
             CSheet& s = d.sheets[0]->sheet;
             ASSERT_EQ(s.rowBands.Count(), 2);
             EXPECT_EQ(s.rowBands.At(0)->kind, kBandHeader);
             EXPECT_EQ(s.rowBands.At(0)->count, 1);
             EXPECT_EQ(s.rowBands.At(1)->kind, kBandLevel0);
             EXPECT_EQ(s.CellAt(1, 0)->text, "x");
         }},
        {.name = "property line with only field 1: static cell without lines",
         .bytes = kHead + "2\n0;10;y\n", .loads = true,
         .check = [](LoadedDoc& d) {
             // Only the first code is there, giving alignment 2. The missing codes read as '0', so
             // the cell is not dynamic and has no lines on its four sides.
             const CCell* c = d.sheets[0]->sheet.CellAt(0, 0);
             EXPECT_EQ(c->HAlign(), 2);
             EXPECT_FALSE(c->IsDynamic());
             for (int s = 0; s < 4; ++s) EXPECT_EQ(c->side[s], 0);
             EXPECT_EQ(c->fillColor, 0);  // a short field pads with '0': colour 0
         }},
        {.name = "huge numbers are clamped",
         .bytes = "</S/>\n1e308;-1;0;0;0\n1e308;99999999999999999999;-5\n1e400\n" + kCell +
                  "70000;99999999;x\n" + kCell + "-3;-7;y\n",
         .loads = true,
         .check = [](LoadedDoc& d) {
             // The row sizes 1e308 and 99999999999999999999 both become the maximum and -5 becomes
             // 0. The column size 1e400 does not even fit a double and still ends at the maximum.
             CSheet& s = d.sheets[0]->sheet;
             EXPECT_EQ(s.Rows()->ItemAt(0)->size, CSheet::kMaxItemSize);
             EXPECT_EQ(s.Rows()->ItemAt(1)->size, CSheet::kMaxItemSize);
             EXPECT_EQ(s.Rows()->ItemAt(2)->size, 0);
             EXPECT_EQ(s.Columns()->ItemAt(0)->size, CSheet::kMaxItemSize);
             // Font number 70000 is cut to 255 and size 99999999 to 65535. In the next cell the
             // size -7 becomes 0, but the font number -3 becomes 255 and not 0.
             EXPECT_EQ(s.CellAt(0, 0)->fontNumber, 255);
             EXPECT_EQ(s.CellAt(0, 0)->fontSize, 65535);
             EXPECT_EQ(s.CellAt(1, 0)->fontNumber, 255);
             EXPECT_EQ(s.CellAt(1, 0)->fontSize, 0);
             // The largest scale on a fine device: pixels stay ordered and non-negative.
             s.ApplyScale(400, 600, 600);
             // Each row has to begin at the pixel where the one before it ended. An overflow while
             // scaling two rows of the maximum size would show up as a gap, an overlap or a
             // negative size.
             int end = 0;
             for (CAxisList* r = s.firstRow; r; r = r->next) {
                 EXPECT_EQ(r->pixelStart, end);
                 EXPECT_GE(r->pixelSize, 0);
                 end = r->pixelStart + r->pixelSize;
             }
             EXPECT_GT(end, 0);
             // The height is expected to be negative; an overflow from the font size of 65535
             // could flip its sign.
             EXPECT_LT(s.CellAt(0, 0)->fontHeight, 0);
         }},
        {.name = "bad font index reads as the default font",
         .bytes = "</fonts/>\nCourier New\n" + kHead + kCell + "300;12;x\n", .loads = true,
         .check = [](LoadedDoc& d) {
             // The template lists one font but the cell asks for number 300, so the lookup falls
             // back to arial with charset 204 instead of reading outside the table.
             const CCell* c = d.sheets[0]->sheet.CellAt(0, 0);
             CFontEntry e;
             d.fonts.GetFont(c->fontNumber, e);
             EXPECT_EQ(e.face, "arial");
             EXPECT_EQ(e.charset, 204);
         }},
        {.name = "a 100,000-character cell text is kept whole",
         .bytes = kHead + kCell + "0;10;" + longText + "\n</end/>\n", .loads = true,
         .check = [longText](LoadedDoc& d) { EXPECT_EQ(d.sheets[0]->sheet.CellAt(0, 0)->text, longText); }},
        {.name = "a row line of 33,000 rows", .bytes = "</S/>\n0;0;0;0;0\n" + tallRowLine + "\n5\n", .loads = true,
         .check = [](LoadedDoc& d) {
             // Each row is 1 point high, so the total height equals the row count and shows that
             // no row was lost.
             EXPECT_EQ(d.sheets[0]->sheet.rowCount, 33000);
             EXPECT_DOUBLE_EQ(d.sheets[0]->sheet.height, 33000);
         }},
        {.name = "more columns than the 16-bit count holds",
         .bytes = "</S/>\n0;0;0;0;0\n10\n" + wideColumnLine + "\n", .loads = false,
         .error = "Слишком большая сетка листа"},
        {.name = "more cells than a sheet may hold",
         .bytes = "</S/>\n0;0;0;0;0\n" + bigRows + "\n" + bigCols + "\n", .loads = false,
         .error = "Слишком большая сетка листа"},
        {.name = "definitions beyond the last cell are dropped",
         .bytes = kHead + kCell + "0;10;a\n" + kCell + "0;10;b\n" + kCell + "0;10;c\n</end/>\n", .loads = true,
         .check = [](LoadedDoc& d) { EXPECT_EQ(d.sheets[0]->sheet.CellAt(0, 0)->text, "a"); }},
        {.name = "a huge repeat count fills the rest of the grid",
         .bytes = "</S/>\n0;0;0;0;0\n1;1\n1;1;1\nx99999999999999999999}0000000000;000000000000;00;\n0;10;r\n",
         .loads = true,
         .check = [](LoadedDoc& d) {
             for (int r = 0; r < 2; ++r)
                 for (int c = 0; c < 3; ++c) EXPECT_EQ(d.sheets[0]->sheet.CellAt(r, c)->text, "r");
         }},
        {.name = "codes out of range are clamped to their fields",
         .bytes = kHead + "WWWWWWWWWW;WWWWWWWWWWWW;W1;ID\n0;10;\n", .loads = true,
         .check = [](LoadedDoc& d) {
             // A code is the character minus '0', so 'W' is 87 - 48 = 39. The colours can hold 39
             // as it is, the alignments and direction stop at 3, and the line styles and line
             // colours at 7.
             const CCell* c = d.sheets[0]->sheet.CellAt(0, 0);
             EXPECT_EQ(c->HAlign(), 3);
             EXPECT_EQ(c->VAlign(), 3);
             EXPECT_EQ(c->Direction(), 3);
             EXPECT_TRUE(c->IsMerged());
             EXPECT_TRUE(c->IsWrap());
             EXPECT_EQ(c->fillColor, 39);
             EXPECT_EQ(c->textColor, 39);
             EXPECT_TRUE(c->IsBold());
             EXPECT_TRUE(c->IsItalic());
             EXPECT_TRUE(c->IsUnderline());
             EXPECT_TRUE(c->HasTriangle());
             for (int s = 0; s < 4; ++s) {
                 EXPECT_EQ(c->LineStyle(s), 7);
                 EXPECT_EQ(c->LineColor(s), 7);
                 EXPECT_EQ(c->Dotted(s), 3);
             }
             EXPECT_TRUE(c->IsDynamic());
             EXPECT_TRUE(c->IsEditable());
             // These stay clear even though every code in the first two fields is 39, so clamping
             // a large code does not spill into them.
             EXPECT_FALSE(c->IsStrikeOut());
             EXPECT_FALSE(c->IsGrouped());
             EXPECT_EQ(c->Bisection(), 0);
             EXPECT_EQ(c->identifier, "ID");
         }},
        {.name = "a code too large for its field does not reach the next one",
         .bytes = kHead + "9000000000;900000000000;00;\n0;10;\n", .loads = true,
         .check = [](LoadedDoc& d) {
             // '9' is 9, binary 1001, too wide for the alignment. It is clamped to 3 before being
             // stored; unclamped, its upper bits could land in the neighbouring property, which is
             // why VAlign must still be 0. The left line does the same with style 7 and colour 0.
             const CCell* c = d.sheets[0]->sheet.CellAt(0, 0);
             EXPECT_EQ(c->HAlign(), 3);
             EXPECT_EQ(c->VAlign(), 0);
             EXPECT_EQ(c->LineStyle(kSideLeft), 7);
             EXPECT_EQ(c->LineColor(kSideLeft), 0);
             EXPECT_FALSE(c->IsBold());
             EXPECT_FALSE(c->IsDynamic());
         }},
        {.name = "codes below '0' read as 0",
         .bytes = kHead + "!!!!!!!!!!;!!!!!!!!!!!!;!!;\n0;10;\n", .loads = true,
         .check = [](LoadedDoc& d) {
             // '!' minus '0' is 33 - 48 = -15. In the first two fields a negative code counts as
             // 0, so the packed properties stay empty instead of having sign bits smeared over
             // them.
             const CCell* c = d.sheets[0]->sheet.CellAt(0, 0);
             EXPECT_EQ(c->format, 0);
             EXPECT_EQ(c->dotted, 0);
             EXPECT_EQ(c->fillColor, 0);
             // Field 3's first code is not 0: the cell is dynamic; '!' - '0' is odd: editable.
             EXPECT_TRUE(c->IsDynamic());
             EXPECT_TRUE(c->IsEditable());
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new document for each case, so sheets, fonts and error text from the case before
        // cannot leak in.
        LoadedDoc doc;
        bool ok = Load(c.bytes, doc);
        // When a template is refused against expectation, the failure message carries the loader's
        // own error text.
        EXPECT_EQ(ok, c.loads) << U(doc.error);
        if (!c.loads) {
            EXPECT_EQ(U(doc.error), c.error);
        }
        if (ok && c.check) {
            // The checks read sheets[0], so they are skipped with a failure when nothing was
            // loaded. The empty file is the exception and is recognised by "no sheets" in its
            // name; renaming that case would make it fail here.
            if (!doc.sheets.empty() || std::string(c.name).find("no sheets") != std::string::npos) c.check(doc);
            else ADD_FAILURE() << "no sheet loaded";
        }
    }
}

// Sheet names depend on their place and length: "Ab1" is kept as the first sheet but becomes "ab1"
// after another one, while the longer "Sheet2" keeps its case. After END the sheet T is no longer
// read.
TEST_F(TavraTemplateLoad, SheetNamesAndEnd) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> ids;
    };
    // A page line, one row and one column. No cell definitions follow, which is still a valid
    // sheet.
    const std::string body = "0;0;0;0;0\n10\n20\n";
    const Case cases[] = {
        {.name = "a first sheet keeps its case", .bytes = "</Ab1/>\n" + body, .ids = {"Ab1"}},
        {.name = "a three-character name after a sheet is lower-cased",
         .bytes = "</S/>\n" + body + "</Ab1/>\n" + body, .ids = {"S", "ab1"}},
        {.name = "longer names keep their case", .bytes = "</S/>\n" + body + "</Sheet2/>\n" + body,
         .ids = {"S", "Sheet2"}},
        {.name = "END after a sheet ends the document",
         .bytes = "</S/>\n" + body + "</END/>\n</T/>\n" + body, .ids = {"S"}},
        {.name = "a font record between sheets", .bytes = "</S/>\n" + body + "</fonts/>\nArial\n</T/>\n" + body,
         .ids = {"S", "T"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoadedDoc doc;
        ASSERT_TRUE(Load(c.bytes, doc)) << U(doc.error);
        std::vector<std::string> ids;
        for (auto& s : doc.sheets) ids.push_back(s->id);
        // Comparing the whole list in load order also catches an extra sheet, such as one made
        // from the fonts record.
        EXPECT_EQ(ids, c.ids);
    }
}

// A prefix like x3} applies one definition to that many cells in a row, counted from the next free
// cell. With "q" in the first of four cells, x9} fills only the remaining three.
TEST_F(TavraTemplateLoad, RepeatFields) {
    struct Case {
        const char* name;
        std::string defs;
        std::vector<std::string> texts;  // the four cells of a 1 x 4 grid
        // Shows whether the prefix was taken off. After x3} the first code is 1 and gives 1; when
        // the prefix stays, 'x' (72) or '}' (77) is itself read as the alignment code and clamped
        // to 3.
        int firstHAlign;
    };
    const Case cases[] = {
        {.name = "x3} repeats three times", .defs = "x3}1000000000;000000000000;00;\n0;10;a\n",
         .texts = {"a", "a", "a", ""}, .firstHAlign = 1},
        {.name = "x1} does not repeat and is parsed whole (x is code 72: clamped)",
         .defs = "x1}1000000000;000000000000;00;\n0;10;a\n", .texts = {"a", "", "", ""}, .firstHAlign = 3},
        {.name = "a repeat running past the grid stops at its end",
         .defs = "0000000000;000000000000;00;\n0;10;q\nx9}2000000000;000000000000;00;\n0;10;b\n",
         .texts = {"q", "b", "b", "b"}, .firstHAlign = 0},
        {.name = "}x without a count", .defs = "}2000000000;000000000000;00;\n0;10;c\n",
         .texts = {"c", "", "", ""}, .firstHAlign = 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoadedDoc doc;
        // One row and four columns, so cell i in the loop below is column i of row 0. Cells that
        // no definition reached must have an empty text.
        ASSERT_TRUE(Load("</S/>\n0;0;0;0;0\n10\n5;5;5;5\n" + c.defs, doc)) << U(doc.error);
        const CSheet& s = doc.sheets[0]->sheet;
        for (int i = 0; i < 4; ++i) EXPECT_EQ(s.CellAt(0, i)->text, c.texts[size_t(i)]) << i;
        EXPECT_EQ(s.CellAt(0, 0)->HAlign(), c.firstHAlign);
    }
    // Repeated cells are copies: their texts and identifiers do not share storage.
    LoadedDoc doc;
    // One definition fills both cells of a 1 x 2 grid, including the identifier in its fourth
    // field.
    ASSERT_TRUE(Load("</S/>\n0;0;0;0;0\n10\n5;5\nx2}0000000000;000000000000;11;ID\n0;10;t\n", doc));
    CSheet& s = doc.sheets[0]->sheet;
    s.CellAt(0, 0)->text = "changed";
    // The second cell keeps "t" after the first was changed, so editing one repeated cell leaves
    // the others alone.
    EXPECT_EQ(s.CellAt(0, 1)->text, "t");
    EXPECT_EQ(s.CellAt(0, 1)->identifier, "ID");
}

}  // namespace
