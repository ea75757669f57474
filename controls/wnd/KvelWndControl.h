// The window-host control of the ATL kind: a white area with a sunken client
// edge in the host's window that reports every mouse-wheel message it gets as
// the event Universal and keeps the wheel to itself. The widget is the window
// with its edge; the white client area is a window inside it. The stock
// property HWND gives the handle of that client window in the process's one
// window layer (platform/wnd): what the host draws into, subclasses or hands to
// the window utility libraries, as it would use a window's client area; 0 while
// the control has no window.
#pragma once

#include <QPointer>
#include <cstdint>
#include <vector>

#include "platform/com/Control.h"
#include "platform/wnd/Window.h"

class QFrame;

// IKvelWndControl: only the stock property HWND.
const platform::com::TypeInfo& KvelWndControlTypeInfo();
// _IKvelWndControlEvents: the event Universal.
const platform::com::TypeInfo& KvelWndControlEventsTypeInfo();

class CKvelWndControl : public platform::com::ControlObject {
public:
    using HWND = platform::wnd::HWND;
    using UINT = platform::wnd::UINT;
    using WPARAM = platform::wnd::WPARAM;
    using LPARAM = platform::wnd::LPARAM;
    using LRESULT = platform::wnd::LRESULT;

    static constexpr int32_t kDispidHwnd = -515;
    static constexpr int32_t kDispidUniversal = 1;
    // Object names of the control's widget and of its client window.
    static constexpr const char* kWidgetName = "KvelWndControl";
    static constexpr const char* kClientName = "KvelWndClient";

    CKvelWndControl();
    ~CKvelWndControl() override;

    const platform::com::TypeInfo& GetTypeInfo() const override { return KvelWndControlTypeInfo(); }
    platform::com::ConnectionPoint* FindConnectionPoint(const platform::com::Guid& iid) override;
    const platform::com::TypeInfo* DefaultSourceTypeInfo() const override { return &KvelWndControlEventsTypeInfo(); }

    platform::com::HResult InPlaceActivate(void* hostWidget, const platform::com::SiteRect& rect) override;
    platform::com::HResult InPlaceDeactivate() override;
    platform::com::HResult SetObjectRect(const platform::com::SiteRect& rect) override;
    void* ControlWidget() const override;
    platform::com::HResult DoVerb(int32_t verb, void* parentWidget) override;

    // The client window; null while not active or after the host's window went.
    HWND Window() const { return window_; }

protected:
    platform::com::HResult Call(const platform::com::MemberInfo& member, bool put,
                                const std::vector<platform::com::Variant>& args,
                                platform::com::Variant& result) override;

private:
    LRESULT WindowProc(HWND w, UINT m, WPARAM wp, LPARAM lp);
    void OnCreate();
    void OnDraw(HWND w);

    platform::com::ConnectionPoint events_;
    QPointer<QFrame> frame_;
    HWND window_ = nullptr;
};
