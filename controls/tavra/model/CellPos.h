// A cell position (row item, column item, cell) and a range of two positions.
#pragma once

#include "controls/tavra/model/AxisList.h"

class CCellPos {
public:
    CAxisList* row = nullptr;
    CAxisList* column = nullptr;
    CCell* cell = nullptr;

    void Set(CAxisList* r, CAxisList* c, CCell* cl) { row = r; column = c; cell = cl; }
    // Copies other; clears the position when there is none.
    void Assign(const CCellPos* other) {
        if (other) Set(other->row, other->column, other->cell); else Set(nullptr, nullptr, nullptr);
    }
    void Clear() { Set(nullptr, nullptr, nullptr); }
    bool IsIncomplete() const { return !row || !column || !cell; }
    bool operator==(const CCellPos& o) const { return row == o.row && column == o.column && cell == o.cell; }
};
