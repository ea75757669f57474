// The sheet-form control's dispatch interface _DTavra: the member table (also
// its type information) and every property and method as a call of the
// document. The control object owns one and forwards its Invoke calls here; it
// gives the window services through TavraControlPort and receives the events
// through TavraEventSink.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/com/Dispatch.h"
#include "platform/gdi/Gdi.h"

class CCellEditor;
class CPrintJob;
class CScrollBarHolder;
class CSheetDocument;
class PrintDialogPort;

// What the members need of the control object and its window.
class TavraControlPort {
public:
    virtual ~TavraControlPort() = default;
    virtual platform::gdi::Rect ClientRect() = 0;
    virtual CScrollBarHolder* VerticalBar() = 0;
    virtual CScrollBarHolder* HorizontalBar() = 0;
    // A device context of the window attached to the screen painter around a
    // document call that draws or measures, and released after it.
    virtual void AttachDevice() = 0;
    virtual void DetachDevice() = 0;
    virtual CCellEditor& Editor() = 0;
    virtual void SetModified() = 0;
    // 1 Shift held, 2 Ctrl held.
    virtual int16_t ShiftState() = 0;
    // A client rectangle in the coordinates of window `window` (0: the screen).
    virtual platform::gdi::Rect MapToWindow(int32_t window, const platform::gdi::Rect& client) = 0;
    // One step of the mouse wheel, as over the window: ends editing, then the
    // vertical bar scrolls a line up or down by the wheel's distance.
    virtual void WheelStep(bool up) = 0;
    // The screen painter's barcode text replacement changed.
    virtual void ViewBarcodeReplacement(bool replace, const std::string& text) = 0;
    // Chooses the printer for PrintBegin.
    virtual PrintDialogPort& PrintDialog() = 0;
    // The control's own flags, which its window code reads too: skip the next
    // paint, do not fire OnMouseMove.
    virtual int32_t& SkipRedrawFlag() = 0;
    virtual int32_t& FreezeOnMouseMoveFlag() = 0;
    // The previous-focus flag of the last mouse press, with the identifier it found.
    virtual bool PreviousFocus(std::string& identifier) = 0;
    // The window went with the host's window (not by an orderly deactivation):
    // the members that draw, measure or need the window fail until it is made again.
    virtual bool WindowLost() = 0;
};

// The events the members fire (inside the control's event-queue lock).
class TavraEventSink {
public:
    virtual ~TavraEventSink() = default;
    virtual void FireFocusDone(const std::string& text, int16_t key, int16_t shift) = 0;
    virtual void FireFocusMove(int16_t button, int16_t shift, int32_t x, int32_t y) = 0;
};

// Type information of the control's two interfaces.
const platform::com::TypeInfo& TavraTypeInfo();
const platform::com::TypeInfo& TavraEventsTypeInfo();

class TavraDispatch {
public:
    static constexpr int kMaxCellText = 262143;
    static constexpr int kMaxSheetId = 32;

    TavraDispatch(CSheetDocument& document, TavraControlPort& port, TavraEventSink& events);
    ~TavraDispatch();
    TavraDispatch(const TavraDispatch&) = delete;
    TavraDispatch& operator=(const TavraDispatch&) = delete;

    // One member with its arguments converted to the table's kinds (the
    // platform's Dispatch::Invoke does that); result preset to the neutral value.
    platform::com::HResult Call(const platform::com::MemberInfo& member, bool put,
                                const std::vector<platform::com::Variant>& args, platform::com::Variant& result);
    // An argument of the wrong kind: the member's neutral result and a text.
    void BadArgument(const platform::com::MemberInfo& member, int index);

    bool ViewReplacesBarcode() const { return viewReplace_; }
    bool PrintReplacesBarcode() const { return printReplace_; }
    const std::string& ViewReplaceText() const { return viewReplaceText_; }
    const std::string& PrintReplaceText() const { return printReplaceText_; }
    // The open print job, null when none: the control ends it when destroyed.
    CPrintJob* PrintJob() const { return printJob_.get(); }

private:
    struct DeviceScope;
    using Variant = platform::com::Variant;
    using Rect = platform::gdi::Rect;

    void Fail(const char* utf8);
    void EndEditing();
    void FocusMoved();
    Variant Property(int32_t dispid);
    void SetProperty(int32_t dispid, const Variant& value);
    Variant Method(int32_t dispid, const std::vector<Variant>& args);

    bool ColorPut(int selector, int value, const char* refusedUtf8, bool text);
    bool TextPut(int selector, const std::string& text);
    bool FlagPut(int selector, unsigned mask, int value);
    bool Activate(const std::string& id, int32_t leftTop, int32_t focus, int16_t enabled);
    bool MoveMember(int dispid, int direction, const std::string& mask, int32_t tagAnd, int32_t tagCompare);
    bool PrintMember(int dispid, int32_t flag);
    void Repaint();
    CPrintJob& Job();
    // The print painter of the job follows the print replacement properties.
    void ApplyPrintReplacement();

    CSheetDocument& doc_;
    TavraControlPort& port_;
    TavraEventSink& events_;
    bool viewReplace_ = false;
    bool printReplace_ = false;
    std::string viewReplaceText_;
    std::string printReplaceText_;
    std::unique_ptr<CPrintJob> printJob_;
};
