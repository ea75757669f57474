// Row bands, column bands and page ranges of a sheet: ordered lists of band
// records over an axis.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "controls/tavra/model/AxisList.h"

// Band kinds of the template.
enum BandKind : int8_t {
    kBandFooter = -3,
    kBandHeader = -2,
    kBandBodySpace = -1,
    kBandLevel0 = 0,
    kBandLevel1 = 1,
    kBandLevel2 = 2,
    kBandLevel3 = 3,
    kBandPage = 1,  // kind of every record of the page-range list
};

// One band: the items from start up to, not including, end (null = end of the axis).
struct CBand {
    CAxisList* start = nullptr;
    CAxisList* end = nullptr;
    double size = 0;   // sum of the item sizes, computed when the record is made
    int8_t kind = 0;
    int count = 0;     // number of items
};

class CBorderList {
public:
    CBorderList() = default;
    CBorderList(const CBorderList&) = delete;
    CBorderList& operator=(const CBorderList&) = delete;

    // Appends a band; its size and count come from walking start to end.
    CBand* Add(CAxisList* start, CAxisList* end, int kind);
    // Sum of the sizes of all bands.
    double TotalSize() const;
    // Index of the first band of that kind; -1 when there is none.
    int FindKind(int kind) const;

    int Count() const { return int(bands_.size()); }
    CBand* At(int index) const {
        return index >= 0 && index < Count() ? bands_[size_t(index)].get() : nullptr;
    }
    void Clear() { bands_.clear(); }

private:
    std::vector<std::unique_ptr<CBand>> bands_;
};
