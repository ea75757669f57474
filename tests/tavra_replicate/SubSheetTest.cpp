// Sub-sheets of a loaded sheet: which rows a chosen sub-sheet puts into the
// body, their identifiers, heights and lines, and the refusals.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "TestUtil.h"
#include "controls/tavra/layout/SubSheetSet.h"
#include "tavra_focus/SheetLoad.h"

namespace {

constexpr const char* kLines = "101010100000";  // a line of style 1 on every side
constexpr const char* kNone = "000000000000";

std::string Cell(const std::string& sides, const std::string& flags, const std::string& id, const std::string& text,
                 bool merge = false, int repeat = 1) {
    std::string p = std::string(merge ? "0051000000;" : "0050000000;") + sides + ";" + flags + ";" + id;
    if (repeat > 1) p = "x" + std::to_string(repeat) + "}" + p;
    return p + "\r\n0;10;" + text + "\r\n";
}

// Two columns: a header row of 30 points, a repeated band of one 20-point row
// whose first cell is T#1#1#0#N, a body space of the given height (in rows of
// the given heights), a footer row of 20.
std::string OneBandTemplate(const std::vector<double>& space, const std::string& bandSides = kLines,
                            bool merge = false) {
    std::string t = "</R/>\r\n0;0;0;0;0\r\n30;20;";
    for (double h : space) t += std::to_string(h) + ";";
    t += "20\r\n40;40\r\n";
    t += "</ld1/>\r\n" + Cell(kNone, "00", "", "head", false, 2);
    t += "</ld2/>\r\n</ld9/>\r\n" + Cell(bandSides, "11", "T#1#1#0#N", "", merge) + Cell(bandSides, "00", "", "text", merge);
    t += "</ld3/>\r\n" + Cell(kNone, "00", "", "", false, 2 * int(space.size()));
    t += "</ld4/>\r\n" + Cell(kLines, "00", "", "foot", false, 2);
    return t + "</end/>\r\n";
}

std::string OneBandTemplate(double space, const std::string& bandSides = kLines, bool merge = false) {
    return OneBandTemplate(std::vector<double>{space}, bandSides, merge);
}

struct Row {
    double size;
    std::string id;  // identifier of the first cell
    bool operator==(const Row&) const = default;
};

std::vector<Row> Rows(const CSheet& sheet) {
    std::vector<Row> rows;
    for (CAxisList* r = sheet.Rows()->First(); r; r = r->next) rows.push_back({r->size, r->firstCell->identifier});
    return rows;
}

void PrintTo(const Row& r, std::ostream* os) { *os << "{" << r.size << ", \"" << r.id << "\"}"; }

class TavraReplicateSubSheets : public ::testing::Test {
protected:
    CSheet& Load(const std::string& text) {
        holder = tmp.Load(text);
        if (!holder) throw std::runtime_error("template not loaded");
        return holder->sheet;
    }
    TempTemplate tmp;
    std::unique_ptr<SheetHolder> holder;
};

TEST_F(TavraReplicateSubSheets, RepetitionsFillerRowsAndNumbering) {
    struct Case {
        const char* name;
        int count;  // 0: never set
        int subSheet;
        std::vector<Row> rows;
    };
    const Case cases[] = {
        {.name = "count never set: identifiers stay as they are",
         .count = 0,
         .subSheet = 0,
         .rows = {{30, ""}, {20, "T#1#1#0#N"}, {12.75, ""}, {12.75, ""}, {12.75, ""}, {11.75, ""}, {20, ""}}},
        {.name = "30 points left: two filler rows of 12.75 and one of 4.5",
         .count = 2,
         .subSheet = 0,
         .rows = {{30, ""}, {20, "T#1#1#1#N"}, {20, "T#1#1#2#N"}, {12.75, ""}, {12.75, ""}, {4.5, ""}, {20, ""}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CSheet& sheet = Load(OneBandTemplate(50));
        ASSERT_TRUE(sheet.subSheets);
        EXPECT_DOUBLE_EQ(sheet.height, 30 + 70 + 20);
        if (c.count) {
            ASSERT_TRUE(sheet.subSheets->SetRepeatCount("T#1#1#0#N", c.count));
        }
        std::string error;
        ASSERT_TRUE(sheet.subSheets->ActivateSubSheet(c.subSheet, error)) << error;
        EXPECT_EQ(Rows(sheet), c.rows);
        EXPECT_EQ(sheet.subSheets->ActiveSubSheet(), c.subSheet);
    }
}

TEST_F(TavraReplicateSubSheets, BrokenBandStretchesItsRepetitions) {
    // Body 100: repetitions 0..3 fill 80 points; 5 points (100 - 80 - 0.75 * 20)
    // are shared out in steps of 1.5, the rest goes to filler rows.
    CSheet& sheet = Load(OneBandTemplate(80));
    ASSERT_TRUE(sheet.subSheets->SetRepeatCount("T#1#1#0#N", 10));
    EXPECT_EQ(sheet.subSheets->SubSheetCount(), 3);
    std::string error;
    ASSERT_TRUE(sheet.subSheets->ActivateSubSheet(0, error));
    std::vector<Row> want = {{30, ""},           {21.5, "T#1#1#1#N"}, {21.5, "T#1#1#2#N"}, {21.5, "T#1#1#3#N"},
                             {20.5, "T#1#1#4#N"}, {12.75, ""},        {2.25, ""},          {20, ""}};
    EXPECT_EQ(Rows(sheet), want);

    // The last sub-sheet ends the band: no stretching.
    ASSERT_TRUE(sheet.subSheets->ActivateSubSheet(2, error));
    want = {{30, ""}, {20, "T#1#1#9#N"}, {20, "T#1#1#10#N"}, {12.75, ""}, {12.75, ""}, {12.75, ""}, {12.75, ""},
            {9, ""},  {20, ""}};
    EXPECT_EQ(Rows(sheet), want);

    // Back to the first: the same rows again, reused from the pool.
    ASSERT_TRUE(sheet.subSheets->ActivateSubSheet(0, error));
    EXPECT_EQ(Rows(sheet).size(), 8u);
    EXPECT_EQ(Rows(sheet)[4], (Row{20.5, "T#1#1#4#N"}));
}

// A high body is filled with thousands of filler rows, and an activation puts
// back into the pool every row the one before placed: the work of placing them
// (counted as items renumbered) grows with the rows placed, whichever
// sub-sheet came before.
TEST_F(TavraReplicateSubSheets, ActivationWorkGrowsWithTheRowsPlaced) {
    CSheet& sheet = Load(OneBandTemplate(62480));
    ASSERT_TRUE(sheet.subSheets);
    std::string error;
    for (int activation = 0; activation < 3; ++activation) {
        SCOPED_TRACE(activation);
        const long long before = CAxisSizes::RenumberedItems();
        ASSERT_TRUE(sheet.subSheets->ActivateSubSheet(0, error)) << error;
        const long long renumbered = CAxisSizes::RenumberedItems() - before;
        const int placed = sheet.Rows()->Count() - 2;  // all but the header and footer rows
        EXPECT_EQ(placed, 1 + 4901);                   // the band's row, then 4,900 filler rows of 12.75 and one of 5
        EXPECT_LE(renumbered, 3LL * placed);
    }
}

// Row sizes reach 100,000 points, but a body is laid out at most 127,500
// points high (10,000 filler rows): five body-space rows of 100,000 points
// make a sheet of that height, not one of 39,000 filler rows.
TEST_F(TavraReplicateSubSheets, BodyIsLaidOutAtMostItsBoundHigh) {
    CSheet& sheet = Load(OneBandTemplate({100000, 100000, 100000, 100000, 100000}));
    ASSERT_TRUE(sheet.subSheets);
    EXPECT_DOUBLE_EQ(sheet.subSheets->BodyHeight(), CReplicatedLayout::kMaxBodyHeight);
    EXPECT_DOUBLE_EQ(sheet.height, 30 + 127500 + 20);
    std::string error;
    ASSERT_TRUE(sheet.subSheets->ActivateSubSheet(0, error)) << error;
    double body = 0;
    int rows = 0;
    for (CAxisList* r = sheet.subSheets->BodyStart(); r && r != sheet.subSheets->FooterStart(); r = r->next) {
        body += r->size;
        ++rows;
    }
    EXPECT_NEAR(body, 127500, 1e-6);
    EXPECT_EQ(rows, 1 + 9999);  // the band's row, 9,998 filler rows of 12.75 and one of 5.5
    EXPECT_DOUBLE_EQ(sheet.Rows()->Last()->prev->size, 5.5);
}

TEST_F(TavraReplicateSubSheets, RefusalsLeaveTheRowsAsTheyWere) {
    CSheet& sheet = Load(OneBandTemplate(50));
    ASSERT_TRUE(sheet.subSheets->SetRepeatCount("T#1#1#5#N", 2));
    std::string error;
    ASSERT_TRUE(sheet.subSheets->ActivateSubSheet(0, error));
    const std::vector<Row> before = Rows(sheet);
    for (int index : {1, 7, -1}) {
        SCOPED_TRACE(index);
        error.clear();
        EXPECT_FALSE(sheet.subSheets->ActivateSubSheet(index, error));
        EXPECT_EQ(error, W("Номер подлиста не существует"));
        EXPECT_EQ(Rows(sheet), before);
    }
    EXPECT_FALSE(sheet.subSheets->SetRepeatCount("nothing", 2));
    EXPECT_FALSE(sheet.subSheets->SetRepeatCount("T#1#1#0#N", 0));
}

TEST_F(TavraReplicateSubSheets, SheetWithoutBodySpaceHasOneSubSheetAndRefuses) {
    CSheet& sheet = Load("</P/>\r\n0;0;0;0;0\r\n20;20\r\n40\r\n" + Cell(kNone, "11", "A", "") + "</end/>\r\n");
    EXPECT_FALSE(sheet.subSheets);
    EXPECT_EQ(sheet.GetSubSheetCount(), 1);
    EXPECT_EQ(sheet.GetActiveSubSheet(), 0);
    int index = -1;
    EXPECT_FALSE(sheet.GetSubSheetForRow("A", 0, index));
}

TEST_F(TavraReplicateSubSheets, SheetAsksItsLayout) {
    CSheet& sheet = Load(OneBandTemplate(80));
    ASSERT_TRUE(sheet.subSheets->SetRepeatCount("T#1#1#0#N", 10));
    EXPECT_EQ(sheet.GetSubSheetCount(), 3);
    EXPECT_EQ(sheet.GetActiveSubSheet(), -1);
    int index = -1;
    EXPECT_TRUE(sheet.GetSubSheetForRow("T#1#1#77#N", 5, index));
    EXPECT_EQ(index, 1);
    EXPECT_TRUE(sheet.GetSubSheetForRow("T#1#1#0#N", 9, index));
    EXPECT_EQ(index, 2);
    int count = 0;
    EXPECT_TRUE(sheet.subSheets->GetRepeatCount("T#1#1#3#N", count));
    EXPECT_EQ(count, 10);
}

TEST_F(TavraReplicateSubSheets, ReplicationDividersBetweenMergedRepetitions) {
    // Merged band cells without lines: where two repetitions meet, the upper
    // row's bottom side gets the replication divider.
    CSheet& sheet = Load(OneBandTemplate(50, kNone, true));
    ASSERT_TRUE(sheet.subSheets->SetRepeatCount("T#1#1#0#N", 2));
    std::string error;
    ASSERT_TRUE(sheet.subSheets->ActivateSubSheet(0, error));
    const CCell* first = sheet.Rows()->ItemAt(1)->firstCell;
    const CCell* second = sheet.Rows()->ItemAt(2)->firstCell;
    EXPECT_EQ(first->identifier, "T#1#1#1#N");
    EXPECT_EQ(first->LineStyle(kSideBottom), kLineReplicationDivider);
    EXPECT_EQ(second->LineStyle(kSideTop), kLineNone);
}

TEST_F(TavraReplicateSubSheets, CopyCellFormatReachesThePlacedRows) {
    CSheet& sheet = Load(OneBandTemplate(50));
    ASSERT_TRUE(sheet.subSheets->SetRepeatCount("T#1#1#0#N", 2));
    CCell source;
    source.fontSize = 14;
    source.fillColor = 3;
    source.text = "not copied";
    source.tag = 9;
    EXPECT_TRUE(sheet.subSheets->CopyCellFormat("T#1#1#2#N", &source, 1, 1));
    EXPECT_FALSE(sheet.subSheets->CopyCellFormat("nothing", &source, 1, 1));
    std::string error;
    ASSERT_TRUE(sheet.subSheets->ActivateSubSheet(0, error));
    for (int r : {1, 2}) {
        const CCell* c = sheet.Rows()->ItemAt(r)->firstCell;
        EXPECT_EQ(c->fontSize, 14);
        EXPECT_EQ(c->fillColor, 3);
        EXPECT_EQ(c->tag, 9);
        EXPECT_TRUE(c->text.empty());
        EXPECT_EQ(c->LineStyle(kSideLeft), 1);  // sides stay
    }
}

// Header and footer columns: the repetitions are written into the body band's
// cells of the sheet's own rows.
TEST_F(TavraReplicateSubSheets, SeveralColumnBands) {
    std::string t = "</C/>\r\n0;0;0;0;0\r\n20;20;20;20;20;20;20\r\n30;40;40;30\r\n";
    t += "</ld1/>\r\n</cd1/>\r\n" + Cell(kNone, "00", "", "h") + "</cd2/>\r\n" + Cell(kNone, "00", "", "", false, 2) +
         "</cd3/>\r\n" + Cell(kNone, "00", "", "");
    t += "</ld2/>\r\n</ld9/>\r\n" + Cell(kNone, "00", "", "left") + Cell(kLines, "11", "B#1#1#0#V", "") +
         Cell(kLines, "00", "", "t") + Cell(kNone, "00", "", "right");
    t += "</ld3/>\r\n" + Cell(kNone, "00", "", "", false, 16);
    t += "</ld4/>\r\n" + Cell(kNone, "00", "", "f", false, 4) + "</end/>\r\n";
    CSheet& sheet = Load(t);
    ASSERT_TRUE(sheet.subSheets);
    ASSERT_EQ(sheet.columnBands.Count(), 3);
    EXPECT_EQ(sheet.subSheets->FirstBodyColumn(), 1);
    EXPECT_EQ(sheet.subSheets->BodyColumnCount(), 2);
    EXPECT_DOUBLE_EQ(sheet.subSheets->BodyHeight(), 100);
    ASSERT_TRUE(sheet.subSheets->SetRepeatCount("B#1#1#0#V", 3));
    EXPECT_EQ(sheet.subSheets->SubSheetCount(), 1);
    std::string error;
    ASSERT_TRUE(sheet.subSheets->ActivateSubSheet(0, error)) << error;
    EXPECT_EQ(sheet.Rows()->Count(), 7);
    const std::vector<std::string> ids = {"", "B#1#1#1#V", "B#1#1#2#V", "B#1#1#3#V", "", "", ""};
    for (int r = 0; r < 7; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(sheet.CellAt(r, 1)->identifier, ids[size_t(r)]);
        EXPECT_EQ(sheet.Rows()->ItemAt(r)->size, 20);
    }
    EXPECT_EQ(sheet.CellAt(2, 2)->text, "t");
    EXPECT_EQ(sheet.CellAt(4, 2)->text, "");
    EXPECT_EQ(sheet.CellAt(1, 0)->text, "left");   // header column untouched
    EXPECT_EQ(sheet.CellAt(1, 3)->text, "right");  // footer column untouched
}

// A band broken off before its end takes the spare body rows: blank copies of
// its last template row (no texts, no bottom line) before that row.
TEST_F(TavraReplicateSubSheets, SeveralColumnBandsShareSpareRows) {
    std::string t = "</C/>\r\n0;0;0;0;0\r\n20;20;20;20;20;20;20\r\n30;40;40;30\r\n";
    t += "</ld1/>\r\n</cd1/>\r\n" + Cell(kNone, "00", "", "h") + "</cd2/>\r\n" + Cell(kNone, "00", "", "", false, 2) +
         "</cd3/>\r\n" + Cell(kNone, "00", "", "");
    t += "</ld2/>\r\n</ld9/>\r\n" + Cell(kNone, "00", "", "") + Cell(kNone, "11", "B#1#1#0#V", "a") +
         Cell(kNone, "00", "", "a") + Cell(kNone, "00", "", "");
    t += Cell(kNone, "00", "", "") + Cell(kLines, "00", "", "b", false, 2) + Cell(kNone, "00", "", "");
    t += "</ld3/>\r\n" + Cell(kNone, "00", "", "", false, 12);
    t += "</ld4/>\r\n" + Cell(kNone, "00", "", "f", false, 4) + "</end/>\r\n";
    CSheet& sheet = Load(t);
    ASSERT_TRUE(sheet.subSheets);
    ASSERT_TRUE(sheet.subSheets->SetRepeatCount("B#1#1#0#V", 5));
    std::string error;
    ASSERT_TRUE(sheet.subSheets->ActivateSubSheet(0, error)) << error;
    struct Case {
        int row;
        std::string id, text;
        int bottom;  // line style under the body cell
    };
    const Case cases[] = {
        {1, "B#1#1#1#V", "a", 0},
        {2, "", "", 0},   // blank copy of the band's last row
        {3, "", "b", 1},  // the last row itself
        {4, "", "", 0},   // cleared: left after the last entry
        {5, "", "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        const CCell* cell = sheet.CellAt(c.row, 1);
        EXPECT_EQ(cell->identifier, c.id);
        EXPECT_EQ(cell->text, c.text);
        EXPECT_EQ(sheet.CellAt(c.row, 2)->LineStyle(kSideBottom), c.bottom);
        EXPECT_EQ(sheet.Rows()->ItemAt(c.row)->size, 20);
    }
}

// Every sub-sheet activated in turn: how often each repetition of the band
// whose identifiers are "<prefix><n>#..." is shown in the body band's first
// column (index n - 1).
std::vector<int> RepetitionsShown(CSheet& sheet, const std::string& prefix, int count) {
    std::vector<int> shown(size_t(count), 0);
    const int column = sheet.subSheets->FirstBodyColumn();
    for (int s = 0; s < sheet.GetSubSheetCount(); ++s) {
        std::string error;
        EXPECT_TRUE(sheet.subSheets->ActivateSubSheet(s, error)) << s << ": " << error;
        for (CAxisList* r = sheet.Rows()->First(); r; r = r->next) {
            const std::string& id = r->CellAt(column)->identifier;
            if (id.rfind(prefix, 0) != 0) continue;
            int n = std::atoi(id.c_str() + prefix.size());
            if (n >= 1 && n <= count) ++shown[size_t(n - 1)];
        }
    }
    return shown;
}

struct BodyRow {
    int row;
    std::string id, text;
    int bottom;  // line style under the body cell
};

void ExpectBodyRows(const CSheet& sheet, const std::vector<BodyRow>& rows) {
    for (const auto& c : rows) {
        SCOPED_TRACE(c.row);
        const CCell* cell = sheet.CellAt(c.row, 1);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->identifier, c.id);
        EXPECT_EQ(U(cell->text), c.text);
        EXPECT_EQ(cell->LineStyle(kSideBottom), c.bottom);
    }
}

// The bands fixture (header, body and footer columns; a fixed band, a parent,
// a repeated band of two rows, a child, a fixed band, the body space): the
// first sub-sheet shows one repetition after the fixed band, and the spare body
// rows are counted from the body's first row, so the parent and the
// repetition take one blank row each and the band's last row ends the body
// one row above the fixed band's place.
TEST_F(TavraReplicateSubSheets, SeveralColumnBandsSpareRowsCountFromTheBodyStart) {
    auto holder = LoadSheet(FocusData("bands.txt"));
    ASSERT_TRUE(holder);
    CSheet& sheet = holder->sheet;
    ASSERT_TRUE(sheet.subSheets);
    ASSERT_TRUE(sheet.subSheets->SetRepeatCount("R#1#1#0#A", 30));
    std::string error;
    ASSERT_TRUE(sheet.subSheets->ActivateSubSheet(0, error)) << error;
    ExpectBodyRows(sheet, {
                              {1, "", "fixed", 1},
                              {2, "", "", 0},  // blank copy of the parent row
                              {3, "", "parent", 1},
                              {4, "R#1#1#1#A", "", 1},
                              {5, "", "", 0},  // blank copy of the band's last row
                              {6, "", "", 1},  // the band's last row
                              {7, "", "", 0},  // cleared
                          });
    const std::vector<int> shown = RepetitionsShown(sheet, "R#1#1#", 30);
    EXPECT_EQ(shown, std::vector<int>(30, 1));
    // Only the body band's cells are numbered: the header and footer columns
    // of the band's own row keep the template's identifier.
    ASSERT_TRUE(sheet.subSheets->ActivateSubSheet(1, error)) << error;
    EXPECT_EQ(sheet.CellAt(3, 1)->identifier, "R#1#1#2#A");
    EXPECT_EQ(sheet.CellAt(3, 0)->identifier, "R#1#1#0#A");
    EXPECT_EQ(sheet.CellAt(3, 3)->identifier, "R#1#1#0#A");
}

// A fixed band of three rows before repetitions of two: counted from the body
// start alone, the spare rows would push the last repetition's rows past the
// footer; they are capped so that every repetition keeps all its rows.
TEST_F(TavraReplicateSubSheets, SeveralColumnBandsTallFixedBandLosesNoRepetition) {
    std::string t = "</C/>\r\n0;0;0;0;0\r\n20;20;20;20;20;20;20;20;20;20;20\r\n30;40;40;30\r\n";
    t += "</ld1/>\r\n</cd1/>\r\n" + Cell(kNone, "00", "", "h") + "</cd2/>\r\n" + Cell(kNone, "00", "", "", false, 2) +
         "</cd3/>\r\n" + Cell(kNone, "00", "", "");
    t += "</ld2/>\r\n</ld8/>\r\n";
    for (int r = 0; r < 3; ++r)
        t += Cell(kNone, "00", "", "") + Cell(kLines, "00", "", "fixed", false, 2) + Cell(kNone, "00", "", "");
    t += "</ld9/>\r\n" + Cell(kNone, "00", "", "") + Cell(kLines, "11", "B#1#1#0#V", "a") +
         Cell(kLines, "00", "", "a") + Cell(kNone, "00", "", "");
    t += Cell(kNone, "00", "", "") + Cell(kLines, "00", "", "b", false, 2) + Cell(kNone, "00", "", "");
    t += "</ld3/>\r\n" + Cell(kNone, "00", "", "", false, 16);
    t += "</ld4/>\r\n" + Cell(kNone, "00", "", "f", false, 4) + "</end/>\r\n";
    CSheet& sheet = Load(t);
    ASSERT_TRUE(sheet.subSheets);
    ASSERT_TRUE(sheet.subSheets->SetRepeatCount("B#1#1#0#V", 10));
    std::string error;
    ASSERT_TRUE(sheet.subSheets->ActivateSubSheet(0, error)) << error;
    // The fixed band, then two repetitions with one blank row each.
    ExpectBodyRows(sheet, {
                              {3, "", "fixed", 1},
                              {4, "B#1#1#1#V", "a", 1},
                              {5, "", "", 0},
                              {6, "", "b", 1},
                              {7, "B#1#1#2#V", "a", 1},
                              {8, "", "", 0},
                              {9, "", "b", 1},
                          });
    EXPECT_EQ(U(sheet.CellAt(10, 1)->text), "f");
    const std::vector<int> shown = RepetitionsShown(sheet, "B#1#1#", 10);
    EXPECT_EQ(shown, std::vector<int>(10, 1));
}

}  // namespace

namespace {

// The project's report fixture: a two-row header, a band of two 15-point rows
// whose cells are T#1#1#0#N, ...NAME, ...QTY, ...SUM, a body space of 500 points
// and a footer row: 16 repetitions fit the body of 530 points.
TEST(TavraReplicateFixture, ReportWithAHundredRows) {
    auto holder = LoadSheet(FocusData("replicated.txt"));
    ASSERT_TRUE(holder);
    CSheet& sheet = holder->sheet;
    ASSERT_TRUE(sheet.subSheets);
    EXPECT_DOUBLE_EQ(sheet.subSheets->BodyHeight(), 530);
    ASSERT_TRUE(sheet.subSheets->SetRepeatCount("T#1#1#0#SUM", 100));
    EXPECT_EQ(sheet.GetSubSheetCount(), 7);
    struct Case {
        int repetition, subSheet;
    };
    for (const Case c : {Case{0, 0}, Case{15, 0}, Case{16, 1}, Case{95, 5}, Case{96, 6}, Case{99, 6}}) {
        SCOPED_TRACE(c.repetition);
        int index = -1;
        EXPECT_TRUE(sheet.GetSubSheetForRow("T#1#1#1#QTY", c.repetition, index));
        EXPECT_EQ(index, c.subSheet);
    }

    std::string error;
    ASSERT_TRUE(sheet.subSheets->ActivateSubSheet(1, error)) << error;
    // Header rows, 16 repetitions of two rows, filler rows, the footer.
    CAxisList* row = sheet.Rows()->First();
    ASSERT_EQ(sheet.subSheets->BodyStart(), sheet.Rows()->ItemAt(2));
    double body = 0;
    int placed = 0;
    for (CAxisList* r = sheet.subSheets->BodyStart(); r && r != sheet.subSheets->FooterStart(); r = r->next) {
        body += r->size;
        if (!r->firstCell->identifier.empty()) {
            EXPECT_EQ(r->firstCell->identifier, "T#1#1#" + std::to_string(17 + placed) + "#N");
            EXPECT_EQ(r->CellAt(3)->identifier, "T#1#1#" + std::to_string(17 + placed) + "#SUM");
            ++placed;
        }
    }
    EXPECT_EQ(placed, 16);
    EXPECT_NEAR(body, 530, 1e-9);
    EXPECT_EQ(row->size, 30);
    EXPECT_EQ(sheet.Rows()->Last()->CellAt(1)->identifier, "TOTAL");
}

}  // namespace

namespace {

class TavraReplicateSheet : public ::testing::Test {
protected:
    TempTemplate tmp;
};

// Switching the active sub-sheet through the sheet: positions stay at their
// indexes (clamped to the new row count), every reference points into the
// sheet's rows and the scale is applied again.
TEST_F(TavraReplicateSheet, SetActiveSubSheetKeepsPositionsByIndex) {
    auto holder = tmp.Load(OneBandTemplate(80));
    ASSERT_TRUE(holder);
    CSheet& sheet = holder->sheet;
    ASSERT_TRUE(sheet.subSheets->SetRepeatCount("T#1#1#0#N", 10));
    std::string error;
    ASSERT_TRUE(sheet.SetActiveSubSheet(2, 100, nullptr, error)) << U(error);
    EXPECT_EQ(sheet.GetActiveSubSheet(), 2);
    ASSERT_EQ(sheet.rowCount, 9);
    sheet.focus = sheet.PositionAt(8, 1);
    sheet.leftTop = sheet.PositionAt(6, 0);
    sheet.current = sheet.PositionAt(2, 1);

    ASSERT_TRUE(sheet.SetActiveSubSheet(0, 100, nullptr, error)) << U(error);
    EXPECT_EQ(sheet.GetActiveSubSheet(), 0);
    ASSERT_EQ(sheet.rowCount, 8);
    EXPECT_EQ(sheet.lastRow, sheet.Rows()->ItemAt(7));
    EXPECT_EQ(sheet.focus.row, sheet.Rows()->ItemAt(7));  // clamped to the last row
    EXPECT_EQ(sheet.focus.cell, sheet.CellAt(7, 1));
    EXPECT_EQ(sheet.leftTop.row, sheet.Rows()->ItemAt(6));
    EXPECT_EQ(sheet.current.cell, sheet.CellAt(2, 1));
    EXPECT_EQ(sheet.current.cell->identifier, "");
    EXPECT_EQ(sheet.CellAt(2, 0)->identifier, "T#1#1#2#N");
    EXPECT_EQ(sheet.BodyStartRow(), sheet.Rows()->ItemAt(1));
    EXPECT_EQ(sheet.scale, 100);
    EXPECT_EQ(sheet.lastVisibleRow, sheet.Rows()->ItemAt(7));
    EXPECT_GT(sheet.Rows()->ItemAt(1)->pixelSize, 0);

    EXPECT_FALSE(sheet.SetActiveSubSheet(3, 100, nullptr, error));
    EXPECT_EQ(error, W("Номер подлиста не существует"));
    EXPECT_EQ(sheet.GetActiveSubSheet(), 0);
    EXPECT_EQ(sheet.rowCount, 8);

    // Building again keeps the set (and the rows its pool owns).
    CSubSheetSet* set = sheet.subSheets.get();
    sheet.BuildSubSheets();
    EXPECT_EQ(sheet.subSheets.get(), set);
    EXPECT_EQ(sheet.GetSubSheetCount(), 3);
}

TEST_F(TavraReplicateSheet, SheetWithoutBodySpaceRefusesToActivate) {
    auto holder = tmp.Load("</P/>\r\n0;0;0;0;0\r\n20;20\r\n40\r\n</end/>\r\n");
    ASSERT_TRUE(holder);
    std::string error;
    EXPECT_FALSE(holder->sheet.SetActiveSubSheet(0, 100, nullptr, error));
    EXPECT_EQ(error, W("Нельзя установить активный подлист"));
    EXPECT_EQ(holder->sheet.rowCount, 2);
}

}  // namespace
