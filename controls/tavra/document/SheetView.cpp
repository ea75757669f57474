/*
 * Joins one sheet's model to the screen, the scroll bars and the printer. Requests that move the
 * focus or repaint go to the sheet model inside a guard that removes the inverted focus frame and
 * restores it afterwards. Scrolling asks the model for the change in positions and pixels, shifts
 * the picture on the device, repaints the uncovered strip and moves the bar. Printing is a
 * sequence of begin, page and end, tied together by an open-page flag, the device and its saved
 * map mode. A sheet that is not enabled shows no frame and refuses focus moves and editing.
 */
#include "controls/tavra/document/SheetView.h"

#include <algorithm>
#include <cmath>

#include "controls/tavra/document/CellEditor.h"
#include "controls/tavra/document/ScrollBarHolder.h"
#include "controls/tavra/draw/BorderStyleTable.h"
#include "controls/tavra/draw/DcPainter.h"
#include "controls/tavra/draw/PrintJob.h"
#include "controls/tavra/draw/PrinterDevice.h"
#include "controls/tavra/model/ColorPalette.h"
#include "platform/text/Cp1251Literal.h"

using namespace platform::text::literals;

// The focus frame is drawn by inverting, so it is taken off before anything that
// moves or repaints the focus and put back at the focus afterwards.
class CSheetView::FrameGuard {
public:
    // The enabled flag is copied once, so the destructor draws exactly when the constructor did,
    // even if the flag changes in between. An unpaired inversion would leave a stray frame or
    // remove a wanted one.
    explicit FrameGuard(CSheetView& view) : view_(view), active_(view.enabled_ != 0) {
        if (active_) view_.ShowFocusFrame();
    }
    // The rectangle is asked for again here, so after a move the frame appears at the new focus.
    // If the focus stayed, the second inversion restores the first.
    ~FrameGuard() {
        if (active_) view_.ShowFocusFrame();
    }
    FrameGuard(const FrameGuard&) = delete;
    FrameGuard& operator=(const FrameGuard&) = delete;

private:
    CSheetView& view_;
    bool active_;
};

CSheetView::CSheetView(CSheetList* list, int index, CBorderStyleTable* gridPainter)
    : index_(index), gridPainter_(gridPainter), list_(list) {
    sheet_.drawingContext = gridPainter;
}

CSheetView::~CSheetView() = default;

// Reads the page line first and the sheet's own records after it, in the order of the template. On
// failure the reason is left in loadError_, from where CSheetList::AddSheet takes it before
// discarding the view.
bool CSheetView::Load(const std::string& identifier, CTemplateReader& reader, CDocFontList* fonts,
                      CColorPalette* palette, std::string& nextTag) {
    // The identifier is kept whole: a long one still finds its sheet by exact comparison.
    identifier_ = identifier;
    loadError_.clear();
    std::string line;
    if (reader.ReadLine(line) != CTemplateReader::kDataLine) {
        // The line is already taken from the reader, so it is handed back through nextTag for the
        // caller to go on from.
        nextTag = line;
        loadError_ = "В описании листа отсутствует строка параметров страницы"_cp;
        return false;
    }
    page_ = ParsePageLine(line);
    if (!sheet_.Load(nextTag, reader, fonts, palette)) {
        loadError_ = sheet_.LoadError();
        return false;
    }
    // Comes after a successful load, as it works on what the sheet has read.
    sheet_.BuildSubSheets();
    return true;
}

// The range is the count less one: 10 rows give 9. Either bar may be null and is then left out.
void CSheetView::UpdateScrollRanges(CScrollBarHolder* vertical, CScrollBarHolder* horizontal) {
    if (vertical) vertical->SetRange(int(sheet_.rowCount) - 1);
    if (horizontal) horizontal->SetRange(int(sheet_.columnCount) - 1);
}

int CSheetView::GetPosition(int selector) const { return sheet_.GetPositionIndex(selector); }

// The result tells the caller what is left to do: kSet needs nothing more, kRepaint means that the
// left top position moved and the sheet must be drawn again, and kRefused means that the selector
// or the value was not accepted.
int CSheetView::SetPosition(int value, int selector, CScrollBarHolder* bar) {
    // A focus position changes only the frame, which the guard redraws, so no repaint is asked
    // for.
    if (selector == CSheet::kFocusRow || selector == CSheet::kFocusColumn) {
        FrameGuard frame(*this);
        return sheet_.SetPositionIndex(selector, value) ? kSet : kRefused;
    }
    if (selector != CSheet::kLeftTopRow && selector != CSheet::kLeftTopColumn) return kRefused;
    const int before = sheet_.GetPositionIndex(selector);
    if (!sheet_.SetPositionIndex(selector, value)) return kRefused;
    // The bar follows the change measured in the sheet, not the requested value. Going from 4 to
    // 10 scrolls it by 6; setting 4 again gives 0 and neither bar nor picture is touched.
    const int scrolled = sheet_.GetPositionIndex(selector) - before;
    if (scrolled == 0) return kSet;
    if (bar) bar->ScrollBy(scrolled);
    return kRepaint;
}

// True means that the sheet is enabled and the point was passed on; it does not tell whether the
// focus changed.
bool CSheetView::MoveFocusToPoint(int x, int y) {
    if (!enabled_) return false;
    FrameGuard frame(*this);
    sheet_.FocusToPoint(x, y);
    return true;
}

// Only a move of the focus needs the enabled flag and the frame guard. Other selectors go directly
// to the sheet and work on a disabled one too. The three variants below follow the same rule.
bool CSheetView::Move(int selector, int code) {
    if (selector != CSheet::kSelectFocus) return sheet_.Move(selector, code);
    if (!enabled_) return false;
    FrameGuard frame(*this);
    return sheet_.Move(selector, code);
}

bool CSheetView::MoveEx(int selector, int code, int32_t mask, int32_t value) {
    if (selector != CSheet::kSelectFocus) return sheet_.FilteredMove(selector, code, mask, value);
    if (!enabled_) return false;
    FrameGuard frame(*this);
    return sheet_.FilteredMove(selector, code, mask, value);
}

bool CSheetView::MoveMask(int selector, int code, const std::string& idMask) {
    if (selector != CSheet::kSelectFocus) return sheet_.MaskMove(selector, code, idMask);
    if (!enabled_) return false;
    FrameGuard frame(*this);
    return sheet_.MaskMove(selector, code, idMask);
}

bool CSheetView::MoveExMask(int selector, int code, const std::string& idMask, int32_t mask, int32_t value) {
    if (selector != CSheet::kSelectFocus) return sheet_.MaskFilteredMove(selector, code, idMask, mask, value);
    if (!enabled_) return false;
    FrameGuard frame(*this);
    return sheet_.MaskFilteredMove(selector, code, idMask, mask, value);
}

// The guard is used for each selector. When the focus does not move, its two inversions cancel
// out.
bool CSheetView::SetCellId(int selector, const std::string& identifier) {
    FrameGuard frame(*this);
    return sheet_.SetPosById(selector, identifier);
}

// With flag 0 the copy is made even on a disabled sheet and without the guard. The other direction
// needs an enabled sheet, and frame decides whether the focus frame is handled here or left to the
// caller.
int CSheetView::Focus2Cell(int flag, bool frame) {
    if (flag == 0) return sheet_.CopyPosition(false) ? 1 : 0;
    if (!enabled_) return 0;
    if (!frame) return sheet_.CopyPosition(true) ? 1 : 0;
    FrameGuard guard(*this);
    return sheet_.CopyPosition(true) ? 1 : 0;
}

bool CSheetView::BeginEdit(CCellEditor& editor) {
    if (!enabled_) return false;
    return sheet_.PlaceEditor(editor);
}

void CSheetView::SetScale(int modeOrPercent, const CSheetExtent* area) { sheet_.SetScale(modeOrPercent, area, false); }

// The frame must be off while the cells are painted; otherwise the closing inversion would fall on
// fresh pixels and leave a partial mark.
void CSheetView::Draw(const Rect& rect) {
    FrameGuard frame(*this);
    // The palette is supplied from outside and holds the mode itself, so the mode is set again
    // before each painting to match this view's enabled flag.
    if (sheet_.palette) sheet_.palette->SetColorMode(enabled_ != 0);
    sheet_.PaintRect(rect);
}

void CSheetView::RedrawCell(int selector) {
    FrameGuard frame(*this);
    if (sheet_.palette) sheet_.palette->SetColorMode(enabled_ != 0);
    sheet_.RedrawCell(selector);
}

void CSheetView::SetTag(const std::string& text) {
    tag_ = text;
    hasTag_ = true;
}

// Drops the flag and the device pointer only: the page is not ended on the device and the map mode
// is not restored.
void CSheetView::ClearPageFlag() {
    pageOpen_ = 0;
    pageDevice_ = nullptr;
}

// Both copies must name the same painter: the view shifts pixels through its own one, and the
// sheet holds the other as its drawing context.
void CSheetView::SetGridPainter(CBorderStyleTable* painter) {
    gridPainter_ = painter;
    sheet_.drawingContext = painter;
}

bool CSheetView::GetFocusRect(Rect& out) const { return sheet_.FocusRect(out); }

// A toggle, because the mark is made by inverting: a second call at the same focus removes it.
// Without a focus rectangle nothing is drawn.
void CSheetView::ShowFocusFrame() {
    Rect rect;
    if (sheet_.FocusRect(rect)) sheet_.DrawFocusMark(rect);
}

// ---------------------------------------------------------------- scrolling

void CSheetView::ScrollBy(const Rect& rect, bool horizontal, int code, int distance, CScrollBarHolder* bar) {
    // Leaves before the guard is made, so the end of a scroll does not make the frame flicker. An
    // unknown code leaves the switch in the same way.
    if (code == kEndScroll) return;
    // Large enough to stand for either end, while it and its negative still fit a 32-bit int,
    // whose maximum is 2147483647.
    constexpr int kFar = 2000000000;
    int step = 0, pixels = 0;
    switch (code) {
        case kLineUp:
            // A vertical line scroll with a nonzero distance goes three rows at once; a horizontal
            // one, or one without a distance, goes one position.
            step = !horizontal && distance != 0 ? -3 : -1;
            pixels = distance;
            break;
        case kLineDown:
            step = !horizontal && distance != 0 ? 3 : 1;
            pixels = distance;
            break;
        case kPageUp:
            step = -1;
            // A page is the size of the visible rectangle along the scrolled axis: a height of 400
            // gives -400 here and 400 for kPageDown.
            pixels = -(horizontal ? rect.Width() : rect.Height());
            break;
        case kPageDown:
            step = 1;
            pixels = horizontal ? rect.Width() : rect.Height();
            break;
        case kTop: pixels = -kFar; break;
        case kBottom: pixels = kFar; break;
        default: return;
    }
    FrameGuard frame(*this);
    int indexChange = 0, pixelChange = 0;
    sheet_.ScrollBy(horizontal, step, pixels, indexChange, pixelChange);
    // Must run while the guard is alive: with the frame still on the screen, the pixel shift would
    // carry it along with the cells.
    ApplyScroll(rect, horizontal, indexChange, pixelChange, bar);
}

void CSheetView::ScrollTo(const Rect& rect, bool horizontal, int position, CScrollBarHolder* bar) {
    FrameGuard frame(*this);
    int indexChange = 0, pixelChange = 0;
    sheet_.ScrollTo(horizontal, position, indexChange, pixelChange);
    ApplyScroll(rect, horizontal, indexChange, pixelChange, bar);
}

// The vertical axis is settled and shifted on the screen before the horizontal one is asked, so
// each strip is painted from the positions valid at that moment. One guard spans both, which keeps
// the frame off throughout.
bool CSheetView::EnsureFocusVisible(const Rect& rect, CScrollBarHolder* vertical, CScrollBarHolder* horizontal) {
    if (!enabled_) return false;
    FrameGuard frame(*this);
    int indexChange = 0, pixelChange = 0;
    sheet_.EnsureFocusVisible(false, rect.left, rect.top, rect.right, rect.bottom, indexChange, pixelChange);
    ApplyScroll(rect, false, indexChange, pixelChange, vertical);
    sheet_.EnsureFocusVisible(true, rect.left, rect.top, rect.right, rect.bottom, indexChange, pixelChange);
    ApplyScroll(rect, true, indexChange, pixelChange, horizontal);
    return true;
}

void CSheetView::ApplyScroll(const Rect& rect, bool horizontal, int indexChange, int pixelChange,
                             CScrollBarHolder* bar) {
    // Without an attached painter and its device context there is no picture to shift, and only
    // the bar is moved.
    if (pixelChange != 0 && gridPainter_ && gridPainter_->Painter()) {
        CDcPainter* painter = gridPainter_->Painter()->AsDcPainter();
        if (painter && painter->IsAttached() && painter->GetDc()) {
            // The signs are reversed because the picture moves against the scroll: a positive
            // change shifts the pixels left or up.
            painter->GetDc()->ScrollRect(rect, horizontal ? -pixelChange : 0, horizontal ? 0 : -pixelChange);
            // The strip the shift uncovered: at the start for a negative shift, at the end for a
            // positive one; one pixel wider, so that a grid line on its edge is drawn again too.
            Rect strip = rect;
            // For a rectangle from 0 to 100 and a change of 30, shift is 31 and the strip runs
            // from 69 to 100; a change of -30 gives 0 to 31. The min and max below keep the strip
            // inside the rectangle when the shift is larger than it.
            const int shift = std::abs(pixelChange) + 1;
            if (horizontal) {
                if (pixelChange < 0) strip.right = std::min(rect.right, rect.left + shift);
                else strip.left = std::max(rect.left, rect.right - shift);
            } else {
                if (pixelChange < 0) strip.bottom = std::min(rect.bottom, rect.top + shift);
                else strip.top = std::max(rect.top, rect.bottom - shift);
            }
            if (sheet_.palette) sheet_.palette->SetColorMode(enabled_ != 0);
            sheet_.PaintRect(strip);
        }
    }
    // The bar counts positions, not pixels, and follows even when nothing was drawn.
    if (bar) bar->ScrollBy(indexChange);
}

// ---------------------------------------------------------------- printing

CSheetView::Rect CSheetView::PageRect(const CPageSetup& page, int dpiX, int dpiY, int horzRes, int vertRes,
                                      int offsetX, int offsetY) {
    const bool landscape = page.orientation != 0;
    const double widthPt = landscape ? kA4Height : kA4Width;
    const double heightPt = landscape ? kA4Width : kA4Height;
    // There are 72 points to the inch, and parts of a pixel are rounded up: 10 points at 600 dpi
    // are 83.3 and become 84.
    auto pixels = [](double points, int dpi) { return int(std::ceil(points * dpi / 72.0)); };
    auto nearEdge = [&](double margin, int dpi, int offset) {
        // The largest of the margin, the least margin and the unprintable edge wins. The offset is
        // then taken off because coordinates start at the printable area: 300 pixels of margin
        // with an offset of 100 give 200. The result is never negative.
        return std::max({pixels(margin, dpi), int(std::ceil(dpi * kMinMarginInch)), offset}) - offset;
    };
    auto farEdge = [&](double margin, double pagePt, int dpi, int offset, int printable) {
        const int pageSize = pixels(pagePt, dpi);
        // The third term is the unprintable strip at the far edge. With a page of 5000, an offset
        // of 100 and 4800 printable, that strip is 100; a winning margin of 300 gives 5000 - 300 -
        // 100 = 4600. The edge cannot pass the printable size, here 4800.
        return pageSize -
               std::max({pixels(margin, dpi), int(std::ceil(dpi * kMinMarginInch)), pageSize - offset - printable}) -
               offset;
    };
    Rect r;
    r.left = nearEdge(page.leftMargin, dpiX, offsetX);
    r.top = nearEdge(page.topMargin, dpiY, offsetY);
    r.right = farEdge(page.rightMargin, widthPt, dpiX, offsetX, horzRes);
    r.bottom = farEdge(page.bottomMargin, heightPt, dpiY, offsetY, vertRes);
    return r;
}

bool CSheetView::PainterChecks(CBorderStyleTable* printGrid, std::string& error) const {
    // Covers a missing grid, a grid without a painter and a painter of another kind, so the
    // printing methods may use the painter unchecked after this returns true.
    CDcPainter* painter = printGrid && printGrid->Painter() ? printGrid->Painter()->AsDcPainter() : nullptr;
    if (!painter) {
        error = "Не контекст"_cp;
        return false;
    }
    if (!painter->IsPrintMode()) {
        error = "Контекст не для печати"_cp;
        return false;
    }
    return true;
}

bool CSheetView::PrintPageBegin(CBorderStyleTable* printGrid, CPrintDialog* dialog, std::string& error) {
    if (!PainterChecks(printGrid, error)) return false;
    if (pageOpen_) {
        error = "PrintBegin вызван повторно"_cp;
        return false;
    }
    CPrinterDevice* device = dialog ? dialog->device.get() : nullptr;
    if (!device) {
        error = "Не контекст"_cp;
        return false;
    }
    // The dialog's own mode is changed and stays so after the call. The field bits mark the paper
    // size and orientation as set, added to those already there.
    dialog->devMode.paperSize = CDevMode::kPaperA4;
    dialog->devMode.orientation = IsLandscape() ? CDevMode::kLandscape : CDevMode::kPortrait;
    dialog->devMode.fields |= CDevMode::kPaperSizeField | CDevMode::kOrientationField;
    if (!device->Reset(dialog->devMode)) {
        error = IsLandscape() ? "Ошибка при установке альбомной ориентации листа"_cp
                              : "Ошибка при установке книжной ориентации листа"_cp;
        return false;
    }
    // Kept in the view because PrintPageEnd has to restore it in a later call.
    savedMapMode_ = device->SetMapMode(CPrinterDevice::kMmText);
    device->SetWindowOrg(0, 0);
    device->SetViewportOrg(0, 0);
    // Since no page was opened, only the map mode is put back and the flag stays 0, so begin can
    // be tried again.
    if (device->StartPage() <= 0) {
        device->SetMapMode(savedMapMode_);
        error = "Ошибка при инициализации печати страницы"_cp;
        return false;
    }
    pageOpen_ = 1;
    // The dialog owns the device and must keep it alive until PrintPageEnd or ClearPageFlag drops
    // this pointer.
    pageDevice_ = device;
    return true;
}

bool CSheetView::PrintPage(CBorderStyleTable* printGrid, std::string& error) {
    if (!PainterChecks(printGrid, error)) return false;
    if (!pageOpen_) {
        error = "Нужно выполнить PrintBegin"_cp;
        return false;
    }
    if (sheet_.palette) sheet_.palette->SetColorMode(enabled_ != 0);
    CDcPainter* painter = printGrid->Painter()->AsDcPainter();
    platform::gdi::Dc* dc = painter->GetDc();
    if (!dc) {
        error = "Не контекст"_cp;
        return false;
    }
    // The painter's own resolution is used when it is positive, otherwise the device is asked.
    const int dpiX = painter->LogPixelsX() > 0 ? painter->LogPixelsX() : dc->GetDeviceCaps(platform::gdi::kLogPixelsX);
    const int dpiY = painter->LogPixelsY() > 0 ? painter->LogPixelsY() : dc->GetDeviceCaps(platform::gdi::kLogPixelsY);
    const Rect page = PageRect(page_, dpiX, dpiY, dc->GetDeviceCaps(platform::gdi::kHorzRes),
                               dc->GetDeviceCaps(platform::gdi::kVertRes),
                               dc->GetDeviceCaps(platform::gdi::kPhysicalOffsetX),
                               dc->GetDeviceCaps(platform::gdi::kPhysicalOffsetY));
    // The last argument is a whole division: 600 dpi gives 6 and 250 dpi gives 2. The page stays
    // open, as closing it is left to PrintPageEnd.
    sheet_.PrintPage(printGrid, page, dpiX / 100);
    return true;
}

bool CSheetView::PrintPageEnd(CBorderStyleTable* printGrid, std::string& error) {
    if (!PainterChecks(printGrid, error)) return false;
    if (!pageOpen_ || !pageDevice_) {
        error = "Попытка выполнить PrintEnd без PrintBegin"_cp;
        return false;
    }
    CPrinterDevice* device = pageDevice_;
    // The state is dropped before the result is known, so a page that fails to end does not block
    // the next PrintPageBegin.
    pageOpen_ = 0;
    pageDevice_ = nullptr;
    const int result = device->EndPage();
    // The map mode is restored on failure as well, which is why the result is kept first and
    // judged afterwards.
    device->SetMapMode(savedMapMode_);
    if (result >= 0) return true;
    switch (result) {
        case CPrinterDevice::kSpOutOfMemory:
            error = "Не достаточно оперативной памяти для выполнения печати страницы"_cp;
            break;
        case CPrinterDevice::kSpOutOfDisk:
            error = "Не достаточно места на жестком диске для выполнения печати страницы"_cp;
            break;
        case CPrinterDevice::kSpUserAbort:
            error = "Пользователь принудительно завершил печать через менеджер печати"_cp;
            break;
        case CPrinterDevice::kSpAppAbort:
            error = "Печать прервана, так как функция завершения приложения вернула значение 0"_cp;
            break;
        default: error = "Неизвестная ошибка при печати страницы"_cp;
    }
    return false;
}
