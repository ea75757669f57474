// Cell properties of the focus and the current cell, fields of several
// character places and the combined setter's mask, on the document fixture's
// FIELDS sheet.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>

#include "TempFolder.h"
#include "TestData.h"
#include "TestUtil.h"
#include "controls/tavra/model/CellProps.h"
#include "controls/tavra/model/SlotTable.h"
#include "tavra_sheet/TavraLoad.h"

namespace {

std::string DocumentFixture() {
    return TestDataDir() + "/tavra_document/document.txt";
}

// The framework builds a new fixture object for each test, so edits to the sheet do not carry over
// from one test to the next. The sheet pointer refers into the loaded document and is valid only
// as long as that document is.
class CellProps : public ::testing::Test {
protected:
    void SetUp() override {
        // If loading fails the assertion returns at once, before the sheet lookup below is
        // dereferenced.
        ASSERT_TRUE(LoadTemplate(DocumentFixture(), doc)) << U(doc.error);
        fields = &doc.Find("FIELDS")->sheet;
    }
    // Moves the selected position onto the cell at (row, column).
    void Select(int selector, int row, int column) { *fields->Position(selector) = fields->PositionAt(row, column); }
    // Gives the stored cell itself, so a test can compare it with what the sheet's getters report.
    // Row and column must lie inside the grid, since the pointer is not checked.
    CCell& At(int row, int column) { return *fields->CellAt(row, column); }

    LoadedDoc doc;
    CSheet* fields = nullptr;
};

TEST_F(CellProps, FieldsOfSeveralPlaces) {
    struct Case {
        const char* name;
        int row, column;
        int count;
        int direction;
        // Cases with fewer than three places leave the rest zero; the loops read only the first
        // count entries.
        int places[3][2];       // row, column of each place
        int dividerValues[3];   // closing line of each place
        // The first byte is the number of places, followed by the zero-based index of a place
        // whose value is 0. Values 1, 0, 1 over three places therefore give the bytes 3 and 1. The
        // explicit lengths avoid relying on a terminator.
        std::string listed;     // the character-places string
    };
    const Case cases[] = {
        // The last place is merged with the cell below: its closing line is under that cell.
        {.name = "to the right", .row = 0, .column = 0, .count = 3, .direction = 1,
         .places = {{0, 0}, {0, 1}, {0, 2}}, .dividerValues = {1, 0, 1}, .listed = std::string("\x03\x01", 2)},
        {.name = "downwards", .row = 0, .column = 4, .count = 3, .direction = 0,
         .places = {{0, 4}, {1, 4}, {2, 4}}, .dividerValues = {1, 1, 1}, .listed = std::string("\x03", 1)},
        {.name = "one place (no place to the right: the downward walk)", .row = 2, .column = 0, .count = 1, .direction = 0,
         .places = {{2, 0}}, .dividerValues = {1}, .listed = std::string("\x01", 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Focus and current position are separate cursors, and both must resolve to the same
        // places.
        for (int selector : {CSheet::kSelectFocus, CSheet::kSelectCurrent}) {
            Select(selector, c.row, c.column);
            CSlotTable slots;
            ASSERT_TRUE(fields->GetCharacterPlaces(selector, true, slots));
            // Fatal, because the loops below index the table up to this count.
            ASSERT_EQ(slots.Count(), c.count);
            EXPECT_EQ(slots.Direction(), c.direction);
            for (int i = 0; i < c.count; ++i) {
                EXPECT_EQ(slots.At(i).position.row->index, c.places[i][0]) << i;
                EXPECT_EQ(slots.At(i).position.column->index, c.places[i][1]) << i;
                EXPECT_EQ(slots.At(i).value, c.dividerValues[i]) << i;
            }
            // The string ends with a real zero byte that counts towards its length, so it is
            // appended as a one-character string; a literal would lose it.
            EXPECT_EQ(slots.ListUnjoinedPlaces(), c.listed + std::string(1, '\0'));
            // Without the request for divider values every value is 1.
            ASSERT_TRUE(fields->GetCharacterPlaces(selector, false, slots));
            // The same table is reused, so this also shows that a second call replaces earlier
            // values: 1, 0, 1 becomes 1, 1, 1.
            for (int i = 0; i < c.count; ++i) EXPECT_EQ(slots.At(i).value, 1);
        }
    }
    // A static cell is no field.
    Select(CSheet::kSelectFocus, 0, 3);
    CSlotTable slots;
    EXPECT_FALSE(fields->GetCharacterPlaces(CSheet::kSelectFocus, true, slots));
}

TEST_F(CellProps, TextOfAFieldGoesOneCharacterPerPlace) {
    struct Case {
        int row, column;
        const char* set;
        const char* places[3];
        const char* readBack;
    };
    const Case cases[] = {
        {0, 0, "12345", {"1", "2", "3"}, "123"},  // characters beyond the last place are dropped
        {0, 0, "1", {"1", "", ""}, "1"},          // places beyond the text's end become empty
        {0, 4, "ab", {"a", "b", ""}, "ab"},       // a downward field
        {2, 0, "whole text", {"whole text"}, "whole text"},  // one place takes the whole text
        {0, 0, "", {"", "", ""}, ""},
    };
    // The cases share one sheet and build on each other. After "12345" the places hold 1, 2 and 3,
    // so writing "1" has to empty the second and third, and the last case has to empty the first
    // as well.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        Select(CSheet::kSelectCurrent, c.row, c.column);
        CCellProps v;
        v.text = c.set;
        ASSERT_TRUE(fields->SetCell(CSheet::kSelectCurrent, v, kPropText));
        CSlotTable slots;
        ASSERT_TRUE(fields->GetCharacterPlaces(CSheet::kSelectCurrent, false, slots));
        // Only as many entries as the field has places are compared; the unused ones are null
        // pointers and must not be turned into strings.
        for (int i = 0; i < slots.Count(); ++i) EXPECT_EQ(slots.At(i).position.cell->text, c.places[i]) << i;
        EXPECT_EQ(fields->GetText(CSheet::kSelectCurrent), c.readBack);
    }
}

TEST_F(CellProps, StaticTextReadsWithLineBreaks) {
    Select(CSheet::kSelectFocus, 0, 3);
    // The cell stores a backslash followed by the letter n, and the getter turns that pair into a
    // single carriage return.
    EXPECT_EQ(fields->GetText(CSheet::kSelectFocus), "a\rb");
    EXPECT_EQ(At(0, 3).text, "a\\nb");  // the cell itself keeps its text
    Select(CSheet::kSelectFocus, 2, 2);
    EXPECT_EQ(fields->GetText(CSheet::kSelectFocus), "");
    // A static cell cannot be written.
    Select(CSheet::kSelectFocus, 1, 3);
    CCellProps v;
    v.text = "x";
    // Even with the full mask the call is refused as a whole, and the text stays as loaded.
    EXPECT_FALSE(fields->SetCell(CSheet::kSelectFocus, v, kPropAll));
    EXPECT_EQ(At(1, 3).text, W("Текст"));
}

// Every property read through its getter, as an int.
struct Property {
    const char* name;
    unsigned mask;
    // The result says whether the cell could be read; the value comes back through the last
    // argument.
    std::function<bool(const CSheet&, int, int&)> get;
    // Fills in the value structure only; the sheet changes when SetCell is called with the
    // matching mask.
    std::function<void(CCellProps&, int)> put;
    int value;  // a value other than the fixture's
};

// The order of this table matters: the test of the read-only field lists its expected values by
// position.
std::vector<Property> Properties() {
    // Wraps a getter with the common signature into the form the table stores. The member pointer
    // is captured by value because the returned lambda outlives this call.
    auto flag = [](bool (CSheet::*g)(int, int&) const) {
        return [g](const CSheet& s, int sel, int& out) { return (s.*g)(sel, out); };
    };
    return {
        {"text colour", kPropTextColor, flag(&CSheet::GetTextColor), [](CCellProps& p, int v) { p.textColor = v; }, 37},
        {"fill colour", kPropFillColor, flag(&CSheet::GetFillColor), [](CCellProps& p, int v) { p.fillColor = v; }, 39},
        {"editable", kPropEditable, flag(&CSheet::GetEditable), [](CCellProps& p, int v) { p.editable = v; }, 0},
        {"strike-out", kPropStrikeOut, flag(&CSheet::GetStrikeOut), [](CCellProps& p, int v) { p.strikeOut = v; }, 1},
        {"underline", kPropUnderline, flag(&CSheet::GetUnderline), [](CCellProps& p, int v) { p.underline = v; }, 1},
        {"tag", kPropTag,
         [](const CSheet& s, int sel, int& out) {
             // The tag getter reports through an int32_t, so it gets its own wrapper with a local
             // variable instead of going through the shared helper.
             int32_t t = 0;
             bool ok = s.GetTag(sel, t);
             out = t;
             return ok;
         },
         [](CCellProps& p, int v) { p.tag = v; }, -123456},
        {"triangle", kPropTriangle, flag(&CSheet::GetTriangle), [](CCellProps& p, int v) { p.triangle = v; }, 1},
        {"digit grouping", kPropDigitGrouping, flag(&CSheet::GetDigitGrouping),
         [](CCellProps& p, int v) { p.digitGrouping = v; }, 1},
        {"bisection", kPropBisection, flag(&CSheet::GetBisection), [](CCellProps& p, int v) { p.bisection = v; }, 3},
    };
}

TEST_F(CellProps, EachMaskBitSetsItsPropertyAlone) {
    const auto props = Properties();
    for (const Property& p : props) {
        SCOPED_TRACE(p.name);
        // A new document for each property keeps the change made in one round from hiding a fault
        // in the next.
        LoadedDoc fresh;
        ASSERT_TRUE(LoadTemplate(DocumentFixture(), fresh));
        CSheet& s = fresh.Find("FIELDS")->sheet;
        s.focus = s.PositionAt(2, 0);  // BIS: a one-place editable field
        std::vector<int> before;
        for (const Property& q : props) {
            int v = -1;
            ASSERT_TRUE(q.get(s, CSheet::kSelectFocus, v));
            before.push_back(v);
        }
        CCellProps values;
        // These two are decoys: they differ from what is being tested, and the sheet may take them
        // only if their mask bit is set. They must be set before the next step, which for the
        // editable property replaces this 1 with 0.
        values.editable = 1;
        values.text = "changed";
        p.put(values, p.value);
        ASSERT_TRUE(s.SetCell(CSheet::kSelectFocus, values, p.mask));
        for (size_t i = 0; i < props.size(); ++i) {
            int v = -1;
            ASSERT_TRUE(props[i].get(s, CSheet::kSelectFocus, v));
            // The address identifies the property under test, which works because both loops use
            // the same vector by reference. In the fill colour round the second entry must read 39
            // and the other eight their earlier values.
            EXPECT_EQ(v, &props[i] == &p ? p.value : before[i]) << props[i].name;
        }
        EXPECT_EQ(s.GetText(CSheet::kSelectFocus), "7");  // text not in the mask
        std::string id;
        ASSERT_TRUE(s.GetIdentifier(CSheet::kSelectFocus, id));
        EXPECT_EQ(id, "BIS");
    }
}

TEST_F(CellProps, GettersRefuseStaticCellsAndReadDynamicOnes) {
    const auto props = Properties();
    Select(CSheet::kSelectCurrent, 1, 3);  // static
    for (const Property& p : props) {
        int v = 77;
        EXPECT_FALSE(p.get(*fields, CSheet::kSelectCurrent, v)) << p.name;
    }
    std::string id = "old";
    EXPECT_FALSE(fields->GetIdentifier(CSheet::kSelectCurrent, id));
    // The read-only field of the template: its colours, its flags and its identifier.
    Select(CSheet::kSelectCurrent, 2, 1);
    // In the order of Properties(): text colour 12, fill colour 4, then zero for editable and the
    // six others.
    const int expected[] = {12, 4, 0, 0, 0, 0, 0, 0, 0};
    for (size_t i = 0; i < props.size(); ++i) {
        int v = -1;
        ASSERT_TRUE(props[i].get(*fields, CSheet::kSelectCurrent, v)) << props[i].name;
        EXPECT_EQ(v, expected[i]) << props[i].name;
    }
    ASSERT_TRUE(fields->GetIdentifier(CSheet::kSelectCurrent, id));
    EXPECT_EQ(id, "RO");
    // A place after the first has no identifier of its own.
    Select(CSheet::kSelectCurrent, 0, 1);
    // The variable still holds "RO", so the empty result below shows that the getter overwrites it
    // and does not merely leave it alone.
    ASSERT_TRUE(fields->GetIdentifier(CSheet::kSelectCurrent, id));
    EXPECT_EQ(id, "");
}

TEST_F(CellProps, ColoursReachTheWholeField) {
    Select(CSheet::kSelectFocus, 0, 0);
    CCellProps v;
    v.fillColor = 10;
    v.textColor = 22;
    ASSERT_TRUE(fields->SetCell(CSheet::kSelectFocus, v, kPropFillColor | kPropTextColor));
    // The fill covers the places and the cell merged below the last one: six cells.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 5; ++c) {
            // Rows 0 and 1 by columns 0 to 2 make the six cells; each cell outside must still show
            // its template colour.
            const bool inside = r <= 1 && c <= 2;
            const int templateFill = At(r, c).templateFillColor;
            EXPECT_EQ(At(r, c).fillColor, inside ? 10 : templateFill) << r << "," << c;
        }
    // The text colour goes to the places only.
    for (int c = 0; c <= 2; ++c) EXPECT_EQ(At(0, c).textColor, 22) << c;
    // This merged cell took the fill above but not the text colour, since it is not a place
    // itself.
    EXPECT_EQ(At(1, 2).textColor, 0);
    // Colours outside the palette are refused and change nothing.
    for (unsigned mask : {unsigned(kPropFillColor), unsigned(kPropTextColor)})
        for (int bad : {-1, 40, 255}) {
            // Both colours are bad but only one mask bit is set, so each colour's range check is
            // proved separately. The property table has 39 accepted as a fill, and 40 is refused
            // here.
            CCellProps b;
            b.fillColor = b.textColor = bad;
            EXPECT_FALSE(fields->SetCell(CSheet::kSelectFocus, b, mask)) << mask << " " << bad;
        }
    // The values of the successful call above must survive six refused ones.
    EXPECT_EQ(At(0, 0).fillColor, 10);
    EXPECT_EQ(At(0, 0).textColor, 22);
}

TEST_F(CellProps, FirstPlaceTakesTheFlags) {
    Select(CSheet::kSelectFocus, 0, 0);
    CCellProps v;
    v.underline = v.strikeOut = v.triangle = v.digitGrouping = 1;
    v.bisection = 1;
    v.tag = 99;
    ASSERT_TRUE(fields->SetCell(CSheet::kSelectFocus, v,
                                kPropUnderline | kPropStrikeOut | kPropTriangle | kPropDigitGrouping | kPropBisection |
                                    kPropTag));
    EXPECT_TRUE(At(0, 0).IsUnderline() && At(0, 0).IsStrikeOut() && At(0, 0).HasTriangle() && At(0, 0).IsGrouped());
    EXPECT_EQ(At(0, 0).Bisection(), 1);
    EXPECT_EQ(At(0, 0).tag, 99);
    // The other places of the same field keep their defaults, so code that needs a flag or the tag
    // has to look at the first place.
    for (int c = 1; c <= 2; ++c) {
        EXPECT_FALSE(At(0, c).IsUnderline() || At(0, c).IsStrikeOut() || At(0, c).HasTriangle() || At(0, c).IsGrouped());
        EXPECT_EQ(At(0, c).Bisection(), 0);
        EXPECT_EQ(At(0, c).tag, 0);
    }
}

TEST_F(CellProps, ClearingEmptiesEveryDynamicCellAndKeepsTheCursor) {
    CCellProps v;
    // Three characters, so that each place of a three-place field holds a 9 before clearing; a
    // shorter text would leave places empty from the start.
    v.text = "999";
    v.bisection = 2;
    v.textColor = 37;
    for (auto [r, c] : {std::pair{0, 0}, {0, 4}, {2, 0}, {3, 2}}) {
        Select(CSheet::kSelectCurrent, r, c);
        ASSERT_TRUE(fields->SetCell(CSheet::kSelectCurrent, v, kPropText | kPropBisection | kPropTextColor));
    }
    // The cursor is put on a static cell, which clearing has no reason to visit, so a cursor that
    // was moved along and not restored would show up.
    Select(CSheet::kSelectCurrent, 1, 3);
    const CCellPos before = fields->current;
    fields->ClearDynamicCells();
    EXPECT_TRUE(fields->current == before);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 5; ++c) {
            const CCell& cell = At(r, c);
            // Static cells are left out here; their texts are checked after the loop.
            if (!cell.IsDynamic()) continue;
            SCOPED_TRACE(std::to_string(r) + "," + std::to_string(c));
            EXPECT_EQ(cell.text, "");
            EXPECT_EQ(cell.Bisection(), 0);
        }
    // Other properties and static texts stay.
    EXPECT_EQ(At(0, 0).textColor, 37);
    // Clearing resets text and bisection only, so the colour set before must remain.
    EXPECT_EQ(At(3, 2).textColor, 37);
    EXPECT_EQ(At(1, 3).text, W("Текст"));
    EXPECT_EQ(At(0, 3).text, "a\\nb");
}

}  // namespace

namespace {

// One row of 130 places joined by place dividers, none with a closing line.
std::string LongFieldTemplate() {
    std::string t = "</LONG/>\r\n0;0;0;0;0\r\n20\r\n";
    for (int c = 0; c < 130; ++c) t += c ? ";10" : "10";
    t += "\r\n";
    for (int c = 0; c < 130; ++c) {
        // The first and last cells differ from the inner ones because they have a neighbour on one
        // side only. Just the first cell carries the name LONG.
        const char* sides = c == 0 ? "006200000000" : c == 129 ? "620000000000" : "626200000000";
        t += std::string("0050000000;") + sides + (c == 0 ? ";11;LONG" : ";11;") + "\r\n0;10;\r\n";
    }
    return t + "</end/>\r\n";
}

TEST(CellPropsLongField, KeepsTheFirst128PlacesAndLists16) {
    TempFolder dir("longfield");
    const std::string path = dir.Path() + "/long.txt";
    // The temporary stream is destroyed at the end of this statement, which writes out and closes
    // the file before it is loaded. Binary mode keeps the line ends as they were built.
    std::ofstream(path, std::ios::binary) << LongFieldTemplate();
    LoadedDoc doc;
    ASSERT_TRUE(LoadTemplate(path, doc)) << doc.error;
    CSheet& sheet = doc.sheets[0]->sheet;
    sheet.focus = sheet.PositionAt(0, 0);
    CSlotTable slots;
    ASSERT_TRUE(sheet.GetCharacterPlaces(CSheet::kSelectFocus, true, slots));
    // The row has 130 places, so the last two, columns 128 and 129, fall outside the table.
    EXPECT_EQ(slots.Count(), 128);
    const std::string listed = slots.ListUnjoinedPlaces();
    // One count byte, at most 16 indexes and the closing zero byte, 18 in all, although far more
    // places lack a closing line.
    ASSERT_EQ(listed.size(), 1u + 16u + 1u);
    // Where char is signed 128 would read as -128, hence the cast.
    EXPECT_EQ(static_cast<unsigned char>(listed[0]), 128);
    for (int i = 1; i <= 16; ++i) EXPECT_EQ(listed[size_t(i)], char(i));
    // A text longer than the places: the first 128 characters.
    sheet.CellAt(0, 128)->text = "x";
    CCellProps v;
    v.text = std::string(200, '7');
    // Of 200 characters 128 are stored, the last in column 127. The marker placed in column 128
    // beforehand reveals a write past the table.
    ASSERT_TRUE(sheet.SetCell(CSheet::kSelectFocus, v, kPropText));
    EXPECT_EQ(sheet.GetText(CSheet::kSelectFocus), std::string(128, '7'));
    EXPECT_EQ(sheet.CellAt(0, 127)->text, "7");
    EXPECT_EQ(sheet.CellAt(0, 128)->text, "x");  // beyond the table: untouched
}

}  // namespace
