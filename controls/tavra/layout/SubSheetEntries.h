// The sequence of entries (replicator, repetition) that make up one sub-sheet,
// classified while it is filled so that uniform runs can be jumped over.
#pragma once

#include <vector>

#include "controls/tavra/layout/Replicator.h"

struct CSubSheetEntry {
    CReplicator* replicator = nullptr;
    int repetition = 0;
};

class CSubSheetEntries {
public:
    // Empties the sequence; its storage is kept for the next fill.
    void Reset();
    void Add(CReplicator* r, int repetition);

    int Count() const { return used_; }
    const CSubSheetEntry& At(int i) const { return entries_[size_t(i)]; }
    const CSubSheetEntry* Last() const { return used_ > 0 ? &entries_[size_t(used_ - 1)] : nullptr; }
    bool Contains(const CReplicator* r, int repetition) const;

    // Repetitions of one kind-1 replicator only, optionally after one parent entry.
    bool IsUniformRun() const { return state_ == 2; }
    CReplicator* RunReplicator() const { return run_; }
    CReplicator* Parent() const { return parent_; }
    int FirstRepetition() const { return firstRepetition_; }
    int RunLength() const { return runLength_; }

    void CopyFrom(const CSubSheetEntries& other);

private:
    std::vector<CSubSheetEntry> entries_;
    int used_ = 0;
    int state_ = 0;
    CReplicator* parent_ = nullptr;
    CReplicator* run_ = nullptr;
    int firstRepetition_ = 0;
    int runLength_ = 0;
};
