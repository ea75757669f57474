// Windows of the controls and window libraries over Qt Widgets: a window handle
// stands for a widget, messages carry the arguments Windows gives them, and a
// window procedure handles them. Messages come from Qt events of the widget
// (paint, size, focus, mouse, wheel, keys) and from its own scroll bars, or are
// sent by the code. A host's plain Qt widget gets a handle too, so child windows
// can be created in it and its messages can be watched ("subclassing", done
// with an event filter). Everything runs on the GUI thread. Texts are code page
// 1251.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/gdi/Gdi.h"

namespace platform::wnd {

struct WindowHandle;              // never defined: a handle is an opaque pointer
using HWND = WindowHandle*;
using UINT = std::uint32_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;

// A window procedure. Unhandled messages go on to DefWindowProc (or, in a
// subclass procedure, to the procedure it replaced).
using WndProc = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;

// Messages.
enum : UINT {
    WM_CREATE = 0x0001, WM_DESTROY = 0x0002, WM_MOVE = 0x0003, WM_SIZE = 0x0005,
    WM_SETFOCUS = 0x0007, WM_KILLFOCUS = 0x0008, WM_ENABLE = 0x000A, WM_SETTEXT = 0x000C,
    WM_PAINT = 0x000F, WM_CLOSE = 0x0010, WM_SHOWWINDOW = 0x0018, WM_CONTEXTMENU = 0x007B,
    WM_KEYDOWN = 0x0100, WM_KEYUP = 0x0101, WM_CHAR = 0x0102, WM_SYSKEYDOWN = 0x0104, WM_SYSKEYUP = 0x0105,
    WM_COMMAND = 0x0111, WM_TIMER = 0x0113, WM_HSCROLL = 0x0114, WM_VSCROLL = 0x0115,
    WM_MOUSEMOVE = 0x0200, WM_LBUTTONDOWN = 0x0201, WM_LBUTTONUP = 0x0202, WM_LBUTTONDBLCLK = 0x0203,
    WM_RBUTTONDOWN = 0x0204, WM_RBUTTONUP = 0x0205, WM_RBUTTONDBLCLK = 0x0206,
    WM_MBUTTONDOWN = 0x0207, WM_MBUTTONUP = 0x0208, WM_MBUTTONDBLCLK = 0x0209, WM_MOUSEWHEEL = 0x020A,
    WM_USER = 0x0400,
};

// Mouse message key flags (wParam).
enum : UINT { MK_LBUTTON = 0x01, MK_RBUTTON = 0x02, MK_SHIFT = 0x04, MK_CONTROL = 0x08, MK_MBUTTON = 0x10 };

// Scroll bars and their codes (low word of wParam of WM_HSCROLL/WM_VSCROLL; the
// high word holds the position for SB_THUMBPOSITION and SB_THUMBTRACK).
enum : int { SB_HORZ = 0, SB_VERT = 1, SB_CTL = 2, SB_BOTH = 3 };
enum : int {
    SB_LINEUP = 0, SB_LINEDOWN = 1, SB_PAGEUP = 2, SB_PAGEDOWN = 3, SB_THUMBPOSITION = 4,
    SB_THUMBTRACK = 5, SB_TOP = 6, SB_BOTTOM = 7, SB_ENDSCROLL = 8,
};

// Virtual keys. Letters and digits are their upper-case character codes.
enum : int {
    VK_LBUTTON = 0x01, VK_RBUTTON = 0x02, VK_MBUTTON = 0x04, VK_BACK = 0x08, VK_TAB = 0x09,
    VK_CLEAR = 0x0C, VK_RETURN = 0x0D, VK_SHIFT = 0x10, VK_CONTROL = 0x11, VK_MENU = 0x12,
    VK_PAUSE = 0x13, VK_CAPITAL = 0x14, VK_ESCAPE = 0x1B, VK_SPACE = 0x20, VK_PRIOR = 0x21,
    VK_NEXT = 0x22, VK_END = 0x23, VK_HOME = 0x24, VK_LEFT = 0x25, VK_UP = 0x26, VK_RIGHT = 0x27,
    VK_DOWN = 0x28, VK_SNAPSHOT = 0x2C, VK_INSERT = 0x2D, VK_DELETE = 0x2E, VK_LWIN = 0x5B,
    VK_APPS = 0x5D, VK_NUMPAD0 = 0x60, VK_NUMPAD5 = 0x65, VK_NUMPAD9 = 0x69, VK_MULTIPLY = 0x6A,
    VK_ADD = 0x6B, VK_SUBTRACT = 0x6D, VK_DECIMAL = 0x6E, VK_DIVIDE = 0x6F, VK_F1 = 0x70,
    VK_F10 = 0x79, VK_F12 = 0x7B, VK_F24 = 0x87, VK_NUMLOCK = 0x90, VK_SCROLL = 0x91,
    // The punctuation keys by the US layout: OEM_1 ;: OEM_2 /? OEM_3 `~ OEM_4 [{ OEM_5 \| OEM_6 ]} OEM_7 '".
    VK_OEM_1 = 0xBA, VK_OEM_PLUS = 0xBB, VK_OEM_COMMA = 0xBC, VK_OEM_MINUS = 0xBD, VK_OEM_PERIOD = 0xBE,
    VK_OEM_2 = 0xBF, VK_OEM_3 = 0xC0, VK_OEM_4 = 0xDB, VK_OEM_5 = 0xDC, VK_OEM_6 = 0xDD, VK_OEM_7 = 0xDE,
    VK_OEM_102 = 0xE2,  // the extra key left of Z on 105-key keyboards
};

// Message box types and answers.
enum : UINT {
    MB_OK = 0x00, MB_OKCANCEL = 0x01, MB_YESNO = 0x04, MB_ICONERROR = 0x10, MB_ICONQUESTION = 0x20,
    MB_ICONWARNING = 0x30, MB_ICONINFORMATION = 0x40,
};
enum : int { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };

constexpr WPARAM MakeWParam(int low, int high) { return WPARAM(std::uint32_t(low & 0xFFFF) | (std::uint32_t(high & 0xFFFF) << 16)); }
constexpr LPARAM MakeLParam(int low, int high) { return LPARAM(std::int32_t(std::uint32_t(low & 0xFFFF) | (std::uint32_t(high & 0xFFFF) << 16))); }
constexpr int LoWord(std::uintptr_t v) { return int(v & 0xFFFF); }
constexpr int HiWord(std::uintptr_t v) { return int((v >> 16) & 0xFFFF); }
// Signed coordinates of a point packed into lParam (GET_X_LPARAM / GET_Y_LPARAM).
constexpr int XFromLParam(LPARAM v) { return std::int16_t(v & 0xFFFF); }
constexpr int YFromLParam(LPARAM v) { return std::int16_t((v >> 16) & 0xFFFF); }

struct Point {
    int x = 0, y = 0;
    bool operator==(const Point&) const = default;
};
using platform::gdi::Rect;

// Window styles that matter here.
enum : std::uint32_t { WS_VISIBLE = 0x10000000, WS_HSCROLL = 0x00100000, WS_VSCROLL = 0x00200000 };

// Creates a window with the procedure: a child of parent (a top-level window
// when parent is null) at rect in the parent's client coordinates. WM_CREATE is
// sent before it returns; a non-zero result (-1) destroys it again and gives
// null. The name becomes the widget's object name.
HWND CreateWindowEx(HWND parent, const Rect& rect, std::uint32_t style, WndProc proc,
                    const std::string& name = {});
// Sends WM_DESTROY and deletes the widget with its children; false for an unknown handle.
bool DestroyWindow(HWND window);
bool IsWindow(HWND window);
HWND GetParent(HWND window);

// Sends at once through the procedure chain (subclass procedures first).
LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Queues the message for the event loop; false for an unknown handle.
bool PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The default handling: nothing for most messages. For a widget that is not a
// window of this layer (a host's widget), the event goes on to Qt.
LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Replaces the window procedure and returns the one replaced, which the new
// procedure calls for what it leaves alone (CallWindowProc). On a host's
// widget the messages come from an event filter.
WndProc SubclassWindow(HWND window, WndProc proc);
LRESULT CallWindowProc(const WndProc& previous, HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Geometry. The client area excludes the window's shown scroll bars.
bool GetClientRect(HWND window, Rect& rect);
bool GetWindowRect(HWND window, Rect& rect);  // in screen coordinates
bool MoveWindow(HWND window, const Rect& rect, bool repaint);  // parent's client coordinates
bool ShowWindow(HWND window, bool show);
bool IsWindowVisible(HWND window);
bool EnableWindow(HWND window, bool enable);
bool IsWindowEnabled(HWND window);
Point ClientToScreen(HWND window, Point p);
Point ScreenToClient(HWND window, Point p);
// The window of this layer (or a host's widget with a handle) under a screen point.
HWND WindowFromPoint(Point screen);

// Focus.
HWND SetFocus(HWND window);  // returns the window that had it
HWND GetFocus();

// Painting. A window draws on its back buffer; the buffer is shown on the
// screen when painted. Invalidating asks for WM_PAINT; validating withdraws it.
bool InvalidateRect(HWND window, const Rect* rect, bool erase);
bool ValidateRect(HWND window, const Rect* rect);
// Paints now when something is invalid.
bool UpdateWindow(HWND window);
struct PaintStruct {
    platform::gdi::Dc* dc = nullptr;
    Rect rcPaint;
};
// Inside WM_PAINT: the back buffer and the invalid rectangle (validated).
platform::gdi::Dc* BeginPaint(HWND window, PaintStruct& paint);
void EndPaint(HWND window, const PaintStruct& paint);
// The back buffer for drawing outside WM_PAINT; released contexts are shown.
platform::gdi::Dc* GetDC(HWND window);
int ReleaseDC(HWND window, platform::gdi::Dc* dc);
// The screen's resolution (LOGPIXELSX/Y of a window's context).
int ScreenDpi();

// Keyboard state when the message being handled arrived: negative (high bit)
// while the key is held. Buttons VK_LBUTTON.. and VK_SHIFT/VK_CONTROL/VK_MENU.
std::int16_t GetKeyState(int virtualKey);
// The character of the key message being handled (1251 byte), 0 when none.
// Only the key and scan code of that message are known here.
int ToAscii(int virtualKey, int scanCode);

// Scroll bars of a window (SB_HORZ or SB_VERT).
bool ShowScrollBar(HWND window, int bar, bool show);
bool SetScrollRange(HWND window, int bar, int minimum, int maximum, bool redraw);
bool GetScrollRange(HWND window, int bar, int& minimum, int& maximum);
int SetScrollPos(HWND window, int bar, int position, bool redraw);  // returns the previous position
int GetScrollPos(HWND window, int bar);
bool IsScrollBarVisible(HWND window, int bar);

// Window texts (1251).
bool SetWindowText(HWND window, const std::string& text);
std::string GetWindowText(HWND window);

// A message box over the owner's window with the caption; the answer IDOK,
// IDYES or IDNO. Goes through platform/ui's boxes, so tests can record them.
int MessageBox(HWND owner, const std::string& text, const std::string& caption, UINT type);

}  // namespace platform::wnd
