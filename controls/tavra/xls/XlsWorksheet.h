// One sheet of the export: column widths, row heights, cells, merged ranges,
// page setup and lines, written as a worksheet substream.
#pragma once

#include <cstdint>
#include <vector>

#include "controls/tavra/xls/XlsDrawing.h"
#include "controls/tavra/xls/XlsObject.h"
#include "controls/tavra/xls/XlsRecordStream.h"

// A column of the sheet's column axis: width in points and its index.
struct CXlsColumnSize {
    float width = 0;
    int index = 0;
};

// A row of the sheet's row axis: height in points, index, and the heaviest line
// weight along its top and bottom edges (0 none, 1 thin, 2 medium, 3 thick).
struct CXlsRowSize {
    float height = 0;
    int index = 0;
    uint8_t topWeight = 0;
    uint8_t bottomWeight = 0;
};

struct CXlsCellEntry {
    uint8_t blank = 0;
    uint16_t column = 0;
    uint16_t format = 0;
    uint32_t string = 0;
};

struct CXlsRow {
    uint16_t index = 0;
    uint16_t twips = 0;
    uint8_t borders = 0;
    std::vector<CXlsCellEntry> cells;
    uint32_t cellSize = 0;  // bookkept size of closed runs and texts
    int32_t runFirst = -1, runNext = -1;
    uint32_t RecordSize() const {
        uint32_t n = runFirst < 0 ? 0 : uint32_t(runNext - runFirst);
        return cellSize + (n == 0 ? 0 : n == 1 ? 10 : 10 + 2 * n);
    }
    bool Written() const { return twips != 255 || !cells.empty(); }
};

struct CXlsRowBlock {
    uint32_t size = 0;       // ROW and cell records
    uint32_t dbcellSize = 0;
    uint16_t firstColumn = 0, firstRow = 0, lastColumn = 0, lastRow = 0;  // last = one past
    uint32_t writtenRows = 0;
    bool hasCells = false;
};

struct CXlsPageSetup {
    uint32_t portrait = 1;
    double left = 54, right = 54, top = 72, bottom = 72;
};

struct CXlsMerge {
    uint16_t firstRow, lastRow, firstColumn, lastColumn;
};

class CXlsWorksheet : public CXlsObject {
public:
    void Start(uint32_t sheetIndex);
    bool Active() const { return m_active; }
    uint32_t SheetIndex() const { return m_sheetIndex; }

    // 0x2000000E for more than 255 groups of equal widths (or more than 256 columns:
    // 0x2000001B); the list is then empty.
    bool SetColumns(const std::vector<CXlsColumnSize>& columns);
    // 0x2000000F for a row of 8191 twips or more (the list ends there); more than
    // 65536 rows: 0x2000001B.
    bool SetRows(const std::vector<CXlsRowSize>& rows);
    bool SetPageSetup(bool portrait, double left, double right, double top, double bottom);
    // Whether AddCell would take a cell there (inside the sheet, columns rising).
    bool TakesCell(uint32_t row, uint32_t column) const;
    void AddCell(bool blank, uint16_t row, uint16_t column, uint16_t format, uint32_t string);
    // Cells taken in a row so far: the place the next one of that row gets.
    uint32_t CellsInRow(uint32_t row) const { return row < m_rows.size() ? uint32_t(m_rows[row].cells.size()) : 0; }
    // The shared string of a cell taken before (row, place in the row).
    void SetCellString(uint32_t row, uint32_t place, uint32_t string);
    void AddMerge(uint16_t firstRow, uint16_t lastRow, uint16_t firstColumn, uint16_t lastColumn);
    // False only on a failure (0x20000017); a line outside the sheet is ignored.
    bool AddLine(const CXlsLine& line, bool& taken);
    CXlsSheetDrawing& Drawing() { return m_drawing; }
    uint32_t RowCount() const { return uint32_t(m_rows.size()); }
    uint32_t ColumnCount() const { return m_columnCount; }

    // Writes the substream when a sheet is active, then resets (final: releases memory).
    uint32_t Write(CXlsRecordStream& stream, bool final);

private:
    void Reset(bool release);

    std::vector<uint32_t> m_columnGroups;  // width units << 16 | first column
    uint32_t m_columnCount = 0;
    std::vector<CXlsRow> m_rows;
    std::vector<CXlsRow> m_spareRows;  // the sheet before's rows, for their cell storage
    static constexpr size_t kSpareCells = size_t(1) << 20;
    std::vector<CXlsRowBlock> m_blocks;
    CXlsPageSetup m_page;
    CXlsSheetDrawing m_drawing;
    std::vector<CXlsMerge> m_merges;
    bool m_active = false;
    uint32_t m_sheetIndex = 0;
    uint32_t m_lastRow = UINT32_MAX;  // the row the previous cell went to
};
