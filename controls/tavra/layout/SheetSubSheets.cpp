// The sheet's side of replicated rows: building the sub-sheet set and asking it
// about its sub-sheets.
#include "controls/tavra/layout/SubSheetSet.h"
#include "controls/tavra/model/Sheet.h"

void CSheet::BuildSubSheets() {
    // Once per loading: after a sub-sheet was put into the rows, the band
    // records of the body point at rows that the set's pool owns.
    if (subSheets || !Rows() || rowBands.FindKind(kBandBodySpace) < 0) return;
    auto set = std::make_shared<CSubSheetSet>(*Rows(), Columns(), BodyStartRow(), FooterStartRow(), rowBands,
                                              columnBands, pageRanges);
    if (!set->IsActive()) return;
    subSheets = set;
    // The layout's body between a leading header and a trailing footer.
    double h = set->BodyHeight();
    const int n = rowBands.Count();
    if (n > 1 && rowBands.At(0)->kind == kBandHeader) h += rowBands.At(0)->size;
    if (n > 1 && rowBands.At(n - 1)->kind == kBandFooter) h += rowBands.At(n - 1)->size;
    height = h;
}

int CSheet::GetActiveSubSheet() const { return subSheets ? subSheets->ActiveSubSheet() : 0; }

int CSheet::GetSubSheetCount() const { return subSheets ? subSheets->SubSheetCount() : 1; }

bool CSheet::GetSubSheetForRow(const std::string& identifier, int repetition, int& index) const {
    return subSheets && subSheets->SubSheetForRow(identifier, repetition, index);
}
