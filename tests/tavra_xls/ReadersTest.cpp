// Exported workbooks read back by independent readers.
#include <gtest/gtest.h>

#include "Sample.h"
#include "XlsTestSupport.h"

using namespace xlstest;

TEST(XlsReaders, Smoke) {
    TempDir dir;
    SampleSheet s = GridSheet("Лист 1", 3, 2);
    s.cells[0].text = "Привет, мир";
    s.merges.push_back({1, 2, 0, 1});
    s.lines.push_back({0, 1, 1, 0, 128, 512});
    ASSERT_EQ(ExportSample(dir.File("a.xls"), {s, GridSheet("Second", 2, 2)}), 0u);
    Cfb f = ReadCfb(dir.File("a.xls"));
    for (auto& p : f.problems) ADD_FAILURE() << p;
    for (auto& p : CheckWorkbook(f.streams["Workbook"])) ADD_FAILURE() << p;
    std::cout << RunPython("ole_check.py", dir.File("a.xls")) << RunPython("xls_dump.py", dir.File("a.xls"));
}
