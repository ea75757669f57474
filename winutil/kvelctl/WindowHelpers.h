// Stateless helpers for host windows: the splitter's moving bar, the cursor in
// a window, the size grip and the small caption font.
#pragma once

#include "platform/gdi/Gdi.h"

namespace winutil {

// Inverts the rectangle with the 8 x 8 halftone pattern (checkerboard rows
// 0x5555 / 0xAAAA from the context's origin): pixels where x + y is odd.
void InvertHalftone(platform::gdi::Dc& dc, const platform::gdi::Rect& rect);

// MulDiv as the system rounds it: (a * b + c / 2) / c, away from zero at halves.
int MulDiv(int a, int b, int c);

}  // namespace winutil
