/*
 * Places a white child window directly in a host's widget and turns its mouse and key messages
 * into events. WindowProc receives each message, lets PreTranslateMessage take Tab and the arrow
 * keys first, then runs the default handling and fires the event. Events leave through Fire, which
 * keeps the object alive during the host's handler. window_ is the whole activation state:
 * InPlaceActivate sets it, and WM_DESTROY or InPlaceDeactivate clears it.
 */
#include "controls/wnd/KvelwndCtrl.h"

#include <QWidget>

#include "controls/wnd/KvelwndIdentity.h"
#include "platform/com/PropertyFrame.h"
#include "platform/wnd/WindowQt.h"

using namespace platform::com;
using namespace platform::wnd;

const TypeInfo& KvelwndTypeInfo() {
    static const TypeInfo info(KvelwndIdentityRecord().dispatchIid, KvelwndIdentityRecord().dispatchName,
                               {{.dispid = CKvelwndCtrl::kDispidHwnd, .name = "hWnd", .isProperty = true,
                                 .type = VarType::I8, .params = {}, .readOnly = true}});
    return info;
}

const TypeInfo& KvelwndEventsTypeInfo() {
    // Shared by both mouse events. The order and types have to match the arguments OnMouse passes;
    // the same holds between the key events below and the calls that fire them.
    const std::vector<ParamInfo> mouse{
        {"button", VarType::I2}, {"shift", VarType::I2}, {"x", VarType::I4}, {"y", VarType::I4}};
    static const TypeInfo info(
        KvelwndIdentityRecord().eventsIid, KvelwndIdentityRecord().eventsName,
        {{.dispid = CKvelwndCtrl::kOnMouseDown, .name = "OnMouseDown", .isProperty = false, .type = VarType::Void,
          .params = mouse},
         {.dispid = CKvelwndCtrl::kOnMouseUp, .name = "OnMouseUp", .isProperty = false, .type = VarType::Void,
          .params = mouse},
         {.dispid = CKvelwndCtrl::kOnKeyDown, .name = "OnKeyDown", .isProperty = false, .type = VarType::Void,
          .params = {{"keycode", VarType::I2}, {"shift", VarType::I2}, {"charcode", VarType::I2}}},
         {.dispid = CKvelwndCtrl::kOnKeyUp, .name = "OnKeyUp", .isProperty = false, .type = VarType::Void,
          .params = {{"keycode", VarType::I2}, {"shift", VarType::I2}}},
         {.dispid = CKvelwndCtrl::kOnDblClick, .name = "OnDblClick", .isProperty = false, .type = VarType::Void,
          .params = {}}});
    return info;
}

namespace {

// The four arrow keys have consecutive codes, left, up, right, down, so one range test covers
// them.
bool IsNavigationKey(WPARAM key) { return key == VK_TAB || (key >= VK_LEFT && key <= VK_DOWN); }

}  // namespace

CKvelwndCtrl::CKvelwndCtrl() : events_(KvelwndIdentityRecord().eventsIid) {}

CKvelwndCtrl::~CKvelwndCtrl() {
    // WM_DESTROY reaches WindowProc during this call, while the members still exist. If the host's
    // window went earlier, window_ is null and nothing is destroyed twice.
    if (window_) DestroyWindow(window_);
}

ConnectionPoint* CKvelwndCtrl::FindConnectionPoint(const Guid& iid) {
    return iid == events_.Iid() ? &events_ : nullptr;
}

// ---------------------------------------------------------------- embedding

HResult CKvelwndCtrl::InPlaceActivate(void* hostWidget, const SiteRect& rect) {
    auto* host = static_cast<QWidget*>(hostWidget);
    if (host == nullptr) return kFail;
    if (window_) {
        // A repeated activation in the same host only moves the window, so its handle stays valid
        // for the host; another host gets a new window and a new handle.
        if (ToWidget(window_)->parentWidget() == host) return SetObjectRect(rect);
        InPlaceDeactivate();  // moves to another host window
    }
    const Rect r{rect.left, rect.top, rect.right, rect.bottom};
    // The window's own WM_DESTROY, also when the host's window takes it along,
    // leaves the object without a window.
    HWND created = CreateWindowEx(
        FromWidget(host), r, WS_VISIBLE,
        [this](HWND w, UINT m, WPARAM wp, LPARAM lp) { return WindowProc(w, m, wp, lp); }, kWindowName);
    // window_ is still null here, so a failed creation leaves the control inactive.
    if (!created) return kFail;
    window_ = created;
    return kOk;
}

HResult CKvelwndCtrl::InPlaceDeactivate() {
    if (window_) DestroyWindow(window_);
    // Calling this without a window is allowed and gives kOk.
    window_ = nullptr;
    return kOk;
}

HResult CKvelwndCtrl::SetObjectRect(const SiteRect& rect) {
    if (!window_) return kFail;
    return MoveWindow(window_, Rect{rect.left, rect.top, rect.right, rect.bottom}, true) ? kOk : kFail;
}

void* CKvelwndCtrl::ControlWidget() const { return window_ ? ToWidget(window_) : nullptr; }

HResult CKvelwndCtrl::DoVerb(int32_t verb, void* parentWidget) {
    switch (verb) {
    case kVerbProperties: {
        // The frame with the control's one page; it returns when closed.
        Ref<CKvelwndCtrl> keep(this);
        // Works without a window, unlike the show verbs. keep holds the control while the frame is
        // open, even if the host releases it meanwhile.
        ShowPropertyPageOf(KvelwndIdentityRecord(), parentWidget);
        return kOk;
    }
    case kVerbPrimary:
    case kVerbShow:
    case kVerbInPlaceActivate:
        // These verbs show an existing window but do not create one; InPlaceActivate has to come
        // first.
        if (!window_) return kFail;
        ShowWindow(window_, true);
        return kOk;
    default:
        return kNotImpl;
    }
}

// ---------------------------------------------------------------- dispatch

HResult CKvelwndCtrl::Call(const MemberInfo& member, bool put, const std::vector<Variant>&, Variant& result) {
    // The property is read-only: an attempt to set it gets the same answer as an unknown member.
    if (member.dispid != kDispidHwnd || put) return kMemberNotFound;
    result = Variant::I8(static_cast<int64_t>(reinterpret_cast<std::intptr_t>(window_)));
    return kOk;
}

// ---------------------------------------------------------------- window

int16_t CKvelwndCtrl::ShiftState() {
    // GetKeyState is negative while a key is down. Shift and Alt together give 1 | 4 = 5.
    int16_t shift = 0;
    if (GetKeyState(VK_SHIFT) < 0) shift |= 1;
    if (GetKeyState(VK_CONTROL) < 0) shift |= 2;
    if (GetKeyState(VK_MENU) < 0) shift |= 4;
    return shift;
}

void CKvelwndCtrl::Fire(int32_t event, std::vector<Variant> args) {
    // A host that lets go of the control inside its handler frees it only afterwards.
    Ref<CKvelwndCtrl> keep(this);
    events_.Fire(event, args);
}

bool CKvelwndCtrl::PreTranslateMessage(UINT message, WPARAM wParam, LPARAM) {
    // Everything but key-down and key-up of Tab and the arrows is left to WindowProc.
    if ((message != WM_KEYDOWN && message != WM_KEYUP) || !IsNavigationKey(wParam)) return false;
    const auto key = int16_t(wParam);
    // These keys yield no character, so the character code is a fixed 0.
    if (message == WM_KEYDOWN)
        Fire(kOnKeyDown, {Variant::I2(key), Variant::I2(ShiftState()), Variant::I2(0)});
    else
        Fire(kOnKeyUp, {Variant::I2(key), Variant::I2(ShiftState())});
    return true;
}

LRESULT CKvelwndCtrl::WindowProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    // Messages pass the pre-translation before they are dispatched.
    if (PreTranslateMessage(m, wp, lp)) return 0;
    // Tab and the arrow keys do not get this far, so they receive neither the default handling nor
    // a second event.
    switch (m) {
    case WM_PAINT:
        OnDraw(w);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
        // The default handling has to come before the event. The handler may release the control,
        // and once Fire has returned the object can be gone, so nothing after it may use the
        // window or a member. The cases below keep the same order.
        DefWindowProc(w, m, wp, lp);
        // Button 1 is the left one, 2 the right one.
        OnMouse(kOnMouseDown, m == WM_LBUTTONDOWN ? 1 : 2, lp);
        return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
        DefWindowProc(w, m, wp, lp);
        OnMouse(kOnMouseUp, m == WM_LBUTTONUP ? 1 : 2, lp);
        return 0;
    case WM_LBUTTONDBLCLK:
        DefWindowProc(w, m, wp, lp);
        // In Windows this message replaces the second button-down, so a double click arrives as
        // OnMouseDown, OnMouseUp, OnDblClick, OnMouseUp.
        Fire(kOnDblClick, {});
        return 0;
    case WM_KEYDOWN:
        DefWindowProc(w, m, wp, lp);
        OnKeyDown(int(wp), lp);
        return 0;
    case WM_KEYUP:
        DefWindowProc(w, m, wp, lp);
        Fire(kOnKeyUp, {Variant::I2(int16_t(wp)), Variant::I2(ShiftState())});
        return 0;
    case WM_DESTROY:
        // Clears the handle also when the host's window takes this one along; hWnd then reads 0
        // and a later activation creates a new window.
        window_ = nullptr;
        break;
    default:
        break;
    }
    return DefWindowProc(w, m, wp, lp);
}

void CKvelwndCtrl::OnDraw(HWND w) {
    PaintStruct ps;
    // Only the part that needs repainting is filled. EndPaint follows even without a drawing
    // context, to close what BeginPaint opened.
    if (platform::gdi::Dc* dc = BeginPaint(w, ps)) dc->FillSolidRect(ps.rcPaint, platform::gdi::Rgb(255, 255, 255));
    EndPaint(w, ps);
}

void CKvelwndCtrl::OnMouse(int32_t event, int16_t button, LPARAM lp) {
    // The position is unpacked from lp into separate x and y, in the order the event's type
    // information declares.
    Fire(event, {Variant::I2(button), Variant::I2(ShiftState()), Variant::I4(XFromLParam(lp)),
                 Variant::I4(YFromLParam(lp))});
}

void CKvelwndCtrl::OnKeyDown(int key, LPARAM flags) {
    // Read once, so the state that decides about the character is the same one the event reports.
    const int16_t shift = ShiftState();
    int16_t charCode = 0;
    // Only a plain key yields its character; Ctrl, Alt and the editing keys give none.
    if ((shift & (2 | 4)) == 0 && key != VK_BACK && key != VK_TAB && key != VK_RETURN && key != VK_ESCAPE) {
        // Bits 16 to 23 of the message's flags hold the scan code: 0x001E0001 gives 0x1E, 30.
        const int scanCode = int((flags >> 16) & 0xFF);
        // A result of 0 means no character and leaves charCode at 0. Otherwise only the low byte
        // is kept: 0x0161 would give 0x61, 97.
        if (const int ch = ToAscii(key, scanCode)) charCode = int16_t(ch & 0xFF);
    }
    // The event fires for keys without a character too; the host then tells them apart by the key
    // code.
    Fire(kOnKeyDown, {Variant::I2(int16_t(key)), Variant::I2(shift), Variant::I2(charCode)});
}
