// Workbooks described as tables, exported through XlsExporter for the tests.
#pragma once

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "controls/tavra/xls/XlsExporter.h"
#include "platform/text/CodePage.h"

namespace xlstest {

// One cell of a sample sheet. Row and column count from 0, and the position must lie within the
// sheet's row heights and column widths.
struct SampleCell {
    int row, column;
    std::string text;  // UTF-8; "\x01" = blank cell
    CXlsFontSpec font{};
    CXlsCellFormat format{};
};

// The fields stand in the argument order of XlsExporter::AddLine and are passed on unchanged.
struct SampleLine {
    int firstColumn, row, lastColumn, start, vertical, end;
};

// The index into columnWidths and rowHeights is the column or row number, so these two lists also
// set the sheet's extent.
struct SampleSheet {
    std::string name;  // UTF-8
    std::vector<float> columnWidths;  // points
    std::vector<float> rowHeights;    // points
    std::vector<SampleCell> cells;
    std::vector<std::array<int, 4>> merges;  // first row, last row, first column, last column
    std::vector<SampleLine> lines;
    bool portrait = true;
    double margins[4] = {54, 54, 72, 72};
};

// snprintf cuts a face name that is too long for the field and still ends it with a zero.
inline CXlsFontSpec Font(const char* face, uint16_t height, uint8_t style = 0, uint8_t colour = 0) {
    CXlsFontSpec f;
    std::snprintf(f.face, sizeof f.face, "%s", face);
    f.height = height;
    f.style = style;
    f.colour = colour;
    return f;
}

// Hands the sheets over and runs every save step; returns the exporter's code.
inline uint32_t ExportSample(const std::string& path, const std::vector<SampleSheet>& sheets,
                             const std::string& author = "Tester", int saveSteps = 17) {
    XlsExporter x(path, "Tavra", platform::text::Utf8ToCp1251(author), 0, 1);
    // An exporter that failed on construction is left at once, before a sheet is added.
    if (x.Error()) return x.Error();
    // AddSheet has to come first: the calls behind it name no sheet and so work on the one added
    // last. Sizes are set before cells, merges and lines.
    for (const SampleSheet& s : sheets) {
        x.AddSheet(platform::text::Utf8ToCp1251(s.name));
        x.SetPageSetup(s.portrait, s.margins[0], s.margins[1], s.margins[2], s.margins[3]);
        std::vector<CXlsRowSize> rows;
        for (size_t i = 0; i < s.rowHeights.size(); ++i) rows.push_back(CXlsRowSize{s.rowHeights[i], int(i), 0, 0});
        x.SetRowHeights(rows);
        std::vector<CXlsColumnSize> columns;
        for (size_t i = 0; i < s.columnWidths.size(); ++i) columns.push_back(CXlsColumnSize{s.columnWidths[i], int(i)});
        x.SetColumnWidths(columns);
        for (const SampleCell& c : s.cells) {
            CXlsCellFormat format = c.format;
            // The marker selects the nullptr call for a blank cell. An empty string is not the
            // marker and is passed on as text.
            if (c.text == "\x01")
                x.AddCell(c.row, c.column, c.font, format, nullptr);
            else
                x.AddCell(c.row, c.column, c.font, format, platform::text::Utf8ToCp1251(c.text));
        }
        for (const auto& m : s.merges) x.AddMerge(m[0], m[1], m[2], m[3]);
        for (const SampleLine& l : s.lines) x.AddLine(l.firstColumn, l.row, l.lastColumn, l.start, l.vertical, l.end);
        // Stops at the first sheet that left an error, so no save step runs on an incomplete
        // workbook.
        if (x.Error()) return x.Error();
    }
    // The steps run without a check in between; the error is read once after the loop, and Finish
    // is reached only when it is 0.
    for (int i = 0; i < saveSteps; ++i) x.SaveStep();
    if (x.Error()) return x.Error();
    x.Finish();
    // Read again because Finish can set an error of its own.
    return x.Error();
}

// A sheet of n x m cells with texts "r<row>c<col>" and uniform sizes.
inline SampleSheet GridSheet(const std::string& name, int rows, int columns) {
    // Cells are added row by row with rising columns. 5 rows and 3 columns give 15 cells, from
    // "r0c0" to "r4c2".
    SampleSheet s;
    s.name = name;
    s.columnWidths.assign(size_t(columns), 60.0f);
    s.rowHeights.assign(size_t(rows), 15.0f);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            s.cells.push_back(SampleCell{r, c, "r" + std::to_string(r) + "c" + std::to_string(c), Font("Arial", 10), {}});
    return s;
}

}  // namespace xlstest

#include "XlsTestSupport.h"

namespace xlstest {

// The records of each substream of an exported workbook (0 = globals).
inline std::vector<std::vector<Record>> Substreams(const std::string& workbook) {
    // Each BOF (0x0809) opens a new list, which then takes the records up to the next BOF, with
    // the BOF first and its EOF included. Records in front of the first BOF are dropped.
    std::vector<std::vector<Record>> out;
    for (const Record& r : Records(workbook)) {
        if (r.type == 0x0809) out.emplace_back();
        if (!out.empty()) out.back().push_back(r);
    }
    return out;
}

// Keeps the order of the stream; a type that does not occur gives an empty list.
inline std::vector<Record> OfType(const std::vector<Record>& records, uint16_t type) {
    std::vector<Record> out;
    for (const Record& r : records)
        if (r.type == type) out.push_back(r);
    return out;
}

}  // namespace xlstest
