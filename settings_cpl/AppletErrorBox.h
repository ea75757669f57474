// The applet's error box: on the host's foreground window when the host is a
// window program, else the platform's box.
#pragma once

#include <string>

namespace applet {

// Shows the text (1251) with the caption "Ошибка" and returns when it is closed.
void ShowAppletError(const std::string& text);

}  // namespace applet
