// Replicated-row layout: how repetitions are distributed over sub-sheets.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "GridFixture.h"
#include "controls/tavra/layout/ReplicatedLayout.h"

namespace {

using Sheet = std::vector<std::pair<std::string, int>>;  // (band identifier, repetition) per entry

// Identifier of the band an entry comes from ("-" for a band without one).
std::string Name(const CReplicator* r) {
    // Searches row by row and returns the first identifier found. GridFixture puts it in the first
    // cell of a band's first row, so the search normally ends at once.
    for (CAxisList* row = r->TemplateRows().First(); row; row = row->next)
        for (CCell* c = row->firstCell; c; c = c->next)
            if (!c->identifier.empty()) return c->identifier;
    return "-";
}

// Reads the entries of the sub-sheet selected last, so SelectSubSheet has to come first. Bands
// that are not repeated appear with repetition 0.
Sheet Entries(const CReplicatedLayout& layout) {
    Sheet s;
    const CSubSheetEntries& e = layout.Splitter().Entries();
    for (int i = 0; i < e.Count(); ++i) s.emplace_back(Name(e.At(i).replicator), e.At(i).repetition);
    return s;
}

// Every sub-sheet in turn, selected one by one.
std::vector<Sheet> AllSubSheets(CReplicatedLayout& layout) {
    // Stops at the first number SelectSubSheet refuses and does not ask CountSubSheets, so the
    // tests can check the two against each other.
    std::vector<Sheet> all;
    for (int n = 0; layout.SelectSubSheet(n); ++n) all.push_back(Entries(layout));
    return all;
}

TEST(TavraReplicateLayout, KeepsTheLastTwoRepetitionsTogether) {
    // Body 300 points (100 of the band + 200 of body space), a band of 100 points repeated 5 times.
    GridFixture g({{-2, {20}}, {1, {100}, "R"}, {-1, {200}}, {-3, {20}}});
    // The bands of kind -2 and -3, 20 points each, do not count towards the body height.
    CReplicatedLayout layout(g.rowBands, g.columnBands, g.pageRanges, 0);
    EXPECT_DOUBLE_EQ(layout.BodyHeight(), 300);
    ASSERT_TRUE(layout.SetRepeatCount("R", 5));
    EXPECT_EQ(layout.CountSubSheets(), 2);
    // Three repetitions would fill the first body exactly, but that would leave R3 and R4 for the
    // second. R2 is not the last one, so it needs room for itself and R3: 200 + 200 is more than
    // 300, and it moves on. On the second sub-sheet R4 is the last and needs just its own 100,
    // which fills the body.
    std::vector<Sheet> want = {{{"R", 0}, {"R", 1}}, {{"R", 2}, {"R", 3}, {"R", 4}}};
    EXPECT_EQ(AllSubSheets(layout), want);
    EXPECT_FALSE(layout.SelectSubSheet(2));
}

TEST(TavraReplicateLayout, FixedBands) {
    struct Case {
        const char* name;
        double last;                 // height of the fixed band after two repetitions of 100
        std::vector<Sheet> sheets;
    };
    const Case cases[] = {
        {.name = "exactly fills the rest: shown, ends the sub-sheet",
         .last = 100,
         .sheets = {{{"R", 0}, {"R", 1}, {"F", 0}}, {{"G", 0}}}},
        // The band is not lost: it opens the next sub-sheet.
        {.name = "a little too high: moves to the next sub-sheet",
         .last = 100.5,
         .sheets = {{{"R", 0}, {"R", 1}}, {{"F", 0}, {"G", 0}}}},
        {.name = "fits with room to spare",
         .last = 50,
         .sheets = {{{"R", 0}, {"R", 1}, {"F", 0}, {"G", 0}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Body = 100 + last + 10 + space, so that it is 300 in every case.
        GridFixture g({{-2, {20}}, {1, {100}, "R"}, {0, {c.last}, "F"}, {0, {10}, "G"},
                       {-1, {300 - 110 - c.last}}, {-3, {20}}});
        CReplicatedLayout layout(g.rowBands, g.columnBands, g.pageRanges, 0);
        ASSERT_DOUBLE_EQ(layout.BodyHeight(), 300);
        ASSERT_TRUE(layout.SetRepeatCount("R", 2));
        EXPECT_EQ(AllSubSheets(layout), c.sheets);
        EXPECT_EQ(layout.CountSubSheets(), int(c.sheets.size()));
    }
}

TEST(TavraReplicateLayout, PageRangeStartsANewSubSheet) {
    // The newPage flag of B closes a page range before it. Both bands of 50 points would otherwise
    // fit on one sub-sheet beside the 300 points of body space.
    GridFixture g({{-2, {20}}, {0, {50}, "A"}, {0, {50}, "B", true}, {-1, {300}}, {-3, {20}}});
    CReplicatedLayout layout(g.rowBands, g.columnBands, g.pageRanges, 0);
    ASSERT_EQ(layout.GroupCount(), 2);
    std::vector<Sheet> want = {{{"A", 0}}, {{"B", 0}}};
    EXPECT_EQ(AllSubSheets(layout), want);
    EXPECT_EQ(layout.CountSubSheets(), 2);
}

TEST(TavraReplicateLayout, ParentOnEverySubSheetAndChildAfterTheLastRepetition) {
    // Body 200: parent 20, band 50, child 30.
    GridFixture g({{-2, {20}}, {2, {20}, "P"}, {1, {50}, "R"}, {3, {30}, "C"}, {-1, {100}}, {-3, {20}}});
    CReplicatedLayout layout(g.rowBands, g.columnBands, g.pageRanges, 0);
    ASSERT_DOUBLE_EQ(layout.BodyHeight(), 200);
    ASSERT_TRUE(layout.SetRepeatCount("R", 6));
    // P + R0 needs room for P, two repetitions and C (150); R1 for two more and
    // C (70 + 130); R2 would need 120 + 130. The last two go together with C.
    std::vector<Sheet> want = {
        {{"P", 0}, {"R", 0}, {"R", 1}},
        {{"P", 0}, {"R", 2}, {"R", 3}},
        {{"P", 0}, {"R", 4}, {"R", 5}, {"C", 0}},
    };
    EXPECT_EQ(AllSubSheets(layout), want);
    int index = -1;
    EXPECT_TRUE(layout.SubSheetForRepetition("R", 3, index));
    // The index counts from 0: R3 stands on the second sub-sheet. The child band is found the same
    // way, by its own identifier and repetition 0, on the last one.
    EXPECT_EQ(index, 1);
    EXPECT_TRUE(layout.SubSheetForRepetition("C", 0, index));
    EXPECT_EQ(index, 2);
}

TEST(TavraReplicateLayout, RepeatCountRules) {
    // The identifiers have fields separated by "#". The cases change the fourth field, which is
    // ignored when a band is looked up, and the last one, which has to match.
    GridFixture g({{-2, {20}}, {0, {10}, "F#1#2#0#x"}, {1, {10}, "T#R#C#0#K"}, {-1, {100}}, {-3, {20}}});
    CReplicatedLayout layout(g.rowBands, g.columnBands, g.pageRanges, 0);
    struct Case {
        const char* name;
        std::string id;
        int count;
        bool ok;
    };
    const Case cases[] = {
        {.name = "repeated band", .id = "T#R#C#0#K", .count = 7, .ok = true},
        {.name = "row-number field ignored", .id = "T#R#C#12#K", .count = 9, .ok = true},
        {.name = "other tail", .id = "T#R#C#12#L", .count = 9, .ok = false},
        {.name = "fixed band refuses", .id = "F#1#2#0#x", .count = 2, .ok = false},
        {.name = "zero", .id = "T#R#C#0#K", .count = 0, .ok = false},
        {.name = "too many", .id = "T#R#C#0#K", .count = 1000000001, .ok = false},
        {.name = "the most", .id = "T#R#C#0#K", .count = 1000000000, .ok = true},
        {.name = "unknown", .id = "nothing", .count = 2, .ok = false},
    };
    // All cases run on one layout, so a count carries over to the next case: 7, then 9, which the
    // refused calls must leave in place until 1000000000 is set.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int before = 0;
        layout.GetRepeatCount("T#R#C#0#K", before);
        EXPECT_EQ(layout.SetRepeatCount(c.id, c.count), c.ok);
        int now = 0;
        // Asks for the repeated band whatever identifier the case used, so a refused call is also
        // shown not to have changed this band's count.
        EXPECT_TRUE(layout.GetRepeatCount("T#R#C#1#K", now));
        EXPECT_EQ(now, c.ok ? c.count : before);
    }
}

// Sub-sheets counted with jumps over uniform runs agree with selecting every
// sub-sheet in turn, and every repetition is shown exactly once, in order.
TEST(TavraReplicateLayout, CountingWithJumpsAgreesWithSelecting) {
    struct Case {
        const char* name;
        double band, space;
        int count;
    };
    // The body is band + space. With 100 + 150 a second repetition would need 100 + 200, so each
    // stands alone until the last two share a sub-sheet: 5 repetitions give 4 sub-sheets. With 100
    // + 200, 41 repetitions give 19 pairs and a last group of three, 20 in all. The height 12.75
    // is exact in binary, so sums that just reach the body height are not disturbed by rounding.
    const Case cases[] = {
        {.name = "one per sub-sheet, last two together", .band = 100, .space = 150, .count = 5},
        {.name = "one per sub-sheet, long", .band = 100, .space = 150, .count = 40},
        {.name = "two per sub-sheet", .band = 100, .space = 200, .count = 41},
        {.name = "three per sub-sheet", .band = 100, .space = 300, .count = 100},
        {.name = "seven per sub-sheet", .band = 12.75, .space = 12.75 * 7, .count = 333},
        {.name = "fits on one", .band = 10, .space = 1000, .count = 30},
        {.name = "single repetition", .band = 10, .space = 10, .count = 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GridFixture g({{-2, {20}}, {1, {c.band}, "R"}, {-1, {c.space}}, {-3, {20}}});
        CReplicatedLayout layout(g.rowBands, g.columnBands, g.pageRanges, 0);
        ASSERT_TRUE(layout.SetRepeatCount("R", c.count));
        std::vector<Sheet> all = AllSubSheets(layout);
        EXPECT_EQ(layout.CountSubSheets(), int(all.size()));
        // Runs on across all sub-sheets. An entry that is repeated, skipped or out of order
        // differs from next, and the comparison with c.count after the loop finds repetitions
        // missing at the end.
        int next = 0;
        for (size_t s = 0; s < all.size(); ++s)
            for (const auto& e : all[s]) {
                EXPECT_EQ(e.second, next) << "sub-sheet " << s;
                ++next;
                int index = -1;
                // The search by repetition has to lead back to the sub-sheet on which selecting
                // showed it.
                EXPECT_TRUE(layout.SubSheetForRepetition("R", e.second, index));
                EXPECT_EQ(index, int(s)) << "repetition " << e.second;
            }
        EXPECT_EQ(next, c.count);
    }
}

TEST(TavraReplicateLayout, RepetitionIsClampedWhenSearched) {
    GridFixture g({{-2, {20}}, {1, {100}, "R"}, {-1, {200}}, {-3, {20}}});
    CReplicatedLayout layout(g.rowBands, g.columnBands, g.pageRanges, 0);
    ASSERT_TRUE(layout.SetRepeatCount("R", 10));
    // Ten repetitions of 100 in a body of 300 go two by two onto five sub-sheets, so last is 4.
    int last = layout.CountSubSheets() - 1, index = -1;
    EXPECT_TRUE(layout.SubSheetForRepetition("R", 0, index));
    EXPECT_EQ(index, 0);
    EXPECT_TRUE(layout.SubSheetForRepetition("R", 9, index));
    EXPECT_EQ(index, last);
    // Repetitions outside 0 to 9 are moved to the nearest end, 1000 to 9 and -5 to 0. An unknown
    // identifier is not corrected in this way: the search returns false.
    EXPECT_TRUE(layout.SubSheetForRepetition("R", 1000, index));
    EXPECT_EQ(index, last);
    EXPECT_TRUE(layout.SubSheetForRepetition("R", -5, index));
    EXPECT_EQ(index, 0);
    EXPECT_FALSE(layout.SubSheetForRepetition("nothing", 0, index));
}

// Two repetitions higher than the body: each repetition gets a sub-sheet of
// its own instead of the layout standing still.
TEST(TavraReplicateLayout, BandHigherThanTheBodyStillMovesOn) {
    GridFixture g({{-2, {20}}, {2, {50}, "P"}, {1, {200}, "R"}, {3, {40}, "C"}, {-1, {10}}, {-3, {20}}});
    CReplicatedLayout layout(g.rowBands, g.columnBands, g.pageRanges, 0);
    ASSERT_DOUBLE_EQ(layout.BodyHeight(), 300);
    ASSERT_TRUE(layout.SetRepeatCount("R", 4));
    // The parent and two repetitions need 450 of 300 points, so the usual demand for room for a
    // pair can't be met. The last sub-sheet still takes the child: 50 + 200 + 40 is 290.
    std::vector<Sheet> want = {
        {{"P", 0}, {"R", 0}},
        {{"P", 0}, {"R", 1}},
        {{"P", 0}, {"R", 2}},
        {{"P", 0}, {"R", 3}, {"C", 0}},
    };
    EXPECT_EQ(AllSubSheets(layout), want);
    EXPECT_EQ(layout.CountSubSheets(), 4);

    // Replaces the count of 4 on the same layout. With one repetition per sub-sheet the index
    // equals the repetition number, which makes the result of a search far into a long run easy to
    // check.
    ASSERT_TRUE(layout.SetRepeatCount("R", 1000000));
    EXPECT_EQ(layout.CountSubSheets(), 1000000);
    int index = -1;
    EXPECT_TRUE(layout.SubSheetForRepetition("R", 765432, index));
    EXPECT_EQ(index, 765432);
}

// Bands of no height never fill the body; a sub-sheet still ends after a
// bounded number of rows.
TEST(TavraReplicateLayout, ZeroHeightRowsEnd) {
    GridFixture g({{-2, {20}}, {1, {0}, "R"}, {-1, {0}}, {-3, {20}}});
    CReplicatedLayout layout(g.rowBands, g.columnBands, g.pageRanges, 0);
    ASSERT_TRUE(layout.SetRepeatCount("R", 1000000000));
    // The exact number depends on the row limit, so the test asks for more than one sub-sheet and
    // then checks that the final repetition, 999999999, ends the last of them.
    int count = layout.CountSubSheets();
    EXPECT_GT(count, 1);
    int index = -1;
    EXPECT_TRUE(layout.SubSheetForRepetition("R", 999999999, index));
    EXPECT_EQ(index, count - 1);
    ASSERT_TRUE(layout.SelectSubSheet(count - 1));
    const CSubSheetEntry* last = layout.Splitter().Entries().Last();
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->repetition, 999999999);
    EXPECT_LE(layout.Splitter().Entries().Count(), CReplicatedLayout::kMaxRowsPerSubSheet);
}

TEST(TavraReplicateLayout, NoPageRangeMeansNoSubSheet) {
    // Passed in place of g.pageRanges, because GridFixture adds at least one range to its own
    // list.
    CBorderList none;
    GridFixture g(std::vector<BandSpec>{{0, {10}}});
    CReplicatedLayout layout(g.rowBands, g.columnBands, none, 0);
    EXPECT_EQ(layout.CountSubSheets(), 0);
    EXPECT_FALSE(layout.SelectSubSheet(0));
}

}  // namespace

namespace {

// Every band of the template is shown: child bands follow the band before
// them (fixed or repeated, one after another), and a parent band that no
// repeated band follows stands on its own.
TEST(TavraReplicateLayout, EveryBandIsShown) {
    struct Case {
        const char* name;
        std::vector<BandSpec> bands;
        std::vector<Sheet> sheets;
    };
    // In the second case the body is 150. R2 needs 60 for the two rows before it, 60 for itself
    // and R3, and 20 for both children, 140 in all, and stays; R3 would need 170 and opens the
    // next sub-sheet.
    const Case cases[] = {
        {.name = "child of a fixed band",
         .bands = {{-2, {20}}, {0, {30}, "F"}, {3, {10}, "C"}, {-1, {100}}, {-3, {20}}},
         .sheets = {{{"F", 0}, {"C", 0}}}},
        {.name = "two children after the last repetition",
         .bands = {{-2, {20}}, {1, {30}, "R"}, {3, {10}, "C1"}, {3, {10}, "C2"}, {-1, {100}}, {-3, {20}}},
         .sheets = {{{"R", 0}, {"R", 1}, {"R", 2}}, {{"R", 3}, {"R", 4}, {"C1", 0}, {"C2", 0}}}},
        {.name = "parent without a repeated band",
         .bands = {{-2, {20}}, {2, {30}, "P"}, {0, {10}, "F"}, {-1, {100}}, {-3, {20}}},
         .sheets = {{{"P", 0}, {"F", 0}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GridFixture g(c.bands);
        CReplicatedLayout layout(g.rowBands, g.columnBands, g.pageRanges, 0);
        // The result is not checked because just one of the cases has a band "R"; for the others
        // the call is refused and changes nothing.
        layout.SetRepeatCount("R", 5);
        EXPECT_EQ(AllSubSheets(layout), c.sheets);
        EXPECT_EQ(layout.CountSubSheets(), int(c.sheets.size()));
    }
}

}  // namespace
