/*
 * Builds the spreadsheet file in an order the caller has to keep: construction opens the file,
 * sheets and their cells follow, then repeated SaveStep calls, then Finish. AddCell puts fonts,
 * formats and texts into tables shared by the workbook, and the worksheet's cell refers to them by
 * index. Text indices arrive late through a queue, so it is flushed before the current sheet is
 * left or its rows are replaced. The first save step writes the globals and empties the shared
 * tables; sheet data is refused from then on. A failed operation goes through Fail, which closes
 * the export without commit.
 */
#include "controls/tavra/xls/XlsExporter.h"

#include <algorithm>
#include <cstring>

#include "platform/text/CodePage.h"

namespace {

// Compares field by field, with the face bounded by its array, so bytes after the terminator make
// no difference.
bool SameFont(const CXlsFontSpec& a, const CXlsFontSpec& b) {
    return a.height == b.height && a.style == b.style && a.colour == b.colour && a.charset == b.charset &&
           std::strncmp(a.face, b.face, sizeof a.face) == 0;
}

bool SameFormat(const CXlsCellFormat& a, const CXlsCellFormat& b) {
    return a.alignment == b.alignment && a.fill == b.fill && a.left == b.left && a.right == b.right &&
           a.top == b.top && a.bottom == b.bottom && a.textFormat == b.textFormat && a.fontIndex == b.fontIndex;
}

}  // namespace

// Nothing is thrown for a failure reported by these objects: the export ends up closed with the
// code in Error(), which the caller has to check. m_sheets is built before this body runs and may
// already carry an error of its own.
XlsExporter::XlsExporter(const std::string& path, const std::string& program, const std::string& author,
                         uint16_t minorVersion, uint16_t majorVersion)
    : m_file(std::make_unique<CCompoundFile>(path)) {
    if (uint32_t e = m_file->Error()) {
        Fail(e);
        return;
    }
    if (uint32_t e = m_sheets.Error()) {
        Fail(e);
        return;
    }
    {
        CXlsSummaryInfo summary(m_file->Summary(), program, author);
        if (uint32_t e = summary.Error()) {
            Fail(e);
            return;
        }
    }
    m_docSummary = std::make_unique<CXlsDocSummaryInfo>(m_file->DocSummary(), majorVersion, minorVersion);
    if (uint32_t e = m_docSummary->Error()) Fail(e);
}

XlsExporter::~XlsExporter() { Close(false); }

// The code is kept before closing, because Close also uses KeepError: a second failure met while
// closing then cannot replace the cause.
void XlsExporter::Fail(uint32_t code) {
    KeepError(code);
    Close(false);
}

// Gate of the public operations. An open export starts with a cleared error, so Error() afterwards
// speaks of that call alone. Sheet data sent after the globals is not merely ignored: it fails and
// closes the whole export.
bool XlsExporter::Enter(bool sheetData) {
    if (m_closed) {
        // A later call must not hide why the export ended.
        KeepError(kXlsErrSheetDataClosed);
        return false;
    }
    ClearError();
    if (sheetData && m_globalsWritten) {
        Fail(kXlsErrSheetDataClosed);
        return false;
    }
    return true;
}

bool XlsExporter::FlushStrings() {
    if (m_strings.Flush()) return true;
    // The fallback code matters: Fail with 0 would close the export and leave no error to see.
    Fail(m_strings.Error() != 0 ? m_strings.Error() : kXlsErrCellText);
    return false;
}

void XlsExporter::AddSheet(const std::string& name) {
    // A ticket names a row and a place but no sheet, so an index still queued here would land in a
    // cell of the new sheet.
    if (!Enter(true) || !FlushStrings()) return;
    if (name.empty()) return Fail(kXlsErrSheetNameEmpty);
    // The empty name is refused above because front() and back() need at least one character.
    if (name.find_first_of(":\\*?/[]\x03") != std::string::npos || name.front() == '\'' || name.back() == '\'')
        return Fail(kXlsErrSheetNameChars);
    if (name.size() >= 32) return Fail(kXlsErrSheetNameLength);
    if (m_sheets.SheetCount() >= uint32_t(kXlsMaxSheets)) return Fail(kXlsErrTooManySheets);
    bool hadSheet = m_sheets.SheetCount() > 0;
    if (m_sheets.AddSheet(name) < 0) return Fail(m_sheets.Error());
    if (!m_docSummary->AddSheetName(name)) return Fail(m_docSummary->Error());
    // The finished sheet is recorded first, since the new sheet's ids come from the group's
    // totals. The first sheet gets drawing id 1 and cluster base 0. If it has no lines, it takes
    // no drawing and the second sheet gets the same ids without a clash.
    if (hadSheet) m_drawings.RecordDrawing(m_lineCount);
    m_sheets.Worksheet().Drawing().SetIds(uint16_t(m_drawings.Drawings() + 1), m_drawings.Clusters());
    m_lineCount = 0;
}

void XlsExporter::SetPageSetup(bool portrait, double left, double right, double top, double bottom) {
    if (!Enter(true)) return;
    if (!m_sheets.Worksheet().SetPageSetup(portrait, left, right, top, bottom)) Fail(m_sheets.Worksheet().Error());
}

void XlsExporter::SetRowHeights(const std::vector<CXlsRowSize>& rows) {
    // The cells of queued texts get their indices before the rows are replaced.
    if (!Enter(true) || !FlushStrings()) return;
    if (rows.size() > size_t(kXlsMaxRows)) return Fail(kXlsErrSheetTooLarge);
    if (!m_sheets.Worksheet().SetRows(rows)) Fail(m_sheets.Worksheet().Error());
}

void XlsExporter::SetColumnWidths(const std::vector<CXlsColumnSize>& columns) {
    if (!Enter(true)) return;
    // Only the last entry is checked, so the columns must come in ascending order of index.
    if (!columns.empty() && columns.back().index >= kXlsMaxColumns) return Fail(kXlsErrSheetTooLarge);
    if (!m_sheets.Worksheet().SetColumns(columns)) Fail(m_sheets.Worksheet().Error());
}

// The caller's format is changed: its fontIndex is overwritten with the index found for font.
void XlsExporter::AddCell(int row, int column, const CXlsFontSpec& font, CXlsCellFormat& format, const char* text) {
    if (!Enter(true)) return;
    if (row < 0 || column < 0 || row >= kXlsMaxRows || column >= kXlsMaxColumns) return Fail(kXlsErrSheetTooLarge);
    CXlsWorksheet& sheet = m_sheets.Worksheet();
    // A cell the sheet will not take leaves no trace in the shared tables.
    if (!sheet.TakesCell(uint32_t(row), uint32_t(column))) return;
    const uint32_t stringIndex = 0;  // a text's index comes with its look-up
    if (text != nullptr) {
        size_t length = std::strlen(text);
        if (length > 65535) return Fail(kXlsErrStringLength);
        m_text.chars = text;
        m_text.count = uint16_t(length);
        m_text.flags = uint8_t(CXlsString::kBorrowed | (CXlsString::NeedsWide(m_text.View()) ? CXlsString::kWide : 0));
        // The index reaches the cell a few cells later: the look-up in a table of
        // millions of texts waits until its slot has been fetched.
        uint64_t ticket = uint64_t(row) << 32 | sheet.CellsInRow(uint32_t(row));
        // Row 3 with two cells already in it gives ticket 0x300000002, which CellStrings splits
        // back into 3 and 2. The cell count must therefore be taken before this cell is added
        // below.
        if (!m_strings.Queue(m_text, ticket, m_cellStrings))
            return Fail(m_strings.Error() != 0 ? m_strings.Error() : kXlsErrCellText);
    }
    int32_t fontIndex = m_lastFontIndex;
    if (fontIndex < 0 || !SameFont(font, m_lastFont)) {
        fontIndex = m_globals.AddFont(font);
        if (fontIndex < 0) return Fail(kXlsErrCellFormat);
        m_lastFont = font;
        m_lastFontIndex = fontIndex;
    }
    // Must be set before the search, because SameFormat compares the font index too.
    format.fontIndex = uint16_t(fontIndex);
    int32_t xf = -1;
    for (const RecentFormat& r : m_recentFormats)
        if (r.xf >= 0 && SameFormat(format, r.format)) {
            xf = r.xf;
            break;
        }
    if (xf < 0) {
        xf = m_globals.AddCellFormat(format);
        // Readers accept at most 4050 cell formats in a workbook.
        if (xf < 0 || xf > 4050) return Fail(kXlsErrCellFormat);
        // The slots are filled in turn 0, 1, 2, 3, 0, so a fifth new format replaces the oldest
        // one, even if that was used just now.
        m_recentFormats[m_nextRecent] = RecentFormat{format, xf};
        m_nextRecent = (m_nextRecent + 1) % kRecentFormats;
    }
    sheet.AddCell(text == nullptr, uint16_t(row), uint16_t(column), uint16_t(xf), stringIndex);
}

void XlsExporter::AddMerge(int firstRow, int lastRow, int firstColumn, int lastColumn) {
    if (!Enter(true)) return;
    // Unlike a cell, a merge outside the sheet is dropped without an error and the export goes on.
    if (firstRow < 0 || lastRow < 0 || firstColumn < 0 || lastColumn < 0) return;
    if (firstRow >= kXlsMaxRows || lastRow >= kXlsMaxRows || firstColumn >= kXlsMaxColumns ||
        lastColumn >= kXlsMaxColumns)
        return;
    m_sheets.Worksheet().AddMerge(uint16_t(firstRow), uint16_t(lastRow), uint16_t(firstColumn), uint16_t(lastColumn));
}

void XlsExporter::AddLine(int firstColumn, int row, int lastColumn, int startOffset, int verticalOffset,
                          int endOffset) {
    if (!Enter(true)) return;
    if (firstColumn < 0 || row < 0 || lastColumn < 0 || firstColumn > kXlsMaxColumns || lastColumn > kXlsMaxColumns ||
        row >= kXlsMaxRows)
        return;
    CXlsLine line;
    line.firstColumn = uint16_t(firstColumn);
    line.row = uint16_t(row);
    line.lastColumn = uint16_t(lastColumn);
    line.startOffset = uint16_t(std::clamp(startOffset, 0, 1023));
    // Clamping comes before the narrowing: 300 becomes 255, where a bare cast to 8 bits would give
    // 44.
    line.verticalOffset = uint8_t(std::clamp(verticalOffset, 0, 255));
    line.endOffset = uint16_t(std::clamp(endOffset, 0, 1023));
    bool taken = false;
    if (!m_sheets.Worksheet().AddLine(line, taken)) return Fail(m_sheets.Worksheet().Error());
    // The sheet can decline a line without failing. Only lines it took are counted, because
    // RecordDrawing is later given this number.
    if (taken) ++m_lineCount;
}

void XlsExporter::SaveStep() {
    if (!Enter(false) || !FlushStrings()) return;
    if (m_globalsWritten) {
        if (uint32_t e = m_sheets.CopyStep(*m_file->Workbook())) Fail(e);
        return;
    }
    if (m_sheets.SheetCount() == 0) return Fail(kXlsErrNoSheets);
    // AddSheet records the lines of the sheet before it; the last sheet has no successor, so it is
    // recorded here.
    m_drawings.RecordDrawing(m_lineCount);
    if (uint32_t e = WriteGlobals()) return Fail(e);
    m_globalsWritten = true;
}

uint32_t XlsExporter::WriteGlobals() {
    CXlsRecordStream s(m_file->Workbook());
    auto u16 = [&s](uint16_t type, uint16_t v) {
        uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
        return s.WriteRecord(type, b, 2);
    };
    uint32_t e = s.WriteBof(0x0005);
    if (!e) e = u16(0x00E1, 1200);             // INTERFACEHDR
    if (!e) e = u16(0x00C1, 0);                // MMS
    if (!e) e = s.WriteRecord(0x00E2, nullptr, 0);  // INTERFACEEND
    if (!e) e = s.WriteWriteAccess();
    if (!e) e = u16(0x0042, 1200);  // CODEPAGE
    if (!e) e = u16(0x0161, 0);     // DSF
    if (!e) e = m_sheets.WriteTabId(s);
    // Twelve records of 6 bytes and one of 22 make a block of 94 bytes, handed over in a single
    // write.
    if (!e) {
        CXlsBytes block;
        auto r16 = [&block](uint16_t type, uint16_t v) {
            CXlsBytes b;
            b.U16(v);
            block.Record(type, b);
        };
        r16(0x009C, 14);  // FNGROUPCOUNT
        r16(0x0019, 0);   // WINDOWPROTECT
        r16(0x0012, 0);   // PROTECT
        r16(0x0013, 0);   // PASSWORD
        r16(0x01AF, 0);   // PROT4REV
        r16(0x01BC, 0);   // PROT4REVPASS
        CXlsBytes w1;
        w1.U16(360).U16(60).U16(11340).U16(6030).U16(0x0038).U16(0).U16(0).U16(1).U16(600);
        block.Record(0x003D, w1);
        r16(0x0040, 0);  // BACKUP
        r16(0x008D, 0);  // HIDEOBJ
        r16(0x0022, 0);  // DATEMODE
        r16(0x000E, 1);  // PRECISION
        r16(0x01B7, 0);  // REFRESHALL
        r16(0x00DA, 0);  // BOOKBOOL
        e = s.WriteRecords(block.data.data(), block.Size());
    }
    if (!e) e = m_globals.WritePart(s);
    if (!e) e = u16(0x0160, 1);  // USESELFS
    if (!e) {
        // The sheet entries are written before the records that follow them, so the stream size
        // after EOF is worked out in advance. The 12 is the country record (4 + 4) and EOF (4). A
        // record added or resized below must be counted here as well.
        uint32_t drawing = m_drawings.BodySize();
        uint32_t base = s.Size() + m_sheets.BoundSheetSize() + m_strings.StreamSize() +
                        (drawing == 0 ? 0 : CXlsRecordStream::StreamSize(drawing)) + 12;
        e = m_sheets.WriteBoundSheets(s, base);
    }
    if (!e) {
        uint8_t country[4] = {7, 0, 7, 0};
        e = s.WriteRecord(0x008C, country, 4);
    }
    if (!e) e = m_drawings.Write(s);
    if (!e) e = m_strings.Write(s);
    if (!e) e = s.WriteEof();
    m_globals.Empty();
    m_strings.Empty();
    m_drawings.Reset();
    // The remembered indices point into the tables just emptied, so they are dropped, also when
    // writing failed.
    m_lastFontIndex = -1;
    for (RecentFormat& r : m_recentFormats) r.xf = -1;
    return e;
}

void XlsExporter::Finish() {
    if (m_closed) {
        KeepError(kXlsErrSheetDataClosed);
        return;
    }
    ClearError();
    uint32_t e = Close(m_globalsWritten);
    // SetError, not KeepError: this code replaces whatever Close has left.
    if (!m_globalsWritten) SetError(kXlsErrTooFewSaveSteps);
    else if (e != 0) SetError(e);
}

// Runs once; later calls, the destructor's included, just return the stored code. The summary and
// the sheets finish before the file, since a failure in either one turns a commit into a discard.
uint32_t XlsExporter::Close(bool commit) {
    if (m_closed) return m_error;
    uint32_t first = 0;
    if (m_docSummary) {
        if (!m_docSummary->Finish(commit)) first = m_docSummary->Error();
    }
    uint32_t e = m_sheets.Finish(commit);
    if (first == 0) first = e;
    // A file without every save step would lack worksheets: it is not kept.
    bool keep = commit && first == 0;
    // The file is closed in either case, but its error counts only when it was meant to be kept.
    uint32_t fileError = m_file ? m_file->Close(keep) : 0;
    if (first == 0 && keep) first = fileError;
    m_docSummary.reset();
    m_closed = true;
    if (first != 0) KeepError(first);
    return m_error;
}
