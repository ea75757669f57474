/*
 * Puts the tab strip into a host's window and turns messages and host calls into work on it.
 * Window messages enter through WindowProc, pass the event queue and reach OnMessage, which
 * paints, or handles a mouse button and fires its event. Host calls enter through Call, which
 * changes the strip through WithStrip and reads tab values from it directly. Both paths depend on
 * window_ and windowLost_, which activation, deactivation and WM_DESTROY keep in step.
 */
#include "controls/tabs/TavraTabsCtrl.h"

#include <QWidget>

#include <algorithm>

#include "controls/tabs/TavraTabsIdentity.h"
#include "platform/com/PropertyFrame.h"
#include "platform/text/Cp1251Literal.h"
#include "platform/wnd/WindowQt.h"

using namespace platform::wnd;
using namespace platform::com;
using namespace platform::text::literals;
using namespace tavra_tabs;

namespace {

Rect ToRect(const SiteRect& r) { return Rect{r.left, r.top, r.right, r.bottom}; }

// The Shift argument of the mouse events: 1 Shift, 2 Ctrl, from the keys the
// message carried when it arrived (a queued message keeps them).
int16_t ShiftOf(WPARAM wp) {
    // Shift and Ctrl held together give 1 | 2 = 3.
    int16_t shift = 0;
    if (wp & MK_SHIFT) shift |= 1;
    if (wp & MK_CONTROL) shift |= 2;
    return shift;
}

// A value that was never set reads as empty text, so a host sees no difference between the two.
std::string TextOf(const std::optional<std::string>& v) { return v.value_or(std::string()); }

}  // namespace

CTavraTabsCtrl::CTavraTabsCtrl() : events_(TavraTabsEventsTypeInfo().Iid()) {}

CTavraTabsCtrl::~CTavraTabsCtrl() {
    // Set before the window goes, because WM_DESTROY still comes through WindowProc: a Ref taken
    // there on an object already being destroyed could destroy it a second time when released.
    destroying_ = true;
    InPlaceDeactivate();
}

ConnectionPoint* CTavraTabsCtrl::FindConnectionPoint(const Guid& iid) {
    return iid == events_.Iid() ? &events_ : nullptr;
}

// ---------------------------------------------------------------- embedding

HResult CTavraTabsCtrl::InPlaceActivate(void* hostWidget, const SiteRect& rect) {
    if (!hostWidget) return kFail;
    auto* host = static_cast<QWidget*>(hostWidget);
    // Activating again under the same host widget is just a move. Under another widget the old
    // window is destroyed and a new one is made.
    if (window_) {
        if (ToWidget(GetParent(window_)) == host) return SetObjectRect(rect);
        InPlaceDeactivate();
    }
    const HWND parent = FromWidget(host);
    // A site of zero width or height counts as 1, so the off-screen layout keeps a non-empty
    // rectangle.
    extentWidth_ = std::max(1, rect.Width());
    extentHeight_ = std::max(1, rect.Height());
    windowLost_ = false;
    window_ = CreateWindowEx(
        parent, ToRect(rect), WS_VISIBLE, [this](HWND w, UINT m, WPARAM wp, LPARAM lp) { return WindowProc(w, m, wp, lp); },
        "TavraTabs");
    return window_ ? kOk : kFail;
}

HResult CTavraTabsCtrl::InPlaceDeactivate() {
    if (window_) {
        // Tells the WM_DESTROY handler that this loss was asked for, so windowLost_ stays false
        // and later calls go on off-screen.
        deactivating_ = true;
        DestroyWindow(window_);
        deactivating_ = false;
    }
    window_ = nullptr;
    // Deactivating also ends the lost state: after the host's widget has taken the window away,
    // this call brings the off-screen layout back.
    windowLost_ = false;
    return kOk;
}

HResult CTavraTabsCtrl::SetObjectRect(const SiteRect& rect) {
    if (!window_) return kFail;
    // The extent is stored after the move has succeeded, so a refused move keeps the last size
    // that was in force.
    if (!MoveWindow(window_, ToRect(rect), true)) return kFail;
    extentWidth_ = std::max(1, rect.Width());
    extentHeight_ = std::max(1, rect.Height());
    return kOk;
}

void* CTavraTabsCtrl::ControlWidget() const { return window_ ? ToWidget(window_) : nullptr; }

HResult CTavraTabsCtrl::DoVerb(int32_t verb, void* parentWidget) {
    switch (verb) {
    case kVerbProperties: {
        // The one property page in the frame, modal over the host's widget.
        ShowPropertyPageOf(TavraTabsIdentityRecord(), parentWidget ? parentWidget : ControlWidget());
        return kOk;
    }
    // These verbs show a window that exists; they do not activate the control, and fail until
    // InPlaceActivate has made one.
    case kVerbPrimary:
    case kVerbShow:
    case kVerbInPlaceActivate:
        if (!window_) return kFail;
        ShowWindow(window_, true);
        return kOk;
    default:
        return kNotImpl;
    }
}

// ---------------------------------------------------------------- window

LRESULT CTavraTabsCtrl::WindowProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    // A host may release the object from an event handler: it lives until the
    // message is handled.
    Ref<CTavraTabsCtrl> keep;
    if (!destroying_) keep = Ref<CTavraTabsCtrl>(this);
    return queue_.Route(m, wp, lp, [&](UINT message, WPARAM wParam, LPARAM lParam) {
        return OnMessage(w, message, wParam, lParam);
    });
}

std::intptr_t CTavraTabsCtrl::SendMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
    // Fire hands this object to the queue, which can send through here; without a window nothing
    // is sent and the answer is 0.
    return window_ ? platform::wnd::SendMessage(window_, message, wParam, lParam) : 0;
}

LRESULT CTavraTabsCtrl::OnMessage(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (!window_ && m == WM_CREATE) window_ = w;  // before CreateWindowEx returns
    switch (m) {
    case WM_DESTROY:
        // The host's widget may go first: the object stays, without a window.
        if (!deactivating_ && !destroying_) windowLost_ = true;
        // Cleared on both kinds of loss, so that no later call draws on a destroyed window.
        window_ = nullptr;
        break;
    case WM_PAINT:
        OnPaint();
        return 0;
    case WM_SIZE:
        // The strip is laid out against the client width, so a new size makes the whole area stale
        // and not just the uncovered part.
        InvalidateRect(w, nullptr, false);
        break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        OnButtonDown(m, wp, lp);
        return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
        OnButtonUp(m, wp, lp);
        return 0;
    default:
        break;
    }
    return DefWindowProc(w, m, wp, lp);
}

void CTavraTabsCtrl::OnPaint() {
    PaintStruct ps;
    if (platform::gdi::Dc* dc = BeginPaint(window_, ps)) {
        Rect client;
        GetClientRect(window_, client);
        strip_.PaintFrom(*dc, client, strip_.FirstVisible());
    }
    EndPaint(window_, ps);
}

void CTavraTabsCtrl::OnButtonDown(UINT m, WPARAM wp, LPARAM lp) {
    const int x = XFromLParam(lp), y = YFromLParam(lp);
    // Selecting comes first so that a handler reading SiIndex gets the tab just pressed.
    WithStrip("", [&](platform::gdi::Dc& dc, const Rect& client) { strip_.SelectAtPoint(dc, client, x, y); });
    if (m == WM_LBUTTONDBLCLK) {
        Fire(kTabDblClick, {});
        return;
    }
    const int16_t button = m == WM_LBUTTONDOWN ? 1 : 2;
    Fire(kTabClick, {Variant::I2(button), Variant::I2(ShiftOf(wp)), Variant::I4(x), Variant::I4(y)});
}

void CTavraTabsCtrl::OnButtonUp(UINT m, WPARAM wp, LPARAM lp) {
    const int16_t button = m == WM_LBUTTONUP ? 1 : 2;
    Fire(kMouseUp, {Variant::I2(button), Variant::I2(ShiftOf(wp)), Variant::I4(XFromLParam(lp)),
                    Variant::I4(YFromLParam(lp))});
}

void CTavraTabsCtrl::Fire(int32_t event, std::vector<Variant> args) {
    queue_.Lock();
    events_.Fire(event, args);
    // window_ is read after the handler has run, since the handler may have closed the window; the
    // queue then gets null instead of a target.
    queue_.Unlock(window_ ? this : nullptr);
}

template <class F>
bool CTavraTabsCtrl::WithStrip(const char* member, F&& f) {
    if (window_) {
        // If a window exists but gives no context, f does not run and the call ends in the error
        // below.
        if (platform::gdi::Dc* dc = GetDC(window_)) {
            Rect client;
            GetClientRect(window_, client);
            f(*dc, client);
            ReleaseDC(window_, dc);
            return true;
        }
    } else if (!windowLost_) {
        // Only measured on: what is drawn there is never shown, as the window
        // paints the whole strip when it is made.
        if (!offscreen_) offscreen_ = platform::gdi::Dc::CreateImage(1, 1, ScreenDpi(), ScreenDpi());
        // The layout goes by this rectangle, not by the one-pixel image: before the first site it
        // is 32767 wide and 20 high.
        f(*offscreen_, Rect{0, 0, extentWidth_, extentHeight_});
        return true;
    }
    error_.Clear();
    error_.Set(std::string(member) + ": нет окна элемента"_cp, false);
    return false;
}

// ---------------------------------------------------------------- members

HResult CTavraTabsCtrl::Call(const MemberInfo& member, bool put, const std::vector<Variant>& args, Variant& result) {
    using Values = CTabStrip::Values;
    using Dc = platform::gdi::Dc;
    const int32_t id = member.dispid;
    // TabKey to TabHlight are numbered 13 to 17 without a gap and take the tab index first. A new
    // member numbered inside that range would be treated as indexed too.
    const bool indexed = id >= kTabKey && id <= kTabHlight;
    const int32_t index = indexed ? args[0].num : 0;

    if (put) {
        // The new value comes last: setting TabKey of tab 3 gives the arguments {3, value}, while
        // setting SiKey gives {value}.
        const Variant& value = args.back();
        // One field at most is filled below, so the tab's other values stay as they are.
        Values values;
        switch (id) {
        case kSiKey: case kTabKey: values.key = FromBstr(value.str); break;
        case kSiCaption: case kTabCaption: values.caption = FromBstr(value.str); break;
        case kSiTag: case kTabTag: values.tag = FromBstr(value.str); break;
        case kSiTip: case kTabTip: values.tip = FromBstr(value.str); break;
        case kSiHlight: case kTabHlight: values.highlight = value.num != 0; break;
        case kVersion: return kOk;  // accepted, changes nothing
        case kSiIndex: break;
        default: return kMemberNotFound;
        }
        WithStrip(member.name, [&](Dc& dc, const Rect& client) {
            if (id == kSiIndex) strip_.SetCurrentIndex(dc, client, value.num);
            else if (indexed) strip_.SetAt(dc, client, index, values);
            else strip_.SetCurrent(dc, client, values);
        });
        modified_ = true;
        // The answer is kOk even when the strip refused the index; such a failure shows in the
        // error holder, not in the result code.
        return kOk;
    }

    switch (id) {
    case kTabsCount:
        result = Variant::I4(strip_.Count());
        return kOk;
    case kVersion:
        result = Variant::Text(kVersionText);
        return kOk;
    case kSiIndex:
        result = Variant::I4(strip_.GetCurrentIndex());
        return kOk;
    case kScroll:
        WithStrip(member.name, [&](Dc& dc, const Rect& client) { strip_.Scroll(dc, client, int16_t(args[0].num)); });
        return kOk;
    case kTabsAdd: {
        // The mask in the last argument decides which of the five values count: 0x18 (0x08 + 0x10)
        // takes the caption and the key and ignores the tag, tip and highlight passed with them.
        const Values values = CTabStrip::FromMask(int16_t(args[6].num), FromBstr(args[1].str), FromBstr(args[2].str),
                                                  FromBstr(args[3].str), FromBstr(args[4].str), args[5].num != 0);
        // Stays 0 when f does not run, the same answer the strip gives for a refused insert.
        int32_t added = 0;
        WithStrip(member.name,
                  [&](Dc& dc, const Rect& client) { added = strip_.Add(dc, client, args[0].num, values); });
        result = Variant::I4(added);
        return kOk;
    }
    case kTabsRemove:
        WithStrip(member.name, [&](Dc& dc, const Rect& client) { strip_.Remove(dc, client, args[0].num); });
        return kOk;
    case kRemoveAll:
        WithStrip(member.name, [&](Dc& dc, const Rect& client) { strip_.RemoveAll(dc, client); });
        return kOk;
    default:
        break;
    }

    // The values of the current tab or of the tab at the index; "" or FALSE
    // after an error.
    const CTabItem* tab = indexed ? strip_.GetAt(index) : strip_.GetCurrent();
    // Both members of a pair share a case, because the tab has already been chosen by index or as
    // the current one.
    switch (id) {
    case kSiKey: case kTabKey: result = Variant::Text(tab ? TextOf(tab->key) : ""); break;
    case kSiCaption: case kTabCaption: result = Variant::Text(tab ? TextOf(tab->caption) : ""); break;
    case kSiTag: case kTabTag: result = Variant::Text(tab ? TextOf(tab->tag) : ""); break;
    case kSiTip: case kTabTip: result = Variant::Text(tab ? TextOf(tab->tip) : ""); break;
    case kSiHlight: case kTabHlight: result = Variant::Bool(tab && tab->highlight != 0); break;
    default: return kMemberNotFound;
    }
    return kOk;
}
