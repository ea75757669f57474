// Stateless helpers for host windows: the splitter's moving bar, the cursor in
// a window, the size grip and the small caption font.
#pragma once

namespace winutil {

// MulDiv as the system rounds it: (a * b + c / 2) / c, away from zero at halves.
int MulDiv(int a, int b, int c);

}  // namespace winutil
