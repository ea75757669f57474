// The one document of a sheet-form control: the template's sheets, the active
// sheet, the document state with its state-0 text, the palette and the fonts,
// and every request of the control about sheets, cells, the focus, scrolling,
// printed pages and the spreadsheet export. It holds no window: the control
// attaches a device to the screen painter around each call that draws or
// measures. Every operation reports failure in-band: false (or a neutral value)
// and a Russian text of at most 255 bytes (code page 1251) read with GetErr.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "controls/tavra/document/SheetList.h"
#include "controls/tavra/draw/PrintJob.h"
#include "controls/tavra/model/CellProps.h"
#include "controls/tavra/model/ColorPalette.h"
#include "controls/tavra/model/DocFontList.h"
#include "platform/gdi/Gdi.h"

class CBorderStyleTable;
class CCellEditor;
class CScrollBarHolder;
class XlsExporter;

class CSheetDocument : public CPrintPages {
public:
    using Rect = platform::gdi::Rect;

    static constexpr size_t kMaxErrorText = 255;
    static constexpr size_t kMaxStateText = 63;
    static constexpr int kSelectFocus = CSheet::kSelectFocus;
    static constexpr int kSelectCurrent = CSheet::kSelectCurrent;
    // Position selectors of GetPos and of the activation.
    enum PosSelector : int { kPosLeftTopRow = 0, kPosLeftTopColumn = 1, kPosFocusRow = 2, kPosFocusColumn = 3 };
    // First characters of an activation's sheet id that choose by position.
    static constexpr char kFirstSheet = 1;
    static constexpr char kPreviousSheet = 2;
    static constexpr char kNextSheet = 3;
    // The state-0 picture: the classic application-workspace and window-text colours.
    static constexpr platform::gdi::ColorRef kAppWorkspace = CColorPalette::Rgb(0xAB, 0xAB, 0xAB);
    static constexpr platform::gdi::ColorRef kWindowText = CColorPalette::Rgb(0, 0, 0);

    CSheetDocument();
    ~CSheetDocument() override;
    CSheetDocument(const CSheetDocument&) = delete;
    CSheetDocument& operator=(const CSheetDocument&) = delete;

    // ---- Document
    const std::string& GetErr() const { return error_; }
    // A text of the control's own (a rejected argument, a print job's failure), cut to its limit.
    void SetErrorText(const std::string& cp1251) { FailText(cp1251); }
    // 0 suppresses every repaint by the document.
    int& RedrawEnabled() { return redrawEnabled_; }
    bool IsLoaded() const { return loaded_ != 0; }
    int State() const { return state_; }
    const std::string& StateText() const { return stateText_; }
    CColorPalette& Palette() { return palette_; }
    CDocFontList& Fonts() { return fonts_; }
    CSheetList& Sheets() { return sheets_; }
    bool HasExport() const { return exporter_ != nullptr; }

    bool Load(const std::string& path, int scale);
    bool Unload();
    bool SetState(const Rect& rect, int16_t state, const std::string& text, CScrollBarHolder* vertical,
                  CScrollBarHolder* horizontal);
    // id: empty keeps the active sheet; a first character 1, 2 or 3 chooses the
    // first, previous or next sheet; anything else a sheet by its identifier.
    // Positions and enabled: -1 keeps them.
    bool ActivateSheet(const Rect& rect, bool force, const std::string& id, int16_t leftTopColumn,
                       int16_t leftTopRow, int16_t focusColumn, int16_t focusRow, int16_t enabled,
                       CScrollBarHolder* vertical, CScrollBarHolder* horizontal);
    int16_t GetPos(int selector);
    int16_t GetEnabled();
    void SetGridPainter(CBorderStyleTable* painter);
    bool Draw(const Rect& rect);

    // ---- Cells (selector 15 focus, 16 current cell)
    bool SetCellProps(int selector, const CCellProps& values, unsigned mask);
    bool GetCellId(int selector, std::string& out);
    bool SetCellId(int selector, const std::string& identifier);
    bool SetCellText(int selector, const std::string& text);
    // has: false when the cell has no text.
    bool GetCellText(int selector, std::string& out, bool& has);
    // Get/set pairs: set applies value, get writes it (0 when refused).
    bool CellText(int selector, bool set, std::string& value);
    bool CellTextColor(int selector, bool set, int& value);
    bool CellFillColor(int selector, bool set, int& value);
    bool CellCanEdit(int selector, bool set, int& value);
    bool CellTriangle(int selector, bool set, int& value);
    bool CellDigitGrouping(int selector, bool set, int& value);
    bool CellBisection(int selector, bool set, int& value);
    bool GetStrikeOut(int selector, int& value);
    bool GetUnderline(int selector, int& value);
    bool GetTag(int selector, int32_t& value);
    // The character-places string of a dynamic cell's field.
    bool GetCharacterPlaces(int selector, std::string& list);
    bool ClearSheet(const Rect& rect);
    bool BeginEdit(CCellEditor& editor);

    // ---- Focus and moves (result: the sheet's answer)
    bool MoveFocusToPoint(int x, int y);
    bool Move(const Rect& rect, CScrollBarHolder* vertical, CScrollBarHolder* horizontal, int direction,
              int selector, bool& result);
    bool MoveEx(const Rect& rect, CScrollBarHolder* vertical, CScrollBarHolder* horizontal, int direction,
                int selector, int32_t tagMask, int32_t tagValue, bool& result);
    bool MoveMask(const Rect& rect, CScrollBarHolder* vertical, CScrollBarHolder* horizontal, int direction,
                  int selector, const std::string& idMask, bool& result);
    bool MoveExMask(const Rect& rect, CScrollBarHolder* vertical, CScrollBarHolder* horizontal, int direction,
                    int selector, const std::string& idMask, int32_t tagMask, int32_t tagValue, bool& result);
    bool Focus2Cell(const Rect& rect, CScrollBarHolder* vertical, CScrollBarHolder* horizontal, int flag,
                    int& result);
    bool GetFocusRect(Rect& out);
    bool CanDblClick(int& flag);

    // ---- Scale and scrolling
    bool SetScale(const Rect& rect, int scale);
    int16_t GetScale();
    void ScrollBy(const Rect& rect, bool horizontal, int code, int distance, CScrollBarHolder* bar);
    void ScrollTo(const Rect& rect, bool horizontal, int position, CScrollBarHolder* bar);
    bool EnsureFocusVisible(const Rect& rect, CScrollBarHolder* vertical, CScrollBarHolder* horizontal);

    // ---- Sheets
    bool GetSheetId(std::string& out);
    bool SetSheetTag(const std::string& text);
    // has: false when the sheet has no tag.
    bool GetSheetTag(std::string& out, bool& has);
    int16_t GetSheetCount();
    bool GetActiveSheetIndex(int& index);

    // ---- Replicated rows and sub-sheets (sheet index from 0)
    bool SetReplicatedRowCount(int sheet, const std::string& identifier, int count);
    bool MakeReplicator(int sheet, const std::string& identifier);
    bool GetReplicatedRowCount(int sheet, const std::string& identifier, int& count);
    bool GetSubSheetCount(int sheet, int& count);
    bool GetSubSheetForRow(int sheet, const std::string& identifier, int row, int& subSheet);
    bool SetActiveSubSheet(int sheet, int subSheet, int scale, const Rect& rect, CScrollBarHolder* vertical,
                           CScrollBarHolder* horizontal);
    bool GetActiveSubSheet(int sheet, int& subSheet);

    // ---- Printed pages of the active sheet (the print job calls these)
    bool PrintPageBegin(CBorderStyleTable* printGrid, CPrintDialog* dialog) override;
    bool PrintPage(CBorderStyleTable* printGrid) override;
    bool PrintPageEnd(CBorderStyleTable* printGrid) override;
    void ClearPageFlags() override;

    // ---- Spreadsheet export: begin, one sheet at a time, seventeen save steps, end
    static constexpr int kSaveStepCount = 17;
    static constexpr int kMaxExportSheets = 4094;
    bool BeginExport(const std::string& path, const std::string& program, const std::string& author,
                     uint16_t minorVersion, uint16_t majorVersion);
    // A non-empty captionRefused refuses the caption with that text where the
    // exporter would check the name (the caller found a character it cannot hold).
    bool ExportSheet(int sheet, const std::string& caption, const std::string& captionRefused = std::string());
    bool SaveExportStep();
    bool EndExport();

private:
    void ClearError() { error_.clear(); }
    // Sets the error text from a UTF-8 literal of this file.
    void Fail(const char* utf8);
    // Sets the error text from a 1251 text, cut to its limit.
    void FailText(const std::string& cp1251);
    void FailExport();
    // The active view, or null with the text (UTF-8) when nothing is loaded
    // or the document has no sheet.
    CSheetView* Active(const char* notLoaded);
    CSheetView* SheetAt(int index, const char* badIndex);
    // The active view a page may be printed from (state 0), or null with the text.
    CSheetView* PrintableView();
    // The open export may take its next step; a document no longer loaded drops it.
    bool ExportOpenForStep();
    void Discard();
    void ShowBars(CScrollBarHolder* vertical, CScrollBarHolder* horizontal, bool show);
    // Applies masked values with the texts of the caller's operation.
    bool ApplyProps(int selector, const CCellProps& values, unsigned mask, const char* refused,
                    const char* notLoaded, bool redraw);
    // The texts of one get/set pair of cell properties (UTF-8 literals).
    struct PairTexts {
        const char* setRefused;
        const char* getRefused;
        const char* notLoaded;
    };
    // One pair: mask names the property (a single bit of CellPropMask).
    bool PropertyPair(int selector, bool set, int& value, unsigned mask, const PairTexts& texts);
    template <class Get>
    bool ReadProp(int& value, const char* refused, const char* notLoaded, Get get);
    bool MoveCommon(const Rect& rect, CScrollBarHolder* vertical, CScrollBarHolder* horizontal, int selector,
                    const char* notLoaded, bool& result, const std::function<bool(CSheetView&)>& move);

    int redrawEnabled_ = 1;
    std::string error_;
    int loaded_ = 0;
    int state_ = 0;
    std::string stateText_ = "Tavra 1.19";
    CColorPalette palette_;
    CDocFontList fonts_;
    CSheetList sheets_;
    CBorderStyleTable* gridPainter_ = nullptr;
    std::unique_ptr<XlsExporter> exporter_;
};
