// Two cell positions, start and end.
#pragma once

#include "controls/tavra/model/CellPos.h"

class CCellRange {
public:
    CCellPos start;
    CCellPos end;

    bool IsIncomplete() const { return start.IsIncomplete() || end.IsIncomplete(); }
};
