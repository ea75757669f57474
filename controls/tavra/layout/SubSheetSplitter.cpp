/*
 * Puts the selection back to none, with no remembered previous entry.
 */
#include "controls/tavra/layout/SubSheetSplitter.h"

void CSubSheetSplitter::Clear() {
    entries_.Reset();
    hasPrevious_ = false;
    previousLast_ = {};
    selected_ = -1;
    stretchFrom_ = 0;
}
