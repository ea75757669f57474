// Mouse and keyboard input for the controls, delivered to a widget the way the
// window system's events reach it: a press gives the focus as a click does,
// keys first offer themselves to the shortcuts, modifier keys go down before
// the key and up after it.
#pragma once

#include <QPoint>
#include <QWidget>

#include "tools/ControlHost/Script.h"

namespace controlhost {

// Runs the event loop until the window is the active one, at most the time
// given; false when it did not become active.
bool WaitForActive(QWidget* window, int milliseconds);

// A click (press and release) or a double click (press, release, double
// click, release) of the button at a point of the widget.
void SendClick(QWidget* target, Qt::MouseButton button, QPoint local, bool doubleClick);

// One key with its text (a modifier key alone as well).
void SendKey(QWidget* target, const KeyStroke& stroke);

}  // namespace controlhost
