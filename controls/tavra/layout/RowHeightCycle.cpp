/*
 * Adds up row heights from a cursor that wraps around: with heights 10, 20 and 30 and the cursor
 * on 30, two rows give 40.
 */
#include "controls/tavra/layout/RowHeightCycle.h"

double CRowHeightCycle::Sum(int rows, size_t& cursor) const {
    double total = 0;
    if (heights_.empty()) return 0;
    for (int i = 0; i < rows; ++i) {
        total += heights_[cursor];
        if (++cursor >= heights_.size()) cursor = 0;
    }
    return total;
}

double CRowHeightCycle::Measure(int rows) const {
    size_t c = cursor_;
    return Sum(rows, c);
}

double CRowHeightCycle::Place(int rows) { return Sum(rows, cursor_); }
