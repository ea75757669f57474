// The sheet's row and column axes handed to the exporter. Kept apart from the
// exporter itself so that only users of the grid containers link the engine.
#include "controls/tavra/model/AxisSizes.h"
#include "controls/tavra/xls/XlsExporter.h"

void XlsExporter::SetRowHeights(const CAxisSizes& rows) {
    std::vector<CXlsRowSize> sizes;
    sizes.reserve(size_t(rows.Count()));
    for (const CAxisList* r = rows.First(); r != nullptr; r = r->next)
        sizes.push_back(CXlsRowSize{float(r->size), r->index, uint8_t(r->MaxSideWeight(kSideTop, 0, -1)),
                                    uint8_t(r->MaxSideWeight(kSideBottom, 0, -1))});
    SetRowHeights(sizes);
}

void XlsExporter::SetColumnWidths(const CAxisSizes& columns) {
    std::vector<CXlsColumnSize> sizes;
    sizes.reserve(size_t(columns.Count()));
    for (const CAxisList* c = columns.First(); c != nullptr; c = c->next)
        sizes.push_back(CXlsColumnSize{float(c->size), c->index});
    SetColumnWidths(sizes);
}
