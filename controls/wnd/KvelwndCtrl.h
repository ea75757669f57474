// The window-host control of the MFC kind: a plain white child window in the
// host's window whose mouse and key input comes back to the host as events.
// The host reads the window through the stock property hWnd: the handle of the
// control's window in the process's one window layer (platform/wnd), which the
// host and the window utility libraries use as it is (to draw into the window,
// subclass it or attach an error list or menus to it); 0 while the control has
// no window.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/com/Control.h"
#include "platform/wnd/Window.h"

// _DKvelwnd: only the stock property hWnd.
const platform::com::TypeInfo& KvelwndTypeInfo();
// _DKvelwndEvents: the events a host's sink receives.
const platform::com::TypeInfo& KvelwndEventsTypeInfo();

class CKvelwndCtrl : public platform::com::ControlObject {
public:
    using HWND = platform::wnd::HWND;
    using UINT = platform::wnd::UINT;
    using WPARAM = platform::wnd::WPARAM;
    using LPARAM = platform::wnd::LPARAM;
    using LRESULT = platform::wnd::LRESULT;

    static constexpr int32_t kDispidHwnd = -515;
    enum EventId : int32_t { kOnMouseDown = 1, kOnMouseUp = 2, kOnKeyDown = 3, kOnKeyUp = 4, kOnDblClick = 5 };
    // The window's object name.
    static constexpr const char* kWindowName = "KvelwndCtrl";

    CKvelwndCtrl();
    ~CKvelwndCtrl() override;

    const platform::com::TypeInfo& GetTypeInfo() const override { return KvelwndTypeInfo(); }
    platform::com::ConnectionPoint* FindConnectionPoint(const platform::com::Guid& iid) override;
    const platform::com::TypeInfo* DefaultSourceTypeInfo() const override { return &KvelwndEventsTypeInfo(); }

    platform::com::HResult InPlaceActivate(void* hostWidget, const platform::com::SiteRect& rect) override;
    platform::com::HResult InPlaceDeactivate() override;
    platform::com::HResult SetObjectRect(const platform::com::SiteRect& rect) override;
    void* ControlWidget() const override;
    platform::com::HResult DoVerb(int32_t verb, void* parentWidget) override;

    // The control's window; null while not active or after the host's window went.
    HWND Window() const { return window_; }
    // The pre-translation of a message before it is dispatched: Tab and the
    // arrow keys fire their key event here and go no further, so the container
    // does not move the focus with them. True when the message was handled.
    bool PreTranslateMessage(UINT message, WPARAM wParam, LPARAM lParam);

protected:
    platform::com::HResult Call(const platform::com::MemberInfo& member, bool put,
                                const std::vector<platform::com::Variant>& args,
                                platform::com::Variant& result) override;

private:
    LRESULT WindowProc(HWND w, UINT m, WPARAM wp, LPARAM lp);
    void OnDraw(HWND w);
    void OnMouse(int32_t event, int16_t button, LPARAM lp);
    void OnKeyDown(int key, LPARAM flags);
    void Fire(int32_t event, std::vector<platform::com::Variant> args);
    // 1 Shift, 2 Ctrl, 4 Alt, as held when the message arrived.
    static int16_t ShiftState();

    platform::com::ConnectionPoint events_;
    HWND window_ = nullptr;
};
