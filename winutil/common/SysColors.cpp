/*
 * Holds one process-wide colour table and one wheel setting; setters overwrite them and later
 * reads see the change. An index missing from the table reads as 0, which is black, and a stored
 * line count of zero or less reads as 3.
 */
#include "winutil/common/SysColors.h"

#include <map>

namespace winutil {
namespace {

std::map<int, ColorRef>& Colors() {
    static std::map<int, ColorRef> colors = {
        {kColorMenu, 0xFFFFFF},       {kColorMenuText, 0x000000},
        {kColorHighlight, 0x6A240A},  {kColorHighlightText, 0xFFFFFF},
        {kColorBtnFace, 0xC8D0D4},    {kColorGrayText, 0x808080},
        {kColorBtnShadow, 0x808080},  {kColorBtnHighlight, 0xFFFFFF},
    };
    return colors;
}
int wheelLines = 3;

}  // namespace

ColorRef GetSysColor(int index) {
    auto it = Colors().find(index);
    return it == Colors().end() ? 0 : it->second;
}
void SetSysColor(int index, ColorRef color) { Colors()[index] = color; }

int GetWheelScrollLines() { return wheelLines > 0 ? wheelLines : 3; }
void SetWheelScrollLines(int lines) { wheelLines = lines; }

}  // namespace winutil
