// One sheet of the document with what the document keeps around it: identifier,
// the host's tag text, page setup, enabled flag, grid painter and the open-page
// flag of printing. Requests that move or repaint the focus hide the focus frame
// around the sheet's work; scrolling shifts the window contents and keeps the
// scroll bars in step.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "controls/tavra/model/Sheet.h"
#include "controls/tavra/template/TemplateReader.h"
#include "platform/gdi/Gdi.h"

class CSheetList;
class CScrollBarHolder;
class CCellEditor;
class CDocFontList;
class CColorPalette;
class CBorderStyleTable;
class CPrinterDevice;
struct CPrintDialog;

class CSheetView {
public:
    using Rect = platform::gdi::Rect;

    // Answers of SetPosition.
    enum PositionAnswer : int { kRefused = 0, kRepaint = 1, kSet = 2 };
    // Scroll codes (SB_*).
    enum ScrollCode : int {
        kLineUp = 0, kLineDown = 1, kPageUp = 2, kPageDown = 3, kTop = 6, kBottom = 7, kEndScroll = 8
    };
    // The A4 page in points and the least margin (inch) of a printed page.
    static constexpr double kA4Width = 595.35;
    static constexpr double kA4Height = 841.995;
    static constexpr double kMinMarginInch = 0.196875;

    CSheetView(CSheetList* list, int index, CBorderStyleTable* gridPainter);
    ~CSheetView();
    CSheetView(const CSheetView&) = delete;
    CSheetView& operator=(const CSheetView&) = delete;

    // Reads the page line and the sheet's record; the tag line that ends the record
    // is left in nextTag. False with LoadError() when the record is unusable.
    bool Load(const std::string& identifier, CTemplateReader& reader, CDocFontList* fonts, CColorPalette* palette,
              std::string& nextTag);
    const std::string& LoadError() const { return loadError_; }
    // Makes this view the list's active view (defined in SheetList.cpp).
    void Activate();
    // Vertical maximum = rows - 1, horizontal = columns - 1.
    void UpdateScrollRanges(CScrollBarHolder* vertical, CScrollBarHolder* horizontal);

    // Positions: 0, 1 left-top row and column; 2, 3 focus row and column; -1 unset.
    int GetPosition(int selector) const;
    // PositionAnswer; the left-top selectors scroll the bar by the items moved.
    int SetPosition(int value, int selector, CScrollBarHolder* bar);
    bool MoveFocusToPoint(int x, int y);
    // Moves of the focus (15, refused when disabled, frame hidden around it) or the
    // current cell (16).
    bool Move(int selector, int code);
    bool MoveEx(int selector, int code, int32_t mask, int32_t value);
    bool MoveMask(int selector, int code, const std::string& idMask);
    bool MoveExMask(int selector, int code, const std::string& idMask, int32_t mask, int32_t value);
    bool SetCellId(int selector, const std::string& identifier);
    // flag 1: the focus onto the current cell (refused when disabled), with the
    // frame when frame is set; flag 0: the current cell onto the focus.
    int Focus2Cell(int flag, bool frame);
    // Places the editor over the focus cell; refused when disabled.
    bool BeginEdit(CCellEditor& editor);
    void SetScale(int modeOrPercent, const CSheetExtent* area);
    // Draws a client rectangle (disabled sheets in greys), with the focus frame.
    void Draw(const Rect& rect);
    // Redraws the region of the focus (15) or the current cell (16).
    void RedrawCell(int selector);
    void SetTag(const std::string& text);
    const std::string& GetTag() const { return tag_; }
    bool HasTag() const { return hasTag_; }
    void ClearPageFlag();
    void SetGridPainter(CBorderStyleTable* painter);
    bool GetFocusRect(Rect& out) const;

    // Scrolling of the client rectangle: a scroll-bar code with a distance (wheel),
    // an absolute position, and the move that brings the focus into view.
    void ScrollBy(const Rect& rect, bool horizontal, int code, int distance, CScrollBarHolder* bar);
    void ScrollTo(const Rect& rect, bool horizontal, int position, CScrollBarHolder* bar);
    bool EnsureFocusVisible(const Rect& rect, CScrollBarHolder* vertical, CScrollBarHolder* horizontal);

    // Printing one page of this sheet on the print grid painter's device.
    bool PrintPageBegin(CBorderStyleTable* printGrid, CPrintDialog* dialog, std::string& error);
    bool PrintPage(CBorderStyleTable* printGrid, std::string& error);
    bool PrintPageEnd(CBorderStyleTable* printGrid, std::string& error);
    // The page rectangle inside the printable area: margins of at least 5 mm and
    // never inside the unprintable border.
    static Rect PageRect(const CPageSetup& page, int dpiX, int dpiY, int horzRes, int vertRes, int offsetX,
                         int offsetY);

    const std::string& Identifier() const { return identifier_; }
    int Index() const { return index_; }
    bool IsEnabled() const { return enabled_ != 0; }
    void SetEnabled(bool enabled) { enabled_ = enabled ? 1 : 0; }
    bool IsPageOpen() const { return pageOpen_ != 0; }
    const CPageSetup& Page() const { return page_; }
    bool IsLandscape() const { return page_.orientation != 0; }
    CBorderStyleTable* GridPainter() const { return gridPainter_; }
    // Cell properties, clearing the dynamic cells, character places and the
    // spreadsheet export address the sheet itself.
    CSheet& Sheet() { return sheet_; }
    const CSheet& Sheet() const { return sheet_; }
    CSheetList* List() const { return list_; }

private:
    // Hides the focus frame for its lifetime when the view is enabled.
    class FrameGuard;
    void ShowFocusFrame();
    bool PainterChecks(CBorderStyleTable* printGrid, std::string& error) const;
    // Applies a computed move: shifts the pixels, draws the uncovered strip, scrolls the bar.
    void ApplyScroll(const Rect& rect, bool horizontal, int indexChange, int pixelChange, CScrollBarHolder* bar);

    std::string identifier_;
    std::string tag_;
    bool hasTag_ = false;
    CPageSetup page_;
    int enabled_ = 1;
    int index_ = 0;
    int pageOpen_ = 0;
    int savedMapMode_ = 0;
    CPrinterDevice* pageDevice_ = nullptr;  // the printer of the open page
    CBorderStyleTable* gridPainter_ = nullptr;
    CSheet sheet_;
    CSheetList* list_ = nullptr;
    std::string loadError_;
};
