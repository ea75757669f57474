// The sheet-form control object: its window (a child of the host's window) with
// two scroll bars and the in-place edit window, the document engine, the screen
// painter, the cell editor and the event queue. Window messages become calls of
// the document; the host's members reach the document, the editor and the bars
// through the dispatch layer (TavraDispatch), which also owns the print job.
// Events go to the host through the event queue, so mouse messages that arrive
// during a host's handler wait until it returns.
//
// A host may call the control before its window exists and after the window has
// been destroyed through DestroyWindow (the host deactivated it). The control then
// works without a window: it draws and measures on an off-screen device of its
// extent (the size of the last site, 800 by 600 pixels at first), its client
// area is that extent at the origin, the scroll bars keep their state without a
// bar, and the in-place editor is an edit window without a screen. When the
// window is made, the bars take over that state. A window that goes otherwise
// (with the host's window) is lost: WindowLost() tells, until the next Create.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "controls/tavra/document/CellEditor.h"
#include "controls/tavra/document/EventQueue.h"
#include "controls/tavra/document/ScrollBarHolder.h"
#include "controls/tavra/document/SheetDocument.h"
#include "controls/tavra/draw/BorderStyleTable.h"
#include "controls/tavra/draw/DcPainter.h"
#include "platform/wnd/Window.h"

// The control's events as the host receives them (the dispatch layer turns
// them into its event interface).
class CTavraEvents {
public:
    virtual ~CTavraEvents() = default;
    virtual void OnFocusDone(const std::string& text, int16_t keyCode, int16_t shift) = 0;
    virtual void OnFocusMove(int16_t button, int16_t shift, int32_t x, int32_t y) = 0;
    virtual void OnKeyDown(int16_t keyCode, int16_t shift, int16_t charCode) = 0;
    virtual void OnOutMouseWheel(int32_t wParam, int32_t lParam) = 0;
    virtual void OnMouseMove() = 0;
    virtual void DblClick() = 0;
    virtual void MouseUp(int16_t button, int16_t shift, int32_t x, int32_t y) = 0;
};

class QtEditorPort;
class QtScrollBarPort;
class ScrollBarPort;

class CTavraCtrl : private CellEditorHost, private EventQueueWindow {
public:
    using HWND = platform::wnd::HWND;
    using Rect = platform::gdi::Rect;

    // Event identifiers of the event interface.
    enum EventId : int {
        kOnFocusDone = 1, kOnFocusMove = 2, kOnKeyDown = 3, kOnOutMouseWheel = 4, kOnMouseMove = 5,
        kDblClick = -601, kMouseUp = -607,
    };
    static constexpr const char* kProgId = "TAVRA.TavraCtrl.1";

    CTavraCtrl();
    // Destroys the window.
    ~CTavraCtrl() override;
    CTavraCtrl(const CTavraCtrl&) = delete;
    CTavraCtrl& operator=(const CTavraCtrl&) = delete;

    static constexpr int kDefaultWidth = 800;
    static constexpr int kDefaultHeight = 600;

    // The window inside the host's window; false when it cannot be made.
    bool Create(HWND parent, const Rect& rect);
    // Destroys the window; the control goes on without one.
    void DestroyWindow();
    HWND Window() const { return window_; }
    // The size used while there is no window.
    void SetExtent(int width, int height);
    // The window went with its parent, not through DestroyWindow.
    bool WindowLost() const { return windowLost_; }
    void SetEvents(CTavraEvents* events) { events_ = events; }

    CSheetDocument& Document() { return document_; }
    CCellEditor& Editor() { return editor_; }
    CScrollBarHolder& VerticalBar() { return vertical_; }
    CScrollBarHolder& HorizontalBar() { return horizontal_; }
    CEventQueue& Queue() { return queue_; }

    // The call pattern of the host's members: ends editing (OnFocusDone with an
    // empty text, 26, 0), attaches the screen painter to the window's context
    // for the call with the client rectangle, and fires OnFocusMove(0, shift,
    // 0, 0) when the call moved the focus and succeeded.
    bool Call(const std::function<bool(const Rect& client)>& call, bool endEditing = true, bool movesFocus = false);
    // Hides the editor, when shown, and fires OnFocusDone(its text... empty, 26, 0).
    void EndEditing();

    // Properties of the control object itself.
    int32_t& FreezeOnMouseMove() { return freezeOnMouseMove_; }
    int32_t& SkipRedraw() { return skipRedraw_; }
    int32_t IsFocusPrevId() const { return previousFocusFlag_; }
    std::string FocusPrevId() const { return previousFocusId_; }

    // The client rectangle: the window's, or the extent without a window.
    Rect ClientRect() const;
    // The window's device context (or the off-screen one) on the screen painter
    // around a document call; calls nest, the outermost detaches.
    void AttachDevice();
    void DetachDevice();
    CDcPainter& ScreenPainter() { return screenPainter_; }
    // Fires an event inside the queue's lock.
    void Fire(const std::function<void(CTavraEvents&)>& fire);
    // 1 Shift held, 2 Ctrl held (4 Alt held, when asked for).
    static int16_t ShiftState(bool withAlt = false);
    // One wheel step up or down, ending editing first.
    void WheelStep(bool up);

private:
    // Window procedure with the deferral of mouse messages while an event fires.
    platform::wnd::LRESULT WindowProc(HWND w, platform::wnd::UINT m, platform::wnd::WPARAM wp, platform::wnd::LPARAM lp);
    platform::wnd::LRESULT OnMessage(HWND w, platform::wnd::UINT m, platform::wnd::WPARAM wp, platform::wnd::LPARAM lp);
    std::intptr_t SendMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override;

    void OnCreate();
    void OnDestroyWindow();
    void OnPaint();
    void OnScroll(bool horizontal, int code, int position);
    void OnMouseWheel(platform::wnd::WPARAM wp, platform::wnd::LPARAM lp);
    void OnButtonDown(int button, int x, int y);
    void OnKeyDown(int key, platform::wnd::LPARAM flags);

    // Takes the window's context, attaches it to the screen painter, runs f.
    template <class F>
    void WithPainter(F&& f);
    Rect Client() const { return ClientRect(); }
    static int16_t Shift(bool withAlt) { return ShiftState(withAlt); }
    // The bars' state moves to new ports (null: no window).
    void MoveBars(ScrollBarPort* vertical, ScrollBarPort* horizontal);

    // CellEditorHost
    void OnFocusDone(const std::string& text, int key, int shift) override;
    void ValidateClient() override;

    CEventQueue queue_;
    std::string previousFocusId_;
    int32_t previousFocusFlag_ = 0;
    int32_t skipRedraw_ = 0;
    CSheetDocument document_;
    CDcPainter screenPainter_{false};
    CBorderStyleTable screenGrid_{&screenPainter_};
    CCellEditor editor_;
    CScrollBarHolder horizontal_;
    CScrollBarHolder vertical_;
    std::unique_ptr<QtScrollBarPort> horizontalPort_;
    std::unique_ptr<QtScrollBarPort> verticalPort_;
    std::unique_ptr<QtEditorPort> editorPort_;
    class WindowlessEditor;
    std::unique_ptr<WindowlessEditor> windowlessEditor_;
    // The device attached for the running call, and the window it came from.
    int attached_ = 0;
    platform::gdi::Dc* device_ = nullptr;
    HWND deviceWindow_ = nullptr;
    std::unique_ptr<platform::gdi::Dc> offscreen_;
    int extentWidth_ = kDefaultWidth;
    int extentHeight_ = kDefaultHeight;
    bool destroying_ = false;
    bool windowLost_ = false;
    int32_t freezeOnMouseMove_ = 1;
    HWND window_ = nullptr;
    CTavraEvents* events_ = nullptr;
};
