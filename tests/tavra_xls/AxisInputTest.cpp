// The exporter takes row heights, row border weights and column widths from
// the sheet's own axes.
#include <gtest/gtest.h>

#include "Sample.h"
#include "XlsTestSupport.h"
#include "controls/tavra/model/AxisSizes.h"

using namespace xlstest;

TEST(XlsAxisInput, RowsAndColumnsFromTheSheetAxes) {
    CAxisSizes rows(CAxisList::kRow, 2);
    CAxisSizes columns(CAxisList::kColumn, 0);
    for (double h : {15.0, 30.0, 20.0}) ASSERT_NE(rows.AppendRow(nullptr, h), nullptr);
    for (double w : {21.0, 21.0, 63.0}) ASSERT_NE(columns.AppendColumn(nullptr, w), nullptr);
    // A thick line under the first row's second cell, a medium one over the third row.
    rows.ItemAt(0)->CellAt(1)->side[kSideBottom] = uint8_t(3 << 3);
    rows.ItemAt(2)->CellAt(0)->side[kSideTop] = uint8_t(2 << 3);

    TempDir dir;
    std::string path = dir.File("axes.xls");
    {
        XlsExporter x(path, "Tavra", "T", 0, 1);
        x.AddSheet("A");
        x.SetRowHeights(rows);
        x.SetColumnWidths(columns);
        CXlsCellFormat f;
        x.AddCell(2, 2, Font("Arial", 10), f, "last");
        x.AddCell(3, 0, Font("Arial", 10), f, "outside");  // beyond the row axis: left out
        for (int i = 0; i < 17; ++i) x.SaveStep();
        x.Finish();
        ASSERT_EQ(x.Error(), 0u);
    }
    Cfb f = ReadCfb(path);
    auto parts = Substreams(f.streams["Workbook"]);
    ASSERT_EQ(parts.size(), 2u);
    auto rowRecords = OfType(parts[1], 0x0208);
    ASSERT_EQ(rowRecords.size(), 3u);
    EXPECT_EQ(Get16(rowRecords[0].body, 6), 300);
    EXPECT_EQ(Get16(rowRecords[1].body, 6), 600);
    EXPECT_EQ(Get32(rowRecords[0].body, 12), 0x40u | 0x20000000u);               // thick bottom
    EXPECT_EQ(Get32(rowRecords[1].body, 12), 0x40u | 0x10000000u | 0x20000000u);  // thick top, medium below
    EXPECT_EQ(Get32(rowRecords[2].body, 12), 0x40u);
    auto info = OfType(parts[1], 0x007D);
    ASSERT_EQ(info.size(), 2u);
    EXPECT_EQ(Get16(info[0].body, 2), 1);
    EXPECT_EQ(Get16(info[1].body, 0), 2);
    EXPECT_EQ(OfType(parts[1], 0x00FD).size(), 1u);
}
