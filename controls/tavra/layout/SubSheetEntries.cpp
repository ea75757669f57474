/*
 * Fills a list of entries while a small state machine judges, entry by entry, whether the list is
 * still one optional parent followed by repetitions of a single band.
 */
#include "controls/tavra/layout/SubSheetEntries.h"

void CSubSheetEntries::Reset() {
    used_ = 0;
    state_ = 0;
    parent_ = nullptr;
    run_ = nullptr;
    firstRepetition_ = 0;
    runLength_ = 0;
}

void CSubSheetEntries::Add(CReplicator* r, int repetition) {
    // Slots left from an earlier fill are overwritten first, so used_, not the vector's size, is
    // the length.
    if (size_t(used_) < entries_.size())
        entries_[size_t(used_)] = {r, repetition};
    else
        entries_.push_back({r, repetition});
    ++used_;

    // Class of the entry: 0 a parent band, 1 the run's kind-1 band, 2 anything else.
    int cls = 2;
    if (r && r->Kind() == CReplicator::kParent) {
        cls = 0;
        parent_ = r;
    } else if (r && r->Kind() == CReplicator::kRepeated && (!run_ || run_ == r)) {
        cls = 1;
        if (!run_) {
            run_ = r;
            firstRepetition_ = repetition;
        }
        ++runLength_;
    }
    // Parent, run, run moves 0, 1, 2, 2; state 3 has no way out until Reset.
    static const int next[4][3] = {{1, 2, 3}, {3, 2, 3}, {3, 2, 3}, {3, 3, 3}};
    state_ = next[state_][cls];
}

bool CSubSheetEntries::Contains(const CReplicator* r, int repetition) const {
    for (int i = 0; i < used_; ++i)
        if (entries_[size_t(i)].replicator == r && entries_[size_t(i)].repetition == repetition) return true;
    return false;
}

void CSubSheetEntries::CopyFrom(const CSubSheetEntries& other) {
    Reset();
    for (int i = 0; i < other.used_; ++i) Add(other.entries_[size_t(i)].replicator, other.entries_[size_t(i)].repetition);
}
