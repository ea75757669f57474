// A sheet grid built band by band, the way a loaded template lays out its
// rows: a row axis, the row bands, one body column band and the page ranges.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "controls/tavra/model/AxisSizes.h"
#include "controls/tavra/model/BorderList.h"

struct BandSpec {
    int kind;                  // band kind of the template (-3..3)
    std::vector<double> rows;  // row heights in points
    std::string id = {};       // identifier of the first cell of the band's first row
    bool newPage = false;      // a page range ends before this band
};

class GridFixture {
public:
    explicit GridFixture(const std::vector<BandSpec>& bands, int cells = 2) : rows(CAxisList::kRow, cells) {
        std::vector<CAxisList*> starts;
        for (const auto& b : bands) {
            CAxisList* first = nullptr;
            for (double h : b.rows) {
                CAxisList* r = rows.AppendRow(nullptr, h);
                if (!first) first = r;
                for (CCell* c = r->firstCell; c; c = c->next) c->SetMerged(true);
            }
            if (first && !b.id.empty()) {
                first->firstCell->identifier = b.id;
                first->firstCell->SetDynamic(true);
                first->firstCell->SetEditable(true);
            }
            starts.push_back(first);
        }
        // Row bands, and page ranges from the end of a leading header to the
        // body-space band (or the end), broken where a band asks for it.
        CAxisList* pageMark = rows.First();
        CAxisList* spaceStart = nullptr;
        for (size_t i = 0; i < bands.size(); ++i) {
            CAxisList* end = nullptr;
            for (size_t j = i + 1; j < bands.size() && !end; ++j) end = starts[j];
            rowBands.Add(starts[i], end, bands[i].kind);
            if (bands[i].kind == -2 && i == 0) pageMark = end;
            if (bands[i].kind == -1 && !spaceStart) spaceStart = starts[i];
            if (bands[i].newPage && i > 0 && pageMark != starts[i]) {
                pageRanges.Add(pageMark, starts[i], 1);
                pageMark = starts[i];
            }
        }
        pageRanges.Add(pageMark, spaceStart, 1);
        columns = std::make_unique<CAxisSizes>(CAxisList::kColumn, 0);
        for (int c = 0; c < cells; ++c) columns->AppendColumn(nullptr, 40);
        columns->LinkColumns(rows.First());
        columnBands.Add(columns->First(), nullptr, 0);
    }

    CAxisSizes rows;
    std::unique_ptr<CAxisSizes> columns;
    CBorderList rowBands, columnBands, pageRanges;
};
