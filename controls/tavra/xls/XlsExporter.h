// The spreadsheet export driven by the host in small steps: open, one sheet at a
// time, seventeen save steps (the globals, then sixteen portions of the
// worksheets), close.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "controls/tavra/xls/CompoundFile.h"
#include "controls/tavra/xls/XlsDrawing.h"
#include "controls/tavra/xls/XlsObject.h"
#include "controls/tavra/xls/XlsSummaryInfo.h"
#include "controls/tavra/xls/XlsWorkbookGlobals.h"
#include "controls/tavra/xls/XlsWorksheet.h"
#include "controls/tavra/xls/XlsWorksheetSet.h"

class CAxisSizes;

class XlsExporter : public CXlsObject {
public:
    static constexpr int kSaveStepCount = 17;

    // Creates the file at once and writes the summary streams' fixed parts.
    XlsExporter(const std::string& path, const std::string& program, const std::string& author,
                uint16_t minorVersion, uint16_t majorVersion);
    ~XlsExporter() override;
    XlsExporter(const XlsExporter&) = delete;
    XlsExporter& operator=(const XlsExporter&) = delete;

    // Every operation leaves its failure in the error field and closes the export
    // without commit; once failed, the export keeps its first code and does nothing.
    void AddSheet(const std::string& name);
    void SetPageSetup(bool portrait, double left, double right, double top, double bottom);
    void SetRowHeights(const CAxisSizes& rows);
    void SetColumnWidths(const CAxisSizes& columns);
    void SetRowHeights(const std::vector<CXlsRowSize>& rows);
    void SetColumnWidths(const std::vector<CXlsColumnSize>& columns);
    // text == nullptr: a blank cell with its format only.
    void AddCell(int row, int column, const CXlsFontSpec& font, CXlsCellFormat& format, const char* text);
    void AddCell(int row, int column, const CXlsFontSpec& font, CXlsCellFormat& format, const std::string& text) {
        AddCell(row, column, font, format, text.c_str());
    }
    void AddMerge(int firstRow, int lastRow, int firstColumn, int lastColumn);
    void AddLine(int firstColumn, int row, int lastColumn, int startOffset, int verticalOffset, int endOffset);
    void SaveStep();
    // Close with commit; after fewer than seventeen save steps 0x20000006 and no file.
    void Finish();
    uint32_t Close(bool commit);

    bool GlobalsWritten() const { return m_globalsWritten; }
    bool Closed() const { return m_closed; }
    uint32_t SheetCount() const { return m_sheets.SheetCount(); }
    const std::string& TempPath() const { return m_sheets.TempPath(); }
    const CXlsSharedStrings& SharedStrings() const { return m_strings; }
    const CXlsDrawingGroup& DrawingGroup() const { return m_drawings; }

private:
    // False when the export has failed or was closed (the code stays as it was).
    bool Enter(bool sheetData);
    void Fail(uint32_t code);
    uint32_t WriteGlobals();
    // Looks up the queued texts of the current sheet; false (and failed) when one
    // could not be added.
    bool FlushStrings();

    // Hands the indices of queued texts to their cells of the current sheet; a
    // ticket is the row and the cell's place in it.
    class CellStrings : public CXlsStringReceiver {
    public:
        explicit CellStrings(CXlsWorksheetSet& sheets) : m_sheets(sheets) {}
        void SetString(uint64_t ticket, uint32_t index) override {
            m_sheets.Worksheet().SetCellString(uint32_t(ticket >> 32), uint32_t(ticket), index);
        }

    private:
        CXlsWorksheetSet& m_sheets;
    };

    std::unique_ptr<CCompoundFile> m_file;
    CXlsWorksheetSet m_sheets;
    CXlsWorkbookGlobals m_globals;
    CXlsDrawingGroup m_drawings;
    CXlsSharedStrings m_strings;
    CellStrings m_cellStrings{m_sheets};
    CXlsString m_text;
    std::unique_ptr<CXlsDocSummaryInfo> m_docSummary;
    bool m_globalsWritten = false;
    bool m_closed = false;
    uint16_t m_lineCount = 0;
    // The font of the previous cell and the last few cell formats: neighbours
    // mostly share them (columns often take turns with a few alignments).
    CXlsFontSpec m_lastFont{};
    int32_t m_lastFontIndex = -1;
    struct RecentFormat {
        CXlsCellFormat format{};
        int32_t xf = -1;
    };
    static constexpr uint32_t kRecentFormats = 4;
    RecentFormat m_recentFormats[kRecentFormats];
    uint32_t m_nextRecent = 0;
};
