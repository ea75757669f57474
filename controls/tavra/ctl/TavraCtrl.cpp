/*
 * Joins the document, the cell editor, the scroll bars and the host's events into one control that
 * works with or without a window. Window messages pass through the queue into OnMessage, whose
 * handlers end editing where needed, work on the document with a painter attached, and then fire
 * events. Without a window, drawing goes to an offscreen image and editing to a text held in
 * memory. When a window comes or goes, the editor and the bars are moved to the matching ports.
 */
#include "controls/tavra/ctl/TavraCtrl.h"

#include <algorithm>
#include <tuple>

#include "controls/tavra/ctl/QtPorts.h"
#include "controls/tavra/document/EditorPort.h"
#include "controls/tavra/document/ScrollBarPort.h"
#include "platform/wnd/WindowQt.h"

using namespace platform::wnd;

namespace {
// The key code that an end of editing by anything but a key reports.
constexpr int16_t kEndedByControl = 26;
// One wheel step scrolls 38 points.
constexpr int kWheelStepPoints = 38;
}  // namespace

// The edit window while the control has no window: it keeps the text, the
// selection and the visibility as an edit control would.
class CTavraCtrl::WindowlessEditor : public EditorPort {
public:
    void SetFont(const platform::gdi::LogFont*) override {}
    void SetColors(platform::gdi::ColorRef, platform::gdi::ColorRef) override {}
    void SetLimitText(int limit) override { limit_ = limit; }
    void SetMargins(int, int) override {}
    void MoveTo(const platform::gdi::Rect&) override {}
    int GetTextLength() const override { return int(text_.size()); }
    std::string GetText() const override { return text_; }
    void SetText(const std::string& text) override {
        // A limit of 0 or less keeps the whole text. The modified mark is not touched here;
        // SetModify alone changes it.
        text_ = limit_ > 0 && text.size() > size_t(limit_) ? text.substr(0, size_t(limit_)) : text;
        selStart_ = selEnd_ = int(text_.size());
    }
    void Show(bool show) override { visible_ = show; }
    bool IsVisible() const override { return visible_; }
    void TakeFocus() override {}
    void GetSel(int& start, int& end) const override {
        start = selStart_;
        end = selEnd_;
    }
    void SetSel(int start, int end) override {
        selStart_ = start;
        selEnd_ = end;
    }
    void ScrollCaret() override {}
    bool GetModify() const override { return modified_; }
    void SetModify(bool modified) override { modified_ = modified; }

private:
    std::string text_;
    int limit_ = 0;
    int selStart_ = 0, selEnd_ = 0;
    bool visible_ = false;
    bool modified_ = false;
};

CTavraCtrl::CTavraCtrl() : windowlessEditor_(std::make_unique<WindowlessEditor>()) {
    document_.SetGridPainter(&screenGrid_);
    // The editor needs an edit window from the start, because calls can reach it before Create or
    // without a window ever being made.
    editor_.Create(windowlessEditor_.get(), this);
    MoveBars(nullptr, nullptr);
}

CTavraCtrl::~CTavraCtrl() {
    // Must run while the members still exist, since destroying the window sends messages that use
    // the editor, the bars and the painter.
    DestroyWindow();
    // A device still attached (a call interrupted by the destruction) is let go.
    if (device_) screenPainter_.Detach();
    device_ = nullptr;
}

bool CTavraCtrl::Create(HWND parent, const Rect& rect) {
    if (window_) return false;
    // Set again only when the window is destroyed by something other than this object's
    // DestroyWindow.
    windowLost_ = false;
    window_ = CreateWindowEx(
        parent, rect, WS_VISIBLE,
        [this](HWND w, UINT m, WPARAM wp, LPARAM lp) { return WindowProc(w, m, wp, lp); }, "TavraCtrl");
    return window_ != nullptr;
}

void CTavraCtrl::DestroyWindow() {
    // Tells OnDestroyWindow, which runs inside the call below, that the control itself asked for
    // this, so the window is not counted as lost.
    destroying_ = true;
    if (window_ && IsWindow(window_)) platform::wnd::DestroyWindow(window_);
    destroying_ = false;
    window_ = nullptr;
}

void CTavraCtrl::SetExtent(int width, int height) {
    // At least one pixel each way, so the offscreen image never gets an empty size. The extent
    // matters only while there is no window.
    extentWidth_ = std::max(1, width);
    extentHeight_ = std::max(1, height);
}

// ---------------------------------------------------------------- window procedure

LRESULT CTavraCtrl::WindowProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    // The handler is passed to the same queue that Fire locks around an event, so messages
    // arriving during an event are subject to that lock.
    return queue_.Route(m, wp, lp, [&](UINT message, WPARAM wParam, LPARAM lParam) {
        return OnMessage(w, message, wParam, lParam);
    });
}

std::intptr_t CTavraCtrl::SendMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
    return window_ ? platform::wnd::SendMessage(window_, message, wParam, lParam) : 0;
}

// A case that returns 0 has dealt with the message completely; one that breaks goes on to the
// default procedure as well.
LRESULT CTavraCtrl::OnMessage(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (!window_) window_ = w;  // WM_CREATE arrives before Create returns
    switch (m) {
    case WM_CREATE:
        OnCreate();
        return 0;
    case WM_DESTROY:
        OnDestroyWindow();
        break;
    case WM_PAINT:
        OnPaint();
        return 0;
    case WM_SIZE:
        InvalidateRect(w, nullptr, false);
        break;
    case WM_VSCROLL:
    case WM_HSCROLL:
        // The position is read as a signed 16-bit value, so the high word 0xFFFF means -1.
        OnScroll(m == WM_HSCROLL, LoWord(wp), std::int16_t(HiWord(wp)));
        break;
    case WM_MOUSEWHEEL:
        OnMouseWheel(wp, lp);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
        OnButtonDown(m == WM_LBUTTONDOWN ? 1 : 2, XFromLParam(lp), YFromLParam(lp));
        // The host may open the editor while it handles the focus event. Taking the focus then
        // would pull it away from the edit window.
        if (!editor_.IsShown()) SetFocus(w);
        break;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP: {
        const int16_t button = m == WM_LBUTTONUP ? 1 : 2;
        const int16_t shift = Shift(false);
        const int x = XFromLParam(lp), y = YFromLParam(lp);
        Fire([&](CTavraEvents& e) { e.MouseUp(button, shift, x, y); });
        break;
    }
    case WM_LBUTTONDBLCLK: {
        // The document decides whether a double click counts; the event fires only when it sets
        // the flag to 1.
        int flag = 0;
        document_.CanDblClick(flag);
        if (flag == 1) Fire([](CTavraEvents& e) { e.DblClick(); });
        break;
    }
    case WM_KEYDOWN:
        OnKeyDown(int(wp), lp);
        break;
    case WM_MOUSEMOVE:
        // The host gets move events only while the freeze value is 0.
        if (freezeOnMouseMove_ == 0) Fire([](CTavraEvents& e) { e.OnMouseMove(); });
        break;
    default:
        break;
    }
    return DefWindowProc(w, m, wp, lp);
}

void CTavraCtrl::OnCreate() {
    QWidget* widget = ToWidget(window_);
    // An editing started without a window ends unseen: nobody could type in it.
    editorPort_ = std::make_unique<QtEditorPort>(widget, &editor_);
    // Rebinds the editor from the windowless edit window to the new one; the windowless one is
    // kept for when the window goes.
    editor_.Create(editorPort_.get(), this);
    verticalPort_ = std::make_unique<QtScrollBarPort>(window_, SB_VERT);
    horizontalPort_ = std::make_unique<QtScrollBarPort>(window_, SB_HORZ);
    MoveBars(verticalPort_.get(), horizontalPort_.get());
}

void CTavraCtrl::OnDestroyWindow() {
    if (!destroying_) windowLost_ = true;
    // A device of the window still attached goes with the window.
    if (device_ && deviceWindow_ == window_) {
        // The attach count stays as it is. The pending DetachDevice then finds no device and only
        // counts down.
        screenPainter_.Detach();
        device_ = nullptr;
        deviceWindow_ = nullptr;
    }
    // The edit window goes with the window; the editor takes the windowless one.
    if (editorPort_) editorPort_->Show(false);
    // The editor and the bar holders must let go of the window's ports before those are reset
    // below, or they would keep pointers to destroyed objects.
    editor_.Create(windowlessEditor_.get(), this);
    MoveBars(nullptr, nullptr);
    editorPort_.reset();
    verticalPort_.reset();
    horizontalPort_.reset();
    window_ = nullptr;
}

// Connects both bar holders to new ports, null when there is no window, and carries their state
// over.
void CTavraCtrl::MoveBars(ScrollBarPort* vertical, ScrollBarPort* horizontal) {
    for (auto [holder, port, bar] : {std::tuple{&vertical_, vertical, int(CScrollBarHolder::kVert)},
                                     std::tuple{&horizontal_, horizontal, int(CScrollBarHolder::kHorz)}}) {
        // The state is read before Init binds the new port and is put back afterwards, the range
        // before the position so that the position is set against its own maximum.
        const bool shown = holder->IsShown();
        const int maximum = holder->Maximum(), position = holder->Position();
        holder->Init(port, bar);
        holder->SetRange(maximum);
        holder->SetPos(position);
        if (shown) holder->Show(true);
    }
}

CTavraCtrl::Rect CTavraCtrl::ClientRect() const {
    Rect r;
    if (window_)
        GetClientRect(window_, r);
    else
        r = Rect{0, 0, extentWidth_, extentHeight_};
    return r;
}

void CTavraCtrl::AttachDevice() {
    // Only the outermost call gets a device; nested ones just raise the count and share it.
    if (attached_++ > 0) return;
    if (window_) {
        device_ = GetDC(window_);
        deviceWindow_ = window_;
    } else {
        // The image is kept between calls and made anew only when the extent has changed.
        if (!offscreen_ || offscreen_->Width() != extentWidth_ || offscreen_->Height() != extentHeight_)
            offscreen_ = platform::gdi::Dc::CreateImage(extentWidth_, extentHeight_);
        device_ = offscreen_.get();
        deviceWindow_ = nullptr;
    }
    if (device_) screenPainter_.Attach(device_);
}

void CTavraCtrl::DetachDevice() {
    // An unmatched call with a count of 0 does nothing, and an inner call leaves the device to the
    // outer one.
    if (attached_ == 0 || --attached_ > 0) return;
    if (device_) {
        screenPainter_.Detach();
        // A window's device is given back only if that window still exists; the offscreen image is
        // not released but kept for the next attach.
        if (deviceWindow_ && IsWindow(deviceWindow_)) ReleaseDC(deviceWindow_, device_);
    }
    device_ = nullptr;
    deviceWindow_ = nullptr;
}

template <class F>
void CTavraCtrl::WithPainter(F&& f) {
    // The client area is read once the device is attached. Callers fire their events after this
    // returns, so the host's handlers do not run inside this attachment.
    AttachDevice();
    f(Client());
    DetachDevice();
}

int16_t CTavraCtrl::ShiftState(bool withAlt) {
    // Shift is 1, Control 2 and Alt 4, so Shift with Control gives 3. A negative key state means
    // the key is down. Alt is counted only on request.
    int16_t shift = 0;
    if (GetKeyState(VK_SHIFT) < 0) shift |= 1;
    if (GetKeyState(VK_CONTROL) < 0) shift |= 2;
    if (withAlt && GetKeyState(VK_MENU) < 0) shift |= 4;
    return shift;
}

void CTavraCtrl::Fire(const std::function<void(CTavraEvents&)>& fire) {
    // The queue stays locked while the host's handler runs, which may call back into the control.
    queue_.Lock();
    if (events_) fire(*events_);
    // The window is looked at after the handler has run: if the handler destroyed it, the queue
    // gets null instead of this control.
    queue_.Unlock(window_ ? this : nullptr);
}

// ---------------------------------------------------------------- messages

void CTavraCtrl::OnPaint() {
    // BeginPaint and EndPaint run even when drawing is skipped, because they mark the area as
    // painted; otherwise the paint message would keep coming back.
    PaintStruct ps;
    platform::gdi::Dc* dc = BeginPaint(window_, ps);
    editor_.SetFocusIfShown();
    if (skipRedraw_) {
        // The skip holds for one paint only.
        skipRedraw_ = 0;
    } else if (dc) {
        // The paint device is attached directly, outside the count that AttachDevice keeps.
        screenPainter_.Attach(dc);
        document_.Draw(Client());
        screenPainter_.Detach();
    }
    EndPaint(window_, ps);
}

void CTavraCtrl::OnScroll(bool horizontal, int code, int position) {
    // Editing ends before the cells move, so the edit window is not left standing over another
    // cell.
    EndEditing();
    CScrollBarHolder* bar = horizontal ? &horizontal_ : &vertical_;
    WithPainter([&](const Rect& client) {
        // The document's scroll positions lie one above the bar's: dragging to 0 scrolls to 1.
        if (code == SB_THUMBTRACK)
            document_.ScrollTo(client, horizontal, position + 1, bar);
        else
            document_.ScrollBy(client, horizontal, code, 0, bar);
    });
}

void CTavraCtrl::WheelStep(bool up) {
    EndEditing();
    WithPainter([&](const Rect& client) {
        // Adding 36, half of 72, rounds to the nearest pixel: 51 at 96 pixels per inch, 63 at 120.
        const int distance = (kWheelStepPoints * screenPainter_.LogPixelsY() + 36) / 72;
        document_.ScrollBy(client, false, up ? SB_LINEUP : SB_LINEDOWN, up ? -distance : distance, &vertical_);
    });
}

void CTavraCtrl::OnMouseWheel(WPARAM wp, LPARAM lp) {
    const Point screen{XFromLParam(lp), YFromLParam(lp)};
    if (WindowFromPoint(screen) == window_) {
        // Only the sign of the turn counts: 120 and 240 both scroll one step up, -120 one step
        // down.
        WheelStep(std::int16_t(HiWord(wp)) >= 0);
        return;
    }
    // A turn with the pointer elsewhere does not scroll; the host gets both message parameters,
    // cut to 32 bits.
    const auto wParam = std::int32_t(std::uint32_t(wp));
    const auto lParam = std::int32_t(lp);
    Fire([&](CTavraEvents& e) { e.OnOutMouseWheel(wParam, lParam); });
}

void CTavraCtrl::OnButtonDown(int button, int x, int y) {
    if (document_.GetEnabled() == 0) return;
    bool moved = false;
    WithPainter([&](const Rect&) {
        std::string id;
        // The old focus must be noted before MoveFocusToPoint changes it. At most 95 characters of
        // its id are kept.
        previousFocusFlag_ = document_.GetCellId(CSheetDocument::kSelectFocus, id) ? 1 : 0;
        previousFocusId_ = id.substr(0, 95);
        moved = document_.MoveFocusToPoint(x, y);
    });
    // A click that does not move the focus fires nothing here and leaves an open editor as it is.
    if (!moved) return;
    if (editor_.HideIfShown()) {
        // The host hears of the finished edit, with its text, before it hears of the new focus.
        const std::string text = editor_.Text();
        Fire([&](CTavraEvents& e) { e.OnFocusDone(text, kEndedByControl, -1); });
    }
    const int16_t shift = Shift(false);
    Fire([&](CTavraEvents& e) { e.OnFocusMove(int16_t(button), shift, x, y); });
}

void CTavraCtrl::OnKeyDown(int key, LPARAM flags) {
    if (key == VK_SHIFT || key == VK_CONTROL) return;
    const int16_t shift = Shift(true);
    // Page Up and Page Down scroll without an event unless Shift or Control is held, in which case
    // the host gets them as ordinary keys. Alt, bit 4, does not stop the scrolling.
    if ((key == VK_PRIOR || key == VK_NEXT) && (shift & 3) == 0) {
        WithPainter([&](const Rect& client) {
            document_.ScrollBy(client, false, key == VK_PRIOR ? SB_PAGEUP : SB_PAGEDOWN, 0, &vertical_);
        });
        return;
    }
    int charCode = 0;
    // The mask 6 covers Control and Alt, so such combinations and the listed keys report character
    // code 0. Shift alone still gives a character.
    const bool noChar = (shift & 6) != 0 || key == VK_BACK || key == VK_TAB || key == VK_RETURN || key == VK_ESCAPE;
    // Bits 16 to 23 of the message flags hold the scan code, which the translation needs beside
    // the key.
    if (!noChar) charCode = ToAscii(key, int((flags >> 16) & 0xFF)) & 0xFF;
    Fire([&](CTavraEvents& e) { e.OnKeyDown(int16_t(key), shift, int16_t(charCode)); });
}

// ---------------------------------------------------------------- editing

void CTavraCtrl::OnFocusDone(const std::string& text, int key, int shift) {
    Fire([&](CTavraEvents& e) { e.OnFocusDone(text, int16_t(key), int16_t(shift)); });
}

void CTavraCtrl::ValidateClient() {
    // With no rectangle given the whole client area counts as drawn, so a paint still waiting for
    // it is dropped.
    if (window_) ValidateRect(window_, nullptr);
}

void CTavraCtrl::EndEditing() {
    // Fires only if an editor was open. The host gets an empty text here, unlike the end of
    // editing caused by a click on another cell.
    if (editor_.HideIfShown()) Fire([](CTavraEvents& e) { e.OnFocusDone(std::string(), kEndedByControl, 0); });
}

bool CTavraCtrl::Call(const std::function<bool(const Rect& client)>& call, bool endEditing, bool movesFocus) {
    // The host's handler for the finished edit runs before the call touches the document.
    if (endEditing) EndEditing();
    bool ok = false;
    WithPainter([&](const Rect& client) { ok = call(client); });
    if (ok && movesFocus) {
        const int16_t shift = Shift(false);
        // A focus moved by a call has no mouse behind it, so button and coordinates are 0. A
        // failed call fires no such event.
        Fire([&](CTavraEvents& e) { e.OnFocusMove(0, shift, 0, 0); });
    }
    return ok;
}
