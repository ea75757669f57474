// Grid containers: rows and columns, axes, bands and the row pool.
#include <gtest/gtest.h>

#include <vector>

#include "controls/tavra/layout/SpanBuilder.h"
#include "controls/tavra/model/AxisSizes.h"
#include "controls/tavra/model/BorderList.h"

namespace {

// A row axis of n rows with cells per row, sizes 10, 11, 12 ...; each cell's tag is row*100+col.
void FillRows(CAxisSizes& axis, int n) {
    // Passing nullptr as the position appends, so row r ends up at index r. With n = 3 the sizes
    // are 10, 11, 12 and the cell in row 2, column 1 gets tag 201. The tags let later checks tell
    // rows apart after they have been moved.
    for (int r = 0; r < n; ++r) {
        CAxisList* row = axis.AppendRow(nullptr, 10 + r);
        // ASSERT macros return from the enclosing function, which is why this helper is void. A
        // failure here ends the helper but not the calling test, which would go on with fewer
        // rows.
        ASSERT_NE(row, nullptr);
        for (int c = 0; c < row->cellCount; ++c) row->CellAt(c)->tag = r * 100 + c;
    }
}

// Checks numbering, chain links both ways and the below links of every cell.
void ExpectConsistent(const CAxisSizes& axis) {
    // Walks forward with prev one step behind, so the same pass checks both link directions, the
    // stored index and, at the end, the tail pointer and the count.
    int i = 0;
    const CAxisList* prev = nullptr;
    for (CAxisList* it = axis.First(); it; it = it->next, ++i) {
        EXPECT_EQ(it->index, i);
        EXPECT_EQ(it->prev, prev);
        EXPECT_EQ(it->kind, axis.Kind());
        if (axis.Kind() == CAxisList::kRow) {
            EXPECT_EQ(it->cellCount, axis.CellsPerRow());
            // In the last row each below link has to be null. A link left over from a removed or
            // moved row shows up here.
            for (int c = 0; c < it->cellCount; ++c)
                EXPECT_EQ(it->CellAt(c)->below, it->next ? it->next->CellAt(c) : nullptr)
                    << "row " << i << " cell " << c;
        }
        prev = it;
    }
    // For an empty axis the loop does not run, so this expects Last() to be null and Count() to be
    // 0.
    EXPECT_EQ(axis.Last(), prev);
    EXPECT_EQ(axis.Count(), i);
}

// Reduces the row order to a list of numbers, since FillRows gives row r the tag r*100 in its
// first cell. CellAt(0) is dereferenced unchecked, so use it on items that have at least one cell.
std::vector<int> FirstColumnTags(const CAxisSizes& axis) {
    std::vector<int> tags;
    for (CAxisList* it = axis.First(); it; it = it->next) tags.push_back(it->CellAt(0)->tag);
    return tags;
}

TEST(TavraAxisList, NewRowHasEmptyCellsAndColumnWalksBelowLinks) {
    CAxisSizes rows(CAxisList::kRow, 3);
    FillRows(rows, 2);
    CCell* c = rows.First()->CellAt(1);
    ASSERT_NE(c, nullptr);
    // Valid cell indexes are 0 to cellCount - 1. With 3 cells both 3 and -1 must give null.
    EXPECT_EQ(rows.First()->CellAt(3), nullptr);
    EXPECT_EQ(rows.First()->CellAt(-1), nullptr);

    // A row built on its own, outside an axis, already has its cells with their default values.
    // The template fill colour starts out equal to the current one.
    CAxisList fresh(CAxisList::kRow, 5, 2);
    for (int i = 0; i < 2; ++i) {
        const CCell* e = fresh.CellAt(i);
        EXPECT_EQ(e->fontSize, 10);
        EXPECT_EQ(e->fontHeight, 10);
        EXPECT_EQ(e->fillColor, 5);
        EXPECT_EQ(e->templateFillColor, 5);
        EXPECT_EQ(e->textColor, 0);
        EXPECT_TRUE(e->text.empty());
    }

    // Column items are created with no cells of their own. LinkColumns hands them the cells of the
    // given row, and from there a column reaches lower rows through the below links.
    CAxisSizes cols(CAxisList::kColumn, 0);
    for (int i = 0; i < 3; ++i) ASSERT_NE(cols.AppendColumn(nullptr, 20), nullptr);
    ASSERT_TRUE(cols.LinkColumns(rows.First()));
    // Column 2, row 1: the walk goes one step down from the third cell of the first row, so the
    // tag is 1*100 + 2 = 102.
    EXPECT_EQ(cols.ItemAt(2)->CellAt(1)->tag, 102);
    // There are two rows, so a third step down runs off the end of the below links and gives null.
    EXPECT_EQ(cols.ItemAt(2)->CellAt(2), nullptr);
}

TEST(TavraAxisSizes, WrongKindOrCellCountIsRefusedAndAxisUnchanged) {
    CAxisSizes rows(CAxisList::kRow, 3);
    FillRows(rows, 3);
    EXPECT_EQ(rows.AppendColumn(nullptr, 5), nullptr);
    // Four cells against the axis's three. The item is made with new because a successful Insert
    // would hand it to the axis.
    auto* wrongCount = new CAxisList(CAxisList::kRow, 5, 4);
    EXPECT_FALSE(rows.Insert(rows.ItemAt(1), wrongCount));
    // A refused Insert does not take ownership, so the item still belongs to the test and has to
    // be deleted here.
    delete wrongCount;
    auto* column = new CAxisList(CAxisList::kColumn, 5, 0);
    EXPECT_FALSE(rows.Insert(nullptr, column));
    delete column;
    // An item of another axis cannot serve as the insertion point.
    CAxisSizes other(CAxisList::kRow, 3);
    FillRows(other, 1);
    EXPECT_EQ(rows.AppendRow(other.First(), 5), nullptr);

    // The refusals above must leave no trace: neither the order of the rows nor their numbers and
    // links may have changed.
    EXPECT_EQ(FirstColumnTags(rows), (std::vector<int>{0, 100, 200}));
    ExpectConsistent(rows);

    CAxisSizes cols(CAxisList::kColumn, 0);
    EXPECT_EQ(cols.AppendRow(nullptr, 5), nullptr);
    cols.AppendColumn(nullptr, 5);
    cols.AppendColumn(nullptr, 5);
    EXPECT_FALSE(cols.LinkColumns(rows.First()));  // 2 columns, 3 cells per row
}

TEST(TavraAxisSizes, InsertInMiddleRenumbersAndRelinksCells) {
    CAxisSizes rows(CAxisList::kRow, 2);
    FillRows(rows, 3);
    // The new row goes before the given one, so inserting at item 1 gives it index 1 and pushes
    // the old row 1 to index 2.
    CAxisList* added = rows.AppendRow(rows.ItemAt(1), 7);
    ASSERT_NE(added, nullptr);
    added->CellAt(0)->tag = 999;
    EXPECT_EQ(added->index, 1);
    EXPECT_EQ(FirstColumnTags(rows), (std::vector<int>{0, 999, 100, 200}));
    // The row above the insertion point needs its cells relinked too, otherwise a walk down a
    // column would skip the new row.
    EXPECT_EQ(rows.First()->CellAt(1)->below, added->CellAt(1));
    ExpectConsistent(rows);

    // Inserting before the first row has no predecessor to relink and must move the head of the
    // axis instead.
    CAxisList* front = rows.AppendRow(rows.First(), 7);
    EXPECT_EQ(rows.First(), front);
    ExpectConsistent(rows);
}

TEST(TavraAxisSizes, RemoveRanges) {
    struct Case {
        const char* name;
        int from, to;  // indexes; to = -1 for the end
        std::vector<int> left;
    };
    // The end index is exclusive: from 1 to 3 removes rows 1 and 2 and leaves the tags 0, 300,
    // 400. An end of -1 becomes a null end item, which means up to the last row.
    const Case cases[] = {
        {.name = "first two of five", .from = 0, .to = 2, .left = {200, 300, 400}},
        {.name = "middle", .from = 1, .to = 3, .left = {0, 300, 400}},
        {.name = "to the end", .from = 3, .to = -1, .left = {0, 100, 200}},
        {.name = "all", .from = 0, .to = -1, .left = {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs its own axis, because a removal shifts the indexes that from and to
        // refer to.
        CAxisSizes rows(CAxisList::kRow, 2);
        FillRows(rows, 5);
        CAxisList* to = c.to < 0 ? nullptr : rows.ItemAt(c.to);
        // With false as the last argument the removed rows come back as a detached chain that the
        // caller owns, hence FreeChain at the end of the loop.
        CAxisList* chain = rows.RemoveRange(rows.ItemAt(c.from), to, false);
        ASSERT_NE(chain, nullptr);
        EXPECT_EQ(FirstColumnTags(rows), c.left);
        ExpectConsistent(rows);
        // The detached chain is closed at both ends and its last row links nowhere.
        EXPECT_EQ(chain->prev, nullptr);
        CAxisList* last = chain;
        while (last->next) last = last->next;
        EXPECT_EQ(last->CellAt(0)->below, nullptr);
        CAxisSizes::FreeChain(chain);
    }
    CAxisSizes rows(CAxisList::kRow, 2);
    FillRows(rows, 5);
    // A walk forward from row 2 never meets row 1, so the range is refused as a whole and the five
    // rows stay.
    EXPECT_EQ(rows.RemoveRange(rows.ItemAt(2), rows.ItemAt(1), true), nullptr);  // "to" before "from"
    EXPECT_EQ(rows.Count(), 5);
    // Removes rows 0 and 1, since the end item itself stays. The row tagged 200 then becomes the
    // first one and must be renumbered to 0.
    rows.RemoveRange(rows.First(), rows.ItemAt(2), true);
    EXPECT_EQ(rows.First()->CellAt(0)->tag, 200);
    EXPECT_EQ(rows.First()->index, 0);
    rows.Clear();
    EXPECT_EQ(rows.First(), nullptr);
    EXPECT_EQ(rows.Count(), 0);
}

TEST(TavraAxisList, LinkBelowRefusesOtherCellCount) {
    CAxisList a(CAxisList::kRow, 1, 3), b(CAxisList::kRow, 1, 2), c(CAxisList::kRow, 1, 3);
    // The link is refused for the whole row, not made for the cells that would match: even cell 0
    // stays unlinked.
    EXPECT_FALSE(a.LinkBelow(&b));
    EXPECT_EQ(a.CellAt(0)->below, nullptr);
    EXPECT_TRUE(a.LinkBelow(&c));
    EXPECT_EQ(a.CellAt(2)->below, c.CellAt(2));
    // A null row is accepted and cuts the links, as the last row of an axis needs.
    EXPECT_TRUE(a.LinkBelow(nullptr));
    EXPECT_EQ(a.CellAt(2)->below, nullptr);
}

TEST(TavraAxisList, CopyAndClearKeepLinks) {
    CAxisSizes rows(CAxisList::kRow, 3);
    FillRows(rows, 2);
    CAxisList* a = rows.First();
    CAxisList* b = rows.Last();
    a->pixelSize = 7;
    a->CellAt(1)->text = "abc";
    a->CellAt(1)->identifier = "id";
    // Remembered because a cell holds its neighbour links along with its content, and copying or
    // clearing must replace the content without touching the links.
    CCell* bNext = b->CellAt(0)->next;
    // The last three arguments are the destination start, the source start and the count. Cells 1
    // and 2 of a go to cells 0 and 1 of b, so b's tags become 1, 2 and the untouched 102.
    b->CopyFrom(*a, true, true, 0, 1, 2);
    EXPECT_EQ(b->size, a->size);
    EXPECT_EQ(b->pixelSize, 7);
    EXPECT_EQ(b->CellAt(0)->text, "abc");
    EXPECT_EQ(b->CellAt(0)->identifier, "id");
    EXPECT_EQ(b->CellAt(0)->tag, 1);
    EXPECT_EQ(b->CellAt(1)->tag, 2);
    EXPECT_EQ(b->CellAt(2)->tag, 102);  // beyond the count
    EXPECT_EQ(b->CellAt(0)->next, bNext);
    EXPECT_EQ(a->CellAt(0)->below, b->CellAt(0));

    // Cells 0 and 1 return to the defaults of a new cell, font size 10 included, and the row loses
    // its size and pixel size. Cell 2 lies outside the range and keeps its tag.
    b->ClearCells(true, true, 0, 2);
    EXPECT_EQ(b->size, 0);
    EXPECT_EQ(b->pixelSize, 0);
    EXPECT_TRUE(b->CellAt(0)->text.empty());
    EXPECT_EQ(b->CellAt(0)->fontSize, 10);
    EXPECT_EQ(b->CellAt(1)->tag, 0);
    EXPECT_EQ(b->CellAt(2)->tag, 102);
    EXPECT_EQ(b->CellAt(0)->next, bNext);

    // A count of -1 reaches to the end of the row. Only the text goes; the identifier stays.
    a->ClearTexts(0, -1);
    EXPECT_TRUE(a->CellAt(1)->text.empty());
    EXPECT_EQ(a->CellAt(1)->identifier, "id");
}

TEST(TavraAxisList, NumberIdentifiers) {
    struct Case {
        const char* in;
        int n;
        std::string out;
    };
    // The number replaces the field after the third '#', and whatever follows the next '#' is
    // kept. An identifier with fewer than three '#' is left alone, as F#G#H shows.
    const Case cases[] = {
        {.in = "F#G#H#0#K", .n = 7, .out = "F#G#H#7#K"},
        {.in = "F#G#H#0", .n = 12, .out = "F#G#H#12"},
        {.in = "F#G#H#", .n = 3, .out = "F#G#H#3"},
        {.in = "F#G#H", .n = 3, .out = "F#G#H"},
        {.in = "", .n = 3, .out = ""},
        {.in = "###", .n = 1000000000, .out = "###1000000000"},
        // The numbered identifier is cut at 95 characters.
        {.in = "a#b#c#1#", .n = 5, .out = "a#b#c#5#"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        CAxisList row(CAxisList::kRow, 1, 2);
        // Set on the second cell, so that a version handling just the first cell of the row would
        // fail.
        row.CellAt(1)->identifier = c.in;
        row.NumberIdentifiers(c.n);
        EXPECT_EQ(row.CellAt(1)->identifier, c.out);
    }
    // The input has 8 + 100 characters. Putting 42 in place of 0 makes 109, which is then cut to
    // 95, so the prefix of 9 characters is followed by 86 of the x's.
    std::string longId = "A#B#C#0#" + std::string(100, 'x');
    std::string numbered = CAxisList::NumberIdentifier(longId, 42);
    EXPECT_EQ(numbered.size(), 95u);
    EXPECT_EQ(numbered.substr(0, 9), "A#B#C#42#");
}

TEST(TavraAxisList, CopySidesModes) {
    struct Case {
        const char* name;
        int srcStyle, srcColor, srcDots;
        int dstStyle;
        int mode;
        int expectStyle, expectColor, expectDots;
    };
    // Mode 0 copies without comparing, mode 1 copies if the source style code is greater than the
    // destination's and mode -1 if it is smaller. When the copy is declined, the destination's
    // style, colour and dots all stay.
    const Case cases[] = {
        {.name = "mode 0 copies always", .srcStyle = 1, .srcColor = 3, .srcDots = 2, .dstStyle = 3, .mode = 0,
         .expectStyle = 1, .expectColor = 3, .expectDots = 2},
        {.name = "mode 1 keeps a heavier style", .srcStyle = 2, .srcColor = 3, .srcDots = 0, .dstStyle = 3,
         .mode = 1, .expectStyle = 3, .expectColor = 0, .expectDots = 0},
        {.name = "mode 1 takes a greater code", .srcStyle = 3, .srcColor = 4, .srcDots = 1, .dstStyle = 2,
         .mode = 1, .expectStyle = 3, .expectColor = 4, .expectDots = 1},
        {.name = "mode -1 takes a smaller code", .srcStyle = 1, .srcColor = 2, .srcDots = 0, .dstStyle = 2,
         .mode = -1, .expectStyle = 1, .expectColor = 2, .expectDots = 0},
        {.name = "mode -1 keeps a smaller code", .srcStyle = 3, .srcColor = 2, .srcDots = 0, .dstStyle = 2,
         .mode = -1, .expectStyle = 2, .expectColor = 0, .expectDots = 0},
        {.name = "divider of colour 0 travels as no line", .srcStyle = 5, .srcColor = 0, .srcDots = 1,
         .dstStyle = 1, .mode = 0, .expectStyle = 0, .expectColor = 0, .expectDots = 0},
        {.name = "divider with a colour is copied", .srcStyle = 5, .srcColor = 1, .srcDots = 0, .dstStyle = 1,
         .mode = 0, .expectStyle = 5, .expectColor = 1, .expectDots = 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CAxisList src(CAxisList::kRow, 1, 2), dst(CAxisList::kRow, 1, 2);
        CCell* s = src.CellAt(0);
        s->SetLine(kSideBottom, c.srcStyle, c.srcColor);
        s->SetDotted(kSideBottom, c.srcDots);
        CCell* d = dst.CellAt(0);
        // The destination colour starts at 0 and its dots are unset, so the cases that keep the
        // old line expect 0 for both.
        d->SetLine(kSideTop, c.dstStyle, 0);
        // The flags that share the side bytes must survive.
        d->SetUnderline(true);
        d->SetTriangle(true);
        // Bottom of the source goes to the top of the destination, with source clearing off, both
        // starts at 0 and a count of one cell.
        dst.CopySides(src, kSideBottom, kSideTop, c.mode, false, 0, 0, 1);
        EXPECT_EQ(d->LineStyle(kSideTop), c.expectStyle);
        EXPECT_EQ(d->LineColor(kSideTop), c.expectColor);
        EXPECT_EQ(d->Dotted(kSideTop), c.expectDots);
        EXPECT_TRUE(d->IsUnderline());
        EXPECT_TRUE(d->HasTriangle());
        // The side number of the source must not leak into the destination: its bottom side stays
        // empty.
        EXPECT_EQ(d->LineStyle(kSideBottom), 0);
        EXPECT_EQ(dst.CellAt(1)->LineStyle(kSideTop), 0);  // beyond the count
    }
}

TEST(TavraAxisList, CopySidesDestinationMappingAndClearSource) {
    CAxisList src(CAxisList::kRow, 1, 3), dst(CAxisList::kRow, 1, 3);
    for (int i = 0; i < 3; ++i) {
        src.CellAt(i)->SetLine(kSideTop, 2, 1);
        src.CellAt(i)->SetLine(kSideRight, 3, 2);
        // These flags are set so that clearing a source side can be seen to leave other cell
        // properties alone; the editable flag is checked below.
        src.CellAt(i)->SetStrikeOut(true);
        src.CellAt(i)->SetEditable(true);
    }
    // A vertical source with destination 1 (non-zero) lands on the right side.
    dst.CopySides(src, kSideRight, 1, 0, true, 1, 0, 2);
    // The destination starts at cell 1 and the source at cell 0, with a count of 2. Source cells 0
    // and 1 land in cells 1 and 2, leaving destination cell 0 empty.
    EXPECT_EQ(dst.CellAt(0)->LineStyle(kSideRight), 0);
    EXPECT_EQ(dst.CellAt(1)->LineStyle(kSideRight), 3);
    EXPECT_EQ(dst.CellAt(2)->LineStyle(kSideRight), 3);
    // The source was to be cleared, but just over the copied range: cells 0 and 1 lose the side
    // and cell 2 keeps style 3.
    EXPECT_EQ(src.CellAt(0)->LineStyle(kSideRight), 0);
    EXPECT_EQ(src.CellAt(1)->LineStyle(kSideRight), 0);
    EXPECT_EQ(src.CellAt(2)->LineStyle(kSideRight), 3);
    EXPECT_TRUE(src.CellAt(0)->IsEditable());
    // A horizontal source with destination 0 (not 2) lands on the bottom side.
    dst.CopySides(src, kSideTop, kSideLeft, 0, false, 0, 0, -1);
    // A count of -1 covers the row to its end, so the third cell is copied as well.
    EXPECT_EQ(dst.CellAt(2)->LineStyle(kSideBottom), 2);
    EXPECT_EQ(dst.CellAt(2)->LineStyle(kSideTop), 0);
    EXPECT_EQ(src.CellAt(2)->LineStyle(kSideTop), 2);
}

TEST(TavraAxisList, ClearSideResetDividersAndWeights) {
    CAxisSizes rows(CAxisList::kRow, 3);
    FillRows(rows, 2);
    CAxisList* row = rows.First();
    for (int i = 0; i < 3; ++i) {
        CCell* c = row->CellAt(i);
        c->SetLine(kSideBottom, 5, 0);
        c->SetDotted(kSideBottom, 1);
        // The middle cell gets style 7 and its neighbours style 1, so the largest weight depends
        // on whether the range includes cell 1.
        c->SetLine(kSideTop, i == 1 ? 7 : 1, 1);
        c->SetLine(kSideLeft, 5, 0);
        c->SetLine(kSideRight, 5, 0);
        c->SetGrouped(true);
    }
    EXPECT_EQ(row->MaxSideWeight(kSideTop, 0, 3), 3);   // style 7
    // Starts at cell 2 with a count of 1, which leaves out the style 7 line in cell 1.
    EXPECT_EQ(row->MaxSideWeight(kSideTop, 2, 1), 1);
    EXPECT_EQ(row->MaxSideWeight(kSideBottom, 0, 3), 0);  // dividers weigh nothing

    row->ResetDividers(kSideRight, 0, 2);  // only the right side of the last cell of the block
    EXPECT_EQ(row->CellAt(0)->LineStyle(kSideRight), 5);
    EXPECT_EQ(row->CellAt(1)->LineStyle(kSideRight), 0);
    EXPECT_EQ(row->CellAt(2)->LineStyle(kSideRight), 5);
    // For the left side it is the first cell of the block that is reset. The block here is cells 1
    // and 2, so cell 1 changes and cell 2 keeps its divider.
    row->ResetDividers(kSideLeft, 1, 2);
    EXPECT_EQ(row->CellAt(0)->LineStyle(kSideLeft), 5);
    EXPECT_EQ(row->CellAt(1)->LineStyle(kSideLeft), 0);
    EXPECT_EQ(row->CellAt(2)->LineStyle(kSideLeft), 5);
    // The bottom side runs along the row, so it is reset in each cell of the block. The dots go
    // together with the divider.
    row->ResetDividers(kSideBottom, 0, 2);
    EXPECT_EQ(row->CellAt(1)->LineStyle(kSideBottom), 0);
    EXPECT_EQ(row->CellAt(2)->LineStyle(kSideBottom), 5);
    EXPECT_EQ(row->CellAt(1)->Dotted(kSideBottom), 0);
    row->ResetDividers(kSideTop, 0, 3);  // no dividers there: nothing changes
    EXPECT_EQ(row->CellAt(1)->LineStyle(kSideTop), 7);

    // A count of 5 from cell 2 goes past the end of a three-cell row, so the work has to stop at
    // the last cell.
    row->ClearSide(kSideBottom, 2, 5);
    EXPECT_EQ(row->CellAt(2)->LineStyle(kSideBottom), 0);
    EXPECT_EQ(row->CellAt(2)->Dotted(kSideBottom), 0);
    EXPECT_TRUE(row->CellAt(2)->IsGrouped());
    row->ClearSide(kSideTop, 0, 1);
    EXPECT_EQ(row->CellAt(0)->LineStyle(kSideTop), 0);
    EXPECT_EQ(row->CellAt(1)->LineStyle(kSideTop), 7);

    // On a column item the sides along the column are reset on every cell, the
    // top only on the first and the bottom only on the last.
    CAxisSizes cols(CAxisList::kColumn, 0);
    for (int i = 0; i < 3; ++i) cols.AppendColumn(nullptr, 5);
    ASSERT_TRUE(cols.LinkColumns(rows.First()));
    CAxisList* col = cols.ItemAt(0);
    for (int r = 0; r < 2; ++r) {
        // The column shares its cells with the rows, so these lines are written into the same
        // cells that the row checks above used.
        col->CellAt(r)->SetLine(kSideRight, 5, 0);
        col->CellAt(r)->SetLine(kSideBottom, 5, 0);
    }
    col->ResetDividers(kSideRight, 0, 2);
    EXPECT_EQ(col->CellAt(0)->LineStyle(kSideRight), 0);
    EXPECT_EQ(col->CellAt(1)->LineStyle(kSideRight), 0);
    col->ResetDividers(kSideBottom, 0, 2);
    EXPECT_EQ(col->CellAt(0)->LineStyle(kSideBottom), 5);
    EXPECT_EQ(col->CellAt(1)->LineStyle(kSideBottom), 0);
    // The top of the first cell was emptied by ClearSide above and the second row never had one,
    // so the column's largest weight is 0.
    EXPECT_EQ(col->MaxSideWeight(kSideTop, 0, 2), 0);
}

TEST(TavraAxisSizes, ReplicationDividersOnlyBetweenMergedCellsWithoutLines) {
    CAxisSizes rows(CAxisList::kRow, 4);
    FillRows(rows, 2);
    CAxisList* upper = rows.First();
    CAxisList* lower = rows.Last();
    for (int i = 0; i < 4; ++i) {
        upper->CellAt(i)->SetMerged(true);
        lower->CellAt(i)->SetMerged(i != 1);  // cell 1 below is not merged
    }
    upper->CellAt(2)->SetLine(kSideBottom, 1, 0);  // a line already there
    lower->CellAt(3)->SetLine(kSideTop, 2, 0);
    // With true the divider goes on the upper cell's bottom side. Cell 0 gets it; cell 1 has an
    // unmerged partner; cells 2 and 3 already have a line on one of the two sides that meet.
    rows.MarkReplicationDividers(upper, 0, 4, true);
    EXPECT_EQ(upper->CellAt(0)->LineStyle(kSideBottom), 5);
    EXPECT_EQ(upper->CellAt(1)->LineStyle(kSideBottom), 0);
    EXPECT_EQ(upper->CellAt(2)->LineStyle(kSideBottom), 1);
    EXPECT_EQ(upper->CellAt(3)->LineStyle(kSideBottom), 0);
    // With false the divider would go on the lower cell's top side. The divider set by the
    // previous call counts as an existing line, so the pair does not get a second one.
    rows.MarkReplicationDividers(upper, 0, 1, false);
    EXPECT_EQ(lower->CellAt(0)->LineStyle(kSideTop), 0);  // the upper side already has one

    // A column item pairs each cell with its right neighbour.
    CAxisSizes cols(CAxisList::kColumn, 0);
    for (int i = 0; i < 4; ++i) cols.AppendColumn(nullptr, 5);
    ASSERT_TRUE(cols.LinkColumns(upper));
    // Column 2 is paired with column 3 over both rows. With false the divider goes on the left
    // side of the right-hand cell, and the right side of column 2 stays empty. The top line in the
    // lower row's cell 3 does not matter, as it is not on the shared edge.
    rows.MarkReplicationDividers(cols.ItemAt(2), 0, 2, false);
    EXPECT_EQ(upper->CellAt(3)->LineStyle(kSideLeft), 5);
    EXPECT_EQ(lower->CellAt(3)->LineStyle(kSideLeft), 5);
    EXPECT_EQ(upper->CellAt(2)->LineStyle(kSideRight), 0);
}

TEST(TavraBorderList, BandsSizesAndKinds) {
    CAxisSizes rows(CAxisList::kRow, 1);
    FillRows(rows, 5);  // sizes 10..14
    CBorderList list;
    // The end item is exclusive, so a band that starts and ends at the same row is empty, though
    // it still takes a place in the list.
    CBand* same = list.Add(rows.ItemAt(1), rows.ItemAt(1), kBandHeader);
    EXPECT_EQ(same->count, 0);
    EXPECT_EQ(same->size, 0);
    CBand* body1 = list.Add(rows.ItemAt(0), rows.ItemAt(2), kBandBodySpace);
    EXPECT_EQ(body1->count, 2);
    // Rows 0 and 1 have sizes 10 and 11, which gives 21.
    EXPECT_DOUBLE_EQ(body1->size, 21);
    CBand* body2 = list.Add(rows.ItemAt(2), nullptr, kBandBodySpace);
    EXPECT_EQ(body2->count, 3);
    // A null end runs to the last row: 12 + 13 + 14 = 39.
    EXPECT_DOUBLE_EQ(body2->size, 39);
    // Two bands have this kind, and the index of the first one is returned.
    EXPECT_EQ(list.FindKind(kBandBodySpace), 1);
    EXPECT_EQ(list.FindKind(kBandFooter), -1);
    EXPECT_DOUBLE_EQ(list.TotalSize(), 60);
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list.At(3), nullptr);
    EXPECT_EQ(list.At(-1), nullptr);
}

TEST(TavraSpanBuilder, RecycleAndTake) {
    CSpanBuilder pool(2);
    // An empty pool makes a new row with the pool's cell count and default cells. The caller owns
    // it, hence the delete below.
    CAxisList* fresh = pool.Take();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->size, 0);
    EXPECT_EQ(fresh->cellCount, 2);
    EXPECT_EQ(fresh->CellAt(1)->fontSize, 10);
    EXPECT_TRUE(fresh->CellAt(1)->text.empty());
    delete fresh;

    CAxisSizes rows(CAxisList::kRow, 2);
    FillRows(rows, 5);
    // Moves rows 1 and 2 out of the axis into the pool, the end row being exclusive. The axis must
    // close the gap and renumber.
    ASSERT_TRUE(pool.Recycle(rows, rows.ItemAt(1), rows.ItemAt(3)));
    EXPECT_EQ(pool.Count(), 2);
    EXPECT_EQ(FirstColumnTags(rows), (std::vector<int>{0, 300, 400}));
    ExpectConsistent(rows);

    CAxisList* t = pool.Take();
    ASSERT_NE(t, nullptr);
    // A recycled row comes back with its old content, here tag 100, so whoever takes it has to
    // clear it if blank cells are wanted.
    EXPECT_EQ(t->CellAt(0)->tag, 100);
    // All links are cut on the way out, including the one to the other pooled row; a leftover link
    // would corrupt the next axis the row is put into.
    EXPECT_EQ(t->prev, nullptr);
    EXPECT_EQ(t->next, nullptr);
    EXPECT_EQ(t->CellAt(0)->below, nullptr);
    EXPECT_EQ(pool.Count(), 1);
    // Goes in before the last row, and from here on the axis owns it again.
    ASSERT_TRUE(rows.Insert(rows.Last(), t));
    EXPECT_EQ(FirstColumnTags(rows), (std::vector<int>{0, 300, 100, 400}));
    ExpectConsistent(rows);

    CAxisSizes wide(CAxisList::kRow, 3);
    FillRows(wide, 2);
    // The pool holds rows of 2 cells, so rows of 3 are refused before anything is detached.
    EXPECT_FALSE(pool.Recycle(wide, wide.First(), nullptr));
    EXPECT_EQ(wide.Count(), 2);
}

TEST(TavraCell, SettersCutValuesToTheirBits) {
    CCell c;
    // Two bits are kept: 7 is 111 in binary and becomes 11, which is 3. The alignment values set
    // next must not disturb it.
    c.SetHAlign(7);
    c.SetVAlign(2);
    c.SetDirection(1);
    c.SetWrap(true);
    EXPECT_EQ(c.HAlign(), 3);
    EXPECT_EQ(c.VAlign(), 2);
    EXPECT_EQ(c.Direction(), 1);
    EXPECT_TRUE(c.IsWrap());
    EXPECT_FALSE(c.IsMerged());
    // Style and colour keep three bits each: 9 (1001) becomes 1 and 15 (1111) becomes 7. Without
    // the cut the extra bits would spill into the flags checked below.
    c.SetLine(kSideLeft, 9, 15);  // too large: cut, flags untouched
    EXPECT_EQ(c.LineStyle(kSideLeft), 1);
    EXPECT_EQ(c.LineColor(kSideLeft), 7);
    EXPECT_FALSE(c.IsBold());
    EXPECT_FALSE(c.IsDynamic());
    c.SetDotted(kSideRight, 5);
    EXPECT_EQ(c.Dotted(kSideRight), 1);
    EXPECT_EQ(c.Dotted(kSideTop), 0);
    EXPECT_EQ(c.Dotted(kSideLeft), 0);
}

}  // namespace
