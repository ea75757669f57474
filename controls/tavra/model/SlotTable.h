// Places of a multi-place field: up to 128 entries of {value, position}.
#pragma once

#include <cstdint>
#include <string>

#include "controls/tavra/model/CellPos.h"

class CSlotTable {
public:
    static constexpr int kMaxEntries = 128;
    static constexpr int kMaxListed = 16;

    struct Entry {
        int32_t value = 0;
        CCellPos position;
    };

    // Ignored when the table is full or no position is given.
    void Add(int32_t value, const CCellPos* position);
    void Reset() { count_ = 0; direction_ = 1; }
    int Count() const { return count_; }
    const Entry& At(int i) const { return entries_[i]; }
    // 1 for a field that runs to the right, 0 for one that runs downwards.
    int32_t Direction() const { return direction_; }
    void SetDirection(int32_t d) { direction_ = d; }
    // The count, then the indexes (from index 1 on) of the entries whose value is
    // 0, at most 16 of them, then a 0 byte.
    std::string ListUnjoinedPlaces() const;

private:
    Entry entries_[kMaxEntries];
    uint8_t count_ = 0;
    int32_t direction_ = 1;
};
