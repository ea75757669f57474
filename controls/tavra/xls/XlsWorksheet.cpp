/*
 * Collects one sheet at a time and turns it into a BIFF8 worksheet substream. Start opens the
 * sheet; SetColumns and SetRows must come before cells, merges and lines, which are checked
 * against the row and column counts; Write puts everything out and closes the sheet. While cells
 * arrive, each row keeps a total of the bytes its records will take. Write needs these totals
 * because INDEX, near the front, holds positions of DBCELL records further on, so the sizes
 * counted in AddCell and the records written must agree byte for byte.
 */
#include "controls/tavra/xls/XlsWorksheet.h"

#include <algorithm>

void CXlsWorksheet::Start(uint32_t sheetIndex) {
    Reset(false);
    m_active = true;
    m_sheetIndex = sheetIndex;
}

void CXlsWorksheet::Reset(bool release) {
    m_columnGroups.clear();
    m_columnCount = 0;
    if (release) {
        m_rows = {};
        m_spareRows = {};
        m_blocks = {};
        m_merges = {};
    } else {
        // The rows' cell storage is kept for the next sheet (which mostly looks
        // alike), up to kSpareCells cells: not that of a huge sheet.
        if (!m_rows.empty()) {
            // Write resets after a sheet and Start resets again before the next. The second time
            // m_rows is empty, this branch is skipped and the spare rows survive until SetRows
            // takes them.
            size_t cells = 0;
            for (const CXlsRow& r : m_rows) cells += r.cells.capacity();
            m_spareRows.clear();
            if (cells <= kSpareCells) m_spareRows.swap(m_rows);
            m_rows.clear();
        }
        m_blocks.clear();
        if (m_merges.capacity() > 256) m_merges = {};
        m_merges.clear();
    }
    m_lastRow = UINT32_MAX;
    m_page = CXlsPageSetup{};
    m_drawing.Reset(release);
    ClearError();
}

bool CXlsWorksheet::SetColumns(const std::vector<CXlsColumnSize>& columns) {
    ClearError();
    m_columnGroups.clear();
    m_columnCount = 0;
    uint16_t previous = 0;
    for (size_t i = 0; i < columns.size(); ++i) {
        // A sheet holds at most 256 columns; the rest cannot be stored.
        if (columns[i].index >= kXlsMaxColumns) break;
        // The two factors come to about 48.76 units per point: 10 points give 487.6, stored as
        // 487.
        long double units = (long double)columns[i].width * 65280.0L * 0.0007469654528478057L;
        // Truncated toward zero; a wider column is written at the widest width
        // the format holds rather than wrapped into a narrow one.
        units = std::clamp(units, 0.0L, (long double)kXlsMaxColumnWidthUnits);
        uint16_t w = uint16_t(int64_t(units));
        // Neighbouring columns of equal width share one group, which keeps only its first column.
        // Widths of 10, 10 and 20 points at columns 0 to 2 give 487 from column 0 and 975 from
        // column 2. The test of i lets a first column of width 0 open a group too.
        if (i == 0 || w != previous) m_columnGroups.push_back(uint32_t(w) << 16 | uint16_t(columns[i].index));
        previous = w;
        m_columnCount = uint32_t(columns[i].index) + 1;
    }
    if (m_columnGroups.size() > size_t(kXlsMaxColumnGroups)) {
        m_columnGroups.clear();
        m_columnCount = 0;
        SetError(kXlsErrColumnGroups);
        return false;
    }
    return true;
}

bool CXlsWorksheet::SetRows(const std::vector<CXlsRowSize>& rows) {
    ClearError();
    // Rows of the sheet before lend their cell storage.
    if (m_rows.empty()) m_rows.swap(m_spareRows);
    size_t n = std::min<size_t>(rows.size(), kXlsMaxRows);
    size_t taken = 0;
    for (size_t i = 0; i < n; ++i, ++taken) {
        // Twips are twentieths of a point: 12.75 points give 255, the default height, which
        // Written() leaves out when the row has no cells.
        int twips = int(rows[i].height * 20);
        if (twips >= 8191 || twips < 0) {
            SetError(kXlsErrRowHeight);
            break;
        }
        if (i == m_rows.size()) m_rows.emplace_back();
        CXlsRow& row = m_rows[i];
        row.cells.clear();
        row.cellSize = 0;
        row.runFirst = row.runNext = -1;
        row.index = uint16_t(i);
        row.twips = uint16_t(twips);
        row.borders = 0;
        // An edge belongs to both rows that meet there, so the neighbours' weights count as well.
        // A bottom weight of 3 on row 4 sets value 2 on row 4 and value 1 on row 5; a weight of 2
        // sets only the former. Write moves these bits to the top of the ROW flags.
        uint8_t previousBottom = i > 0 ? rows[i - 1].bottomWeight : 0;
        uint8_t nextTop = i + 1 < rows.size() ? rows[i + 1].topWeight : 0;
        if (previousBottom == 3 || rows[i].topWeight == 3) row.borders |= 1;
        if (nextTop >= 2 || rows[i].bottomWeight >= 2) row.borders |= 2;
    }
    // Drops borrowed rows beyond the list and, after a bad height, everything from that row on;
    // the rows before it stay usable.
    m_rows.resize(taken);
    return m_error == 0;
}

bool CXlsWorksheet::SetPageSetup(bool portrait, double left, double right, double top, double bottom) {
    ClearError();
    // Written as a negated range so that NaN is refused too. 3528 points are 49 inches. A refused
    // margin leaves the previous setup in place.
    for (double m : {left, right, top, bottom})
        if (!(m >= 0 && m <= 3528)) {
            SetError(kXlsErrMargin);
            return false;
        }
    m_page = CXlsPageSetup{portrait ? 1u : 0u, left, right, top, bottom};
    return true;
}

bool CXlsWorksheet::TakesCell(uint32_t row, uint32_t column) const {
    if (!m_active || row >= m_rows.size() || column >= m_columnCount) return false;
    const CXlsRow& r = m_rows[row];
    // Columns must rise strictly within a row. This rules out duplicates and lets Write read a
    // row's column range from its first and last cell.
    return r.cells.empty() || column > r.cells.back().column;
}

void CXlsWorksheet::AddCell(bool blank, uint16_t row, uint16_t column, uint16_t format, uint32_t string) {
    if (!TakesCell(row, column)) return;
    CXlsRow& r = m_rows[row];
    if (row != m_lastRow) {
        // A row mostly gets as many cells as the one filled before it: room for
        // them at once instead of growing step by step.
        uint32_t hint = m_lastRow < m_rows.size() ? uint32_t(m_rows[m_lastRow].cells.size()) : 0;
        if (r.cells.capacity() < hint && hint > 1) r.cells.reserve(hint);
        m_lastRow = row;
    }
    r.cells.push_back(CXlsCellEntry{uint8_t(blank ? 1 : 0), column, format, string});
    // Adds a finished run of blanks to the row's size. One blank is a 10-byte BLANK record; n
    // blanks share a MULBLANK of 10 + 2n: header, row, first column, n formats, last column.
    // RecordSize() counts a run still open in the same way.
    auto closeRun = [&r] {
        if (r.runFirst >= 0) {
            uint32_t n = uint32_t(r.runNext - r.runFirst);
            r.cellSize += n == 1 ? 10 : 10 + 2 * n;
        }
        r.runFirst = r.runNext = -1;
    };
    if (blank) {
        // Blanks at columns 2, 3 and 4 leave runFirst 2 and runNext 5. A text at column 5 then
        // closes the run with 16 bytes and adds its own 14, so cellSize is 30.
        if (r.runFirst >= 0 && r.runNext == column) {
            ++r.runNext;
        } else {
            closeRun();
            r.runFirst = column;
            r.runNext = column + 1;
        }
    } else {
        closeRun();
        r.cellSize += 14;
    }
}

// Fills in a string index that was not known when the cell was added. The size already counted
// stays right, since a LABELSST record takes 14 bytes whatever the index.
void CXlsWorksheet::SetCellString(uint32_t row, uint32_t place, uint32_t string) {
    if (row < m_rows.size() && place < m_rows[row].cells.size()) m_rows[row].cells[place].string = string;
}

// A merge with a corner outside the sheet is dropped whole, not cut to fit. The corners may come
// in either order.
void CXlsWorksheet::AddMerge(uint16_t firstRow, uint16_t lastRow, uint16_t firstColumn, uint16_t lastColumn) {
    if (!m_active || firstRow >= m_rows.size() || lastRow >= m_rows.size() || firstColumn >= m_columnCount ||
        lastColumn >= m_columnCount)
        return;
    m_merges.push_back(CXlsMerge{std::min(firstRow, lastRow), std::max(firstRow, lastRow),
                                 std::min(firstColumn, lastColumn), std::max(firstColumn, lastColumn)});
}

bool CXlsWorksheet::AddLine(const CXlsLine& line, bool& taken) {
    taken = false;
    if (!m_active || line.firstColumn > m_columnCount || line.lastColumn > m_columnCount || line.row > m_rows.size())
        return true;
    if (!m_drawing.AddLine(line)) {
        SetError(m_drawing.Error());
        return false;
    }
    taken = true;
    return true;
}

namespace {

void PutRecord(CXlsBytes& out, uint16_t type, const CXlsBytes& body) { out.Record(type, body); }

// n more bytes at the end of the block, to be filled in place.
char* Extend(CXlsBytes& out, size_t n) {
    size_t at = out.data.size();
    // This may move the storage, so the returned pointer is good only until the block grows again.
    out.data.resize(at + n);
    return out.data.data() + at;
}

char* Put16(char* p, uint32_t v) {
    p[0] = char(v & 0xFF);
    p[1] = char((v >> 8) & 0xFF);
    return p + 2;
}

char* Put32(char* p, uint32_t v) { return Put16(Put16(p, v & 0xFFFF), v >> 16); }

}  // namespace

// Works in two passes: the first sums sizes and used ranges per block of 32 rows, the second
// writes the records. With no active sheet nothing is written, but final still releases the
// memory.
uint32_t CXlsWorksheet::Write(CXlsRecordStream& stream, bool final) {
    ClearError();
    if (!m_active) {
        if (final) Reset(true);
        return 0;
    }
    // Blocks of 32 rows with their sizes and used ranges.
    size_t blockCount = (m_rows.size() + 31) / 32;
    m_blocks.assign(blockCount, CXlsRowBlock{});
    int32_t firstWritten = -1, lastWritten = -1;
    for (size_t b = 0; b < blockCount; ++b) {
        CXlsRowBlock& block = m_blocks[b];
        bool any = false;
        for (size_t i = b * 32; i < std::min(m_rows.size(), b * 32 + 32); ++i) {
            const CXlsRow& r = m_rows[i];
            if (!r.Written()) continue;
            block.size += 20 + r.RecordSize();
            ++block.writtenRows;
            if (!any) block.firstRow = uint16_t(i);
            block.lastRow = uint16_t(i + 1);
            any = true;
            if (firstWritten < 0) firstWritten = int32_t(i);
            lastWritten = int32_t(i);
            if (!r.cells.empty()) {
                uint16_t first = r.cells.front().column, last = uint16_t(r.cells.back().column + 1);
                if (!block.hasCells) {
                    block.firstColumn = first;
                    block.lastColumn = last;
                    block.hasCells = true;
                } else {
                    block.firstColumn = std::min(block.firstColumn, first);
                    block.lastColumn = std::max(block.lastColumn, last);
                }
            }
        }
        // A header of 4 bytes, 4 for the distance back to the first ROW, and 2 per written row.
        block.dbcellSize = 8 + 2 * block.writtenRows;
    }
    uint32_t usedFirstRow = 0, usedLastRow = 0, usedFirstColumn = 0, usedLastColumn = 0;
    bool anyRange = false, anyColumns = false;
    for (const CXlsRowBlock& block : m_blocks) {
        if (block.size == 0) continue;
        if (!anyRange) {
            usedFirstRow = block.firstRow;
            usedLastRow = block.lastRow;
            anyRange = true;
        } else {
            usedFirstRow = std::min<uint32_t>(usedFirstRow, block.firstRow);
            usedLastRow = std::max<uint32_t>(usedLastRow, block.lastRow);
        }
        if (block.hasCells) {
            if (!anyColumns) {
                usedFirstColumn = block.firstColumn;
                usedLastColumn = block.lastColumn;
                anyColumns = true;
            } else {
                usedFirstColumn = std::min<uint32_t>(usedFirstColumn, block.firstColumn);
                usedLastColumn = std::max<uint32_t>(usedLastColumn, block.lastColumn);
            }
        }
    }
    size_t blockFrom = 0, blockTo = 0;  // blocks to write: [from, to)
    if (firstWritten >= 0) {
        // Empty blocks before the first and after the last written row are left out, those in
        // between are kept. With only rows 40 and 130 written, blocks 1 to 4 go out, and blocks 2
        // and 3 are just an empty DBCELL of 8 bytes.
        blockFrom = size_t(firstWritten) / 32;
        blockTo = size_t(lastWritten) / 32 + 1;
    }
    uint32_t written = uint32_t(blockTo - blockFrom);

    CXlsBytes out;
    // Row blocks are handed on in pieces of at least 64 KiB.
    out.data.reserve(size_t(1) << 17);
    {
        CXlsBytes bof;
        bof.U16(0x0600).U16(0x0010).U16(0x0F46).U16(0x07CC).U32(0x41).U32(6);
        PutRecord(out, 0x0809, bof);
    }
    // Position of DEFCOLWIDTH, counted from the sheet's BOF: 20 bytes of BOF, 20 + 4 per block of
    // INDEX, and 192 for the records from CALCMODE to SETUP. Adding or resizing a record among
    // those changes the 192.
    uint32_t ibXf = 40 + 4 * written + 192;
    {
        CXlsBytes index;
        index.U32(0).U32(firstWritten >= 0 ? uint32_t(firstWritten) : 0)
            .U32(firstWritten >= 0 ? uint32_t(lastWritten + 1) : 0)
            .U32(ibXf);
        // Start of the first row block, after DEFCOLWIDTH (6), the COLINFO records (16 each) and
        // DIMENSIONS (18). With one block and one column group ibXf is 236 and this is 276; if the
        // block holds a single row with one text, 20 + 14 bytes, its DBCELL stands at 310.
        uint32_t position = ibXf + 6 + 16 * uint32_t(m_columnGroups.size()) + 18;
        for (size_t b = blockFrom; b < blockTo; ++b) {
            position += m_blocks[b].size;
            index.U32(position);
            position += m_blocks[b].dbcellSize;
        }
        // The body is 16 bytes and 4 per block, so 2048 blocks, or 65536 rows, just fit.
        if (index.Size() > 8208) {
            SetError(kXlsErrIndexTooLarge);
            return m_error;
        }
        PutRecord(out, 0x020B, index);
    }
    auto u16 = [&out](uint16_t type, uint16_t v) {
        CXlsBytes b;
        b.U16(v);
        out.Record(type, b);
    };
    auto f64 = [&out](uint16_t type, double v) {
        CXlsBytes b;
        b.F64(v);
        out.Record(type, b);
    };
    u16(0x000D, 1);       // CALCMODE
    u16(0x000C, 100);     // CALCCOUNT
    u16(0x000F, 1);       // REFMODE
    u16(0x0011, 0);       // ITERATION
    f64(0x0010, 0.001);   // DELTA
    u16(0x005F, 1);       // SAVERECALC
    u16(0x002A, 0);       // PRINTHEADERS
    u16(0x002B, 0);       // PRINTGRIDLINES
    u16(0x0082, 1);       // GRIDSET
    {
        CXlsBytes guts;
        guts.U32(0).U32(0);
        out.Record(0x0080, guts);
        CXlsBytes drh;
        drh.U16(0).U16(255);
        out.Record(0x0225, drh);
    }
    u16(0x0081, 0x05C1);  // WSBOOL: fit to page
    out.Record(0x0014, CXlsBytes{});
    out.Record(0x0015, CXlsBytes{});
    u16(0x0083, 0);
    u16(0x0084, 0);
    f64(0x0026, m_page.left / 72);
    f64(0x0027, m_page.right / 72);
    f64(0x0028, m_page.top / 72);
    f64(0x0029, m_page.bottom / 72);
    {
        CXlsBytes setup;
        setup.U16(9).U16(100).U16(1).U16(1).U16(1).U16(m_page.portrait != 0 ? 0x0002 : 0x0000).U16(600).U16(0);
        setup.F64(0.0).F64(0.0).U16(1);
        out.Record(0x00A1, setup);
    }
    u16(0x0055, 8);  // DEFCOLWIDTH
    for (size_t g = 0; g < m_columnGroups.size(); ++g) {
        uint16_t first = uint16_t(m_columnGroups[g] & 0xFFFF);
        // A group ends just before the next one begins, the last one at the sheet's last column.
        uint16_t last = g + 1 < m_columnGroups.size() ? uint16_t((m_columnGroups[g + 1] & 0xFFFF) - 1)
                                                      : uint16_t(m_columnCount - 1);
        CXlsBytes c;
        c.U16(first).U16(last).U16(uint16_t(m_columnGroups[g] >> 16)).U16(15).U16(0x0002).U16(0);
        out.Record(0x007D, c);
    }
    {
        CXlsBytes dim;
        dim.U32(usedFirstRow).U32(usedLastRow).U16(uint16_t(usedFirstColumn)).U16(uint16_t(usedLastColumn)).U16(0);
        out.Record(0x0200, dim);
    }
    std::vector<uint32_t> cellSizes;
    for (size_t b = blockFrom; b < blockTo; ++b) {
        const CXlsRowBlock& block = m_blocks[b];
        cellSizes.clear();
        size_t end = std::min(m_rows.size(), b * 32 + 32);
        for (size_t i = b * 32; i < end; ++i) {
            const CXlsRow& r = m_rows[i];
            if (!r.Written()) continue;
            // Rounded down to a multiple of 5 twips, so 257 becomes 255. Anything under 5 becomes
            // 0, which marks the row hidden (0x20) and stores 255 as its height.
            uint16_t height = uint16_t(r.twips - r.twips % 5);
            uint32_t flags = 0x40 | (height == 0 ? 0x20 : 0) | (uint32_t(r.borders) << 28);
            char* p = Put16(Put16(Extend(out, 20), 0x0208), 16);  // ROW
            p = Put16(Put16(Put16(Put16(p, r.index), block.firstColumn), block.lastColumn), height == 0 ? 255 : height);
            Put32(Put32(p, 0), flags);
            cellSizes.push_back(r.RecordSize());
        }
        // The block's cells follow only after all its ROW records; the offsets in DBCELL count on
        // this order.
        for (size_t i = b * 32; i < end; ++i) {
            const CXlsRow& r = m_rows[i];
            if (!r.Written()) continue;
            const auto& cells = r.cells;
            for (size_t c = 0; c < cells.size();) {
                if (cells[c].blank) {
                    // A run must break where it does in AddCell, at a gap or a text, or the bytes
                    // written would no longer match the INDEX positions.
                    size_t e = c + 1;
                    while (e < cells.size() && cells[e].blank && cells[e].column == cells[e - 1].column + 1) ++e;
                    CXlsBytes body;
                    if (e - c == 1) {
                        body.U16(r.index).U16(cells[c].column).U16(cells[c].format);
                        out.Record(0x0201, body);
                    } else {
                        body.U16(r.index).U16(cells[c].column);
                        for (size_t k = c; k < e; ++k) body.U16(cells[k].format);
                        body.U16(cells[e - 1].column);
                        out.Record(0x00BE, body);
                    }
                    c = e;
                } else {
                    char* p = Put16(Put16(Extend(out, 14), 0x00FD), 10);  // LABELSST
                    Put32(Put16(Put16(Put16(p, r.index), cells[c].column), cells[c].format), cells[c].string);
                    ++c;
                }
            }
        }
        CXlsBytes db;
        uint32_t n = uint32_t(cellSizes.size());
        if (n == 0) {
            db.U32(0);
        } else {
            // The total is the distance from DBCELL back to the block's first ROW. Then comes the
            // distance from the second ROW to the first cell record, and after it the cell bytes
            // of each row but the last. Cell sizes 14, 30 and 14 give 118, then 40, 14 and 30.
            uint32_t total = n * 20;
            for (uint32_t s : cellSizes) total += s;
            db.U32(total).U16(uint16_t((n - 1) * 20));
            for (uint32_t k = 0; k + 1 < n; ++k) db.U16(uint16_t(cellSizes[k]));
        }
        out.Record(0x00D7, db);
        if (out.Size() >= (1u << 16)) {
            if (uint32_t e = stream.WriteRecords(out.data.data(), out.Size())) return SetError(e), e;
            out.data.clear();
        }
    }
    // The drawing writes straight to the stream, so the records gathered so far must go out first.
    if (uint32_t e = stream.WriteRecords(out.data.data(), out.Size())) return SetError(e), e;
    out.data.clear();
    if (uint32_t e = m_drawing.Write(stream)) return SetError(e), e;
    {
        CXlsBytes w2;
        w2.U16(m_sheetIndex == 0 ? 0x06B6 : 0x00B6).U16(0).U16(0).U16(0x40).U16(0).U16(0).U16(0).U32(0);
        out.Record(0x023E, w2);
        CXlsBytes sel;
        sel.U8(3).U16(0).U16(0).U16(0).U16(1).U16(0).U16(0).U8(0).U8(0);
        out.Record(0x001D, sel);
    }
    // A record takes at most 1023 ranges, 2 + 8 * 1023 = 8186 bytes, which stays below the 8224 a
    // BIFF8 record may hold; 2000 merges become records of 1023 and 977.
    for (size_t m = 0; m < m_merges.size(); m += 1023) {
        size_t n = std::min<size_t>(1023, m_merges.size() - m);
        CXlsBytes body;
        body.U16(uint16_t(n));
        for (size_t k = m; k < m + n; ++k)
            body.U16(m_merges[k].firstRow).U16(m_merges[k].lastRow).U16(m_merges[k].firstColumn).U16(m_merges[k].lastColumn);
        out.Record(0x00E5, body);
    }
    out.U16(0x000A).U16(0);
    if (uint32_t e = stream.WriteRecords(out.data.data(), out.Size())) return SetError(e), e;
    Reset(final);
    m_active = false;
    return 0;
}
