// Embedding of a control in a host's window: the host activates the control in
// place (the control makes its own window as a child of the host's), moves it,
// deactivates it, and asks for verbs such as the property page. The host's and
// the control's windows are passed as their Qt widgets (untyped). The window
// layer (platform/wnd) is one per process, so a widget's handle
// (platform::wnd::FromWidget) is the same on either side of a library's
// boundary, and the handles a control gives can be used by the host as they are.
#pragma once

#include <cstdint>

#include "platform/com/Dispatch.h"

namespace platform::com {

// Asked for by the host; the answer is the object itself as a ControlObject.
extern const Guid kIidOleObject;

// Verbs of DoVerb.
enum : int32_t { kVerbPrimary = 0, kVerbShow = -1, kVerbInPlaceActivate = -5, kVerbProperties = -7 };

// A rectangle in the host window's client coordinates.
struct SiteRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    int32_t Width() const { return right - left; }
    int32_t Height() const { return bottom - top; }
    bool operator==(const SiteRect&) const = default;
};

class ControlObject : public ConnectableDispatch {
public:
    // Makes the control's window a child of the host's widget (a QWidget*) at
    // rect and shows it; kFail when it cannot be made, kOk when already active
    // in that widget (then it only moves).
    virtual HResult InPlaceActivate(void* hostWidget, const SiteRect& rect) = 0;
    // Destroys the control's window; the object stays usable and may be
    // activated again. A host whose widget goes away first leaves the object
    // deactivated in the same way.
    virtual HResult InPlaceDeactivate() = 0;
    // Moves and sizes the window; kFail while not active.
    virtual HResult SetObjectRect(const SiteRect& rect) = 0;
    // The control's own widget (a QWidget*), null while not active.
    virtual void* ControlWidget() const = 0;
    // kVerbInPlaceActivate/kVerbShow need an earlier InPlaceActivate;
    // kVerbProperties opens the property page over parentWidget (may be null).
    // kNotImpl for a verb the control does not know.
    virtual HResult DoVerb(int32_t verb, void* parentWidget) = 0;

protected:
    bool Supports(const Guid& iid) const override {
        return iid == kIidOleObject || ConnectableDispatch::Supports(iid);
    }
};

}  // namespace platform::com
