// A pool of spare rows, so that rows cut out of a sheet can be reused while
// replicated rows are laid out.
#pragma once

#include "controls/tavra/model/AxisSizes.h"

class CSpanBuilder {
public:
    explicit CSpanBuilder(int cellsPerRow);
    ~CSpanBuilder();
    CSpanBuilder(const CSpanBuilder&) = delete;
    CSpanBuilder& operator=(const CSpanBuilder&) = delete;

    // Moves the rows from "from" up to "to" (the end when null) of axis into the
    // pool without freeing them; refused when the axis's rows have another cell count.
    bool Recycle(CAxisSizes& axis, CAxisList* from, CAxisList* to);
    // Detaches the first pooled row (caller owns it), or makes a new empty row of
    // size 0 when the pool is empty; null only when memory runs out.
    CAxisList* Take();

    int CellsPerRow() const { return cellsPerRow_; }
    int Count() const { return count_; }

private:
    // The pooled rows in the order they came, chained by their own links; no
    // axis holds them, so taking one renumbers nothing and costs the same
    // however many rows wait behind it.
    int cellsPerRow_;
    int count_ = 0;
    CAxisList* first_ = nullptr;
    CAxisList* last_ = nullptr;
};
