// Cell filters of the focus moves: the tag filter and the identifier mask.
#pragma once

#include <cstdint>
#include <string_view>

#include "controls/tavra/model/Cell.h"

// Direction codes of CSheet::Move, CSheet::FilteredMove and the mask moves.
enum SheetMoveCode : int {
    kMoveNextEditable = 50,        // row-major
    kMoveNextEditableDown = 51,    // column-major
    kMoveRight = 52,
    kMoveLeft = 53,
    kMoveUp = 54,
    kMoveDown = 55,
    kMoveSheetStart = 56,
    kMoveFirstEditable = 57,
    kMoveNextCell = 58,            // no test
    kMovePrevEditableUp = 59,      // column-major
    kMovePrevEditable = 60,        // row-major
    kMoveFirstDynamic = 62,
    kMoveNextDynamic = 63,
    kMovePrevDynamic = 64,
    kFilterFirst = 70,
    kFilterDown = 71,
    kFilterNext = 72,
    kFilterUp = 73,
    kFilterPrev = 74,
    kMaskFirst = 82,
    kMaskNext = 83,
    kMaskPrev = 84,
};

// A dynamic cell that is editable, or whose tag AND mask equals value.
bool TagFilterPasses(const CCell& cell, int32_t mask, int32_t value);
// The identifier mask: characters compared from the start; '*' followed by c
// skips to the first c (no backtracking); '*' at the end matches the rest. An
// empty identifier matches only an empty mask.
bool IdentifierMaskMatches(std::string_view mask, std::string_view identifier);
