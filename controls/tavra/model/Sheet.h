// One sheet of the document: a grid of cells on a row axis and a column axis,
// the current cell, the focus and the visible left-top cell, the row and column
// bands of the template, and the pixel geometry at the current scale.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "controls/tavra/model/AxisSizes.h"
#include "controls/tavra/model/BorderList.h"
#include "controls/tavra/model/CellPos.h"
#include "controls/tavra/model/CellRange.h"

class CTemplateReader;
class CDocFontList;
class CColorPalette;
class CBorderStyleTable;
class CSubSheetSet;
class CSlotTable;
class XlsExporter;
struct CCellProps;
class CCellEditor;
namespace platform::gdi {
struct Rect;
struct LogFont;
}  // namespace platform::gdi

// An available area in device pixels.
struct CSheetExtent {
    int cx = 0;
    int cy = 0;
};

class CSheet {
public:
    // Position selectors of the sheet operations.
    static constexpr int kSelectFocus = 15;
    static constexpr int kSelectCurrent = 16;
    // Kinds of GetPositionIndex / SetPositionIndex.
    enum PositionKind : int { kLeftTopRow = 0, kLeftTopColumn = 1, kFocusRow = 2, kFocusColumn = 3 };
    static constexpr int kMinScale = 10;
    static constexpr int kMaxScale = 400;
    // Grid limits: the counts are 16-bit, and the number of cells is bounded so
    // that a damaged template cannot exhaust memory.
    static constexpr int kMaxAxisItems = 65535;
    static constexpr long long kMaxCells = 2000000;
    // Largest row height or column width taken from a template, in points.
    static constexpr double kMaxItemSize = 100000.0;

    CSheet();
    ~CSheet();
    CSheet(const CSheet&) = delete;
    CSheet& operator=(const CSheet&) = delete;

    // ---- Loading
    // Reads the rest of a sheet record after its page line: the row line, the
    // column line, cell definitions and band tags. Leaves the name of the tag
    // that ended the record in name. False with LoadError() when the record has
    // no row or column line or its grid is too large; the sheet is then empty.
    bool Load(std::string& name, CTemplateReader& reader, CDocFontList* fonts, CColorPalette* palette);
    const std::string& LoadError() const { return loadError_; }
    // Builds the sub-sheet set when a body-space band exists and sets the height
    // from its layout; called by the holder after Load. Defined with the
    // replicated rows.
    void BuildSubSheets();
    // The first row after a leading header band (or the first row), and the first
    // row of a trailing footer band (null when there is none).
    CAxisList* BodyStartRow() const;
    CAxisList* FooterStartRow() const;

    // ---- Cells
    // The cell at a row and column index; null outside the grid.
    CCell* CellAt(int row, int column) const;
    // A complete position for the indexes; incomplete outside the grid.
    CCellPos PositionAt(int row, int column) const;
    // The focus (15) or the current cell (16); null for other selectors.
    CCellPos* Position(int selector);

    // ---- Positions
    // Moves the focus or the current cell to the first cell, in row-major order,
    // whose identifier equals id; false when there is none.
    bool SetPosById(int selector, const std::string& id);
    bool FindById(const std::string& id, CCellPos& out) const;
    // toFocus: the focus takes the current cell's position, else the reverse;
    // true when the two differed.
    bool CopyPosition(bool toFocus);
    // Row or column index of the left-top cell or the focus; -1 when unset.
    int GetPositionIndex(int kind) const;
    // Walks the axis to the index; false (nothing changed) when it leaves the axis.
    bool SetPositionIndex(int kind, int index);

    // ---- Scale
    // The scale a mode asks for: -1 the current scale again (0 while none was
    // set), 1 fit the height into size->cy, 2 the width into size->cx, 3 both
    // (the smaller), any other value the scale itself; 0 means nothing to do
    // (mode -1 before any scale, modes 1 to 3 without a size). Clamped to 10..400.
    int ResolveScale(int mode, const CSheetExtent* size, int logPixelsX, int logPixelsY) const;
    // The pure geometry of a scale change: pixel starts and sizes of every row
    // and column, the font height of every cell, the first and last visible items.
    void ApplyScale(int scale, int logPixelsX, int logPixelsY);
    // ResolveScale + ApplyScale + LayoutRegions; defined with the drawing.
    void SetScale(int mode, const CSheetExtent* size, bool refresh);
    // Lays out the text, dynamic and merged regions; defined with the drawing.
    void LayoutRegions(bool refresh);

    // ---- Drawing (defined with the drawing, SheetDraw.cpp). Pixel rectangles are
    // client pixels counted from the left-top cell.
    // Recomputes the region markers of a range.
    void LayoutRegions(const CCellRange& range, bool markDynamic, bool markOverflow, int lineWidth);
    // Fills, texts, marks and grid lines of a range, offset by (dx, dy).
    void DrawRange(const CCellRange& range, int dx, int dy, int lineWidth);
    void PaintRect(const platform::gdi::Rect& rect);
    // Draws the region of the focus (15) or the current cell (16).
    void RedrawCell(int selector);
    void CellFont(const CCell& cell, platform::gdi::LogFont& out) const;
    bool RangeRect(const CCellRange& range, bool inclusive, platform::gdi::Rect& out) const;
    bool PositionCorner(const CCellPos& pos, bool topLeft, bool inclusive, int& x, int& y) const;
    bool FocusRect(platform::gdi::Rect& out) const;
    bool EditorRect(platform::gdi::Rect& out) const;
    // Gives the in-place editor the focus cell's font, place and colours; false
    // unless the focus cell is dynamic and editable (SheetEditor.cpp).
    bool PlaceEditor(CCellEditor& editor);
    // The focus frame, drawn by inverting: a second call removes it.
    void DrawFocusMark(const platform::gdi::Rect& rect);
    // Heaviest line weight on one outer edge of a range: 0 left, 1 right, 2 top, 3 bottom.
    int EdgeWeight(const CCellRange& range, int edge) const;
    // The whole sheet fitted into a printer page; false unless context draws on a printer.
    bool PrintPage(CBorderStyleTable* context, const platform::gdi::Rect& page, int lineWidth);
    // The marked region that holds a position (the cell alone when it has no markers).
    bool RegionOf(const CCellPos& pos, CCellRange& out) const;
    // All cells of the sheet; incomplete when the sheet is empty.
    CCellRange WholeRange() const;
    // Floor of v, or its ceiling when the fractional part exceeds 0.555555;
    // limited to the range that pixel arithmetic can hold.
    static int SheetRound(double v);
    // Pixel starts and sizes of an axis at numerator / denominator pixels per
    // point; firstVisible and lastVisible get the first and last items with a
    // pixel size (null when none has).
    static void ScaleAxis(CAxisSizes* axis, double numerator, double denominator, CAxisList*& firstVisible,
                          CAxisList*& lastVisible);

    // ---- Focus moves, hit tests and scrolling (SheetFocus.cpp)
    // Moves the focus (15) or the current cell (16) by a direction code of
    // SheetFocus.h; true when it moved (codes 52 to 56) or found a cell. An
    // unknown code moves nothing.
    bool Move(int selector, int code);
    // Codes 70 to 74 with the tag filter (mask, value).
    bool FilteredMove(int selector, int code, int32_t mask, int32_t value);
    // Codes 82 to 84 with an identifier mask, and with the tag filter as well.
    bool MaskMove(int selector, int code, const std::string& idMask);
    bool MaskFilteredMove(int selector, int code, const std::string& idMask, int32_t mask, int32_t value);
    // The top-left cell of the region holding pos (places of a field count as one region).
    CCellPos SnapToRegion(const CCellPos& pos) const;
    // The cell under a client point, counted from the left-top cell; bit 0 when x
    // lies outside the columns, bit 1 when y lies outside the rows (the position
    // then takes the nearest visible column or row).
    int PointToCell(int x, int y, CCellPos& out) const;
    // The focus goes to the top-left of the region under the point; true when it changed.
    bool FocusToPoint(int x, int y);
    // The cells under a client rectangle (right and bottom excluded): bits 0..3
    // for the left, right, top and bottom edges outside the sheet; 15 and an
    // empty range when no cell lies under it.
    int RectToRange(int left, int top, int right, int bottom, CCellRange& out) const;
    // Moves the left-top column (horizontal) or row by items, clamped to the
    // axis, then by pixels when fewer items than |pixels| were moved; reports
    // the change of index and pixel position.
    void ScrollBy(bool horizontal, int items, int pixels, int& indexChange, int& pixelChange);
    // ScrollBy to an absolute index (clamped to the axis).
    void ScrollTo(bool horizontal, int index, int& indexChange, int& pixelChange);
    // Moves the left-top so that the focus region lies in the client rectangle;
    // true when it moved.
    bool EnsureFocusVisible(bool horizontal, int left, int top, int right, int bottom, int& indexChange,
                            int& pixelChange);

    // ---- Cell properties and multi-place fields (CellProps.cpp). The selector
    // is 15 (focus) or 16 (current cell); every getter and SetCell refuse (false)
    // a cell that is not dynamic.
    bool GetIdentifier(int selector, std::string& out) const;
    bool GetFillColor(int selector, int& out) const;
    bool GetTextColor(int selector, int& out) const;
    bool GetEditable(int selector, int& out) const;
    bool GetStrikeOut(int selector, int& out) const;
    bool GetUnderline(int selector, int& out) const;
    bool GetTag(int selector, int32_t& out) const;
    bool GetTriangle(int selector, int& out) const;
    bool GetDigitGrouping(int selector, int& out) const;
    bool GetBisection(int selector, int& out) const;
    // A dynamic cell: the texts of all places of its field in order; a static
    // cell: its text with every backslash-n turned into a carriage return.
    std::string GetText(int selector) const;
    // Applies the values the mask selects (CellProps.h) to the addressed field;
    // false for a cell that is not dynamic or a colour outside the palette.
    bool SetCell(int selector, const CCellProps& values, unsigned mask);
    // Empties the text and the bisection of every dynamic cell.
    void ClearDynamicCells();
    // The cells a fill colour of the addressed field covers: from its first
    // place to the far corner of its last place's merged region.
    bool FieldRange(int selector, CCellRange& out) const;
    // The places of the addressed field in field order; with dividerValues each
    // entry's value tells whether the place has its own closing line.
    bool GetCharacterPlaces(int selector, bool dividerValues, CSlotTable& slots) const;
    // Hands the cells to an exporter that has started the worksheet; an
    // exporter error ends it with the error's text (at most 255 bytes) in error.
    bool ExportCells(XlsExporter& exporter, std::string& error) const;

    // ---- Replicated rows (SheetSubSheets.cpp, SubSheetActivate.cpp)
    // Materialises a sub-sheet, keeps the left-top, focus and current cell at
    // their indexes and applies the scale mode; error holds the reason of a refusal.
    bool SetActiveSubSheet(int index, int scaleMode, const CSheetExtent* client, std::string& error);
    // The selected sub-sheet (-1 none), 0 without a sub-sheet set.
    int GetActiveSubSheet() const;
    // 1 without a sub-sheet set.
    int GetSubSheetCount() const;
    bool GetSubSheetForRow(const std::string& identifier, int repetition, int& index) const;

    // ---- Grid
    CAxisSizes* Rows() const { return rows_.get(); }
    CAxisSizes* Columns() const { return columns_.get(); }

    CColorPalette* palette = nullptr;
    CDocFontList* fonts = nullptr;
    uint16_t columnCount = 0;
    uint16_t rowCount = 0;
    CCellPos current;
    CCellPos focus;
    CCellPos leftTop;
    CAxisList* firstRow = nullptr;
    CAxisList* firstColumn = nullptr;
    CAxisList* lastColumn = nullptr;
    CAxisList* lastRow = nullptr;
    // First and last items whose pixel size is not 0 (null when there is none).
    CAxisList* firstVisibleColumn = nullptr;
    CAxisList* lastVisibleColumn = nullptr;
    CAxisList* firstVisibleRow = nullptr;
    CAxisList* lastVisibleRow = nullptr;
    double width = 0;   // points: the sum of the column bands
    double height = 0;  // points: the sum of the row bands, or the sub-sheet layout's height
    CBorderStyleTable* drawingContext = nullptr;  // set by the holder before drawing
    int16_t scale = 0;  // percent, 10..400; 0 until a scale was applied
    CBorderList rowBands;
    CBorderList columnBands;
    CBorderList pageRanges;
    // Present when the sheet has a body-space band; built by BuildSubSheets.
    std::shared_ptr<CSubSheetSet> subSheets;

private:
    bool MaskFilteredMove(int selector, int code, const std::string& idMask, int32_t mask, int32_t value,
                          bool tagFilter);
    void Reset();
    // Refreshes the first/last items and the counts from the axes.
    void UpdateGridReferences();

    std::unique_ptr<CAxisSizes> rows_;
    std::unique_ptr<CAxisSizes> columns_;
    std::string loadError_;
};
