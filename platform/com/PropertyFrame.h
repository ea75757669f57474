// The property frame a control's properties verb opens: a dialog with one tab
// per property page (the page's caption), each page the size of the page
// dialog (250 by 62 dialog units of the dialog font "MS Sans Serif" 8, whose
// stand-in is Liberation Sans) showing the page's one static text, and the
// frame's buttons OK, Cancel and Apply. The pages carry no control, so Apply
// stays disabled. Widgets are passed untyped (QWidget*), as across a control
// library's boundary.
#pragma once

#include <string>
#include <vector>

#include "platform/com/ControlModule.h"

namespace platform::com {

// The page dialog of every control library.
constexpr int kPageDialogWidth = 250;
constexpr int kPageDialogHeight = 62;

struct PixelSize {
    int width = 0, height = 0;
};

// Dialog units in pixels by the dialog font's base units: horizontally a
// quarter of the average width of the Latin letters, vertically an eighth of
// the font's height.
PixelSize DialogUnitsToPixels(int x, int y);

// The frame's caption for an object's name: "<name> Properties".
std::string PropertyFrameCaption(const std::string& objectName);

// Opens the frame over parentWidget (may be null) and returns when it is
// closed: true when closed with OK.
bool ShowPropertyFrame(void* parentWidget, const std::string& objectName,
                       const std::vector<const PropertyPageObject*>& pages);

// A control's properties verb: its one page (the identity's caption and
// text) in the frame named after its type name, modal over parentWidget.
bool ShowPropertyPageOf(const ControlIdentity& identity, void* parentWidget);

// Opens the frame without waiting (pictures, tests): the frame's widget,
// shown; it deletes itself when closed.
void* OpenPropertyFrame(void* parentWidget, const std::string& objectName,
                        const std::vector<const PropertyPageObject*>& pages);

}  // namespace platform::com
