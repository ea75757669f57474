// The Qt side of the window handles, for code that lives with Qt (hosts, tests,
// the controls' widget glue).
#pragma once

#include "platform/wnd/Window.h"

class QWidget;

namespace platform::wnd {

// The handle of a widget: a window of this layer, or a host's plain widget
// (given a handle on first use, dropped when the widget goes).
HWND FromWidget(QWidget* widget);
// The widget of a handle; null for an unknown one.
QWidget* ToWidget(HWND window);

}  // namespace platform::wnd
