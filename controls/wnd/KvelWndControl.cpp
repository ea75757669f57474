/*
 * Puts a framed white window into a host's widget and reports mouse-wheel messages as events.
 * InPlaceActivate builds an outer frame, which carries position and edge, and a client window
 * inside it whose messages reach WindowProc through a lambda bound to this object. Two pointers
 * hold the state: frame_ clears itself when Qt deletes the frame, window_ is cleared by
 * WM_DESTROY. SetObjectRect and DoVerb fail unless both are set, so activation has to come first.
 */
#include "controls/wnd/KvelWndControl.h"

#include <QFrame>
#include <QVBoxLayout>

#include "controls/wnd/KvelWndModule.h"
#include "platform/wnd/WindowQt.h"

using namespace platform::com;
using namespace platform::wnd;

const TypeInfo& KvelWndControlTypeInfo() {
    static const TypeInfo info(CKvelWndModule::kControlIid, "IKvelWndControl",
                               {{.dispid = CKvelWndControl::kDispidHwnd, .name = "HWND", .isProperty = true,
                                 .type = VarType::I8, .params = {}, .readOnly = true}});
    return info;
}

const TypeInfo& KvelWndControlEventsTypeInfo() {
    static const TypeInfo info(CKvelWndModule::kEventsIid, "_IKvelWndControlEvents",
                               {{.dispid = CKvelWndControl::kDispidUniversal, .name = "Universal",
                                 .isProperty = false, .type = VarType::Void, .params = {{"message", VarType::I4}}}});
    return info;
}

CKvelWndControl::CKvelWndControl() : events_(CKvelWndModule::kEventsIid) {}

// The window's procedure captures this, so the window has to go before the members do.
CKvelWndControl::~CKvelWndControl() { InPlaceDeactivate(); }

ConnectionPoint* CKvelWndControl::FindConnectionPoint(const Guid& iid) {
    return iid == events_.Iid() ? &events_ : nullptr;
}

// ---------------------------------------------------------------- embedding

HResult CKvelWndControl::InPlaceActivate(void* hostWidget, const SiteRect& rect) {
    auto* host = static_cast<QWidget*>(hostWidget);
    if (host == nullptr) return kFail;
    if (frame_) {
        // A frame whose client window is already gone is not reused, even under the same host; it
        // is torn down and rebuilt below.
        if (frame_->parentWidget() == host && window_) return SetObjectRect(rect);
        InPlaceDeactivate();  // moves to another host window
    }
    // The outer widget stands for the window with its edge; the client window
    // fills what the edge leaves.
    auto* frame = new QFrame(host);
    frame->setObjectName(kWidgetName);
    // A negative width or height counts as 0, so a reversed rectangle gives an empty frame.
    frame->setGeometry(rect.left, rect.top, std::max(0, rect.Width()), std::max(0, rect.Height()));
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Must be set before CreateWindowEx: OnCreate styles the frame through frame_, and WM_CREATE
    // can arrive before that call returns.
    frame_ = frame;
    HWND created = CreateWindowEx(
        FromWidget(frame), Rect{0, 0, std::max(0, rect.Width()), std::max(0, rect.Height())}, WS_VISIBLE,
        [this](HWND w, UINT m, WPARAM wp, LPARAM lp) { return WindowProc(w, m, wp, lp); }, kClientName);
    if (!created) {
        // Deleting the frame also resets the QPointer frame_, so a failed activation leaves the
        // control inactive.
        delete frame;
        return kFail;
    }
    window_ = created;
    layout->addWidget(ToWidget(created));
    frame->show();
    return kOk;
}

HResult CKvelWndControl::InPlaceDeactivate() {
    // The client window goes first, while its parent frame still exists. With nothing active both
    // steps do nothing and the result is still kOk.
    if (window_) DestroyWindow(window_);
    window_ = nullptr;
    delete frame_.data();
    return kOk;
}

HResult CKvelWndControl::SetObjectRect(const SiteRect& rect) {
    if (!frame_ || !window_) return kFail;
    // Only the frame is moved; its layout resizes the client window to fit inside the edge.
    frame_->setGeometry(rect.left, rect.top, std::max(0, rect.Width()), std::max(0, rect.Height()));
    return kOk;
}

void* CKvelWndControl::ControlWidget() const { return window_ ? frame_.data() : nullptr; }

HResult CKvelWndControl::DoVerb(int32_t verb, void*) {
    switch (verb) {
    case kVerbPrimary:
    case kVerbShow:
    case kVerbInPlaceActivate:
        // Showing does not activate: without a window the verb fails.
        if (!window_ || !frame_) return kFail;
        frame_->show();
        return kOk;
    default:
        return kNotImpl;
    }
}

// ---------------------------------------------------------------- dispatch

HResult CKvelWndControl::Call(const MemberInfo& member, bool put, const std::vector<Variant>&, Variant& result) {
    if (member.dispid != kDispidHwnd || put) return kMemberNotFound;
    // The handle is widened to 64 bits; a null handle reads as 0.
    result = Variant::I8(static_cast<int64_t>(reinterpret_cast<std::intptr_t>(window_)));
    return kOk;
}

// ---------------------------------------------------------------- window

LRESULT CKvelWndControl::WindowProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    switch (m) {
    case WM_CREATE:
        OnCreate();
        return 0;
    case WM_PAINT:
        OnDraw(w);
        return 0;
    case WM_MOUSEWHEEL: {
        // The pointer's screen position goes to every sink; the wheel stops here.
        Ref<CKvelWndControl> keep(this);
        // keep holds the object until the handler has returned, even if the host releases it
        // there. The position stays packed as in Windows, x in the low word and y in the high
        // word: x 300, y 200 gives 200 * 65536 + 300 = 13107500.
        events_.Fire(kDispidUniversal, {Variant::I4(static_cast<int32_t>(lp))});
        return 0;
    }
    case WM_DESTROY:
        // Also reached when the host's window takes this one along, so no stale handle is reported
        // or destroyed again.
        window_ = nullptr;
        break;
    default:
        break;
    }
    return DefWindowProc(w, m, wp, lp);
}

void CKvelWndControl::OnCreate() {
    // The window's only extended style is the sunken client edge.
    if (frame_) frame_->setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
}

void CKvelWndControl::OnDraw(HWND w) {
    PaintStruct ps;
    platform::gdi::Dc* dc = BeginPaint(w, ps);
    Rect bounds;
    if (dc && GetClientRect(w, bounds) && !bounds.IsEmpty()) {
        // An opaque fill in the background colour white, the previous colour restored.
        const platform::gdi::ColorRef previous = dc->SetBkColor(platform::gdi::Rgb(255, 255, 255));
        dc->FillOpaque(bounds);
        dc->SetBkColor(previous);
    }
    // Pairs with BeginPaint even when there was nothing to fill.
    EndPaint(w, ps);
}
