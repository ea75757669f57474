/*
 * Appends bands and answers questions about them. Size and count are taken once, in Add, and do
 * not follow later changes to the axis. Returned pointers survive further appends, since each
 * record has its own allocation.
 */
#include "controls/tavra/model/BorderList.h"

CBand* CBorderList::Add(CAxisList* start, CAxisList* end, int kind) {
    auto band = std::make_unique<CBand>();
    band->start = start;
    band->end = end;
    band->kind = int8_t(kind);
    for (CAxisList* it = start; it && it != end; it = it->next) {
        band->size += it->size;
        ++band->count;
    }
    bands_.push_back(std::move(band));
    return bands_.back().get();
}

double CBorderList::TotalSize() const {
    double total = 0;
    for (const auto& b : bands_) total += b->size;
    return total;
}

int CBorderList::FindKind(int kind) const {
    for (size_t i = 0; i < bands_.size(); ++i)
        if (bands_[i]->kind == kind) return int(i);
    return -1;
}
