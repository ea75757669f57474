// Two-state button glyphs: an image of a list as it is in the left half and
// greyed in the right half, as buttons with a glyph of two states expect.
#pragma once

#include <QIcon>
#include <QPixmap>

#include "platform/ui/ImageList.h"

namespace platform::ui {

// A bitmap twice the list's image width and of its image height: the image
// drawn enabled at x 0 and disabled (greyed) at x = image width, both at y 0.
QPixmap MakeTwoStateGlyph(const ImageList& list, int index);
// The icon of a button from such a glyph: the left half for the normal state,
// the right half for the disabled one.
QIcon TwoStateIcon(const QPixmap& glyph);

}  // namespace platform::ui
