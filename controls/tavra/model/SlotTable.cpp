/*
 * Appends places to a fixed table and lists those with value 0 as raw index bytes; read the string
 * by its length, since the leading count can be 0.
 */
#include "controls/tavra/model/SlotTable.h"

void CSlotTable::Add(int32_t value, const CCellPos* position) {
    if (!position || count_ >= kMaxEntries) return;
    entries_[count_].value = value;
    entries_[count_].position = *position;
    ++count_;
}

std::string CSlotTable::ListUnjoinedPlaces() const {
    std::string out(1, char(count_));
    int listed = 0;
    for (int i = 1; i < count_ && listed < kMaxListed; ++i) {
        if (entries_[i].value == 0) {
            out.push_back(char(i));
            ++listed;
        }
    }
    out.push_back('\0');
    return out;
}
