// The tab-strip control object: a control a host activates in its window, with
// the _DTavraTabs members, the events TabClick, TabDblClick and MouseUp, the
// tab-strip engine, the kept error text and the event queue. Mouse presses
// select the tab under the point and then fire their event; mouse messages that
// arrive while an event is being fired wait in the queue until the host's
// handler has returned.
//
// Members that change the strip or scroll it draw in the control's window.
// While the control is not active (before its first activation, or after the
// host deactivated it) they measure on an off-screen device and lay the strip
// out in the control's extent: the size of its last site, or before the first
// one a strip wide enough for every tab (so that nothing scrolls before the
// host has given a width); the window paints the whole strip when it is made.
// When the host's widget goes
// away while the control is active, the control drops its window: until it is
// activated again, those members do nothing, keep the text
// "<member>: нет окна элемента" and give their neutral result. Reading the tabs
// never needs a window.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "controls/tabs/ControlError.h"
#include "controls/tabs/TabStrip.h"
#include "controls/tabs/TavraTabsDispatch.h"
#include "controls/tavra/document/EventQueue.h"
#include "platform/com/Control.h"
#include "platform/wnd/Window.h"

class CTavraTabsCtrl : public platform::com::ControlObject, private EventQueueWindow {
public:
    using HResult = platform::com::HResult;
    using HWND = platform::wnd::HWND;

    CTavraTabsCtrl();
    // Destroys the window; queued mouse messages go undelivered.
    ~CTavraTabsCtrl() override;

    const platform::com::TypeInfo& GetTypeInfo() const override { return TavraTabsTypeInfo(); }
    const platform::com::TypeInfo* DefaultSourceTypeInfo() const override { return &TavraTabsEventsTypeInfo(); }
    platform::com::ConnectionPoint* FindConnectionPoint(const platform::com::Guid& iid) override;

    // The window is named "TavraTabs" (its widget's object name).
    HResult InPlaceActivate(void* hostWidget, const platform::com::SiteRect& rect) override;
    HResult InPlaceDeactivate() override;
    HResult SetObjectRect(const platform::com::SiteRect& rect) override;
    void* ControlWidget() const override;
    // kVerbProperties opens the property frame with the control's one page,
    // modal over parentWidget (or the control's window) until it is closed.
    HResult DoVerb(int32_t verb, void* parentWidget) override;

    // For the control's own tests.
    HWND Window() const { return window_; }
    CTabStrip& Strip() { return strip_; }
    const CControlError& Error() const { return error_; }
    CEventQueue& Queue() { return queue_; }
    bool IsModified() const { return modified_; }
    // True after the host's widget took the window with it.
    bool WindowLost() const { return windowLost_; }

    // The extent before the first site.
    static constexpr int kDefaultWidth = 0x7FFF;
    static constexpr int kDefaultHeight = 20;

protected:
    HResult Call(const platform::com::MemberInfo& member, bool put, const std::vector<platform::com::Variant>& args,
                 platform::com::Variant& result) override;

private:
    platform::wnd::LRESULT WindowProc(HWND w, platform::wnd::UINT m, platform::wnd::WPARAM wp,
                                      platform::wnd::LPARAM lp);
    platform::wnd::LRESULT OnMessage(HWND w, platform::wnd::UINT m, platform::wnd::WPARAM wp,
                                     platform::wnd::LPARAM lp);
    std::intptr_t SendMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override;
    void OnPaint();
    // Selects at the point, then fires the event of the message.
    void OnButtonDown(platform::wnd::UINT m, platform::wnd::WPARAM wp, platform::wnd::LPARAM lp);
    void OnButtonUp(platform::wnd::UINT m, platform::wnd::WPARAM wp, platform::wnd::LPARAM lp);

    // Runs f with the window's context and client rectangle (or the off-screen
    // ones while not active); false, with the member's error text, when the
    // window was lost.
    template <class F>
    bool WithStrip(const char* member, F&& f);
    // Every event fires inside the queue's lock.
    void Fire(int32_t event, std::vector<platform::com::Variant> args);

    CControlError error_;
    CTabStrip strip_{error_};
    CEventQueue queue_;
    platform::com::ConnectionPoint events_;
    HWND window_ = nullptr;
    std::unique_ptr<platform::gdi::Dc> offscreen_;
    int extentWidth_ = kDefaultWidth;
    int extentHeight_ = kDefaultHeight;
    bool modified_ = false;
    bool destroying_ = false;
    bool deactivating_ = false;  // the window goes at our own request
    bool windowLost_ = false;
};
