/*
 * Keeps the text of the strip's latest error and, when asked, shows it in a message box after it
 * has been stored.
 */
#include "controls/tabs/ControlError.h"

#include "platform/text/Cp1251Literal.h"
#include "platform/wnd/Window.h"

using namespace platform::text::literals;

const std::string& CControlError::Caption() { return "TavraTabs: Исключение"_cp; }

void CControlError::Set(const std::string& message, bool show) {
    text_ = message;
    if (show) platform::wnd::MessageBox(nullptr, message, Caption(), platform::wnd::MB_OK | platform::wnd::MB_ICONERROR);
}
