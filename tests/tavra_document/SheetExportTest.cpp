// A sheet handed to the spreadsheet exporter, read back by xlrd: which cells
// make records, the text format of long texts, merges, line objects, and the
// exporter's error text.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "TempFolder.h"
#include "TestUtil.h"
#include "controls/tavra/model/CellProps.h"
#include "controls/tavra/xls/XlsExporter.h"
#include "tavra_sheet/TavraLoad.h"
#include "tavra_xls/XlsTestSupport.h"

namespace {

// One sheet of 2 rows x 4 columns (code page 1251, written by the test).
std::string ExportTemplate() {
    const std::string longText(300, 'x');
    const char* lines[] = {
        "</EXP/>", "28.35;28.35;28.35;28.35;0", "20;20", "30;30;30;30",
        // Row 0: a cell with the template's defaults (no record), the same with the
        // merge flag (a blank record), a long text, a short one with a line break.
        "2250000000;000000000000;00;", "0;10;",
        "2251000000;000000000000;00;", "0;10;",
        "0050000000;101010100000;00;", nullptr,
        "0050000000;101010100000;00;", "0;10;short\\nline",
        // Row 1: two merged cells without a line between them, then a field with
        // an identifier (bisection set by the test) and a plain cell.
        "1051000000;100010100000;00;", "0;12;M",
        "0051000000;001010100000;00;", "0;12;",
        "0050000000;101010100000;11;BIS", "0;10;5",
        "0050000000;101010100000;00;", "0;10;end",
        "</end/>"};
    std::string out;
    for (const char* l : lines) out += (l ? std::string(l) : "0;10;" + longText) + "\r\n";
    return out;
}

bool Has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(SheetExport, CellsMergesAndLinesReachTheWorkbook) {
    TempFolder dir("sheetexport");
    const std::string templ = dir.Path() + "/exp.txt";
    {
        std::ofstream(templ, std::ios::binary) << ExportTemplate();
    }
    LoadedDoc doc;
    ASSERT_TRUE(LoadTemplate(templ, doc)) << doc.error;
    CSheet& sheet = doc.sheets[0]->sheet;
    sheet.current = sheet.PositionAt(1, 2);
    CCellProps v;
    v.bisection = 1;
    ASSERT_TRUE(sheet.SetCell(CSheet::kSelectCurrent, v, kPropBisection));

    const std::string xls = dir.Path() + "/exp.xls";
    {
        XlsExporter x(xls, "Tavra", "T", 0, 1);
        x.AddSheet("EXP");
        std::string error = "stale";
        ASSERT_TRUE(sheet.ExportCells(x, error)) << error;
        EXPECT_EQ(error, "");
        for (int i = 0; i < XlsExporter::kSaveStepCount; ++i) x.SaveStep();
        x.Finish();
        ASSERT_EQ(x.Error(), 0u);
    }
    int status = -1;
    const auto dump = xlstest::Lines(xlstest::RunPython("xls_dump.py", "'" + xls + "'", &status));
    ASSERT_EQ(status, 0);
    struct Case {
        const char* line;
        bool present;
    };
    const Case cases[] = {
        {"cell 0 0 0 6 ", false},                       // template defaults: no record
        {"cell 0 0 1 6 ", true},                        // the same with the merge flag: a blank record
        {"cell 0 0 3 1 short\\nline", true},            // backslash-n became a line feed
        {"cell 0 1 0 1 M", true},
        {"cell 0 1 2 1 5", true},
        {"merged 0 1 2 0 2", true},                     // the two merged cells of row 1
    };
    for (const Case& c : cases) EXPECT_EQ(Has(dump, c.line), c.present) << c.line;
    // Text format "@" for short texts, the general format from 256 characters on.
    auto formatOf = [&](int r, int col) {
        const std::string prefix = "xf 0 " + std::to_string(r) + " " + std::to_string(col) + " ";
        for (const std::string& l : dump)
            if (l.rfind(prefix, 0) == 0) return l.substr(l.rfind('|') + 1);
        return std::string("none");
    };
    EXPECT_EQ(formatOf(0, 2), "General");
    EXPECT_EQ(formatOf(0, 3), "@");
    EXPECT_TRUE(Has(dump, "cell 0 0 2 1 " + std::string(300, 'x')));
    // Font of the merged text: 12 points.
    bool found = false;
    for (const std::string& l : dump)
        if (l.rfind("font 0 1 0 ", 0) == 0) {
            found = true;
            EXPECT_NE(l.find("|240|"), std::string::npos) << l;
        }
    EXPECT_TRUE(found);
    // One line object for the field with a bisection.
    xlstest::Cfb f = xlstest::ReadCfb(xls);
    int objects = 0;
    for (const auto& r : xlstest::Records(f.streams["Workbook"]))
        if (r.type == 0x005D) ++objects;
    EXPECT_EQ(objects, 1);
}

TEST(SheetExport, AnExporterErrorEndsWithItsText) {
    TempFolder dir("sheetexport");
    LoadedDoc doc;
    ASSERT_TRUE(LoadTemplate(TavraData("sample.txt"), doc));
    // The folder of the file does not exist: the exporter fails at once.
    XlsExporter x(dir.Path() + "/missing/out.xls", "Tavra", "T", 0, 1);
    ASSERT_NE(x.Error(), 0u);
    std::string error;
    EXPECT_FALSE(doc.sheets[0]->sheet.ExportCells(x, error));
    char expected[256] = {};
    ASSERT_TRUE(x.FormatError(expected, sizeof expected));
    EXPECT_EQ(error, expected);
    EXPECT_FALSE(error.empty());
    EXPECT_LE(error.size(), 255u);
}

}  // namespace
