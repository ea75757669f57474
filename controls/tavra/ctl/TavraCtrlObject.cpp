#include "controls/tavra/ctl/TavraCtrlObject.h"

#include <QCoreApplication>
#include <QWidget>
#include <cstdint>

#include "controls/tavra/com/TavraIdentity.h"
#include "platform/com/PropertyFrame.h"
#include "platform/wnd/WindowQt.h"

using namespace platform::com;
using platform::gdi::Rect;

TavraCtrlObject::TavraCtrlObject()
    : events_(TavraEventsTypeInfo().Iid()),
      // The print dialog belongs to the control's window while it has one.
      printDialog_(std::make_unique<CSystemPrintDialog>([this] { return ControlWidget(); })),
      dispatch_(ctrl_.Document(), *this, *this) {
    ctrl_.SetEvents(this);
}

TavraCtrlObject::~TavraCtrlObject() {
    // Nothing reaches the sinks while the control goes.
    ctrl_.SetEvents(nullptr);
}

ConnectionPoint* TavraCtrlObject::FindConnectionPoint(const Guid& iid) {
    return iid == events_.Iid() ? &events_ : nullptr;
}

HResult TavraCtrlObject::Call(const MemberInfo& member, bool put, const std::vector<Variant>& args, Variant& result) {
    return dispatch_.Call(member, put, args, result);
}

void TavraCtrlObject::OnBadArgument(const MemberInfo& member, int index) { dispatch_.BadArgument(member, index); }

// ---------------------------------------------------------------- embedding

HResult TavraCtrlObject::InPlaceActivate(void* hostWidget, const SiteRect& rect) {
    auto* host = static_cast<QWidget*>(hostWidget);
    if (host == nullptr) return kFail;
    if (QWidget* own = static_cast<QWidget*>(ControlWidget())) {
        if (own->parentWidget() == host) return SetObjectRect(rect);
        ctrl_.DestroyWindow();  // another host: the window moves there
    }
    ctrl_.SetExtent(rect.Width(), rect.Height());
    const Rect r{rect.left, rect.top, rect.right, rect.bottom};
    return ctrl_.Create(platform::wnd::FromWidget(host), r) ? kOk : kFail;
}

HResult TavraCtrlObject::InPlaceDeactivate() {
    // The editor's window goes with the control's; editing ends without an event.
    ctrl_.DestroyWindow();
    return kOk;
}

HResult TavraCtrlObject::SetObjectRect(const SiteRect& rect) {
    if (!ctrl_.Window()) return kFail;
    ctrl_.SetExtent(rect.Width(), rect.Height());
    return platform::wnd::MoveWindow(ctrl_.Window(), Rect{rect.left, rect.top, rect.right, rect.bottom}, true)
               ? kOk
               : kFail;
}

void* TavraCtrlObject::ControlWidget() const {
    return ctrl_.Window() ? platform::wnd::ToWidget(ctrl_.Window()) : nullptr;
}

HResult TavraCtrlObject::DoVerb(int32_t verb, void* parentWidget) {
    switch (verb) {
    case kVerbProperties: {
        // The one property page, in the frame, modal over the host's widget.
        ShowPropertyPageOf(TavraIdentityRecord(), parentWidget ? parentWidget : ControlWidget());
        return kOk;
    }
    case kVerbPrimary:
    case kVerbShow:
    case kVerbInPlaceActivate:
        if (!ctrl_.Window()) return kFail;
        platform::wnd::ShowWindow(ctrl_.Window(), true);
        return kOk;
    default:
        return kNotImpl;
    }
}

// ---------------------------------------------------------------- the members' window services

Rect TavraCtrlObject::MapToWindow(int32_t window, const Rect& client) {
    QWidget* own = static_cast<QWidget*>(ControlWidget());
    if (!own) return client;  // no window: the client area stands at every origin
    const QPoint topLeft(client.left, client.top);
    QPoint mapped;
    if (window == 0) {
        mapped = own->mapToGlobal(topLeft);
    } else if (QWidget* target = platform::wnd::ToWidget(
                   reinterpret_cast<platform::wnd::HWND>(std::uintptr_t(uint32_t(window))))) {
        // A window handle of the window layer, which the host shares: any window.
        mapped = target->mapFromGlobal(own->mapToGlobal(topLeft));
    } else {
        return client;  // not a window: the points stay as they are
    }
    const int dx = mapped.x() - client.left, dy = mapped.y() - client.top;
    return Rect{client.left + dx, client.top + dy, client.right + dx, client.bottom + dy};
}

void TavraCtrlObject::ViewBarcodeReplacement(bool replace, const std::string& text) {
    CDcFontTable& fonts = ctrl_.ScreenPainter().FontTable();
    fonts.SetReplace(replace);
    fonts.SetReplaceText(text.c_str());
}

bool TavraCtrlObject::PreviousFocus(std::string& identifier) {
    identifier = ctrl_.FocusPrevId();
    return ctrl_.IsFocusPrevId() != 0;
}

// ---------------------------------------------------------------- events

void TavraCtrlObject::FireFocusDone(const std::string& text, int16_t key, int16_t shift) {
    ctrl_.Fire([&](CTavraEvents& e) { e.OnFocusDone(text, key, shift); });
}

void TavraCtrlObject::FireFocusMove(int16_t button, int16_t shift, int32_t x, int32_t y) {
    ctrl_.Fire([&](CTavraEvents& e) { e.OnFocusMove(button, shift, x, y); });
}

void TavraCtrlObject::Deliver(int32_t dispid, const std::vector<Variant>& args) {
    // A host may let the control go inside its handler (closing the form that
    // holds it): the control outlives the handler and the window message that
    // fired the event, and goes when the host's event loop runs again.
    AddRef();
    events_.Fire(dispid, args);
    const long others = AddRef() - 2;
    Release();
    if (others > 0 || !QCoreApplication::instance()) {
        Release();
        return;
    }
    QMetaObject::invokeMethod(QCoreApplication::instance(), [this] { Release(); }, Qt::QueuedConnection);
}

void TavraCtrlObject::OnFocusDone(const std::string& text, int16_t keyCode, int16_t shift) {
    Deliver(CTavraCtrl::kOnFocusDone, {Variant::Text(text), Variant::I2(keyCode), Variant::I2(shift)});
}

void TavraCtrlObject::OnFocusMove(int16_t button, int16_t shift, int32_t x, int32_t y) {
    Deliver(CTavraCtrl::kOnFocusMove, {Variant::I2(button), Variant::I2(shift), Variant::I4(x), Variant::I4(y)});
}

void TavraCtrlObject::OnKeyDown(int16_t keyCode, int16_t shift, int16_t charCode) {
    Deliver(CTavraCtrl::kOnKeyDown, {Variant::I2(keyCode), Variant::I2(shift), Variant::I2(charCode)});
}

void TavraCtrlObject::OnOutMouseWheel(int32_t wParam, int32_t lParam) {
    Deliver(CTavraCtrl::kOnOutMouseWheel, {Variant::I4(wParam), Variant::I4(lParam)});
}

void TavraCtrlObject::OnMouseMove() { Deliver(CTavraCtrl::kOnMouseMove, {}); }

void TavraCtrlObject::DblClick() { Deliver(CTavraCtrl::kDblClick, {}); }

void TavraCtrlObject::MouseUp(int16_t button, int16_t shift, int32_t x, int32_t y) {
    Deliver(CTavraCtrl::kMouseUp, {Variant::I2(button), Variant::I2(shift), Variant::I4(x), Variant::I4(y)});
}
