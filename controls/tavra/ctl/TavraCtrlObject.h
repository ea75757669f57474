// The control as the module's factory makes it: the windowed control (its
// window, editor, scroll bars, event queue and document) behind the dispatch
// interface _DTavra and the event interface _DTavraEvents, embedded by a host
// in place in one of its widgets.
//
// A host may call every member before it activates the control and after it
// has deactivated it: the control then works on an off-screen device of its
// extent (the size of the last site, 800 by 600 pixels at first), see
// CTavraCtrl. When the host destroys its widget first, the control drops its
// window and stays safe to call, but the members that need the window give
// their neutral result and the text "<member>: нет окна элемента" until the
// host activates it again. ControlWidget() gives the control's widget (a
// QWidget*). GetFocusRect's window argument is a window handle of the window
// layer, which the host shares (any window; 0: the screen), or names the
// control's widget or one of its ancestors by the low 32 bits of the widget's
// address.
// A host's event handler may release the control: it stays alive until the
// host's event loop runs again.
#pragma once

#include <memory>
#include <string>

#include "controls/tavra/ctl/SystemPrintDialog.h"
#include "controls/tavra/ctl/TavraCtrl.h"
#include "controls/tavra/com/TavraDispatch.h"
#include "platform/com/Control.h"

class TavraCtrlObject : public platform::com::ControlObject,
                        private TavraControlPort,
                        private TavraEventSink,
                        private CTavraEvents {
public:
    TavraCtrlObject();
    ~TavraCtrlObject() override;

    const platform::com::TypeInfo& GetTypeInfo() const override { return TavraTypeInfo(); }
    platform::com::ConnectionPoint* FindConnectionPoint(const platform::com::Guid& iid) override;
    // A host names the events it receives from this.
    const platform::com::TypeInfo* DefaultSourceTypeInfo() const override { return &TavraEventsTypeInfo(); }

    platform::com::HResult InPlaceActivate(void* hostWidget, const platform::com::SiteRect& rect) override;
    platform::com::HResult InPlaceDeactivate() override;
    platform::com::HResult SetObjectRect(const platform::com::SiteRect& rect) override;
    void* ControlWidget() const override;
    platform::com::HResult DoVerb(int32_t verb, void* parentWidget) override;

    // Whether a property setter has marked the control modified.
    bool IsModified() const { return modified_; }
    CTavraCtrl& Control() { return ctrl_; }

protected:
    platform::com::HResult Call(const platform::com::MemberInfo& member, bool put,
                                const std::vector<platform::com::Variant>& args,
                                platform::com::Variant& result) override;
    void OnBadArgument(const platform::com::MemberInfo& member, int index) override;

private:
    // TavraControlPort
    platform::gdi::Rect ClientRect() override { return ctrl_.ClientRect(); }
    CScrollBarHolder* VerticalBar() override { return &ctrl_.VerticalBar(); }
    CScrollBarHolder* HorizontalBar() override { return &ctrl_.HorizontalBar(); }
    void AttachDevice() override { ctrl_.AttachDevice(); }
    void DetachDevice() override { ctrl_.DetachDevice(); }
    CCellEditor& Editor() override { return ctrl_.Editor(); }
    void SetModified() override { modified_ = true; }
    int16_t ShiftState() override { return CTavraCtrl::ShiftState(); }
    platform::gdi::Rect MapToWindow(int32_t window, const platform::gdi::Rect& client) override;
    void WheelStep(bool up) override { ctrl_.WheelStep(up); }
    void ViewBarcodeReplacement(bool replace, const std::string& text) override;
    PrintDialogPort& PrintDialog() override { return *printDialog_; }
    int32_t& SkipRedrawFlag() override { return ctrl_.SkipRedraw(); }
    int32_t& FreezeOnMouseMoveFlag() override { return ctrl_.FreezeOnMouseMove(); }
    bool PreviousFocus(std::string& identifier) override;
    bool WindowLost() override { return ctrl_.WindowLost(); }

    // TavraEventSink: the members' events, fired inside the queue's lock.
    void FireFocusDone(const std::string& text, int16_t key, int16_t shift) override;
    void FireFocusMove(int16_t button, int16_t shift, int32_t x, int32_t y) override;

    // Calls the sinks of the connection point, the control kept alive meanwhile.
    void Deliver(int32_t dispid, const std::vector<platform::com::Variant>& args);
    // CTavraEvents: every event reaches the host's sinks through the connection point.
    void OnFocusDone(const std::string& text, int16_t keyCode, int16_t shift) override;
    void OnFocusMove(int16_t button, int16_t shift, int32_t x, int32_t y) override;
    void OnKeyDown(int16_t keyCode, int16_t shift, int16_t charCode) override;
    void OnOutMouseWheel(int32_t wParam, int32_t lParam) override;
    void OnMouseMove() override;
    void DblClick() override;
    void MouseUp(int16_t button, int16_t shift, int32_t x, int32_t y) override;

    platform::com::ConnectionPoint events_;
    CTavraCtrl ctrl_;
    std::unique_ptr<CSystemPrintDialog> printDialog_;
    // After the control: its open print job still talks to the document.
    TavraDispatch dispatch_;
    bool modified_ = false;
};
