// Reading what was drawn on an image back buffer: the colours the drawing tests
// look for and where the ink lies.
#pragma once

#include <algorithm>

#include "platform/gdi/Gdi.h"

namespace inktest {

using platform::gdi::ColorRef;
using platform::gdi::Dc;
using platform::gdi::Rect;
using platform::gdi::Rgb;

constexpr ColorRef kWhite = Rgb(255, 255, 255);
constexpr ColorRef kBlack = Rgb(0, 0, 0);
constexpr ColorRef kRed = Rgb(255, 0, 0);

// Bounding box of the pixels of the area that differ from the background;
// empty (right <= left) when there are none.
inline Rect InkBox(const Dc& dc, const Rect& area, ColorRef background = kWhite) {
    Rect box{area.right, area.bottom, area.left, area.top};
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            if (dc.GetPixel(x, y) != background) {
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                box.right = std::max(box.right, x + 1);
                box.bottom = std::max(box.bottom, y + 1);
            }
    return box;
}

// True when a pixel of row y from x0 up to x1 is not white.
inline bool RowHasInk(const Dc& dc, int y, int x0, int x1) {
    for (int x = x0; x < x1; ++x)
        if (dc.GetPixel(x, y) != kWhite) return true;
    return false;
}

}  // namespace inktest
