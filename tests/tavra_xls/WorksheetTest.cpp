// One worksheet written on its own: cells, runs of blanks, rows and blocks,
// column groups, merged ranges and the positions in INDEX and DBCELL.
#include <gtest/gtest.h>

#include <cstring>

#include "MemorySink.h"
#include "XlsTestSupport.h"
#include "controls/tavra/xls/XlsWorksheet.h"

using namespace xlstest;

namespace {

// Numbers the columns from 0 without gaps. Equal widths form one column group.
std::vector<CXlsColumnSize> Columns(int n, float width = 50) {
    std::vector<CXlsColumnSize> c;
    for (int i = 0; i < n; ++i) c.push_back(CXlsColumnSize{width, i});
    return c;
}

// The default of 12.75 pt is 12.75 x 20 = 255 twips, the default row height. Such rows get a ROW
// record only when they hold cells.
std::vector<CXlsRowSize> Rows(int n, float height = 12.75f) {
    std::vector<CXlsRowSize> r;
    for (int i = 0; i < n; ++i) r.push_back(CXlsRowSize{height, i, 0, 0});
    return r;
}

// The parsed records serve the field checks; the raw bytes are kept too because CheckWorkbook
// follows positions in them.
struct Written {
    std::vector<Record> records;
    std::string bytes;
    std::vector<Record> Of(uint16_t type) const {
        std::vector<Record> out;
        for (const Record& r : records)
            if (r.type == type) out.push_back(r);
        return out;
    }
};

// Writes the sheet into a fresh sink, so record positions count from the sheet's own BOF. EXPECT
// is used since gtest's ASSERT macros cannot leave a function that returns a value.
Written Write(CXlsWorksheet& w) {
    CMemorySink sink;
    CXlsRecordStream s(&sink);
    EXPECT_EQ(w.Write(s, false), 0u);
    return Written{Records(sink.bytes), sink.bytes};
}

}  // namespace

TEST(XlsWorksheet, SheetWithoutWrittenRows) {
    CXlsWorksheet w;
    w.Start(0);
    w.SetColumns(Columns(3));
    w.SetRows(Rows(5, 12.75f));  // 255 twips: default height, not written
    Written out = Write(w);
    auto index = out.Of(0x020B);
    ASSERT_EQ(index.size(), 1u);
    // 16 bytes are the fixed part of INDEX; with no row blocks, no DBCELL positions follow.
    EXPECT_EQ(index[0].body.size(), 16u);
    // Position of DEFCOLWIDTH: 20 bytes of BOF and 20 of this INDEX make 40, and 192 bytes of
    // other records lie before it.
    EXPECT_EQ(Get32(index[0].body, 12), 40u + 192);
    EXPECT_EQ(out.Of(0x0200)[0].body, std::string(14, '\0'));
    EXPECT_TRUE(out.Of(0x0208).empty());
    EXPECT_TRUE(out.Of(0x00D7).empty());
    EXPECT_EQ(out.records.front().type, 0x0809);
    EXPECT_EQ(out.records.back().type, 0x000A);
    // A lone sheet passes the workbook check as well: no BOUNDSHEET and one BOF satisfy its rule
    // of one substream more than sheets.
    for (const auto& p : CheckWorkbook(out.bytes)) ADD_FAILURE() << p;
}

// Neighbouring blanks are joined into one MULBLANK (0x00BE), a single blank becomes BLANK (0x0201)
// and a text cell LABELSST (0x00FD). AddCell takes the blank flag, row, column, format index and
// string index.
TEST(XlsWorksheet, RunsOfBlankCells) {
    CXlsWorksheet w;
    w.Start(0);
    w.SetColumns(Columns(10));
    w.SetRows(Rows(2));
    w.AddCell(true, 0, 3, 21, 0);
    w.AddCell(true, 0, 4, 22, 0);
    w.AddCell(true, 0, 5, 23, 0);
    // Column 6 is missing, so the run of 3 to 5 ends there and this cell is written on its own.
    w.AddCell(true, 0, 7, 24, 0);
    w.AddCell(false, 0, 8, 25, 9);
    w.AddCell(true, 0, 8, 26, 0);  // not rising: ignored
    w.AddCell(true, 0, 10, 26, 0);  // outside the columns: ignored
    w.AddCell(true, 2, 0, 26, 0);   // outside the rows: ignored
    Written out = Write(w);
    auto mul = out.Of(0x00BE);
    ASSERT_EQ(mul.size(), 1u);
    // Row, first column, three format indexes and last column, 2 bytes each: 6 x 2 = 12.
    EXPECT_EQ(mul[0].body.size(), 12u);
    EXPECT_EQ(Get16(mul[0].body, 2), 3);
    EXPECT_EQ(Get16(mul[0].body, 4), 21);
    EXPECT_EQ(Get16(mul[0].body, 8), 23);
    EXPECT_EQ(Get16(mul[0].body, 10), 5);
    auto blank = out.Of(0x0201);
    ASSERT_EQ(blank.size(), 1u);
    EXPECT_EQ(Get16(blank[0].body, 2), 7);
    auto label = out.Of(0x00FD);
    ASSERT_EQ(label.size(), 1u);
    EXPECT_EQ(Get32(label[0].body, 6), 9u);
    // DIMENSIONS: row 0, columns 3 to 8.
    auto dim = out.Of(0x0200)[0].body;
    EXPECT_EQ(Get32(dim, 0), 0u);
    // DIMENSIONS stores the end of the range as last plus one, so row 0 gives 1 and column 8 gives
    // 9.
    EXPECT_EQ(Get32(dim, 4), 1u);
    EXPECT_EQ(Get16(dim, 8), 3);
    EXPECT_EQ(Get16(dim, 10), 9);
    auto db = out.Of(0x00D7);
    ASSERT_EQ(db.size(), 1u);
    // Distance from DBCELL back to the first ROW: ROW 20, MULBLANK 16, BLANK 10 and LABELSST 14
    // bytes, headers included, make 60. Row 1 adds nothing, as it has no cells and the default
    // height.
    EXPECT_EQ(Get32(db[0].body, 0), 20u + 16 + 10 + 14);
}

// Heights are stored in twips, 20 to the point. 14.99 pt is stored as 295, which is 14.75 pt, the
// quarter point below. 409.5 pt gives 8190, the largest height accepted.
TEST(XlsWorksheet, RowHeights) {
    struct Case {
        const char* name;
        float points;
        uint32_t code;
        uint16_t height;
        uint32_t hidden;
    };
    const Case cases[] = {
        {.name = "14.99 pt", .points = 14.99f, .code = 0, .height = 295, .hidden = 0},
        {.name = "20 pt", .points = 20.0f, .code = 0, .height = 400, .hidden = 0},
        {.name = "0.1 pt is hidden", .points = 0.1f, .code = 0, .height = 255, .hidden = 0x20},
        {.name = "409.5 pt", .points = 409.5f, .code = 0, .height = 8190, .hidden = 0},
        {.name = "409.55 pt", .points = 409.55f, .code = kXlsErrRowHeight, .height = 0, .hidden = 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CXlsWorksheet w;
        w.Start(0);
        w.SetColumns(Columns(1));
        EXPECT_EQ(w.SetRows(Rows(1, c.points)), c.code == 0);
        EXPECT_EQ(w.Error(), c.code);
        // A rejected height leaves the sheet in its error state, so there is nothing to write and
        // compare.
        if (c.code != 0) continue;
        Written out = Write(w);
        auto rows = out.Of(0x0208);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(Get16(rows[0].body, 6), c.height);
        // 0x20 marks the hidden row, which keeps the default height of 255 in its height field
        // instead of 0.
        EXPECT_EQ(Get32(rows[0].body, 12), 0x40u | c.hidden);
    }
}

// A border between two rows can raise flags in both ROW records: 0x20000000 for the bottom of the
// upper row and 0x10000000 for the top of the lower one.
TEST(XlsWorksheet, RowBorderFlags) {
    CXlsWorksheet w;
    w.Start(0);
    w.SetColumns(Columns(1));
    // 20 pt differs from the default height, so the four rows are written although they hold no
    // cells.
    std::vector<CXlsRowSize> rows = Rows(4, 20);
    rows[0].bottomWeight = 3;  // thick under row 0: row 0 bottom and row 1 top
    rows[3].topWeight = 2;     // medium over row 3: row 2 bottom
    w.SetRows(rows);
    Written out = Write(w);
    auto r = out.Of(0x0208);
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(Get32(r[0].body, 12), 0x40u | 0x20000000u);
    EXPECT_EQ(Get32(r[1].body, 12), 0x40u | 0x10000000u);
    EXPECT_EQ(Get32(r[2].body, 12), 0x40u | 0x20000000u);
    // A medium line above row 3 sets the bottom flag of row 2 but no top flag here; the thick line
    // under row 0 did set one in row 1.
    EXPECT_EQ(Get32(r[3].body, 12), 0x40u);
}

TEST(XlsWorksheet, ColumnGroups) {
    struct Case {
        const char* name;
        int groups;
        uint32_t code;
    };
    const Case cases[] = {{.name = "255 groups", .groups = 255, .code = 0},
                          {.name = "256 groups", .groups = 256, .code = kXlsErrColumnGroups}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CXlsWorksheet w;
        w.Start(0);
        std::vector<CXlsColumnSize> columns;
        // Alternating widths keep neighbours from being joined, so the number of groups equals the
        // number of columns.
        for (int i = 0; i < c.groups; ++i) columns.push_back(CXlsColumnSize{i % 2 ? 30.0f : 60.0f, i});
        EXPECT_EQ(w.SetColumns(columns), c.code == 0);
        EXPECT_EQ(w.Error(), c.code);
        // A refused list is not kept in part: the column count stays 0.
        EXPECT_EQ(w.ColumnCount(), c.code == 0 ? uint32_t(c.groups) : 0u);
    }
    // Equal neighbours share one COLINFO; widths in 1/256 of a character (width x 1024 / 21).
    CXlsWorksheet w;
    w.Start(0);
    w.SetColumns({{21, 0}, {21, 1}, {42, 2}, {21, 3}});
    w.SetRows(Rows(1));
    Written out = Write(w);
    auto info = out.Of(0x007D);
    // Column 3 is as wide as columns 0 and 1 but not next to them, so it needs a record of its
    // own: 0 to 1, 2, and 3.
    ASSERT_EQ(info.size(), 3u);
    EXPECT_EQ(Get16(info[0].body, 0), 0);
    EXPECT_EQ(Get16(info[0].body, 2), 1);
    EXPECT_EQ(Get16(info[0].body, 4), 1023);  // 21 x 48.76 truncated
    EXPECT_EQ(Get16(info[1].body, 0), 2);
    EXPECT_EQ(Get16(info[1].body, 2), 2);
    EXPECT_EQ(Get16(info[2].body, 0), 3);
    EXPECT_EQ(Get16(info[2].body, 2), 3);
}

// Widths past 255 characters are written as 255 characters: neither wrapped
// past 16 bits into a narrow column nor above the format's maximum.
TEST(XlsWorksheet, ColumnWidthsStopAtTheWidestColumn) {
    // The maximum is 255 x 256 = 65280 units. Without the limit, 68266 would keep its low 16 bits
    // only, 68266 - 65536 = 2730, and turn the widest column into a narrow one.
    struct Case {
        float points;
        uint16_t units;
    };
    const Case cases[] = {
        {1338.0f, 65243},  // just below the widest column: kept
        {1340.0f, 65280},  // 65,340 units: above 255 characters
        {1400.0f, 65280},  // 68,266 units: past 16 bits
        {3000.0f, 65280},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.points);
        CXlsWorksheet w;
        w.Start(0);
        // The second column has an ordinary width, which forces a second COLINFO and shows that
        // the limit leaves its neighbour alone.
        ASSERT_TRUE(w.SetColumns({{c.points, 0}, {21, 1}}));
        w.SetRows(Rows(1));
        auto info = Write(w).Of(0x007D);
        ASSERT_EQ(info.size(), 2u);
        EXPECT_EQ(Get16(info[0].body, 4), c.units);
        EXPECT_EQ(Get16(info[1].body, 4), 1023);
    }
}

// One MERGEDCELLS record (0x00E5) takes 1023 ranges here: 2 + 8 x 1023 = 8186 bytes, while one
// more would still fit the 8224-byte limit. The 1024th range therefore opens a second record.
TEST(XlsWorksheet, MergedRanges) {
    CXlsWorksheet w;
    w.Start(0);
    w.SetColumns(Columns(2));
    w.SetRows(Rows(2048));
    // First and last are passed the wrong way round on purpose of the check below, which expects
    // rows 2046 to 2047 and columns 0 to 1 in the file.
    for (int i = 0; i < 1024; ++i) w.AddMerge(uint16_t(2 * i + 1), uint16_t(2 * i), 1, 0);  // stored in rising order
    w.AddMerge(0, 2048, 0, 1);  // outside: ignored
    Written out = Write(w);
    auto merges = out.Of(0x00E5);
    ASSERT_EQ(merges.size(), 2u);
    EXPECT_EQ(Get16(merges[0].body, 0), 1023);
    EXPECT_EQ(merges[0].body.size(), 2u + 8 * 1023);
    EXPECT_EQ(Get16(merges[1].body, 0), 1);
    EXPECT_EQ(Get16(merges[1].body, 2), 2046);
    EXPECT_EQ(Get16(merges[1].body, 4), 2047);
    EXPECT_EQ(Get16(merges[0].body, 6), 0);
    EXPECT_EQ(Get16(merges[0].body, 8), 1);
}

// Rows are grouped in blocks of 32, each closed by a DBCELL. The last used row is 70, so blocks 0
// to 2 are written and rows 96 to 99 bring no fourth.
TEST(XlsWorksheet, BlocksOfThirtyTwoRows) {
    CXlsWorksheet w;
    w.Start(0);
    w.SetColumns(Columns(3));
    w.SetRows(Rows(100));
    for (uint16_t r = 0; r < 32; ++r)
        for (uint16_t c = 0; c < 3; ++c) w.AddCell(false, r, c, 21, r);
    w.AddCell(true, 70, 1, 21, 0);  // block 2; block 1 has no written row
    Written out = Write(w);
    auto rows = out.Of(0x0208);
    EXPECT_EQ(rows.size(), 33u);
    auto db = out.Of(0x00D7);
    ASSERT_EQ(db.size(), 3u);
    EXPECT_EQ(db[0].body.size(), 4u + 2 * 32);
    // The ROW records of a block come first, then its cells: 32 x 20 + 96 x 14 = 1984 bytes back
    // to the first ROW.
    EXPECT_EQ(Get32(db[0].body, 0), 32u * 20 + 32 * 3 * 14);
    // The first row's cell offset counts from the second ROW record, so 31 ROW records lie
    // between: 620 bytes. Later entries count from the cells of the row before, 3 x 14 = 42.
    EXPECT_EQ(Get16(db[0].body, 4), 31 * 20);
    EXPECT_EQ(Get16(db[0].body, 6), 3 * 14);
    // A block without written rows still has its DBCELL, holding a zero distance and no cell
    // offsets, so INDEX keeps one position per block.
    EXPECT_EQ(db[1].body, std::string(4, '\0'));
    auto index = out.Of(0x020B);
    EXPECT_EQ(index[0].body.size(), 16u + 4 * 3);
    EXPECT_EQ(Get32(index[0].body, 4), 0u);
    EXPECT_EQ(Get32(index[0].body, 8), 71u);
    // ROW records of a block carry the block's column range.
    EXPECT_EQ(Get16(rows[0].body, 2), 0);
    EXPECT_EQ(Get16(rows[0].body, 4), 3);
    // Record 32 is row 70, the only row of block 2. Its single cell in column 1 gives the range 1
    // to 2, with the end again one past the last column.
    EXPECT_EQ(Get16(rows[32].body, 2), 1);
    EXPECT_EQ(Get16(rows[32].body, 4), 2);
    // Positions of DEFCOLWIDTH and every DBCELL, counted from the substream's start.
    for (const auto& p : CheckWorkbook(out.bytes)) ADD_FAILURE() << p;
}

// Margins come in points and are stored in inches as 8-byte doubles. The limits 0 and 3528 are
// both allowed; 3528 / 72 = 49 inches.
TEST(XlsWorksheet, PageSetup) {
    struct Case {
        const char* name;
        double margins[4];
        bool ok;
    };
    const Case cases[] = {
        {.name = "ordinary", .margins = {36, 36, 72, 72}, .ok = true},
        {.name = "zero and 3528", .margins = {0, 3528, 0, 3528}, .ok = true},
        {.name = "negative", .margins = {-1, 36, 72, 72}, .ok = false},
        {.name = "above 3528", .margins = {36, 36, 3529, 72}, .ok = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CXlsWorksheet w;
        w.Start(1);
        EXPECT_EQ(w.SetPageSetup(false, c.margins[0], c.margins[1], c.margins[2], c.margins[3]), c.ok);
        EXPECT_EQ(w.Error(), c.ok ? 0u : kXlsErrMargin);
        // After a refused margin the error stays set, and the sheet is not written.
        if (!c.ok) continue;
        Written out = Write(w);
        const uint16_t types[4] = {0x0026, 0x0027, 0x0028, 0x0029};
        for (int i = 0; i < 4; ++i) {
            double inches;
            std::string body = out.Of(types[i])[0].body;
            // Copied with memcpy because the bytes of a string may not be aligned for a double.
            std::memcpy(&inches, body.data(), 8);
            EXPECT_DOUBLE_EQ(inches, c.margins[i] / 72);
        }
        std::string setup = out.Of(0x00A1)[0].body;
        EXPECT_EQ(Get16(setup, 6), 1);   // fit width
        EXPECT_EQ(Get16(setup, 8), 1);   // fit height
        EXPECT_EQ(Get16(setup, 10), 0);  // landscape
        // This value includes the fit-to-page bit 0x0100, without which the fit counts in SETUP
        // would have no effect.
        EXPECT_EQ(Get16(out.Of(0x0081)[0].body, 0), 0x05C1);
        EXPECT_EQ(Get16(out.Of(0x023E)[0].body, 0), 0x00B6);  // not the first sheet
    }
}
