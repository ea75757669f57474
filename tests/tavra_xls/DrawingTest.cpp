// Line objects: the drawing of each sheet and the drawing group of the workbook.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "Sample.h"
#include "XlsTestSupport.h"

using namespace xlstest;

namespace {

// The row wraps at 4, the row count given to GridSheet, so any number of lines stays inside the
// sheet. The exporter leaves out lines outside it, which would upset the counts expected below.
SampleSheet SheetWithLines(const std::string& name, int lines) {
    SampleSheet s = GridSheet(name, 4, 3);
    for (int i = 0; i < lines; ++i) s.lines.push_back(SampleLine{0, i % 4, 2, 100, 128, 900});
    return s;
}

// The parts follow the order in the workbook stream: index 0 holds the globals, index 1 the first
// sheet.
struct Exported {
    Cfb file;
    std::vector<std::vector<Record>> parts;
};

// Problems are reported without ending the test, so the caller still gets whatever could be read
// and must check the number of parts before indexing.
Exported Export(const TempDir& dir, const std::string& name, const std::vector<SampleSheet>& sheets) {
    std::string path = dir.File(name);
    EXPECT_EQ(ExportSample(path, sheets), 0u);
    Exported e{ReadCfb(path), {}};
    for (const auto& p : e.file.problems) ADD_FAILURE() << p;
    for (const auto& p : CheckWorkbook(e.file.streams["Workbook"])) ADD_FAILURE() << p;
    e.parts = Substreams(e.file.streams["Workbook"]);
    return e;
}

// Types of the records between the last DBCELL and WINDOW2 (the drawing).
std::vector<uint16_t> DrawingTypes(const std::vector<Record>& sheet) {
    std::vector<uint16_t> types;
    // The flag is tested before it is set, so the DBCELL that opens the range stays out of the
    // list, and WINDOW2 ends the loop before it could be added.
    bool in = false;
    for (const Record& r : sheet) {
        if (r.type == 0x023E) break;
        if (in) types.push_back(r.type);
        if (r.type == 0x00D7) in = true;
    }
    return types;
}

// Ids in file order, the patriarch's first. The first MSODRAWING holds 80 bytes for the drawing
// and its patriarch, followed by the first line's shape; there the id sits behind two 8 byte
// headers, at 80 + 16 = 96. Each later record holds one shape alone, so its id is at 16. A sheet
// without a drawing gives an empty list.
std::vector<uint32_t> ShapeIds(const std::vector<Record>& sheet) {
    std::vector<uint32_t> ids;
    auto drawings = OfType(sheet, 0x00EC);
    if (drawings.empty()) return ids;
    ids.push_back(Get32(drawings[0].body, 72));  // the patriarch
    ids.push_back(Get32(drawings[0].body, 96));
    for (size_t i = 1; i < drawings.size(); ++i) ids.push_back(Get32(drawings[i].body, 16));
    return ids;
}

}  // namespace

TEST(XlsDrawing, ThreeLinesOnOneSheet) {
    TempDir dir;
    Exported e = Export(dir, "three.xls", {SheetWithLines("A", 3)});
    ASSERT_EQ(e.parts.size(), 2u);
    auto group = OfType(e.parts[0], 0x00EB);
    ASSERT_EQ(group.size(), 1u);
    // 8 bytes for the single cluster entry and 82 that don't depend on the number of clusters.
    EXPECT_EQ(group[0].body.size(), 8u + 82);
    // Three lines and the patriarch take ids 1024 to 1027, and the stored maximum is one above the
    // last.
    EXPECT_EQ(Get32(group[0].body, 16), 1028u);  // spidMax
    EXPECT_EQ(Get32(group[0].body, 20), 2u);     // clusters + 1
    EXPECT_EQ(Get32(group[0].body, 24), 4u);     // shapes
    EXPECT_EQ(Get32(group[0].body, 28), 1u);     // drawings
    // The cluster entry: owned by drawing 1, with 4 ids used in it.
    EXPECT_EQ(Get32(group[0].body, 32), 1u);
    EXPECT_EQ(Get32(group[0].body, 36), 4u);
    EXPECT_EQ(DrawingTypes(e.parts[1]), (std::vector<uint16_t>{0xEC, 0x5D, 0xEC, 0x5D, 0xEC, 0x5D}));
    auto drawings = OfType(e.parts[1], 0x00EC);
    // 80 bytes for the drawing and the patriarch, plus 108 for the first line.
    EXPECT_EQ(drawings[0].body.size(), 188u);
    EXPECT_EQ(Get16(drawings[0].body, 8) >> 4, 1);  // drawing id
    EXPECT_EQ(ShapeIds(e.parts[1]), (std::vector<uint32_t>{1024, 1025, 1026, 1027}));
    // The anchor of the first line: columns 0 to 2 of row 0.
    EXPECT_EQ(Get16(drawings[0].body, 80 + 8 + 16 + 8 + 42 + 8 + 2), 0);
    // The sum skips the leading 80 bytes, the shape's container header, its id record, its
    // properties and the anchor's header, which is 162. Within the anchor the first column is at
    // 2, the offset in it at 4 and the last column at 10.
    EXPECT_EQ(Get16(drawings[0].body, 80 + 8 + 16 + 8 + 42 + 8 + 4), 100);
    EXPECT_EQ(Get16(drawings[0].body, 80 + 8 + 16 + 8 + 42 + 8 + 10), 2);
    auto objs = OfType(e.parts[1], 0x005D);
    ASSERT_EQ(objs.size(), 3u);
    // Object ids in the OBJ records count from 1, unlike the shape ids, which start at 1024.
    for (size_t i = 0; i < objs.size(); ++i) EXPECT_EQ(Get16(objs[i].body, 6), i + 1);
}

// Drawing ids count only sheets that have lines, so the third sheet gets drawing 2. Each drawing
// starts a cluster of its own: sheet A uses just 1024 to 1026, yet C begins at 2048.
TEST(XlsDrawing, SheetsWithoutLinesTakeNoDrawing) {
    TempDir dir;
    Exported e = Export(dir, "gaps.xls", {SheetWithLines("A", 2), SheetWithLines("B", 0), SheetWithLines("C", 1)});
    ASSERT_EQ(e.parts.size(), 4u);
    EXPECT_EQ(Get16(OfType(e.parts[1], 0x00EC)[0].body, 8) >> 4, 1);
    EXPECT_TRUE(OfType(e.parts[2], 0x00EC).empty());
    EXPECT_EQ(Get16(OfType(e.parts[3], 0x00EC)[0].body, 8) >> 4, 2);
    EXPECT_EQ(ShapeIds(e.parts[3]), (std::vector<uint32_t>{2048, 2049}));
    auto group = OfType(e.parts[0], 0x00EB);
    EXPECT_EQ(Get32(group[0].body, 16), 2u * 1024 + 1 + 1);
    EXPECT_EQ(Get32(group[0].body, 28), 2u);
}

// At 108 bytes a line, 80 lines come to 8640 bytes, more than the 8224 one BIFF8 record can hold.
// The data would not fit one record, which is where a CONTINUE might be expected.
TEST(XlsDrawing, ManyLinesStayInDrawingRecords) {
    TempDir dir;
    Exported e = Export(dir, "eighty.xls", {SheetWithLines("A", 80)});
    std::vector<uint16_t> types = DrawingTypes(e.parts[1]);
    ASSERT_EQ(types.size(), 160u);
    // Every shape behind an OBJ record starts its own MSODRAWING, never a CONTINUE.
    for (size_t i = 0; i < types.size(); ++i) EXPECT_EQ(types[i], i % 2 == 0 ? 0xEC : 0x5D) << i;
}

TEST(XlsDrawing, ShapeIdsAcrossClusters) {
    struct Case {
        const char* name;
        std::vector<int> lines;  // per sheet
        uint32_t spidMax;
        uint32_t clusters;
    };
    // The patriarch takes an id too. With 1023 lines the ids 1024 to 2047 fill one cluster; one
    // more line gets 2048 and opens the second. 5000 lines need 5001 ids, hence five clusters, and
    // the next sheet starts in the sixth at 6144, ending at 6147.
    const Case cases[] = {
        {.name = "1023 lines fill one cluster", .lines = {1023}, .spidMax = 2048, .clusters = 1},
        {.name = "1024 lines need a second cluster", .lines = {1024}, .spidMax = 2049, .clusters = 2},
        {.name = "5000 lines, then 3", .lines = {5000, 3}, .spidMax = 6 * 1024 + 4, .clusters = 6},
    };
    TempDir dir;
    int file = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<SampleSheet> sheets;
        for (size_t i = 0; i < c.lines.size(); ++i) sheets.push_back(SheetWithLines("S" + std::to_string(i), c.lines[i]));
        Exported e = Export(dir, "ids" + std::to_string(file++) + ".xls", sheets);
        auto group = OfType(e.parts[0], 0x00EB);
        ASSERT_EQ(group.size(), 1u);
        // A large drawing group may run on in CONTINUE records. They are joined only until the
        // expected size of 8 bytes per cluster plus 82 is reached, so that a CONTINUE of some
        // other record further on isn't taken in.
        std::string body = group[0].body;
        for (const Record& r : e.parts[0])
            if (r.type == 0x003C && r.offset > group[0].offset && body.size() < 8 * c.clusters + 82) body += r.body;
        EXPECT_EQ(Get32(body, 16), c.spidMax);
        EXPECT_EQ(Get32(body, 20), c.clusters + 1);
        // Every drawing is registered, and no two sheets share a shape id.
        EXPECT_EQ(Get32(body, 28), c.lines.size());
        // Shared by all sheets, because ids must be unique in the whole workbook.
        std::set<uint32_t> seen;
        uint32_t largest = 0;
        for (size_t s = 1; s < e.parts.size(); ++s)
            for (uint32_t id : ShapeIds(e.parts[s])) {
                EXPECT_TRUE(seen.insert(id).second) << id;
                largest = std::max(largest, id);
            }
        // Lines plus one patriarch per sheet: 5001 + 4 = 5005 in the last case.
        EXPECT_EQ(seen.size(), size_t(c.lines[0] + 1 + (c.lines.size() > 1 ? c.lines[1] + 1 : 0)));
        EXPECT_EQ(largest + 1, c.spidMax);
    }
}

TEST(XlsDrawing, LineLimitPerSheet) {
    TempDir dir;
    XlsExporter x(dir.File("limit.xls"), "Tavra", "T", 0, 1);
    x.AddSheet("A");
    x.SetRowHeights(std::vector<CXlsRowSize>{{15, 0, 0, 0}});
    x.SetColumnWidths(std::vector<CXlsColumnSize>{{50, 0}, {50, 1}});
    // 65535 lines are still accepted; the check of Error ends the loop at the first refusal.
    for (int i = 0; i < 65535 && x.Error() == 0; ++i) x.AddLine(0, 0, 1, 0, 0, 0);
    EXPECT_EQ(x.Error(), 0u);
    x.AddLine(0, 0, 1, 0, 0, 0);
    EXPECT_EQ(x.Error(), kXlsErrTooManyLines);
    // The refusal closes the export at once and removes the file, without a call to Finish.
    EXPECT_TRUE(x.Closed());
    EXPECT_FALSE(FileExists(dir.File("limit.xls")));
    // Lines outside the sheet are left out without an error.
    XlsExporter y(dir.File("outside.xls"), "Tavra", "T", 0, 1);
    y.AddSheet("A");
    y.SetRowHeights(std::vector<CXlsRowSize>{{15, 0, 0, 0}});
    y.SetColumnWidths(std::vector<CXlsColumnSize>{{50, 0}});
    // The values 5 and 3 lie beyond the single row and the single column of this sheet.
    y.AddLine(0, 5, 1, 0, 0, 0);
    y.AddLine(0, 0, 3, 0, 0, 0);
    EXPECT_EQ(y.Error(), 0u);
    for (int i = 0; i < 17; ++i) y.SaveStep();
    // With both lines left out the sheet counts as one without lines, so no drawing is registered
    // even after all save steps.
    EXPECT_EQ(y.DrawingGroup().Drawings(), 0u);
    y.Finish();
    EXPECT_EQ(y.Error(), 0u);
}
