// System colours and metrics the libraries read, with the classic scheme's
// values. A host (or a test) may set other values, as a user changes them.
#pragma once

#include <cstdint>

namespace winutil {

using ColorRef = uint32_t;  // 0x00BBGGRR

enum SysColor : int {
    kColorMenu = 4,
    kColorMenuText = 7,
    kColorHighlight = 13,
    kColorHighlightText = 14,
    kColorBtnFace = 15,
    kColorBtnShadow = 16,
    kColorGrayText = 17,
    kColorBtnHighlight = 20,
};

ColorRef GetSysColor(int index);
void SetSysColor(int index, ColorRef color);

// Lines one wheel step scrolls (3 when the setting cannot be read).
int GetWheelScrollLines();
void SetWheelScrollLines(int lines);

}  // namespace winutil
