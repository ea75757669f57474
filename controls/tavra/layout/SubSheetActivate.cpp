// Switching the active sub-sheet of a sheet: the sub-sheet's rows replace the
// body, and every reference into the old rows is rebuilt.
#include <algorithm>

#include "controls/tavra/layout/SubSheetSet.h"
#include "controls/tavra/model/Sheet.h"
#include "platform/text/CodePage.h"

bool CSheet::SetActiveSubSheet(int index, int scaleMode, const CSheetExtent* client, std::string& error) {
    if (!subSheets) {
        error = platform::text::Utf8ToCp1251("Нельзя установить активный подлист");
        return false;
    }
    auto indexOf = [](const CAxisList* item) { return item ? item->index : 0; };
    const int ltRow = indexOf(leftTop.row), ltCol = indexOf(leftTop.column);
    const int fRow = indexOf(focus.row), fCol = indexOf(focus.column);
    const int cRow = indexOf(current.row), cCol = indexOf(current.column);
    if (!subSheets->ActivateSubSheet(index, error)) return false;

    // The body rows were replaced: every reference into them is rebuilt.
    UpdateGridReferences();
    if (rowBands.Count() > 1 && rowBands.At(0)->kind == kBandHeader) rowBands.At(0)->end = subSheets->BodyStart();
    const int lastIndex = std::max(0, int(rowCount) - 1);
    leftTop = PositionAt(std::min(ltRow, lastIndex), ltCol);
    focus = SnapToRegion(PositionAt(std::min(fRow, lastIndex), fCol));
    current = PositionAt(std::min(cRow, lastIndex), cCol);

    // Region markers stay only inside the body band.
    const int f = subSheets->FirstBodyColumn(), n = subSheets->BodyColumnCount();
    bool inBody = false;
    for (CAxisList* r = Rows()->First(); r; r = r->next) {
        if (r == subSheets->BodyStart()) inBody = true;
        if (r == subSheets->FooterStart()) inBody = false;
        int i = 0;
        for (CCell* c = r->firstCell; c; c = c->next, ++i)
            if (!inBody || i < f || i >= f + n) c->SetRegionMarks(0);
    }
    SetScale(scaleMode, client, true);
    return true;
}
