// The Qt side of the window handles, for code that lives with Qt (hosts, tests,
// the controls' widget glue).
#pragma once

#include <cstdint>

#include "platform/wnd/Window.h"

class QKeyEvent;
class QWidget;

namespace platform::wnd {

// The handle of a widget: a window of this layer, or a host's plain widget
// (given a handle on first use, dropped when the widget goes).
HWND FromWidget(QWidget* widget);
// The widget of a handle; null for an unknown one.
QWidget* ToWidget(HWND window);

// The virtual key of a key, which names its place on the keyboard whatever the
// layout: the Russian "ф" key is the A key (0x41). qtKey and keypad are the Qt
// key and its keypad flag; nativeScanCode is the event's native scan code, on
// Linux the X11 keycode (the Linux input code + 8), 0 when there is none
// (synthesised events, the offscreen platform). Without one, Cyrillic letters
// are placed by the Russian layout and other characters by the US layout. 0
// for a key that has no virtual key.
int VirtualKeyOf(int qtKey, bool keypad, std::uint32_t nativeScanCode);

// The key message the system sends for a Qt key event: WM_KEYDOWN/WM_KEYUP, or
// WM_SYSKEYDOWN/WM_SYSKEYUP for Alt, keys pressed with Alt and F10 while Ctrl is
// not held; message 0 when the key has no virtual key. The flags carry the
// repeat count 1, the scan code, the Alt bit and, for a release, the
// previous-state and transition bits.
struct KeyMessage {
    UINT message = 0;
    int virtualKey = 0;
    LPARAM flags = 0;
};
KeyMessage KeyMessageOf(const QKeyEvent& event);

}  // namespace platform::wnd
