// Key events as Qt delivers them while the Russian layout is on: on X11 with
// the layouts "us,ru" (or "ru" alone), keys carrying their X11 keycode, and as
// synthesised or offscreen events carrying none; with the virtual key, the
// message kind and the character code the system reports for each.
#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QString>
#include <QWidget>
#include <vector>

#include "platform/wnd/Window.h"

namespace wndkeys {

struct RealKey {
    const char* name;
    int key;                          // the Qt key
    Qt::KeyboardModifiers modifiers;  // held before the key went down
    const char* text;                 // what Qt gives as the key's text (UTF-8)
    unsigned nativeScanCode;          // the X11 keycode; 0 for none
    int vk;                           // the virtual key
    bool system;                      // a system key (WM_SYSKEYDOWN): key-down handlers never see it
    int ch;                           // the 1251 character of the key-down (ToAscii), 0 for none
    int shift;                        // 1 Shift, 2 Ctrl, 4 Alt held at the key-down
};

inline const std::vector<RealKey>& RussianLayoutKeys() {
    using namespace platform::wnd;
    const Qt::KeyboardModifiers none = Qt::NoModifier, shift = Qt::ShiftModifier, ctrl = Qt::ControlModifier,
                                alt = Qt::AltModifier, keypad = Qt::KeypadModifier;
    // Qt names a Cyrillic letter by its upper case.
    constexpr int kEf = 0x424, kEs = 0x421, kZhe = 0x416, kE = 0x42D, kHa = 0x425, kHard = 0x42A, kBe = 0x411,
                  kYu = 0x42E, kYo = 0x401, kNumero = 0x2116;
    static const std::vector<RealKey> keys = {
        {"ф", kEf, none, "ф", 38, 'A', false, 0xF4, 0},
        {"Shift+ф", kEf, shift, "Ф", 38, 'A', false, 0xD4, 1},
        {"Ctrl+С beside a Latin layout", Qt::Key_C, ctrl, "\x03", 54, 'C', false, 0x03, 2},
        {"Ctrl+С with the Russian layout alone", kEs, ctrl, "с", 54, 'C', false, 0xF1, 2},
        {"ж", kZhe, none, "ж", 47, VK_OEM_1, false, 0xE6, 0},
        {"э", kE, none, "э", 48, VK_OEM_7, false, 0xFD, 0},
        {"х", kHa, none, "х", 34, VK_OEM_4, false, 0xF5, 0},
        {"ъ", kHard, none, "ъ", 35, VK_OEM_6, false, 0xFA, 0},
        {"б", kBe, none, "б", 59, VK_OEM_COMMA, false, 0xE1, 0},
        {"ю", kYu, none, "ю", 60, VK_OEM_PERIOD, false, 0xFE, 0},
        {"ё", kYo, none, "ё", 49, VK_OEM_3, false, 0xB8, 0},
        {". on the / key", Qt::Key_Period, none, ".", 61, VK_OEM_2, false, '.', 0},
        {"Shift+, on the / key", Qt::Key_Comma, shift, ",", 61, VK_OEM_2, false, ',', 1},
        {"\\", Qt::Key_Backslash, none, "\\", 51, VK_OEM_5, false, '\\', 0},
        {"-", Qt::Key_Minus, none, "-", 20, VK_OEM_MINUS, false, '-', 0},
        {"=", Qt::Key_Equal, none, "=", 21, VK_OEM_PLUS, false, '=', 0},
        {"digit 5", Qt::Key_5, none, "5", 14, '5', false, '5', 0},
        {"Shift+3 gives №", kNumero, shift, "№", 12, '3', false, 0xB9, 1},
        {"numpad 5", Qt::Key_5, keypad, "5", 84, VK_NUMPAD5, false, '5', 0},
        {"numpad 5 with Num Lock off", Qt::Key_Clear, keypad, "", 84, VK_CLEAR, false, 0, 0},
        {"numpad *", Qt::Key_Asterisk, keypad, "*", 63, VK_MULTIPLY, false, '*', 0},
        {"numpad +", Qt::Key_Plus, keypad, "+", 86, VK_ADD, false, '+', 0},
        {"numpad -", Qt::Key_Minus, keypad, "-", 82, VK_SUBTRACT, false, '-', 0},
        {"numpad /", Qt::Key_Slash, keypad, "/", 106, VK_DIVIDE, false, '/', 0},
        {"numpad decimal separator", Qt::Key_Comma, keypad, ",", 91, VK_DECIMAL, false, ',', 0},
        {"numpad Enter", Qt::Key_Enter, keypad, "\r", 104, VK_RETURN, false, '\r', 0},
        {"Alt alone", Qt::Key_Alt, none, "", 64, VK_MENU, true, 0, 4},
        {"Alt+ф", kEf, alt, "ф", 38, 'A', true, 0xF4, 4},
        {"F10", Qt::Key_F10, none, "", 76, VK_F10, true, 0, 0},
        {"Ctrl+Alt+ф", Qt::Key_A, ctrl | alt, "\x01", 38, 'A', false, 0x01, 6},
        // Synthesised: Cyrillic letters by the Russian layout, the rest by the US one.
        {"ф synthesised", kEf, none, "ф", 0, 'A', false, 0xF4, 0},
        {"Ctrl+С synthesised", kEs, ctrl, "с", 0, 'C', false, 0xF1, 2},
        {"Shift+Ж synthesised", kZhe, shift, "Ж", 0, VK_OEM_1, false, 0xC6, 1},
        {". synthesised", Qt::Key_Period, none, ".", 0, VK_OEM_PERIOD, false, '.', 0},
        {"Shift+/ synthesised", Qt::Key_Question, shift, "?", 0, VK_OEM_2, false, '?', 1},
        {"numpad 5 synthesised", Qt::Key_5, keypad, "5", 0, VK_NUMPAD5, false, '5', 0},
    };
    return keys;
}

// The character code a control's OnKeyDown reports for the key: its
// character, but none with Ctrl or Alt held or for Backspace, Tab, Enter and
// Escape.
inline int ReportedCharCode(const RealKey& k) {
    using namespace platform::wnd;
    const bool none = (k.shift & 6) != 0 || k.vk == VK_BACK || k.vk == VK_TAB || k.vk == VK_RETURN || k.vk == VK_ESCAPE;
    return none ? 0 : k.ch;
}

// Sends the key's press or release to the widget as the platform would.
inline void SendKey(QWidget* widget, const RealKey& k, QEvent::Type type) {
    QKeyEvent e(type, k.key, k.modifiers, k.nativeScanCode, 0, 0, QString::fromUtf8(k.text));
    QApplication::sendEvent(widget, &e);
}

}  // namespace wndkeys
